/*
 * Collects problems in a ProblemList and shows their count on a flat status bar button that stays
 * hidden while there are none. The button, the Problems action and a click on the status bar all
 * open the same window.
 */
#include "app/problemswindow.h"
#include "app/tagdesk.h"
#include "table/problemlist.h"

#include <QEvent>
#include <QPushButton>

void Tagdesk::setUpProblems()
{
    problems = new ProblemList(this);
    problemsButton = new QPushButton(statusbar);
    problemsButton->setObjectName(QStringLiteral("problemsButton"));
    problemsButton->setFlat(true);
    problemsButton->setToolTip(tr("Show what went wrong, with each file and the reason"));
    problemsButton->hide();
    statusbar->addPermanentWidget(problemsButton);
    connect(problemsButton, &QPushButton::clicked, this, &Tagdesk::showProblems);
    connect(actionProblems, &QAction::triggered, this, &Tagdesk::showProblems);
    connect(problems, &ProblemList::sizeChanged, this, &Tagdesk::showProblemCount);
    // A click on the status message leads to the reasons behind it.
    statusbar->installEventFilter(this);
}

void Tagdesk::showProblems()
{
    // The window is created on first use and kept, so later calls show and raise the same one.
    if (!problemsWindow)
        problemsWindow = new ProblemsWindow(*problems, this);
    problemsWindow->setObjectName(QStringLiteral("problemsWindow"));
    problemsWindow->show();
    problemsWindow->raise();
    problemsWindow->activateWindow();
}

void Tagdesk::showProblemCount(qsizetype count)
{
    problemsButton->setVisible(count > 0);
    problemsButton->setText(count == 1 ? tr("1 problem") : tr("%L1 problems").arg(count));
}

bool Tagdesk::eventFilter(QObject *watched, QEvent *event)
{
    // Only a release while problems exist opens the window; every event still goes on to the base
    // filter.
    if (watched == statusbar && event->type() == QEvent::MouseButtonRelease && problems->size() > 0)
        showProblems();
    return QMainWindow::eventFilter(watched, event);
}
