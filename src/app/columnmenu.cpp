/*
 * Builds a checkable menu of the table's columns, where each action shows or hides its column, and
 * opens it on a right click on the horizontal header. The menu is rebuilt at each click, so its
 * checks follow the header.
 */
#include "app/columnmenu.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>

void fillColumnMenu(QMenu &menu, QTableView *table)
{
    const QHeaderView *header = table->horizontalHeader();
    const int columns = header->count();
    const int shown = columns - header->hiddenSectionCount();
    for (int column = 0; column < columns; ++column) {
        QAction *action = menu.addAction(table->model()->headerData(column, Qt::Horizontal).toString());
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(column));
        // A hidden column's action stays enabled; a shown one is greyed when it is the last. For
        // example, with 5 columns and 4 hidden, shown is 1, so only the shown column's action is
        // disabled.
        action->setEnabled(header->isSectionHidden(column) || shown > 1);
        QObject::connect(action, &QAction::toggled, table,
                         [table, column](bool on) { table->setColumnHidden(column, !on); });
    }
}

void addColumnMenu(QTableView *table)
{
    QHeaderView *header = table->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(header, &QHeaderView::customContextMenuRequested, table, [table, header](const QPoint &at) {
        QMenu menu(header);
        fillColumnMenu(menu, table);
        menu.exec(header->mapToGlobal(at));
    });
}
