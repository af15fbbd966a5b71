#include "app/find_in_folder.h"

#include "platform/real_file.h"
#include "platform/real_path.h"

#include <cctype>

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string FindInFolder(const std::string& folder, const std::string& text)
{
    std::string wanted = Lower(text);
    std::vector<platform::FolderItem> items;
    std::string result;
    if (!platform::ListFolder(folder, "*", items))
        return result;
    std::string prefix = folder;
    if (prefix.empty() || !platform::IsSeparator(prefix.back()))
        prefix += platform::HOST_SEPARATOR;
    for (const platform::FolderItem& item : items) {
        if (item.isFolder || Lower(item.name).find(wanted) == std::string::npos)
            continue;
        std::string line = prefix + item.name + "\n";
        if (result.size() + line.size() > FIND_RESULT_CAPACITY)
            break;
        result += line;
    }
    return result;
}
