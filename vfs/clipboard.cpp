/*
 * Gathers the names of files below one folder and later writes them out below a target. The copy
 * calls set clipboardFolder, clear the lists and fill them; clipboard and members go together by
 * index, so they must grow and be cleared together. Paste takes the names in order on the calling
 * thread: PreparePaste either leaves a member as a span of an open pack or streams the file out at
 * once, and each finished record goes to the queue. Folders that hold nothing are made last.
 */
#include "vfs/clipboard.h"

#include "platform/real_file.h"
#include "platform/real_path.h"
#include "vfs/canonical_name.h"
#include "vfs/folder_listing.h"
#include "vfs/paste_copy.h"
#include "vfs/paste_target.h"
#include "vfs/safe_path.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <new>

namespace {

// The numbers of kindOfName that are counted; models and maps share one counter, and other numbers
// count nowhere.
constexpr int KIND_IMAGE = 2;
constexpr int KIND_MODEL = 4;
constexpr int KIND_MAP = 5;

std::string LastComponent(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The output file of one name, made when the first bytes come, so that a source that
// cannot be read leaves nothing behind.
class LazyOutput {
public:
    // Keeps references to the target and the name, so both must outlive it.
    LazyOutput(PasteTarget& target, const std::string& relative) : target(target), relative(relative) {}

    bool Write(const uint8_t* bytes, size_t count)
    {
        return Open() && file.Write(bytes, count);
    }
    bool Open()
    {
        // A failed creation is remembered, so later writes fail at once instead of trying again.
        if (!opened && !failedToOpen)
            failedToOpen = !target.Output().CreateFile(relative, file, reason);
        opened = !failedToOpen;
        return opened;
    }
    bool Commit() { return file.Commit(reason); }
    const platform::PlacedFile& File() const { return file; }
    const std::string& Reason() const { return reason; }

private:
    PasteTarget& target;
    const std::string& relative;
    platform::PlacedFile file;
    bool opened = false;
    bool failedToOpen = false;
    std::string reason;
};

} // namespace

void CopyProgress::Note(const std::string& name, const std::string& text)
{
    std::fprintf(stderr, "vaultpeek: %s: %s\n", name.c_str(), text.c_str());
}

void PasteResult::Note(CopyProgress* progress, const std::string& name, const std::string& text, bool isFailure)
{
    if (progress != nullptr)
        progress->Note(name, text);
    // Kept with or without a progress. A failure is only marked here: the callers raise the failed
    // count themselves.
    notes.push_back({name, text, isFailure});
}

std::string PasteResult::SafeName(CopyProgress* progress, const std::string& name, const std::string& folder)
{
    bool changed = false;
    std::string safe = SafeRelativePath(name, &changed);
    if (changed) {
        madeSafe.push_back(name);
        Note(progress, name, "would leave " + folder + "; written inside it", false);
    }
    if (safe.empty())
        Note(progress, name, "no name is left to write it under", true);
    return safe;
}

void PasteResult::NoteConfined(CopyProgress* progress, const std::string& name, const std::string& storedName,
                               const std::string& folder)
{
    // Unlike SafeName, this adds nothing to madeSafe, since the clipboard name itself was not
    // changed.
    Note(progress, name, "stored as " + storedName + ", which would leave " + folder + "; written inside it", false);
}

Clipboard::Clipboard(FileSystem& fileSystem, KindOfName kindOfName)
    : fileSystem(fileSystem), kindOfName(std::move(kindOfName))
{
}

// Leaves clipboardFolder as it is; the copy calls set it themselves.
void Clipboard::Empty()
{
    clipboard.clear();
    members.clear();
    emptyFolders.clear();
    clipboardImages = 0;
    clipboardModels = 0;
}

void Clipboard::AddFile(const std::string& name, const std::string& prefix)
{
    AddListed(name, prefix, MemberRef{});
}

void Clipboard::AddListed(const std::string& name, const std::string& prefix, MemberRef member)
{
    clipboard.push_back(prefix.empty() ? name : prefix + "/" + name);
    // clipboard is public and can grow without members, so the gap is filled with empty references
    // first: with three names and no members, the resize makes two and the push lands at index 2.
    members.resize(clipboard.size() - 1);
    members.push_back(std::move(member));
    if (!kindOfName)
        return;
    int kind = kindOfName(name);
    if (kind == KIND_IMAGE)
        ++clipboardImages;
    else if (kind == KIND_MODEL || kind == KIND_MAP)
        ++clipboardModels;
}

MemberRef Clipboard::MemberOf(size_t index) const
{
    return index < members.size() ? members[index] : MemberRef{};
}

std::string Clipboard::DamageOfName(size_t index) const
{
    // Returning true keeps the stream going to its end, though the bytes are dropped.
    ChunkSink letGo = [](const uint8_t*, size_t) { return true; };
    MemberRef member = MemberOf(index);
    StreamedFile streamed = member ? fileSystem.StreamMember(member, letGo)
                                   : fileSystem.StreamFile(clipboardFolder + "/" + clipboard[index], letGo);
    return DamageOf(streamed);
}

std::string Clipboard::StoredNameOf(size_t index) const
{
    PackEntry* entry = fileSystem.EntryOf(MemberOf(index));
    return entry != nullptr ? fileSystem.Described(*entry).storedName : std::string();
}

void Clipboard::CopyFile(const std::string& folder, const std::string& name)
{
    clipboardFolder = folder;
    Empty();
    AddFile(name, "");
}

void Clipboard::CopyFolderTree(const std::string& folder)
{
    clipboardFolder = folder;
    Empty();
    AddFolderTree(folder, "");
}

void Clipboard::CopyItems(const std::string& folder, const std::vector<CopiedItem>& items)
{
    // A folder's files take its name as prefix: copying the item "maps" of "base" lists
    // "maps/a.bsp", where CopyFolderTree("base/maps") lists "a.bsp".
    clipboardFolder = folder;
    Empty();
    for (const CopiedItem& item : items) {
        if (item.isFolder)
            AddFolderTree(folder + "/" + item.name, item.name);
        else
            AddFile(item.name, "");
    }
}

void Clipboard::AddFolderTree(const std::string& folder, const std::string& prefix)
{
    // Joins two paths without a stray slash when either is empty, as at the root, where relative
    // is empty.
    auto below = [](const std::string& path, const std::string& name) {
        if (path.empty() || name.empty())
            return path + name;
        return path + "/" + name;
    };
    // Holds folder paths relative to the starting folder; taking from the front and adding at the
    // back gives the breadth-first order.
    std::deque<std::string> work{std::string()};
    while (!work.empty()) {
        std::string relative = std::move(work.front());
        work.pop_front();
        std::vector<ListedItem> items = TakeListing(fileSystem, below(folder, relative));
        // The starting folder without a prefix has an empty path here and is not recorded. A
        // folder that holds only other folders is not recorded either, as its path is part of
        // theirs.
        if (items.empty() && !below(prefix, relative).empty())
            emptyFolders.push_back(below(prefix, relative));
        for (ListedItem& item : items) {
            if (item.isFolder)
                work.push_back(below(relative, item.name));
            else
                AddListed(item.name, below(prefix, relative), std::move(item.member));
        }
    }
}

PathKind Clipboard::CopyPath(const std::string& given)
{
    std::string path = TrimTrailingSeparators(given);
    PathKind kind = ClassifyPath(fileSystem, path, true);
    // Returns before anything is cleared, so a missing path leaves the earlier clipboard in place.
    if (kind == PathKind::Missing)
        return kind;
    if (IsListable(kind)) {
        CopyFolderTree(path);
    } else {
        size_t separator = path.find_last_of("\\/");
        // The folder is later joined to the name with a slash, so a bare "a.tga" needs "." as its
        // folder, while "/a.tga" gets an empty one.
        CopyFile(separator == std::string::npos ? "." : path.substr(0, separator), fileSystem.SpelledName(path));
    }
    return kind;
}

PasteResult Clipboard::Paste(const std::string& target, CopyProgress* progress)
{
    PasteTarget run(target);
    return Paste(run, progress);
}

PasteResult Clipboard::Paste(PasteTarget& target, CopyProgress* progress)
{
    PasteResult result;
    // Leaves before Begin, so the progress sees neither Begin nor End.
    if (clipboard.empty() && emptyFolders.empty())
        return result;
    if (progress != nullptr)
        progress->Begin("Copy Files", static_cast<uint32_t>(clipboard.size()));
    // Declared before the queue, as result is, so that both are destroyed after it.
    PackHandles packs;
    PasteQueue queue(target, target.CopyThreads(), progress, result);
    for (size_t i = 0; i < clipboard.size() && !result.cancelled; ++i) {
        if (progress != nullptr && progress->Cancelled()) {
            result.cancelled = true;
            break;
        }
        auto copy = std::make_unique<PasteCopy>();
        // Points into clipboard, which must therefore not change until the queue has finished.
        copy->name = &clipboard[i];
        try {
            PreparePaste(i, target, packs, progress, *copy);
        } catch (const std::bad_alloc&) {
            // Running out of memory fails this file alone; its record is still queued and keeps
            // its place in the order. The note goes to the record without the progress, so that it
            // is not said ahead of earlier files.
            copy->failed = true;
            copy->said.Note(nullptr, clipboard[i], "not enough memory", true);
        }
        queue.Add(std::move(copy));
    }
    queue.Finish();
    // Made after the queue has finished, so a cancel already in the result leaves them unmade.
    for (const std::string& folder : emptyFolders) {
        std::string reason;
        if (!result.cancelled && !target.Output().CreateFolders(folder, reason)) {
            result.Note(progress, folder, reason, true);
            ++result.failed;
        }
    }
    if (progress != nullptr)
        progress->End();
    return result;
}

// Leaves the record in one of three states: failed with a note, holding a pack and a place for
// bytes still to be copied, or already streamed on this thread with its outcome filled in.
void Clipboard::PreparePaste(size_t index, PasteTarget& target, PackHandles& packs, CopyProgress* progress,
                             PasteCopy& copy)
{
    const std::string& name = clipboard[index];
    copy.relative = copy.said.SafeName(nullptr, name, target.Folder());
    if (copy.relative.empty()) {
        copy.failed = true;
        return;
    }
    // A member listed earlier is read by its entry; one that is gone, or that a changed pack
    // file put elsewhere, is looked up by its path.
    PackEntry* entry = fileSystem.EntryOf(members[index]);
    bool byEntry = entry != nullptr && entry->name.View().ends_with(CanonicalName(LastComponent(name)));
    // An entry of that name whose storedName is negative is pasted like any other.
    if (byEntry && entry->storedName >= 0 && entry->name.View() == CanonicalName(NAMELESS_MEMBER)) {
        copy.failed = true;
        copy.said.Note(nullptr, name,
                       "stored as \"" + fileSystem.Described(*entry).storedName +
                           "\", which leaves no name to write it under",
                       true);
        return;
    }
    // Claimed only after the checks above, so a name that fails them takes no output name.
    copy.output = target.Claim(copy.relative);
    if (byEntry && fileSystem.SpanOfEntry(*entry, copy.span, copy.streamed)) {
        copy.pack = packs.Open(fileSystem.Mount(0).path);
        if (copy.pack && !target.Output().PlaceFile(copy.output, copy.place, copy.reason)) {
            copy.pack.reset();
            copy.streamed.refused = true;
        }
        // A refused place ends here, without trying to stream to the same output. Only when no
        // pack handle came does the member go on to be streamed below.
        if (copy.pack || copy.streamed.refused)
            return;
    }
    LazyOutput file(target, copy.output);
    ChunkSink sink = [&](const uint8_t* bytes, size_t count) {
        // Asked for every chunk, so a cancel stops a large file midway; the flag tells that stop
        // from a failed write.
        copy.cancelled = progress != nullptr && progress->Cancelled();
        return !copy.cancelled && file.Write(bytes, count);
    };
    copy.streamed = byEntry ? fileSystem.StreamMember(members[index], sink)
                            : fileSystem.StreamFile(clipboardFolder + "/" + name, sink);
    // A source that was found but gave no bytes has not opened its output yet, so Open makes the
    // empty file here. A cancelled file is not committed.
    if (copy.streamed.found && !copy.cancelled)
        copy.closed = file.Open() && file.Commit();
    // Read after the commit and copied out, since the output object ends with this call.
    copy.kept = file.File().Kept();
    copy.replaced = file.File().Replaced();
    copy.reason = file.Reason();
}
