#pragma once

#include "vfs/held_file.h"

// How comparing two files' bytes came out.
enum class Comparison {
    Same,
    Different,
    Unreadable, // one of them does not read to its end
};

// The bytes of both files, read side by side a chunk at a time (one of them on a thread of
// its own), so that neither is held whole; the comparison stops at the first difference.
Comparison CompareBytes(const HeldFile& a, const HeldFile& b);
