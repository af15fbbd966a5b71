#include "config/pack_file_state.h"

#include "config/file_type_table.h"
#include "vfs/pack_failure.h"
#include "vfs/valve_vpk_names.h"

#include <utility>
#include <vector>

std::string PackFileState::Message(const std::string& name) const
{
    if (!failure.empty())
        return PackFailureText(name, type, failure);
    return damage.empty() ? std::string() : name + " was read only in part: " + damage + ".";
}

PackFileState StateOfPackFile(FileSystem& fileSystem, const FileTypeTable& fileTypes, const std::string& path)
{
    PackFileState state;
    const FileType* type = fileTypes.Find(path);
    // A chunk of a Valve set beside its directory file holds member data, no pack file.
    if (type == nullptr || type->FolderRegistration() < 0 || IsValveVpkChunk(path))
        return state;
    // An extension of several formats is opened by whichever takes the file's content.
    std::vector<PackType> packTypes;
    for (const Registration& registration : type->registrations) {
        if (registration.isFolder != 1)
            continue;
        state.type += (packTypes.empty() ? "" : " or ") + registration.description;
        packTypes.push_back({registration.kind, registration.description});
    }
    PackFileOutcome outcome = ListPackFile(fileSystem, path, packTypes);
    state.failure = std::move(outcome.failure);
    state.damage = std::move(outcome.damage);
    return state;
}
