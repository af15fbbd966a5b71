#include "vfs/drivers/inflate_stream.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint64_t INFLATE_INPUT_CHUNK = 64 * 1024;
constexpr uint64_t INFLATE_OUTPUT_CHUNK = 256 * 1024;
// Members up to this size, compressed and decoded, are inflated whole: one call of a faster
// inflater instead of a stream, in buffers that each thread keeps.
constexpr uint64_t INFLATE_WHOLE_LARGEST = 1024 * 1024;

// Ends the stream whichever way the inflation leaves.
struct InflateStream {
    explicit InflateStream(int windowBits) { ready = inflateInit2(&stream, windowBits) == Z_OK; }
    ~InflateStream()
    {
        if (ready)
            inflateEnd(&stream);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    z_stream stream{};
    bool ready = false;
};

struct DecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// One decompressor for each thread, made on its first use.
libdeflate_decompressor* ThreadDecompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

// The compressed bytes inflated into exactly size bytes of out.
bool InflateBytes(const uint8_t* in, uint64_t storedSize, int windowBits, uint8_t* out, uint64_t size)
{
    libdeflate_decompressor* decompressor = ThreadDecompressor();
    if (decompressor == nullptr)
        return false;
    libdeflate_result result =
        windowBits == INFLATE_RAW_DEFLATE
            ? libdeflate_deflate_decompress(decompressor, in, storedSize, out, size, nullptr)
            : libdeflate_zlib_decompress(decompressor, in, storedSize, out, size, nullptr);
    return result == LIBDEFLATE_SUCCESS;
}

// The small member inflated whole and sent in one piece; false, with nothing sent, when it
// is not sound, so that the stream can say how far it goes.
bool InflateWholeToSink(const platform::RealFile& file, uint64_t offset, uint64_t storedSize, int windowBits,
                        uint64_t size, const ChunkSink& sink)
{
    thread_local std::vector<uint8_t> input;
    thread_local std::vector<uint8_t> output;
    input.resize(static_cast<size_t>(storedSize));
    output.resize(static_cast<size_t>(size));
    if (!file.ReadExact(offset, input.data(), static_cast<uint32_t>(storedSize)) ||
        !InflateBytes(input.data(), storedSize, windowBits, output.data(), size))
        return false;
    if (size > 0)
        sink(output.data(), static_cast<size_t>(size));
    return true;
}

StreamEnd InflateChunks(const platform::RealFile& file, uint64_t offset, uint64_t storedSize, int windowBits,
                        uint64_t size, const ChunkSink& sink)
{
    InflateStream inflater(windowBits);
    if (!inflater.ready)
        return StreamEnd::Corrupt;
    z_stream& stream = inflater.stream;
    std::vector<uint8_t> input(static_cast<size_t>(std::min(storedSize, INFLATE_INPUT_CHUNK)));
    // One byte more than the member holds shows a stream that runs on past its size.
    std::vector<uint8_t> output(static_cast<size_t>(std::min(size + 1, INFLATE_OUTPUT_CHUNK)));
    uint64_t consumed = 0;
    uint64_t produced = 0;
    for (;;) {
        if (stream.avail_in == 0 && consumed < storedSize) {
            auto wanted = static_cast<uint32_t>(std::min<uint64_t>(storedSize - consumed, input.size()));
            uint32_t got = file.ReadAt(offset + consumed, input.data(), wanted);
            if (got == 0)
                return StreamEnd::Corrupt;
            consumed += got;
            stream.next_in = input.data();
            stream.avail_in = got;
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(std::min<uint64_t>(size + 1 - produced, output.size()));
        uInt room = stream.avail_out;
        int result = inflate(&stream, Z_NO_FLUSH);
        uInt made = room - stream.avail_out;
        if (produced + made > size)
            return StreamEnd::Corrupt;
        produced += made;
        if (made > 0 && !sink(output.data(), made))
            return StreamEnd::Whole;
        if (result == Z_STREAM_END)
            return produced == size ? StreamEnd::Whole : StreamEnd::Short;
        // A stream without its end, once every stored byte was taken, is damaged too.
        bool starved = result == Z_BUF_ERROR && stream.avail_in == 0 && consumed == storedSize;
        if (starved || (result != Z_OK && result != Z_BUF_ERROR))
            return StreamEnd::Corrupt;
    }
}

} // namespace

StreamEnd InflateToSink(const platform::RealFile& file, uint64_t offset, uint64_t storedSize, int windowBits,
                        uint64_t size, const ChunkSink& sink)
{
    if (storedSize <= INFLATE_WHOLE_LARGEST && size <= INFLATE_WHOLE_LARGEST &&
        InflateWholeToSink(file, offset, storedSize, windowBits, size, sink))
        return StreamEnd::Whole;
    return InflateChunks(file, offset, storedSize, windowBits, size, sink);
}

bool InflateInto(const platform::RealFile& file, uint64_t offset, uint64_t storedSize, int windowBits,
                 uint8_t* buffer, uint64_t size)
{
    if (storedSize > UINT32_MAX)
        return false;
    std::unique_ptr<uint8_t[]> input(new (std::nothrow) uint8_t[std::max<uint64_t>(storedSize, 1)]);
    return input && file.ReadExact(offset, input.get(), static_cast<uint32_t>(storedSize)) &&
           InflateBytes(input.get(), storedSize, windowBits, buffer, size);
}
