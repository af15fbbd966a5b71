#pragma once

#include "cli/command.h"
#include "config/file_type_table.h"

#include <optional>
#include <string>

// The pack-file registration of the name's type in Vaultpeek.xml: its description and driver;
// none when the name registers no pack-file type.
std::optional<Registration> PackRegistrationOfName(const std::string& path);

// On standard error: why a file named as a pack file did not open as one ("PATH: not opened
// as ZIP Archive: REASON"), or where the directory of one that opened stopped early ("PATH:
// read only in part: WARNING"). Nothing for a whole pack file or any other file.
void ReportPackFileState(CommandContext& context, const std::string& path);

// After a path that leads nowhere: ReportPackFileState for the file named as a pack file that
// the path goes through, when there is one ("x.zip/a.txt" inside an x.zip that does not open).
void ReportPackFileOnTheWay(CommandContext& context, const std::string& path);
