/*
 * Adds writing of BPM tags to the Tagdesk window. setUpTagWriting connects the two menu actions
 * and the BpmTagQueue's signals, and restores the "after Beat Find" check from the settings.
 * writeBpmToFiles and writeBpmAfterBeatFind both queue songs through queueBpmWrite. The queue
 * reports back once for each file through showBpmFileDone, and once at the end with the totals
 * through showBpmWritesDone.
 */
#include "app/messagetimes.h"
#include "app/tagdesk.h"
#include "library/songlocation.h"
#include "library/songstore.h"
#include "table/problemlist.h"

#include <QSettings>
#include <iostream>

namespace {

const QString afterBeatFindKey = QStringLiteral("writeBpmAfterBeatFind");

} // namespace

void Tagdesk::setUpTagWriting()
{
    // The saved check state is applied before the toggled connection is made, so restoring it does
    // not write the setting back.
    actionWrite_BPM_after_BeatFind->setChecked(QSettings().value(afterBeatFindKey, false).toBool());
    connect(actionWrite_BPM_to_Files, &QAction::triggered, this, &Tagdesk::writeBpmToFiles);
    connect(actionWrite_BPM_after_BeatFind, &QAction::toggled, this,
            [](bool on) { QSettings().setValue(afterBeatFindKey, on); });
    connect(&tagWrites, &BpmTagQueue::fileDone, this, &Tagdesk::showBpmFileDone);
    connect(&tagWrites, &BpmTagQueue::allDone, this, &Tagdesk::showBpmWritesDone);
}

void Tagdesk::writeBpmToFiles()
{
    std::cout << "WriteBPM" << std::endl;
    int queued = 0;
    for (const std::string &key : selectedSongKeys()) {
        const DBelement *record = SongStore::library().find(key);
        if (record && queueBpmWrite(*record))
            ++queued;
    }
    // The message shows only when nothing was queued and the queue is idle. While earlier writes
    // are still running, their allDone summary reports instead.
    if (queued == 0 && !tagWrites.isBusy())
        statusbar->showMessage(QStringLiteral("No selected song has both a file and a BPM"), summaryMessageMs);
}

void Tagdesk::writeBpmAfterBeatFind(const DBelement &record)
{
    if (actionWrite_BPM_after_BeatFind->isChecked())
        queueBpmWrite(record);
}

// A song without a file or without a BPM has nothing to write and is passed over.
bool Tagdesk::queueBpmWrite(const DBelement &record)
{
    const QString path = localSongPath(record.text(SongField::Location));
    const int bpm = record.bpm();
    if (path.isEmpty() || bpm == 0)
        return false;
    // The request carries the title for messages and the record's isProtected flag along with the
    // path and BPM.
    tagWrites.enqueue({record.text(SongField::Title), path, bpm, record.isProtected});
    return true;
}

void Tagdesk::showBpmFileDone(const BpmWriteRequest &request, const BpmWriteResult &result)
{
    // Files that were written show only in the final summary.
    if (result.written())
        return;
    std::cout << "BPM not written to " << request.path.toLocal8Bit().constData() << ": "
              << result.reason.toLocal8Bit().constData() << std::endl;
    statusbar->showMessage(QStringLiteral("BPM not written to %1: %2").arg(request.title, result.reason),
                           songMessageMs);
    // The failure is filed under the action's menu text as the name of the operation.
    problems->add(actionWrite_BPM_to_Files->text(), request.path, result.reason);
}

void Tagdesk::showBpmWritesDone(int written, int notWritten)
{
    // For example, written 3 and notWritten 1 gives "BPM written to 3 files, 1 could not be
    // written". The second clause is shown even when notWritten is 0.
    const QString files =
        written == 1 ? QStringLiteral("BPM written to 1 file") : QStringLiteral("BPM written to %1 files").arg(written);
    statusbar->showMessage(files + QStringLiteral(", %1 could not be written").arg(notWritten), summaryMessageMs);
}
