// Selecting a picture, model or map previews it: the view's mode, stores, status line and
// menus. Nothing here draws, so the tests run on the offscreen platform.
#include "app/file_browser.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "app/view_menus.h"
#include "app/view_page.h"
#include "tests/app/program_fixture.h"
#include "tools/fixtures/bsp_map_writer.h"
#include "tools/fixtures/md5_writer.h"
#include "tools/fixtures/mdl_writer.h"
#include "tools/fixtures/png_writer.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

namespace {

// Paths are relative to the sample folder; an archive's name appears in them like a folder's.
const char* const CRATE = "/pack001.vpk/models/sample/crate.mdl";
const char* const SENTRY = "/doom3/base/pak000.pk4/models/md5/characters/sentry/sentry.md5mesh";
const char* const ROOM = "/maps/room.bsp";

// Every test gets its own sample folder. The tests add files of their own below it by writing to
// data under "sample/", before Start.
class PreviewTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, then the sample; starting the program is left to the tests,
        // so they can still add files.
        ProgramTest::SetUp();
        sample = WriteSample();
    }

    // The page is looked up from the window at each call, so tests that stop and start the program
    // in a loop always reach the current one.
    ViewPage& Page() const { return *Window().View(); }
    RenderView& View() const { return Page().View(); }
    std::string Status() const { return Page().StatusLine()->text().toStdString(); }

    // Gives the items in menu order with their & marks kept and a separator as "-". Hidden items
    // are included, so visibility has to be checked apart.
    static std::vector<std::string> Texts(const QMenu* menu)
    {
        std::vector<std::string> texts;
        for (const QAction* item : menu->actions())
            texts.push_back(item->isSeparator() ? "-" : item->text().toStdString());
        return texts;
    }

    std::string sample;
};

} // namespace

TEST_F(PreviewTest, AFileGivenAtStartIsShownInTheViewPageWithItsStatus)
{
    data.Write("sample/pictures/wide.tga", SolidTga(256, 128, {0, 0, 255, 255}));
    // A Targa header's second byte is its colour-map type. Here that is the letter 'o', whose code
    // is 111, the number in the expected message.
    data.Write("sample/pictures/broken.tga", Bytes("not a picture at all"));
    // With no bytes at all, the loader stops at the missing signature.
    data.Write("sample/pictures/empty.dds", {});
    data.Write("sample/models/broken.mdl", Bytes("IDST and nothing else"));
    struct Case {
        std::string path;
        int32_t mode;
        std::string status;
    };
    // A 64 x 64 picture halves down to 1 x 1 in seven steps of size, 64, 32, 16, 8, 4, 2 and 1,
    // hence "mip 0 of 7". A file that fails is expected in texture mode, even when it is a model.
    const Case cases[] = {
        {"/pictures/wide.tga", VIEW_MODE_TEXTURE, "Targa image, PF_ARGB8888, 256 x 128"},
        {"/materials/walls/brick.vtf", VIEW_MODE_TEXTURE, "VTF image, PF_DXT1, 64 x 64; mip 0 of 7, 64 x 64"},
        {CRATE, VIEW_MODE_MODEL, "Bloodlines MDL model: 1 mesh, 24 vertices, 12 triangles"},
        {SENTRY, VIEW_MODE_MODEL,
         "Doom 3 md5mesh model: 1 mesh, 120 vertices, 60 triangles; animation Base Frame, frame 1 of 1"},
        // The sample names two tool materials it does not hold; the map loads without them.
        {ROOM, VIEW_MODE_MAP,
         "Source BSP map, version 17: 6 faces, 5 props, 2 entity models; warning: tools/toolsskybox: no material "
         "tools/toolsskybox.vmt under the roots (and 1 more on the Info page)"},
        // Pictures of WAD files, a Doom sprite and flat in the colours of their WAD's PLAYPAL.
        {"/doom/sample.wad/sprites/SAMPA1.dpic", VIEW_MODE_TEXTURE, "Doom picture image, PF_ARGB8888, 16 x 16"},
        {"/doom/sample.wad/flats/SAMPFLAT.flat", VIEW_MODE_TEXTURE, "Doom flat image, PF_XRGB8888, 64 x 64"},
        {"/valve/halflife.wad/{SAMPLEFENCE.mip", VIEW_MODE_TEXTURE, "Half-Life miptex image, PF_ARGB8888, 32 x 32"},
        {"/pictures/broken.tga", VIEW_MODE_TEXTURE, "broken.tga cannot be shown: the picture cannot be decoded (Targa colour-map type 111 is not read)"},
        {"/pictures/empty.dds", VIEW_MODE_TEXTURE, "empty.dds cannot be shown: the file cannot be read (DDS: the file does not start with \"DDS \")"},
        // Too short for Bloodlines, the file goes to Assimp, which says why it refuses it.
        {"/models/broken.mdl", VIEW_MODE_TEXTURE, "broken.mdl cannot be shown: the model cannot be loaded (Assimp: MDL File is too small.)"},
    };
    // Each case has a program run to itself, so no model or picture of an earlier case can make a
    // later one pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(Start(sample + c.path));
        EXPECT_EQ(Window().Tabs()->currentIndex(), PAGE_VIEW);
        EXPECT_EQ(View().viewMode, c.mode);
        EXPECT_EQ(Status(), c.status);
        // Only the model and map modes have a current model; pictures and failed loads leave it at
        // -1.
        EXPECT_EQ(View().currentModel != -1, c.mode != VIEW_MODE_TEXTURE);
        Stop();
    }
}

