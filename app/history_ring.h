#pragma once

#include <array>
#include <cstdint>
#include <string>

// The folders visited, newest last; a full ring overwrites its oldest entry.
class HistoryRing {
public:
    static constexpr uint32_t CAPACITY = 64;

    void Push(std::string path);
    // Forgets the newest min(n, size) entries.
    void Drop(uint32_t n);
    uint32_t Size() const;
    // The k-th newest entry (0 is the newest); empty past the oldest.
    const std::string& Get(uint32_t k) const;
    void Release();

private:
    std::array<std::string, CAPACITY> items;
    uint32_t start = 0;
    uint32_t next = 0;
    bool full = false;
};
