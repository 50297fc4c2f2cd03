/*
 * Runs a merge of duplicate songs as a two-stage chain. mergeEdit offers to save, marks the
 * library modified and starts a music source import. The musicSourceImported signal then runs
 * doMerge, which disconnects itself so the link fires only once.
 */
#include "app/messagetimes.h"
#include "app/tagdesk.h"
#include "itunes/librarymerge.h"
#include "library/songstore.h"
#include "table/paintbreaks.h"

#include <QMessageBox>
#include <iostream>

void Tagdesk::mergeEdit()
{
    if (modified) {
        const auto answer = QMessageBox::question(nullptr, tr("Merge"), tr("Do you want to Save before doing a merge?"),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes)
            saveFile();
    }
    modified = true;
    connect(this, &Tagdesk::musicSourceImported, this, &Tagdesk::doMerge);
    // A nonzero result means no import will emit the signal, so the link is dropped. A pending
    // import, which returns 0 while a file loads, keeps it.
    if (importMusicSource() != 0)
        disconnect(this, &Tagdesk::musicSourceImported, this, &Tagdesk::doMerge);
}

void Tagdesk::doMerge()
{
    disconnect(this, &Tagdesk::musicSourceImported, this, &Tagdesk::doMerge);
    SongStore &store = SongStore::library();
    SongStore::Step step(store, actionMerge->text());
    store.beginBulkChange();

    // The window repaints now and then; no command or phone session can
    // start until the merge is done. The import has just used up this turn.
    PaintBreaks breaks(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    breaks.takeNow();

    // The callback gives the window a paint break during the merge. The bulk change ends only
    // after this returns, and the count of dropped songs feeds the status message.
    const qsizetype dropped = mergeDuplicateSongs(store, std::cout, [&breaks] { breaks.take(); });
    store.endBulkChange();
    std::cout << "Merge done\n";
    std::cout.flush();
    statusbar->showMessage(dropped == 1 ? tr("Merge done: 1 duplicate song dropped")
                                        : tr("Merge done: %L1 duplicate songs dropped").arg(dropped),
                           summaryMessageMs);
}
