/*
 * Lets the user tap a selected song's tempo. Each Tap click or action adds a tap time, the status
 * bar shows the running tempo, and Enter on the table sets the rounded BPM as the song's user BPM.
 * Tapping is tied to one song key; picking another song or pressing Esc ends it and hides the
 * button.
 */
#include "app/messagetimes.h"
#include "app/tagdesk.h"
#include "library/bpmrange.h"
#include "library/songstore.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <cmath>

void Tagdesk::setUpTapping()
{
    QElapsedTimer clock;
    clock.start();
    // The lambda holds a copy of the started timer, so each tap reads the milliseconds elapsed
    // since setup.
    tapClock = [clock] { return clock.elapsed(); };
    tapButton = new QPushButton(tr("Tap"), statusbar);
    tapButton->setObjectName(QStringLiteral("tapButton"));
    // The table keeps the focus, so that Enter there sets the tapped BPM.
    tapButton->setFocusPolicy(Qt::NoFocus);
    tapButton->setToolTip(tr("Tap on the beat; Enter sets the tapped BPM, Esc stops"));
    tapButton->hide();
    statusbar->addPermanentWidget(tapButton);
    connect(tapButton, &QPushButton::clicked, this, &Tagdesk::tapBpm);
    connect(actionTap_BPM, &QAction::triggered, this, &Tagdesk::tapBpm);

    // Enabled only while tapping: the table's own keys are left alone otherwise.
    setTappedBpmAction = new QAction(tr("Set Tapped BPM"), tableWidget);
    setTappedBpmAction->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    escapeAction = new QAction(tr("Stop"), tableWidget);
    escapeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction *action : {setTappedBpmAction, escapeAction}) {
        // WidgetShortcut limits Enter and Esc to the table. Starting disabled leaves those keys to
        // the table until tapping begins.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setEnabled(false);
        tableWidget->addAction(action);
    }
    connect(setTappedBpmAction, &QAction::triggered, this, &Tagdesk::setTappedBpm);
    connect(escapeAction, &QAction::triggered, this, [this] {
        if (!tappedSong.empty())
            stopTapping();
        stopListening();
    });
    connect(tableWidget->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Reselecting the same single song keeps the taps; any other selection ends tapping.
        if (!tappedSong.empty() && selectedSongKeys() != std::vector<std::string>{tappedSong})
            stopTapping();
    });
}

void Tagdesk::tapBpm()
{
    const std::vector<std::string> keys = selectedSongKeys();
    if (keys.size() != 1) {
        statusbar->showMessage(tr("Select one song to tap its BPM."), songMessageMs);
        return;
    }
    // Taps from another song are dropped, so a tempo never mixes two songs.
    if (keys.front() != tappedSong) {
        tapping.clear();
        tappedSong = keys.front();
    }
    tapping.tap(tapClock());
    tapButton->show();
    updateEscape();
    setTappedBpmAction->setEnabled(tapping.ready());
    showTapping();
}

void Tagdesk::showTapping()
{
    // With fewer than two taps there is no interval to show yet. The zero timeout keeps the text
    // until it is replaced.
    QString text = tapping.taps() < 2
        ? tr("Tap BPM: tap on the beat")
        : tr("Tap BPM: %1 BPM from %2 taps").arg(tapping.tempo(), 0, 'f', 1).arg(tapping.taps());
    text += tapping.ready() ? tr("; Enter sets it, Esc stops")
                            : tr("; tap at least %1 times, Esc stops").arg(TapTempo::tapsNeeded);
    statusbar->showMessage(text, 0);
}

void Tagdesk::setTappedBpm()
{
    if (!tapping.ready())
        return;
    const double tempo = tapping.tempo();
    // The tempo is rounded to the nearest whole BPM, so 127.6 becomes 128. The key is copied
    // because stopTapping clears tappedSong.
    const long bpm = std::lround(tempo);
    const std::string key = tappedSong;
    stopTapping();
    SongStore &store = SongStore::library();
    const DBelement *record = store.find(key);
    if (!record)
        return;
    // The range is checked on the rounded value, but the message shows the tapped tempo with one
    // decimal.
    if (!BpmRange().contains(int(bpm))) {
        statusbar->showMessage(tr("A tapped %1 BPM is outside %2: the BPM stays as it was.")
                                   .arg(tempo, 0, 'f', 1)
                                   .arg(bpmRangeText(BpmRange())),
                               songMessageMs);
        return;
    }
    const QString title = record->text(SongField::Title);
    SongStore::Step step(store, actionTap_BPM->text());
    store.change(key, [bpm](DBelement &song) { song.setUserBpm(int(bpm)); });
    modified = true;
    statusbar->showMessage(tr("BPM %1 tapped for %2").arg(bpm).arg(title), songMessageMs);
}

void Tagdesk::stopTapping()
{
    tapping.clear();
    tappedSong.clear();
    tapButton->hide();
    setTappedBpmAction->setEnabled(false);
    updateEscape();
    statusbar->clearMessage();
}
