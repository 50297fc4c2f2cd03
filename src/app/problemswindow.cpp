/*
 * Builds the Problems dialog: a table over the shared problem list that selects whole rows, with
 * Clear and Close buttons. Close only hides the dialog, so it can be shown again over the same
 * list.
 */
#include "app/problemswindow.h"
#include "table/problemlist.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

ProblemsWindow::ProblemsWindow(ProblemList &problems, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Problems"));
    table = new QTableView(this);
    table->setModel(&problems);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // Fixed widths for the first columns; the last column stretches to fill the window's width.
    table->setColumnWidth(ProblemList::ColumnWhen, 130);
    table->setColumnWidth(ProblemList::ColumnActivity, 140);
    table->setColumnWidth(ProblemList::ColumnFile, 320);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *clear = buttons->addButton(tr("Clear"), QDialogButtonBox::ResetRole);
    clear->setObjectName(QStringLiteral("clearButton"));
    // Clear acts on the problem list model itself, not on the table.
    connect(clear, &QPushButton::clicked, &problems, &ProblemList::clear);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    // New lines are the ones the user came to see.
    connect(&problems, &QAbstractItemModel::rowsInserted, table, &QTableView::scrollToBottom);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(buttons);
    resize(900, 360);
}
