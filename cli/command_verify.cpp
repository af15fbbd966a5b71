#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/shown_name.h"
#include "config/pack_file_state.h"
#include "vfs/file_system.h"
#include "vfs/folder_listing.h"
#include "vfs/path_kind.h"

#include <algorithm>
#include <atomic>
#include <ostream>
#include <thread>
#include <vector>

namespace {

// Members are read by as many threads as there are cores: inflating and checking them is the
// work, and the kernel reads ahead for each.
constexpr unsigned VERIFY_THREADS_MOST = 16;

struct VerifyCounts {
    uint64_t members = 0;
    uint64_t packFiles = 0;
    uint64_t damaged = 0;
    bool missing = false;
};

void ReportDamage(CommandContext& context, VerifyCounts& counts, const std::string& path, const std::string& reason)
{
    context.out << ShownName(path) << ": " << reason << "\n";
    ++counts.damaged;
}

// Why each member of a mounted pack file is not whole, by its index; empty for a whole one.
std::vector<std::string> ReadEveryMember(FileSystem& fileSystem, const MountSlot& slot)
{
    std::vector<std::string> damage(slot.entries.size());
    auto pack = std::make_shared<const std::string>(slot.path);
    std::atomic<size_t> next = 0;
    auto readMembers = [&] {
        ChunkSink letGo = [](const uint8_t*, size_t) { return !Interrupted(); };
        for (size_t i = next++; i < damage.size() && !Interrupted(); i = next++)
            damage[i] = DamageOf(fileSystem.StreamMember(MemberRef{pack, static_cast<uint32_t>(i)}, letGo));
    };
    unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u, VERIFY_THREADS_MOST);
    std::vector<std::jthread> readers;
    for (unsigned i = 1; i < std::min<size_t>(threads, damage.size()); ++i)
        readers.emplace_back(readMembers);
    readMembers();
    readers.clear();
    return damage;
}

// Reads every member of the pack file that the path names, which opened, and names each
// damaged member, then what the pack file's directory and its checksums of whole sections say.
void VerifyPackFile(CommandContext& context, const std::string& path, VerifyCounts& counts)
{
    FileSystem& fileSystem = context.fileSystem;
    // The path's pack file is at the front of the mount list once its root is found.
    if (!fileSystem.IsPackFolder(path))
        return;
    std::shared_ptr<const MountSlot> slot = fileSystem.MountedPack(fileSystem.Mount(0).path);
    if (slot == nullptr)
        return;
    ++counts.packFiles;
    counts.members += slot->entries.size();
    std::vector<std::string> damage = ReadEveryMember(fileSystem, *slot);
    // Reads that a signal stopped end short without being damaged.
    if (Interrupted())
        return;
    for (size_t i = 0; i < damage.size(); ++i) {
        if (!damage[i].empty())
            ReportDamage(context, counts, path + "/" + std::string(SpellingOf(slot->entries[i])), damage[i]);
    }
    std::string partial = StateOfPackFile(fileSystem, LoadedFileTypes(), path).damage;
    if (!partial.empty())
        ReportDamage(context, counts, path, "read only in part: " + partial);
    for (const std::string& fault : slot->pack->SectionFaults())
        ReportDamage(context, counts, path, fault);
}

// A file named as a pack file that does not open as one is damaged too.
void VerifyNamedPackFile(CommandContext& context, const std::string& path, VerifyCounts& counts)
{
    PackFileState state = StateOfPackFile(context.fileSystem, LoadedFileTypes(), path);
    if (!state.failure.empty())
        ReportDamage(context, counts, path, "not opened as " + state.type + ": " + state.failure);
}

// Every pack file below a real folder, found by its header; pack files inside them are
// checked as their members.
void VerifyFolder(CommandContext& context, const std::string& folder, VerifyCounts& counts)
{
    for (const ListedItem& item : TakeListing(context.fileSystem, folder)) {
        if (Interrupted())
            return;
        std::string path = folder + "/" + item.name;
        if (item.isFolder)
            VerifyFolder(context, path, counts);
        else if (context.fileSystem.ProbeDriver(path) >= 0)
            VerifyPackFile(context, path, counts);
        else if (context.fileSystem.HasPackExtension(path))
            VerifyNamedPackFile(context, path, counts);
    }
}

} // namespace

int RunVerify(CommandContext& context, const std::vector<std::string>& arguments)
{
    if (arguments.empty() || std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
            return argument.size() > 1 && argument[0] == '-';
        })) {
        ReportUsage(context, CommandNamed("verify"));
        return EXIT_USAGE;
    }
    InterruptAsCancel interrupt;
    VerifyCounts counts;
    for (const std::string& given : arguments) {
        std::string path = TrimTrailingSeparators(given);
        PathKind kind = ClassifyPath(context.fileSystem, path, true);
        if (kind == PathKind::Missing) {
            ReportMissing(context, given);
            counts.missing = true;
        } else if (kind == PathKind::RealFolder) {
            VerifyFolder(context, path, counts);
        } else if (kind == PathKind::PackFile ||
                   (kind == PathKind::PackFolder && context.fileSystem.HasPackExtension(path))) {
            VerifyPackFile(context, path, counts);
        } else if (context.fileSystem.HasPackExtension(path)) {
            VerifyNamedPackFile(context, path, counts);
        } else {
            context.err << "vaultpeek-cli: not a folder or pack file: " << given << "\n";
            counts.missing = true;
        }
    }
    context.out << counts.members << " members checked in " << counts.packFiles << " pack files, " << counts.damaged
                << " damaged\n";
    if (Interrupted())
        return EXIT_INTERRUPTED;
    if (counts.missing)
        return EXIT_USAGE;
    return counts.damaged == 0 ? EXIT_OK : EXIT_FAILED;
}
