#pragma once

#include "ui_tagdesk.h"
#include "library/bpmlevel.h"
#include "library/musicsourceimport.h"
#include "library/taptempo.h"
#include "tags/bpmtagqueue.h"
#include "table/libraryfiltermodel.h"
#include "table/librarymodel.h"

#include <QMainWindow>
#include <QString>
#include <functional>

class DBelement;
class ProblemList;
class ProblemsWindow;
class SongHistory;
struct OpenRequest;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QPushButton;
class BeatFindRun;
class FolderImportRun;
class LibraryFileLoad;
class ItunesImportRun;
class ListenPlayer;

// The one main window: the library table and every command of the program.
// Its members are defined in one file per command group, each named after
// the class, all in app/:
//   tagdesk.cpp              construction, wiring, Quit
//   tagdesk_file.cpp         New File, Open File, Save File, closing
//   tagdesk_load.cpp         reading a library file in steps
//   tagdesk_recovery.cpp     the recovery copy on a signal, and its offer at start-up
//   tagdesk_edit.cpp         Delete, the BPM range check, marking edits
//   tagdesk_level.cpp        Double, Halve, Use Alternative, x 3/2, x 2/3, BPM Range
//   tagdesk_lock.cpp         Lock BPM
//   tagdesk_itunes.cpp       From iTunes: the import in steps
//   tagdesk_merge.cpp        Merge
//   tagdesk_beatfind.cpp     BeatFind: starting the analysis run and showing it
//   tagdesk_writetags.cpp    Write BPM to Files, also after BeatFind
//   tagdesk_folders.cpp      From Music Folder: the folder import in steps
//   tagdesk_sources.cpp      the music sources, and the import of the user's one
//   tagdesk_open.cpp         paths from the command line or dropped
//   tagdesk_itunesroot.cpp   where a copied iTunes library's songs are
//   tagdesk_filter.cpp       the filter bar
//   tagdesk_playlist.cpp     Export Playlist: the shown songs as an M3U8 file
//   tagdesk_lists.cpp        the Lists menu: saved filters, and their playlists
//   tagdesk_undo.cpp         Undo and Redo
//   tagdesk_problems.cpp     the Problems window: what each activity passed over, and why
//   tagdesk_tap.cpp          Tap BPM: a tempo tapped by hand
//   tagdesk_listen.cpp       Listen: a stretch of the song with a click on its beats
class Tagdesk : public QMainWindow, private Ui::tagdesk
{
    Q_OBJECT

public:
    explicit Tagdesk(QWidget *parent = nullptr);
    ~Tagdesk() override;

    void loadFile(const QString &fileName);
    // The table's sort, column widths and the window's place, as the user
    // left them at the last quit. Only the program's own window keeps them.
    void restoreViewState();
    void saveViewState() const;
    int loadItunes();

    // Writes the library to fileName; false when it could not be written.
    bool writeLibrary(const QString &fileName);

