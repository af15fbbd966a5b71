/*
 * Read and ReadString first have Fill bring the wanted bytes into the window, then copy them out
 * and move the position. Fill leaves the position alone, so a failed read does too. The file is
 * held by reference and must outlive the reader.
 */
#include "vfs/drivers/sequential_reader.h"

#include "foundation/little_endian.h"

#include <algorithm>

namespace {

constexpr size_t READER_WINDOW = 64 * 1024;

} // namespace

SequentialReader::SequentialReader(const platform::RealFile& file, uint64_t position)
    : file(file), fileSize(file.Size()), position(position)
{
}

bool SequentialReader::Fill(size_t count)
{
    // The first test keeps the unsigned subtraction from wrapping. A position that Skip moved
    // beyond the window fails the second and causes a refill.
    if (position >= windowStart && position - windowStart + count <= window.size())
        return true;
    // With 100 bytes left the window shrinks to 100, so asking for 101 fails without a read.
    size_t length = static_cast<size_t>(std::min<uint64_t>(std::max(count, READER_WINDOW), Remaining()));
    if (length < count)
        return false;
    window.resize(length);
    windowStart = position;
    if (file.ReadAt(position, window.data(), static_cast<uint32_t>(length)) == length)
        return true;
    // windowStart has already moved, so bytes kept here would pass for valid ones in the next
    // call.
    window.clear();
    return false;
}

bool SequentialReader::Read(void* out, size_t count)
{
    if (count == 0)
        return true;
    if (count > Remaining() || count > UINT32_MAX || !Fill(count))
        return false;
    std::memcpy(out, window.data() + (position - windowStart), count);
    position += count;
    return true;
}

bool SequentialReader::ReadU16(uint16_t& value)
{
    uint8_t bytes[2];
    if (!Read(bytes, sizeof bytes))
        return false;
    // The :: picks the free function; the plain name would find this member.
    value = ::ReadU16(bytes);
    return true;
}

bool SequentialReader::ReadU32(uint32_t& value)
{
    uint8_t bytes[4];
    if (!Read(bytes, sizeof bytes))
        return false;
    value = ::ReadU32(bytes);
    return true;
}

bool SequentialReader::ReadU64(uint64_t& value)
{
    uint8_t bytes[8];
    if (!Read(bytes, sizeof bytes))
        return false;
    value = ::ReadU64(bytes);
    return true;
}

bool SequentialReader::ReadString(std::string& text, size_t longest)
{
    // The extra byte is room for the zero byte after a string of exactly longest characters.
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(longest + 1, Remaining()));
    if (wanted == 0 || !Fill(wanted))
        return false;
    const auto* start = reinterpret_cast<const char*>(window.data() + (position - windowStart));
    const void* end = std::memchr(start, '\0', wanted);
    if (end == nullptr)
        return false;
    text.assign(start, static_cast<const char*>(end));
    position += text.size() + 1;
    return true;
}

bool SequentialReader::Skip(uint64_t count)
{
    if (count > Remaining())
        return false;
    position += count;
    return true;
}
