// The mip levels and frames of a VTF file, chosen in the texture menu.
#include "app/file_browser.h"
#include "app/view_menus.h"
#include "app/view_page.h"
#include "tests/app/view/view_fixture.h"
#include "tools/fixtures/vtf_writer.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace {

using ViewSurfaceTest = ViewTest;

// Takes the colour from bits 16 to 23, 8 to 15 and 0 to 7 and drops the alpha of the fixture's
// pixel; qRgb sets alpha to 255. 0x80102030 gives red 0x10, green 0x20, blue 0x30, opaque.
QRgb RgbOf(uint32_t pixel)
{
    return qRgb((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// Gives the labels in menu order, so a comparison checks the order of the items as well as their
// words.
std::vector<std::string> Texts(const QMenu* menu)
{
    std::vector<std::string> texts;
    for (const QAction* item : menu->actions())
        texts.push_back(item->text().toStdString());
    return texts;
}

} // namespace

TEST_F(ViewSurfaceTest, AVtfWithMipsAndFramesListsThemAndTheStatusLineNamesTheOneShown)
{
    VtfFixture fixture;
    fixture.width = 64;
    fixture.height = 64;
    // Seven levels are the full chain of a 64 pixel square: 64, 32, 16, 8, 4, 2, 1. The payload
    // below must be made with the same size, levels and frames as the header states.
    fixture.mipCount = 7;
    fixture.frames = 2;
    fixture.payload = VtfFixtureSurfaces(64, 64, 7, 2);
    StartShown(data.Write("sample/pictures/levels.vtf", WriteVtf(fixture)));
    const ViewMenus& menus = *Page().Menus();
    EXPECT_TRUE(menus.mipMenu->menuAction()->isVisible());
    EXPECT_TRUE(menus.frameMenu->menuAction()->isVisible());
    // An item's place in the menu is its mip level, which the cases below rely on when they pick
    // actions by index.
    EXPECT_EQ(Texts(menus.mipMenu), (std::vector<std::string>{"0: 64 x 64", "1: 32 x 32", "2: 16 x 16", "3: 8 x 8",
                                                              "4: 4 x 4", "5: 2 x 2", "6: 1 x 1"}));
    EXPECT_EQ(Texts(menus.frameMenu), (std::vector<std::string>{"Frame 0", "Frame 1"}));
    EXPECT_TRUE(menus.mipMenu->actions()[0]->isChecked());
    EXPECT_TRUE(menus.frameMenu->actions()[0]->isChecked());
    const std::string status = "VTF image, PF_ARGB8888, 64 x 64; ";
    EXPECT_EQ(Page().StatusLine()->text().toStdString(), status + "mip 0 of 7, frame 0 of 2, 64 x 64");

    struct Case {
        QAction* item;
        uint32_t mip;
        uint32_t layer;
        const char* where;
    };
    // The rows build on each other and must keep their order. The first picks mip 2, the second
    // changes the frame alone and expects mip 2 to stay, and the last two change the mip and
    // expect frame 1 to stay.
    const Case cases[] = {
        {menus.mipMenu->actions()[2], 2, 0, "mip 2 of 7, frame 0 of 2, 16 x 16"},
        {menus.frameMenu->actions()[1], 2, 1, "mip 2 of 7, frame 1 of 2, 16 x 16"},
        {menus.mipMenu->actions()[6], 6, 1, "mip 6 of 7, frame 1 of 2, 1 x 1"},
        {menus.mipMenu->actions()[0], 0, 1, "mip 0 of 7, frame 1 of 2, 64 x 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        c.item->trigger();
        EXPECT_TRUE(c.item->isChecked());
        EXPECT_EQ(Page().StatusLine()->text().toStdString(), status + c.where);
        // Each surface is fitted to the view, whatever its size.
        QImage frame = Frame();
        // The expected colour is worked out from the mip and the layer, so the frame shows which
        // surface was drawn, not just that the label changed.
        QRect shown = BoundsOfColour(frame, RgbOf(VtfFixtureSurfacePixel(c.mip, c.layer)));
        EXPECT_EQ(frame.pixel(frame.width() / 2, frame.height() / 2),
                  RgbOf(VtfFixtureSurfacePixel(c.mip, c.layer)) | 0xFF000000u);
        // The surfaces are square, so a fitted one fills the shorter side of the view, even the
        // one of 1 x 1. Three pixels are allowed for rounding at the edges.
        EXPECT_NEAR(shown.height(), std::min(frame.width(), frame.height()), 3);
    }

    // A picture of one surface hides both submenus; the file again starts at its largest level.
    ASSERT_TRUE(Browser().SelectFile("wide.tga"));
    EXPECT_FALSE(menus.mipMenu->menuAction()->isVisible());
    EXPECT_FALSE(menus.frameMenu->menuAction()->isVisible());
    EXPECT_EQ(Page().StatusLine()->text().toStdString(), "Targa image, PF_ARGB8888, 256 x 128");
    // The last case left frame 1 selected, so frame 0 here proves that the choice was reset and
    // not carried over.
    ASSERT_TRUE(Browser().SelectFile("levels.vtf"));
    EXPECT_TRUE(menus.mipMenu->actions()[0]->isChecked());
    EXPECT_EQ(Page().StatusLine()->text().toStdString(), status + "mip 0 of 7, frame 0 of 2, 64 x 64");
    QImage frame = Frame();
    EXPECT_EQ(frame.pixel(frame.width() / 2, frame.height() / 2), RgbOf(VtfFixtureSurfacePixel(0, 0)) | 0xFF000000u);
}
