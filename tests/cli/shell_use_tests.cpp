/*
 * Runs the command line program the way a shell uses it: cut off by head, writing to standard
 * output, completing words and documented by man pages. RunBash starts a real bash where pipes or
 * bash functions matter, while RunCliWith serves the cases that need only status, output and
 * errors. The ShellUse tests read one sample game folder shared by their suite and write to an
 * output folder of their own.
 */
#include "cli/command.h"
#include "tests/cli/cli_test_support.h"
#include "tests/cli/sample_game_test.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

constexpr char MAN_PAGE_CLI[] = VAULTPEEK_SOURCE_DIR "/docs/man/vaultpeek-cli.1";
constexpr char MAN_PAGE_DESKTOP[] = VAULTPEEK_SOURCE_DIR "/docs/man/vaultpeek.1";
constexpr char COMPLETION_SCRIPT[] = VAULTPEEK_SOURCE_DIR "/data/bash-completion/vaultpeek-cli";

struct ShellRun {
    int status;
    std::string out;
};

// Runs a bash script with standard error joined to standard output.
ShellRun RunBash(const std::string& script)
{
    // The script stands between single quotes, so it must hold none itself; callers quote with
    // double quotes. This also keeps $ and ${...} from the sh that popen starts and leaves them to
    // bash.
    std::string command = "bash -c '" + script + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, got);
    int status = ::pclose(pipe);
    // A bash ended by a signal has no exit status and gives -1, outside the 0 to 255 of a normal
    // exit.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class ShellUse : public SampleGameTest {};

} // namespace

TEST_F(ShellUse, ListingsIntoAClosedPipeEndQuietly)
{
    // More lines than a pipe holds, so that the listing is still writing when head leaves.
    ZipWriter zip;
    // Each name takes at least 29 bytes, so 8000 of them make over 230000, well above the 64 KiB a
    // Linux pipe holds by default.
    for (int i = 0; i < 8000; ++i)
        zip.AddFile("folder" + std::to_string(i % 40) + "/member_with_a_long_name_" + std::to_string(i) + ".txt", {},
                    ZipMethod::Stored);
    std::string archive = output.Write("many.zip", zip.Bytes());
    // As a shell starts it, and with SIGPIPE ignored as some parents leave it.
    for (const char* before : {"", "trap \"\" PIPE; "}) {
        for (const char* command : {"ls -R", "find"}) {
            // PIPESTATUS[0] is the status of the listing; without it bash would report that of
            // head. Errors are joined to the output, so the comparison below also shows that no
            // message was printed.
            ShellRun run = RunBash(std::string(before) + VAULTPEEK_CLI + " " + command + " " + archive +
                                   " | head -1; exit ${PIPESTATUS[0]}");
            EXPECT_EQ(run.out, "folder0/\n") << before << command;
            EXPECT_EQ(run.status, EXIT_CLOSED_OUTPUT) << before << command;
        }
    }
}

