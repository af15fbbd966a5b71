#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// The text as one word of a shell command line.
inline std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The exit status of a shell command line; -1 when a signal ended it.
inline int Shell(const std::string& command)
{
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a shell command line writes to standard output, by way of a scratch file.
inline std::string ShellOutput(const std::string& command, const std::string& scratch)
{
    Shell(command + " > " + Quoted(scratch));
    std::ifstream file(scratch);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
