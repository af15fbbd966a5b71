#include "vfs/converted_paste.h"

#include "platform/real_file.h"
#include "vfs/safe_path.h"

#include <algorithm>

namespace {

std::string FolderOf(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

} // namespace

std::string ReplaceExtension(const std::string& name, const char* extension)
{
    size_t separator = name.find_last_of("\\/");
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return name + extension;
    return name.substr(0, dot) + extension;
}

PasteResult PasteConverted(const Clipboard& clipboard, const std::string& target, const PasteConversion& conversion,
                           CopyProgress* progress)
{
    PasteResult result;
    uint32_t accepted = static_cast<uint32_t>(
        std::count_if(clipboard.clipboard.begin(), clipboard.clipboard.end(), conversion.accepts));
    if (accepted == 0)
        return result;
    if (progress != nullptr)
        progress->Begin(conversion.title, accepted);
    for (const std::string& name : clipboard.clipboard) {
        if (!conversion.accepts(name))
            continue;
        if (progress != nullptr)
            progress->Step(name);
        bool changed = false;
        std::string relative = SafeRelativePath(ReplaceExtension(name, conversion.extension), &changed);
        if (changed)
            result.madeSafe.push_back(name);
        std::string output = JoinOutputPath(target, relative);
        std::string folder = FolderOf(output);
        bool folderReady = folder.empty() || platform::IsFolder(folder) || platform::CreateFolderTree(folder);
        if (folderReady && conversion.convert(clipboard.clipboardFolder + "\\" + name, output))
            ++result.copied;
        else
            ++result.failed;
    }
    if (progress != nullptr)
        progress->End();
    return result;
}
