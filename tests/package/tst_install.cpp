/*
 * Installs the build into a temporary DESTDIR under a /usr prefix, then checks the result both as
 * files on disk and by running tools and the installed program against it. initTestCase must run
 * first: it sets usr, from which installed() and manualPage() build every path, and every later
 * test reads the tree it installed. run() executes each external program (cmake, the desktop and
 * MIME database tools, man, the installed program) with a timeout and gathers its exit code and
 * both output streams. The last test starts the installed program headless, with a driver plugin
 * and a throwaway home folder, and judges it by what it printed.
 */
#include "testenvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The base name of the desktop entry, the metainfo file and the icons.
const QString appId = QStringLiteral("example.harrowfen.VelmoraSync");
// The tempo of the generated click track; the analysis must report exactly this BPM.
constexpr int clickTempo = 126;

// exitCode stays -1 unless the process exits normally within the timeout, so a crash or a hang
// never compares equal to 0.
struct Run
{
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Uses the current environment and a one-minute timeout unless told otherwise.
Run run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(), int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run result;
    // On timeout the process is killed and waited for before its output is read, and errors begins
    // with a line naming the program.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.errors = "did not finish in time: " + program.toLocal8Bit() + "\n";
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    // Output is read in every case, even after a kill.
    result.output = process.readAllStandardOutput();
    result.errors += process.readAllStandardError();
    return result;
}

} // namespace

