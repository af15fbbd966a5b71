#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Deterministic damaged copies of a good file: every truncation point on a coarse grid,
// then single-byte changes, bit flips and 32-bit words overwritten with extreme values,
// spread over the whole file. The same seed gives the same copies.
void ForEachMutation(const std::vector<uint8_t>& original, uint32_t count, uint64_t seed,
                     const std::function<void(const std::vector<uint8_t>& damaged)>& visit);
