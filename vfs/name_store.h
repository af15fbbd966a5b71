#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

// Names kept back to back in large blocks: a million names cost a few allocations, and the
// view of each stays valid while the store lives, moved or not.
class NameStore {
public:
    std::string_view Add(std::string_view name);

private:
    std::vector<std::unique_ptr<char[]>> blocks;
    size_t used = 0;
    size_t capacity = 0;
};
