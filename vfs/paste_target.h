#pragma once

#include "platform/output_folder.h"

#include <string>
#include <unordered_set>

// Where one run of Paste commands writes: the output folder, written without following
// links, and the names written so far in the run, so that no file of the run replaces
// another (names are compared as spelled: on Linux 'a.txt' and 'A.txt' are two files). Files
// of earlier runs are replaced or kept as existing says. Members are copied by copyThreads
// threads at once; files are still named, said and counted in their order.
class PasteTarget {
public:
    explicit PasteTarget(const std::string& folder, unsigned copyThreads = 1,
                         platform::ExistingFiles existing = platform::ExistingFiles::Replace)
        : output(folder, existing), copyThreads(copyThreads)
    {
    }

    const std::string& Folder() const { return output.Root(); }
    unsigned CopyThreads() const { return copyThreads; }
    platform::OutputFolder& Output() { return output; }
    // A '/'-separated name below the folder that the run has not written yet: wanted, else
    // the alternative when one is given, else wanted with " (2)", " (3)", ... before its
    // extension. The name is taken.
    std::string Claim(const std::string& wanted, const std::string& alternative = {});

private:
    bool Take(const std::string& name);

    platform::OutputFolder output;
    unsigned copyThreads;
    std::unordered_set<std::string> claimed;
};
