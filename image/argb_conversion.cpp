/*
 * Turns rows of packed, luminance, signed and half-float pixels into 4-byte B, G, R, A pixels and
 * maps each pixel format to the function that does it. A caller asks RowConverterOf or
 * BlockDecoderOf for a function by format, tests it for null, then calls it once for each row or
 * block. The converters keep no state between calls and trust the caller for count and for buffers
 * large enough for it. Except for the plain 32-bit copy, those in the row table write through one
 * helper, which fixes the byte order.
 */
#include "image/argb_conversion.h"

#include "foundation/little_endian.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t ARGB_OPAQUE = 255;
constexpr uint16_t ARGB1555_ALPHA = 0x8000;

// A 16-bit float: a sign bit, 5 exponent bits and 10 mantissa bits.
constexpr uint32_t HALF_SIGN = 0x8000;
constexpr uint32_t HALF_MANTISSA_BITS = 10;
constexpr uint32_t HALF_MANTISSA_MASK = 1023;
constexpr uint32_t HALF_HIDDEN_BIT = 1024;
constexpr uint32_t HALF_EXPONENT_MASK = 31;
// An exponent field of 15 stands for 2^0, so 1.0 is stored as 0x3C00: 15 << 10 with an empty
// mantissa.
constexpr int HALF_EXPONENT_BIAS = 15;
// The mantissa counts units of 2^-10: a value is mantissa x 2^(exponent - HALF_SCALE_BIAS).
constexpr int HALF_SCALE_BIAS = HALF_EXPONENT_BIAS + static_cast<int>(HALF_MANTISSA_BITS);

// Takes the channels as red, green, blue, alpha but stores blue first, so that the four bytes read
// as a little-endian word are 0xAARRGGBB. Each value must already be in 0..255, because the casts
// drop higher bits.
void Put(uint8_t* destination, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    destination[0] = static_cast<uint8_t>(blue);
    destination[1] = static_cast<uint8_t>(green);
    destination[2] = static_cast<uint8_t>(red);
    destination[3] = static_cast<uint8_t>(alpha);
}

void ConvertCopy32(const uint8_t* source, uint32_t count, uint8_t* destination)
{
    std::memcpy(destination, source, static_cast<size_t>(count) * 4);
}

void ConvertRgb888(const uint8_t* source, uint32_t count, uint8_t* destination)
{
    for (uint32_t i = 0; i < count; ++i, source += 3, destination += 4)
        Put(destination, source[2], source[1], source[0], ARGB_OPAQUE);
}

void ConvertRgb565(const uint8_t* source, uint32_t count, uint8_t* destination)
{
    for (uint32_t i = 0; i < count; ++i, source += 2, destination += 4) {
        uint32_t pixel = ReadU16(source);
        // The top channel needs no mask, since a 16-bit value shifted right by 11 has 5 bits left.
        // 0xF800 splits into red 31, green 0 and blue 0.
        Put(destination, Widen5(pixel >> 11), Widen6((pixel >> 5) & 63), Widen5(pixel & 31), ARGB_OPAQUE);
    }
}

void ConvertArgb1555(const uint8_t* source, uint32_t count, uint8_t* destination)
{
    for (uint32_t i = 0; i < count; ++i, source += 2, destination += 4) {
        uint32_t pixel = ReadU16(source);
        Put(destination, Widen5((pixel >> 10) & 31), Widen5((pixel >> 5) & 31), Widen5(pixel & 31),
            (pixel & ARGB1555_ALPHA) != 0 ? 255 : 0);
    }
}

void ConvertArgb4444(const uint8_t* source, uint32_t count, uint8_t* destination)
{
    for (uint32_t i = 0; i < count; ++i, source += 2, destination += 4) {
        uint32_t pixel = ReadU16(source);
        // Multiplying by 17 repeats the 4 bits in both halves of the byte, so 0 stays 0, 10
        // becomes 170 (0xAA) and 15 becomes 255.
        Put(destination, ((pixel >> 8) & 15) * 17, ((pixel >> 4) & 15) * 17, (pixel & 15) * 17, (pixel >> 12) * 17);
    }
}

// Signed U and V become the usual biased normal-map colours; the device samples V8U8 with
// blue 1, which stays 255.
void ConvertV8u8(const uint8_t* source, uint32_t count, uint8_t* destination)
{
    for (uint32_t i = 0; i < count; ++i, source += 2, destination += 4) {
        // The bytes are signed: 0x80 is -128 and gives 0, 0x00 gives 128, 0x7F gives 255.
        uint32_t u = static_cast<uint32_t>(static_cast<int8_t>(source[0]) + 128);
        uint32_t v = static_cast<uint32_t>(static_cast<int8_t>(source[1]) + 128);
        Put(destination, u, v, 255, ARGB_OPAQUE);
    }
}

