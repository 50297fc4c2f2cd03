/*
 * Deletes selected songs, resets BPMs outside the preferred range, and marks BPM-column edits as
 * unsaved changes. Deletion and resets both look each key up again in SongStore inside a Batch, so
 * songs that have gone away are skipped.
 */
#include "app/tagdesk.h"
#include "library/songstore.h"
#include "table/columns.h"
#include "library/bpmrange.h"

#include <QMessageBox>
#include <iostream>

void Tagdesk::deleteEdit()
{
    // Keys are read before the question; each is looked up again afterwards and skipped if already
    // gone.
    const std::vector<std::string> keys = selectedSongKeys();
    if (QMessageBox::question(nullptr, tr("Delete"), tr("Are you sure you want to delete?"),
                              QMessageBox::Yes | QMessageBox::Cancel)
        == QMessageBox::Cancel)
        return;
    modified = true;
    SongStore &store = SongStore::library();
    SongStore::Step step(store, actionDelete->text());
    // The Batch groups the removals into one announcement, as in changeLevel.
    SongStore::Batch batch(store);
    for (const std::string &key : keys) {
        const DBelement *record = store.find(key);
        if (!record)
            continue;
        // Logs each deleted song's persistent ID and the column number to stdout.
        std::cout << "WantDel: " << record->text(SongField::PersistentID).toLocal8Bit().constData() << ' '
                  << int(ColumnPersistentID) << std::endl;
        store.remove(key);
    }
}

namespace {

// A shown song's BPM is a whole number from 50 to 200, or 0 for none.
bool bpmNeedsReset(const DBelement &record)
{
    // An unset BPM field needs a reset, and so does a nonzero BPM outside BpmRange, such as 250; a
    // BPM of 0 is kept.
    const int bpm = record.bpm();
    return !record.isSet(SongField::Bpm) || (bpm != 0 && !BpmRange().contains(bpm));
}

} // namespace

void Tagdesk::bpmRangeCheck(const QList<const Song *> &songs)
{
    // Keys first: a warning's event loop may change the library.
    std::vector<std::string> toReset;
    for (const Song *song : songs) {
        if (bpmNeedsReset(song->second))
            toReset.push_back(song->first);
    }
    SongStore &store = SongStore::library();
    SongStore::Batch batch(store);
    for (const std::string &key : toReset) {
        // Checked again, since a warning shown for an earlier song may have changed this one.
        const DBelement *record = store.find(key);
        if (!record || !bpmNeedsReset(*record))
            continue;
        // Only a nonzero out-of-range BPM gets a warning; an unset field is set to 0 silently.
        if (record->bpm() != 0)
            QMessageBox::warning(this, tr("Out of range"), tr("BPM must be between 50-200"), QMessageBox::Ok);
        store.change(key, [](DBelement &song) { song.setBPM(0); });
    }
}

void Tagdesk::saveOn(const QModelIndex &index)
{
    // Only edits in the BPM column count as changes.
    if (index.column() != ColumnBpm)
        return;
    std::fputs("saveOn\n", stdout);
    modified = true;
}
