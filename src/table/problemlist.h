#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>

// One song or file an activity passed over or failed on, and why, in plain words.
struct Problem
{
    QString activity; // the command that met it, as its menu names it
    QString file; // the file or song, as the user would recognise it
    QString reason;
    QDateTime when = QDateTime::currentDateTime();
};

// Every problem met since the user last cleared the list, oldest first. Only
// the user clears it: a new run adds to what the last one left.
class ProblemList : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ColumnWhen, ColumnActivity, ColumnFile, ColumnReason, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void add(const QString &activity, const QString &file, const QString &reason);
    void add(const QList<Problem> &more);
    void clear();
    qsizetype size() const { return problems.size(); }
    const Problem &at(qsizetype row) const { return problems.at(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void sizeChanged(qsizetype size);

private:
    QList<Problem> problems;
};