TEST_F(PreviewTest, AFileThatCannotBeShownSaysWhyInTheStatusLineAndTheInfoPage)
{
    // Only the mdl part of what the writer returns is stored, so the model's companion files are
    // absent.
    data.Write("sample/models/lonely.mdl", WriteMdl(CrateFixture()).mdl);
    PngFixture png;
    png.width = 16;
    png.height = 16;
    // Each of the 16 rows holds 48 bytes, three for each of its 16 pixels.
    png.rows.assign(16, std::vector<uint8_t>(48, 200));
    std::vector<uint8_t> cut = WritePng(png);
    // Half of the file keeps the signature, so it is still taken for a PNG, but its data ends too
    // early.
    cut.resize(cut.size() / 2);
    data.Write("sample/pictures/cut.png", cut);
    struct Case {
        const char* path;
        std::string status; // up to the loader's reason, which follows
    };
    const Case cases[] = {
        {"/models/lonely.mdl", "lonely.mdl cannot be shown: the model cannot be loaded (no .dx80.vtx companion beside "},
        {"/pictures/cut.png", "cut.png cannot be shown: the picture cannot be decoded (PNG: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(Start(sample + c.path));
        // Only the start is compared, because the loader's reason that follows can vary, for
        // instance with the temporary folder's path.
        EXPECT_EQ(Status().substr(0, c.status.size()), c.status) << Status();
        // The closing bracket shows that the reason was not cut off.
        EXPECT_EQ(Status().back(), ')');
        // On failure the Info page holds the status line's text and nothing more.
        EXPECT_EQ(Window().Info()->toPlainText().toStdString(), Status() + "\n");
        Stop();
    }
}

TEST_F(PreviewTest, AModelThatLoadsWithAWarningShowsItAfterTheCounts)
{
    // The same bytes in another folder: the map still loads, and only its place gives rise to the
    // warning.
    data.Write("sample/elsewhere/room.bsp", ReadBytes(sample + ROOM));
    ASSERT_TRUE(Start(sample + "/elsewhere/room.bsp"));
    EXPECT_EQ(View().viewMode, VIEW_MODE_MAP);
    const std::string counts = "Source BSP map, version 17: ";
    EXPECT_EQ(Status().substr(0, counts.size()), counts) << Status();
    // Finding the text behind "; " shows that the warning was joined on after the counts, not put
    // in their place.
    EXPECT_NE(Status().find("; warning: the map lies below no \"maps\" folder"), std::string::npos) << Status();
}

TEST_F(PreviewTest, AModelWithManyWarningsShowsTheFirstInTheStatusLineAndTenOnTheInfoPage)
{
    Md5MeshFixture mesh;
    mesh.joints = {{"root"}};
    mesh.jointLines.assign(12, "\t\"bad\" -1 ( 0 0 0 )");
    data.Write("sample/models/joints.md5mesh", WriteMd5Mesh(mesh));
    ASSERT_TRUE(Start(sample + "/models/joints.md5mesh"));
    const std::string joint = ": a joint needs a name, a parent and six numbers";
    const std::string counts = "Doom 3 md5mesh model: 0 meshes, 0 vertices, 0 triangles";
    // Cuts off any animation part before comparing; without one, find gives npos and the whole
    // text is compared. One warning is shown, so 11 of the 12 remain.
    EXPECT_EQ(Status().substr(0, Status().find("; animation")),
              counts + "; warning: line 9" + joint + " (and 11 more on the Info page)");
    std::string info = counts + "\n";
    for (int line = 9; line <= 18; ++line)
        info += "warning: line " + std::to_string(line) + joint + "\n";
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), info + "warning: and 2 more\n");
}

