/*
 * Copies the models and maps named on the command line, with the files they need, into the output
 * folder. RunExtractWithDependencies sorts the given paths into missing, unsuitable and usable,
 * and passes each usable one to CopyModel, which finds the dependencies and copies them. One set
 * of locations and one CopyCounts serve the whole run, so a file that two models need is copied
 * once and the totals cover every path. What was copied goes to the out stream and problems go to
 * err, which keeps the output readable for a script.
 */
#include "cli/extract_dependencies.h"

#include "cli/command.h"
#include "cli/json_output.h"
#include "cli/output_arguments.h"
#include "model/dependencies.h"
#include "model/x_export.h"
#include "platform/output_folder.h"
#include "platform/real_path.h"
#include "vfs/path_kind.h"

#include <algorithm>
#include <ostream>
#include <set>

namespace {

struct CopyCounts {
    uint32_t copied = 0;
    uint32_t failed = 0;
    // With --json the files copied go into the summary rather than a line each.
    bool json = false;
    Json files = Json::array();
};

// Paths as loaders form them may hold '\'; people on this host read '/'.
std::string HostSpelling(std::string path)
{
    std::replace_if(path.begin(), path.end(), platform::IsSeparator, platform::HOST_SEPARATOR);
    return path;
}

// Copies the files one model needs that no model before it needed, and names what is missing.
void CopyModel(CommandContext& context, platform::OutputFolder& output, const std::string& model,
               std::set<std::string>& copied, CopyCounts& counts)
{
    LoadContext loads;
    loads.fileSystem = &context.fileSystem;
    loads.mapRoots = &context.mapRoots;
    ModelDependencies dependencies = FindModelDependencies(loads, model);
    // A failed load is counted but does not end the function: whatever the three lists hold is
    // still copied or reported below.
    if (!dependencies.loaded) {
        context.err << "vaultpeek-cli: cannot load the model or map " << model;
        if (dependencies.error.Failed())
            context.err << ": " << dependencies.error.text;
        context.err << "\n";
        ++counts.failed;
    }
    for (const Dependency& file : dependencies.files) {
        // The location is noted before the copy is tried, so a file that fails for one model is
        // neither tried nor counted again for the next.
        if (!copied.insert(file.location).second)
            continue;
        std::string reason;
        if (!CopyDependency(context.fileSystem, file, output, reason)) {
            context.err << "vaultpeek-cli: " << HostSpelling(file.source) << ": " << reason << "\n";
            ++counts.failed;
            continue;
        }
        if (counts.json) {
            Json copiedFile;
            SetName(copiedFile, "path", HostSpelling(file.location));
            counts.files.push_back(std::move(copiedFile));
        } else {
            context.out << HostSpelling(file.location) << "\n";
        }
        ++counts.copied;
    }
    // Unlike copied files, these are not checked against the set: a file that two models lack is
    // named and counted once for each, as the line tells which model needs it.
    for (const std::string& outside : dependencies.outside) {
        context.err << "vaultpeek-cli: " << HostSpelling(outside) << ": leaves the game folder: not copied (needed by "
                    << model << ")\n";
        ++counts.failed;
    }
    for (const std::string& missing : dependencies.missing) {
        context.err << "vaultpeek-cli: missing: " << HostSpelling(missing) << " (needed by " << model << ")\n";
        ++counts.failed;
    }
}

} // namespace

int RunExtractWithDependencies(CommandContext& context, const OutputArguments& parsed, bool json)
{
    platform::OutputFolder output(parsed.outputFolder);
    std::set<std::string> copied;
    CopyCounts counts;
    counts.json = json;
    bool missing = false;
    for (const std::string& given : parsed.paths) {
        std::string path = TrimTrailingSeparators(given);
        PathKind kind = ClassifyPath(context.fileSystem, path, false);
        if (kind == PathKind::Missing) {
            ReportMissing(context, given);
            // A missing path is kept out of the failed count and decides the exit status on its
            // own.
            missing = true;
        } else if ((kind != PathKind::File && kind != PathKind::PackFile) || !IsModelFileName(path)) {
            // Both kinds pass because a map can itself open as a pack file; the name must then be
            // that of a model.
            context.err << "vaultpeek-cli: not a model or map: " << given << "\n";
            ++counts.failed;
        } else {
            CopyModel(context, output, path, copied, counts);
        }
    }
    if (json)
        WriteJson(context.out, Json{{"copied", counts.copied}, {"failed", counts.failed}, {"files", counts.files}});
    else
        context.out << counts.copied << " files copied, " << counts.failed << " failed\n";
    // A missing path outranks failed copies, and the other paths are still handled first: one
    // missing path beside two copied files prints "2 files copied, 0 failed" and returns
    // EXIT_USAGE.
    if (missing)
        return EXIT_USAGE;
    return counts.failed == 0 ? EXIT_OK : EXIT_FAILED;
}
