/*
 * Builds a Tagdesk window for tests of the BPM analysis run, with the run's converter and analyser
 * paths set to the StandIns scripts and the job count stored under "analysisJobs" in QSettings.
 * Songs go into the shared library store, select() marks their rows in the table, and runToEnd()
 * starts BeatFind and then polls until the run stops. isIdle() afterwards checks that the window's
 * controls have returned to their resting state. Status bar texts are collected as they appear.
 */
#include "analysis/beatfindrun.h"
#include "windowform.h"
#include "runfixture.h"
#include "storerun.h"
#include "library/songstore.h"
#include "table/columns.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

RunFixture::RunFixture(int jobs) : window(std::make_unique<Tagdesk>())
{
    QSettings().setValue(QStringLiteral("analysisJobs"), jobs);
    windowForm(window).convertLabel->hide();
    windowForm(window).convertCancelButton->hide();
    window->itunesLoaded = true;
    window->haveWarned = true;
    window->run->converterPath = standIns.converterPath();
    window->run->analyserPath = standIns.analyserPath();
    // The bar sends an empty message when it is cleared; skipping those keeps only texts that were
    // actually shown.
    QObject::connect(windowForm(window).statusbar, &QStatusBar::messageChanged, [this](const QString &message) {
        if (!message.isEmpty())
            messages << message;
    });
}

const DBelement &RunFixture::addSong(const QString &id, const QString &title, const QString &location,
                                     const std::function<void(DBelement &)> &more)
{
    // Uses the app-wide SongStore::library() store, so the window's library model holds the row
    // that select() looks up by libraryKey.
    return addRunSong(SongStore::library(), id, title, location, more);
}

void RunFixture::select(const QStringList &ids)
{
    // The table puts new rows in order in the event loop's next turn.
    QCoreApplication::processEvents();
    // mapFromSource turns the library model's row into the filter model's index, which is the
    // index the table's selection model works on.
    for (const QString &id : ids) {
        const QModelIndex row = window->filterModel->mapFromSource(
            window->libraryModel->index(window->libraryModel->rowOf(libraryKey(id)), 0));
        windowForm(window).tableWidget->selectionModel()->select(
            row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

bool RunFixture::runToEnd()
{
    window->BeatFind();
    return waitForEnd();
}

bool RunFixture::waitForEnd()
{
    // qWaitFor processes events while it polls, so the run's queued signals are delivered; after
    // 20 s it returns false.
    return QTest::qWaitFor([this] { return !window->run->isRunning(); }, 20000);
}

bool RunFixture::isIdle() const
{
    // Idle means that both the run and its thread pool have stopped and that every control a run
    // changes is back: the conversion widgets are hidden and BeatFind and Delete are enabled
    // again.
    return !window->run->isRunning() && windowForm(window).convertLabel->isHidden()
        && windowForm(window).convertCancelButton->isHidden() && windowForm(window).actionBeatFind->isEnabled()
        && windowForm(window).actionDelete->isEnabled() && windowForm(window).convertProgressBar->isHidden()
        && !window->run->pool.isRunning();
}

QStringList RunFixture::callKinds() const { return standIns.callKinds(); }