void ConvertRgba16f(const uint8_t* source, uint32_t count, uint8_t* destination)
{
    // A pixel is four 16-bit floats in the order red, green, blue, alpha, 8 bytes in all.
    for (uint32_t i = 0; i < count; ++i, source += 8, destination += 4) {
        Put(destination, HalfToChannel(ReadU16(source)), HalfToChannel(ReadU16(source + 2)),
            HalfToChannel(ReadU16(source + 4)), HalfToChannel(ReadU16(source + 6)));
    }
}

struct RowConverterRow {
    PixelFormat format;
    RowConverter convert;
};

// The fourth byte of PF_XRGB8888 is copied as it is, not forced to 255.
constexpr RowConverterRow ROW_CONVERTERS[] = {
    {PF_XRGB8888, ConvertCopy32},
    {PF_ARGB8888, ConvertCopy32},
    {PF_RGB888, ConvertRgb888},
    {PF_RGB565, ConvertRgb565},
    {PF_ARGB1555, ConvertArgb1555},
    {PF_ARGB4444, ConvertArgb4444},
    {PF_V8U8, ConvertV8u8},
    {PF_L8, ConvertL8ToArgb},
    {PF_RGBA16F, ConvertRgba16f},
};

struct BlockDecoderRow {
    PixelFormat format;
    BlockDecoder decode;
};

constexpr BlockDecoderRow BLOCK_DECODERS[] = {
    {PF_DXT1, DecodeDxt1Block},
    {PF_DXT3, DecodeDxt3Block},
    {PF_DXT5, DecodeDxt5Block},
    {PF_ATI2, DecodeAti2Block},
};

} // namespace

// A linear search of the table, so a new row format needs no more than its own row there.
RowConverter RowConverterOf(PixelFormat format)
{
    for (const RowConverterRow& row : ROW_CONVERTERS) {
        if (row.format == format)
            return row.convert;
    }
    return nullptr;
}

BlockDecoder BlockDecoderOf(PixelFormat format)
{
    for (const BlockDecoderRow& row : BLOCK_DECODERS) {
        if (row.format == format)
            return row.decode;
    }
    return nullptr;
}

void ConvertL8ToArgb(const uint8_t* source, uint32_t count, uint8_t* destination)
{
    for (uint32_t i = 0; i < count; ++i, ++source, destination += 4)
        Put(destination, source[0], source[0], source[0], ARGB_OPAQUE);
}

void CopyOpaque1555(const uint8_t* source, uint32_t count, uint8_t* destination)
{
    // Each pixel is read before the same position is written, so source and destination may be the
    // same buffer. 0x7C00 becomes 0xFC00.
    for (uint32_t i = 0; i < count; ++i)
        WriteU16(destination + 2 * i, static_cast<uint16_t>(ReadU16(source + 2 * i) | ARGB1555_ALPHA));
}

uint8_t HalfToChannel(uint16_t half)
{
    uint32_t exponent = (half >> HALF_MANTISSA_BITS) & HALF_EXPONENT_MASK;
    uint32_t mantissa = half & HALF_MANTISSA_MASK;
    // Negative numbers and NaN give 0, positive infinity 255. Exponent 31 has to be caught here:
    // the formula below would take a NaN for a large number and return 255.
    if ((half & HALF_SIGN) != 0 || exponent == HALF_EXPONENT_MASK)
        return (half & HALF_SIGN) == 0 && mantissa == 0 ? 255 : 0;
    // Subnormals have no hidden bit and the exponent of the smallest normal number.
    float value = exponent == 0 ? std::ldexp(static_cast<float>(mantissa), 1 - HALF_SCALE_BIAS)
                                : std::ldexp(static_cast<float>(mantissa | HALF_HIDDEN_BIT),
                                             static_cast<int>(exponent) - HALF_SCALE_BIAS);
    if (value >= 1.0f)
        return 255;
    // 0x3800 has exponent 14 and mantissa 0: 1024 x 2^(14 - 25) is 0.5, and 127.5 rounds to 128.
    // The largest half below 1 gives 254.875, so the result fits the byte.
    return static_cast<uint8_t>(std::lround(value * 255.0f));
}
