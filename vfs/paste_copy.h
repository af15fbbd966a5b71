#pragma once

#include "platform/output_folder.h"
#include "platform/real_file.h"
#include "vfs/open_pack.h"
#include "vfs/clipboard.h"
#include "vfs/copy_pool.h"
#include "vfs/file_system.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class PasteTarget;

// One clipboard name on its way out. Where it goes and what it is are found out in order;
// the copy runs then, or on a pool thread; what it came to is said and counted in order.
struct PasteCopy {
    const std::string* name = nullptr; // the clipboard name
    PasteResult said;     // what finding out had to say, said when its turn comes
    bool failed = false;  // nothing is copied: no name is left, or its copy threw (memory ran out)
    std::string relative; // the name made safe
    std::string output;   // the name claimed for it
    StreamedFile streamed;
    std::string reason;   // why its output could not be made
    bool closed = false;  // put in place whole, or as far as its member reads
    bool replaced = false; // in place of a file of an earlier run
    bool kept = false;    // a file of an earlier run keeps its name: nothing is written
    bool cancelled = false; // the copy stopped before it was whole, and nothing is left of it
    // A member copied by its span, from the paste's own handle of its pack file to its place.
    std::shared_ptr<const platform::RealFile> pack;
    MemberSpan span;
    platform::FilePlace place;
};

// The pack files of one paste, each opened once for the copies that read them.
class PackHandles {
public:
    // Null when the file does not open.
    std::shared_ptr<const platform::RealFile> Open(const std::string& path);

private:
    std::unordered_map<std::string, std::shared_ptr<const platform::RealFile>> handles;
};

// The copies of one paste on their way: taken in order, those with a span copied on the
// pool's threads (the small copies of one folder on two threads, so that they seldom wait on
// each other for their folder), said and counted in order.
class PasteQueue {
public:
    PasteQueue(const PasteTarget& target, unsigned threads, CopyProgress* progress, PasteResult& result);
    PasteQueue(const PasteQueue&) = delete;
    PasteQueue& operator=(const PasteQueue&) = delete;

    // Takes a copy that was prepared; the oldest are said when too many are on their way.
    void Add(std::unique_ptr<PasteCopy> copy);
    // Says every copy still on its way.
    void Finish();

private:
    struct Waiting {
        std::unique_ptr<PasteCopy> copy;
        std::optional<size_t> ticket;
        bool firstOfFolder; // the first on its way into its folder
    };

    // Says the count oldest copies, in order.
    void Say(size_t count);
    void SayFirst();

    const PasteTarget& target;
    CopyProgress* progress;
    PasteResult& result;
    std::deque<Waiting> ahead;
    size_t foldersAhead = 0;
    size_t nextLane = 0; // of the next large copy
    // Destroyed before the copies, it ends only once all it was given has run.
    CopyPool pool;
};
