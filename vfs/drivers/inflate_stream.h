#pragma once

#include "platform/real_file.h"
#include "vfs/open_pack.h"

#include <cstdint>

// zlib's window bits for the two forms members are compressed in.
constexpr int INFLATE_ZLIB_STREAM = 15;
constexpr int INFLATE_RAW_DEFLATE = -15;

// Inflates the storedSize bytes at offset of the file and sends at most size decoded bytes
// to the sink; the stream is followed to its end, so that its own check (a zlib stream's
// Adler-32) is made. Short when the stream ends cleanly before size bytes. A small member
// is inflated whole in one call and sent at once; a large one goes a chunk at a time.
StreamEnd InflateToSink(const platform::RealFile& file, uint64_t offset, uint64_t storedSize, int windowBits,
                        uint64_t size, const ChunkSink& sink);

// Inflates the storedSize bytes at offset straight into a buffer of exactly size bytes, in
// one call; true only when the stream is sound and ends after exactly size bytes.
bool InflateInto(const platform::RealFile& file, uint64_t offset, uint64_t storedSize, int windowBits,
                 uint8_t* buffer, uint64_t size);
