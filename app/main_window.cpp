/*
 * Builds the window's panes, toolbar, menus and key commands, and passes events between the
 * browser, the view and the Info page. Create works in an order where later steps use what earlier
 * ones made; Destroy stores the state and closes the settings. Paths given at the start, in the
 * menu or by a drop go through SelectGivenPath, which has the browser select them, and the outcome
 * updates the recent list. The shares of the splitters are held per layout in splits: read from
 * the settings, applied when the client area is resized, and rewritten when a handle moves.
 */
#include "app/main_window.h"

#include "app/about_box.h"
#include "app/commands.h"
#include "app/drag_out.h"
#include "app/file_browser.h"
#include "app/info_pane.h"
#include "app/open_dialog.h"
#include "app/ready_waits.h"
#include "app/shortcuts_box.h"
#include "app/unreachable_path.h"
#include "app/view_area.h"
#include "app/view_page.h"
#include "app/whole_text_tip.h"
#include "app/window_status.h"
#include "config/file_type_table_location.h"
#include "model/x_export.h"
#include "vfs/path_kind.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

// Indexed by layout, then by PANE_TREE, PANE_LIST and PANE_TABS. TableSplit reads only two numbers
// of a layout: the right edge of the tall pane and the bottom of the upper one. They work as
// shares because those panes start at the left and top edges.
const std::array<std::array<QRectF, PANE_COUNT>, LAYOUT_COUNT> LAYOUT_TABLE = {{
    {{QRectF(QPointF(0.5, 0.0), QPointF(1.0, 0.3)), QRectF(QPointF(0.0, 0.0), QPointF(0.5, 1.0)),
      QRectF(QPointF(0.5, 0.3), QPointF(1.0, 1.0))}},
    {{QRectF(QPointF(0.0, 0.0), QPointF(0.3043, 1.0)), QRectF(QPointF(0.3043, 0.0), QPointF(1.0, 0.3116)),
      QRectF(QPointF(0.3043, 0.3116), QPointF(1.0, 1.0))}},
}};

namespace {

constexpr const char* SETTINGS_ORGANISATION = "Tools";
constexpr const char* SETTINGS_APPLICATION = "Vaultpeek";
constexpr int TOOLBAR_HEIGHT = 40;
constexpr QSize TOOLBAR_BUTTON_SIZE(32, 24);
// A layout's split is kept as "WindowLayoutNPanes": both shares in ten-thousandths.
constexpr double SPLIT_UNIT = 10000.0;
// How long the View page may take to give its drawing area a context.
constexpr int VIEW_READY_MILLISECONDS = 3000;

struct ViewsChoice {
    const char* text;
    int mode;
};

// The mode also indexes viewsActions, which has three places, so a further choice needs that array
// enlarged as well.
constexpr std::array<ViewsChoice, 3> VIEWS_CHOICES = {{
    {"T&humbnails", LIST_MODE_THUMBNAILS},
    {"&List", LIST_MODE_LIST},
    {"&Details", LIST_MODE_DETAILS},
}};

// The folder part of a path and its last component.
std::pair<std::string, std::string> SplitLast(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    // Without a separator the folder is empty, which SelectStartFile refuses.
    if (separator == std::string::npos)
        return {std::string(), path};
    // A separator at the very start is kept as the folder, so "/maps" gives "/" and "maps" instead
    // of an empty folder. "/data/maps" gives "/data" and "maps".
    return {separator == 0 ? path.substr(0, 1) : path.substr(0, separator), path.substr(separator + 1)};
}

std::string SplitSettingName(int layout)
{
    return "WindowLayout" + std::to_string(layout) + "Panes";
}

// The panes of a layout: the one across the whole height, then the upper and the lower beside it.
std::array<int, PANE_COUNT> LayoutPanes(int layout)
{
    // Layout 0 has the list across the whole height with the tree above the tabs; layout 1 swaps
    // the list and the tree.
    if (layout == 0)
        return {PANE_LIST, PANE_TREE, PANE_TABS};
    return {PANE_TREE, PANE_LIST, PANE_TABS};
}

// The split a layout's table gives, which its splitters start at.
PaneSplit TableSplit(int layout)
{
    std::array<int, PANE_COUNT> panes = LayoutPanes(layout);
    // For layout 1 this is the tree's right edge, 0.3043, and the list's bottom, 0.3116; for
    // layout 0 it is the list's right edge, 0.5, and the tree's bottom, 0.3.
    return {LAYOUT_TABLE[layout][panes[0]].right(), LAYOUT_TABLE[layout][panes[1]].bottom()};
}

// The title names what is shown: the selected file, or else the folder.
QString WindowTitleOf(const std::string& folder, const std::string& file)
{
    // A folder that ends with a separator has an empty last component; the title then shows the
    // whole folder, so "/" gives "/ - Vaultpeek".
    std::string name = file.empty() ? SplitLast(folder).second : file;
    return QString::fromStdString((name.empty() ? folder : name) + " - Vaultpeek");
}

// The local file dropped: the first URL that names one.
std::string DroppedPath(const QMimeData* mime)
{
    // An empty result means that nothing here can be opened; both drag handlers test for it.
    if (mime == nullptr || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            return QDir::cleanPath(url.toLocalFile()).toStdString();
    }
    return {};
}

} // namespace