TEST_F(PreviewTest, APictureLeavesNoModelAndAFailingOneNoPicture)
{
    // It starts like a VTF file but has too little behind that to be read.
    data.Write("sample/materials/walls/broken.vtf", Bytes("VTF\0 cut short"));
    ASSERT_TRUE(Start(sample + CRATE));
    // The stores belong to the running view, so this reference stays good across the selections
    // below, which happen within one run.
    RendererStores& stores = *View().Renderer();
    ASSERT_TRUE(stores.models.Get(0)->InUse());
    ASSERT_TRUE(Browser().SelectPath(sample + "/materials/walls"));
    ASSERT_TRUE(Browser().SelectFile("stone.vtf"));
    EXPECT_EQ(View().currentModel, -1);
    // Resetting the current model is not enough: its slot in the store must be given back too.
    EXPECT_FALSE(stores.models.Get(0)->InUse());
    // The picture is shown through one preview material. Its index is kept to look at the same
    // material after the failed load, when its first stage must no longer name the earlier
    // picture.
    int32_t material = Page().Preview().materialIndex;
    EXPECT_GT(stores.materials.StageTexture(material, 0), 0);
    ASSERT_TRUE(Browser().SelectFile("broken.vtf"));
    EXPECT_LE(stores.materials.StageTexture(material, 0), 0);
}

TEST_F(PreviewTest, TheAnimationMenuListsTheSkeletonsAnimationsAndPicksOne)
{
    ASSERT_TRUE(Start(sample + ROOM));
    ViewMenus& menus = *Page().Menus();
    // Before any model the submenu holds its placeholder; a map leaves it alone.
    EXPECT_EQ(Texts(menus.animationMenu), (std::vector<std::string>{"Sequence Menu"}));
    ASSERT_TRUE(Browser().SelectPath(sample + "/doom3/base/pak000.pk4/models/md5/characters/sentry"));
    ASSERT_TRUE(Browser().SelectFile("sentry.md5mesh"));
    // "Base Frame" takes entry 0 and the file's animations follow, so a menu position equals the
    // view's currentAnimation: idle is 1.
    EXPECT_EQ(Texts(menus.animationMenu), (std::vector<std::string>{"Base Frame", "idle", "wave"}));
    EXPECT_TRUE(menus.animationMenu->actions()[0]->isChecked());
    EXPECT_EQ(View().currentAnimation, 0);
    menus.animationMenu->actions()[1]->trigger();
    EXPECT_EQ(View().currentAnimation, 1);
    // From the first semicolon on, the status holds the animation part; choosing an entry has to
    // rewrite it and start at the first frame.
    EXPECT_EQ(Status().substr(Status().find(';')), "; animation idle, frame 1 of 8");
    // A model without a skeleton empties it and plays nothing.
    ASSERT_TRUE(Browser().SelectPath(sample + "/pack001.vpk/models/sample"));
    ASSERT_TRUE(Browser().SelectFile("crate.mdl"));
    EXPECT_TRUE(menus.animationMenu->actions().isEmpty());
    EXPECT_EQ(View().currentAnimation, -1);
}

