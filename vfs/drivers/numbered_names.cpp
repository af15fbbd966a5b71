/*
 * Counts each folder and name pair under an upper-case key, so "demo1" asked for after "DEMO1"
 * comes back as "demo1 (2)".
 */
#include "vfs/drivers/numbered_names.h"

#include <cctype>

std::string NumberedNames::Next(std::string_view folder, std::string_view name)
{
    std::string key(folder);
    key.append(1, '/').append(name);
    for (char& c : key)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    unsigned count = ++seen[key];
    std::string numbered(name);
    if (count > 1)
        numbered += " (" + std::to_string(count) + ")";
    return numbered;
}
