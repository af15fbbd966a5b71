// Ctrl+T, Ctrl+R and Ctrl+D: the thumbnail caches drawn with the view's renderer.
#include "app/file_browser.h"
#include "app/file_list_model.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "app/view_area.h"
#include "app/view_page.h"
#include "app/window_status.h"
#include "image/thumbnail_cache_file.h"
#include "image/thumbnail_cache_name.h"
#include "platform/message_sink.h"
#include "platform/real_file.h"
#include "tests/app/view/view_fixture.h"
#include "tools/fixtures/libpng_writer.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <regex>

namespace {

// Runs the thumbnail commands by their keys and then looks at the cache files, the list and the
// status bar. The folders in built are the ones whose caches are removed at the end.
class ThumbnailCommandTest : public ViewTest {
protected:
    // Cleaning up here and not in the tests removes the caches even when an assertion ends a test
    // early. A folder whose cache was never written may be listed too, as after the cancelled run.
    void TearDown() override
    {
        for (const std::string& folder : built)
            platform::DeleteRealFile(ThumbnailCacheName(folder));
        ViewTest::TearDown();
    }

    // Starts in a folder with the Info page shown: the drawing area has no context yet.
    void StartIn(const std::string& folder)
    {
        ASSERT_TRUE(Start(folder));
        ShowActive(QSize(1000, 800));
        ASSERT_EQ(Window().Tabs()->currentIndex(), PAGE_INFO);
        // Covers only the starting folder; a test whose command writes caches for other folders
        // has to add those itself.
        built.push_back(folder);
    }

    std::string Message() const { return Window().Status()->Message()->text().toStdString(); }

    // The 64 x 64 picture the list shows for a file.
    QImage ListPicture(const std::string& name) const
    {
        // The picture is taken from the model's decoration, as a view would ask for it, so it
        // changes as soon as the model uses another icon for the row.
        FileListModel* model = Browser().ListModel();
        QModelIndex index = model->index(model->RowOfName(name), LIST_COLUMN_NAME);
        return qvariant_cast<QIcon>(index.data(Qt::DecorationRole)).pixmap(QSize(64, 64)).toImage();
    }

    // Watches the progress window from the first events it dispatches: every status line it
    // shows, and at a step, presses Cancel.
    void WatchProgress(std::vector<std::string>* statuses, int cancelAt)
    {
        // Must be called before the key press, because the command runs to its end inside
        // keyClick. The timer fires once the progress window handles events, when it is the active
        // modal widget. The vector is filled during that time and must outlive it; null records
        // nothing.
        QTimer::singleShot(0, [statuses, cancelAt] {
            auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->windowTitle().toStdString(), "Creating Thumbnail Images");
            QProgressBar* bar = window->findChild<QProgressBar*>();
            // With the window as context, the connection ends when the window is destroyed.
            QObject::connect(bar, &QProgressBar::valueChanged, window, [window, statuses, cancelAt](int value) {
                if (statuses != nullptr)
                    statuses->push_back(window->findChildren<QLabel*>().first()->text().toStdString());
                // The click comes from within the progress bar's own signal, so the step at which
                // the work is cancelled does not depend on timing.
                if (value == cancelAt)
                    window->findChild<QPushButton*>()->click();
            });
        });
    }

    std::vector<std::string> built;
};

} // namespace

