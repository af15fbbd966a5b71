/*
 * Adds the outcome of a load to a report; warnings are printed whether or not the load failed.
 */
#include "cli/load_reason_lines.h"

#include "cli/info_report.h"

void PrintLoadReason(InfoReport& report, const LoadError& error)
{
    if (error.Failed())
        report.Field("reason", error.text);
    for (const std::string& warning : ShownWarnings(error))
        report.Warning(warning);
}
