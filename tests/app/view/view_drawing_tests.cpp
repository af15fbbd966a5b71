// What the view draws for each kind of file, read back from its drawing area.
#include "app/file_browser.h"
#include "app/main_window.h"
#include "app/view_area.h"
#include "app/view_menus.h"
#include "app/view_page.h"
#include "platform/real_file.h"
#include "tests/app/view/view_fixture.h"
#include "tools/fixtures/quake3_map_writer.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace {

using ViewDrawingTest = ViewTest;

const char* const CRATE = "/pack001.vpk/models/sample/crate.mdl";
const char* const SENTRY = "/doom3/base/pak000.pk4/models/md5/characters/sentry/sentry.md5mesh";
const char* const ROOM = "/maps/room.bsp";

} // namespace

TEST_F(ViewDrawingTest, ATextureFillsTheViewAlongItsLongerSideAndKeepsItsProportions)
{
    // The window sizes only steer the shape of the drawing area; the layout set after the start
    // changes it too, so the frame read back decides which branch below applies.
    struct Case {
        int layout;
        QSize window;
    };
    // A drawing area wider than the picture's 2 : 1, and one taller than it.
    const Case cases[] = {{1, QSize(1240, 480)}, {0, QSize(700, 900)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        StartShown(widePicture, c.window);
        Window().Layout(c.layout);
        QImage frame = Frame();
        QRect red = BoundsOfColour(frame, qRgb(255, 0, 0));
        double width = frame.width();
        double height = frame.height();
        ASSERT_FALSE(red.isEmpty());
        // The picture is 256 x 128, so a frame wider than 2 : 1 is limited by its height and
        // others by their width: 1200 x 400 would give 800 x 400, and 600 x 800 would give 600 x
        // 300.
        if (width / height > 2.0) {
            EXPECT_NEAR(red.height(), height, 3);
            EXPECT_NEAR(red.width(), 2.0 * height, 3);
        } else {
            EXPECT_NEAR(red.width(), width, 3);
            EXPECT_NEAR(red.height(), width / 2.0, 3);
        }
        EXPECT_NEAR(red.center().x(), width / 2.0, 2);
        EXPECT_NEAR(red.center().y(), height / 2.0, 2);
        // The screenshot comes after the measurements, because selecting another picture replaces
        // the red one. One layout is enough for it.
        if (c.layout == 0) {
            ASSERT_TRUE(Browser().SelectPath(sample + "/images/png"));
            ASSERT_TRUE(Browser().SelectFile("landscape_rgb.png"));
            SaveScreenshot("view_texture.png");
        }
        // Each case starts the program anew, so this run has to end before the loop reaches
        // StartShown again.
        Stop();
    }
}

TEST_F(ViewDrawingTest, TheCrateIsDrawnTexturedAndALeftDragTurnsIt)
{
    StartShown(sample + CRATE);
    QImage before = Frame();
    // The crate's planks are blue.
    EXPECT_GT(BlueShare(before), 0.2);
    // A turn is a hundredth a pixel against the pointer's horizontal motion, so 30 pixels to the
    // right give -0.3. The 20 pixels down add nothing.
    Drag(Qt::NoModifier, {QPoint(30, 20)});
    EXPECT_FLOAT_EQ(View().angles.x, -0.3f);
    QImage after = Frame();
    EXPECT_GT(DifferentPixels(before, after), before.width() * before.height() / 50);
}

TEST_F(ViewDrawingTest, WireframeChangesThePictureAndCtrlWSwitchesIt)
{
    StartShown(sample + CRATE);
    // Both bounding shapes are switched off before the first frame, so that the comparisons and
    // blue shares concern the crate alone.
    View().showBoundingBox = false;
    View().showBoundingSphere = false;
    QImage solid = Frame();
    QTest::keyClick(&Window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(View().wireframe);
    QImage lines = Frame();
    EXPECT_GT(DifferentPixels(solid, lines), solid.width() * solid.height() / 20);
    // In wireframe the planks are only lines.
    EXPECT_LT(BlueShare(lines), BlueShare(solid) / 2);
    QTest::keyClick(&Window(), Qt::Key_W, Qt::ControlModifier);
    // A second Ctrl+W has to bring back the first picture, which shows that the switch left
    // nothing else changed.
    EXPECT_EQ(DifferentPixels(solid, Frame()), 0);
}

TEST_F(ViewDrawingTest, TheMd5CharacterListsItsAnimationsAndPlaysThem)
{
    StartShown(sample + SENTRY);
    // An action's place in the menu is also the animation's number in the view: entry 0 is the
    // unanimated pose, and triggering entry 2 sets currentAnimation to 2.
    QList<QAction*> animations = Page().Menus()->animationMenu->actions();
    ASSERT_EQ(animations.size(), 3);
    EXPECT_EQ(animations[0]->text().toStdString(), "Base Frame");
    EXPECT_EQ(animations[1]->text().toStdString(), "idle");
    EXPECT_EQ(animations[2]->text().toStdString(), "wave");
    EXPECT_TRUE(animations[0]->isChecked());
    EXPECT_EQ(View().currentAnimation, 0);

    // The view's clock is driven, so that each frame is drawn at the time of its pose.
    DriveClock(1000);
    animations[2]->trigger();
    EXPECT_EQ(View().currentAnimation, 2);
    EXPECT_TRUE(animations[2]->isChecked());
    EXPECT_FALSE(animations[0]->isChecked());
    uint32_t frames = View().Renderer()->skeletons.FrameCount(2);
    ASSERT_GE(frames, 2u);
    // The sample's animations give 24 frames a second.
    auto frameAt = [this](uint32_t frame) {
        // The division rounds down, and the added millisecond carries the time past the start of
        // the frame. Frame 5 starts at 208.33 ms: 208 would still fall in frame 4, while 209 falls
        // in frame 5.
        clockNow = 1000 + frame * 1000 / 24 + 1;
        return Frame();
    };
    // The arm is down at the first frame and raised highest a quarter of the way in.
    QImage first = frameAt(0);
    QImage raised = frameAt(frames / 4);
    EXPECT_GT(DifferentPixels(first, raised), 200);
    // Setting the clock back has to give the first pose again, so the pose follows from the time
    // alone and not from the frames drawn before.
    EXPECT_EQ(DifferentPixels(first, frameAt(0)), 0);
    // The line above left frame 0 on show, so the raised pose is drawn again for the status line
    // to report it. That line counts from 1: frame 6 is written as 7.
    frameAt(frames / 4);
    EXPECT_NE(Page().StatusLine()->text().toStdString().find("animation wave, frame " + std::to_string(frames / 4 + 1)),
              std::string::npos)
        << Page().StatusLine()->text().toStdString();
    // The skeleton is shown with its bones.
    View().showTransforms = true;
    SaveScreenshot("view_model_skeleton.png");
}

TEST_F(ViewDrawingTest, AMapShowsItsPropsAndHidingStaticInstancesRemovesThem)
{
    StartShown(sample + ROOM);
    EXPECT_EQ(View().viewMode, VIEW_MODE_MAP);
    ASSERT_EQ(View().Renderer()->instances.Statics().size(), 5u);
    View().showBoundingSphere = false;
    QImage all = Frame();
    SaveScreenshot("view_map.png");
    Page().Menus()->staticModels->trigger();
    EXPECT_FALSE(View().showStatic);
    QImage withoutProps = Frame();
    EXPECT_GT(DifferentPixels(all, withoutProps), 300);
    // The props are still hidden here, so the pixels that change now belong to the dynamic
    // entities alone.
    Page().Menus()->dynamicEntities->trigger();
    EXPECT_FALSE(View().showDynamic);
    EXPECT_GT(DifferentPixels(withoutProps, Frame()), 50);
    // Triggering both actions a second time undoes them, and the picture has to match the first
    // one with nothing lost.
    Page().Menus()->staticModels->trigger();
    Page().Menus()->dynamicEntities->trigger();
    EXPECT_EQ(DifferentPixels(all, Frame()), 0);
}

TEST_F(ViewDrawingTest, APictureWithAlphaIsDrawnOverALightCheckerAndUseAlphaTurnsItOff)
{
    StartShown(clearPicture);
    QImage frame = Frame();
    // The square picture fills the view's height, centred.
    const int side = std::min(frame.width(), frame.height());
    // In a 600 x 400 frame the side is 400 and the picture covers columns 100 to 499, as QRect's
    // right() is the last column inside.
    const QRect picture((frame.width() - side) / 2, (frame.height() - side) / 2, side, side);
    // Red of alpha 0, blended: the checker's white and light grey squares show through, and
    // only there.
    auto shade = [](QRgb pixel) {
        bool grey = qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
        return !grey ? 0 : (qRed(pixel) >= 253 ? 255 : (std::abs(qRed(pixel) - 204) <= 2 ? 204 : 0));
    };
    // Rows near the top, middle and bottom show that the checker covers the whole picture. Staying
    // 2 pixels inside keeps blended edge pixels out of the counts.
    for (int y : {picture.top() + 2, frame.height() / 2, picture.bottom() - 2}) {
        SCOPED_TRACE(y);
        int white = 0;
        int lightGrey = 0;
        for (int x = picture.left() + 2; x <= picture.right() - 2; ++x) {
            white += shade(frame.pixel(x, y)) == 255 ? 1 : 0;
            lightGrey += shade(frame.pixel(x, y)) == 204 ? 1 : 0;
        }
        // With a side of 400, 396 pixels are looked at: each shade needs more than 133 of them and
        // both together more than 360, which leaves some room for pixels where two squares meet.
        EXPECT_GT(white, side / 3);
        EXPECT_GT(lightGrey, side / 3);
        EXPECT_GT(white + lightGrey, side * 9 / 10);
        // A frame no wider than it is high has no column to the left of the picture, and reading
        // there would be outside the image. The mask drops the alpha byte, so only the colours are
        // compared.
        if (picture.left() > 4)
            EXPECT_EQ(frame.pixel(picture.left() - 4, y) & 0xFFFFFF, View().clearColour & 0xFFFFFF);
    }
    SaveScreenshot("view_texture_alpha.png");

    QPoint centre(frame.width() / 2, frame.height() / 2);
    QAction* useAlpha = Page().Menus()->useAlpha;
    EXPECT_TRUE(useAlpha->isChecked());
    useAlpha->trigger();
    EXPECT_FALSE(useAlpha->isChecked());
    // Without blending, the picture's stored red appears in full although its alpha is 0.
    EXPECT_EQ(Frame().pixel(centre), qRgb(255, 0, 0));
    useAlpha->trigger();
    EXPECT_TRUE(useAlpha->isChecked());
    EXPECT_EQ(Frame().pixel(centre), frame.pixel(centre));
}

TEST_F(ViewDrawingTest, ALostDeviceIsMadeAgainAndShowsPicturesAgain)
{
    StartShown(widePicture);
    QImage before = Frame();
    View().Renderer()->device.MarkLost();
    // Drawing a frame is what sets off the recovery, so this call is needed although its image is
    // dropped.
    Frame();
    EXPECT_EQ(View().recoveries, 1u);
    ASSERT_NE(View().Renderer(), nullptr);
    EXPECT_TRUE(View().Renderer()->device.Attached());
    // The new device has no picture yet; selecting the file again shows it.
    ASSERT_TRUE(Browser().SelectFile("clear.tga"));
    ASSERT_TRUE(Browser().SelectFile("wide.tga"));
    EXPECT_EQ(DifferentPixels(before, Frame()), 0);
}

TEST_F(ViewDrawingTest, TheRightButtonShowsThePopupOfTheMode)
{
    StartShown(sample + CRATE);
    QMenu* shown = nullptr;
    // The timer is set before the click, because a menu that runs its own event loop would hold
    // the click until something closes it. With no popup open, or one that is no QMenu, shown
    // stays null and the comparison fails.
    QTimer::singleShot(200, [&shown] {
        shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (shown != nullptr)
            shown->close();
    });
    QTest::mouseClick(&Area(), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(shown, Page().Menus()->modelMenu);
}

// A model that Assimp reads is shown with the same menus: Half-Life's man.mdl lists its bind
// pose and its sequences, and one of them poses it otherwise.
TEST_F(ViewDrawingTest, AHalfLifeModelListsItsSequencesAndASequencePosesIt)
{
    StartShown("/usr/share/assimp/models/MDL/MDL (HL1)/man.mdl");
    EXPECT_EQ(View().viewMode, VIEW_MODE_MODEL);
    EXPECT_TRUE(Page().StatusLine()->text().startsWith("Quake or Half-Life MDL model: "))
        << Page().StatusLine()->text().toStdString();
    QList<QAction*> animations = Page().Menus()->animationMenu->actions();
    ASSERT_GT(animations.size(), 2);
    EXPECT_EQ(animations[0]->text().toStdString(), "Base Frame");
    QAction* walk = nullptr;
    // The sequence is looked up by name, so the test does not depend on where the model lists it.
    for (QAction* animation : animations) {
        if (animation->text() == "walk")
            walk = animation;
    }
    ASSERT_NE(walk, nullptr);
    DriveClock(1000);
    // Taken before the walk is triggered, so this is the bind pose that the later frame is
    // compared with.
    QImage standing = Frame();
    walk->trigger();
    // Half a second into the sequence, as the clock stood at 1000 when it was triggered.
    clockNow = 1000 + 500;
    EXPECT_GT(DifferentPixels(standing, Frame()), 100);
}

// A Quake 3 map opens in map mode; its status line counts its faces, patches and models.
TEST_F(ViewDrawingTest, AQuake3MapIsShownAsAMap)
{
    std::vector<uint8_t> map = WriteQuake3Map(SampleQuake3Map());
    std::string path = sample + "/baseq3/maps/q3room.bsp";
    // The map is built in memory and written as a real file, whose folder has to exist first.
    std::filesystem::create_directories(sample + "/baseq3/maps");
    ASSERT_TRUE(platform::WriteRealFile(path, map.data(), map.size()));
    StartShown(path);
    EXPECT_EQ(View().viewMode, VIEW_MODE_MAP);
    EXPECT_TRUE(Page().StatusLine()->text().startsWith("Quake 3 BSP map: 2 faces, 1 patch, 1 model"))
        << Page().StatusLine()->text().toStdString();
}
