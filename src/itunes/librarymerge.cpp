/*
 * Merges duplicate songs across the whole store in one batch. findDuplicates gets a callback that
 * copies a dropped song's levels, confidence and lock, when it is to take the BPM, and its phone
 * link onto the kept song. Afterwards every key it returned is removed.
 */
#include "itunes/librarymerge.h"

#include "itunes/duplicatemerge.h"
#include "library/phonelink.h"
#include "library/songstore.h"

qsizetype mergeDuplicateSongs(SongStore &store, std::ostream &out, const std::function<void()> &pause)
{
    SongStore::Batch batch(store);
    PhoneLinkCarry links;
    auto carryOver = [&store, &links](const std::string &kept, const DBelement &dropped, bool takesBpm) {
        store.change(kept, [&](DBelement &record) {
            if (takesBpm) {
                record.setLevels(dropped.levels());
                record.setLevelConfidence(dropped.levelConfidence());
                record.setBpmLocked(dropped.bpmLocked());
            }
            // links is shared by every call, so phone links are carried across the whole merge.
            links.carry(record, dropped);
        });
    };
    const std::set<std::string> toDrop = findDuplicates(store.tableMap(), carryOver, out, pause);
    // Each removal is also kept for Undo, which costs a few microseconds.
    for (const std::string &key : toDrop) {
        store.remove(key);
        // pause runs after each removal as well as while duplicates are being found.
        if (pause)
            pause();
    }
    return qsizetype(toDrop.size());
}
