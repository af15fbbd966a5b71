#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class FileSystem;

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

struct CommandContext {
    FileSystem& fileSystem;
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

// "vaultpeek-cli: no such file or folder: PATH" on standard error.
void ReportMissing(CommandContext& context, const std::string& path);
void ReportUsage(CommandContext& context, const Command& command);
