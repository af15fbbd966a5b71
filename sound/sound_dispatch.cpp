/*
 * Chooses a reader for a sound and runs it, with one table tying extensions to functions that
 * recognise, describe and decode. DetectReader makes the choice: a known extension picks the row
 * and the content must agree, while a name without an extension can be a Doom lump alone.
 * ReadSoundFormat and DecodeSound clear their result, detect, call the row's function and then set
 * the type. LoadSound puts reading the file in front of that path.
 */
#include "sound/sound_dispatch.h"

#include "platform/real_path.h"
#include "sound/dmx_sound.h"
#include "sound/sndfile_sound.h"
#include "vfs/file_system.h"

#include <cstring>
#include <memory>

namespace {

// One row ties an extension to its type and functions. A type may have several rows, as Ogg does.
struct SoundReader {
    SoundType type;
    const char* extension; // with its dot
    const char* name;
    bool (*recognise)(const uint8_t* bytes, uint32_t size, LoadError& error);
    bool (*readFormat)(const uint8_t* bytes, uint32_t size, SoundFormat& format, LoadError& error);
    bool (*decode)(const uint8_t* bytes, uint32_t size, Sound& sound, LoadError& error);
};

// Checks the length before comparing, so short or null input is simply no match: "WAVE" at offset
// 8 needs 12 bytes.
bool StartsWith(const uint8_t* bytes, uint32_t size, uint32_t offset, const char* magic)
{
    size_t length = std::strlen(magic);
    return bytes != nullptr && size >= offset + length && std::memcmp(bytes + offset, magic, length) == 0;
}

bool RecogniseWav(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    // Bytes 4 to 7, between the two marks, hold the RIFF size and are not looked at.
    if ((StartsWith(bytes, size, 0, "RIFF") || StartsWith(bytes, size, 0, "RF64")) &&
        StartsWith(bytes, size, 8, "WAVE"))
        return true;
    error.Refuse(LOAD_NOT_RECOGNISED, "a WAV file begins with \"RIFF\" and \"WAVE\"");
    return false;
}

// Serves the Opus row as well, since both are Ogg streams. The extension therefore decides the
// type: Vorbis data named .opus is typed SOUND_OPUS, while its codec still reads "Vorbis".
bool RecogniseOgg(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    if (StartsWith(bytes, size, 0, "OggS"))
        return true;
    error.Refuse(LOAD_NOT_RECOGNISED, "an Ogg file begins with \"OggS\"");
    return false;
}

bool RecogniseFlac(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    if (StartsWith(bytes, size, 0, "fLaC"))
        return true;
    error.Refuse(LOAD_NOT_RECOGNISED, "a FLAC file begins with \"fLaC\"");
    return false;
}

// An ID3 tag, or the 11 set bits that begin an MPEG audio frame.
bool RecogniseMp3(const uint8_t* bytes, uint32_t size, LoadError& error)
{
    // The mask tests the top three bits of the second byte: 0xFB passes, as 0xFB & 0xE0 is 0xE0.
    if (StartsWith(bytes, size, 0, "ID3") || (bytes != nullptr && size >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0))
        return true;
    error.Refuse(LOAD_NOT_RECOGNISED, "an MP3 file begins with an ID3 tag or an MPEG audio frame");
    return false;
}

constexpr SoundReader SOUND_READERS[] = {
    {SOUND_WAV, ".wav", "WAV", RecogniseWav, ReadSndfileFormat, DecodeSndfileSound},
    {SOUND_OGG, ".ogg", "Ogg", RecogniseOgg, ReadSndfileFormat, DecodeSndfileSound},
    {SOUND_OGG, ".oga", "Ogg", RecogniseOgg, ReadSndfileFormat, DecodeSndfileSound},
    {SOUND_OPUS, ".opus", "Opus", RecogniseOgg, ReadSndfileFormat, DecodeSndfileSound},
    {SOUND_FLAC, ".flac", "FLAC", RecogniseFlac, ReadSndfileFormat, DecodeSndfileSound},
    {SOUND_MP3, ".mp3", "MP3", RecogniseMp3, ReadSndfileFormat, DecodeSndfileSound},
    {SOUND_DMX, ".lmp", "Doom", RecogniseDmxSound, ReadDmxSoundFormat, DecodeDmxSound},
};

// Returns the first row of the type. That is enough for .oga, whose row differs from .ogg in the
// extension alone. SOUND_NONE has no row and gives null.
const SoundReader* FindReader(SoundType type)
{
    for (const SoundReader& reader : SOUND_READERS) {
        if (reader.type == type)
            return &reader;
    }
    return nullptr;
}

// The content can confirm the extension but not overrule it: a WAV file named .mp3 is refused. On
// null, error holds the reason.
const SoundReader* DetectReader(std::string_view path, const uint8_t* bytes, uint32_t size, LoadError& error)
{
    std::string_view extension = SoundExtensionOf(path);
    SoundType named = SoundTypeOfExtension(extension);
    if (named != SOUND_NONE) {
        const SoundReader* reader = FindReader(named);
        // The type came from this same table, so the row exists and needs no null check.
        return reader->recognise(bytes, size, error) ? reader : nullptr;
    }
    if (!extension.empty()) {
        // The view has no terminating zero, so its length is passed along.
        error.Refuse(LOAD_NOT_RECOGNISED, "\"%.*s\" names no sound type", static_cast<int>(extension.size()),
                     extension.data());
        return nullptr;
    }
    // The lump check reports into its own error, so the caller gets the broader reason below.
    LoadError lump;
    if (RecogniseDmxSound(bytes, size, lump))
        return FindReader(SOUND_DMX);
    error.Refuse(LOAD_NOT_RECOGNISED, "the name has no sound extension, and the content is no Doom sound lump");
    return nullptr;
}

} // namespace

