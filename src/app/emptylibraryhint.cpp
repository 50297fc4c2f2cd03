/*
 * A label laid over the table's viewport and sized to it, visible only while the library model has
 * no rows. Row inserts, removals, resets and layout changes all rerun follow(), and an event
 * filter on the viewport keeps the label's size matched when the table is resized.
 */
#include "app/emptylibraryhint.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QEvent>

EmptyLibraryHint::EmptyLibraryHint(const QAbstractItemModel &library, QAbstractScrollArea &table)
    : QLabel(table.viewport()), library(library), viewport(*table.viewport())
{
    setObjectName(QStringLiteral("emptyLibraryHint"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setText(tr("<p><b>The library is empty.</b></p>"
               "<p>To add music:</p>"
               "<p>Sync &gt; <b>From Music Folder...</b> imports the audio files of a folder,<br>"
               "or drop a folder or audio files on this window,<br>"
               "or Sync &gt; <b>From iTunes</b> imports an iTunes library.</p>"
               "<p>File &gt; <b>Open File</b> opens a saved library.</p>"));
    // Drops and clicks go to the table and the window beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label is a child of the viewport but is in no layout, so it is resized by hand on the
    // viewport's resize events.
    viewport.installEventFilter(this);
    connect(&library, &QAbstractItemModel::rowsInserted, this, &EmptyLibraryHint::follow);
    connect(&library, &QAbstractItemModel::rowsRemoved, this, &EmptyLibraryHint::follow);
    connect(&library, &QAbstractItemModel::modelReset, this, &EmptyLibraryHint::follow);
    connect(&library, &QAbstractItemModel::layoutChanged, this, &EmptyLibraryHint::follow);
    resize(viewport.size());
    follow();
}

void EmptyLibraryHint::follow() { setVisible(library.rowCount() == 0); }

bool EmptyLibraryHint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &viewport && event->type() == QEvent::Resize)
        resize(viewport.size());
    // Events are only watched, never consumed, so the viewport still handles its own resize.
    return QLabel::eventFilter(watched, event);
}
