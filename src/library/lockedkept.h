#pragma once

#include <QString>

// "1 locked song kept its BPM", "3 locked songs kept their BPM": what a
// command or a run that changes BPMs says of the locked songs it left alone.
QString lockedKeptText(int count);
