#pragma once

#include <QString>

// What a user with no music source at all is told, instead of a missing
// file's name: how to add music.
QString noMusicSourceTitle();
QString noMusicSourceText();