MainWindow::MainWindow(FileSystem& fileSystem) : fileSystem(fileSystem), program(fileSystem)
{
    setWindowTitle(QString::fromLatin1(WINDOW_TITLE));
    setWindowIcon(QIcon(QStringLiteral(":/icons/vaultpeek.png")));
    setMinimumSize(WINDOW_MINIMUM_WIDTH, WINDOW_MINIMUM_HEIGHT);
    resize(WINDOW_MINIMUM_WIDTH, WINDOW_MINIMUM_HEIGHT);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        // Centres the window in the area that panels and task bars leave free. In an area 1920
        // wide starting at 0, the left edge is (1920 - 640) / 2 = 640. Without a primary screen
        // the position is left to the window system.
        move(area.left() + ((area.width() - WINDOW_MINIMUM_WIDTH) >> 1),
             area.top() + ((area.height() - WINDOW_MINIMUM_HEIGHT) >> 1));
    }
}

MainWindow::~MainWindow()
{
    // Destroy reads the browser and the view, so it must run before the widgets are deleted. It
    // does nothing if it was called before.
    Destroy();
    // The panes draw with the image lists: they go while the lists are still there.
    delete takeCentralWidget();
}

bool MainWindow::Create(const std::string& helpText)
{
    if (!settings.Open(SETTINGS_ORGANISATION, SETTINGS_APPLICATION))
        return false;
    // Set as soon as the settings are open, so that Destroy also cleans up after a later step
    // returns false. If the settings did not open, there is nothing to save.
    created = true;
    fileTypes.Load(LocateFileTypeTable());
    images.Load(QApplication::applicationDirPath());

    // The panes come first because the toolbar is placed in the list pane, and the toolbar
    // precedes the browser because the browser is given its Back, Forward and Up actions. The
    // icons must already be loaded by then.
    BuildPanes();
    BuildToolbar();
    info = new InfoPane(this);
    // The renderer's stores serve the view and the conversions of Paste alike.
    view = new ViewPage(this);
    if (!view->Start())
        return false;
    browser = new FileBrowser(program, fileTypes, images, settings, *info, *view,
                              {backAction, forwardAction, upAction}, panes[PANE_TREE], panes[PANE_LIST]);
    commands = new Commands(program, fileTypes, *browser, *view, this);
    status = new WindowStatus(statusBar(), fileSystem, fileTypes, *browser);
    ShowWholeInToolTip(view->StatusLine());
    dragOut = new DragOut(fileSystem, *browser, this);
    askOpenPath = [this] { return AskOpenPath(this, browser->currentFolder, fileTypes); };
    // The title depends on the folder and on the selection, so both signals below lead to this one
    // function.
    auto showTitle = [this] { setWindowTitle(WindowTitleOf(browser->currentFolder, browser->SelectedFileName())); };
    connect(browser, &FileBrowser::FolderListed, this, showTitle);
    connect(browser->IconList()->selectionModel(), &QItemSelectionModel::selectionChanged, this, showTitle);

    uint32_t mode = settings.ReadDword("ListViewMode", LIST_MODE_THUMBNAILS);
    // The stored number may be anything, and it indexes viewsActions below. It is unsigned, so the
    // upper bound is the only one to check.
    if (mode > LIST_MODE_DETAILS)
        mode = LIST_MODE_THUMBNAILS;
    browser->SetListViewMode(static_cast<int>(mode));
    // setChecked does not emit triggered, so the mode has to be given to the browser separately,
    // as the line before does.
    viewsActions[mode]->setChecked(true);
    browser->FillRoots();

    for (const ViewSwitchSetting& setting : VIEW_SWITCH_SETTINGS)
        view->View().*setting.field = settings.ReadDword(setting.name, setting.fallback) != 0;

    // The tabs must be added in the order of PAGE_VIEW and PAGE_INFO, since ShowPage uses those
    // values as tab indexes.
    tabs = new QTabWidget(panes[PANE_TABS]);
    tabs->addTab(view, QStringLiteral("View"));
    tabs->addTab(info, QStringLiteral("Info"));
    info->SetPlainText(helpText);
    ShowPage(PAGE_INFO);
    panes[PANE_TREE]->layout()->addWidget(browser->Tree());
    panes[PANE_LIST]->layout()->addWidget(browser->ListWidget());
    panes[PANE_TABS]->layout()->addWidget(tabs);

    // The menus come before the commands because CommandAction hands out openAction and
    // exitAction, which BuildMenus makes.
    BuildMenus();
    BuildCommands();
    connect(commands, &Commands::Reported, this, &MainWindow::OnReported);
    connect(dragOut, &DragOut::Reported, this, &MainWindow::OnReported);
    connect(browser, &FileBrowser::PackFileFailed, this, [this](const QString& message, bool listed) {
        // Only a failure reported with listed set replaces the Info text and brings that page
        // forward.
        if (!listed)
            return;
        info->SetPlainText(message.toStdString());
        ShowPage(PAGE_INFO);
    });
    // Layout applies the current split at once, so the splits must have been loaded.
    LoadSplits();
    Layout(static_cast<int>(settings.ReadDword("WindowLayout", 0)));
    // The filters call ApplySplit and the browser, so they are installed once the browser, the
    // splitters and the splits are ready.
    client->installEventFilter(this);
    panes[PANE_LIST]->installEventFilter(this);
    setAcceptDrops(true);
    return true;
}

