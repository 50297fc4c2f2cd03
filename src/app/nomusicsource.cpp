/*
 * Gives the title and text shown to a user with no music source, both translated in the Tagdesk
 * context.
 */
#include "app/nomusicsource.h"

#include "itunes/itunesimportrun.h"

#include <QCoreApplication>

QString noMusicSourceTitle() { return QCoreApplication::translate("Tagdesk", "No music yet"); }

QString noMusicSourceText()
{
    // The iTunes library file's name fills %1, so the text says where to put that file.
    return QCoreApplication::translate(
               "Tagdesk",
               "VelmoraSync has no music to import yet. To add music, choose Sync > From Music Folder... and pick "
               "the folder that holds your songs (or drop the folder on the window), or place an iTunes library "
               "file at \"%1\" and choose Sync > From iTunes.")
        .arg(itunesLibraryFileName());
}
