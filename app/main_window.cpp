#include "app/main_window.h"

#include "app/about_box.h"
#include "app/commands.h"
#include "app/file_browser.h"
#include "app/find_in_folder.h"
#include "app/info_pane.h"
#include "app/shortcuts_box.h"
#include "app/view_page.h"
#include "config/file_type_table_location.h"
#include "model/x_export.h"

#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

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

struct ViewsChoice {
    const char* text;
    int mode;
};

constexpr std::array<ViewsChoice, 3> VIEWS_CHOICES = {{
    {"T&humbnails", LIST_MODE_THUMBNAILS},
    {"&List", LIST_MODE_LIST},
    {"&Details", LIST_MODE_DETAILS},
}};

// The folder part of a path and its last component.
std::pair<std::string, std::string> SplitLast(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos)
        return {std::string(), path};
    return {separator == 0 ? path.substr(0, 1) : path.substr(0, separator), path.substr(separator + 1)};
}

} // namespace

MainWindow::MainWindow(FileSystem& fileSystem) : fileSystem(fileSystem)
{
    setWindowTitle(QString::fromLatin1(WINDOW_TITLE));
    setWindowIcon(QIcon(QStringLiteral(":/icons/vaultpeek.png")));
    setMinimumSize(WINDOW_MINIMUM_WIDTH, WINDOW_MINIMUM_HEIGHT);
    resize(WINDOW_MINIMUM_WIDTH, WINDOW_MINIMUM_HEIGHT);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.left() + ((area.width() - WINDOW_MINIMUM_WIDTH) >> 1),
             area.top() + ((area.height() - WINDOW_MINIMUM_HEIGHT) >> 1));
    }
}

MainWindow::~MainWindow()
{
    Destroy();
}

bool MainWindow::Create(const std::string& helpText)
{
    if (!settings.Open(SETTINGS_ORGANISATION, SETTINGS_APPLICATION))
        return false;
    created = true;
    fileTypes.Load(LocateFileTypeTable());
    images.Load(QApplication::applicationDirPath());

    client = new QWidget(this);
    setCentralWidget(client);
    for (QWidget*& pane : panes)
        pane = new QWidget(client);

    BuildToolbar();
    info = new InfoPane();
    // The renderer's stores serve the view and the conversions of Paste alike.
    view = new ViewPage(this);
    if (!view->Start())
        return false;
    browser = new FileBrowser(fileSystem, fileTypes, images, settings, *info, *view,
                              {backAction, forwardAction, upAction}, panes[PANE_TREE], panes[PANE_LIST]);
    commands = new Commands(fileSystem, fileTypes, *browser, *view, this);

    uint32_t mode = settings.ReadDword("ListViewMode", LIST_MODE_THUMBNAILS);
    if (mode > LIST_MODE_DETAILS)
        mode = LIST_MODE_THUMBNAILS;
    browser->SetListViewMode(static_cast<int>(mode));
    viewsActions[mode]->setChecked(true);
    browser->FillRoots();

    for (const ViewSwitchSetting& setting : VIEW_SWITCH_SETTINGS)
        view->View().*setting.field = settings.ReadDword(setting.name, setting.fallback) != 0;

    tabs = new QTabWidget(panes[PANE_TABS]);
    tabs->addTab(view, QStringLiteral("View"));
    tabs->addTab(info, QStringLiteral("Info"));
    info->SetPlainText(helpText);
    ShowPage(PAGE_INFO);

    BuildCommands();
    Layout(static_cast<int>(settings.ReadDword("WindowLayout", 0)));
    client->installEventFilter(this);
    return true;
}

void MainWindow::BuildToolbar()
{
    toolbar = new QToolBar(QStringLiteral("ToolBar"), panes[PANE_LIST]);
    toolbar->setIconSize(TOOLBAR_BUTTON_SIZE);
    toolbar->setMovable(false);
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
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(views)))
        button->setPopupMode(QToolButton::InstantPopup);

    connect(backAction, &QAction::triggered, this, [this] { browser->Back(); });
    connect(forwardAction, &QAction::triggered, this, [this] { browser->Forward(); });
    connect(upAction, &QAction::triggered, this, [this] { browser->Up(); });
}

QAction* MainWindow::AddCommand(const QString& text, const QKeySequence& keys)
{
    auto* action = new QAction(text, this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
}

void MainWindow::BuildCommands()
{
    connect(AddCommand(QStringLiteral("Toggle File Cloak"), QKeySequence(Qt::CTRL | Qt::Key_G)),
            &QAction::triggered, commands, &Commands::ToggleCloak);
    connect(AddCommand(QStringLiteral("Show Info"), QKeySequence(Qt::Key_F1)), &QAction::triggered, this,
            [this] { ShowPage(PAGE_INFO); });
    connect(AddCommand(QStringLiteral("Toggle Skeleton"), QKeySequence(Qt::CTRL | Qt::Key_S)), &QAction::triggered,
            this, [this] { ToggleSwitch(&RenderView::showBones); });
    connect(AddCommand(QStringLiteral("Toggle Wireframe"), QKeySequence(Qt::CTRL | Qt::Key_W)), &QAction::triggered,
            this, [this] { ToggleSwitch(&RenderView::wireframe); });
    findAction = AddCommand(QStringLiteral("Find"), QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(findAction, &QAction::triggered, this, &MainWindow::OpenFindDialog);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("&Key Commands")), &QAction::triggered, this,
            [this] { ShowShortcutsBox(this); });
    connect(help->addAction(QStringLiteral("&About ...")), &QAction::triggered, this, [this] { ShowAboutBox(this); });
}

