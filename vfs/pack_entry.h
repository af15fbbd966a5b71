#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

// The name of a member in a buffer its owner keeps: a pointer and a 32-bit length. The
// pointer is held as bytes, so that the name aligns as the numbers beside it do and a table
// of a million members packs into 32 bytes a member.
class MemberName {
public:
    MemberName() = default;
    MemberName(std::string_view name) : length(static_cast<uint32_t>(name.size()))
    {
        const char* text = name.data();
        std::memcpy(pointer, &text, sizeof text);
    }
    MemberName(const std::string& name) : MemberName(std::string_view(name)) {}
    MemberName(const char* name) : MemberName(std::string_view(name)) {}
    // A name that is about to go would leave the entry naming nothing.
    MemberName(std::string&& name) = delete;

    std::string_view View() const
    {
        const char* text = nullptr;
        std::memcpy(&text, pointer, sizeof text);
        return {text, length};
    }
    operator std::string_view() const { return View(); }
    friend bool operator==(const MemberName& name, std::string_view text) { return name.View() == text; }

private:
    unsigned char pointer[sizeof(const char*)] = {};
    uint32_t length = 0;
};

// One member of a pack file, read through the OpenPack that listed it. Open packs hand these
// to the FileSystem with the name in a buffer of theirs, valid during the call; the
// FileSystem keeps its own copy with the name in canonical form, in its mount's name store.
// Aligned to 8 bytes, so that no entry of a table straddles two cache lines.
struct alignas(8) PackEntry {
    MemberName name;        // path inside the pack file
    uint32_t location = 0;  // driver-defined, usually the byte offset of the data
    uint32_t storedSize = 0; // bytes as stored where the driver compresses
    uint32_t size = 0;      // decoded size
    // Set by the FileSystem: the index of the name as the pack file stores it among the
    // mount's stored names, when that name would leave a folder it is written into; -1 else.
    int32_t storedName = -1;
};

static_assert(sizeof(PackEntry) == 32);

using AddEntryFn = std::function<void(PackEntry&&)>;
