#include "storerun.h"
#include "library/dbelement.h"

#include <QSettings>
#include <QSignalSpy>

StoreRun::StoreRun(int jobs)
{
    QSettings().setValue(QStringLiteral("analysisJobs"), jobs);
    run.converterPath = standIns.converterPath();
    run.analyserPath = standIns.analyserPath();
    QObject::connect(&run, &BeatFindRun::songMessage,
                     [this](const QString &text, const QString &title) { messages << text + title; });
    QObject::connect(&run, &BeatFindRun::problem, [this](const QString &file, const QString &reason) {
        problems.append({file, reason});
    });
    QObject::connect(&run, &BeatFindRun::finished,
                     [this](int lockedKept, int notAnalysed) { messages << beatFindEndText(lockedKept, notAnalysed); });
}

const DBelement &StoreRun::addSong(const QString &id, const QString &title, const QString &location,
                                   const std::function<void(DBelement &)> &more)
{
    return addRunSong(store, id, title, location, more);
}

bool StoreRun::runToEnd(const QStringList &ids)
{
    // The spy is created before prepare and start, so a finished signal sent during start is
    // counted too.
    QSignalSpy finished(&run, &BeatFindRun::finished);
    run.prepare(ids);
    run.start(QStringLiteral("BeatFind"));
    // The count check catches a finished signal that was already sent; wait alone would miss it
    // and time out after 20 s.
    return finished.count() == 1 || finished.wait(20000);
}

const DBelement &addRunSong(SongStore &store, const QString &id, const QString &title, const QString &location,
                            const std::function<void(DBelement &)> &more)
{
    store.update(libraryKey(id), [&](DBelement &record) {
        record.setPersistentID(id);
        record.setTitle(title);
        record.setLocation(location);
        record.setBPM(QStringLiteral("99"));
        if (more)
            more(record);
    });
    // setupRow runs after update, when the record exists; findByID then returns that record, and
    // the reference points into the store.
    store.setupRow(libraryKey(id));
    return *store.findByID(id);
}
