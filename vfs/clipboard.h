#pragma once

#include "vfs/file_system.h"
#include "vfs/path_kind.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class PasteTarget;
struct PasteCopy;
class PackHandles;

// What a long copy reports while it runs; the desktop program shows a dialog, the
// command line a bar on a terminal.
class CopyProgress {
public:
    virtual ~CopyProgress() = default;
    virtual void Begin(const std::string& title, uint32_t total) = 0;
    virtual void Step(const std::string& name) = 0;
    virtual void End() = 0;
    // Something to say about one file: a failure and its reason, a name changed on writing.
    // By default it goes to standard error.
    virtual void Note(const std::string& name, const std::string& text);
    // Whether the copy is to stop: the file being written is removed and no other begins.
    // Asked on the copy threads too.
    virtual bool Cancelled() const { return false; }
};

// One thing said about a file while pasting.
struct PasteNote {
    std::string name;
    std::string text;
    bool failed = false;
};

struct PasteResult {
    uint32_t copied = 0;
    uint32_t failed = 0;   // every listed file not written whole
    uint32_t replaced = 0; // files of earlier runs written over
    uint32_t skipped = 0;  // files of earlier runs kept, their names not written
    bool cancelled = false;
    // Names that would have left the target folder and were written inside it instead.
    std::vector<std::string> madeSafe;
    std::vector<PasteNote> notes;

    // Says it to the progress (when there is one) and keeps it.
    void Note(CopyProgress* progress, const std::string& name, const std::string& text, bool isFailure);
    // The clipboard name made safe to write below the folder, saying so when that changed
    // it; empty, said as a failure, when no name is left.
    std::string SafeName(CopyProgress* progress, const std::string& name, const std::string& folder);
    // Says that a member stored under a name that would leave the folder is written inside it.
    void NoteConfined(CopyProgress* progress, const std::string& name, const std::string& storedName,
                      const std::string& folder);
};

// An item of a folder that Copy takes: a file, or a folder with every file below it.
struct CopiedItem {
    std::string name;
    bool isFolder = false;
};

// File names relative to one folder (real or inside pack files), copied out on Paste.
class Clipboard {
public:
    // The registration kind of a file name (2 image, 4 model, 5 map), for the counters.
    using KindOfName = std::function<int(const std::string& name)>;

    explicit Clipboard(FileSystem& fileSystem, KindOfName kindOfName = {});

    void AddFile(const std::string& name, const std::string& prefix);
    // One file of a folder.
    void CopyFile(const std::string& folder, const std::string& name);
    // Every file below a folder, breadth first; a pack file in a real folder below it is
    // one file, a pack file named as the folder itself is walked. Members of pack files are
    // read back later by their listing's entry, without walking their paths again.
    void CopyFolderTree(const std::string& folder);
    // Items of one folder, as a file manager copies them: a folder's files keep the folder's
    // own name before their paths, so that Paste writes the folder itself.
    void CopyItems(const std::string& folder, const std::vector<CopiedItem>& items);
    // The path's file, or every file below its folder or pack file (a pack file inside a
    // pack file too); what the path names (nothing is copied for a missing path).
    PathKind CopyPath(const std::string& path);
    // Writes every name below the target folder, recreating folders, never outside it and
    // never over a file the run wrote before; each file is streamed, never whole in memory,
    // members on the target's copy threads, and the progress and the result take the files
    // in their order whatever the threads do. A file is put at its name only once whole (a
    // damaged member as far as it reads); files of earlier runs are replaced or kept as the
    // target says. When the progress cancels, the files being written are removed and the
    // result says so.
    PasteResult Paste(PasteTarget& target, CopyProgress* progress);
    PasteResult Paste(const std::string& target, CopyProgress* progress);

    void Empty();
    // The member a clipboard name was listed as, or an empty reference for a real file or a
    // name added by hand.
    MemberRef MemberOf(size_t index) const;
    // Why the bytes of a clipboard name are not whole, read through to their end and let go
    // ("damaged: CRC mismatch"); empty when they are whole or cannot be found.
    std::string DamageOfName(size_t index) const;
    // The name a clipboard member is stored under when that name would leave a folder it is
    // written into; empty for every other name.
    std::string StoredNameOf(size_t index) const;

    std::string clipboardFolder;
    std::vector<std::string> clipboard;
    uint32_t clipboardImages = 0;
    uint32_t clipboardModels = 0;

private:
    void AddListed(const std::string& name, const std::string& prefix, MemberRef member);
    // Every file below a folder, breadth first, its path below the folder after the prefix.
    void AddFolderTree(const std::string& folder, const std::string& prefix);
    // Finds out where one name goes and what it is, and copies it here when it cannot be
    // copied by its span away from the file system.
    void PreparePaste(size_t index, PasteTarget& target, PackHandles& packs, CopyProgress* progress,
                      PasteCopy& copy);

    FileSystem& fileSystem;
    KindOfName kindOfName;
    std::vector<MemberRef> members; // beside clipboard, by index
    // Folders below clipboardFolder that hold nothing, made on Paste as they are.
    std::vector<std::string> emptyFolders;
};
