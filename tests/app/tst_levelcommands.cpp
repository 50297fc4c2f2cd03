/*
 * Tests the BPM level commands of the window (double, halve, x 3/2, x 2/3, use the alternative,
 * lock), typed and tapped BPMs, and the BPM Range dialog, on a shown window. songLevels turns a
 * short string into songs, addSong puts each into the library, and select marks rows through the
 * filter model, so the view's selection matches the library's rows. init clears settings and
 * starts collecting each non-empty status bar message into messages, so a test can compare exactly
 * what a command reported. The tap tests replace tapClock with a counter the test advances by
 * hand, so the intervals are exact.
 */
#include "windowform.h"
#include "librarysongs.h"
#include "app/bpmrangedialog.h"
#include "app/tagdesk.h"
#include "library/bpmrange.h"
#include "table/columns.h"
#include "dialoganswerer.h"
#include "testenvironment.h"

#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>

namespace {

// Songs as "tempo/alternative", a leading '*' for a selected one and a
// trailing 'L' for a locked one, in persistent-ID order "0", "1", ...
struct SongLevels
{
    // The exact tempo, which may be fractional, e.g. 87.5; 0 means no BPM.
    double tempo;
    // The alternative BPM, with 0 for none.
    int alternative;
    bool selected;
    bool locked;
};

// Splits the text on spaces, strips a leading '*' and a trailing 'L', then splits on '/'. For
// example, "*80.5/0L" gives tempo 80.5, alternative 0, selected and locked. Each item needs both
// parts around the '/'.
QList<SongLevels> songLevels(const QString &text)
{
    QList<SongLevels> songs;
    // song is a copy, so it can be trimmed in place without touching text.
    for (QString song : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool selected = song.startsWith(QLatin1Char('*'));
        if (selected)
            song.remove(0, 1);
        const bool locked = song.endsWith(QLatin1Char('L'));
        if (locked)
            song.chop(1);
        const QStringList values = song.split(QLatin1Char('/'));
        songs.append({values[0].toDouble(), values[1].toInt(), selected, locked});
    }
    return songs;
}

} // namespace

class TestLevelCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<Tagdesk> window;

    // Tempo and alternative are set together through setLevels, along with the lock, and the row
    // is then shown. Ids are given by position, so the n-th item of a levels string is song "n".
    void addSong(const QString &id, double tempo, int alternative, bool locked = false)
    {
        editSong(id, [&](DBelement &record) {
            record.setPersistentID(id);
            record.setTitle(QStringLiteral("Song ") + id);
            record.setLevels({tempo, alternative});
            record.setBpmLocked(locked);
        });
        SongStore::library().setupRow(libraryKey(id));
    }

    QModelIndex bpmCell(const QString &id) const
    {
        // A cell of the library (source) model, found through the song's key, so it names the same
        // song however the view is sorted or filtered.
        return window->libraryModel->index(window->libraryModel->rowOf(libraryKey(id)), ColumnBpm);
    }

    void select(const QString &id)
    {
        // The source cell is mapped through filterModel, because the table's selection model works
        // on the view's model; the whole row is selected.
        windowForm(window).tableWidget->selectionModel()->select(
            window->filterModel->mapFromSource(bpmCell(id)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // What the status bar showed, in order.
    QStringList messages;

private slots:
    void init()
    {
        QSettings().clear();
        messages.clear();
        window = std::make_unique<Tagdesk>();
        // Empty messages are skipped, since clearing the status bar reports one too.
        connect(windowForm(window).statusbar, &QStatusBar::messageChanged, this, [this](const QString &message) {
            if (!message.isEmpty())
                messages << message;
        });
        window->show();
        // Waiting for the window to be active lets the key shortcuts sent later reach the table.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void cleanup() { window.reset(); }

    // Each command through its shortcut on the table (or the menu, for one
    // without), over the selected songs only; a change that would leave
    // 50-200 is not made at all, nor one to a locked song. Tempos are exact:
    // the table shows the nearest whole BPM.
    void commandsOnTheSelectedSongs_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("message");
        const QString twice = QStringLiteral("actionDouble_BPM");
        const QString half = QStringLiteral("actionHalve_BPM");
        const QString use = QStringLiteral("actionUse_Alternative_BPM");
        const QString up = QStringLiteral("actionBPM_x_3_2");
        const QString down = QStringLiteral("actionBPM_x_2_3");
        // 63 doubles to 126, and its alternative 127 is cleared; 100 doubles to exactly 200, the
        // upper end. 101 would give 202, which is outside the range, so it is kept and counted.
        // 120 is not selected.
        QTest::newRow("double, up to the upper end, not beyond")
            << twice << "*63/127 *100/0 *101/0 120/0"
            << "126/0 200/0 101/0 120/0"
            << "1 of 3 songs kept their BPM: nothing to change, or outside 50-200";
        // 50, the lower end, doubles to 100 without a message.
        QTest::newRow("double the lower end") << twice << "*50/0"
                                              << "100/0"
                                              << "";
        // No BPM (0) has nothing to change, so both songs are counted.
        QTest::newRow("double without a BPM") << twice << "*0/0 *0/0"
                                              << "0/0 0/0"
                                              << "2 of 2 songs kept their BPM: nothing to change, or outside 50-200";
        // The exact 87.5 doubles to 175, and the alternative is cleared.
        QTest::newRow("double the exact tempo") << twice << "*87.5/175"
                                                << "175/0"
                                                << "";
        // 172 halves to 86 and 101 to 50.5. 99 would give 49.5, below 50, so it is kept; 0 has
        // nothing to change. That makes 2 of 4 counted, and the unselected 80 is not counted.
        QTest::newRow("halve, down to the lower end, not beyond")
            << half << "*172/0 *101/0 *99/0 *0/0 80/0"
            << "86/0 50.5/0 99/0 0/0 80/0"
            << "2 of 4 songs kept their BPM: nothing to change, or outside 50-200";
        // 200 halves to 100, and the alternative is cleared.
        QTest::newRow("halve the upper end, settling the level") << half << "*200/100"
                                                                 << "100/0"
                                                                 << "";
        // Use swaps tempo and alternative, even at the ends: 63/127 becomes 127/63 and 200/50
        // becomes 50/200. 120/0 has no alternative and is counted.
        QTest::newRow("use swaps, at the range ends too")
            << use << "*63/127 *120/0 *200/50 90/180"
            << "127/63 120/0 50/200 90/180"
            << "1 of 3 songs kept their BPM: nothing to change, or outside 50-200";
        // With no tempo, the alternative 90 becomes the BPM and nothing is left to swap back.
        QTest::newRow("use beside no BPM") << use << "*0/90"
                                           << "90/0"
                                           << "";
        // With nothing selected, nothing changes and no message is shown at all.
        QTest::newRow("nothing selected") << use << "63/127 120/0"
                                          << "63/127 120/0"
                                          << "";
        // 80 becomes 120 (its alternative 160 is cleared) and 81 becomes 121.5. 134 would give
        // 201, above 200, so it is kept.
        QTest::newRow("x 3/2, up to the upper end, not beyond")
            << up << "*80/160 *81/0 *134/0 100/0"
            << "120/0 121.5/0 134/0 100/0"
            << "1 of 3 songs kept their BPM: nothing to change, or outside 50-200";
        // 120 becomes 80, 100 becomes about 66.67 and 75 becomes exactly 50. 74 would drop below
        // 50, so it is kept.
        QTest::newRow("x 2/3, down to the lower end, not beyond")
            << down << "*120/0 *100/0 *75/0 *74/0"
            << "80/0 66.666666666666671/0 50/0 74/0"
            << "1 of 4 songs kept their BPM: nothing to change, or outside 50-200";
        // Selected locked songs are skipped and counted in their own message; 70 doubles to 140.
        // The unselected locked 90 is not counted.
        QTest::newRow("locked songs keep their BPM") << twice << "*63/127L *70/0 *80.5/0L 90/0L"
                                                     << "63/127 140/0 80.5/0 90/0"
                                                     << "2 locked songs kept their BPM";
        // One locked song gets the singular wording.
        QTest::newRow("one locked song") << up << "*100/0L"
                                         << "100/0"
                                         << "1 locked song kept its BPM";
        // Both messages, joined by "; ": 120 is locked, 60 would become 40, below the range, and
        // 90 becomes 60.
        QTest::newRow("locked and out of range")
            << down << "*120/0L *60/0 *90/0"
            << "120/0 60/0 60/0"
            << "1 of 3 songs kept their BPM: nothing to change, or outside 50-200; "
               "1 locked song kept its BPM";
        QTest::newRow("locked: no swap") << use << "*63/127L"
                                         << "63/127"
                                         << "1 locked song kept its BPM";
    }
    void commandsOnTheSelectedSongs()
    {
        QFETCH(QString, command);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, message);
        const QList<SongLevels> songs = songLevels(before);
        bool changes = false;
        for (int i = 0; i < songs.size(); ++i)
            addSong(QString::number(i), songs[i].tempo, songs[i].alternative, songs[i].locked);
        // MultiSelection makes each select add a row instead of replacing the selection.
        windowForm(window).tableWidget->setSelectionMode(QAbstractItemView::MultiSelection);
        // Sorted by BPM, so a changed tempo moves rows, which tests that both order and selection
        // survive the command.
        windowForm(window).tableWidget->sortByColumn(ColumnBpm, Qt::AscendingOrder);
        for (int i = 0; i < songs.size(); ++i) {
            if (songs[i].selected)
                select(QString::number(i));
        }
        windowForm(window).tableWidget->setFocus();
        auto *action = window->findChild<QAction *>(command);
        QVERIFY(action);
        // A command that has a shortcut gets it as keys on the focused table; any other is
        // triggered directly.
        if (action->shortcut().isEmpty())
            action->trigger();
        else
            QTest::keySequence(windowForm(window).tableWidget, action->shortcut());
        // The table re-sorts in the next turn of the event loop.
        QCoreApplication::processEvents();

        const QList<SongLevels> expected = songLevels(after);
        for (int i = 0; i < expected.size(); ++i) {
            const DBelement &record = librarySong(QString::number(i));
            QCOMPARE(record.bpmExact(), expected[i].tempo);
            // The stored whole BPM and the table cell both show the exact tempo rounded by
            // wholeBpm.
            QCOMPARE(record.bpm(), wholeBpm(expected[i].tempo));
            QCOMPARE(bpmCell(QString::number(i)).data().toInt(), wholeBpm(expected[i].tempo));
            QCOMPARE(record.bpmAlternative(), expected[i].alternative);
            QCOMPARE(record.bpmLocked(), songs[i].locked);
            // A locked song's tooltip is the lock text, so only unlocked songs are checked for
            // "Maybe N", or for an empty tooltip when there is no alternative.
            if (!songs[i].locked)
                QCOMPARE(bpmCell(QString::number(i)).data(Qt::ToolTipRole).toString(),
                         expected[i].alternative ? QStringLiteral("Maybe %1").arg(expected[i].alternative) : QString());
            // modified must be true exactly when some tempo changed.
            changes = changes || expected[i].tempo != songs[i].tempo;
        }
        // Counted as the user's change, as an edit is.
        QCOMPARE(window->modified, changes);
        // Exactly one status message, or none when the row expects an empty text.
        QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
        // The table is sorted again, the selection still on the same songs.
        const QAbstractItemModel *model = window->libraryModel;
        // The order is checked in libraryModel itself, row by row on the whole BPM, ascending.
        for (int row = 1; row < model->rowCount(); ++row)
            QVERIFY(model->index(row - 1, ColumnBpm).data().toInt() <= model->index(row, ColumnBpm).data().toInt());
        for (int i = 0; i < songs.size(); ++i)
            QCOMPARE(windowForm(window).tableWidget->selectionModel()->isSelected(
                         window->filterModel->mapFromSource(bpmCell(QString::number(i)))),
                     songs[i].selected);
    }

    // Lock BPM locks the selected songs, or unlocks them when every one of
    // them is locked; its check mark follows the selection.
    void lockCommandFollowsTheSelection()
    {
        addSong(QStringLiteral("1"), 120, 0);
        addSong(QStringLiteral("2"), 67.5, 135, true);
        addSong(QStringLiteral("3"), 90, 0);
        QAction *lock = windowForm(window).actionLock_BPM;
        QTableView *table = windowForm(window).tableWidget;
        table->setSelectionMode(QAbstractItemView::MultiSelection);
        QVERIFY(!lock->isChecked());
        select(QStringLiteral("2"));
        // Only the locked song 2 is selected, so the check mark is on.
        QVERIFY(lock->isChecked());
        select(QStringLiteral("1"));
        // With the unlocked song 1 added, the selection is mixed and the mark goes off; selecting
        // alone changes no song.
        QVERIFY(!lock->isChecked());
        QVERIFY(!window->modified);

        table->setFocus();
        // Ctrl+L on a mixed selection locks every selected song; the unselected song 3 is left as
        // it was.
        QTest::keySequence(table, QKeySequence(QStringLiteral("Ctrl+L")));
        QVERIFY(librarySong(QStringLiteral("1")).bpmLocked());
        QVERIFY(librarySong(QStringLiteral("2")).bpmLocked());
        QVERIFY(!librarySong(QStringLiteral("3")).bpmLocked());
        QVERIFY(lock->isChecked());
        QVERIFY(window->modified);
        // A locked song shows a decoration on its BPM cell.
        QVERIFY(bpmCell(QStringLiteral("1")).data(Qt::DecorationRole).isValid());
        QVERIFY(!bpmCell(QStringLiteral("3")).data(Qt::DecorationRole).isValid());
        // The lock holds the BPM, Alternative and exact tempo as they were.
        QCOMPARE(librarySong(QStringLiteral("2")).bpmExact(), 67.5);
        QCOMPARE(librarySong(QStringLiteral("2")).bpmAlternative(), 135);

        // Every selected song is now locked, so the next trigger unlocks them all.
        lock->trigger();
        QVERIFY(!librarySong(QStringLiteral("1")).bpmLocked());
        QVERIFY(!librarySong(QStringLiteral("2")).bpmLocked());
        QVERIFY(!lock->isChecked());
        QVERIFY(!bpmCell(QStringLiteral("2")).data(Qt::DecorationRole).isValid());
        // Once unlocked, the tooltip shows the alternative again.
        QCOMPARE(bpmCell(QStringLiteral("2")).data(Qt::ToolTipRole).toString(), QStringLiteral("Maybe 135"));

        // Nothing selected: nothing to lock.
        table->clearSelection();
        // With an empty selection the mark is off, and triggering locks nothing.
        QVERIFY(!lock->isChecked());
        lock->trigger();
        for (const char *id : {"1", "2", "3"})
            QVERIFY(!librarySong(QString::fromLatin1(id)).bpmLocked());
        QVERIFY(!lock->isChecked());
    }

    // Typing a BPM settles the level of that song only, even when the new
    // value moves its row; other writers of the cell leave the mark alone.
    void typedBpmClearsTheMark()
    {
        // 62.5 with alternative 127 shows as the lowest row, drawn in the alternative colour.
        addSong(QStringLiteral("1"), 62.5, 127);
        addSong(QStringLiteral("2"), 90, 180);
        const DBelement &typed = librarySong(QStringLiteral("1"));
        const DBelement &other = librarySong(QStringLiteral("2"));
        QTableView *table = windowForm(window).tableWidget;
        table->sortByColumn(ColumnBpm, Qt::AscendingOrder);
        QCOMPARE(bpmCell(QStringLiteral("1")).data(Qt::ForegroundRole).value<QBrush>().color(),
                 DBelement::alternativeBpmColour);

        // The editor opens on the view's index; the cell's editor is a QSpinBox in the viewport.
        table->edit(window->filterModel->mapFromSource(bpmCell(QStringLiteral("1"))));
        auto *editor = table->viewport()->findChild<QSpinBox *>();
        QVERIFY(editor);
        editor->setValue(130);
        // The QPointer turns null when the editor is deleted, which shows the edit was committed
        // and closed.
        QPointer<QSpinBox> open(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(open.isNull());

        QCOMPARE(typed.bpm(), 130);
        QCOMPARE(typed.bpmExact(), 130.);
        // 130 moves song 1 below 90, to row 1 of the library model.
        QTRY_COMPARE(bpmCell(QStringLiteral("1")).row(), 1);
        QCOMPARE(typed.bpmAlternative(), 0);
        // The typed BPM is the user's own: locked, so BeatFind and the level
        // commands keep it.
        QVERIFY(typed.bpmLocked());
        QCOMPARE(bpmCell(QStringLiteral("1")).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("BPM locked: BeatFind and the level commands keep it"));
        QVERIFY(bpmCell(QStringLiteral("1")).data(Qt::DecorationRole).isValid());
        // With the alternative cleared, the alternative colour is gone.
        QVERIFY(!bpmCell(QStringLiteral("1")).data(Qt::ForegroundRole).isValid());
        QVERIFY(!other.bpmLocked());
        QCOMPARE(other.bpmAlternative(), 180);
        // A BPM written through editSong rather than typed keeps song 2's alternative and its
        // "Maybe" tooltip.
        editSong(QStringLiteral("2"), [](DBelement &record) { record.setBPM(QStringLiteral("95")); });
        QCOMPARE(bpmCell(QStringLiteral("2")).data(Qt::ToolTipRole).toString(), QStringLiteral("Maybe 180"));
    }

    // Tap BPM: T on the beat (or the status bar's button), Enter sets the
    // tapped BPM of the selected song, locked and settled, as one step of Undo.
    void tappedBpmIsSetLockedAndUndoable()
    {
        addSong(QStringLiteral("1"), 62.5, 127);
        addSong(QStringLiteral("2"), 90, 180);
        select(QStringLiteral("1"));
        qint64 now = 0;
        // tapClock now reads the test's counter, so every gap is exactly as set.
        window->tapClock = [&now] { return now; };
        QTableView *table = windowForm(window).tableWidget;
        table->setFocus();
        auto *tapButton = window->findChild<QPushButton *>(QStringLiteral("tapButton"));
        QVERIFY(tapButton && !tapButton->isVisible());
        // Three taps 469 ms apart: 60000 / 469 is about 127.93, shown as 127.9. Fewer than four
        // taps cannot be set.
        for (int tap = 0; tap < 3; ++tap, now += 469)
            QTest::keyClick(table, Qt::Key_T);
        // The tap button appears once tapping has begun.
        QVERIFY(tapButton->isVisible());
        QCOMPARE(messages.last(), QStringLiteral("Tap BPM: 127.9 BPM from 3 taps; tap at least 4 times, Esc stops"));
        // After the loop, now is at 1407, 469 ms after the last tap, so the button adds a fourth
        // tap at the same pace.
        tapButton->click();
        QCOMPARE(windowForm(window).statusbar->currentMessage(),
                 QStringLiteral("Tap BPM: 127.9 BPM from 4 taps; Enter sets it, Esc stops"));
        QTest::keyClick(table, Qt::Key_Return);

        const DBelement &tapped = librarySong(QStringLiteral("1"));
        // 127.9 is stored as a whole 128, both as the BPM and as the exact tempo.
        QCOMPARE(tapped.bpm(), 128);
        QCOMPARE(tapped.bpmExact(), 128.);
        QCOMPARE(tapped.bpmAlternative(), 0);
        QVERIFY(tapped.bpmLocked());
        QCOMPARE(librarySong(QStringLiteral("2")).bpm(), 90);
        QVERIFY(window->modified);
        QVERIFY(!tapButton->isVisible());
        QCOMPARE(windowForm(window).statusbar->currentMessage(), QStringLiteral("BPM 128 tapped for Song 1"));

        // One Undo step restores tempo, alternative and lock together; 62.5 shows as 63 again.
        QCOMPARE(windowForm(window).actionUndo->text(), QStringLiteral("Undo Tap BPM"));
        windowForm(window).actionUndo->trigger();
        QCOMPARE(tapped.bpm(), 63);
        QCOMPARE(tapped.bpmAlternative(), 127);
        QVERIFY(!tapped.bpmLocked());
    }

    // What sets nothing: too few taps, a pause before the last, a tempo out
    // of range, Esc, another song selected, or not one song to tap.
    void tappingThatSetsNothing_data()
    {
        QTest::addColumn<QList<int>>("gaps"); // before each tap after the first
        QTest::addColumn<int>("keyBeforeEnter"); // 0 for none
        QTest::addColumn<QString>("selection"); // "1", "1 then 2" (after the taps) or "1 and 2"
        QTest::addColumn<QString>("lastMessage");
        const QString needMore = QStringLiteral("; tap at least 4 times, Esc stops");
        const QString ready = QStringLiteral("Tap BPM: 127.9 BPM from 4 taps; Enter sets it, Esc stops");
        // Only three taps, so Enter has nothing to set.
        QTest::newRow("too few taps") << QList<int>{469, 469} << 0 << "1"
                                      << QStringLiteral("Tap BPM: 127.9 BPM from 3 taps") + needMore;
        // The 2000 ms gap starts counting over, so the last tap begins a new run and no tempo is
        // shown.
        QTest::newRow("a pause starts over")
            << QList<int>{469, 469, 469, 2000} << 0 << "1" << QStringLiteral("Tap BPM: tap on the beat") + needMore;
        // 250 ms gaps give 60000 / 250 = 240 BPM, above 200, so Enter refuses it.
        QTest::newRow("too fast") << QList<int>{250, 250, 250, 250} << 0 << "1"
                                  << "A tapped 240.0 BPM is outside 50-200: the BPM stays as it was.";
        // Esc after four taps stops tapping; Enter then sets nothing, and the last message stays
        // the ready one.
        QTest::newRow("Esc") << QList<int>{469, 469, 469} << int(Qt::Key_Escape) << "1" << ready;
        QTest::newRow("another song selected") << QList<int>{469, 469, 469} << 0 << "1 then 2" << ready;
        // With two songs selected, the first T is refused at once.
        QTest::newRow("two songs selected") << QList<int>() << 0 << "1 and 2"
                                            << "Select one song to tap its BPM.";
    }
    void tappingThatSetsNothing()
    {
        QFETCH(QList<int>, gaps);
        QFETCH(int, keyBeforeEnter);
        QFETCH(QString, selection);
        QFETCH(QString, lastMessage);
        addSong(QStringLiteral("1"), 62.5, 127);
        addSong(QStringLiteral("2"), 90, 180);
        select(QStringLiteral("1"));
        if (selection == QLatin1String("1 and 2"))
            select(QStringLiteral("2"));
        qint64 now = 0;
        window->tapClock = [&now] { return now; };
        QTableView *table = windowForm(window).tableWidget;
        table->setFocus();
        // The first tap; each gap is added to the clock before the next.
        QTest::keyClick(table, Qt::Key_T);
        for (int gap : gaps) {
            now += gap;
            QTest::keyClick(table, Qt::Key_T);
        }
        if (keyBeforeEnter)
            QTest::keyClick(table, Qt::Key(keyBeforeEnter));
        // The selection moves to song 2 after the taps, so Enter must set the tapped BPM on
        // neither song.
        if (selection == QLatin1String("1 then 2")) {
            table->selectionModel()->clearSelection();
            select(QStringLiteral("2"));
        }
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(messages.last(), lastMessage);
        for (const char *id : {"1", "2"})
            QVERIFY(!librarySong(QString::fromLatin1(id)).bpmLocked());
        // Song 1 still shows 63, the rounded 62.5.
        QCOMPARE(librarySong(QStringLiteral("1")).bpm(), 63);
        QVERIFY(!window->modified);
        // After Esc, a changed selection or two songs, the tap button is hidden.
        if (keyBeforeEnter || selection != QLatin1String("1"))
            QVERIFY(!window->findChild<QPushButton *>(QStringLiteral("tapButton"))->isVisible());
    }

    void bpmRangeDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("stored");
        // OK stores the new range as "low-high"; Cancel keeps the earlier 80-160.
        QTest::newRow("OK") << true << "70-140";
        QTest::newRow("Cancel") << false << "80-160";
    }
    void bpmRangeDialog()
    {
        QFETCH(bool, accept);
        QFETCH(QString, stored);
        setPreferredBpmRange({80, 160});
        bool answered = false;
        // The dialog is modal and blocks inside trigger, so the checks run from a zero-time timer
        // that fires within the dialog's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<BpmRangeDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("BPM Range"));
            QCOMPARE(dialog->range(), (BpmRange{80, 160}));
            // Crossed ends are refused on OK with a message; the dialog stays open.
            dialog->lowBox->setValue(170);
            // range() returns crossed ends as they are; they are refused only on OK.
            QCOMPARE(dialog->range(), (BpmRange{170, 160}));
            {
                // A scoped answerer handles the refusal box: accept with crossed ends shows it and
                // leaves the dialog open.
                DialogAnswerer answers;
                answers.messageBox(QMessageBox::Ok);
                dialog->accept();
                QCOMPARE(answers.seen.size(), 1);
                QCOMPARE(answers.seen[0].title, QStringLiteral("BPM Range"));
                QCOMPARE(answers.seen[0].text,
                         QStringLiteral("The highest BPM (160) is below the lowest (170). "
                                        "Raise the highest or lower the lowest."));
                QVERIFY(dialog->isVisible());
            }
            dialog->highBox->setValue(210);
            dialog->lowBox->setValue(20);
            // The boxes hold nothing beyond 50-200: 210 and 20 read back as 200 and 50.
            QCOMPARE(dialog->range(), (BpmRange{50, 200}));
            dialog->highBox->setValue(140);
            dialog->lowBox->setValue(70);
            // Set just before closing; the check after trigger proves the timer's checks ran.
            answered = true;
            accept ? dialog->accept() : dialog->reject();
        });
        windowForm(window).actionBPM_Range->trigger();
        QVERIFY(answered);
        QCOMPARE(QSettings().value(QStringLiteral("preferredBpmRange")).toString(), stored);
        // Changing the range is a setting, not a change to the library.
        QVERIFY(!window->modified);
    }
};

VELMORA_TEST_MAIN(TestLevelCommands)
#include "tst_levelcommands.moc"
