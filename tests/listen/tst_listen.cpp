// Listen through the real window, offscreen, with the sound output replaced
// by a stand-in that keeps what it is given.

#include "windowform.h"
#include "clickstarts.h"
#include "librarysongs.h"
#include "testenvironment.h"
#include "app/tagdesk.h"
#include "library/songstore.h"
#include "listen/audiooutput.h"
#include "listen/clickmix.h"
#include "listen/listenplayer.h"
#include "table/columns.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <cmath>

namespace {

// Takes samples from the source as a sound card would, speed times as fast
// as they play, and keeps them.
class RecordingOutput : public AudioOutput
{
public:
    // A non-empty reason makes start fail with that text as its error and is also what
    // unavailableReason reports; empty means the output works.
    QString reason;
    // Multiplies wall-clock time when working out how many bytes are due, so at 20 a 15 s stretch
    // of song is taken in about 0.75 s.
    double speed = 1;
    // Every byte read from the source since the latest start; start clears it, so after a seek
    // only the newest run is kept.
    QByteArray recorded;
    // Counts successful starts only; tests wait on it to know that a play or a skip has reached
    // the output.
    int starts = 0;

    QString unavailableReason() const override { return reason; }
    bool start(QIODevice *device, QString *error) override
    {
        *error = reason;
        if (!reason.isEmpty())
            return false;
        // Sets *error even on success, to the empty reason, so the caller never sees stale text.
        ++starts;
        recorded.clear();
        source = device;
        clock.start();
        // Each skip calls start again; UniqueConnection keeps those repeated starts from
        // connecting pull more than once.
        connect(&tick, &QTimer::timeout, this, &RecordingOutput::pull, Qt::UniqueConnection);
        // pull catches up to the due count on every tick, so the 5 ms interval only sets how
        // finely bytes arrive, not how many in total.
        tick.start(5);
        return true;
    }
    void stop() override
    {
        // recorded is left as it is, for the test to inspect after playing ends.
        tick.stop();
        source = nullptr;
    }
    // One second of song is listenSampleRate frames of listenBytesPerFrame bytes each, so the byte
    // count divides back to seconds.
    double secondsRecorded() const { return double(recorded.size()) / listenBytesPerFrame / listenSampleRate; }

private:
    void pull()
    {
        // Song time due is wall time times speed, cut to whole frames before turning into bytes,
        // so the count always ends on a frame boundary: at speed 20, 0.5 s of wall time is 10 s of
        // song.
        const qint64 due = qint64(clock.elapsed() / 1000.0 * speed * listenSampleRate) * listenBytesPerFrame;
        // Asks only for the shortfall; read may return less, for example at the end of the song,
        // and the next tick asks again for what is still due.
        if (source && due > recorded.size())
            recorded.append(source->read(due - recorded.size()));
    }

