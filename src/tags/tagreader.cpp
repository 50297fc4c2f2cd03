#include "tags/tagreader.h"
#include "tags/readonlytagfile.h"

#include <QStringDecoder>
#include <taglib/infotag.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

#include <vector>

namespace {

// No value a song record shows needs more; a tag may hold megabytes.
constexpr int longestValue = 64 * 1024;
const QChar cutMark(0x2026); // "…"

QString qstring(const TagLib::String &text) { return boundedTagValue(QString::fromStdString(text.to8Bit(true))); }

// TagLib's property map gives one name to each format's own field: ID3v2
// TBPM and TPE2, the MP4 "tmpo" and "aART" atoms, the Xiph comments and the
// ID3 chunk of WAV and AIFF files all read as "BPM" and "ALBUMARTIST".
QString firstValue(const TagLib::PropertyMap &properties, const char *name)
{
    const auto found = properties.find(name);
    if (found == properties.end() || found->second.isEmpty())
        return QString();
    return qstring(found->second.front());
}

// The tags to take a song's texts from, the one to prefer first. A WAV file
// may hold an ID3 chunk and a RIFF INFO list side by side, and TagLib's tag()
// gives the ID3 one alone; other kinds hold one tag.
std::vector<const TagLib::Tag *> textTags(const TagLib::File &file)
{
    if (const auto *wav = dynamic_cast<const TagLib::RIFF::WAV::File *>(&file))
        return {wav->ID3v2Tag(), wav->InfoTag()};
    return {file.tag()};
}

// The first tag's value that is not empty.
QString firstText(const std::vector<const TagLib::Tag *> &tags, TagLib::String (TagLib::Tag::*field)() const)
{
    for (const TagLib::Tag *tag : tags) {
        if (tag && !(tag->*field)().isEmpty())
            return qstring((tag->*field)());
    }
    return QString();
}

// TagLib reads RIFF INFO text as UTF-8 only and gives nothing for other
// bytes; tools from before UTF-8 wrote their own code page, which is read as
// Latin-1 rather than lost. The tag writer never renders INFO text.
class InfoTextReader : public TagLib::RIFF::Info::StringHandler
{
public:
    TagLib::String parse(const TagLib::ByteVector &data) const override
    {
        QByteArray bytes(data.data(), int(data.size()));
        const qsizetype end = bytes.indexOf('\0');
        if (end >= 0)
            bytes.truncate(end);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        if (utf8.hasError())
            return TagLib::String(TagLib::ByteVector(bytes.constData(), uint(bytes.size())), TagLib::String::Latin1);
        return TagLib::String(text.toStdString(), TagLib::String::UTF8);
    }
};

void readInfoTextInEitherEncoding()
{
    static const InfoTextReader reader;
    // Once for the process, thread-safe as a static's start: TagLib keeps
    // one handler for every file it reads.
    static const bool installed = [] {
        TagLib::RIFF::Info::Tag::setStringHandler(&reader);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

QString boundedTagValue(const QString &value)
{
    if (value.size() <= longestValue)
        return value;
    int kept = longestValue - 1;
    if (value.at(kept - 1).isHighSurrogate())
        --kept;
    return value.left(kept) + cutMark;
}

std::optional<SongTags> readSongTags(const QByteArray &nativePath)
{
    readInfoTextInEitherEncoding();
    // TagLib opens an MP3 or WAV file of any bytes, even none; only a stream
    // whose header gives a sample rate is audio. The fast reading takes the
    // header alone, not a pass over the stream.
    const ReadOnlyTagFile file(nativePath, TagLib::AudioProperties::Fast);
    if (!file.audio())
        return std::nullopt;
    const std::vector<const TagLib::Tag *> texts = textTags(*file.audio());
    SongTags tags;
    tags.title = firstText(texts, &TagLib::Tag::title);
    tags.artist = firstText(texts, &TagLib::Tag::artist);
    tags.albumTitle = firstText(texts, &TagLib::Tag::album);
    tags.genre = firstText(texts, &TagLib::Tag::genre);
    const TagLib::PropertyMap properties = file.audio()->properties();
    tags.albumArtist = firstValue(properties, "ALBUMARTIST");
    tags.composer = firstValue(properties, "COMPOSER");
    tags.bpm = firstValue(properties, "BPM");
    if (const TagLib::AudioProperties *audio = file.audio()->audioProperties())
        tags.lengthSeconds = (audio->lengthInMilliseconds() + 500) / 1000;
    return tags;
}
