#pragma once

#include "vfs/file_system.h"
#include "vfs/member_offset_reader.h"

#include <atomic>
#include <ctime>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct CommandContext;

// A file or folder of a mount as the operating system is told of it.
struct MountAttributes {
    bool folder = false;
    uint64_t size = 0;
    timespec time{}; // last change; zero where nothing tells it
};

// A member of a pack file open in the mount, read from any thread; shared by every open of
// the same member.
struct ServedMember {
    ServedMember(std::shared_ptr<const MountSlot> slot, uint32_t index, std::string shown)
        : reader(std::move(slot), index), shown(std::move(shown))
    {
    }

    MemberOffsetReader reader;
    std::string shown;              // its path in the mount, for messages
    std::atomic<bool> named{false}; // its damage was told
};

// What an open of a mount's file reads: a member of a pack file, or a real file.
struct OpenedFile {
    std::shared_ptr<ServedMember> member;
    platform::RealFile real;
};

// The tree a mount serves: a folder, a pack file or a folder inside pack files, with the
// stored names, sizes and times of its files; pack files inside it are folders unless
// nested ones stay files. Names are looked up without regard to case, an exact spelling
// first. Folders are listed when first reached and kept. Every call walks paths through the
// file system, which one thread at a time may do, so each takes the tree's lock; reads of
// an opened file take none.
class MountTree {
public:
    MountTree(CommandContext& context, std::string root, bool nested);

    // 0, or the negated errno of the failure, as FUSE's operations return them.
    int Attributes(const char* path, MountAttributes& attributes);
    int List(const char* path, std::vector<std::string>& names);
    int Open(const char* path, OpenedFile& opened);
    // "vaultpeek-cli: PATH: DAMAGE" on standard error, once a member.
    void TellDamage(ServedMember& member, const std::string& damage);

private:
    struct Node {
        std::string name;
        std::string path; // through the file system
        MountAttributes attributes;
        MemberRef member; // a member of a pack file, folder or not
        bool packFile = false; // a pack file shown as a folder, entered when first listed
        bool packContents = false; // its children lie inside a pack file
        bool listed = false;
        std::vector<std::unique_ptr<Node>> children; // as listed
        std::unordered_map<std::string, Node*> spelled;
        std::unordered_map<std::string, Node*> canonical; // the first child of each canonical name
    };

    Node* Find(const char* path);
    // The child of that exact spelling, else the first of that canonical name; null for none.
    static Node* Child(const Node& folder, const std::string& name);
    // Lists a folder's children once; false when it turns out to be a file (a member named as
    // a pack file that does not open as one).
    bool Enter(Node& node);
    void AddChild(Node& folder, const std::string& name, bool isFolder, uint32_t size, const MemberRef& member);
    std::shared_ptr<ServedMember> Serve(const Node& node, const std::string& shown);

    CommandContext& context;
    bool nested;
    std::mutex guard;
    Node root;
    // Open members by their pack file and index, while any open holds them.
    std::map<std::pair<const MountSlot*, uint32_t>, std::weak_ptr<ServedMember>> served;
};