TEST_F(PreviewTest, EachModeHasItsPopupAndItsItemsSwitchTheView)
{
    ASSERT_TRUE(Start(sample + "/materials/walls/brick.vtf"));
    ViewMenus& menus = *Page().Menus();
    // Prepare picks the popup for the view's present mode and brings its items up to date, so it
    // is called again after each change of file.
    EXPECT_EQ(menus.Prepare(), menus.textureMenu);
    // Both submenus are listed although one is hidden, since Texts does not look at visibility.
    EXPECT_EQ(Texts(menus.textureMenu), (std::vector<std::string>{"Use Alpha", "&Mip Level", "&Frame"}));
    // The brick has mip levels but one frame.
    EXPECT_TRUE(menus.mipMenu->menuAction()->isVisible());
    EXPECT_FALSE(menus.frameMenu->menuAction()->isVisible());
    const Material* preview = View().Renderer()->materials.Get(Page().Preview().materialIndex);
    ASSERT_NE(preview, nullptr);
    // Blending starts switched on; the menu item has to change the flag on the material itself,
    // not just its own check mark.
    EXPECT_NE(preview->flags & MAT_ALPHA_BLEND, 0);
    menus.useAlpha->trigger();
    EXPECT_EQ(preview->flags & MAT_ALPHA_BLEND, 0);
    EXPECT_FALSE(menus.useAlpha->isChecked());

    ASSERT_TRUE(Browser().SelectPath(sample + "/pack001.vpk/models/sample"));
    ASSERT_TRUE(Browser().SelectFile("crate.mdl"));
    EXPECT_EQ(menus.Prepare(), menus.modelMenu);
    EXPECT_EQ(Texts(menus.modelMenu), (std::vector<std::string>{"&Animation", "S&keleton", "Bounding &Sphere",
                                                                  "Bounding &Box", "&Wireframe", "&Translucent"}));
    // The last entry, "&Translucent", is present but cannot be chosen.
    EXPECT_FALSE(menus.modelMenu->actions().back()->isEnabled());
    EXPECT_EQ(Texts(menus.modelMenu->actions()[1]->menu()),
              (std::vector<std::string>{"Show &Transforms", "Show &Bones", "Show &Unused Bones"}));
    // The check marks follow the switches, whoever changed them.
    View().wireframe = true;
    menus.Prepare();
    EXPECT_TRUE(menus.wireframe->isChecked());
    EXPECT_TRUE(menus.boundingBox->isChecked());
    menus.boundingBox->trigger();
    EXPECT_FALSE(View().showBoundingBox);
    menus.boundingSphere->trigger();
    EXPECT_FALSE(View().showBoundingSphere);
    menus.showTransforms->trigger();
    EXPECT_TRUE(View().showTransforms);
    // Hiding the bones greys the unused bones, whose switch keeps its value.
    menus.showUnusedBones->trigger();
    EXPECT_TRUE(View().showUnusedBones);
    menus.showBones->trigger();
    EXPECT_FALSE(View().showBones);
    EXPECT_FALSE(menus.showUnusedBones->isEnabled());
    EXPECT_TRUE(View().showUnusedBones);
    menus.Prepare();
    EXPECT_FALSE(menus.showUnusedBones->isEnabled());
    menus.showBones->trigger();
    EXPECT_TRUE(menus.showUnusedBones->isEnabled());
    // The box and the sphere were switched off above, which leaves these three. The wireframe is
    // still on here, yet it adds no bit to the flags.
    EXPECT_EQ(View().FrameFlags(), FRAME_TRANSFORMS | FRAME_BONES | FRAME_UNUSED_BONES);

    // The map's path is opened like a folder, and the map itself is the room.blm listed in it.
    ASSERT_TRUE(Browser().SelectPath(sample + ROOM));
    ASSERT_TRUE(Browser().SelectFile("room.blm"));
    EXPECT_EQ(menus.Prepare(), menus.mapMenu);
    EXPECT_EQ(Texts(menus.mapMenu), (std::vector<std::string>{"&Static Models", "&Dynamic Entites", "Show &Transforms",
                                                                "Show Trigger &Boxes", "&Wireframe"}));
    EXPECT_FALSE(menus.mapMenu->actions()[3]->isEnabled());
    // Wireframe and transforms are the model menu's switches too.
    EXPECT_TRUE(menus.mapWireframe->isChecked());
    EXPECT_TRUE(menus.mapTransforms->isChecked());
    // Shared state in the other direction: a trigger in the map menu turns off the wireframe that
    // was set during model mode.
    menus.mapWireframe->trigger();
    EXPECT_FALSE(View().wireframe);
    EXPECT_TRUE(menus.staticModels->isChecked());
    menus.staticModels->trigger();
    menus.dynamicEntities->trigger();
    // The mask keeps the two hide bits, as flags left on from the model part are still set. The
    // menu items say "show" while the bits say "hide", so unchecking an item sets its bit.
    EXPECT_EQ(View().FrameFlags() & (FRAME_HIDE_STATIC | FRAME_HIDE_DYNAMIC), FRAME_HIDE_STATIC | FRAME_HIDE_DYNAMIC);
}

