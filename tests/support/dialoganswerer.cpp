/*
 * Queues answers and lets a timer poll for the active modal widget. Each visible message box or
 * file dialog is matched to the next queued answer, recorded in seen and then answered. Answers
 * must be queued before the dialog opens, because a poll with an empty queue does nothing.
 */
#include "dialoganswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>

DialogAnswerer::DialogAnswerer()
{
    // The timer runs from construction on, every 5 ms, but it fires only while an event loop runs,
    // such as the one a modal dialog's exec runs.
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, &DialogAnswerer::poll);
    timer.start();
}

DialogAnswerer &DialogAnswerer::messageBox(QMessageBox::StandardButton button, bool tickCheckBox)
{
    answers.append({false, button, {}, tickCheckBox});
    return *this;
}

DialogAnswerer &DialogAnswerer::fileDialog(const QString &fileName)
{
    answers.append({true, QMessageBox::NoButton, fileName});
    return *this;
}

void DialogAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // The accepted file dialog is skipped while it is still the active modal widget, so it is not
    // answered twice before its queued accept runs.
    if (!modal || !modal->isVisible() || answers.isEmpty() || modal == accepted)
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        seen.append({QStringLiteral("QMessageBox"), box->windowTitle(), box->text(), QString()});
        const Answer answer = answers.takeFirst();
        if (answer.tickCheckBox && box->checkBox())
            box->checkBox()->setChecked(true);
        if (answer.isFileDialog) {
            qWarning("DialogAnswerer: a message box opened where a file dialog was expected");
            box->reject();
        } else if (QAbstractButton *button = box->button(answer.button)) {
            button->click();
        } else {
            // A standard button that the box does not show still ends it, with that button's value
            // as the result.
            box->done(answer.button);
        }
    } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        seen.append({QStringLiteral("QFileDialog"), dialog->windowTitle(), dialog->directory().absolutePath(),
                     dialog->selectedFiles().value(0)});
        const Answer answer = answers.takeFirst();
        // A file dialog met by a message-box answer, or by an empty file name, is cancelled.
        if (!answer.isFileDialog || answer.fileName.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(answer.fileName);
            // Queued: the poll must return for this timer to answer a
            // question the dialog asks while it accepts.
            accepted = dialog;
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }
    }
}
