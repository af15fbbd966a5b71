#pragma once

#include "platform/real_file.h"
#include "vfs/archive_driver.h"

#include <cstdint>

// zlib's window bits for the two forms members are compressed in.
constexpr int INFLATE_ZLIB_STREAM = 15;
constexpr int INFLATE_RAW_DEFLATE = -15;

// Inflates the storedSize bytes at offset of the file and sends at most size decoded bytes
// to the sink, a chunk at a time; the stream is followed to its end, so that its own check
// (a zlib stream's Adler-32) is made. Short when the stream ends cleanly before size bytes.
StreamEnd InflateToSink(const platform::RealFile& file, uint64_t offset, uint64_t storedSize, int windowBits,
                        uint64_t size, const ChunkSink& sink);
