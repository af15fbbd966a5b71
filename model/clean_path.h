#pragma once

#include "foundation/bounded_string.h"

// Rewrites a material, texture or animation path in place: separators become one '/', the
// host's, so that a path the user gave reads in messages as given; "./" components go and a
// trailing "/." is dropped. Reads at most PATH_CAPACITY - 1 characters.
void CleanPath(char (&path)[PATH_CAPACITY]);
