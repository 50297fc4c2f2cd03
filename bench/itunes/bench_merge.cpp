// Merge benchmark: the library of the iTunes file in $HOME, imported and
// shown, plus a library-only copy of every 20th record (5% duplicates) with a
// BPM to carry over; then the "Merge" command, which imports afresh and
// merges.

#include "benchsupport.h"
#include "app/tagdesk.h"
#include "library/songstore.h"
#include "table/columns.h"

#include <QApplication>

namespace {

// Picks every 20th record in table order (positions 0, 20, 40, …), so a 1,000-record library gives
// 50 copies, and returns how many were added.
int addDuplicates()
{
    SongStore &store = SongStore::library();
    // The originals are gathered in one pass over tableMap before any update is made, so that loop
    // never runs while records are being added.
    std::vector<const DBelement *> originals;
    int index = 0;
    for (const Song &entry : store.tableMap()) {
        if (index++ % 20 == 0)
            originals.push_back(&entry.second);
    }
    // The additions are made under one Batch, which lasts until the function returns.
    SongStore::Batch batch(store);
    int added = 0;
    for (const DBelement *original : originals) {
        // The ID is "7" followed by the count zero-padded to 18 digits: the fourth copy (added 3)
        // gets 7000000000000000003.
        const QString persistentID = QStringLiteral("7%1").arg(added, 18, 10, QLatin1Char('0'));
        store.update(libraryKey(persistentID), [&](DBelement &copy) {
            copy.setPersistentID(persistentID);
            copy.setTitle(original->text(SongField::Title));
            copy.setArtist(original->text(SongField::Artist));
            copy.setAlbumTitle(original->text(SongField::AlbumTitle));
            copy.setGenre(original->text(SongField::Genre));
            copy.setAlbumArtist(original->text(SongField::AlbumArtist));
            copy.setComposer(original->text(SongField::Composer));
            // The copy is marked as not from iTunes and given a BPM of 120, the value the merge is
            // to carry over to its original.
            copy.setItunes(QStringLiteral("false"));
            copy.setBPM(QStringLiteral("120"));
        });
        // Each new record is given its table row straight after it is written.
        store.setupRow(libraryKey(persistentID));
        ++added;
    }
    return added;
}

// Every row stands for a song of the library.
bool hasEmptyRow(const LibraryModel *model)
{
    // A row counts as empty when it has no song, or when its song is not the very record the store
    // finds under the same key.
    for (int row = 0; row < model->rowCount(); ++row) {
        const Song *shown = model->songAt(row);
        if (!shown || SongStore::library().find(shown->first) != &shown->second)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!haveItunesLibrary())
        return 1;
    silenceStandardOutput();
    Tagdesk window;
    showBenchWindow(window);
    runImport(window);
    const int duplicates = addDuplicates();
    const size_t records = SongStore::library().size();
    window.modified = false;

    QElapsedTimer clock;
    qint64 mergeStartNs = 0;
    qint64 mergeEndNs = 0;
    QObject::connect(&window, &Tagdesk::musicSourceImported, [&] { mergeStartNs = clock.nsecsElapsed(); });
    TurnProbe probe;
    // The clock starts just before mergeEdit, so the command figure covers the whole command and
    // not only the merge.
    clock.start();
    QEventLoop done;
    window.mergeEdit();
    // This connection is made only after mergeEdit returns, so only a musicSourceImported emitted
    // after that point ends the wait.
    QObject::connect(&window, &Tagdesk::musicSourceImported, [&] {
        mergeEndNs = clock.nsecsElapsed();
        done.quit();
    });
    // A local event loop runs until that signal; nanosecond figures are divided by 1,000,000 for
    // milliseconds.
    done.exec();
    printFigure(QStringLiteral("merge: %1 records, %2 duplicates; command to \"Merge done\" %3 ms, of which the "
                               "merge %4 ms; longest turns %5; %6 records and %7 rows left%8; peak memory %9 MB")
                    .arg(records)
                    .arg(duplicates)
                    .arg(mergeEndNs / 1000000)
                    .arg((mergeEndNs - mergeStartNs) / 1000000)
                    .arg(probe.longestTurns())
                    .arg(SongStore::library().size())
                    .arg(window.libraryModel->rowCount())
                    .arg(hasEmptyRow(window.libraryModel) ? QStringLiteral(" (EMPTY ROWS LEFT)") : QString())
                    .arg(peakMemoryMb()));
    // For comparison, the same table is sorted once in a single call after the merge.
    printFigure(QStringLiteral("  one whole sort of the table at once, which the merge's end does in slices: %1 ms")
                    .arg(resortMs(window)));
    emptyLibrary(window);
    return 0;
}
