#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sound decoders and encoders that share no code with the readers under test: Python's wave module
// reads PCM WAV files (also from inside a ZIP archive), oggenc and oggdec of vorbis-tools and
// the flac program write and decode Ogg Vorbis and FLAC files.
struct ReferenceSound {
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    std::vector<int16_t> samples; // 8-bit files widened as (s - 128) * 256
};

bool HaveVorbisTools();
bool HaveFlac();

// The frames of a PCM WAV file, or of the WAV member of a ZIP archive when member is given,
// as Python's wave module reads them; false when it cannot.
bool PythonWaveRead(const std::string& path, ReferenceSound& sound, const std::string& member = "");
// Encodes a WAV file with oggenc or flac.
bool OggencWrite(const std::string& wav, const std::string& ogg);
bool FlacWrite(const std::string& wav, const std::string& flac);
// A second of a tone written by libsndfile itself in a format of its (SF_FORMAT_...), for the
// formats that no other tool here writes (Opus, MP3); the path, or empty when it cannot.
std::string LibsndfileWrite(const std::string& path, int format, uint32_t sampleRate);
// Decodes with oggdec or flac -d into a WAV file beside the output, read back with PythonWaveRead.
bool OggdecRead(const std::string& ogg, ReferenceSound& sound);
bool FlacRead(const std::string& flac, ReferenceSound& sound);