TEST_F(ThumbnailCommandTest, CtrlTWritesTheFoldersCacheAndCtrlDDeletesIt)
{
    const std::string walls = sample + "/materials/walls";
    StartIn(walls);
    ASSERT_EQ(Browser().listViewMode, LIST_MODE_THUMBNAILS);
    // The picture before there is a cache, kept to check that the list returns to it once the
    // cache is deleted.
    const QImage typePicture = ListPicture("brick.vtf");
    QTest::keyClick(&Window(), Qt::Key_T, Qt::ControlModifier);
    std::optional<ThumbnailCache> cache = LoadThumbnailCache(walls);
    ASSERT_TRUE(cache.has_value());
    EXPECT_EQ(cache->names, (std::vector<std::string>{"brick.vtf", "paint.vtf", "plaster.vtf", "stone.vtf"}));
    EXPECT_EQ(Message(), "4 thumbnails in 1 cache file, 0 failed");
    // The page shown before stays; the view shows nothing of what was drawn.
    EXPECT_EQ(Window().Tabs()->currentIndex(), PAGE_INFO);
    EXPECT_EQ(View().currentModel, -1);
    // A thumbnail shows the texture, not only the thumbnail background.
    std::array<uint32_t, THUMBNAIL_PIXELS> pixels = ThumbnailPixels(cache->records.front());
    // Index 32 * 64 + 32 = 2080 is row 32, column 32, the middle of the 64 x 64 pixels. The mask
    // drops the top byte and leaves the three colour bytes to compare with the background.
    EXPECT_NE(pixels[32 * 64 + 32] & 0x00FFFFFFu, 0x00CECECEu);
    // The list shows the thumbnails at once.
    QImage shown = ListPicture("brick.vtf");
    ASSERT_EQ(shown.size(), QSize(64, 64));
    // The list and the cache file must agree on the colour, which shows that the list draws the
    // new thumbnail and not some other picture.
    EXPECT_EQ(shown.pixel(32, 32) & 0x00FFFFFFu, pixels[32 * 64 + 32] & 0x00FFFFFFu);

    // Without a window manager the window is made active again after the progress window.
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    QTest::keyClick(&Window(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(platform::IsFile(ThumbnailCacheName(walls)));
    EXPECT_EQ(Message(), "The thumbnail cache of " + walls + " is deleted");
    EXPECT_EQ(ListPicture("brick.vtf"), typePicture);
    // A second press finds nothing to delete and must say so, not report another deletion.
    QTest::keyClick(&Window(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(Message(), walls + " has no thumbnail cache");
}

TEST_F(ThumbnailCommandTest, AModelInsideAPackFileIsDrawnInTheMiddleOfItsThumbnail)
{
    const std::string models = sample + "/pack001.vpk/models/sample";
    StartIn(models);
    QTest::keyClick(&Window(), Qt::Key_T, Qt::ControlModifier);
    std::optional<ThumbnailCache> cache = LoadThumbnailCache(models);
    ASSERT_TRUE(cache.has_value());
    ASSERT_EQ(cache->names, std::vector<std::string>{"crate.mdl"});
    std::array<uint32_t, THUMBNAIL_PIXELS> pixels = ThumbnailPixels(cache->records.front());
    // Pixel 0 is a corner and must still be background while the middle is not. Together they show
    // that the model is drawn, centred and not filling the picture.
    EXPECT_EQ(pixels[0] & 0x00FFFFFFu, 0x00CECECEu) << "the crate is narrower than the thumbnail";
    EXPECT_NE(pixels[32 * 64 + 32] & 0x00FFFFFFu, 0x00CECECEu);
}

TEST_F(ThumbnailCommandTest, FilesThatDrawNothingAreListedWithTheirReasonsWithoutAMessageBoxEach)
{
    // One picture too large to draw and one broken texture, so that two different readers have to
    // give a reason.
    data.Write("pictures/huge.png", WriteFlatGreyPng(30000));
    data.Write("pictures/broken.vtf", Bytes("VTF\0 not really"));
    std::vector<std::string> messages;
    // Catches what would otherwise appear as message boxes. The sink refers to the local vector,
    // so it is taken away again as soon as the command has ended.
    platform::SetMessageSink([&messages](const char*, const char* text) { messages.emplace_back(text); });
    StartIn(data / "pictures");
    QTest::keyClick(&Window(), Qt::Key_T, Qt::ControlModifier);
    platform::SetMessageSink({});
    // The text after << is evaluated only if the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(messages.empty()) << messages.front();
    // The cache file is written and counted even though both of its files failed.
    EXPECT_EQ(Message(), "0 thumbnails in 1 cache file, 2 failed");
    std::string report = Window().Info()->toPlainText().toStdString();
    EXPECT_NE(report.find(data / "pictures/huge.png: the picture is 30000 x 30000 pixels"), std::string::npos) << report;
    EXPECT_NE(report.find(data / "pictures/broken.vtf: VTF: "), std::string::npos) << report;
}

TEST_F(ThumbnailCommandTest, CancelLeavesNoPartialCache)
{
    const std::string decals = sample + "/materials/decals";
    StartIn(decals);
    // Cancels when the bar reaches 1, with the work already begun, so there is a cache in progress
    // to delete.
    WatchProgress(nullptr, 1);
    QTest::keyClick(&Window(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(platform::IsFile(ThumbnailCacheName(decals)));
    EXPECT_EQ(Message(), "0 thumbnails in 0 cache files, 0 failed; cancelled, the cache being written was deleted");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ThumbnailCommandTest, CtrlRBuildsEveryRealFolderBelowButEntersNoPackFile)
{
    const std::string materials = sample + "/materials";
    StartIn(materials);
    // The command writes a cache for each of these folders, so all five are noted for TearDown
    // beside the starting folder.
    for (const char* below : {"decals", "models", "normals", "sky", "walls"})
        built.push_back(materials + "/" + below);
    std::vector<std::string> statuses;
    WatchProgress(&statuses, -1);
    QTest::keyClick(&Window(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_FALSE(statuses.empty());
    // Six directories are the starting folder and the five below it. Number 1 never shows a step,
    // because the starting folder holds no files to draw.
    for (const std::string& status : statuses)
        EXPECT_TRUE(std::regex_match(status, std::regex("Directory [2-6] of 6"))) << status;
    for (const char* below : {"decals", "models", "normals", "sky", "walls"})
        EXPECT_TRUE(LoadThumbnailCache(materials + "/" + below).has_value()) << below;
    EXPECT_EQ(Message(), "12 thumbnails in 5 cache files, 0 failed");
    // The folder itself holds only folders: it gets no cache.
    EXPECT_FALSE(platform::IsFile(ThumbnailCacheName(materials)));

    // From the game's folder, its pack files are not entered.
    Stop();
    StartIn(sample + "/materials/sky");
    ASSERT_TRUE(Browser().SelectPath(sample));
    built.push_back(sample);
    QTest::keyClick(&Window(), Qt::Key_R, Qt::ControlModifier);
    // No cache may exist for a folder inside the pack file, while the real folder images/png must
    // have one. The second check proves that the command ran at all.
    EXPECT_FALSE(platform::IsFile(ThumbnailCacheName(sample + "/pack001.vpk/materials/models/props")));
    EXPECT_TRUE(platform::IsFile(ThumbnailCacheName(sample + "/images/png")));
    built.push_back(sample + "/images/png");
}
