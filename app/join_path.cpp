#include "app/join_path.h"

#include "platform/real_path.h"

// Purely textual: nothing is normalised, and an empty folder gives a separator before the name.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && platform::IsSeparator(folder.back()))
        return folder + name;
    return folder + platform::HOST_SEPARATOR + name;
}
