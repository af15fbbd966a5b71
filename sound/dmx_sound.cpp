/*
 * Reads Doom sound lumps by checking the header against the lump's size and then widening the
 * samples. Recognition, format reading and decoding all end in ReadDmxSoundHeader, so they accept
 * the same lumps. That function needs just the 8 header bytes in memory, which lets a caller test
 * a lump without loading it.
 */
#include "sound/dmx_sound.h"

#include "foundation/little_endian.h"

namespace {

constexpr uint16_t DMX_FORMAT_PCM = 3;
constexpr uint32_t DMX_PAD_BYTES = 16; // before the samples, and again after them
constexpr uint32_t DMX_SAMPLE_OFFSET = DMX_HEADER_SIZE + DMX_PAD_BYTES;
constexpr char DMX_CODEC[] = "8-bit unsigned PCM";

// An unsigned 8-bit sample as a signed 16-bit one: 128 is silence.
int16_t Widened(uint8_t sample)
{
    // 0 becomes -32768 and 255 becomes 32512.
    return static_cast<int16_t>((sample - 128) * 256);
}

} // namespace

bool RecogniseDmxSound(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    SoundFormat format;
    return ReadDmxSoundFormat(bytes, size, format, error);
}

bool ReadDmxSoundFormat(const uint8_t* bytes, uint32_t size, SoundFormat& format, LoadError& error)
{
    // ReadDmxSoundHeader does not check the pointer or length itself, so both are settled here.
    if (bytes == nullptr || size < DMX_HEADER_SIZE) {
        error.Refuse(LOAD_NOT_RECOGNISED, "a Doom sound lump has an 8-byte header, and the file holds %u bytes", size);
        return false;
    }
    return ReadDmxSoundHeader(bytes, size, format, error);
}

bool ReadDmxSoundHeader(const uint8_t* header, uint64_t lumpSize, SoundFormat& format, LoadError& error)
{
    uint16_t number = ReadU16(header);
    uint16_t rate = ReadU16(header + 2);
    uint32_t count = ReadU32(header + 4);
    if (number != DMX_FORMAT_PCM) {
        error.Refuse(LOAD_NOT_RECOGNISED, "a Doom sound lump begins with format 3, and this one with %u", number);
        return false;
    }
    if (rate == 0) {
        error.Refuse(LOAD_NOT_RECOGNISED, "the Doom sound lump gives a sample rate of 0");
        return false;
    }
    // The lump must be at least 8 bytes long, or this unsigned difference wraps.
    uint64_t following = lumpSize - DMX_HEADER_SIZE;
    // The lower bound keeps the frame count from wrapping below. A 1040-byte lump may give a count
    // of up to 1032, which makes 1000 frames; bytes beyond the count are accepted.
    if (count < 2 * DMX_PAD_BYTES || count > following) {
        error.Refuse(LOAD_NOT_RECOGNISED,
                     "the Doom sound lump gives %u bytes of samples and pads, and %llu follow its header", count,
                     static_cast<unsigned long long>(following));
        return false;
    }
    format.type = SOUND_DMX;
    format.codec = DMX_CODEC;
    format.channels = 1;
    format.sampleRate = rate;
    format.frames = count - 2 * DMX_PAD_BYTES;
    return true;
}

bool DecodeDmxSound(const uint8_t* bytes, uint32_t size, Sound& sound, LoadError& error)
{
    if (!ReadDmxSoundFormat(bytes, size, sound.format, error))
        return false;
    // The samples start at byte 24, and the header check has shown that all of them lie within the
    // lump.
    const uint8_t* samples = bytes + DMX_SAMPLE_OFFSET;
    sound.samples.resize(sound.format.frames);
    for (size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = Widened(samples[i]);
    return true;
}
