#pragma once

#include "app/find_dialog.h"
#include "app/image_lists.h"
#include "app/registry_settings.h"
#include "app/view_switches.h"
#include "config/file_type_table.h"

#include <QMainWindow>
#include <QPointer>
#include <QRectF>

#include <array>
#include <memory>
#include <string>

class Commands;
class DetachedStores;
class FileBrowser;
class FileSystem;
class InfoPane;
class QAction;
class QTabWidget;
class QToolBar;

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

// The program's one window: the folder tree, the file list under its toolbar, and the
// "View" and "Info" pages; the Help menu and the key commands.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(FileSystem& fileSystem);
    ~MainWindow() override;

    // Opens the settings, reads the file types and builds the panes; false when the
    // settings or the renderer's tables cannot be made.
    bool Create(const std::string& helpText);
    // Selects a folder, or a file in its folder; without a path, the stored folder; when
    // that fails, the home folder.
    void SelectStartPath(const std::string& path);
    // Places the panes by a layout (0 or 1; other values are 0) and stores it.
    void Layout(int layout);
    void ShowPage(int page);
    void OpenFindDialog();
    // Saves the settings and releases what Create made.
    void Destroy();

    FileBrowser* Browser() const { return browser; }
    Commands* ClipboardCommands() const { return commands; }
    InfoPane* Info() const { return info; }
    QTabWidget* Tabs() const { return tabs; }
    QWidget* Pane(int pane) const { return panes[pane]; }
    QToolBar* Toolbar() const { return toolbar; }
    QAction* FindAction() const { return findAction; }
    FindDialog* FindWindow() const { return findWindow; }
    const ImageLists& Images() const { return images; }

    int layout = 0;
    ViewSwitches viewSwitches = {};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolbar();
    void BuildCommands();
    QAction* AddCommand(const QString& text, const QKeySequence& keys);

    FileSystem& fileSystem;
    RegistrySettings settings;
    FileTypeTable fileTypes;
    ImageLists images;
    // The renderer's tables and texture cache that Paste As Targa and Paste As D3d .x fill.
    std::unique_ptr<DetachedStores> exportStores;
    QWidget* client = nullptr;
    std::array<QWidget*, PANE_COUNT> panes = {};
    QToolBar* toolbar = nullptr;
    QTabWidget* tabs = nullptr;
    InfoPane* info = nullptr;
    FileBrowser* browser = nullptr;
    Commands* commands = nullptr;
    std::array<QAction*, 3> viewsActions = {};
    std::array<QAction*, LAYOUT_COUNT> layoutActions = {};
    QAction* backAction = nullptr;
    QAction* forwardAction = nullptr;
    QAction* upAction = nullptr;
    QAction* findAction = nullptr;
    QPointer<FindDialog> findWindow;
    bool created = false;
};
