#pragma once

#include <QDialog>

class ProblemList;
class QTableView;

// The Problems window: what each activity passed over or failed on, which
// file, and why. It stays open beside the main window; Clear empties the list.
class ProblemsWindow : public QDialog
{
    Q_OBJECT

public:
    ProblemsWindow(ProblemList &problems, QWidget *parent = nullptr);

    QTableView *table = nullptr;
};