TEST_F(PreviewTest, ALargeMapLoadsUnderTheBusyCursorWithItsProgressWindow)
{
    BspMapContent content;
    content.version = BSP_MAP_VERSION_17;
    content.faces = BspRoomFaces({-256, -256, 0}, {256, 256, 128}, {"floor", "ceiling", "a", "b", "c", "d"});
    content.propModels = {"models/props/missing.mdl"};
    // 250 props are enough to bring up the progress window, while the sample room with its 5 loads
    // without one.
    content.props.resize(250);
    data.Write("sample/maps/large.bsp", WriteBspMap(content));
    // Starts on the folder, so that the map is not loaded before the probe is in place.
    ASSERT_TRUE(Start(sample + "/maps"));
    ASSERT_TRUE(Browser().SelectPath(sample + "/maps/large.bsp"));

    std::string title;
    std::string item;
    bool busy = false;
    // Runs while the window is given its moment to appear, before the load.
    QTimer probe;
    probe.setSingleShot(true);
    // The lambda writes to the locals above by reference; they are declared before the timer and
    // so outlive it.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog != nullptr && dialog->isVisible()) {
                title = dialog->windowTitle().toStdString();
                // The texts are joined into one string, so the checks below do not depend on which
                // label holds what.
                for (const QLabel* label : dialog->findChildren<QLabel*>())
                    item += label->text().toStdString() + "|";
            }
        }
        busy = QApplication::overrideCursor() != nullptr &&
               QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    });
    // A timer of 0 ms fires as soon as events are processed. That happens inside SelectFile, which
    // returns only after the load, so nothing after the call could see the window.
    probe.start(0);
    ASSERT_TRUE(Browser().SelectFile("large.blm"));
    EXPECT_EQ(title, "Loading Map");
    EXPECT_NE(item.find("6 faces, 250 props"), std::string::npos) << item;
    EXPECT_NE(item.find("large.blm"), std::string::npos) << item;
    EXPECT_TRUE(busy);
    EXPECT_EQ(View().viewMode, VIEW_MODE_MAP);
    // Each prop gets its instance even though the model they name is not in the sample.
    EXPECT_EQ(View().Renderer()->instances.Statics().size(), 250u);
    // The busy cursor must be taken back once the load is over.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The window is gone once the map is loaded.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QDialog*>(widget) != nullptr && widget->isVisible());
    // The sample's small map loads without it.
    ASSERT_TRUE(Browser().SelectPath(sample + ROOM));
    title.clear();
    probe.start(0);
    ASSERT_TRUE(Browser().SelectFile("room.blm"));
    EXPECT_TRUE(title.empty());
    // The timer is still waiting, so no events were processed during the load; the empty title
    // alone could also mean that the probe ran and found no window.
    EXPECT_TRUE(probe.isActive());
}
