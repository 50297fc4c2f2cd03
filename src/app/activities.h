#pragma once

#include <QList>
#include <QString>
#include <QHash>
#include <QStringList>

// The state of the long-running activity that still runs in the window. It
// runs in steps from the event loop; its state lives here, together, and a
// new run starts from a reset value, so no field can be left over from the
// last one.

// A BeatFind run: up to analysisJobs songs converted and analysed at once,
// their results applied in the order of the selection. Songs are held by
// persistent ID and looked up afresh whenever they are used: New File, Open
// File and Merge may destroy records meanwhile.
struct AnalysisRun
{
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

    bool analysisRunning = false;
    QStringList runIDs;
    QHash<int, Song> songs;
    bool cancelRequested = false;
    // The user has been asked where a copied iTunes library's songs are.
    bool itunesRootAsked = false;
    // Songs passed over because their BPM is locked.
    int lockedKept = 0;
    // Songs passed over or failed on, each in the Problems window.
    int songsNotAnalysed = 0;
    // The run's step of the history is open.
    bool inHistoryStep = false;

    void reset() { *this = AnalysisRun(); }
};
