/*
 * Plays one selected song through ListenPlayer, with a click grid at its BPM or its alternative
 * tempo. listenTo builds the request and records which song plays, so the same command stops it.
 * The skip actions and Escape are enabled only while something plays. Stopping, ending and failing
 * all go through listeningEnded, which clears that state.
 */
#include "app/messagetimes.h"
#include "app/tagdesk.h"
#include "analysis/analysisprograms.h"
#include "library/songlocation.h"
#include "library/songstore.h"
#include "listen/listenplayer.h"
#include "table/columns.h"

namespace {

// Where Listen begins: past a song's intro, where its beat has settled, unless
// the song is too short for that.
constexpr double listenFromSeconds = 30;
// A known length under this starts playback at 0; a length of 35 starts at 0, while 0 (unknown) or
// 180 start at 30.
constexpr int shortSongSeconds = 40;
// Seconds moved by each skip key; back uses the negative.
constexpr double skipSeconds = 10;

} // namespace

void Tagdesk::setUpListening()
{
    listenPlayer = new ListenPlayer(this);
    listenPlayer->converterPath = defaultConverterPath();
    connect(actionListen, &QAction::triggered, this, &Tagdesk::listen);
    connect(actionListen_to_Alternative, &QAction::triggered, this, &Tagdesk::listenToAlternative);
    connect(tableWidget, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double click plays only from the Title column.
        if (index.column() == ColumnTitle)
            listenTo(false);
    });

    // Enabled only while a song plays: the table's own keys are left alone otherwise.
    skipBackAction = new QAction(tr("Back 10 Seconds"), tableWidget);
    skipBackAction->setShortcut(QKeySequence(Qt::Key_Left));
    skipAheadAction = new QAction(tr("Ahead 10 Seconds"), tableWidget);
    skipAheadAction->setShortcut(QKeySequence(Qt::Key_Right));
    for (QAction *action : {skipBackAction, skipAheadAction}) {
        // WidgetShortcut limits Left and Right to the table while it has focus.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setEnabled(false);
        tableWidget->addAction(action);
    }
    connect(skipBackAction, &QAction::triggered, this, [this] { listenPlayer->skip(-skipSeconds); });
    connect(skipAheadAction, &QAction::triggered, this, [this] { listenPlayer->skip(skipSeconds); });

    connect(listenPlayer, &ListenPlayer::ended, this, [this] { listeningEnded(tr("Listening ended")); });
    // The stored title is used, since the song may have left the library.
    connect(listenPlayer, &ListenPlayer::failed, this,
            [this](const QString &reason) { listeningEnded(tr("Cannot play %1: %2").arg(listenedTitle, reason)); });
}

void Tagdesk::listen() { listenTo(false); }

void Tagdesk::listenToAlternative() { listenTo(true); }

void Tagdesk::listenTo(bool alternative)
{
    const std::vector<std::string> keys = selectedSongKeys();
    // No selection, or more than one song, plays nothing.
    if (keys.size() != 1) {
        statusbar->showMessage(tr("Select one song to listen to."), songMessageMs);
        return;
    }
    // The same command on the song that plays stops it.
    if (listenPlayer->isPlaying() && keys.front() == listenedSong && alternative == listenedAlternative) {
        stopListening();
        return;
    }
    const DBelement *song = SongStore::library().find(keys.front());
    if (!song)
        return;
    const QString title = song->text(SongField::Title);
    // An alternative BPM of 0 means the song has none.
    if (alternative && song->bpmAlternative() == 0) {
        statusbar->showMessage(tr("%1 has no Alternative BPM.").arg(title), songMessageMs);
        return;
    }
    ListenRequest request;
    request.songPath = localSongPath(song->text(SongField::Location));
    const int length = song->lengthSeconds();
    request.startSeconds = length > 0 && length < shortSongSeconds ? 0 : listenFromSeconds;
    // A locked, tapped or typed BPM is its own exact tempo: it plays as it is.
    request.grid.bpm = alternative ? alternativeTempo(song->bpmExact(), song->bpmAlternative()) : song->bpmExact();
    // A negative first-beat time means it is unknown.
    request.grid.firstBeatSeconds = song->firstBeatSeconds();
    request.firstBeatKnown = song->firstBeatSeconds() >= 0;
    QString error;
    // A failed start goes through listeningEnded, which clears any earlier song's state.
    if (!listenPlayer->play(request, &error)) {
        listeningEnded(tr("Cannot play %1: %2").arg(title, error));
        return;
    }
    // Kept with listenedAlternative, so the same command on this song stops it.
    listenedSong = keys.front();
    // The song may leave the library (a file opened, Delete) while it plays.
    listenedTitle = title;
    listenedAlternative = alternative;
    skipBackAction->setEnabled(true);
    skipAheadAction->setEnabled(true);
    updateEscape();
    // The status shows the stored whole BPM, while the grid uses the exact one.
    const int shownBpm = alternative ? song->bpmAlternative() : song->bpm();
    statusbar->showMessage(shownBpm > 0 ? tr("Listening: %1 at %2 BPM").arg(title).arg(shownBpm)
                                        : tr("Listening: %1 (no BPM, no click)").arg(title),
                           0);
}

void Tagdesk::stopListening()
{
    // Does nothing when idle, so the status bar keeps its message.
    if (!listenPlayer->isPlaying())
        return;
    listenPlayer->stop();
    listeningEnded(QString());
}

void Tagdesk::listeningEnded(const QString &message)
{
    listenedSong.clear();
    skipBackAction->setEnabled(false);
    skipAheadAction->setEnabled(false);
    updateEscape();
    if (message.isEmpty())
        statusbar->clearMessage();
    else
        statusbar->showMessage(message, songMessageMs);
}

void Tagdesk::updateEscape()
{
    // Escape stays enabled while a song is tapped or playing; the null check lets this run before
    // setUpListening has made the player.
    escapeAction->setEnabled(!tappedSong.empty() || (listenPlayer && listenPlayer->isPlaying()));
}
