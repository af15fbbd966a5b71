/*
 * Keeps a tree of nodes, built as paths are reached, that answers lookups, listings and opens for
 * a mount. Find walks a path from the root and calls Enter on the folders it passes, which lists a
 * folder once and adds its children; nodes then stay for the tree's life. Open turns a node into a
 * real file or, through Serve, into a reader shared by the opens of one member. The private
 * methods expect guard to be held by the public one that calls them.
 */
#include "cli/mount_tree.h"

#include "cli/command.h"
#include "cli/pack_file_state.h"
#include "config/file_type_table.h"
#include "platform/real_file.h"
#include "platform/real_path.h"
#include "vfs/canonical_name.h"
#include "vfs/path_kind.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <ostream>
#include <string_view>

namespace {

// What stat tells of a real file or folder; false when it is not there.
bool RealAttributes(const std::string& path, MountAttributes& attributes)
{
    struct stat status {};
    if (::stat(platform::HostPath(path).c_str(), &status) != 0)
        return false;
    attributes.folder = S_ISDIR(status.st_mode);
    attributes.size = attributes.folder ? 0 : static_cast<uint64_t>(status.st_size);
    attributes.time = status.st_mtim;
    return true;
}

// The time of the real file or folder that a path inside pack files goes through.
timespec RealTimeOnTheWay(std::string path)
{
    MountAttributes attributes;
    // Cuts one trailing part at a time until something real is left: "/data/x.zip/sub" fails,
    // "/data/x.zip" answers with its time. An emptied path leaves the time zero.
    while (!path.empty() && !RealAttributes(path, attributes)) {
        size_t separator = path.find_last_of('/');
        path.resize(separator == std::string::npos ? 0 : separator);
    }
    return attributes.time;
}

// A member's time is the wall clock of its pack file's maker, shown as this zone's.
timespec LocalTime(std::chrono::local_seconds time)
{
    std::time_t seconds = time.time_since_epoch().count();
    // gmtime_r splits the count into fields without shifting it and mktime reads them as local
    // time: a stored 12:00 becomes 10:00 UTC in a UTC+2 zone, which shows as 12:00 again.
    std::tm fields{};
    ::gmtime_r(&seconds, &fields);
    // Lets mktime work out whether daylight saving applied on that date.
    fields.tm_isdst = -1;
    return {std::mktime(&fields), 0};
}

bool IsPackFileName(const std::string& name)
{
    const FileType* type = LoadedFileTypes().Find(name);
    return type != nullptr && type->FolderRegistration() >= 0;
}

// Names the operating system cannot take as a folder's item.
bool IsServableName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

} // namespace

MountTree::MountTree(CommandContext& context, std::string rootPath, bool nested)
    : context(context), nested(nested)
{
    root.path = std::move(rootPath);
    root.attributes.folder = true;
    root.attributes.time = RealTimeOnTheWay(root.path);
    // A root that is no real folder is a pack file or lies in one, so its children are described
    // by the pack file and not by stat.
    root.packContents = !platform::IsFolder(root.path);
}

MountTree::Node* MountTree::Find(const char* path)
{
    Node* node = &root;
    std::string_view rest(path);
    while (node != nullptr && !rest.empty()) {
        size_t start = rest.find_first_not_of('/');
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        std::string name(rest.substr(0, rest.find('/')));
        rest.remove_prefix(name.size());
        // Entering may turn a supposed pack file back into a plain file, and then the path below
        // it leads nowhere. "/x.zip/a.txt" enters the root, finds x.zip, enters that and finds
        // a.txt; "/" stays at the root.
        node = node->attributes.folder && Enter(*node) ? Child(*node, name) : nullptr;
    }
    return node;
}

MountTree::Node* MountTree::Child(const Node& folder, const std::string& name)
{
    if (auto spelled = folder.spelled.find(name); spelled != folder.spelled.end())
        return spelled->second;
    auto canonical = folder.canonical.find(CanonicalName(name));
    return canonical != folder.canonical.end() ? canonical->second : nullptr;
}

bool MountTree::Enter(Node& node)
{
    if (node.listed)
        return node.attributes.folder;
    // Set before listing, so a pack file that fails to open is tried and reported once; later
    // calls return the folder flag settled here.
    node.listed = true;
    FolderListing listing = context.fileSystem.List(node.path + "/*");
    if (node.packFile) {
        // A pack file that opened is entered even when it holds nothing.
        bool entered = listing.pack != nullptr;
        ReportPackFileState(context, node.path, entered ? PathKind::PackFile : PathKind::File);
        node.attributes.folder = entered;
        if (!entered)
            return false;
    }
    for (const ListedItem& item : listing.items) {
        if (IsServableName(item.name) && !node.spelled.contains(item.name))
            AddChild(node, item.name, item.isFolder, item.size, item.member);
    }
    return true;
}

