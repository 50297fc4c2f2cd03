#pragma once

#include "analysis/analysispool.h"
#include "analysis/analysisprograms.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <string>

class SongStore;

// What the end of a run says: "beatfind has completed", then how many
// locked songs kept their BPM and how many songs could not be analysed.
QString beatFindEndText(int lockedKept, int notAnalysed);

// A BeatFind run, with no window: up to analysisJobs songs converted and
// analysed at once, their results applied to the store in the order they
// were chosen, all as one step for Undo. Songs are held by persistent ID and
// looked up afresh whenever they are used: New File, Open File and Merge may
// destroy records meanwhile. The diagnostic lines go to standard output; the
// window learns how the run goes from the signals.
class BeatFindRun : public QObject
{
    Q_OBJECT

public:
    explicit BeatFindRun(SongStore &store, QObject *parent = nullptr);

    // The conversion step and the analyser; tests put stand-ins here.
    QString converterPath = defaultConverterPath();
    QString analyserPath = defaultAnalyserPath();
    // The children of the run, a converter or an analyser per song in hand.
    AnalysisPool pool;

    // Takes the songs to analyse, by persistent ID: the run is under way from
    // here, though no song starts before start().
    void prepare(const QStringList &ids);
    const QStringList &songIDs() const { return runIDs; }
    bool isRunning() const { return running; }
    // Every song's file is where its record says; a locked song needs none.
    bool songFilesPresent() const;
    // Starts the songs, as one step for Undo named stepName; a run cancelled
    // meanwhile ends at once.
    void start(const QString &stepName);
    // Lets the songs in hand finish and starts no more; finished() follows.
    void cancel();
    bool cancelRequested() const { return cancelling; }
    // Stops at once: the children end and their WAV files go; no finished().
    void stop();
    // What the song in hand longest is at ("Calculating: Title (...)"),
    // empty when no song is in hand.
    QString progressText() const;

signals:
    // The run's step for Undo opened and closed: the BPM tags written in
    // between are counted together.
    void stepOpened();
    void stepClosed();
    // A status message about one song ("beatfind can't solve: " + title).
    void songMessage(const QString &text, const QString &title);
    // A song passed over or failed on: its file (its title when it has no
    // file), and why.
    void problem(const QString &file, const QString &reason);
    // The songs that have had their turn, of songIDs().
    void songsDone(int done);
    // A song's BPM was set from its analysis.
    void bpmFound(const std::string &key);
    // A song in hand moved on: progressText() has news.
    void progressed();
    // Every song had its turn, or the run was cancelled. lockedKept songs
    // kept their locked BPM; notAnalysed were passed over or failed on.
    void finished(int lockedKept, int notAnalysed);

private:
    // What the run learnt of a song when it chose it, kept until its result
    // is applied in its turn.
    struct Song
    {
        QString title;
        QString songPath;
        // The song was looked up and its file path written out.
        bool processing = false;
        // The status message it was passed over with; empty otherwise.
        QString message;
        // Why it was passed over, in plain words, for the Problems window.
        QString problem;
    };

    QString chooseSong(int position);
    void releaseSong(int position, const SongJobResult &result);
    // False when the analyser's output named no tempo.
    bool applySongResult(const QString &id, const QString &title, const SongJobResult &result);
    void noteProblem(const Song &song, const QString &reason);
    void finish();
    void closeStep();

    SongStore &store;
    bool running = false;
    bool cancelling = false;
    QStringList runIDs;
    QHash<int, Song> songs;
    int lockedKept = 0;
    int songsNotAnalysed = 0;
    bool inHistoryStep = false;
};
