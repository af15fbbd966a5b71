#include "cli/command.h"
#include "cli/output_arguments.h"
#include "cli/progress_bar.h"
#include "platform/real_file.h"
#include "vfs/clipboard.h"
#include "vfs/file_system.h"
#include "vfs/path_kind.h"

#include <ostream>

namespace {

std::string FolderPart(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? "." : path.substr(0, separator);
}

std::string NamePart(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

} // namespace

int RunExtract(CommandContext& context, const std::vector<std::string>& arguments)
{
    OutputArguments parsed;
    if (!ParseOutputArguments(context, Commands()[2], arguments, {}, parsed))
        return EXIT_USAGE;
    if (!platform::CreateFolderTree(parsed.outputFolder)) {
        context.err << "vaultpeek-cli: cannot create the folder " << parsed.outputFolder << "\n";
        return EXIT_FAILED;
    }
    Clipboard clipboard(context.fileSystem);
    ProgressBar progress(context.err, context.errIsTerminal);
    PasteResult total;
    bool missing = false;
    for (const std::string& given : parsed.paths) {
        std::string path = TrimTrailingSeparators(given);
        PathKind kind = ClassifyPath(context.fileSystem, path, false);
        if (kind == PathKind::Missing) {
            ReportMissing(context, given);
            missing = true;
            continue;
        }
        if (IsListable(kind))
            clipboard.CopyFolderTree(path);
        else
            clipboard.CopyFile(FolderPart(path), NamePart(path));
        PasteResult result = clipboard.Paste(parsed.outputFolder, &progress);
        total.copied += result.copied;
        total.failed += result.failed;
        for (const std::string& name : result.madeSafe)
            context.err << "vaultpeek-cli: " << name << " would leave " << parsed.outputFolder
                        << "; written inside it\n";
    }
    context.out << total.copied << " files copied, " << total.failed << " failed\n";
    if (missing)
        return EXIT_USAGE;
    return total.failed == 0 ? EXIT_OK : EXIT_FAILED;
}