    // A termination signal: unsaved changes go to a recovery copy, without a
    // question, and any analysis run stops. False when there were unsaved
    // changes and no recovery copy could be written.
    bool quitOnSignal();
    // Asks whether to open the recovery copy a signal left behind; true when
    // there was one and a library is being read (the copy, or nothing because
    // a signal ended the question), false when the last file is to be read.
    bool offerRecoveryCopy();
    // Imports the songs in music folders and audio files, as "From Music
    // Folder..." does.
    void importMusicPaths(const QStringList &paths);
    // Imports the user's music source, the first of the registered sources
    // the user has: the iTunes library file when there is one, else the
    // remembered music folders. 0 when an import started, is under way or
    // waits for the library file being read; -1 (after telling the user) when
    // there is nothing to import or it could not start.
    int importMusicSource();
    // Opens the library file, and imports the folders and files, that the
    // command line names or that are dropped on the window; the paths it
    // cannot take go to the Problems window under the activity named
    // ("Command Line" when none is).
    void openPaths(const OpenRequest &request, const QString &activity = QString());
    // No analysis run shown: its label, progress and Cancel button hidden,
    // BeatFind and Delete enabled.
    void showRunIdle();

signals:
    // The iTunes library file was imported.
    void loadItunesDone();
    // The user's music source (the iTunes library file, or the remembered
    // music folders) was imported, or its import ended: BeatFind and Merge
    // wait for this, whichever the source is.
    void musicSourceImported();
    void loadFileDone();
    void folderImportDone();

public slots:
    void quit();
    // A BPM outside 50 to 200 (other than none) becomes none, with a warning.
    void bpmRangeCheck(const QList<const Song *> &songs);
    // A double-click on a BPM cell, which starts its editing, marks the library changed.
    void saveOn(const QModelIndex &index);
    void saveFile();
    void openFile();
    void deleteEdit();
    void mergeEdit();
    void from_iTunesSync();
    void newFile();
    void BeatFind();
    void doBeatFind();
    void doMerge();
    void handleUserWantCancel();
    void doubleBpm();
    void halveBpm();
    void useAlternativeBpm();
    void threeHalvesBpm();
    void twoThirdsBpm();
    // Locks the selected songs' BPMs, or unlocks them when all are locked.
    void lockBpm();
    void bpmRange();
    void bpmEdited(const std::string &key);
    void writeBpmToFiles();
    void fromMusicFolder();
    void cancelFolderImport();
    void whereItunesSongsAre();
    void exportPlaylist();
    void saveFilterAsList();
    void exportAllLists();
    void undoEdit();
    void redoEdit();
    void showProblems();
    // One tap on the beat of the selected song; after a few, Enter in the
    // table sets the tapped BPM.
    void tapBpm();
    void setTappedBpm();
    void stopTapping();
    // Plays the selected song with a click on its beats, at its BPM or at its
    // Alternative; the same command again stops it.
    void listen();
    void listenToAlternative();
    void stopListening();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // The library as the table shows it: every song, and the songs the
    // filter bar lets through, which the view shows.
    LibraryModel *libraryModel = nullptr;
    LibraryFilterModel *filterModel = nullptr;
    // Every change made in the window, a step each, for Undo and Redo.
    SongHistory *history = nullptr;
    // What the activities passed over or failed on, until the user clears it.
    ProblemList *problems = nullptr;
    // The keys of the selected songs, in the order of the selection; only
    // shown songs can be selected.
    std::vector<std::string> selectedSongKeys() const;
    // The keys of the songs the table shows, top to bottom.
    std::vector<std::string> shownSongKeys() const;

    // Saved lists: a name for a filter text, kept in the settings and shown in
    // the Lists menu. A list's songs are those its filter lets through now, in
    // the table's order.
    void saveList(const QString &name, const QString &filter);
    void removeList(const QString &name);
    std::vector<std::string> listSongKeys(const QString &name) const;
    // Writes each list's playlist into folder as "<name>.m3u8"; false, having
    // told the user, when one could not be written.
    bool exportListsInto(const QString &folder);

    // Unsaved changes: set by every command that changes the library.
    bool modified = false;
    // True once an import has run; BeatFind imports first otherwise.
    bool itunesLoaded = false;
    // The warning comes before the first run of this window, and there is
    // one window per program run.
    bool haveWarned = false;

    // The library file being read, if any.
    LibraryFileLoad *fileLoad = nullptr;
    // The iTunes import under way, if any.
    ItunesImportRun *itunesImportRun = nullptr;
    // The BeatFind run: its songs, its children and the programs it runs.
    BeatFindRun *run = nullptr;
    // BPM tags being written into the songs' files.
    BpmTagQueue tagWrites;
    // The music folder import under way, if any.
    FolderImportRun *folderImportRun = nullptr;
    // The time of a tap, in milliseconds of a steady clock; tests put a clock
    // of their own here.
    std::function<qint64()> tapClock;
    // Plays what Listen asks for; tests give it an output of their own.
    ListenPlayer *listenPlayer = nullptr;

private:
    // Set once a termination signal has arrived.
    bool quittingOnSignal = false;
    // Stops a run under way at once: its children end and their WAV files go.
    void stopAnalysisRun();
    // The window's own widgets beyond its form; tests find them by object name.
    // Shown in the status bar while a folder import runs.
    QPushButton *folderCancelButton = nullptr;
    QMenu *menuLists = nullptr;
    // "1,234 of 100,000 songs" in the status bar while the filter bar narrows the table.
    QLabel *filteredCount = nullptr;
    ProblemsWindow *problemsWindow = nullptr;

