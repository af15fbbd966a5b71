#pragma once

#include "foundation/bounded_string.h"

// Rewrites a material, texture or animation path in place: separators become one '\', "./"
// components go and a trailing "\." is dropped. Reads at most PATH_CAPACITY - 1 characters.
void CleanPath(char (&path)[PATH_CAPACITY]);
