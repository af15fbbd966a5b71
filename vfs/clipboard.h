#pragma once

#include "vfs/path_kind.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FileSystem;

// What a long copy reports while it runs; the desktop program shows a dialog, the
// command line a bar on a terminal.
class CopyProgress {
public:
    virtual ~CopyProgress() = default;
    virtual void Begin(const std::string& title, uint32_t total) = 0;
    virtual void Step(const std::string& name) = 0;
    virtual void End() = 0;
};

struct PasteResult {
    uint32_t copied = 0;
    uint32_t failed = 0;
    // Names that would have left the target folder and were written inside it instead.
    std::vector<std::string> madeSafe;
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
    // one file, a pack file named as the folder itself is walked.
    void CopyFolderTree(const std::string& folder);
    // The path's file, or every file below its folder or pack file; what the path names
    // (nothing is copied for a missing path).
    PathKind CopyPath(const std::string& path);
    // Writes every name below the target folder, recreating folders; never outside it.
    PasteResult Paste(const std::string& target, CopyProgress* progress);

    void Empty();

    std::string clipboardFolder;
    std::vector<std::string> clipboard;
    uint32_t clipboardImages = 0;
    uint32_t clipboardModels = 0;

private:
    FileSystem& fileSystem;
    KindOfName kindOfName;
};
