#include "app/about_box.h"
#include "app/file_browser.h"
#include "app/find_dialog.h"
#include "app/find_in_folder.h"
#include "app/info_pane.h"
#include "app/main_window.h"
#include "app/progress_dialog.h"
#include "app/shortcuts_box.h"
#include "tests/app/program_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <regex>

namespace {

// The texts of the labels of the modal dialog that a call opens, which is then closed.
std::vector<std::string> LabelsOfModalDialog(const std::function<void()>& open, std::string* title)
{
    std::vector<std::string> labels;
    QTimer::singleShot(0, [&labels, title] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        *title = dialog->windowTitle().toStdString();
        for (QLabel* label : dialog->findChildren<QLabel*>())
            labels.push_back(label->text().toStdString());
        dialog->accept();
    });
    open();
    return labels;
}

using FindDialogTest = ProgramTest;

} // namespace

TEST(AboutBoxTest, ShowsTheVersionTheSourceSizeAndTheBuildDate)
{
    std::array<std::string, 4> lines = AboutLines();
    EXPECT_EQ(lines[0], "Vaultpeek Version 3.2");
    EXPECT_FALSE(lines[1].empty());
    EXPECT_EQ(lines[2], "Source 44,622 Lines.");
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(Compiled On [A-Z][a-z]{2} [ 0-9]\d \d{4} At \d\d:\d\d:\d\d)")))
        << lines[3];

    std::string title;
    std::vector<std::string> shown = LabelsOfModalDialog([] { ShowAboutBox(nullptr); }, &title);
    EXPECT_EQ(title, "About Vaultpeek");
    EXPECT_EQ(shown, std::vector<std::string>(lines.begin(), lines.end()));
}

TEST(ShortcutsBoxTest, ListsTheKeyCommands)
{
    const std::string expected = "'Ctrl D' Delete thumbnail cache for current directory.\n\n"
                                 "'Ctrl F' Find files by name in the current directory.\n\n"
                                 "'Ctrl G' Toggle file cloak on / off.\n\n"
                                 "'Ctrl O' Open a pack file or directory.\n\n"
                                 "'Ctrl R' Generate thumbnail images recursive.\n\n"
                                 "'Ctrl S' Toggle skeleton view on / off.\n\n"
                                 "'Ctrl T' Generate thumbnail images for current directory.\n\n"
                                 "'Ctrl W' Toggle wireframe mode on / off.\n\n"
                                 "'F1' Show the Info page.\n\n"
                                 "'F5' Read the current directory and its tree branch again.\n\n"
                                 "'Alt Left' Back to the previous directory.\n\n"
                                 "'Alt Right' Forward to the next directory.\n\n"
                                 "'Backspace' Up to the parent directory.";
    EXPECT_EQ(ShortcutsText(), expected);
    std::string title;
    EXPECT_EQ(LabelsOfModalDialog([] { ShowShortcutsBox(nullptr); }, &title), std::vector<std::string>{expected});
    EXPECT_EQ(title, "Keyboard Shortcuts");
}

TEST(ProgressDialogTest, CancelIsOfferedOnlyWhenAsked)
{
    for (bool allowCancel : {false, true}) {
        ProgressDialog progress;
        progress.Open(nullptr, "Build Thumbnails", allowCancel);
        progress.SetRange(0, 3);
        progress.SetPosition(0);
        progress.SetStep(1);
        progress.SetStatusText("Textures");
        progress.SetItemText("a.vtf");
        progress.Step();
        progress.Step();
        EXPECT_EQ(progress.Window()->windowTitle().toStdString(), "Build Thumbnails");
        EXPECT_EQ(progress.Bar()->value(), 2);
        std::vector<std::string> labels;
        for (QLabel* label : progress.Window()->findChildren<QLabel*>())
            labels.push_back(label->text().toStdString());
        EXPECT_EQ(labels, (std::vector<std::string>{"Textures", "a.vtf", "File :-"}));
        QPushButton* cancel = progress.Window()->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->isVisible(), allowCancel);
        if (allowCancel) {
            cancel->click();
            EXPECT_TRUE(progress.cancelled);
            EXPECT_FALSE(progress.Window()->isVisible());
        }
        progress.Close();
        EXPECT_EQ(progress.Window(), nullptr);
    }
}

TEST(FindInFolderTest, ListsTheFilesWhoseNamesHoldTheTextIgnoringCase)
{
    TempFolder folder;
    folder.Write("a_texture.vtf", Bytes("x"));
    folder.Write("other.bin", Bytes("x"));
    folder.Write("TEXT.txt", Bytes("x"));
    folder.Write("textures/inside.vtf", Bytes("x"));
    EXPECT_EQ(FindInFolder(folder.Path(), "TEX"), folder / "a_texture.vtf\n" + folder / "TEXT.txt\n");
    EXPECT_EQ(FindInFolder(folder.Path(), "texture"), folder / "a_texture.vtf\n");
    EXPECT_EQ(FindInFolder(folder.Path(), "zzz"), "");
    EXPECT_EQ(FindInFolder(folder / "missing", "tex"), "");
}

TEST_F(FindDialogTest, FindNextPutsTheResultsIntoTheInfoPage)
{
    data.Write("folder/a_texture.vtf", Bytes("x"));
    data.Write("folder/other.bin", Bytes("x"));
    ASSERT_TRUE(Start(data / "folder"));
    Window().FindAction()->trigger();
    FindDialog* find = Window().FindWindow();
    ASSERT_NE(find, nullptr);
    // A second Ctrl+F while it is open does nothing.
    Window().FindAction()->trigger();
    EXPECT_EQ(Window().FindWindow(), find);
    EXPECT_FALSE(find->FindNextButton()->isEnabled());
    find->TextEdit()->setText(QStringLiteral("TEX"));
    find->FindNextButton()->click();
    EXPECT_EQ(Window().Info()->toPlainText().toStdString(), data / "folder/a_texture.vtf\n");
    find->close();
    QApplication::processEvents();
    EXPECT_EQ(Window().FindWindow(), nullptr);
}
