/*
 * Holds each column's field, header, starting width and first visibility, and applies the widths
 * and visibility to a table view.
 */
#include "table/columns.h"

#include <QHeaderView>
#include <QTableView>

// An entry's position is its Column number, so entries must stay in the enum's order.
const ColumnInfo columns[ColumnCount] = {
    {SongField::Title, "Title", 200},
    {SongField::Bpm, "BPM", 60},
    {SongField::Artist, "Artist", 0},
    {SongField::AlbumTitle, "Album Title", 0},
    {SongField::Genre, "Genre", 0},
    {SongField::AlbumArtist, "Album Artist", 0},
    {SongField::Composer, "Composer", 0},
    {SongField::Itunes, "iTunes", 0},
    {SongField::Iphone, "iPhone", 0},
    {SongField::PersistentID, "PersistentID", 0},
    {SongField::Location, "Location", 300, false},
    {SongField::Length, "Length", 60, false},
    {SongField::Confidence, "Confidence", 80, false},
};

void setUpColumnWidths(QTableView *table)
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (columns[column].width > 0)
            table->horizontalHeader()->resizeSection(column, columns[column].width);
        // Runs for every column, so columns shown at first are also unhidden on a reused view.
        table->setColumnHidden(column, !columns[column].shownAtFirst);
    }
}
