/*
 * Runs BPM tag writes on a worker object moved to a thread of its own. enqueue posts each request
 * to that worker's event queue; the result is posted back to the queue's thread, where finishOne
 * updates the counts. allDone fires once nothing is pending, no hold is on and at least one result
 * was counted, then the counts start again from zero.
 */
#include "tags/bpmtagqueue.h"

BpmTagQueue::BpmTagQueue(QObject *parent) : QObject(parent), worker(std::make_unique<QObject>())
{
    thread.setObjectName(QStringLiteral("BPM tag writer"));
    worker->moveToThread(&thread);
}

BpmTagQueue::~BpmTagQueue()
{
    // Set before quitting, so requests still queued return at once on the thread; wait blocks
    // until the write in hand ends.
    stopping = true;
    thread.quit();
    thread.wait();
}

void BpmTagQueue::enqueue(const BpmWriteRequest &request)
{
    // The thread starts with the first write: a window whose user never
    // writes tags keeps no idle thread.
    if (!thread.isRunning())
        thread.start();
    ++pending;
    QMetaObject::invokeMethod(
        worker.get(),
        [this, request] {
            if (stopping)
                return;
            // A protected song gets a failure result without its file being opened, and counts as
            // not written.
            const BpmWriteResult result =
                request.isProtected ? protectedSongResult() : writeBpmTag(request.path, request.bpm);
            QMetaObject::invokeMethod(
                this, [this, request, result] { finishOne(request, result); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void BpmTagQueue::finishOne(const BpmWriteRequest &request, const BpmWriteResult &result)
{
    --pending;
    // Each result adds to exactly one of the two counts, as written() tells.
    ++(result.written() ? written : notWritten);
    emit fileDone(request, result);
    reportWhenIdle();
}

void BpmTagQueue::hold() { ++holds; }

void BpmTagQueue::release()
{
    // An unmatched release is ignored, so holds never goes below zero.
    if (holds == 0)
        return;
    --holds;
    reportWhenIdle();
}

void BpmTagQueue::reportWhenIdle()
{
    // With nothing counted, for example a release after a run that enqueued no file, no allDone is
    // sent.
    if (pending > 0 || holds > 0 || written + notWritten == 0)
        return;
    const int writtenNow = written;
    const int notWrittenNow = notWritten;
    // Reset before the signal, so work started by a slot counts afresh.
    written = notWritten = 0;
    emit allDone(writtenNow, notWrittenNow);
}
