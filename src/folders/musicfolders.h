#pragma once

#include <QStringList>

// The folders picked with "From Music Folder..." or named on the command
// line, kept in the settings under "musicFolders": the user's music source
// when there is no iTunes library file.
QStringList rememberedMusicFolders();
void rememberMusicFolder(const QString &folder);
