/*
 * Looks up the main window's widgets and actions by object name once, when a WindowForm is built,
 * and exposes each of them as a const pointer member. A missing name ends the process while the
 * form is being built, rather than failing later inside a test. The windowForm overloads build a
 * form from a pointer, a reference or a unique_ptr.
 */
#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QWidget>
#include <memory>

// The main window's form as a user finds it: each widget and action by its
// object name. The window keeps its form to itself; tests and benchmarks that
// drive it end to end reach its parts through this.
class WindowForm
{
    // Declared before the parts, so it is set before their initializers call find.
    const QWidget *window;

    template <typename Child>
    Child *find(const char *name) const
    {
        // findChild searches all descendants recursively by default, so actions held by the window
        // are found as well as widgets.
        Child *child = window->findChild<Child *>(QLatin1String(name));
        if (!child)
            qFatal("the window's form has no %s", name);
        return child;
    }

public:
    explicit WindowForm(const QWidget *window) : window(window) {}

// Each use declares a member named like the object and initialized by find with the stringized
// name, so the member name must match the object name exactly.
#define VELMORA_FORM_PART(Type, name) Type *const name = find<Type>(#name);
    VELMORA_FORM_PART(QAction, actionEdit)
    VELMORA_FORM_PART(QAction, actionQuit)
    VELMORA_FORM_PART(QAction, actionNew_File)
    VELMORA_FORM_PART(QAction, actionOpen_File)
    VELMORA_FORM_PART(QAction, actionSave_File)
    VELMORA_FORM_PART(QAction, actionFrom_iTunes)
    VELMORA_FORM_PART(QAction, actionFrom_Music_Folder)
    VELMORA_FORM_PART(QAction, actionExport_Playlist)
    VELMORA_FORM_PART(QAction, actionDelete)
    VELMORA_FORM_PART(QAction, actionMerge)
    VELMORA_FORM_PART(QAction, actionBeatFind)
    VELMORA_FORM_PART(QAction, actionDouble_BPM)
    VELMORA_FORM_PART(QAction, actionHalve_BPM)
    VELMORA_FORM_PART(QAction, actionUse_Alternative_BPM)
    VELMORA_FORM_PART(QAction, actionBPM_Range)
    VELMORA_FORM_PART(QAction, actionWrite_BPM_after_BeatFind)
    VELMORA_FORM_PART(QAction, actionLock_BPM)
    VELMORA_FORM_PART(QAction, actionUndo)
    VELMORA_FORM_PART(QAction, actionRedo)
    VELMORA_FORM_PART(QMenu, menuFile)
    VELMORA_FORM_PART(QMenu, menuSync)
    VELMORA_FORM_PART(QMenu, menuEdit)
    VELMORA_FORM_PART(QLineEdit, filterBar)
    VELMORA_FORM_PART(QTableView, tableWidget)
    VELMORA_FORM_PART(QLabel, convertLabel)
    VELMORA_FORM_PART(QProgressBar, convertProgressBar)
    VELMORA_FORM_PART(QPushButton, convertCancelButton)
    VELMORA_FORM_PART(QStatusBar, statusbar)
#undef VELMORA_FORM_PART
};

inline WindowForm windowForm(const QWidget *window) { return WindowForm(window); }
inline WindowForm windowForm(const QWidget &window) { return WindowForm(&window); }
// The unique_ptr keeps ownership; the form holds only a raw pointer to the window and its parts,
// and must not outlive the window.
template <typename Window>
WindowForm windowForm(const std::unique_ptr<Window> &window)
{
    return WindowForm(window.get());
}
