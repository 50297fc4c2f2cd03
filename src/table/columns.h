#pragma once

#include "library/songfields.h"

// The library table's columns in the order the table shows them. Code names a
// column here and never by its number: a column added in the middle then
// moves every use with it.
enum Column : int {
    ColumnTitle,
    ColumnBpm,
    ColumnArtist,
    ColumnAlbumTitle,
    ColumnGenre,
    ColumnAlbumArtist,
    ColumnComposer,
    ColumnItunes,
    ColumnIphone,
    ColumnPersistentID,
    // Shown on request (the header's context menu).
    ColumnLocation,
    ColumnLength,
    ColumnConfidence,
    ColumnCount
};

// What each column shows: the record's field behind its cells, its header
// text, its starting width in pixels (0 keeps the header's default) and
// whether it shows before the user asks for it.
struct ColumnInfo
{
    SongField field;
    const char *header;
    int width;
    bool shownAtFirst = true;
};

extern const ColumnInfo columns[ColumnCount];

class QTableView;

// Gives a table view showing the library model its starting column widths,
// and hides the columns shown only on request.
void setUpColumnWidths(QTableView *table);
