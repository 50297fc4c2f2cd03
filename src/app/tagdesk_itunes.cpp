/*
 * Imports the source library file through ItunesImportRun and reports the result on the desk.
 * loadItunes asks for a whole import; a finished import sets itunesLoaded and emits
 * loadItunesDone, and a refused import is explained in one of three ways.
 */
#include "app/messagetimes.h"
#include "app/nomusicsource.h"
#include "app/tagdesk.h"
#include "itunes/itunesimportrun.h"
#include "library/songstore.h"
#include "table/problemlist.h"

#include <QFile>
#include <QMessageBox>

void Tagdesk::setUpItunesImport()
{
    // The run is parented to the desk, so Qt deletes it with the window.
    itunesImportRun = new ItunesImportRun(SongStore::library(), tr("iTunes Import"), this);
    connect(itunesImportRun, &ItunesImportRun::started, this, [this] {
        modified = true;
        // A timeout of 0 keeps the message until the import clears it.
        statusbar->showMessage(QStringLiteral("loading iTunes library"), 0);
    });
    connect(itunesImportRun, &ItunesImportRun::refused, this, &Tagdesk::itunesImportRefused);
    connect(itunesImportRun, &ItunesImportRun::sourceImported, this, &Tagdesk::finishItunesImport);
}

// Returns 0 when importWhole accepts the request and -1 otherwise.
int Tagdesk::loadItunes()
{
    // An import under way serves as well.
    return itunesImportRun->importWhole() ? 0 : -1;
}

void Tagdesk::itunesImportRefused(const QString &path, const QString &reason)
{
    // The "loading" message is cleared before the refusal is shown.
    statusbar->clearMessage();
    // A reason means the file could not be read; it is also filed in the problem list.
    if (!reason.isEmpty()) {
        statusbar->showMessage(tr("The iTunes library file could not be read: %1").arg(reason), summaryMessageMs);
        problems->add(actionFrom_iTunes->text(), path, reason);
    } else if (!QFile::exists(path) && !musicSources.current()) {
        // A user with no music source at all learns how to add music.
        QMessageBox::information(nullptr, noMusicSourceTitle(), noMusicSourceText());
    } else {
        // Any other case is reported as the named file not being found.
        QMessageBox::critical(nullptr, tr("iTunes Music Library file missing"), tr("File \"%1\" not found.").arg(path),
                              QMessageBox::Ok);
    }
}

void Tagdesk::finishItunesImport()
{
    // Lets BeatFind skip its import for later runs.
    itunesLoaded = true;
    statusbar->clearMessage();
    emit loadItunesDone();
}

void Tagdesk::from_iTunesSync() { loadItunes(); }
