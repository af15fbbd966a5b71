// The desktop program's file list over a flat ZIP of 100 000 members, drawn on Qt's offscreen
// platform: listing the folder in each mode, switching modes, sorting by each column,
// filtering, and closing the window with the list full.
#include "app/file_browser.h"
#include "app/main_window.h"
#include "app/program.h"
#include "bench/bench_support.h"
#include "tests/support/private_user_folders.h"
#include "tools/fixtures/zip_writer.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr size_t LIST_MEMBERS = 100000;
constexpr std::array<const char*, 5> MEMBER_EXTENSIONS = {".vtf", ".mdl", ".txt", ".wav", ".vmt"};
const QSize WINDOW_SIZE(1280, 960);

// Stored members of a few hundred bytes each, every size a little different, of every kind.
void WriteFlatZip(BenchPackFile& file)
{
    std::ofstream out(file.Path(), std::ios::binary);
    ZipStream zip(out);
    char name[64];
    for (size_t i = 0; i < LIST_MEMBERS; ++i) {
        std::snprintf(name, sizeof name, "member%06zu%s", (i * 7919) % LIST_MEMBERS,
                      MEMBER_EXTENSIONS[i % MEMBER_EXTENSIONS.size()]);
        std::vector<uint8_t> data((i * 31) % 509, static_cast<uint8_t>('a' + i % 26));
        zip.Add(name, ZipMethod::Stored, data, ZipCrc(data), static_cast<uint32_t>(data.size()));
        file.AddMember(name, static_cast<uint32_t>(data.size()));
    }
    if (!zip.Finish())
        std::abort();
}

// The program's settings, caches and runtime folder in a folder of the run's own.
class PrivateFolders {
public:
    PrivateFolders() : folder(MakePrivateFolder("vaultpeek-bench"))
    {
        if (folder.empty())
            std::abort();
        UsePrivateUserFolders(folder);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    ~PrivateFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

private:
    std::string folder;
};

const BenchPackFile& FlatZip()
{
    static BenchPackFile zip("flat.zip", WriteFlatZip);
    return zip;
}

// Lets the views lay the list out and paint it.
void Settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

std::unique_ptr<Program> OpenProgram(int mode)
{
    auto program = std::make_unique<Program>();
    if (!program->Start(FlatZip().Path()))
        std::abort();
    MainWindow& window = *program->Window();
    window.resize(WINDOW_SIZE);
    window.show();
    window.Browser()->OnViewsChoice(mode);
    Settle();
    return program;
}

// The program shown on the ZIP, opened by the first benchmark that needs it and closed before
// the application ends.
std::unique_ptr<Program> shared;

FileBrowser& BrowserIn(int mode)
{
    if (!shared)
        shared = OpenProgram(mode);
    FileBrowser& browser = *shared->Window()->Browser();
    browser.OnViewsChoice(mode);
    browser.FilterBox()->clear();
    Settle();
    return browser;
}

void CountItems(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * LIST_MEMBERS));
}

// Lists the ZIP's root again and draws the list.
void BM_ListFolder(benchmark::State& state)
{
    FileBrowser& browser = BrowserIn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        browser.Refresh();
        Settle();
    }
    if (browser.ListModel()->rowCount() != static_cast<int>(LIST_MEMBERS))
        state.SkipWithError("the list does not hold every member");
    CountItems(state);
}
BENCHMARK(BM_ListFolder)
    ->ArgName("mode")
    ->Arg(LIST_MODE_THUMBNAILS)
    ->Arg(LIST_MODE_LIST)
    ->Arg(LIST_MODE_DETAILS)
    ->Unit(benchmark::kMillisecond);

// Switches from the mode before to the mode given and draws the list.
void BM_SwitchMode(benchmark::State& state)
{
    int mode = static_cast<int>(state.range(0));
    FileBrowser& browser = BrowserIn(mode);
    for (auto _ : state) {
        state.PauseTiming();
        browser.OnViewsChoice((mode + 2) % 3);
        Settle();
        state.ResumeTiming();
        browser.OnViewsChoice(mode);
        Settle();
    }
    CountItems(state);
}
BENCHMARK(BM_SwitchMode)
    ->ArgName("to")
    ->Arg(LIST_MODE_THUMBNAILS)
    ->Arg(LIST_MODE_LIST)
    ->Arg(LIST_MODE_DETAILS)
    ->Unit(benchmark::kMillisecond);

// A click on a column header of the details, which turns the order round each time.
void BM_SortByColumn(benchmark::State& state)
{
    FileBrowser& browser = BrowserIn(LIST_MODE_DETAILS);
    for (auto _ : state) {
        browser.OnColumnClick(static_cast<int>(state.range(0)));
        Settle();
    }
    CountItems(state);
}
BENCHMARK(BM_SortByColumn)
    ->ArgName("column")
    ->Arg(LIST_COLUMN_NAME)
    ->Arg(LIST_COLUMN_SIZE)
    ->Arg(LIST_COLUMN_TYPE)
    ->Unit(benchmark::kMillisecond);

// Typing a pattern into the filter box and clearing it again.
void BM_FilterAndClear(benchmark::State& state)
{
    FileBrowser& browser = BrowserIn(LIST_MODE_LIST);
    for (auto _ : state) {
        browser.FilterBox()->setText(QStringLiteral("*7?.vtf"));
        Settle();
        browser.FilterBox()->clear();
        Settle();
    }
    CountItems(state);
}
BENCHMARK(BM_FilterAndClear)->Unit(benchmark::kMillisecond);

// Closing the window with the list full: saving the settings and releasing everything.
void BM_CloseWindow(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Program> program = OpenProgram(LIST_MODE_DETAILS);
        state.ResumeTiming();
        program->Window()->close();
        program.reset();
    }
    CountItems(state);
}
BENCHMARK(BM_CloseWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    PrivateFolders folders;
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    shared.reset();
    benchmark::Shutdown();
    return 0;
}
