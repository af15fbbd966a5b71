#pragma once

#include "foundation/load_error.h"
#include "image/load_context.h"
#include "sound/sound.h"
#include "vfs/converted_paste.h"

#include <cstdint>
#include <string>
#include <vector>

// The sound as a 16-bit PCM WAV file in memory; false, with libsndfile's reason, when it
// cannot be encoded.
bool EncodeWav16(const Sound& sound, std::vector<uint8_t>& file, LoadError& error);

// Reads a sound through the context's FileSystem, decodes it and writes it as a 16-bit PCM
// WAV file at a real path through the writer. False, with the reason, when the file is no
// sound, its reader refuses it or the file cannot be written.
bool ExportSoundAsWav(platform::FileWriter& files, const LoadContext& context, const std::string& source,
                      const std::string& output, LoadError& error);

// convert --to wav: every name with a sound extension and every Doom sound lump without one,
// written as NAME.wav.
PasteConversion WavConversion(const LoadContext& context);