// The installed tree, as `cmake --install` lays it out under a prefix of /usr
// (what the Debian package holds), and the installed program at work in it.
class TestInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir destdir;
    // destdir/usr; it stays empty until initTestCase runs.
    QString usr;

    // For example, installed("bin/VelmoraSync") gives <destdir>/usr/bin/VelmoraSync.
    QString installed(const QString &path) const { return usr + QLatin1Char('/') + path; }

    // Pages are installed gzipped, as Debian keeps them; a plain one counts as well.
    QString manualPage(const QString &page) const
    {
        const QString plain = installed("share/man/man1/" + page + ".1");
        // Falls back to the .gz name when the plain page is absent, without checking that it
        // exists; the tests find that out.
        return QFileInfo::exists(plain) ? plain : plain + ".gz";
    }

    // The applications registered for each MIME type, in the order the
    // desktop's mimeinfo.cache lists them, with a file manager and a music
    // player installed beside VelmoraSync. Without a mimeapps.list choosing
    // otherwise, the desktop (GIO) opens a type with the first of them.
    QMap<QString, QStringList> registeredApplications() const
    {
        // The two extra entries go into the installed applications folder itself, and Truncate
        // rewrites them on each call instead of appending.
        const QString applications = installed(QStringLiteral("share/applications"));
        const QMap<QString, QString> claims{{"files.desktop", "inode/directory;"},
                                            {"player.desktop", "audio/mpeg;audio/flac;audio/ogg;audio/x-wav;"}};
        for (auto it = claims.cbegin(); it != claims.cend(); ++it) {
            QFile entry(applications + QLatin1Char('/') + it.key());
            // Any failure returns an empty map, which the test reports as the type having no
            // handlers.
            if (!entry.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return {};
            entry.write("[Desktop Entry]\nType=Application\nName=" + it.key().toLatin1()
                        + "\nExec=true %U\nMimeType=" + it.value().toLatin1() + "\n");
        }
        // Rebuilds mimeinfo.cache from every entry in the folder, the installed one included.
        if (run(QStringLiteral("update-desktop-database"), {applications}).exitCode != 0)
            return {};
        QFile cache(applications + QStringLiteral("/mimeinfo.cache"));
        if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QMap<QString, QStringList> registered;
        // A line such as type=a.desktop;b.desktop; becomes type → [a.desktop, b.desktop]; lines
        // without '=', like the group header, are skipped.
        for (const QString &line : QString::fromUtf8(cache.readAll()).split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1Char('=')))
                registered.insert(line.section(QLatin1Char('='), 0, 0),
                                  line.section(QLatin1Char('='), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts));
        }
        return registered;
    }

    // velmora-bpm is installed wherever it is built.
    static QStringList programsWithPages()
    {
        // Every program listed here has a manual page; velmora-bpm joins the list only when the
        // build reports building it.
        QStringList programs{"VelmoraSync", "velmora-phone", "pcmdump", "beatfind"};
        if (qEnvironmentVariableIsSet("VELMORA_BUILDS_BPM"))
            programs << "velmora-bpm";
        return programs;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(destdir.isValid());
        usr = destdir.filePath(QStringLiteral("usr"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // DESTDIR moves the /usr prefix under the temporary folder, so the real /usr is untouched.
        env.insert(QStringLiteral("DESTDIR"), destdir.path());
        const Run install =
            run(QStringLiteral("cmake"), {"--install", qEnvironmentVariable("VELMORA_BUILD"), "--prefix", "/usr"}, env);
        QVERIFY2(install.exitCode == 0, install.errors.constData());
    }

    void expectedFilesAreInstalled_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        QTest::newRow("app") << "bin/VelmoraSync" << true;
        QTest::newRow("phone stand-in") << "bin/velmora-phone" << true;
        // Tied to the same variable as programsWithPages, so the rows and the page list agree.
        if (qEnvironmentVariableIsSet("VELMORA_BUILDS_BPM"))
            QTest::newRow("batch command line") << "bin/velmora-bpm" << true;
        QTest::newRow("converter") << "libexec/velmorasync/pcmdump" << true;
        QTest::newRow("analyser") << "libexec/velmorasync/beatfind" << true;
        QTest::newRow("launcher entry") << "share/applications/" + appId + ".desktop" << false;
        QTest::newRow("software-centre data") << "share/metainfo/" + appId + ".metainfo.xml" << false;
        QTest::newRow("file type") << "share/mime/packages/velmorasync.xml" << false;
        QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/" + appId + ".svg" << false;
        // mid drops usr and its slash, giving a relative path like the other rows, ending in .1 or
        // .1.gz as manualPage found.
        for (const QString &page : programsWithPages())
            QTest::newRow(qPrintable(page + "(1)")) << manualPage(page).mid(usr.size() + 1) << false;
    }
    void expectedFilesAreInstalled()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo file(installed(path));
        QVERIFY2(file.isFile(), qPrintable(path));
        // Must match both ways: data files must not be executable either.
        QCOMPARE(file.isExecutable(), executable);
    }

    // Nothing lands beside the FHS directories (a top-level Resources/ once did).
    void nothingOutsideTheHierarchy()
    {
        QStringList top = QDir(destdir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Exactly usr at the top, and within it only bin, libexec and share in entryList's sorted
        // order.
        QCOMPARE(top, QStringList{"usr"});
        top = QDir(usr).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(top, (QStringList{"bin", "libexec", "share"}));
    }

    void iconRendersHaveTheirSize_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 64, 128, 256})
            QTest::addRow("%d", size) << size;
    }
    void iconRendersHaveTheirSize()
    {
        QFETCH(int, size);
        // A missing or unreadable file gives an empty format, so the first comparison fails.
        QImageReader png(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(appId)));
        QCOMPARE(png.format(), QByteArray("png"));
        QCOMPARE(png.size(), QSize(size, size));
    }

    // What the desktop entry names must be there: its program and its icon.
    void launcherEntryNamesInstalledFiles()
    {
        QFile file(installed("share/applications/" + appId + ".desktop"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QMap<QString, QString> entry;
        // Keys are the text before the first '='; a line without one maps to an empty value, and a
        // repeated key keeps its last value.
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            entry.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        const QString exec = entry.value(QStringLiteral("Exec"));
        // Exec must name the bare program and take files with %F.
        QCOMPARE(exec, QStringLiteral("VelmoraSync %F"));
        // The first word of Exec must be an executable in the installed bin.
        QVERIFY(QFileInfo(installed("bin/" + exec.section(QLatin1Char(' '), 0, 0))).isExecutable());
        const QString icon = entry.value(QStringLiteral("Icon"));
        // The Icon value must have its scalable SVG installed.
        QVERIFY(QFileInfo::exists(installed("share/icons/hicolor/scalable/apps/" + icon + ".svg")));
    }

    // The entry claims library files only: with a file manager and a player
    // installed beside it, folders and songs still open in those by default
    // (VelmoraSync takes them through its command line and "Open With").
    void defaultApplicationOfEachType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("application");
        QTest::newRow("library file") << "application/x-velmorasync-library" << appId + ".desktop";
        QTest::newRow("folder") << "inode/directory"
                                << "files.desktop";
        for (const char *audio : {"audio/mpeg", "audio/flac", "audio/ogg", "audio/x-wav"})
            QTest::newRow(audio) << audio << "player.desktop";
    }
    void defaultApplicationOfEachType()
    {
        QFETCH(QString, type);
        QFETCH(QString, application);
        // Rebuilt for every row, since each call rewrites the extra entries and runs
        // update-desktop-database again.
        const QStringList handlers = registeredApplications().value(type);
        QVERIFY2(!handlers.isEmpty(), qPrintable(type));
        // The first application listed is the one the desktop opens by default.
        QCOMPARE(handlers.first(), application);
        // For a type VelmoraSync does not own, it must not be listed at all, not even after the
        // default.
        if (application != appId + ".desktop")
            QVERIFY2(!handlers.contains(appId + ".desktop"), qPrintable(handlers.join(QLatin1Char(' '))));
    }

    // The shared MIME database built from the installed package file knows
    // library files by name and by their root element.
    void fileTypeIsKnownByNameAndContent()
    {
        const QString mime = installed(QStringLiteral("share/mime"));
        // Builds globs2 and XMLnamespaces from the installed package file.
        const Run update = run(QStringLiteral("update-mime-database"), {mime});
        QVERIFY2(update.exitCode == 0, update.errors.constData());
        QFile globs(mime + QStringLiteral("/globs2"));
        QVERIFY(globs.open(QIODevice::ReadOnly));
        // A globs2 line is weight:type:pattern, so this suffix matches the *.tgd name rule at any
        // weight.
        QVERIFY(globs.readAll().contains(":application/x-velmorasync-library:*.tgd"));
        QFile namespaces(mime + QStringLiteral("/XMLnamespaces"));
        QVERIFY(namespaces.open(QIODevice::ReadOnly));
        // An XMLnamespaces line is namespace, local name and type; a root element with no
        // namespace leaves the namespace empty, so the line begins with a space.
        QVERIFY(namespaces.readAll().contains(" TAGDESK application/x-velmorasync-library"));
    }

    void manualPagesRenderCleanly_data()
    {
        QTest::addColumn<QString>("page");
        for (const QString &page : programsWithPages())
            QTest::newRow(qPrintable(page)) << page;
    }
    void manualPagesRenderCleanly()
    {
        QFETCH(QString, page);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fixed width and cat as the pager keep the output plain and the same on every machine.
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        env.insert(QStringLiteral("MANPAGER"), QStringLiteral("cat"));
        // --warnings makes man report formatting problems on stderr, which must stay empty; -l
        // reads the given file rather than searching for the page.
        const Run man = run(QStringLiteral("man"), {"--warnings", "-l", manualPage(page)}, env);
        QCOMPARE(man.exitCode, 0);
        QVERIFY2(man.errors.isEmpty(), man.errors.constData());
        // The rendered header shows the name upper-cased with its section, such as
        // VELMORA-PHONE(1).
        QVERIFY(man.output.contains(page.toUpper().toLatin1() + "(1)"));
    }

    // Answered on a terminal with no display at all.
    void versionAndHelpNeedNoDisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        // The version must be the whole output: one line, nothing else.
        QTest::newRow("--version") << "--version"
                                   << "^VelmoraSync 1\\.0\\.0\\n$";
        QTest::newRow("-v") << "-v"
                            << "^VelmoraSync 1\\.0\\.0\\n$";
        QTest::newRow("--help") << "--help"
                                << "^Usage: \\S*VelmoraSync \\[options\\] \\[files or folders\\.\\.\\.\\]\\n";
        QTest::newRow("-h") << "-h"
                            << "\\n  -v, --version +Displays version information\\.\\n";
    }
    void versionAndHelpNeedNoDisplay()
    {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no display variables and no platform set, the run succeeds only if these options
        // are answered without opening a window.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        const Run app = run(installed(QStringLiteral("bin/VelmoraSync")), {option}, env);
        QCOMPARE(app.exitCode, 0);
        QVERIFY2(QRegularExpression(expected).match(QString::fromLocal8Bit(app.output)).hasMatch(),
                 app.output.constData());
    }

    // The installed program finds pcmdump and beatfind in libexec/ and
    // analyses a song through them. A driver loaded into the unchanged
    // program plays the user: From iTunes, select all, BeatFind, Yes.
    void installedProgramAnalysesASong()
    {
        // A throwaway home, so the program's settings, library and temporary files stay out of the
        // real one.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Music/iTunes")));
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("tmp")));
        // Short decaying 2 kHz clicks at a known tempo, as an MP3.
        const QString song = home.filePath(QStringLiteral("click track.mp3"));
        // A 30 s track at 44100 Hz in which each beat period opens with a short decaying 2 kHz
        // tone, silent otherwise.
        const QString clicks =
            QStringLiteral("aevalsrc='if(lt(mod(t,60/%1),0.02),exp(-367*mod(t,60/%1))*sin(2*PI*2000*t),0)'"
                           ":s=44100:d=30")
                .arg(clickTempo);
        // Encoded to 192 kbit/s MP3, with only errors printed.
        const Run ffmpeg = run(
            QStringLiteral("ffmpeg"),
            {"-nostdin", "-v", "error", "-f", "lavfi", "-i", clicks, "-codec:a", "libmp3lame", "-b:a", "192k", song});
        QVERIFY2(ffmpeg.exitCode == 0, ffmpeg.errors.constData());

        QFile itunes(home.filePath(QStringLiteral("Music/iTunes/iTunes Music Library.xml")));
        QVERIFY(itunes.open(QIODevice::WriteOnly));
        // A minimal music library with one track whose Location is the MP3 as a file URL,
        // percent-encoded and then escaped for XML.
        itunes.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                    "<key>Tracks</key>\n<dict>\n<key>1</key>\n<dict>\n"
                                    "<key>Track ID</key><integer>1</integer>\n"
                                    "<key>Name</key><string>Click Track</string>\n"
                                    "<key>Persistent ID</key><string>8C1D2E3F40516273</string>\n"
                                    "<key>Location</key><string>%1</string>\n"
                                    "</dict>\n</dict>\n</dict>\n</plist>\n")
                         .arg(QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded).toHtmlEscaped())
                         .toUtf8());
        itunes.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        // Temporary files go inside the throwaway home, where the last check looks for them.
        env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The offscreen platform loads the driver plugin from the folder that
        // VELMORA_DRIVER_PLUGINS names.
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("velmorabeatfinddriver"));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), qEnvironmentVariable("VELMORA_DRIVER_PLUGINS"));
        const QString app = installed(QStringLiteral("bin/VelmoraSync"));
        // Analysing the track through both helpers gets three minutes.
        const Run session = run(app, {}, env, 180000);
        const QByteArray output = session.output;
        QVERIFY2(session.exitCode == 0, (output + session.errors).constData());
        // The driver prints each title and the tempo found, separated by a tab.
        QVERIFY2(output.contains("driver: Click Track\t" + QByteArray::number(clickTempo) + "\n"), output.constData());
        // The program names the folder it runs from; its helpers told what they did.
        QVERIFY2(output.contains("AppleScript: " + QFile::encodeName(installed(QStringLiteral("bin")))),
                 output.constData());
        // The converter must report the track's 44100 Hz rate and the analyser its 126 BPM.
        QVERIFY2(output.contains("Saw: SampleRate: 44100"), output.constData());
        QVERIFY2(output.contains("Saw: BPM: " + QByteArray::number(clickTempo)), output.constData());
        // No WAV file is left behind.
        QCOMPARE(QDir(home.filePath(QStringLiteral("tmp"))).entryList({QStringLiteral("pcmdump-*")}, QDir::AllEntries),
                 QStringList());
    }
};

VELMORA_TEST_MAIN_PRIVATE_NETWORK(TestInstall)
#include "tst_install.moc"
