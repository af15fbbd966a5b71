/*
 * Compares two folders or pack files file by file and can extract what is new or changed in the
 * second. Each side is walked into a list sorted by canonical path, and RunDiff merges the two
 * lists in one pass, printing - for a file only in A, + for one only in B and M for a changed one.
 * The names printed with + or M are gathered for ExtractChanged. The status is 0 for no
 * difference, 1 for some, and 2 for bad arguments, unreadable files or a failed extraction.
 */
#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/progress_bar.h"
#include "cli/same_bytes.h"
#include "cli/shown_name.h"
#include "cli/tree_walk.h"
#include "platform/real_file.h"
#include "vfs/canonical_name.h"
#include "vfs/clipboard.h"
#include "vfs/paste_target.h"
#include "vfs/path_kind.h"

#include <algorithm>
#include <optional>
#include <ostream>

namespace {

constexpr char DIFF_EXTRACT_OPTION[] = "--extract-changed";

struct DiffRequest {
    std::string a;
    std::string b;
    std::string extractFolder;
};

// A file of one side, by its path below that side's root.
struct SideFile {
    std::string key; // canonical, to match the other side's spelling and to sort by
    std::string shown;
    uint32_t size = 0;
    std::optional<uint32_t> crc; // where its pack file stores one
    HeldFile held;
};

bool ParseRequest(CommandContext& context, const std::vector<std::string>& arguments, DiffRequest& request)
{
    std::vector<std::string> sides;
    bool fits = true;
    for (size_t i = 0; i < arguments.size() && fits; ++i) {
        // The option counts only with a value after it; as the last argument it falls to the next
        // test and is refused for its dash. A lone - passes as a side.
        if (arguments[i] == DIFF_EXTRACT_OPTION && i + 1 < arguments.size())
            request.extractFolder = arguments[++i];
        else if (arguments[i].size() > 1 && arguments[i][0] == '-')
            fits = false;
        else
            sides.push_back(arguments[i]);
    }
    if (!fits || sides.size() != 2) {
        ReportUsage(context, CommandNamed("diff"));
        return false;
    }
    request.a = sides[0];
    request.b = sides[1];
    return true;
}

std::optional<uint32_t> StoredCrc(const HeldFile& held)
{
    MemberSpan span;
    // A file outside a pack file, an index past the entries or a span without a checksum gives no
    // CRC, and files of equal size are then compared by their bytes.
    if (held.pack == nullptr || held.index >= held.pack->entries.size() ||
        !held.pack->pack->Span(held.pack->entries[held.index], span) || !span.checked)
        return std::nullopt;
    return span.crc;
}

// Every file below the root as ls -R walks it, sorted by its canonical path.
std::vector<SideFile> FilesOfSide(FileSystem& fileSystem, const std::string& root, PathKind kind)
{
    std::vector<SideFile> files;
    WalkTree(fileSystem, root, kind == PathKind::RealFolder, {true, false, false}, [&](const WalkedItem& item) {
        if (!item.isFolder) {
            HeldFile held = HoldListedFile(fileSystem, item.path, item.member);
            // Taken before held is moved into the list entry.
            std::optional<uint32_t> crc = StoredCrc(held);
            files.push_back({CanonicalName(item.shown), item.shown, item.size, crc, std::move(held)});
        }
        return true;
    });
    // The merge in RunDiff relies on this order and must use the same CanonicalLess, or a file on
    // both sides could be printed as removed and added.
    std::sort(files.begin(), files.end(),
              [](const SideFile& x, const SideFile& y) { return CanonicalLess(x.key, y.key); });
    return files;
}

// Whether the two files of one path differ: by size, then by the CRC-32s both pack files
// store, else by their bytes; none when their bytes cannot be read to compare.
std::optional<bool> Changed(const SideFile& a, const SideFile& b)
{
    // The cheapest test comes first: 10 against 12 bytes is settled without reading either file.
    // With equal sizes, one missing CRC is enough to need the bytes.
    if (a.size != b.size)
        return true;
    if (a.crc && b.crc)
        return *a.crc != *b.crc;
    Comparison comparison = CompareBytes(a.held, b.held);
    if (comparison == Comparison::Unreadable)
        return std::nullopt;
    return comparison == Comparison::Different;
}

// Writes the added and changed files of B below the folder as extract writes them; whether
// every one was written whole.
bool ExtractChanged(CommandContext& context, const std::string& rootB, const std::vector<std::string>& names,
                    const std::string& folder)
{
    if (!platform::CreateFolderTree(folder)) {
        context.err << "vaultpeek-cli: cannot create the folder " << folder << "\n";
        return false;
    }
    Clipboard clipboard(context.fileSystem);
    // The names are paths below B's root, so that root is the folder they are looked up from.
    clipboard.clipboardFolder = rootB;
    for (const std::string& name : names)
        clipboard.AddFile(name, "");
    PasteTarget target(folder);
    ProgressBar progress(context.err, context.errIsTerminal);
    PasteResult result = clipboard.Paste(target, &progress);
    return result.failed == 0 && !result.cancelled;
}

} // namespace

