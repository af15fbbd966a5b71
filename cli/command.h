#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class FileSystem;
class FileTypeTable;
struct MapRoots;
struct PasteResult;

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
// A listing whose reader closed standard output before its end, as the shell reports SIGPIPE.
constexpr int EXIT_CLOSED_OUTPUT = 141;

// What a command reads through and loads with: the run's one file system and the roots of
// the map it loaded last.
struct CommandContext {
    FileSystem& fileSystem;
    MapRoots& mapRoots;
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal;
};

struct Command {
    const char* name;
    const char* usage;
    const char* summary;
    int (*run)(CommandContext& context, const std::vector<std::string>& arguments);
};

// Every command, in the order --help lists them.
const std::vector<Command>& Commands();
// The command of that name; every caller names one that exists.
const Command& CommandNamed(const char* name);

// The file types of Vaultpeek.xml, read at the first call (empty when it cannot be read).
const FileTypeTable& LoadedFileTypes();
// "vaultpeek-cli: no such file or folder: PATH" on standard error.
void ReportMissing(CommandContext& context, const std::string& path);
void ReportUsage(CommandContext& context, const Command& command);
// extract and convert: files that exist in the output folder keep their names and bytes.
constexpr char SKIP_EXISTING_FLAG[] = "--skip-existing";

// Adds one paste's counts to the totals; what it said about its files went to the progress.
void AddPasteResult(const PasteResult& result, PasteResult& total);
// "N <copiedWords>, M failed" on standard output, then ", N replaced" and ", N skipped" where
// there were any and ", cancelled" for a run that a signal stopped; with json one object of
// the counts, the first named copiedKey, and "cancelled".
void ReportPasteSummary(CommandContext& context, const PasteResult& total, const char* copiedWords,
                        const char* copiedKey, bool json);
// The exit status of an extract or convert run: interrupted, a missing path, a failure, or
// every listed file written whole.
int PasteStatus(const PasteResult& total, bool missing);
