#include "cli/load_reason_lines.h"

#include "cli/command.h"

#include <ostream>

void PrintLoadReason(CommandContext& context, const LoadError& error)
{
    if (error.Failed())
        context.out << "reason: " << error.text << "\n";
    for (const std::string& warning : ShownWarnings(error))
        context.out << "warning: " << warning << "\n";
}
