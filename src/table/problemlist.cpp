/*
 * A table model of the problems met so far, one row each. add appends rows between begin/end
 * insert notices and then emits sizeChanged with the new count. clear resets the model and emits a
 * size of 0, but only when there was something to drop. data gives the same text for display and
 * tooltip, with the time shown in the default locale's short format.
 */
#include "table/problemlist.h"

#include <QLocale>

// Wrapped in a one-item list so both ways of adding send the same notices; the time is stamped
// when the Problem is made.
void ProblemList::add(const QString &activity, const QString &file, const QString &reason)
{
    add(QList<Problem>{Problem{activity, file, reason}});
}

void ProblemList::add(const QList<Problem> &more)
{
    // An empty list begins no insertion and sends no size notice.
    if (more.isEmpty())
        return;
    // New rows follow the old: with 3 problems held, adding 2 inserts rows 3 to 4.
    const int first = int(problems.size());
    beginInsertRows(QModelIndex(), first, first + int(more.size()) - 1);
    problems += more;
    endInsertRows();
    emit sizeChanged(problems.size());
}

void ProblemList::clear()
{
    // Clearing an empty list sends neither a reset nor a size notice.
    if (problems.isEmpty())
        return;
    beginResetModel();
    problems.clear();
    endResetModel();
    emit sizeChanged(0);
}

int ProblemList::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(problems.size()); }

int ProblemList::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ProblemList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= problems.size())
        return QVariant();
    // A tooltip gives the same text as the cell.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    const Problem &problem = problems.at(index.row());
    switch (index.column()) {
    case ColumnWhen:
        return QLocale().toString(problem.when, QLocale::ShortFormat);
    case ColumnActivity:
        return problem.activity;
    case ColumnFile:
        return problem.file;
    case ColumnReason:
        return problem.reason;
    default:
        return QVariant();
    }
}

QVariant ProblemList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColumnWhen:
        return tr("When");
    case ColumnActivity:
        return tr("What");
    case ColumnFile:
        return tr("File");
    case ColumnReason:
        return tr("Reason");
    default:
        return QVariant();
    }
}
