#pragma once

#include <map>
#include <string>
#include <vector>

struct CommandContext;
struct Command;

// PATH... -o DIR with optional "--name value" options of the given names.
struct OutputArguments {
    std::vector<std::string> paths;
    std::string outputFolder;
    std::map<std::string, std::string> options;
};

// False (after printing the usage) when the arguments do not fit.
bool ParseOutputArguments(CommandContext& context, const Command& command, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& optionNames, OutputArguments& parsed);
