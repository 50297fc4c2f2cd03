/*
 * Holds a song's values in compact form. Text fields sit in a nine-slot array chosen through
 * textSlots, numbers and flags sit in members, and the setFields bitmask records which fields have
 * been set. Getters consult setFields first, so an unset field reads as invalid or empty. Setters
 * keep the BPM, the exact tempo and the confidence consistent: each BPM change drops the
 * confidence, and exactBpm holds a tempo only when it differs from its whole BPM.
 */
#include "library/dbelement.h"
#include "library/bpmtext.h"
#include "library/bpmrange.h"

#include <algorithm>
#include <cmath>
#include <iterator>

const QColor DBelement::alternativeBpmColour(0xb3, 0x4d, 0x00);

namespace {

// The slot of each text field in DBelement::texts; -1 for the others.
constexpr int textSlots[songFieldCount] = {0, 1, -1, 2, 3, 4, 5, 6, -1, -1, 7, -1, 8, -1, -1};

} // namespace

QString *DBelement::textSlot(SongField field)
{
    const int slot = textSlots[int(field)];
    return slot < 0 ? nullptr : &texts[slot];
}

const QString *DBelement::textSlot(SongField field) const
{
    const int slot = textSlots[int(field)];
    return slot < 0 ? nullptr : &texts[slot];
}

QVariant DBelement::value(SongField field) const
{
    if (!isSet(field))
        return QVariant();
    if (field == SongField::Bpm)
        return bpmValue;
    if (field == SongField::Length)
        return length;
    if (field == SongField::Confidence)
        return confidencePercent;
    if (isFlagField(field))
        return flag(field);
    // Every field still left here relies on having a slot in textSlots.
    return *textSlot(field);
}

QString DBelement::text(SongField field) const
{
    if (!isSet(field))
        return QString();
    if (field == SongField::Bpm)
        return QString::number(bpmValue);
    if (field == SongField::Length)
        return QString::number(length);
    // Two decimals of the stored hundredths: 87 reads "0.87".
    if (field == SongField::Confidence)
        return QString::number(levelConfidence(), 'f', 2);
    if (isFlagField(field))
        return flag(field) ? QStringLiteral("true") : QStringLiteral("false");
    return *textSlot(field);
}

void DBelement::setText(SongField field, const QString &text)
{
    // Length and Confidence skip the setFields line below because their setters set or clear the
    // bit from the value, so a length of "0" leaves the field unset.
    if (field == SongField::Length) {
        setLengthSeconds(text.toInt());
        return;
    }
    if (field == SongField::Confidence) {
        bool isNumber = false;
        const double confidence = text.toDouble(&isNumber);
        // Text that is no number becomes -1, which clears the field.
        setLevelConfidence(isNumber ? confidence : -1);
        return;
    }
    setFields |= bit(field);
    if (field == SongField::Bpm) {
        // The Bpm bit is set even when the text yields 0; the exact tempo and confidence go, since
        // they belonged to the old BPM.
        bpmValue = bpmFromText(text);
        exactBpm = 0;
        setLevelConfidence(-1);
    } else if (!isFlagField(field))
        *textSlot(field) = text;
    else if (flagFromText(text))
        flags |= bit(field);
    else
        flags &= ~bit(field);
}

void DBelement::setBPM(int bpm)
{
    setFields |= bit(SongField::Bpm);
    bpmValue = bpm;
    exactBpm = 0;
    setLevelConfidence(-1);
}

void DBelement::setBpmExact(double tempo)
{
    setFields |= bit(SongField::Bpm);
    bpmValue = wholeBpm(tempo);
    // 126.4 gives BPM 126 with exact 126.4, 126.0 gives exact 0, and 250 gives BPM 0 with exact 0.
    exactBpm = bpmValue != 0 && tempo != bpmValue ? tempo : 0;
    setLevelConfidence(-1);
}

void DBelement::setUserBpm(int bpm)
{
    setBPM(bpm);
    // setBPM has already dropped the confidence; the lock is set last.
    setBpmAlternative(0);
    setBpmLocked(true);
}

void DBelement::setLevels(const BpmLevels &levels)
{
    // The Alternative is set after the tempo, and setBpmExact has already dropped the confidence.
    setBpmExact(levels.tempo);
    setBpmAlternative(levels.alternative);
}

bool DBelement::sameValues(const DBelement &other) const
{
    // The row slot and the noticed mark are left out, so two records compare by their values
    // alone.
    return std::equal(std::begin(texts), std::end(texts), std::begin(other.texts)) && bpmValue == other.bpmValue
        && alternativeBpm == other.alternativeBpm && exactBpm == other.exactBpm && length == other.length
        && firstBeat == other.firstBeat && confidencePercent == other.confidencePercent && lockedBpm == other.lockedBpm
        && flags == other.flags && setFields == other.setFields && deviceBPM == other.deviceBPM
        && isProtected == other.isProtected;
}

// Outside the default 50 to 200, including 0, means no Alternative.
void DBelement::setBpmAlternative(int bpm) { alternativeBpm = BpmRange().contains(bpm) ? bpm : 0; }

void DBelement::setLevelConfidence(double confidence)
{
    if (confidence >= 0 && confidence <= 1) {
        // 0.874 is stored as 87.
        confidencePercent = qint8(std::lround(confidence * 100));
        setFields |= bit(SongField::Confidence);
    } else {
        confidencePercent = -1;
        setFields &= ~bit(SongField::Confidence);
    }
}

void DBelement::setLengthSeconds(int seconds)
{
    // A negative count becomes 0, and 0 clears the Length bit.
    length = std::max(seconds, 0);
    if (length > 0)
        setFields |= bit(SongField::Length);
    else
        setFields &= ~bit(SongField::Length);
}
