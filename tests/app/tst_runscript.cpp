// ./scripts/run as a developer uses it: a music folder named on its command
// line reaches the program, whose window then shows that folder's songs. The
// script builds and starts <source>/build under its own Xvfb and network
// namespace; the test's driver plugin, loaded into the program, reports the
// titles the table shows.
#include "songfiles.h"
#include "testenvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

constexpr int scriptLimitMs = 300000;

QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

} // namespace

class TestRunScript : public QObject
{
    Q_OBJECT

private slots:
    void folderOnTheCommandLineIsImported()
    {
        const QString source = qEnvironmentVariable("VELMORA_SOURCE");
        if (canonical(qEnvironmentVariable("VELMORA_BUILD")) != canonical(source + QStringLiteral("/build")))
            QSKIP("scripts/run builds and starts <source>/build, which is not the build under test");
        if (!haveFfmpeg())
            QSKIP("ffmpeg is needed to make the songs");

        QTemporaryDir home;
        QVERIFY(home.isValid());
        // A relative path with a space: taken from the caller's directory, as one argument.
        const QString music = home.filePath(QStringLiteral("My Music"));
        QVERIFY(QDir().mkpath(music + QStringLiteral("/Album")));
        QVERIFY(makeSongFile(music + QStringLiteral("/harbour.mp3"), {"title=Harbour Lights"}));
        QVERIFY(makeSongFile(music + QStringLiteral("/Album/night.flac"), {"title=Night Drive"}));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display: the script starts Xvfb; nor VELMORA_LAN: the program stays off the network.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "VELMORA_LAN"})
            env.remove(QLatin1String(name));
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        env.insert("XDG_STATE_HOME", home.filePath(".local/state"));
        env.insert("QT_QPA_GENERIC_PLUGINS", "velmoradriver");
        env.insert("QT_PLUGIN_PATH", VELMORA_TEST_PLUGINS);
        env.insert("VELMORA_DRIVE_SHOW_TITLES", "1");

        QProcess script;
        script.setProcessEnvironment(env);
        script.setWorkingDirectory(home.path());
        script.start(QStringLiteral("bash"),
                     {source + QStringLiteral("/scripts/run"), QStringLiteral("My Music"),
                      QStringLiteral("--screenshot-and-exit")});
        QVERIFY(script.waitForStarted(5000));
        if (!script.waitForFinished(scriptLimitMs)) {
            // SIGTERM lets the script's trap end the program and Xvfb.
            script.terminate();
            if (!script.waitForFinished(10000))
                script.kill();
            QFAIL("scripts/run did not finish in time");
        }
        const QByteArray out = script.readAllStandardOutput();
        const QByteArray err = script.readAllStandardError();
        QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0, (out + err).constData());
        QVERIFY2(out.contains("run: VelmoraSync runs in a private network namespace"), out.constData());
        QVERIFY2(out.contains("run: screenshot of the window saved to"), out.constData());

        // The last titles the window showed before the screenshot: the folder's, and only those.
        const QRegularExpression shown(QStringLiteral("driver shows: ([^\n]*)\n"));
        QString lastShown;
        for (const QRegularExpressionMatch &match : shown.globalMatch(QString::fromUtf8(err)))
            lastShown = match.captured(1);
        QVERIFY2(lastShown == QStringLiteral("Harbour Lights | Night Drive"), err.constData());
    }
};

// The script makes a namespace of its own for the program; this one keeps
// the program off the network even if the script stopped doing so.
VELMORA_TEST_MAIN_PRIVATE_NETWORK(TestRunScript)
#include "tst_runscript.moc"
