/*
 * Test helpers that read songs out of a song store and texts out of item models, failing the
 * current test when a looked-up song is absent.
 */
#include "librarysongs.h"

#include <QTest>

const DBelement &storeSong(const SongStore &store, const QString &id)
{
    // qFail records the failure but does not return from the caller, so a static empty record
    // gives the caller something to read.
    static const DBelement none;
    const DBelement *found = store.findByID(id);
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no song %1 in the store").arg(id)), __FILE__, __LINE__);
    return found ? *found : none;
}

const DBelement &librarySong(const QString &id) { return storeSong(SongStore::library(), id); }

bool hasEmptyRow(const LibraryModel &model, const SongStore &store)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        const Song *shown = model.songAt(row);
        // A row counts as empty when it has no song, or when its record is not the store's own
        // record under that key.
        if (!shown || store.find(shown->first) != &shown->second)
            return true;
    }
    return false;
}

QString cellText(const QAbstractItemModel *model, int row, int column)
{
    return model->index(row, column).data().toString();
}

QStringList columnTexts(const QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << cellText(model, row, column);
    return texts;
}
