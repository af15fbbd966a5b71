/*
 * Runs SortByCanonicalName and std::stable_sort over the same names and demands identical results.
 * Sorted and Expected both return pairs of a name and its index in the input, so one comparison
 * checks the order of the names and also that equal names keep theirs. A table of edge cases goes
 * first, then 5000 generated names.
 */
#include "vfs/canonical_name.h"
#include "vfs/canonical_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The names in the order the sort leaves them, each with the place it came from.
std::vector<std::pair<std::string, uint32_t>> Sorted(const std::vector<std::string>& names)
{
    std::vector<PackEntry> entries;
    // The index travels in the entry's location, which is what tells equal names apart afterwards:
    // the two "A" at 1 and 3 have to come out as 1, then 3.
    for (size_t i = 0; i < names.size(); ++i)
        entries.push_back(PackEntry{names[i], static_cast<uint32_t>(i), 0, 0});
    SortByCanonicalName(entries);
    std::vector<std::pair<std::string, uint32_t>> sorted;
    for (const PackEntry& entry : entries)
        sorted.emplace_back(entry.name.View(), entry.location);
    return sorted;
}

// What a comparison sort that keeps equal names in their order gives.
std::vector<std::pair<std::string, uint32_t>> Expected(const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, uint32_t>> expected;
    for (size_t i = 0; i < names.size(); ++i)
        expected.emplace_back(names[i], static_cast<uint32_t>(i));
    // The comparison looks at the name alone. Comparing the index as well would hide what is
    // expected of ties.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return CanonicalLess(a.first, b.first); });
    return expected;
}

} // namespace

TEST(CanonicalSort, OrdersAsByteWiseComparisonKeepingEqualNamesInOrder)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"one", {"A"}},
        {"prefixes first", {"ABCDEFGHIJ", "ABCDEFGH", "ABCDEFGHI", "ABC", "", "ABCDEFGHIJKLMNOPQ"}},
        {"equal names keep their order", {"B\\X", "A", "B\\X", "A", "B\\X"}},
        {"bytes from 0x80 after the others", {"\xE9T\xC9", "ET\xC9", "\x80", "ZZ", "\xFF\xFF"}},
        {"long shared prefixes", {"MATERIALS\\MODELS\\CHARACTERS\\B.VTF", "MATERIALS\\MODELS\\CHARACTERS\\A.VTF",
                                  "MATERIALS\\MODELS\\CHARACTER\\Z.VTF", "MATERIALS\\MODELS\\CHARACTERS\\A.VTF",
                                  "MATERIALS\\MODELS\\CHARACTERS\\A.VT", "MATERIALS\\MODELS\\CHARACTERS\\A.VTFX"}},
        {"names of whole keys", {"12345678", "1234567812345678", "1234567", "123456781234567", "12345679"}},
        {"zero bytes, which keys pad with", {std::string("A\0\0", 3), "A", std::string("A\0", 2), "A"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sorted(c.names), Expected(c.names)) << c.what;

    // Many names from few letters: long ties at every depth.
    std::mt19937 random(3);
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) {
        std::string name(random() % 40, 'A');
        // The literal holds four characters, A, B, a backslash and the byte 0xE0, so the index 0
        // to 3 never reaches its terminating zero.
        for (char& c : name)
            c = "AB\\\xE0"[random() % 4];
        names.push_back(name);
    }
    EXPECT_EQ(Sorted(names), Expected(names));
}
