#pragma once

#include "foundation/load_error.h"
#include "sound/sound.h"

#include <cstdint>
#include <string>
#include <string_view>

class FileSystem;

// The extension of a path's last component, from its last dot (with it); empty without one.
std::string_view SoundExtensionOf(std::string_view path);
// The type an extension (with its dot) names, without looking at the content.
SoundType SoundTypeOfExtension(std::string_view extension);
bool HasSoundExtension(std::string_view path);
// Whether a file of that name is looked at as a sound: a sound extension, or none at all, as
// a Doom sound lump in a WAD file has.
bool MayBeSound(std::string_view path);
// Short name of a type for people ("WAV", "Doom"), "" for SOUND_NONE.
const char* SoundTypeName(SoundType type);

// The type by extension, confirmed by content; a name without an extension is a Doom sound
// lump when its content is one. SOUND_NONE, with the reason, otherwise.
SoundType DetectSoundType(std::string_view path, const uint8_t* bytes, uint32_t size, LoadError& error);
// The sound's format from its header, without decoding it.
bool ReadSoundFormat(std::string_view path, const uint8_t* bytes, uint32_t size, SoundFormat& format,
                     LoadError& error);
// The whole sound decoded to 16-bit samples.
bool DecodeSound(std::string_view path, const uint8_t* bytes, uint32_t size, Sound& sound, LoadError& error);
// Whether a file without an extension is a Doom sound lump, from its header alone.
bool IsDoomSoundLump(FileSystem& fileSystem, const std::string& path);
// The file read through the file system and decoded.
bool LoadSound(FileSystem& fileSystem, const std::string& path, Sound& sound, LoadError& error);
