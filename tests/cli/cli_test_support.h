/*
 * Calls RunCli directly and catches both of its streams in strings, so a test can check exit
 * status, output and error text without starting a process.
 */
#pragma once

#include "cli/cli.h"

#include <sstream>
#include <string>
#include <vector>

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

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
