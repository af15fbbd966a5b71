#pragma once

#include "app/find_dialog.h"
#include "app/image_lists.h"
#include "app/key_commands.h"
#include "app/program_context.h"
#include "app/recent_paths.h"
#include "app/registry_settings.h"
#include "app/view_switches.h"
#include "config/file_type_table.h"

#include <QMainWindow>
#include <QPointer>
#include <QRectF>

#include <array>
#include <functional>
#include <memory>
#include <string>

class Commands;
class DragOut;
class FileBrowser;
class FileSystem;
class InfoPane;
class QAction;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class ViewPage;
class WindowStatus;

constexpr const char* WINDOW_TITLE = "Vaultpeek 3.2 Alpha.";
constexpr int WINDOW_MINIMUM_WIDTH = 640;
constexpr int WINDOW_MINIMUM_HEIGHT = 480;

enum : int {
    PAGE_VIEW = 0,
    PAGE_INFO = 1,
};

enum : int {
    PANE_TREE = 0,
    PANE_LIST = 1,
    PANE_TABS = 2,
    PANE_COUNT = 3,
};

constexpr int LAYOUT_COUNT = 2;

// Each layout places the panes at fractions (left, top, right, bottom) of the client area.
extern const std::array<std::array<QRectF, PANE_COUNT>, LAYOUT_COUNT> LAYOUT_TABLE;

// Where a layout's splitters divide the client area: the share of the pane across the whole
// height, and the share of the upper of the two panes beside it.
struct PaneSplit {
    double across;
    double down;
};

// The program's one window: the folder tree, the file list under its toolbar, and the
// "View" and "Info" pages, divided by splitters; the File and Help menus, the key commands and
// the status bar. Folders and pack files dropped on it are opened.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(FileSystem& fileSystem);
    ~MainWindow() override;

    // Opens the settings, reads the file types and builds the panes; false when the
    // settings or the renderer's tables cannot be made.
    bool Create(const std::string& helpText);
    // Selects a folder, or a file in its folder, and puts it first in File > Recent; without a
    // path, the stored folder; when that fails, the home folder. A picture, model or map given
    // is shown in the View page, a map's pack file by its map.
    void SelectStartPath(const std::string& path);
    // File > Open, File > Recent and a drop: selects the path as SelectStartPath does and puts
    // it first in File > Recent; when it cannot be selected the status bar says so and Recent
    // forgets it.
    bool OpenPath(const std::string& path);
    // Places the panes by a layout (0 or 1; other values are 0), with the splitters where the
    // layout had them last, and stores it.
    void Layout(int layout);
    void ShowPage(int page);
    void OpenFindDialog();
    // Saves the settings and releases what Create made.
    void Destroy();

    FileBrowser* Browser() const { return browser; }
    Commands* ClipboardCommands() const { return commands; }
    InfoPane* Info() const { return info; }
    ViewPage* View() const { return view; }
    // The six display switches kept in the settings, in their table's order.
    ViewSwitches Switches() const;
    QTabWidget* Tabs() const { return tabs; }
    QWidget* Pane(int pane) const { return panes[pane]; }
    QToolBar* Toolbar() const { return toolbar; }
    QAction* FindAction() const { return findAction; }
    FindDialog* FindWindow() const { return findWindow; }
    const ImageLists& Images() const { return images; }
    QSplitter* AcrossSplitter() const { return across; }
    QSplitter* DownSplitter() const { return down; }
    WindowStatus* Status() const { return status; }
    DragOut* Dragging() const { return dragOut; }
    QMenu* RecentMenu() const { return recentMenu; }
    const RecentPaths& Recent() const { return recent; }

    int layout = 0;
    // Asks File > Open's question: the standard file dialog unless replaced.
    std::function<std::string()> askOpenPath;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildPanes();
    void BuildToolbar();
    void BuildMenus();
    void BuildCommands();
    // The action a key command runs: a toolbar button, a menu item or one of its own.
    QAction* CommandAction(KeyCommand command);
    void RunCommand(KeyCommand command);
    // Selects a file of a folder and, when it is a picture, model or map, shows the View page.
    bool SelectStartFile(const std::string& folder, const std::string& name);
    // A folder, pack file or file given by path, as SelectStartPath selects it.
    bool SelectGivenPath(const std::string& path);
    void ToggleSwitch(bool RenderView::*field);
    void LoadSplits();
    // Sizes the splitters by the current layout's split of the client area.
    void ApplySplit();
    // The user moved a splitter: its split is kept for the layout.
    void KeepSplit();
    // Puts a path first in File > Recent, or takes it out.
    void KeepRecent(const std::string& path, bool opened);
    void FillRecentMenu();
    // What a command did goes to the status bar; its details, when it has any, to the Info page.
    void OnReported(const QString& text, const QString& details);
    // Thumbnails are drawn in the drawing area's context, which it gets when the View page is
    // first shown: the page is shown for a moment if it never was. False without a context.
    bool PrepareViewForDrawing();

    FileSystem& fileSystem;
    ProgramContext program;
    RegistrySettings settings;
    FileTypeTable fileTypes;
    ImageLists images;
    QWidget* client = nullptr;
    std::array<QWidget*, PANE_COUNT> panes = {};
    QToolBar* toolbar = nullptr;
    QTabWidget* tabs = nullptr;
    InfoPane* info = nullptr;
    ViewPage* view = nullptr;
    FileBrowser* browser = nullptr;
    Commands* commands = nullptr;
    std::array<QAction*, 3> viewsActions = {};
    std::array<QAction*, LAYOUT_COUNT> layoutActions = {};
    QAction* backAction = nullptr;
    QAction* forwardAction = nullptr;
    QAction* upAction = nullptr;
    QAction* findAction = nullptr;
    QAction* openAction = nullptr;
    QAction* exitAction = nullptr;
    QMenu* recentMenu = nullptr;
    QSplitter* across = nullptr;
    QSplitter* down = nullptr;
    WindowStatus* status = nullptr;
    DragOut* dragOut = nullptr;
    RecentPaths recent;
    std::array<PaneSplit, LAYOUT_COUNT> splits = {};
    QPointer<FindDialog> findWindow;
    bool created = false;
};
