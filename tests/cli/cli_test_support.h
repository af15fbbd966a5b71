#pragma once

#include "cli/cli.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// The files below a folder, hidden ones too, by their sorted paths relative to it; none when
// the folder is missing.
inline std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    if (!std::filesystem::exists(folder))
        return files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (item.is_regular_file())
            files.push_back(std::filesystem::relative(item.path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Becomes the command-line program with the given arguments: for a child process that a test
// forked and set up (limits, environment, output files) first.
[[noreturn]] inline void ExecCli(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {VAULTPEEK_CLI};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Runs vaultpeek-cli in-process with the given arguments.
inline CliRun RunCliWith(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {"vaultpeek-cli"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into words, which must neither grow nor go away before RunCli returns.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    std::ostringstream out;
    std::ostringstream err;
    int status = RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}
