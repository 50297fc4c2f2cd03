#include "app/tagdesk.h"
#include "library/bpmrange.h"
#include "library/globals.h"
#include "library/libraryfileload.h"
#include "library/songhistory.h"
#include "library/songstore.h"
#include "table/problemlist.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <iostream>

void Tagdesk::setUpFileLoad()
{
    fileLoad = new LibraryFileLoad(SongStore::library(), this);
    connect(fileLoad, &LibraryFileLoad::refused, this, &Tagdesk::reportUnreadLibrary);
    connect(fileLoad, &LibraryFileLoad::started, this, [this] {
        syncEnabled = false;
        actionOpen_File->setEnabled(false);
        actionSave_File->setEnabled(false);
        actionNew_File->setEnabled(false);
    });
    connect(fileLoad, &LibraryFileLoad::finished, this, &Tagdesk::finishLoadingFile);
}

void Tagdesk::loadFile(const QString &fileName)
{
    if (fileLoad->loadingFile())
        return;
    modified = false;
    if (fileLoad->start(fileName))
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

void Tagdesk::finishLoadingFile(const QString &fileName, int bpmsCleared, const QStringList &clearedTitles)
{
    syncEnabled = true;
    reportClearedBpms(fileName, bpmsCleared, clearedTitles);
    actionOpen_File->setEnabled(true);
    actionSave_File->setEnabled(true);
    actionNew_File->setEnabled(true);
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