int RunDiff(CommandContext& context, const std::vector<std::string>& arguments)
{
    DiffRequest request;
    if (!ParseRequest(context, arguments, request))
        return EXIT_USAGE;
    std::string roots[2] = {TrimTrailingSeparators(request.a), TrimTrailingSeparators(request.b)};
    PathKind kinds[2];
    for (int side = 0; side < 2; ++side) {
        kinds[side] = ClassifyPath(context.fileSystem, roots[side], true);
        if (kinds[side] == PathKind::Missing) {
            ReportMissing(context, side == 0 ? request.a : request.b);
            return EXIT_USAGE;
        }
        if (!IsListable(kinds[side])) {
            context.err << "vaultpeek-cli: not a folder or pack file: " << (side == 0 ? request.a : request.b) << "\n";
            return EXIT_USAGE;
        }
    }
    std::vector<SideFile> a = FilesOfSide(context.fileSystem, roots[0], kinds[0]);
    std::vector<SideFile> b = FilesOfSide(context.fileSystem, roots[1], kinds[1]);
    InterruptAsCancel interrupt;
    bool differ = false;
    bool trouble = false;
    std::vector<std::string> toExtract;
    size_t i = 0;
    size_t k = 0;
    while ((i < a.size() || k < b.size()) && !Interrupted()) {
        // Once one side has run out, the rest belongs to the other. With a, c in A and b, c in B,
        // a sorts before b and prints as -, b sorts before c and prints as +, and then neither c
        // is less, so the two are compared. A key twice in A and once in B pairs once, and its
        // second file prints as -.
        bool onlyA = k == b.size() || (i < a.size() && CanonicalLess(a[i].key, b[k].key));
        bool onlyB = !onlyA && (i == a.size() || CanonicalLess(b[k].key, a[i].key));
        if (onlyA) {
            context.out << "- " << ShownName(a[i++].shown) << "\n";
            differ = true;
            continue;
        }
        if (onlyB) {
            context.out << "+ " << ShownName(b[k].shown) << "\n";
            toExtract.push_back(b[k++].shown);
            differ = true;
            continue;
        }
        std::optional<bool> changed = Changed(a[i], b[k]);
        if (!changed) {
            context.err << "vaultpeek-cli: cannot read both to compare: " << ShownName(b[k].shown) << "\n";
            trouble = true;
        } else if (*changed) {
            context.out << "M " << ShownName(b[k].shown) << " (" << a[i].size << " -> " << b[k].size << ")\n";
            toExtract.push_back(b[k].shown);
            differ = true;
        }
        // An unreadable pair moves on too, so one bad file does not end the comparison.
        ++i;
        ++k;
    }
    // An interrupted comparison leaves here, so a partial list is never extracted.
    if (Interrupted())
        return EXIT_INTERRUPTED;
    if (!request.extractFolder.empty() && !toExtract.empty() &&
        !ExtractChanged(context, roots[1], toExtract, request.extractFolder))
        trouble = true;
    // Trouble outranks a difference: one unreadable pair beside one changed file gives 2, not 1.
    if (trouble)
        return EXIT_USAGE;
    return differ ? EXIT_FAILED : EXIT_OK;
}
