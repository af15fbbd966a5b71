/*
 * Copies the paths named on the command line, from real folders or from inside pack files, into an
 * output folder. RunExtract strips its own flags, lets ParseOutputArguments read what is left and
 * creates the folder; after that the work goes either to RunExtractWithDependencies or through a
 * loop that pairs CopyPath with Paste for one path at a time. The results add up in one total,
 * from which the summary and the exit status are drawn.
 */
#include "cli/command.h"
#include "cli/extract_dependencies.h"
#include "cli/interrupt.h"
#include "cli/json_output.h"
#include "cli/output_arguments.h"
#include "cli/pack_file_state.h"
#include "cli/progress_bar.h"
#include "platform/real_file.h"
#include "vfs/clipboard.h"
#include "vfs/file_system.h"
#include "vfs/paste_target.h"
#include "vfs/path_kind.h"

#include <algorithm>
#include <ostream>
#include <thread>

namespace {

// Files are written by a few threads at once: making a file costs the kernel more than its
// bytes, and files of other folders are made alongside on other cores.
constexpr unsigned EXTRACT_THREADS_MOST = 8;

constexpr char EXTRACT_DEPENDENCIES_FLAG[] = "--with-dependencies";

} // namespace

int RunExtract(CommandContext& context, const std::vector<std::string>& arguments)
{
    // std::erase tells how many copies it took out, so a flag counts wherever it stands and
    // however often, and ParseOutputArguments does not see it.
    std::vector<std::string> rest = arguments;
    bool withDependencies = std::erase(rest, EXTRACT_DEPENDENCIES_FLAG) > 0;
    bool skipExisting = std::erase(rest, SKIP_EXISTING_FLAG) > 0;
    bool json = std::erase(rest, JSON_FLAG) > 0;
    OutputArguments parsed;
    if (!ParseOutputArguments(context, CommandNamed("extract"), rest, {}, parsed))
        return EXIT_USAGE;
    // The files a model needs are copied as one set, each in place of what was there.
    if (withDependencies && skipExisting) {
        context.err << "vaultpeek-cli: " << SKIP_EXISTING_FLAG << " does not go with " << EXTRACT_DEPENDENCIES_FLAG
                    << "\n";
        return EXIT_USAGE;
    }
    if (!platform::CreateFolderTree(parsed.outputFolder)) {
        context.err << "vaultpeek-cli: cannot create the folder " << parsed.outputFolder << "\n";
        return EXIT_FAILED;
    }
    if (withDependencies)
        return RunExtractWithDependencies(context, parsed, json);
    Clipboard clipboard(context.fileSystem);
    // hardware_concurrency may answer 0 when the number is not known, and the clamp makes that 1;
    // 16 cores give 8.
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, EXTRACT_THREADS_MOST);
    PasteTarget target(parsed.outputFolder, threads,
                       skipExisting ? platform::ExistingFiles::Keep : platform::ExistingFiles::Replace);
    ProgressBar progress(context.err, context.errIsTerminal);
    InterruptAsCancel interrupt;
    PasteResult total;
    bool missing = false;
    // A cancel recorded in the total ends the loop before the next path is looked at.
    for (size_t i = 0; i < parsed.paths.size() && !total.cancelled; ++i) {
        const std::string& given = parsed.paths[i];
        PathKind kind = clipboard.CopyPath(given);
        // A missing path does not stop the ones after it. It is remembered apart from the total,
        // since nothing was pasted for it, and PasteStatus takes both.
        if (kind == PathKind::Missing) {
            ReportMissing(context, given);
            missing = true;
            continue;
        }
        ReportPackFileState(context, given, kind);
        AddPasteResult(clipboard.Paste(target, &progress), total);
    }
    ReportPasteSummary(context, total, "files copied", "copied", json);
    return PasteStatus(total, missing);
}