void MainWindow::BuildPanes()
{
    client = new QWidget(this);
    setCentralWidget(client);
    across = new QSplitter(Qt::Horizontal, client);
    // Made without a parent: across takes ownership when it is added below.
    down = new QSplitter(Qt::Vertical);
    across->addWidget(down);
    for (QSplitter* splitter : {across, down}) {
        splitter->setChildrenCollapsible(false);
        connect(splitter, &QSplitter::splitterMoved, this, &MainWindow::KeepSplit);
    }
    for (QWidget*& pane : panes) {
        // A QSplitter takes in widgets created as its children, so the three panes start out in
        // down. Layout later moves the tall one over to across.
        pane = new QWidget(down);
        auto* contents = new QVBoxLayout(pane);
        contents->setContentsMargins(0, 0, 0, 0);
        contents->setSpacing(0);
    }
}

void MainWindow::BuildToolbar()
{
    toolbar = new QToolBar(QStringLiteral("ToolBar"), panes[PANE_LIST]);
    toolbar->setIconSize(TOOLBAR_BUTTON_SIZE);
    toolbar->setMovable(false);
    toolbar->setFixedHeight(TOOLBAR_HEIGHT);
    // Added before the browser's list widget, which Create appends to the same layout, so the
    // toolbar sits above the list.
    panes[PANE_LIST]->layout()->addWidget(toolbar);
    auto addButton = [this](int image, const char* tooltip) {
        QAction* action = toolbar->addAction(images.ToolbarIcon(image), QString::fromLatin1(tooltip));
        action->setToolTip(QString::fromLatin1(tooltip));
        return action;
    };
    toolbar->addSeparator();
    backAction = addButton(TOOLBAR_IMAGE_BACK, "Back");
    forwardAction = addButton(TOOLBAR_IMAGE_FORWARD, "Forward");
    upAction = addButton(TOOLBAR_IMAGE_UP, "Up");
    toolbar->addSeparator();
    QAction* search = addButton(TOOLBAR_IMAGE_SEARCH, "Search Not Yet Implemented!");
    // An action group is exclusive by default: checking one layout button unchecks the other.
    auto* layouts = new QActionGroup(this);
    for (int i = 0; i < LAYOUT_COUNT; ++i) {
        layoutActions[i] = addButton(TOOLBAR_IMAGE_LAYOUT_1 + i, i == 0 ? "Layout 1" : "Layout 2");
        layoutActions[i]->setCheckable(true);
        layouts->addAction(layoutActions[i]);
        connect(layoutActions[i], &QAction::triggered, this, [this, i] { Layout(i); });
    }
    toolbar->addSeparator();
    QAction* views = addButton(TOOLBAR_IMAGE_VIEWS, "Views");
    for (QAction* disabled : {backAction, forwardAction, upAction, search})
        disabled->setEnabled(false);

    auto* viewsMenu = new QMenu(QStringLiteral("View Popup"), this);
    auto* viewsGroup = new QActionGroup(this);
    for (const ViewsChoice& choice : VIEWS_CHOICES) {
        QAction* action = viewsMenu->addAction(QString::fromLatin1(choice.text));
        action->setCheckable(true);
        viewsGroup->addAction(action);
        viewsActions[choice.mode] = action;
        int mode = choice.mode;
        connect(action, &QAction::triggered, this, [this, mode] { browser->OnViewsChoice(mode); });
    }
    views->setMenu(viewsMenu);
    // The Views action has no handler of its own, so a click must open the menu directly instead
    // of triggering the action.
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(views)))
        button->setPopupMode(QToolButton::InstantPopup);

    connect(backAction, &QAction::triggered, this, [this] { browser->Back(); });
    connect(forwardAction, &QAction::triggered, this, [this] { browser->Forward(); });
    connect(upAction, &QAction::triggered, this, [this] { browser->Up(); });
}

void MainWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    openAction = file->addAction(QStringLiteral("&Open..."));
    connect(openAction, &QAction::triggered, this, [this] {
        // Goes through the replaceable function, so a substitute for the dialog takes effect here.
        // An empty path means that nothing was chosen and leaves everything as it is.
        std::string path = askOpenPath();
        if (!path.empty())
            OpenPath(path);
    });
    recentMenu = file->addMenu(QStringLiteral("&Recent"));
    recent.Load(settings);
    FillRecentMenu();
    file->addSeparator();
    exitAction = file->addAction(QStringLiteral("E&xit"));
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("&Key Commands")), &QAction::triggered, this,
            [this] { ShowShortcutsBox(this); });
    connect(help->addAction(QStringLiteral("&About ...")), &QAction::triggered, this, [this] { ShowAboutBox(this); });
}

void MainWindow::FillRecentMenu()
{
    recentMenu->clear();
    for (const std::string& path : recent.Paths()) {
        // The handler holds its own copy of the path, because OpenPath changes the recent list
        // while the handler runs.
        connect(recentMenu->addAction(QString::fromStdString(path)), &QAction::triggered, this,
                [this, path] { OpenPath(path); });
    }
    recentMenu->setEnabled(!recent.Paths().empty());
}

QAction* MainWindow::CommandAction(KeyCommand command)
{
    // Commands that already have a button, a menu item or a list action reuse it, so the shortcut
    // and the click share one action and its enabled state.
    switch (command) {
    case KeyCommand::Back:
        return backAction;
    case KeyCommand::Forward:
        return forwardAction;
    case KeyCommand::Up:
        return upAction;
    case KeyCommand::Open:
        return openAction;
    case KeyCommand::Copy:
        return commands->listCopyAction;
    case KeyCommand::Exit:
        return exitAction;
    default:
        break;
    }
    auto* action = new QAction(this);
    // A shortcut works only for an action that belongs to a widget, so the new action is added to
    // the window itself.
    addAction(action);
    connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
    return action;
}

