#include "vfs/clipboard.h"

#include "platform/real_file.h"
#include "platform/real_path.h"
#include "vfs/file_system.h"
#include "vfs/folder_listing.h"
#include "vfs/safe_path.h"

#include <deque>

namespace {

constexpr int KIND_IMAGE = 2;
constexpr int KIND_MODEL = 4;
constexpr int KIND_MAP = 5;

std::string FolderOf(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

} // namespace

Clipboard::Clipboard(FileSystem& fileSystem, KindOfName kindOfName)
    : fileSystem(fileSystem), kindOfName(std::move(kindOfName))
{
}

void Clipboard::Empty()
{
    clipboard.clear();
    clipboardImages = 0;
    clipboardModels = 0;
}

void Clipboard::AddFile(const std::string& name, const std::string& prefix)
{
    clipboard.push_back(prefix.empty() ? name : prefix + "\\" + name);
    if (!kindOfName)
        return;
    int kind = kindOfName(name);
    if (kind == KIND_IMAGE)
        ++clipboardImages;
    else if (kind == KIND_MODEL || kind == KIND_MAP)
        ++clipboardModels;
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
    std::deque<std::string> work{std::string()};
    while (!work.empty()) {
        std::string relative = std::move(work.front());
        work.pop_front();
        for (const ListedItem& item : TakeListing(fileSystem, relative.empty() ? folder : folder + "\\" + relative)) {
            if (item.isFolder)
                work.push_back(relative.empty() ? item.name : relative + "\\" + item.name);
            else
                AddFile(item.name, relative);
        }
    }
}

PathKind Clipboard::CopyPath(const std::string& given)
{
    std::string path = TrimTrailingSeparators(given);
    PathKind kind = ClassifyPath(fileSystem, path, false);
    if (kind == PathKind::Missing)
        return kind;
    if (IsListable(kind)) {
        CopyFolderTree(path);
    } else {
        size_t separator = path.find_last_of("\\/");
        CopyFile(separator == std::string::npos ? "." : path.substr(0, separator),
                 separator == std::string::npos ? path : path.substr(separator + 1));
    }
    return kind;
}

PasteResult Clipboard::Paste(const std::string& target, CopyProgress* progress)
{
    PasteResult result;
    if (clipboard.empty())
        return result;
    if (progress != nullptr)
        progress->Begin("Copy Files", static_cast<uint32_t>(clipboard.size()));
    for (const std::string& name : clipboard) {
        if (progress != nullptr)
            progress->Step(name);
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> content = fileSystem.ReadWholeFile(clipboardFolder + "\\" + name, &size);
        if (!content) {
            ++result.failed;
            continue;
        }
        bool changed = false;
        std::string relative = SafeRelativePath(name, &changed);
        if (changed)
            result.madeSafe.push_back(name);
        if (relative.empty()) {
            ++result.failed;
            continue;
        }
        std::string output = JoinOutputPath(target, relative);
        bool written = platform::WriteRealFile(output, content.get(), size);
        if (!written && platform::CreateFolderTree(FolderOf(output)))
            written = platform::WriteRealFile(output, content.get(), size);
        if (written)
            ++result.copied;
        else
            ++result.failed;
    }
    if (progress != nullptr)
        progress->End();
    return result;
}
