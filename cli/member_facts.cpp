/*
 * Adds what a pack file records of a member to a JSON object. The time is looked up separately
 * from the span, so it can be present when the checksum, stored size and method are not.
 */
#include "cli/member_facts.h"

#include "vfs/file_system.h"

#include <cstdio>

namespace {

const char* MethodName(MemberCoding coding)
{
    switch (coding) {
    case MemberCoding::Stored:
        return "stored";
    case MemberCoding::RawDeflate:
        return "deflate";
    case MemberCoding::ZlibStream:
        return "zlib";
    }
    return "stored";
}

// "2020-01-31T12:00:00".
std::string TimeText(std::chrono::local_seconds time)
{
    // Rounding down rather than towards zero keeps the clock part positive before 1970: one second
    // before the epoch gives 1969-12-31T23:59:59.
    auto day = std::chrono::floor<std::chrono::days>(time);
    std::chrono::year_month_day date(day);
    std::chrono::hh_mm_ss clock(time - day);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                  static_cast<long>(clock.seconds().count()));
    return text;
}

std::string CrcText(uint32_t crc)
{
    // Room for eight digits and the ending NUL; small values are padded, so 0x1a2b gives
    // "00001a2b".
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
    return text;
}

} // namespace

void AddMemberFacts(FileSystem& fileSystem, const MemberRef& member, Json& object)
{
    // An empty reference, for an item that is no pack member, adds no fields.
    if (!member)
        return;
    if (std::optional<std::chrono::local_seconds> time = fileSystem.MemberTime(member))
        object["time"] = TimeText(*time);
    // Holding the shared pointer keeps the slot alive while its entries and pack are used.
    std::shared_ptr<const MountSlot> slot = fileSystem.MountedPack(*member.pack);
    MemberSpan span;
    if (slot == nullptr || member.index >= slot->entries.size() || !slot->pack->Span(slot->entries[member.index], span))
        return;
    if (span.checked)
        object["crc32"] = CrcText(span.crc);
    object["stored_size"] = span.storedSize;
    object["method"] = MethodName(span.coding);
}