    // Not owned; start sets it and stop clears it, and pull reads nothing while it is null.
    QIODevice *source = nullptr;
    QTimer tick;
    QElapsedTimer clock;
};

// The generated song's grid: at 120 BPM a beat every 0.5 s, the first at 0.25 s, so bursts start
// at 0.25, 0.75, 1.25 s and so on up to 44.75 s of a 45 s song.
constexpr double songBpm = 120;
constexpr double songFirstBeat = 0.25;
constexpr double songSeconds = 45;

// A song as a WAV file of the format Listen plays (so that the converter
// passes its samples on unchanged): a noise burst on every beat.
QByteArray songSamples()
{
    // Interleaved samples, silent except at the beats; each frame is a pair at index 2n and 2n +
    // 1, so samples.size() / 2 below is the frame count.
    QList<qint16> samples(qsizetype(songSeconds * listenSampleRate) * listenChannels, 0);
    quint32 noise = 1;
    // The loop adds 0.5 s per beat and stops before songSeconds.
    for (double beat = songFirstBeat; beat < songSeconds; beat += 60 / songBpm) {
        // A beat time becomes its nearest frame: 0.75 s becomes frame llround(0.75 ×
        // listenSampleRate).
        const qint64 at = std::llround(beat * listenSampleRate);
        // Each burst spans up to 1000 frames and is cut short where the song ends.
        for (qint64 i = 0; i < 1000 && at + i < samples.size() / 2; ++i) {
            // Pseudo-random values from a fixed seed, so every run builds the same song.
            noise = noise * 1664525u + 1013904223u;
            // The upper 16 bits are centred on zero, quartered, then faded linearly: full quarter
            // amplitude at i = 0, half of that at i = 500, reaching zero at frame 1000.
            const qint16 value = qint16((qint32(noise >> 16) - 32768) / 4 * (1000 - i) / 1000);
            // The same value goes to both samples of the frame.
            samples[(at + i) * 2] = samples[(at + i) * 2 + 1] = value;
        }
    }
    // Two bytes per sample, copied as they lie in memory.
    return QByteArray(reinterpret_cast<const char *>(samples.constData()), samples.size() * 2);
}

// Writes a 44-byte RIFF header (16 + 20 bytes of fmt fields + the data id and size) followed by
// the samples, in the format Listen plays.
bool writeWav(const QString &path, const QByteArray &pcm)
{
    // The four dots hold the place of the RIFF size, which is filled in once the header's length
    // is known.
    QByteArray header("RIFF....WAVEfmt ");
    auto put32 = [&header](quint32 value) { header.append(reinterpret_cast<const char *>(&value), 4); };
    auto put16 = [&header](quint16 value) { header.append(reinterpret_cast<const char *>(&value), 2); };
    // fmt chunk of 16 bytes, format 1 (integer PCM), then the channel count and sample rate.
    put32(16);
    put16(1);
    put16(listenChannels);
    put32(listenSampleRate);
    // Byte rate is frames per second times bytes per frame; then the bytes per frame and 16 bits
    // per sample.
    put32(listenSampleRate * listenBytesPerFrame);
    put16(listenBytesPerFrame);
    put16(16);
    header.append("data");
    put32(quint32(pcm.size()));
    // The RIFF size counts everything after its own 8-byte id and size field: 44 − 8 + the PCM
    // size.
    qToLittleEndian<quint32>(quint32(header.size() - 8 + pcm.size()), header.data() + 4);
    QFile file(path);
    // True only when the file opens and every byte of header and samples is written.
    return file.open(QIODevice::WriteOnly) && file.write(header + pcm) == header.size() + pcm.size();
}

} // namespace

// Each test gets a fresh window whose player feeds a RecordingOutput; one temporary folder holds
// song.wav and garbage.mp3 for the whole run.
class TestListen : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The samples written into song.wav, kept so that what was recorded can be compared with the
    // song itself.
    QByteArray song;
    std::unique_ptr<Tagdesk> window;
    // Handed to the window's player in init and still reached through this pointer to steer the
    // output and read what it took.
    RecordingOutput *output = nullptr;
    // Every non-empty status-bar message of the current test, so a message that is quickly
    // replaced can still be checked.
    QStringList messages;

    // Makes the record keyed "1" the song under test and selects its row, so keys act on it; the
    // whatCannotBePlayed rows pass an alternative of 0 and expect it to report no Alternative BPM.
    void addSong(const QString &file, int bpm, int alternative, double firstBeat, int length = 0)
    {
        editSong(QStringLiteral("1"), [&](DBelement &record) {
            record.setPersistentID(QStringLiteral("1"));
            record.setTitle(QStringLiteral("Song"));
            record.setLocation(dir.filePath(file));
            record.setLevels({double(bpm), alternative});
            record.setFirstBeatSeconds(firstBeat);
            record.setText(SongField::Length, QString::number(length));
        });
        SongStore::library().setupRow(libraryKey(QStringLiteral("1")));
        windowForm(window).tableWidget->selectRow(0);
    }

    // Where the mixed-in clicks begin in what was recorded from the song's
    // second from on, in seconds of the song.
    QList<double> clickStarts(double from) const
    {
        // From 30 s, the comparison starts at frame 30 × listenSampleRate of the song.
        const qint64 firstFrame = std::llround(from * listenSampleRate);
        // Frames are limited both by what was recorded and by what the song holds after
        // firstFrame, so only frames present in both are compared.
        const qint64 frames = std::min<qint64>(output->recorded.size(), song.size() - firstFrame * listenBytesPerFrame)
            / listenBytesPerFrame;
        // The song pointer is advanced by whole frames of listenChannels samples, and firstFrame
        // is passed on so that the results come out in song seconds.
        return clickStartSeconds(reinterpret_cast<const qint16 *>(output->recorded.constData()),
                                 reinterpret_cast<const qint16 *>(song.constData()) + firstFrame * listenChannels,
                                 frames, firstFrame);
    }

