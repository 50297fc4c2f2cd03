#pragma once

#include <QLabel>

class QAbstractItemModel;
class QAbstractScrollArea;

// Shown in the table's place while the library holds no song: how to get
// music in. It watches the library (not the filter), so a filter that hides
// every song shows an empty table, not this.
class EmptyLibraryHint : public QLabel
{
    Q_OBJECT

public:
    EmptyLibraryHint(const QAbstractItemModel &library, QAbstractScrollArea &table);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    const QAbstractItemModel &library;
    QWidget &viewport;
};
