#include "vfs/drivers/inflate_stream.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uint64_t INFLATE_INPUT_CHUNK = 64 * 1024;
constexpr uint64_t INFLATE_OUTPUT_CHUNK = 256 * 1024;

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

} // namespace

StreamEnd InflateToSink(const platform::RealFile& file, uint64_t offset, uint64_t storedSize, int windowBits,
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
