#include "app/tagdesk.h"
#include "library/bpmrange.h"
#include "library/globals.h"
#include "library/songhistory.h"
#include "library/songstore.h"
#include "table/paintbreaks.h"
#include "table/problemlist.h"
#include "table/timedbatches.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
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

void Tagdesk::loadFile(const QString &fileName)
{
    if (fileRead.loadingFile)
        return;
    modified = false;
    SongStore::library().clear();
    fileRead.reset();
    LibraryFileReader &fileReader = fileRead.fileReader;
    // The whole file is checked before anything is applied, so that a broken
    // file changes nothing; the window keeps painting meanwhile (user input
    // waits, so no command starts in the middle).
    PaintBreaks breaks;
    const auto pause = [&breaks] { breaks.take(); };
    QString refusal;
    if (!fileReader.open(fileName, &refusal, pause)) {
        // Standard output names the reader's own refusals only, as it always has.
        if (!refusal.isEmpty()) {
            std::cout << "Library file \"" << fileName.toLocal8Bit().constData()
                      << "\" not read: " << refusal.toLocal8Bit().constData() << "\n";
            std::cout.flush();
        }
        reportUnreadLibrary(fileName, refusal.isEmpty() ? unopenedFileReason(fileName) : refusal);
        return;
    }
    LibraryFileReader::ParseError error;
    if (!fileReader.parse(&error, pause)) {
        std::cout << "DOMHandler problem: " << error.message.toLocal8Bit().constData() << " Line,Col:" << error.line
                  << "," << error.column << "\n";
        std::cout.flush();
        fileRead.reset();
        reportUnreadLibrary(fileName,
                            tr("%1 (line %2, column %3)").arg(error.message).arg(error.line).arg(error.column));
        return;
    }
    SongStore::library().beginBulkChange();
    syncEnabled = false;
    fileRead.loadingFile = true;
    actionOpen_File->setEnabled(false);
    actionSave_File->setEnabled(false);
    actionNew_File->setEnabled(false);
    fileRead.inFirstBatch = true;
    fileRead.fileName = fileName;
    loadDOM();
    fileRead.inFirstBatch = false;
    rememberLibraryFile(fileName);
}

// The library stays empty and nameless, so that Save asks for a file and
// never offers to replace the damaged one with it.
void Tagdesk::reportUnreadLibrary(const QString &fileName, const QString &reason)
{
    currentFileName.clear();
    setWindowTitle(QStringLiteral("VelmoraSync"));
    problems->add(actionOpen_File->text(), fileName, reason);
    const QString message = tr("The library file \"%1\" could not be read: %2.\n\nThe library is left empty; the "
                               "file is kept as it is, and Save asks where to save.")
                                .arg(QFileInfo(fileName).fileName(), reason);
    // Not modal: the folders named with the file still import, and the
    // window can be used while the message stands.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Library file not read"), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void Tagdesk::rememberLibraryFile(const QString &fileName)
{
    QSettings().setValue(QStringLiteral("lastFile"), fileName);
    currentFileName = QFileInfo(fileName).absoluteFilePath();
    setWindowTitle(QStringLiteral("VelmoraSync  (") + QFileInfo(fileName).fileName() + QStringLiteral(")"));
}

void Tagdesk::loadDOM()
{
    if (fileRead.fileElementIndex >= fileRead.fileReader.nodeCount()) {
        finishLoadingFile();
        return;
    }
    auto hasNext = [this] { return fileRead.fileElementIndex < fileRead.fileReader.nodeCount(); };
    SongStore &store = SongStore::library();
    SongStore::Batch batch(store);
    auto applyNext = [this, &store] {
        LibraryNode node;
        fileRead.fileReader.next(&node);
        ++fileRead.fileElementIndex;
        if (!node.isElement) {
            std::cout << "QVX bug null element\n";
        } else if (node.tagName != QLatin1String("Element_Data")) {
            std::cout << "Unknown element: " << node.tagName.toLocal8Bit().constData() << "\n";
        } else {
            const std::string key = libraryKey(node.attributes.value(QLatin1String("persistentID")).toString());
            bool bpmKept = true;
            store.update(key, [&](DBelement &record) { bpmKept = record.loadDom(node.attributes); });
            if (!bpmKept && fileRead.bpmsCleared++ < clearedTitlesShown)
                fileRead.bpmClearedTitles << store.find(key)->text(SongField::Title);
            store.setupRow(key);
        }
    };
    TimedBatches::run(fileRead.inFirstBatch ? 0 : turnBudgetMs, hasNext, applyNext);
    std::cout.flush();
    QTimer::singleShot(0, this, &Tagdesk::loadDOM);
}

void Tagdesk::finishLoadingFile()
{
    syncEnabled = true;
    reportClearedBpms(fileRead.fileName, fileRead.bpmsCleared, fileRead.bpmClearedTitles);
    fileRead.reset();
    actionOpen_File->setEnabled(true);
    actionSave_File->setEnabled(true);
    actionNew_File->setEnabled(true);
    SongStore::library().endBulkChange();
    // The library is its file now; changes from here on can be undone.
    history->markSaved();
    tableWidget->scrollToTop();
    emit loadFileDone();
}

void Tagdesk::reportClearedBpms(const QString &fileName, int count, const QStringList &titles)
{
    if (count == 0)
        return;
    QString named = titles.join(QStringLiteral(", "));
    if (count > titles.size())
        named += tr(" and %1 more").arg(count - titles.size());
    const QString songs = count == 1 ? tr("1 song") : tr("%1 songs").arg(count);
    const QString message = tr("%1 in \"%2\" had a BPM outside %3, now none: %4")
                                .arg(songs, QFileInfo(fileName).fileName(), bpmRangeText(BpmRange()), named);
    std::cout << message.toLocal8Bit().constData() << "\n";
    std::cout.flush();
    // Not modal to the read: whatever waits for the read's end goes on.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Out of range"), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
