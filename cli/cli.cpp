/*
 * Turns a command line into one run of one command: the first argument is matched against the
 * names in Commands(), and the rest go to that command. Help and version are answered before any
 * setup. A matched command first gets the message sink, the temporary folder and an initialized
 * file system, which its context then ties together. What the command returns becomes the exit
 * status.
 */
#include "cli/cli.h"

#include "cli/command.h"
#include "model/map_roots.h"
#include "platform/message_sink.h"
#include "platform/real_file.h"
#include "platform/user_folders.h"
#include "version.h"
#include "vfs/file_system.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>

namespace {

constexpr uint32_t MOUNT_CAPACITY = 16;

void PrintHelp(std::ostream& out)
{
    out << "usage: vaultpeek-cli COMMAND ARGUMENTS\n"
           "Browse and extract the data files of games from the command line.\n\n";
    for (const Command& command : Commands())
        out << "  " << command.usage << "\n      " << command.summary << "\n";
    out << "\n  --help      show this text\n  --version   show the version\n";
}

} // namespace

int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err)
{
    // A missing command is a usage error, so this help goes to err; help that was asked for goes
    // to out with status 0.
    if (argc < 2) {
        PrintHelp(err);
        return EXIT_USAGE;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintHelp(out);
        return EXIT_OK;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        out << "vaultpeek-cli " << VAULTPEEK_VERSION << "\n";
        return EXIT_OK;
    }
    for (const Command& command : Commands()) {
        if (std::strcmp(argv[1], command.name) != 0)
            continue;
        std::vector<std::string> arguments(argv + 2, argv + argc);
        // --help anywhere after the command name wins: "diff a b --help" prints the usage of diff
        // and compares nothing.
        for (const std::string& argument : arguments) {
            if (argument == "--help") {
                out << "usage: vaultpeek-cli " << command.usage << "\n" << command.summary << "\n";
                return EXIT_OK;
            }
        }
        // The sink keeps a reference to err, so the stream must outlive every message sent through
        // it.
        platform::SetMessageSink([&err](const char* caption, const char* text) {
            err << caption << ": " << text << "\n";
        });
        // Every command names each file a reader refuses with the reason.
        platform::RefusalsHeldBack namedWithTheirReasons;
        // A file that the file-size limit cuts short fails alone: its write says "File too large"
        // in place of the signal that would end the program.
        std::signal(SIGXFSZ, SIG_IGN);
        std::string temp = platform::TempFolder();
        platform::CreateFolderTree(temp);
        FileSystem fileSystem;
        fileSystem.Init(MOUNT_CAPACITY, temp);
        MapRoots mapRoots;
        // The last field is true only when err is std::cerr itself and that descriptor is a
        // terminal; another stream gets false.
        CommandContext context{fileSystem, mapRoots, out, err, &err == &std::cerr && ::isatty(STDERR_FILENO) == 1};
        int status = command.run(context, arguments);
        fileSystem.Shutdown();
        return status;
    }
    err << "vaultpeek-cli: unknown command: " << argv[1] << "\n";
    PrintHelp(err);
    return EXIT_USAGE;
}
