/*
 * Hands out output names, each once in a run, by entering them in the claimed set.
 */
#include "vfs/paste_target.h"

bool PasteTarget::Take(const std::string& name)
{
    return claimed.insert(name).second;
}

std::string PasteTarget::Claim(const std::string& wanted, const std::string& alternative)
{
    if (Take(wanted))
        return wanted;
    if (!alternative.empty() && Take(alternative))
        return alternative;
    // With no '/', npos + 1 wraps to 0. "d/a.txt" becomes "d/a (2).txt", but "d/.rc" becomes
    // "d/.rc (2)": a leading dot starts no extension.
    size_t nameStart = wanted.rfind('/') + 1;
    size_t dot = wanted.rfind('.');
    size_t stemEnd = dot == std::string::npos || dot <= nameStart ? wanted.size() : dot;
    for (unsigned number = 2;; ++number) {
        std::string numbered =
            wanted.substr(0, stemEnd) + " (" + std::to_string(number) + ")" + wanted.substr(stemEnd);
        if (Take(numbered))
            return numbered;
    }
}
