#pragma once

#include "vfs/pack_entry.h"

#include <vector>

// Sorts entries by canonical name (CanonicalLess: byte-wise unsigned, a prefix first),
// entries of one name in the order they came. Names are compared eight bytes at a time
// through keys taken once per round, so that a million names sharing long prefixes sort
// without comparing names.
void SortByCanonicalName(std::vector<PackEntry>& entries);