    // file commands
    bool askToSaveBeforeLoading();
    // library file read
    void setUpFileLoad();
    void finishLoadingFile(const QString &fileName, int bpmsCleared, const QStringList &clearedTitles);
    // One message for the songs whose BPM a file read had to clear.
    void reportClearedBpms(const QString &fileName, int count, const QStringList &titles);
    void reportUnreadLibrary(const QString &fileName, const QString &reason);
    // Remembers the file just read or written as the library's file.
    void rememberLibraryFile(const QString &fileName);
    // tempo level commands, and the user's own BPM edits, which settle the level
    void setUpLevelCommands();
    // name: the command's, for Undo.
    void changeLevel(LevelCommand command, const QString &name);
    // Lock BPM, checked while every selected song is locked.
    void setUpLocking();
    bool selectionLocked() const;
    void showSelectionLock();
    // iTunes import
    void setUpItunesImport();
    void itunesImportRefused(const QString &path, const QString &reason);
    void finishItunesImport();
    // folder import
    void setUpFolderImport();
    void finishFolderImport(bool cancelled);
    // Imports asked for while a library file was being read wait for its end.
    void startPendingImports();
    QStringList pendingMusicPaths;
    bool sourceImportPending = false;
    // the music sources, in the order they are preferred; the end of an
    // import of a whole source is announced as musicSourceImported().
    void setUpMusicSources();
    void registerMusicSource(MusicSourceImport *source);
    MusicSources musicSources;
    // The "iTunes" column says what it marks: iTunes, or the music folders
    // for a user without iTunes.
    void showMusicSourceColumn();
    // analysis run
    void setUpBeatFind();
    void showRunProgress();
    // Asks where a copied iTunes library's music folder lies here, when
    // songPath (as the library names it) lies under it; true once answered.
    // Asked once a run at most.
    bool askForItunesRoot(const QString &songPath);
    bool itunesRootAsked = false;
    void endRun(int lockedKept, int notAnalysed);
    void showSongMessage(const QString &text, const QString &title);
    // the filter bar, and the lists saved from it
    void setUpFilterBar();
    void setUpLists();
    void showLists();
    void exportList(const QString &name);
    // Writes the songs as an M3U8 playlist; summary is the status text, or
    // why it could not be written.
    bool writePlaylist(const QString &fileName, const std::vector<std::string> &keys, QString *summary);
    void showFilteredCount();
    // Undo and Redo, enabled and named after the steps they would take.
    void setUpHistory();
    void showHistory();
    // Undoes (back) or redoes one step.
    void takeHistoryStep(bool back);
    // the Problems window, and the count in the status bar that opens it
    void setUpProblems();
    void showProblemCount(qsizetype count);
    QPushButton *problemsButton = nullptr;
    // Tap BPM: the taps of one song, a button to tap with the mouse, and Enter
    // and Esc in the table while tapping.
    void setUpTapping();
    void showTapping();
    TapTempo tapping;
    std::string tappedSong;
    QPushButton *tapButton = nullptr;
    QAction *setTappedBpmAction = nullptr;
    // Esc in the table: stops tapping and listening, whichever goes on.
    QAction *escapeAction = nullptr;
    void updateEscape();
    // Listen: the song that plays, and Left and Right in the table while it does.
    void setUpListening();
    void listenTo(bool alternative);
    void listeningEnded(const QString &message);
    std::string listenedSong;
    QString listenedTitle;
    bool listenedAlternative = false;
    QAction *skipBackAction = nullptr;
    QAction *skipAheadAction = nullptr;
    // writing BPM tags
    void setUpTagWriting();
    // Writes a song's new BPM into its file when the user asked for that.
    void writeBpmAfterBeatFind(const DBelement &record);
    bool queueBpmWrite(const DBelement &record);
    void showBpmFileDone(const BpmWriteRequest &request, const BpmWriteResult &result);
    void showBpmWritesDone(int written, int notWritten);
};
