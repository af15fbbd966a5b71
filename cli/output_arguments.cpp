/*
 * Sorts a command's arguments into paths, the output folder and named options in one pass. Any
 * misfit prints the usage and returns false, which can leave parsed partly filled. With "--to"
 * allowed, "a.bsp -o out --to gltf" gives one path, the folder "out" and options["--to"] = "gltf".
 */
#include "cli/output_arguments.h"

#include "cli/command.h"

#include <algorithm>

bool ParseOutputArguments(CommandContext& context, const Command& command, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& optionNames, OutputArguments& parsed)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        bool isOption = argument == "-o" ||
                        std::find(optionNames.begin(), optionNames.end(), argument) != optionNames.end();
        if (isOption) {
            if (i + 1 == arguments.size()) {
                ReportUsage(context, command);
                return false;
            }
            // The next argument is taken as the value whatever it looks like, and the increment
            // keeps the loop from reading it again. A repeated option keeps its last value.
            if (argument == "-o")
                parsed.outputFolder = arguments[++i];
            else
                parsed.options[argument] = arguments[++i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            ReportUsage(context, command);
            return false;
        } else {
            parsed.paths.push_back(argument);
        }
    }
    if (parsed.paths.empty() || parsed.outputFolder.empty()) {
        ReportUsage(context, command);
        return false;
    }
    return true;
}
