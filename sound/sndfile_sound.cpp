/*
 * Reads sound formats and decodes samples through libsndfile, over a file already in memory. Both
 * entry points go through Open, which checks the stream's figures before storing them in the
 * format. Decoding then pulls floats in chunks, converts them to 16 bits and appends them, and
 * finally replaces the header's frame count with the number decoded.
 */
#include "sound/sndfile_sound.h"

#include "sound/sound_file_bytes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

struct CodecName {
    int subtype;
    const char* name;
};

// libsndfile's encodings, as info names them.
constexpr CodecName CODEC_NAMES[] = {
    {SF_FORMAT_PCM_S8, "8-bit PCM"},
    {SF_FORMAT_PCM_U8, "8-bit unsigned PCM"},
    {SF_FORMAT_PCM_16, "16-bit PCM"},
    {SF_FORMAT_PCM_24, "24-bit PCM"},
    {SF_FORMAT_PCM_32, "32-bit PCM"},
    {SF_FORMAT_FLOAT, "32-bit float PCM"},
    {SF_FORMAT_DOUBLE, "64-bit float PCM"},
    {SF_FORMAT_ULAW, "u-law"},
    {SF_FORMAT_ALAW, "A-law"},
    {SF_FORMAT_IMA_ADPCM, "IMA ADPCM"},
    {SF_FORMAT_MS_ADPCM, "Microsoft ADPCM"},
    {SF_FORMAT_GSM610, "GSM 6.10"},
    {SF_FORMAT_G721_32, "G.721 ADPCM"},
    {SF_FORMAT_VORBIS, "Vorbis"},
    {SF_FORMAT_OPUS, "Opus"},
    {SF_FORMAT_MPEG_LAYER_I, "MPEG layer I"},
    {SF_FORMAT_MPEG_LAYER_II, "MPEG layer II"},
    {SF_FORMAT_MPEG_LAYER_III, "MPEG layer III"},
};

// Frames decoded at a time.
constexpr sf_count_t DECODE_FRAMES = 4096;
// libsndfile gives samples as floats of -1 to 1; a 16-bit sample s reads as s / 32768.
constexpr float SAMPLE_SCALE = 32768.0f;

// libsndfile keeps container and encoding in separate bits of one format number, hence the two
// masks. An encoding without a row in the table is reported as "unknown" and can still be decoded.
std::string CodecOf(const SF_INFO& info)
{
    // A FLAC file's encoding is the width of its samples.
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
        return "FLAC";
    int subtype = info.format & SF_FORMAT_SUBMASK;
    for (const CodecName& codec : CODEC_NAMES) {
        if (codec.subtype == subtype)
            return codec.name;
    }
    return "unknown";
}

// Rounds to the nearest sample and then clamps, since 1.0 scales to 32768, one more than 16 bits
// hold. 0.5 gives 16384 and -1.0 gives -32768.
int16_t ToSample(float value)
{
    return static_cast<int16_t>(std::clamp(std::lrint(value * SAMPLE_SCALE), -32768L, 32767L));
}

// The handle works over the caller's SoundFileBytes, which must outlive it. Callers declare the
// file first, so the handle is destroyed before it.
SoundFileHandle Open(SoundFileBytes& file, SoundFormat& format, LoadError& error)
{
    SF_INFO info = {};
    const char* reason = nullptr;
    SoundFileHandle handle = OpenSoundFile(file, SFM_READ, info, reason);
    if (!handle) {
        error.Refuse(LOAD_DAMAGED, "libsndfile cannot read the sound: %s", reason);
        return handle;
    }
    // These figures become unsigned below, where a negative one would turn huge; the channel count
    // is also a divisor when decoding ends.
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        error.Refuse(LOAD_DAMAGED, "the sound gives %d channels at %d frames a second", info.channels,
                     info.samplerate);
        // An empty handle is how callers learn of the refusal; the format has not been touched
        // yet.
        return SoundFileHandle(nullptr, sf_close);
    }
    format.codec = CodecOf(info);
    format.channels = static_cast<uint32_t>(info.channels);
    format.sampleRate = static_cast<uint32_t>(info.samplerate);
    format.frames = static_cast<uint64_t>(info.frames);
    return handle;
}

} // namespace

bool ReadSndfileFormat(const uint8_t* bytes, uint32_t size, SoundFormat& format, LoadError& error)
{
    SoundFileBytes file(bytes, size);
    return Open(file, format, error) != nullptr;
}

bool DecodeSndfileSound(const uint8_t* bytes, uint32_t size, Sound& sound, LoadError& error)
{
    SoundFileBytes file(bytes, size);
    SoundFileHandle handle = Open(file, sound.format, error);
    if (!handle)
        return false;
    size_t channels = sound.format.channels;
    // Room for a full read of interleaved samples: 8192 floats for stereo.
    std::vector<float> chunk(static_cast<size_t>(DECODE_FRAMES) * channels);
    sound.samples.clear();
    // The frames the header gives are not trusted: the samples grow as they decode.
    while (sf_count_t frames = sf_readf_float(handle.get(), chunk.data(), DECODE_FRAMES)) {
        // libsndfile counts frames here, while the buffer and the budget count samples of all
        // channels.
        size_t count = static_cast<size_t>(frames) * channels;
        // Checked before appending, so the vector cannot pass the budget; reaching it exactly is
        // allowed. A refusal leaves the samples decoded so far in place.
        if (sound.samples.size() + count > SOUND_SAMPLE_BUDGET) {
            error.Refuse(LOAD_TOO_LARGE, "the sound holds more than %llu samples",
                         static_cast<unsigned long long>(SOUND_SAMPLE_BUDGET));
            return false;
        }
        std::transform(chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(count),
                       std::back_inserter(sound.samples), ToSample);
    }
    // Whole frames were appended, so the division is exact.
    sound.format.frames = sound.samples.size() / channels;
    return true;
}