void MainWindow::ToggleSwitch(bool RenderView::*field)
{
    view->View().*field = !(view->View().*field);
    view->Redraw();
}

ViewSwitches MainWindow::Switches() const
{
    ViewSwitches values = {};
    for (size_t i = 0; i < VIEW_SWITCH_SETTINGS.size(); ++i)
        values[i] = view->View().*VIEW_SWITCH_SETTINGS[i].field;
    return values;
}

bool MainWindow::SelectStartFile(const std::string& folder, const std::string& name)
{
    if (folder.empty() || !browser->SelectPath(folder) || !browser->SelectFile(name))
        return false;
    int kind = browser->PreviewKind(name);
    if (kind == FILE_KIND_IMAGE || kind == FILE_KIND_MODEL || kind == FILE_KIND_MAP)
        ShowPage(PAGE_VIEW);
    return true;
}

void MainWindow::SelectStartPath(const std::string& path)
{
    std::string wanted = path.empty() ? settings.ReadString("LastPath", "") : path;
    if (!wanted.empty()) {
        // A map's pack file given by name opens as its map.
        std::string mapHeader = path.empty() ? path : ModelSourcePath(wanted);
        if (mapHeader != wanted && SelectStartFile(wanted, SplitLast(mapHeader).second))
            return;
        if (browser->SelectPath(wanted))
            return;
        auto [folder, name] = SplitLast(wanted);
        if (SelectStartFile(folder, name))
            return;
        if (!path.empty() && browser->SelectPath(settings.ReadString("LastPath", "")))
            return;
    }
    if (QTreeWidgetItem* home = browser->FirstFixedDrive())
        browser->SelectPath(browser->PathOfItem(home));
}

void MainWindow::Layout(int n)
{
    if (n < 0 || n >= LAYOUT_COUNT)
        n = 0;
    layout = n;
    settings.WriteDword("WindowLayout", static_cast<uint32_t>(n));
    layoutActions[n]->setChecked(true);
    int width = client->width();
    int height = client->height();
    for (int pane = 0; pane < PANE_COUNT; ++pane) {
        const QRectF& fraction = LAYOUT_TABLE[n][pane];
        int left = static_cast<int>(fraction.left() * width);
        int top = static_cast<int>(fraction.top() * height);
        int right = static_cast<int>(fraction.right() * width);
        int bottom = static_cast<int>(fraction.bottom() * height);
        panes[pane]->setGeometry(left, top, right - left, bottom - top);
    }
    QRect listPane = panes[PANE_LIST]->rect();
    toolbar->setGeometry(0, 0, listPane.width(), TOOLBAR_HEIGHT);
    browser->ListWidget()->setGeometry(0, TOOLBAR_HEIGHT, listPane.width(),
                                       std::max(listPane.height() - TOOLBAR_HEIGHT, 0));
    browser->Tree()->setGeometry(panes[PANE_TREE]->rect());
    tabs->setGeometry(panes[PANE_TABS]->rect());
    browser->ApplyColumnWidths();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client && event->type() == QEvent::Resize)
        Layout(layout);
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::ShowPage(int page)
{
    if (tabs != nullptr && tabs->currentIndex() != page)
        tabs->setCurrentIndex(page);
}

void MainWindow::OpenFindDialog()
{
    if (findWindow != nullptr)
        return;
    findWindow = new FindDialog(panes[PANE_LIST]);
    connect(findWindow, &FindDialog::FindNext, this, [this](const QString& text) {
        info->SetPlainText(FindInFolder(browser->currentFolder, text.toStdString()));
    });
    findWindow->show();
}

void MainWindow::Destroy()
{
    if (!created)
        return;
    created = false;
    // A creation that failed half way saves what it made.
    if (browser != nullptr)
        settings.WriteString("LastPath", browser->currentFolder);
    settings.WriteDword("WindowLayout", static_cast<uint32_t>(layout));
    if (view != nullptr) {
        for (const ViewSwitchSetting& setting : VIEW_SWITCH_SETTINGS)
            settings.WriteDword(setting.name, view->View().*setting.field ? 1 : 0);
        view->Shutdown();
    }
    if (browser != nullptr)
        browser->history.Release();
    fileTypes.Release();
    settings.Close();
}
