/*
 * Runs BeatFind over the selected songs and keeps the desk's widgets in step with the run.
 * setUpBeatFind routes the run's signals to tag-write holding, the status bar, the progress bar,
 * the problem list and the BPM writer. BeatFind checks the warning setting, prepares the run and,
 * when the songs' files are not known yet, imports the music source first. doBeatFind then
 * continues, either at once or through musicSourceImported. Cancel lets the current song finish,
 * while stopAnalysisRun and the run's finished signal both return the widgets to idle through
 * showRunIdle.
 */
#include "app/messagetimes.h"
#include "app/tagdesk.h"
#include "analysis/beatfindrun.h"
#include "library/songlocation.h"
#include "library/songstore.h"
#include "table/problemlist.h"

#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <cstdio>

namespace {

// Set when the user asked not to see the BeatFind warning again.
const QString beatFindWarningOffKey = QStringLiteral("beatFindWarningOff");

} // namespace

void Tagdesk::setUpBeatFind()
{
    // The run is parented to the desk, so Qt deletes it with the window.
    run = new BeatFindRun(SongStore::library(), this);
    // Tag writes are held from a step's opening signal until its closing one.
    connect(run, &BeatFindRun::stepOpened, this, [this] { tagWrites.hold(); });
    connect(run, &BeatFindRun::stepClosed, this, [this] { tagWrites.release(); });
    connect(run, &BeatFindRun::songMessage, this, &Tagdesk::showSongMessage);
    // Problems are filed under the BeatFind action's text, so the list shows which command found
    // them.
    connect(run, &BeatFindRun::problem, this, [this](const QString &file, const QString &reason) {
        problems->add(actionBeatFind->text(), file, reason);
    });
    connect(run, &BeatFindRun::songsDone, convertProgressBar, &QProgressBar::setValue);
    // The key may name a song removed since the run began; find then returns null and nothing is
    // written.
    connect(run, &BeatFindRun::bpmFound, this, [this](const std::string &key) {
        if (const DBelement *record = SongStore::library().find(key))
            writeBpmAfterBeatFind(*record);
    });
    connect(run, &BeatFindRun::progressed, this, &Tagdesk::showRunProgress);
    connect(run, &BeatFindRun::finished, this, &Tagdesk::endRun);
}

void Tagdesk::BeatFind()
{
    std::fputs("BeatFind\n", stdout);
    std::fflush(stdout);
    // A second press while a run is going does nothing.
    if (run->isRunning())
        return;
    // The question comes at most once a session (haveWarned), and never once the "do not show"
    // setting is stored.
    if (!haveWarned && !QSettings().value(beatFindWarningOffKey, false).toBool()) {
        QMessageBox warning(
            QMessageBox::Question, tr("BeatFind Warning"),
            tr("BeatFind imports your music (the iTunes library file, or else your music folders) when the selected "
               "songs' files are not known yet, then converts each selected song to a temporary WAV file and "
               "computes its tempo. No iTunes is opened. Each temporary file is deleted when its song is done, and "
               "Cancel stops after the current song, leaving no files behind. Do you want to proceed?"),
            QMessageBox::Yes | QMessageBox::No);
        // setCheckBox gives the message box ownership of the checkbox, so it is freed with the
        // box.
        auto *doNotShow = new QCheckBox(tr("Do not show this again"));
        warning.setCheckBox(doNotShow);
        // Answering No or closing the box leaves the run unprepared and the setting unchanged.
        if (warning.exec() != QMessageBox::Yes)
            return;
        haveWarned = true;
        if (doNotShow->isChecked())
            QSettings().setValue(beatFindWarningOffKey, true);
    }
    modified = true;
    actionBeatFind->setEnabled(false);
    actionDelete->setEnabled(false);
    // Cleared so that askForItunesRoot may ask once during this run.
    itunesRootAsked = false;
    QStringList ids;
    for (const std::string &key : selectedSongKeys())
        ids << QString::fromStdString(key);
    run->prepare(ids);
    convertLabel->setText(QStringLiteral("Checking iTunes sync status"));
    convertLabel->show();
    convertCancelButton->show();
    // With the source already imported, or every file found, the run goes on without importing.
    if (itunesLoaded || run->songFilesPresent()) {
        doBeatFind();
        return;
    }
    // UniqueConnection keeps repeated presses from connecting twice, which would call doBeatFind
    // twice for one import.
    connect(this, &Tagdesk::musicSourceImported, this, &Tagdesk::doBeatFind, Qt::UniqueConnection);
    // A nonzero result means the import could not start, so the connection is undone and the run
    // stopped before it begins.
    if (importMusicSource() != 0) {
        disconnect(this, &Tagdesk::musicSourceImported, this, &Tagdesk::doBeatFind);
        run->stop();
        showRunIdle();
    }
}

void Tagdesk::doBeatFind()
{
    // Disconnected first, so a later import does not start BeatFind again.
    disconnect(this, &Tagdesk::musicSourceImported, this, &Tagdesk::doBeatFind);
    // A step scheduled before the run was stopped finds nothing to do.
    if (!run->isRunning() || run->pool.isRunning())
        return;
    // A cancelled run skips the folder question and the progress bar but still goes through start.
    if (!run->cancelRequested()) {
        // A copied iTunes library names its songs under another computer's
        // folder: ask once, before any song starts, where that folder is here.
        for (const QString &id : run->songIDs()) {
            const DBelement *record = SongStore::library().findByID(id);
            if (!record || record->bpmLocked())
                continue;
            const QString path = localSongPath(record->text(SongField::Location));
            if (!path.isEmpty() && !QFile::exists(path) && askForItunesRoot(path))
                break;
        }
        // qMax keeps the range non-empty: with no songs the range is 0 to 1, because QProgressBar
        // shows 0 to 0 as a busy indicator.
        convertProgressBar->setRange(0, qMax(1, int(run->songIDs().size())));
        convertProgressBar->setValue(0);
        convertProgressBar->show();
    }
    run->start(actionBeatFind->text());
}

void Tagdesk::showRunProgress()
{
    // After Cancel the "Cancel Pressed" text stays instead of being replaced by progress.
    if (!run->isRunning() || run->cancelRequested())
        return;
    const QString text = run->progressText();
    // An empty progress text leaves the label as it was.
    if (!text.isEmpty())
        convertLabel->setText(text);
}

void Tagdesk::handleUserWantCancel()
{
    convertLabel->setText(QStringLiteral("Cancel Pressed: Will stop after current song"));
    // The run stops after the current song; the label keeps this text because showRunProgress
    // skips updates once cancel is requested.
    run->cancel();
}

void Tagdesk::endRun(int lockedKept, int notAnalysed)
{
    showRunIdle();
    statusbar->showMessage(beatFindEndText(lockedKept, notAnalysed), summaryMessageMs);
}

void Tagdesk::stopAnalysisRun()
{
    if (!run->isRunning())
        return;
    // Disconnected so that an import finishing after the stop does not start BeatFind.
    disconnect(this, &Tagdesk::musicSourceImported, this, &Tagdesk::doBeatFind);
    run->stop();
    showRunIdle();
}

void Tagdesk::showRunIdle()
{
    convertLabel->hide();
    convertProgressBar->hide();
    convertCancelButton->hide();
    actionBeatFind->setEnabled(true);
    actionDelete->setEnabled(true);
}

void Tagdesk::showSongMessage(const QString &text, const QString &title)
{
    // Text and title are joined as given, so the caller supplies any separator.
    statusbar->showMessage(text + title, songMessageMs);
}