std::string_view SoundExtensionOf(std::string_view path)
{
    // Dots in directory names must not count: "v1.2/door" has no extension, and neither does
    // "v1.2\door". A name ending in a dot yields ".", which is not empty and so rules out a Doom
    // lump.
    size_t separator = path.find_last_of("\\/");
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

SoundType SoundTypeOfExtension(std::string_view extension)
{
    for (const SoundReader& reader : SOUND_READERS) {
        // Case does not matter, so ".WAV" finds the ".wav" row.
        if (platform::EqualsIgnoreCase(extension, reader.extension))
            return reader.type;
    }
    return SOUND_NONE;
}

bool HasSoundExtension(std::string_view path)
{
    return SoundTypeOfExtension(SoundExtensionOf(path)) != SOUND_NONE;
}

bool MayBeSound(std::string_view path)
{
    // An unknown extension fails both tests, so "notes.txt" is not looked at.
    return HasSoundExtension(path) || SoundExtensionOf(path).empty();
}

const char* SoundTypeName(SoundType type)
{
    const SoundReader* reader = FindReader(type);
    return reader == nullptr ? "" : reader->name;
}

SoundType DetectSoundType(std::string_view path, const uint8_t* bytes, uint32_t size, LoadError& error)
{
    const SoundReader* reader = DetectReader(path, bytes, size, error);
    return reader == nullptr ? SOUND_NONE : reader->type;
}

bool ReadSoundFormat(std::string_view path, const uint8_t* bytes, uint32_t size, SoundFormat& format,
                     LoadError& error)
{
    // Clearing first keeps values from an earlier sound out of a failed result.
    format = SoundFormat{};
    const SoundReader* reader = DetectReader(path, bytes, size, error);
    if (reader == nullptr || !reader->readFormat(bytes, size, format, error))
        return false;
    // The libsndfile readers leave the type unset, so it comes from the row.
    format.type = reader->type;
    return true;
}

bool DecodeSound(std::string_view path, const uint8_t* bytes, uint32_t size, Sound& sound, LoadError& error)
{
    sound = Sound{};
    const SoundReader* reader = DetectReader(path, bytes, size, error);
    if (reader == nullptr || !reader->decode(bytes, size, sound, error))
        return false;
    // Set after decoding, because the decoder fills in the rest of the format.
    sound.format.type = reader->type;
    return true;
}

bool IsDoomSoundLump(FileSystem& fileSystem, const std::string& path)
{
    if (!SoundExtensionOf(path).empty())
        return false;
    // The real file size goes to the header check along with the 8 bytes read, so the sample count
    // is tested against the whole lump.
    uint32_t size = fileSystem.FileSize(path);
    uint8_t header[DMX_HEADER_SIZE];
    if (size < DMX_HEADER_SIZE || !fileSystem.ReadIntoBuffer(path, header, DMX_HEADER_SIZE))
        return false;
    SoundFormat format;
    // The reason for a refusal is dropped; a plain yes or no is returned.
    LoadError error;
    return ReadDmxSoundHeader(header, size, format, error);
}

bool LoadSound(FileSystem& fileSystem, const std::string& path, Sound& sound, LoadError& error)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = fileSystem.ReadWholeFile(path, &size);
    // A failed read returns before DecodeSound, so the sound keeps its earlier contents; from
    // there on it is reset.
    if (!bytes) {
        error.Refuse(LOAD_MISSING, "the file cannot be read");
        return false;
    }
    return DecodeSound(path, bytes.get(), size, sound, error);
}