TEST_F(ShellUse, CatWritesSeveralFilesInOrder)
{
    CliRun run = RunCliWith({"cat", Game("data.zip/docs/license.txt"), Game("pack000.vpk/readme.txt"),
                             Game("data.zip/docs/license.txt")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Free sample data.\nSample game data for Vaultpeek.\nFree sample data.\n");
    // A missing file is named and the others are still written.
    run = RunCliWith({"cat", Game("none.txt"), Game("pack000.vpk/readme.txt")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "Sample game data for Vaultpeek.\n");
    EXPECT_EQ(run.err, "vaultpeek-cli: no such file or folder: " + Game("none.txt") + "\n");
}

TEST_F(ShellUse, ADashAsTheOutputOfOneFileIsStandardOutput)
{
    CliRun run = RunCliWith({"convert", Game("materials/models/crate.tth"), "-o", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(RunCliWith({"convert", Game("materials/models/crate.tth"), "-o", output / "tga"}).status, 0);
    EXPECT_EQ(Bytes(run.out), ReadBytes(output / "tga/crate.tga"));
    run = RunCliWith({"convert", Game("materials/models"), "-o", "-"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "vaultpeek-cli: only one file is converted to standard output\n");

    // Rendering comes last because it may skip the test where OpenGL is lacking, after the
    // conversion checks have run.
    run = RunCliWith({"render", Game("materials/models/crate.tth"), "-o", "-", "--size", "32"});
    if (run.status != 0 && Contains(run.err, "OpenGL"))
        GTEST_SKIP() << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(RunCliWith({"render", Game("materials/models/crate.tth"), "-o", output / "crate.png", "--size", "32"})
                  .status,
              0);
    EXPECT_EQ(Bytes(run.out), ReadBytes(output / "crate.png"));
}

TEST(ManPages, RenderWithoutWarningsAndNameEveryCommandAndOption)
{
    for (const char* page : {MAN_PAGE_CLI, MAN_PAGE_DESKTOP}) {
        // The page itself goes to /dev/null, so the output holds only what is written to standard
        // error.
        ShellRun warnings = RunBash(std::string("MANWIDTH=80 man --warnings -l ") + page + " >/dev/null");
        EXPECT_EQ(warnings.status, 0) << page;
        EXPECT_EQ(warnings.out, "") << page;
    }
    // The wide page keeps a command and its options from being broken across lines, where the
    // search would miss them.
    ShellRun page = RunBash(std::string("MANWIDTH=1000 man -l ") + MAN_PAGE_CLI);
    for (const Command& command : Commands()) {
        EXPECT_TRUE(Contains(page.out, std::string("vaultpeek-cli ") + command.name)) << command.name;
        std::istringstream usage(command.usage);
        for (std::string word; usage >> word;) {
            size_t dash = word.find('-');
            if (dash == std::string::npos || dash + 1 == word.size() || word[dash + 1] == ']')
                continue;
            // Cuts the option out of its brackets: in "[--json]" the dash is at 1 and the bracket
            // at 7, which leaves "--json". With no closing mark the count runs past the end and
            // substr takes the rest.
            std::string option = word.substr(dash, word.find_first_of("]|", dash) - dash);
            EXPECT_TRUE(Contains(page.out, option)) << command.name << " " << option;
        }
    }
}

TEST_F(ShellUse, CompletionLoadsAndCompletesInsidePackFiles)
{
    EXPECT_EQ(RunBash(std::string("bash -n ") + COMPLETION_SCRIPT).status, 0);
    // compopt works only while readline completes; here it is a no-op.
    std::string complete = std::string("source ") + COMPLETION_SCRIPT +
                           "; compopt() { :; }; COMP_WORDS=(" + VAULTPEEK_CLI +
                           " \"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vaultpeek_cli; "
                           "printf \"%s|\" \"${COMPREPLY[@]}\"";
    // Each completion is followed by a bar. A file in a pack ends in a space, since its word is
    // complete, and a folder in a slash, so that typing can go on inside it.
    struct Case {
        std::vector<std::string> words;
        std::string completions;
    };
    const Case cases[] = {
        {{"ver"}, "verify|"},
        {{"di"}, "diff|"},
        {{"find", Game(""), "-ty"}, "-type|"},
        {{"convert", "x", "--to", "g"}, "gltf|"},
        {{"ls", Game("data.zip/D")}, Game("data.zip/docs/") + "|"},
        {{"cat", Game("data.zip/docs/l")}, Game("data.zip/docs/license.txt") + " |"},
        {{"ls", Game("maps/room.bsp/PackFile.zip/mat")}, Game("maps/room.bsp/PackFile.zip/materials/") + "|"},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& word : c.words)
            words += " \"" + word + "\"";
        // The temporary stream is closed at the end of this statement, so the script is whole on
        // disk before bash reads it. The words reach it as "$@", and the last one is the word
        // being completed.
        std::ofstream(output / "complete.sh") << complete;
        ShellRun run = RunBash("bash " + output / "complete.sh" + words);
        EXPECT_EQ(run.out, c.completions) << c.words.back();
    }
}
