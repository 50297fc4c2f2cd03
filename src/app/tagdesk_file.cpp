/*
 * Handles New, Open, Save and window close, using the modified flag to decide when to ask about
 * saving. New and Open share askToSaveBeforeLoading. saveFile picks the name and writeLibrary
 * writes the file, then clears modified, marks the history saved and remembers the file.
 * closeEvent asks the same way, and stops any analysis run before the window closes.
 */
#include "app/tagdesk.h"
#include "library/globals.h"
#include "library/songhistory.h"
#include "library/songstore.h"
#include "library/libraryfile.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>

bool Tagdesk::askToSaveBeforeLoading()
{
    // An empty table or an unchanged library needs no question.
    if (libraryModel->rowCount() == 0 || !modified)
        return true;
    const auto answer = QMessageBox::question(nullptr, tr("Save"), tr("Do you want to Save before loading new file?"),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    // Yes goes through the save dialog; loading goes on afterwards whatever that dialog returns.
    if (answer == QMessageBox::Yes)
        saveFile();
    return true;
}

void Tagdesk::newFile()
{
    if (!askToSaveBeforeLoading())
        return;
    modified = false;
    SongStore::library().clear();
    // The emptied library becomes the saved state in the history.
    history->markSaved();
    setWindowTitle(QStringLiteral("VelmoraSync"));
}

void Tagdesk::openFile()
{
    std::fputs("openFile pressed\n", stdout);
    if (!askToSaveBeforeLoading())
        return;
    const QString fileName =
        QFileDialog::getOpenFileName(this, tr("Open File"), QDir::currentPath(), tr("TGD files (*.tgd)"));
    if (fileName.isEmpty())
        return;
    // Cleared before loading, so the loaded library starts unchanged.
    modified = false;
    loadFile(fileName);
}

void Tagdesk::saveFile()
{
    const QString filter = tr("TGD files (*.tgd)");
    // Starts at the current file when there is one, else at the working folder.
    const QString start = currentFileName.isEmpty() ? QDir::currentPath() : currentFileName;
    QString fileName = QFileDialog::getSaveFileName(this, tr("Save to File"), start, filter);
    if (fileName.isEmpty())
        return;
    // The dialog checked the name as typed; when ".tgd" is added here, for example "songs"
    // becoming "songs.tgd", the completed name is checked again for a folder or an existing file.
    if (QFileInfo(fileName).suffix().isEmpty()) {
        fileName += QStringLiteral(".tgd");
        const QFileInfo completed(fileName);
        if (completed.isDir()) {
            QMessageBox::critical(nullptr, tr("Directory selected"), tr("File \"%1\" is a directory").arg(fileName),
                                  QMessageBox::Ok);
            return;
        }
        if (completed.exists()
            && QMessageBox::question(nullptr, tr("File exists"),
                                     tr("The file \"%1\" already exists.\nDo you want to overwrite it?").arg(fileName),
                                     QMessageBox::Ok | QMessageBox::Cancel)
                != QMessageBox::Ok)
            return;
    }
    writeLibrary(fileName);
}

bool Tagdesk::writeLibrary(const QString &fileName)
{
    QString error;
    // On failure saveLibraryFile fills error, which is shown in the message box.
    if (!saveLibraryFile(SongStore::library(), fileName, &error)) {
        std::fputs("QVX could not open writetest.gip\n", stdout);
        std::fflush(stdout);
        QMessageBox::critical(nullptr, tr("Save"),
                              tr("The library could not be saved to \"%1\": %2").arg(fileName, error), QMessageBox::Ok);
        return false;
    }
    // The library counts as saved only after a successful write.
    modified = false;
    history->markSaved();
    rememberLibraryFile(fileName);
    return true;
}

void Tagdesk::closeEvent(QCloseEvent *event)
{
    // An unchanged library closes at once, after stopping any analysis run.
    if (!modified) {
        stopAnalysisRun();
        event->accept();
        return;
    }
    const auto answer = QMessageBox::question(nullptr, tr("Save"), tr("Do you want to Save before quiting?"),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) {
        event->ignore();
        return;
    }
    // Yes saves through the dialog; the window closes afterwards whether or not the save happened.
    if (answer != QMessageBox::No) {
        std::fputs("save dialog needed\n", stderr);
        saveFile();
    }
    // The analysis run is stopped before the window is accepted for closing.
    stopAnalysisRun();
    event->accept();
}
