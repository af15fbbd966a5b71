#pragma once

#include "image/image_reader.h"

#include <cstdint>
#include <span>

// What a VTF header (or the one inside a TTH container) says about its picture.
struct VtfSummary {
    bool inTth = false;          // the header sits inside a TTH container
    uint32_t headerOffset = 0;   // where the VTF header starts in the file
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 0;
    uint32_t faces = 1;          // of each frame: 6 or 7 for a cube map
    uint32_t mipCount = 0;       // for a TTH container the levels its payload holds (N - K)
    uint32_t vtfFormat = 0;      // the VTF number of the high-resolution format
    uint32_t headerSize = 0;
    uint32_t lowResolutionFormat = 0;
    uint32_t lowResolutionWidth = 0;
    uint32_t lowResolutionHeight = 0;
};

// True for a VTF file of major version 7 or a TTH container, more than 64 bytes long.
bool IsVtfOrTth(const uint8_t* bytes, uint32_t size);
// IsVtfOrTth, saying in error what does not fit.
bool RecogniseVtfOrTth(const uint8_t* bytes, uint32_t size, LoadError& error);
// Reads the header fields without touching the pixels; false when the file is not a VTF file
// of major version 7 nor a TTH container holding one.
bool ReadVtfSummary(const uint8_t* bytes, uint32_t size, VtfSummary& summary, LoadError& error);
bool ReadVtfSummary(const uint8_t* bytes, uint32_t size, VtfSummary& summary);
// The largest mip level of the first frame, or with a drawn side in the context the smallest
// level whose longer side is at least that; the checker texture stands in for a picture of a
// pixel format that is refused. A TTH container reached here has no companion and is refused.
Decoded DecodeVtf(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size, Image& image,
                  LoadError& error);
// As DecodeVtf; a TTH container takes its compressed payload from companion.
Decoded DecodeVtfWithCompanion(const LoadContext& context, const char* name, const uint8_t* bytes, uint32_t size,
                               std::span<const uint8_t> companion, Image& image, LoadError& error);