void MountTree::AddChild(Node& folder, const std::string& name, bool isFolder, uint32_t size, const MemberRef& member)
{
    auto child = std::make_unique<Node>();
    child->name = name;
    child->path = folder.path + "/" + name;
    child->member = member;
    child->attributes.folder = isFolder;
    const bool inPack = folder.packContents;
    // A real item that vanished between the listing and this stat is left out.
    if (!inPack && !RealAttributes(child->path, child->attributes))
        return;
    if (inPack) {
        child->attributes.size = isFolder ? 0 : size;
        std::optional<std::chrono::local_seconds> time;
        if (member)
            time = context.fileSystem.MemberTime(member);
        child->attributes.time = time ? LocalTime(*time) : folder.attributes.time;
    }
    // A member whose extension Vaultpeek.xml registers as a pack file's, as the browser shows
    // it, is entered when first listed; a real file only when its format's probe takes it.
    if (nested && !child->attributes.folder &&
        (inPack ? IsPackFileName(name) : context.fileSystem.ProbeDriver(child->path) >= 0)) {
        child->packFile = true;
        child->attributes.folder = true;
    }
    child->packContents = inPack || child->packFile;
    // Nodes live on the heap, so these pointers hold while children grows; emplace keeps an
    // existing entry, which leaves a canonical name with its first child.
    Node* added = folder.children.emplace_back(std::move(child)).get();
    folder.spelled.emplace(added->name, added);
    folder.canonical.emplace(CanonicalName(added->name), added);
}

int MountTree::Attributes(const char* path, MountAttributes& attributes)
{
    std::lock_guard lock(guard);
    Node* node = Find(path);
    if (node == nullptr)
        return -ENOENT;
    attributes = node->attributes;
    return 0;
}

int MountTree::List(const char* path, std::vector<std::string>& names)
{
    std::lock_guard lock(guard);
    Node* node = Find(path);
    if (node == nullptr)
        return -ENOENT;
    // A pack file not yet listed counts as a folder until Enter tries it, hence both tests.
    if (!node->attributes.folder || !Enter(*node))
        return -ENOTDIR;
    for (const std::unique_ptr<Node>& child : node->children)
        names.push_back(child->name);
    return 0;
}

std::shared_ptr<ServedMember> MountTree::Serve(const Node& node, const std::string& shown)
{
    FileSystem& fileSystem = context.fileSystem;
    std::shared_ptr<const MountSlot> slot = fileSystem.MountedPack(*node.member.pack);
    // A pack file the list let go is mounted again.
    if (slot == nullptr && fileSystem.EntryOf(node.member) != nullptr)
        slot = fileSystem.MountedPack(*node.member.pack);
    if (slot == nullptr || node.member.index >= slot->entries.size())
        return nullptr;
    // The map keeps no member alive: a missing or expired entry locks to null and is filled anew.
    // Expired ones are swept only then, and the new one survives because member holds it.
    std::weak_ptr<ServedMember>& held = served[{slot.get(), node.member.index}];
    std::shared_ptr<ServedMember> member = held.lock();
    if (member == nullptr) {
        member = std::make_shared<ServedMember>(slot, node.member.index, shown);
        held = member;
        std::erase_if(served, [](const auto& item) { return item.second.expired(); });
    }
    return member;
}

int MountTree::Open(const char* path, OpenedFile& opened)
{
    std::lock_guard lock(guard);
    Node* node = Find(path);
    if (node == nullptr)
        return -ENOENT;
    if (node->attributes.folder)
        return -EISDIR;
    if (node->member) {
        opened.member = Serve(*node, path);
        return opened.member != nullptr ? 0 : -EIO;
    }
    return opened.real.Open(node->path) ? 0 : -EACCES;
}

void MountTree::TellDamage(ServedMember& member, const std::string& damage)
{
    // exchange gives false to one caller only, so threads that meet the damage together print it
    // once; the lock then keeps the line apart from what Enter reports.
    if (member.named.exchange(true))
        return;
    std::lock_guard lock(guard);
    context.err << "vaultpeek-cli: " << member.shown << ": " << damage << std::endl;
}
