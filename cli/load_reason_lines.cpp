/*
 * Prints how a load went; the two tests are independent, so a reason and a warning can both
 * appear.
 */
#include "cli/load_reason_lines.h"

#include "cli/command.h"

#include <ostream>

void PrintLoadReason(CommandContext& context, const LoadError& error)
{
    if (error.Failed())
        context.out << "reason: " << error.text << "\n";
    if (!error.warning.empty())
        context.out << "warning: " << error.warning << "\n";
}