void MainWindow::BuildCommands()
{
    for (const KeyCommandRow& row : KEY_COMMANDS) {
        QAction* action = CommandAction(row.command);
        // Only actions freshly made by CommandAction have no text yet; buttons and menu items keep
        // theirs.
        if (action->text().isEmpty())
            action->setText(QString::fromLatin1(row.description));
        action->setShortcut(row.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // Ctrl+C copies the list's items only where the list is: elsewhere it copies text.
        if (row.command == KeyCommand::Copy) {
            // This context limits the shortcut to the widget that holds the action and its
            // children, which is why the action is also added to the list widget.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            browser->ListWidget()->addAction(action);
        }
        if (row.command == KeyCommand::Find)
            findAction = action;
    }
}

void MainWindow::RunCommand(KeyCommand command)
{
    switch (command) {
    case KeyCommand::DeleteThumbnails:
        commands->DeleteThumbnails();
        break;
    case KeyCommand::Find:
        OpenFindDialog();
        break;
    case KeyCommand::ToggleCloak:
        commands->ToggleCloak();
        break;
    case KeyCommand::BuildThumbnails:
    case KeyCommand::BuildThumbnailsBelow:
        if (PrepareViewForDrawing())
            commands->BuildThumbnails(command == KeyCommand::BuildThumbnailsBelow);
        else
            status->ShowMessage("Thumbnails are drawn by the view, which needs OpenGL 3.3: none were made");
        break;
    case KeyCommand::ToggleSkeleton:
        ToggleSwitch(&RenderView::showBones);
        break;
    case KeyCommand::ToggleWireframe:
        ToggleSwitch(&RenderView::wireframe);
        break;
    case KeyCommand::ShowInfo:
        ShowPage(PAGE_INFO);
        break;
    case KeyCommand::Refresh:
        browser->RefreshBranch();
        break;
    // Open, Back, Forward, Up, Copy and Exit do not arrive here: CommandAction returns their
    // existing actions without connecting them to this method.
    default:
        break;
    }
}

bool MainWindow::PrepareViewForDrawing()
{
    ViewArea* area = view->Area();
    if (area == nullptr)
        return false;
    // An OpenGL widget becomes valid once it has its context, which requires it to be shown. The
    // View page is brought up for at most 3000 milliseconds, then the page that was open returns.
    if (!area->isValid()) {
        int shown = tabs->currentIndex();
        ShowPage(PAGE_VIEW);
        WaitForContext(*area, VIEW_READY_MILLISECONDS);
        ShowPage(shown);
    }
    // Tested again because the wait may have run out without a context.
    return area->isValid() && area->CanDraw();
}

void MainWindow::OnReported(const QString& text, const QString& details)
{
    status->ShowMessage(text.toStdString());
    if (details.isEmpty())
        return;
    info->SetPlainText(details.toStdString());
    ShowPage(PAGE_INFO);
}

void MainWindow::ToggleSwitch(bool RenderView::*field)
{
    // Changes the value in memory only; Destroy writes the switches to the settings.
    view->View().*field = !(view->View().*field);
    view->Redraw();
}

ViewSwitches MainWindow::Switches() const
{
    ViewSwitches values = {};
    // Value i belongs to row i of VIEW_SWITCH_SETTINGS, so reordering that table reorders the
    // result.
    for (size_t i = 0; i < VIEW_SWITCH_SETTINGS.size(); ++i)
        values[i] = view->View().*VIEW_SWITCH_SETTINGS[i].field;
    return values;
}

bool MainWindow::SelectStartFile(const std::string& folder, const std::string& name)
{
    // The folder is selected before the file is looked up by its bare name. When only the file is
    // missing, the result is false but the browser stays in the folder.
    if (folder.empty() || !browser->SelectPath(folder) || !browser->SelectFile(name))
        return false;
    int kind = browser->PreviewKind(name);
    if (kind == FILE_KIND_IMAGE || kind == FILE_KIND_MODEL || kind == FILE_KIND_MAP || kind == FILE_KIND_SOUND)
        ShowPage(PAGE_VIEW);
    return true;
}

bool MainWindow::SelectGivenPath(const std::string& path)
{
    // A map's pack file given by name opens as its map.
    std::string mapHeader = ModelSourcePath(path);
    // A differing result from ModelSourcePath means that the path stands for a map. The pack file
    // itself is then opened as the folder and the map's file selected in it; if that fails, the
    // path is tried like any other.
    if (mapHeader != path && SelectStartFile(path, SplitLast(mapHeader).second))
        return true;
    if (browser->SelectPath(path))
        return true;
    // What cannot be selected as a folder is tried as a file: "/maps/a.txt" becomes "a.txt" in
    // "/maps".
    auto [folder, name] = SplitLast(path);
    return SelectStartFile(folder, name);
}

void MainWindow::SelectStartPath(const std::string& path)
{
    if (!path.empty() && SelectGivenPath(path)) {
        KeepRecent(path, true);
        return;
    }
    std::string last = settings.ReadString("LastPath", "");
    // The fallbacks run in turn: the folder stored by the last Destroy, then the first fixed
    // drive. They also serve a given path that could not be selected, which is not taken out of
    // the recent list here.
    if (last.empty() || !browser->SelectPath(last)) {
        if (QTreeWidgetItem* home = browser->FirstFixedDrive())
            browser->SelectPath(browser->PathOfItem(home));
    }
    // After the folder shown instead, which clears the message.
    if (!path.empty())
        status->ShowMessage(UnreachablePathText(fileSystem, fileTypes, path));
}

bool MainWindow::OpenPath(const std::string& given)
{
    // With a separator left at the end, SplitLast would return an empty file name, and the recent
    // list could hold one folder in two spellings.
    std::string path = TrimTrailingSeparators(given);
    bool opened = !path.empty() && SelectGivenPath(path);
    if (!opened)
        status->ShowMessage(UnreachablePathText(fileSystem, fileTypes, path));
    KeepRecent(path, opened);
    return opened;
}

void MainWindow::KeepRecent(const std::string& path, bool opened)
{
    if (opened)
        recent.Add(path);
    else
        recent.Remove(path);
    // Saved right away, since Destroy does not write the recent list.
    recent.Save(settings);
    FillRecentMenu();
}

void MainWindow::LoadSplits()
{
    for (int n = 0; n < LAYOUT_COUNT; ++n) {
        // The table's split stands unless a valid stored one replaces it.
        splits[n] = TableSplit(n);
        unsigned acrossShare = 0;
        unsigned downShare = 0;
        char rest = 0;
        std::string stored = settings.ReadString(SplitSettingName(n), "");
        // The %c detects text after the second number. "3043 3116" converts two values and gives
        // 0.3043 and 0.3116; "3043 3116 x" converts three and is refused, as is a lone number.
        // Shares must lie between 1 and 9999, so that neither side is left with nothing.
        if (std::sscanf(stored.c_str(), "%u %u %c", &acrossShare, &downShare, &rest) == 2 && acrossShare > 0 &&
            acrossShare < SPLIT_UNIT && downShare > 0 && downShare < SPLIT_UNIT)
            splits[n] = {acrossShare / SPLIT_UNIT, downShare / SPLIT_UNIT};
    }
}

void MainWindow::Layout(int n)
{
    if (n < 0 || n >= LAYOUT_COUNT)
        n = 0;
    layout = n;
    settings.WriteDword("WindowLayout", static_cast<uint32_t>(n));
    layoutActions[n]->setChecked(true);
    std::array<int, PANE_COUNT> order = LayoutPanes(n);
    // Skipped when the layout is already in place. Otherwise the new tall pane goes to the front
    // of across, and inserting the other two into down takes the former tall pane out of across,
    // leaving just the tall pane and down there.
    if (across->widget(0) != panes[order[0]]) {
        across->insertWidget(0, panes[order[0]]);
        down->insertWidget(0, panes[order[1]]);
        down->insertWidget(1, panes[order[2]]);
    }
    ApplySplit();
}

void MainWindow::ApplySplit()
{
    // The client widget has no layout manager, so the outer splitter must be sized by hand here.
    across->setGeometry(client->rect());
    const PaneSplit& split = splits[layout];
    int width = std::max(client->width() - across->handleWidth(), 0);
    // The handle's width is taken off first, and the second pane gets the remainder, so rounding
    // loses no pixel: a share of 0.3043 of 1000 gives 304 and 696.
    int left = static_cast<int>(split.across * width);
    across->setSizes({left, width - left});
    int height = std::max(client->height() - down->handleWidth(), 0);
    int upper = static_cast<int>(split.down * height);
    down->setSizes({upper, height - upper});
    browser->ApplyColumnWidths();
}

void MainWindow::KeepSplit()
{
    QList<int> acrossSizes = across->sizes();
    QList<int> downSizes = down->sizes();
    int width = acrossSizes.value(0) + acrossSizes.value(1);
    int height = downSizes.value(0) + downSizes.value(1);
    // value() gives 0 for an entry that does not exist, so a splitter without panes or room ends
    // here instead of dividing by zero.
    if (width <= 0 || height <= 0)
        return;
    PaneSplit& split = splits[layout];
    split = {static_cast<double>(acrossSizes.value(0)) / width, static_cast<double>(downSizes.value(0)) / height};
    char stored[32];
    // Adding 0.5 rounds to the nearest unit: sizes 200 and 100 give a share of 0.66667, stored as
    // 6667. Two numbers of at most five digits fit the buffer easily.
    std::snprintf(stored, sizeof(stored), "%u %u", static_cast<unsigned>(split.across * SPLIT_UNIT + 0.5),
                  static_cast<unsigned>(split.down * SPLIT_UNIT + 0.5));
    settings.WriteString(SplitSettingName(layout), stored);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // A new client size redistributes both splitters. The list pane also changes width when a
        // handle is dragged, and then only its columns need fitting.
        if (watched == client)
            ApplySplit();
        else if (watched == panes[PANE_LIST])
            browser->ApplyColumnWidths();
    }
    // The event is passed on, so the watched widget still handles its own resize.
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // What the program's own panes drag out is not opened again.
    if (event->source() == nullptr && !DroppedPath(event->mimeData()).empty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    std::string path = DroppedPath(event->mimeData());
    // A non-null source means that the drag began inside this program.
    if (event->source() != nullptr || path.empty())
        return;
    event->acceptProposedAction();
    OpenPath(path);
}

void MainWindow::ShowPage(int page)
{
    // tabs is null until Create has made it, and a call before that does nothing.
    if (tabs != nullptr && tabs->currentIndex() != page)
        tabs->setCurrentIndex(page);
}

void MainWindow::OpenFindDialog()
{
    // One find window at a time. The QPointer turns null when the dialog is destroyed, after which
    // a new one can be opened.
    if (findWindow != nullptr)
        return;
    findWindow = new FindDialog(fileSystem, fileTypes, panes[PANE_LIST]);
    // The folder is read when the search starts, so it follows the browser while the dialog stays
    // open.
    connect(findWindow, &FindDialog::FindNext, this,
            [this](const QString& text) { findWindow->Search(browser->currentFolder, text.toStdString()); });
    // The result text goes to the Info page without bringing it forward, while the found files go
    // to the browser's list.
    connect(findWindow, &FindDialog::Finished, this, [this](const QString& lines) {
        info->SetPlainText(lines.toStdString());
        browser->ShowSearchResults(findWindow->Found());
    });
    connect(findWindow, &FindDialog::FileChosen, this, [this](const QString& folder, const QString& name) {
        // The file is looked up only once its folder is selected.
        if (browser->SelectPath(folder.toStdString()))
            browser->SelectFile(name.toStdString());
    });
    findWindow->show();
}

void MainWindow::Destroy()
{
    if (!created)
        return;
    // Cleared first, so a second call, such as the destructor's after an explicit one, returns at
    // once.
    created = false;
    // A creation that failed half way saves what it made.
    if (browser != nullptr)
        settings.WriteString("LastPath", browser->currentFolder);
    settings.WriteDword("WindowLayout", static_cast<uint32_t>(layout));
    if (view != nullptr) {
        // The switches live in the view, so they are read before it is shut down.
        for (const ViewSwitchSetting& setting : VIEW_SWITCH_SETTINGS)
            settings.WriteDword(setting.name, view->View().*setting.field ? 1 : 0);
        view->Shutdown();
    }
    if (browser != nullptr)
        browser->history.Release();
    fileTypes.Release();
    // Closed last, because the steps above still write to the settings.
    settings.Close();
}