private slots:
    void initTestCase()
    {
        song = songSamples();
        QVERIFY(writeWav(dir.filePath("song.wav"), song));
        // 4096 bytes of 'x' under an .mp3 name, for the not-audio case.
        QFile garbage(dir.filePath("garbage.mp3"));
        QVERIFY(garbage.open(QIODevice::WriteOnly) && garbage.write(QByteArray(4096, 'x')) == 4096);
    }
    void init()
    {
        // Settings, the collected messages and the library are all reset, so no test sees
        // another's state.
        QSettings().clear();
        messages.clear();
        SongStore::library().clear();
        window = std::make_unique<Tagdesk>();
        // A new output for every test, as the window and its player are rebuilt; starts and
        // recorded therefore begin at zero.
        output = new RecordingOutput;
        window->listenPlayer->setOutput(output);
        // Connected before anything plays, so that messages shown only briefly are still caught.
        connect(windowForm(window).statusbar, &QStatusBar::messageChanged, this, [this](const QString &message) {
            if (!message.isEmpty())
                messages << message;
        });
        window->show();
        // Key clicks reach the table only once the window is active and the table has focus.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        windowForm(window).tableWidget->setFocus();
    }
    void cleanup() { window.reset(); }

    // Space (or a double-click on the title) plays the song from 30 s in with
    // a click on every beat of its BPM, Shift+Space at its Alternative; a
    // song without a first beat has its beats found in the stretch.
    void clicksOnTheBeatsOfWhatPlays_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<double>("firstBeat");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("clickBpm");
        // An alternative of 60 passed by addSong is the tempo Shift+Space plays at.
        QTest::newRow("Space") << "Space" << songFirstBeat << "Listening: Song at 120 BPM" << 120.0;
        // A first beat of -1 gives the song no first beat.
        QTest::newRow("no first beat") << "Space" << -1.0 << "Listening: Song at 120 BPM" << 120.0;
        QTest::newRow("Shift+Space") << "Shift+Space" << songFirstBeat << "Listening: Song at 60 BPM" << 60.0;
        QTest::newRow("double-click on the title")
            << "double-click" << songFirstBeat << "Listening: Song at 120 BPM" << 120.0;
    }
    void clicksOnTheBeatsOfWhatPlays()
    {
        QFETCH(QString, how);
        QFETCH(double, firstBeat);
        QFETCH(QString, status);
        QFETCH(double, clickBpm);
        addSong(QStringLiteral("song.wav"), 120, 60, firstBeat);
        // Set before playing, so the whole 15 s stretch is taken in under a second.
        output->speed = 20;
        if (how == QLatin1String("Space")) {
            QTest::keyClick(windowForm(window).tableWidget, Qt::Key_Space);
        } else if (how == QLatin1String("Shift+Space")) {
            QTest::keyClick(windowForm(window).tableWidget, Qt::Key_Space, Qt::ShiftModifier);
        } else {
            const QRect cell = windowForm(window).tableWidget->visualRect(window->filterModel->index(0, ColumnTitle));
            // The view takes a double-click only on the cell a press began on.
            QTest::mouseClick(windowForm(window).tableWidget->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(windowForm(window).tableWidget->viewport(), Qt::LeftButton, {}, cell.center());
        }
        // Checked among the collected messages, as the status bar has moved on to later text by
        // the time playing ends.
        QVERIFY2(messages.contains(status), qPrintable(messages.join(" | ")));
        // The song plays to its end, 15 s after the stretch began.
        QTRY_COMPARE_WITH_TIMEOUT(windowForm(window).statusbar->currentMessage(), QStringLiteral("Listening ended"),
                                  10000);
        // Compared exactly: from 30 s to the 45 s end is 15 s of whole frames, all recorded after
        // the single start.
        QCOMPARE(output->secondsRecorded(), songSeconds - 30);

        const QList<double> starts = clickStarts(30);
        // 15 s at 120 BPM should give 30 clicks and at 60 BPM 15; one more or fewer is allowed for
        // a click at either edge of the stretch.
        QVERIFY2(std::abs(starts.size() - 15 * clickBpm / 60) <= 1, qPrintable(QString::number(starts.size())));
        const double beat = 60 / songBpm;
        for (const double start : starts) {
            // Position in beats of the song's own grid; in the no-first-beat row this shows that
            // beats found in the stretch match the real ones.
            const double beats = (start - songFirstBeat) / beat;
            // The distance to the nearest beat must be within 10 ms: a click at 30.254 s is 60.008
            // beats, and 0.008 × 0.5 s is 4 ms.
            QVERIFY2(std::abs(beats - std::round(beats)) * beat <= 0.010, qPrintable(QString::number(start)));
        }
        // Listening must leave the window unmodified.
        QVERIFY(!window->modified);
    }

    // Right and Left skip 10 s while a song plays; Esc stops it, and so does
    // the same command again.
    void keysWhilePlaying()
    {
        addSong(QStringLiteral("song.wav"), 120, 60, songFirstBeat);
        QTest::keyClick(windowForm(window).tableWidget, Qt::Key_Space);
        // Each skip restarts the output, so starts rises by one for every play and every skip.
        QTRY_VERIFY(output->starts == 1);
        QTest::keyClick(windowForm(window).tableWidget, Qt::Key_Right);
        QTRY_VERIFY(output->starts == 2);
        // Starting from 30 s, Right should land at 40 s or later.
        QVERIFY(window->listenPlayer->positionSeconds() >= 40);
        QTest::keyClick(windowForm(window).tableWidget, Qt::Key_Left);
        QTRY_VERIFY(output->starts == 3);
        QTest::keyClick(windowForm(window).tableWidget, Qt::Key_Left);
        QTRY_VERIFY(output->starts == 4);
        // Two Lefts from there should bring playing back below 25 s.
        QVERIFY(window->listenPlayer->positionSeconds() < 25);
        QTest::keyClick(windowForm(window).tableWidget, Qt::Key_Escape);
        QVERIFY(!window->listenPlayer->isPlaying());
        QVERIFY(windowForm(window).statusbar->currentMessage().isEmpty());
        // Left and Right are the table's own again.
        QVERIFY(!window->listenPlayer->isPlaying());
        QTest::keyClick(windowForm(window).tableWidget, Qt::Key_Space);
        QVERIFY(window->listenPlayer->isPlaying());
        // A second Space while playing stops, just as Esc does.
        QTest::keyClick(windowForm(window).tableWidget, Qt::Key_Space);
        QVERIFY(!window->listenPlayer->isPlaying());
    }

    // Space is Listen's only where no text is typed.
    void spaceInTheFilterBarIsText()
    {
        addSong(QStringLiteral("song.wav"), 120, 60, songFirstBeat);
        // Typing into the filter bar: the space lands in the text and no play starts.
        QTest::keyClicks(windowForm(window).filterBar, QStringLiteral("a b"));
        QCOMPARE(windowForm(window).filterBar->text(), QStringLiteral("a b"));
        QVERIFY(!window->listenPlayer->isPlaying());
        QCOMPARE(output->starts, 0);
    }

    // What cannot be played says why in the status bar, and changes nothing.
    void whatCannotBePlayed_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("noDevice");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        // noDevice becomes the output's reason, so only this row has an output that refuses to
        // start.
        QTest::newRow("no sound output") << "song.wav"
                                         << "this computer has no sound output"
                                         << "Space"
                                         << "Cannot play Song: this computer has no sound output";
        QTest::newRow("not audio") << "garbage.mp3"
                                   << ""
                                   << "Space"
                                   << "Cannot play Song: not an audio file that can be read: "
                + dir.filePath("garbage.mp3");
        QTest::newRow("missing file") << "gone.mp3"
                                      << ""
                                      << "Space"
                                      << "Cannot play Song: cannot read " + dir.filePath("gone.mp3")
                + ": No such file or directory";
        // addSong gives every row an alternative of 0, so Shift+Space has no tempo to play at.
        QTest::newRow("no Alternative") << "song.wav"
                                        << ""
                                        << "Shift+Space"
                                        << "Song has no Alternative BPM.";
    }
    void whatCannotBePlayed()
    {
        QFETCH(QString, file);
        QFETCH(QString, noDevice);
        QFETCH(QString, command);
        QFETCH(QString, message);
        addSong(file, 120, 0, songFirstBeat);
        output->reason = noDevice;
        QTest::keyClick(windowForm(window).tableWidget, Qt::Key_Space,
                        command == QLatin1String("Shift+Space") ? Qt::ShiftModifier : Qt::NoModifier);
        // Up to 10 s is allowed for the status to appear.
        QTRY_COMPARE_WITH_TIMEOUT(windowForm(window).statusbar->currentMessage(), message, 10000);
        QVERIFY(!window->listenPlayer->isPlaying());
        QCOMPARE(output->starts, 0);
        QVERIFY(!window->modified);
        // The BPM is still 120 because a failed play leaves the record unchanged.
        QCOMPARE(librarySong(QStringLiteral("1")).bpm(), 120);
    }

    // The computer's own sound output (none on a build machine) either
    // plays or says why it cannot; it never hangs or crashes.
    void speakerOutputPlaysOrSaysWhy()
    {
        // A separate player, with whatever output it makes for itself rather than the recording
        // one; copying the converter path lets it read the song the same way.
        ListenPlayer player;
        player.converterPath = window->listenPlayer->converterPath;
        ListenRequest request;
        request.songPath = dir.filePath("song.wav");
        request.grid = {songBpm, songFirstBeat};
        QString error;
        bool started = false;
        QString failure;
        connect(&player, &ListenPlayer::started, this, [&] { started = true; });
        connect(&player, &ListenPlayer::failed, this, [&](const QString &reason) { failure = reason; });
        // play may refuse at once with an error, or start and later send started or failed; each
        // path is accepted as long as it ends.
        if (player.play(request, &error)) {
            QTRY_VERIFY_WITH_TIMEOUT(started || !failure.isEmpty(), 10000);
            // Whichever outcome happened is only logged.
            qInfo() << (started ? QStringLiteral("the sound output plays") : failure);
        } else {
            QVERIFY(!error.isEmpty());
            qInfo() << error;
        }
        player.stop();
        QVERIFY(!player.isPlaying());
    }

    // A song shorter than where Listen begins plays from its start.
    void shortSongPlaysFromItsStart()
    {
        addSong(QStringLiteral("song.wav"), 120, 60, songFirstBeat, 0);
        // Stops anything playing before calling play directly.
        window->listenPlayer->stop();
        ListenRequest request;
        request.songPath = dir.filePath("song.wav");
        // 60 s lies past the 45 s end of the song, so the whole song is expected instead.
        request.startSeconds = 60;
        request.grid = {songBpm, songFirstBeat};
        // At speed 50 the whole 45 s song is taken in under a second.
        output->speed = 50;
        QString error;
        QVERIFY(window->listenPlayer->play(request, &error));
        QTRY_VERIFY_WITH_TIMEOUT(!window->listenPlayer->isPlaying(), 10000);
        // All 45 s recorded shows that playing began at 0.
        QCOMPARE(output->secondsRecorded(), songSeconds);
    }
};

VELMORA_TEST_MAIN(TestListen)
#include "tst_listen.moc"
