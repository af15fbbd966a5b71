/*
 * Lists the folders that may hold the file type table and returns the first path that exists as a
 * file. The name is appended to a folder as it stands, so a non-empty folder must end in a
 * separator.
 */
#include "config/file_type_table_location.h"

#include "platform/real_file.h"
#include "platform/user_folders.h"

#include <climits>
#include <unistd.h>

namespace {

// ../share/vaultpeek/ beside the running program, as installed.
std::string InstalledDataFolder()
{
    char program[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", program, sizeof(program) - 1);
    if (length <= 0)
        return {};
    std::string path(program, static_cast<size_t>(length));
    // Keeps the slash: "/usr/bin/vaultpeek" gives "/usr/bin/../share/vaultpeek/".
    return path.substr(0, path.rfind('/') + 1) + "../share/vaultpeek/";
}

} // namespace

std::vector<std::string> FileTypeTableFolders()
{
    std::vector<std::string> folders = {std::string(), platform::ConfigHome() + "Vaultpeek/"};
    std::string installed = InstalledDataFolder();
    // An empty entry would mean the current directory a second time, so an unresolved program path
    // is left out.
    if (!installed.empty())
        folders.push_back(installed);
    folders.push_back(VAULTPEEK_SOURCE_DATA);
    return folders;
}

std::string LocateFileTypeTable()
{
    for (const std::string& folder : FileTypeTableFolders()) {
        std::string path = folder + FILE_TYPE_TABLE_NAME;
        if (platform::IsFile(path))
            return path;
    }
    return {};
}
