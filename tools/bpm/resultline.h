#pragma once

#include <QString>

// What velmora-bpm found for one file: the tempo the analyser found (with
// the Alternative, 0 for none, the first beat in seconds and the confidence
// in its level from 0 to 1, each negative for none), or the BPM the file's
// tags hold (tagged).
struct FileResult
{
    int bpm = 0;
    int alternative = 0;
    QString path;
    double firstBeat = -1;
    bool tagged = false;
    double confidence = -1;
};

// One file's result on standard output. Text: "BPM<tab>ALTERNATIVE<tab>PATH",
// "-" for no alternative, so the columns stay put for cut and awk; a tagged
// file's line has one more column, "tagged". CSV: "bpm,alternative,path,
// first_beat,confidence" with the path quoted when it needs to be, the first
// beat in seconds and the confidence in hundredths (each empty when none);
// withSource: tagged lines may come, and a "source" column before the first
// beat says "tagged" for them.
QString resultLine(const FileResult &result, bool csv, bool withSource);
QString csvHeader(bool withSource);

// A path on a line of text: as it is, unless it holds a line break (which
// would split the line) or starts with a double quote (which would look like
// the quoting): then in double quotes, with \n, \r, \" and \\ for a line
// feed, a carriage return, a quote and a backslash, as `ls --quoting-style=c`
// writes it.
QString shownPath(const QString &path);
