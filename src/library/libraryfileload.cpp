#include "library/libraryfileload.h"

#include "library/globals.h"
#include "library/songstore.h"
#include "table/paintbreaks.h"
#include "table/timedbatches.h"

#include <QFile>
#include <QTimer>
#include <iostream>

namespace {

// Batches run on in one event-loop turn while this budget lasts.
constexpr qint64 turnBudgetMs = 40;
// Songs named in the message about BPMs cleared during a read.
constexpr int clearedTitlesShown = 5;

// Why a file the reader could not open was not opened; the reader itself
// names only the refusals it made.
QString unopenedFileReason(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return QStringLiteral("file not found");
    if (file.open(QIODevice::ReadOnly))
        return QStringLiteral("it could not be read");
    return file.errorString();
}

} // namespace

LibraryFileLoad::LibraryFileLoad(SongStore &store, QObject *parent) : QObject(parent), store(store) {}

bool LibraryFileLoad::start(const QString &name)
{
    if (loading)
        return true;
    store.clear();
    fileReader.clear();
    fileElementIndex = 0;
    bpmsCleared = 0;
    bpmClearedTitles.clear();
    // The whole file is checked before anything is applied, so that a broken
    // file changes nothing; the window keeps painting meanwhile (user input
    // waits, so no command starts in the middle).
    PaintBreaks breaks;
    const auto pause = [&breaks] { breaks.take(); };
    QString refusal;
    if (!fileReader.open(name, &refusal, pause)) {
        // Standard output names the reader's own refusals only, as it always has.
        if (!refusal.isEmpty()) {
            std::cout << "Library file \"" << name.toLocal8Bit().constData()
                      << "\" not read: " << refusal.toLocal8Bit().constData() << "\n";
            std::cout.flush();
        }
        emit refused(name, refusal.isEmpty() ? unopenedFileReason(name) : refusal);
        return false;
    }
    LibraryFileReader::ParseError error;
    if (!fileReader.parse(&error, pause)) {
        std::cout << "DOMHandler problem: " << error.message.toLocal8Bit().constData() << " Line,Col:" << error.line
                  << "," << error.column << "\n";
        std::cout.flush();
        fileReader.clear();
        emit refused(name, tr("%1 (line %2, column %3)").arg(error.message).arg(error.line).arg(error.column));
        return false;
    }
    store.beginBulkChange();
    loading = true;
    fileName = name;
    emit started();
    inFirstBatch = true;
    loadDOM();
    inFirstBatch = false;
    return true;
}

void LibraryFileLoad::loadDOM()
{
    if (!loading)
        return;
    if (fileElementIndex >= fileReader.nodeCount()) {
        finish();
        return;
    }
    auto hasNext = [this] { return fileElementIndex < fileReader.nodeCount(); };
    SongStore::Batch batch(store);
    auto applyNext = [this] {
        LibraryNode node;
        fileReader.next(&node);
        ++fileElementIndex;
        if (!node.isElement) {
            std::cout << "QVX bug null element\n";
        } else if (node.tagName != QLatin1String("Element_Data")) {
            std::cout << "Unknown element: " << node.tagName.toLocal8Bit().constData() << "\n";
        } else {
            const std::string key = libraryKey(node.attributes.value(QLatin1String("persistentID")).toString());
            bool bpmKept = true;
            store.update(key, [&](DBelement &record) { bpmKept = record.loadDom(node.attributes); });
            if (!bpmKept && bpmsCleared++ < clearedTitlesShown)
                bpmClearedTitles << store.find(key)->text(SongField::Title);
            store.setupRow(key);
        }
    };
    TimedBatches::run(inFirstBatch ? 0 : turnBudgetMs, hasNext, applyNext);
    std::cout.flush();
    QTimer::singleShot(0, this, &LibraryFileLoad::loadDOM);
}

void LibraryFileLoad::finish()
{
    loading = false;
    fileReader.clear();
    const QString name = std::exchange(fileName, QString());
    const int cleared = std::exchange(bpmsCleared, 0);
    const QStringList titles = std::exchange(bpmClearedTitles, {});
    store.endBulkChange();
    emit finished(name, cleared, titles);
}
