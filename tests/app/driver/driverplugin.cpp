// Drives the real executable from inside, for tests that start it: loaded as
// a Qt generic plugin (QT_QPA_GENERIC_PLUGINS=velmoradriver), it invokes the
// window's command slots named in VELMORA_DRIVE (comma-separated, once the
// window shows) and answers message boxes with VELMORA_DRIVE_ANSWER ("Yes" or
// "No"; unanswered when unset). It prints every message box it sees to
// standard error as "driver saw: <text>", and with VELMORA_DRIVE_SHOW_TITLES
// set, the titles the table shows, sorted, whenever they change:
// "driver shows: <title> | <title>".
#include <QAbstractButton>
#include <QApplication>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>
#include <cstdio>

namespace {

QMainWindow *shownMainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<QMainWindow *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

QStringList shownTitles(const QMainWindow *window)
{
    const auto *table = window->findChild<QTableView *>(QStringLiteral("tableWidget"));
    const QAbstractItemModel *model = table ? table->model() : nullptr;
    if (!model)
        return {};
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString() != QLatin1String("Title"))
            continue;
        QStringList titles;
        for (int row = 0; row < model->rowCount(); ++row)
            titles << model->index(row, column).data().toString();
        titles.sort();
        return titles;
    }
    return {};
}

class Driver : public QObject
{
public:
    Driver()
    {
        commands = qEnvironmentVariable("VELMORA_DRIVE").split(QLatin1Char(','), Qt::SkipEmptyParts);
        answer = qEnvironmentVariable("VELMORA_DRIVE_ANSWER");
        showTitles = qEnvironmentVariableIsSet("VELMORA_DRIVE_SHOW_TITLES");
        connect(&timer, &QTimer::timeout, this, &Driver::poll);
        timer.start(50);
    }

private:
    void poll()
    {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            if (box != seen) {
                seen = box;
                std::fprintf(stderr, "driver saw: %s\n", qPrintable(box->text()));
                std::fflush(stderr);
            }
            if (!answer.isEmpty()) {
                const auto button = answer == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No;
                if (QAbstractButton *b = box->button(button))
                    b->click();
            }
            return;
        }
        QMainWindow *window = shownMainWindow();
        if (!window)
            return;
        for (const QString &command : std::as_const(commands))
            QMetaObject::invokeMethod(window, command.toLatin1().constData(), Qt::QueuedConnection);
        commands.clear();
        if (showTitles)
            printTitlesWhenChanged(window);
    }

    void printTitlesWhenChanged(const QMainWindow *window)
    {
        const QStringList titles = shownTitles(window);
        if (titles == printedTitles)
            return;
        printedTitles = titles;
        std::fprintf(stderr, "driver shows: %s\n", qPrintable(titles.join(QStringLiteral(" | "))));
        std::fflush(stderr);
    }

    QTimer timer;
    QStringList commands;
    QString answer;
    bool showTitles = false;
    QStringList printedTitles;
    QMessageBox *seen = nullptr;
};

} // namespace

class DriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driverplugin.json")

public:
    QObject *create(const QString &, const QString &) override { return new Driver; }
};

#include "driverplugin.moc"
