#include "vfs/paste_copy.h"

#include "vfs/paste_target.h"

#include <exception>
#include <functional>
#include <new>
#include <string_view>

namespace {

// How many copies may be on their way beyond the one whose turn it is, and into how many
// runs of one folder: enough to keep each thread busy in a folder of its own, few enough
// that the folders they hold open stay few.
constexpr size_t COPIES_AHEAD = 4096;
constexpr size_t FOLDERS_AHEAD = 32;
// A member this large costs more to copy than its file costs to make: it goes to the threads
// in turn instead of to its folder's threads.
constexpr uint64_t LARGE_COPY = 256 * 1024;
// The small copies of one folder go to this many threads in turn: a file is made and written
// without a name, which its folder does not wait on, and only the links that place the files
// take the folder one at a time.
constexpr size_t LANES_A_FOLDER = 2;

std::string_view FolderOf(std::string_view path)
{
    size_t separator = path.rfind('/');
    return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator);
}

// The copy of a member by its span, on any thread: it touches its pack file handle and its
// new file alone. What it throws is the pool's to keep.
void CopySpan(PasteCopy& copy, const CopyProgress* progress)
{
    copy.cancelled = progress != nullptr && progress->Cancelled();
    platform::PlacedFile file;
    if (copy.cancelled || !file.Create(copy.place, copy.reason)) {
        copy.streamed.refused = true;
        return;
    }
    copy.kept = file.Kept();
    if (copy.kept)
        return;
    copy.streamed.end = StreamSpan(*copy.pack, copy.span, [&](const uint8_t* bytes, size_t count) {
        copy.cancelled = progress != nullptr && progress->Cancelled();
        copy.streamed.sent += count;
        copy.streamed.refused = copy.cancelled || !file.Write(bytes, count);
        return !copy.streamed.refused;
    });
    copy.closed = !copy.cancelled && file.Commit(copy.reason);
    copy.replaced = file.Replaced();
}

// Why a copy that threw failed: memory that ran out, or what the exception says.
std::string ThrownReason(const std::exception_ptr& thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        return "not enough memory";
    } catch (const std::exception& exception) {
        return std::string("cannot be written: ") + exception.what();
    } catch (...) {
        return "cannot be written";
    }
}

// Whether the copy wrote its file whole, saying what there is to say about it.
bool Conclude(const PasteTarget& target, const PasteCopy& copy, CopyProgress* progress, PasteResult& result)
{
    const std::string& name = *copy.name;
    const StreamedFile& streamed = copy.streamed;
    if (!streamed.found) {
        result.Note(progress, name, "cannot be read", true);
        return false;
    }
    if (!streamed.storedName.empty())
        result.NoteConfined(progress, name, streamed.storedName, target.Folder());
    if (copy.output != copy.relative)
        result.Note(progress, name, "another file of this run has its name; written as " + copy.output, false);
    if (!copy.closed) {
        result.Note(progress, name, copy.reason.empty() ? "cannot be written" : copy.reason, true);
        return false;
    }
    std::string damage = DamageOf(streamed);
    if (!damage.empty()) {
        result.Note(progress, name, damage, true);
        return false;
    }
    if (!streamed.linkTarget.empty())
        result.Note(progress, name, "stored as a symbolic link to " + streamed.linkTarget + "; written as a file",
                    false);
    return true;
}

} // namespace

std::shared_ptr<const platform::RealFile> PackHandles::Open(const std::string& path)
{
    auto known = handles.find(path);
    if (known != handles.end())
        return known->second;
    auto file = std::make_shared<platform::RealFile>();
    if (!file->Open(path))
        return nullptr;
    handles.emplace(path, file);
    return file;
}

PasteQueue::PasteQueue(const PasteTarget& target, unsigned threads, CopyProgress* progress, PasteResult& result)
    : target(target), progress(progress), result(result), pool(threads > 1 ? threads : 0)
{
}

void PasteQueue::Finish()
{
    Say(ahead.size());
}

void PasteQueue::Add(std::unique_ptr<PasteCopy> copy)
{
    Waiting waiting{std::move(copy), std::nullopt, false};
    PasteCopy& added = *waiting.copy;
    if (added.pack) {
        size_t lane = added.span.size >= LARGE_COPY
                          ? nextLane++
                          : std::hash<std::string_view>()(FolderOf(added.output)) * LANES_A_FOLDER +
                                nextLane++ % LANES_A_FOLDER;
        waiting.ticket = pool.Submit(lane, [&added, this] { CopySpan(added, progress); });
    }
    waiting.firstOfFolder = ahead.empty() || added.place.folder != ahead.back().copy->place.folder;
    foldersAhead += waiting.firstOfFolder ? 1 : 0;
    ahead.push_back(std::move(waiting));
    if (ahead.size() > COPIES_AHEAD || foldersAhead > FOLDERS_AHEAD)
        Say(ahead.size() / 2);
}

// Waiting first for the last of them that is on the pool lets this thread wake once for
// many copies instead of once for each.
void PasteQueue::Say(size_t count)
{
    for (size_t i = count; i-- > 0;) {
        if (ahead[i].ticket) {
            pool.Wait(*ahead[i].ticket);
            break;
        }
    }
    while (count-- > 0)
        SayFirst();
}

// The first copy's turn: the progress steps to it, what it had to say is said, and it is
// counted.
void PasteQueue::SayFirst()
{
    Waiting first = std::move(ahead.front());
    ahead.pop_front();
    if (first.firstOfFolder) {
        if (!ahead.empty() && !ahead.front().firstOfFolder)
            ahead.front().firstOfFolder = true;
        else
            --foldersAhead;
    }
    PasteCopy& copy = *first.copy;
    if (first.ticket) {
        if (std::exception_ptr thrown = pool.Wait(*first.ticket)) {
            copy.failed = true;
            copy.said.Note(nullptr, *copy.name, ThrownReason(thrown), true);
        }
    }
    // A copy that a cancel stopped left nothing and is not counted; nor is one whose name a
    // file of an earlier run keeps.
    if (copy.cancelled) {
        result.cancelled = true;
        return;
    }
    if (progress != nullptr)
        progress->Step(*copy.name);
    if (copy.kept) {
        ++result.skipped;
        return;
    }
    for (const PasteNote& note : copy.said.notes)
        result.Note(progress, note.name, note.text, note.failed);
    result.madeSafe.insert(result.madeSafe.end(), copy.said.madeSafe.begin(), copy.said.madeSafe.end());
    result.replaced += copy.replaced ? 1 : 0;
    bool written = false;
    try {
        written = !copy.failed && Conclude(target, copy, progress, result);
    } catch (const std::bad_alloc&) {
        result.Note(progress, *copy.name, "not enough memory", true);
    }
    ++(written ? result.copied : result.failed);
}
