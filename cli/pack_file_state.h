#pragma once

#include "cli/command.h"
#include "vfs/path_kind.h"

#include <string>

// On standard error: why a file named as a pack file did not open as one ("PATH: not opened
// as ZIP Archive: REASON"), or where the directory of one that opened stopped early ("PATH:
// read only in part: WARNING"). kind is what the path names, as classified with pack files
// inside pack files entered. Nothing for a whole pack file, a folder or any other file.
void ReportPackFileState(CommandContext& context, const std::string& path, PathKind kind);

// After a path that leads nowhere: ReportPackFileState for the pack file, or the file named
// as one, that the path goes through ("x.zip/a.txt" inside an x.zip that does not open).
void ReportPackFileOnTheWay(CommandContext& context, const std::string& path);
