#pragma once

#include "analysis/beatfindrun.h"
#include "library/songstore.h"
#include "standins.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>

class DBelement;

// A BeatFind run on a store of its own, with no window, its programs the
// stand-ins; it records what a window would be told. Its runs take `jobs`
// songs at a time.
class StoreRun
{
public:
    explicit StoreRun(int jobs = 1);

    // A shown song with the BPM 99; more sets what else the test needs.
    const DBelement &addSong(const QString &id, const QString &title, const QString &location,
                             const std::function<void(DBelement &)> &more = {});
    // Runs the songs in this order and waits for the end; false when it did
    // not end.
    bool runToEnd(const QStringList &ids);
    bool isIdle() const { return !run.isRunning() && !run.pool.isRunning(); }

    StandIns standIns;
    SongStore store;
    BeatFindRun run{store};
    // Each song's message, then the end of the run, as the status bar shows them.
    QStringList messages;
    // Each song passed over or failed on: its file and why.
    QList<QPair<QString, QString>> problems;
};

// A shown song of the store with the BPM 99; more sets what else the test needs.
const DBelement &addRunSong(SongStore &store, const QString &id, const QString &title, const QString &location,
                            const std::function<void(DBelement &)> &more);
