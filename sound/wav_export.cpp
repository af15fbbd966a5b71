/*
 * Turns a sound that LoadSound reads into a 16-bit PCM WAV and writes it to disk. ExportSoundAsWav
 * loads, encodes into a vector in memory and only then calls the writer, so a sound that fails to
 * load or encode never reaches the output path. WavConversion packages this with the name tests
 * that choose which files are converted.
 */
#include "sound/wav_export.h"

#include "sound/sound_dispatch.h"
#include "sound/sound_file_bytes.h"
#include "vfs/file_system.h"

namespace {

bool MayBeSoundName(const std::string& name)
{
    return MayBeSound(name);
}

} // namespace

bool EncodeWav16(const Sound& sound, std::vector<uint8_t>& file, LoadError& error)
{
    SoundFileBytes bytes(file);
    SF_INFO info = {};
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    info.channels = static_cast<int>(sound.format.channels);
    info.samplerate = static_cast<int>(sound.format.sampleRate);
    const char* reason = nullptr;
    SoundFileHandle handle = OpenSoundFile(bytes, SFM_WRITE, info, reason);
    if (!handle) {
        error.Refuse(LOAD_UNSUPPORTED, "libsndfile cannot write the WAV file: %s", reason);
        return false;
    }
    // libsndfile counts frames, each with one sample for every channel: 8 samples in 2 channels
    // are 4 frames.
    auto frames = static_cast<sf_count_t>(sound.samples.size() / sound.format.channels);
    if (sf_writef_short(handle.get(), sound.samples.data(), frames) != frames) {
        error.Refuse(LOAD_NO_ROOM, "libsndfile cannot write the WAV file: %s", sf_strerror(handle.get()));
        return false;
    }
    // Closing writes the sizes into the header.
    handle.reset();
    return true;
}

bool ExportSoundAsWav(platform::FileWriter& files, const LoadContext& context, const std::string& source,
                      const std::string& output, LoadError& error)
{
    if (context.fileSystem == nullptr) {
        error.Refuse(LOAD_MISSING, "no file system to read the sound through");
        return false;
    }
    Sound sound;
    if (!LoadSound(*context.fileSystem, source, sound, error))
        return false;
    std::vector<uint8_t> file;
    if (!EncodeWav16(sound, file, error))
        return false;
    if (!files.WriteWhole(output, file.data(), file.size())) {
        error.Refuse(LOAD_MISSING, "the WAV file %s cannot be written", output.c_str());
        return false;
    }
    return true;
}

PasteConversion WavConversion(const LoadContext& context)
{
    // Both lambdas hold their own copy of the context, so they can run after the caller's is gone;
    // the file system it points to must still exist then.
    return {"Save Sound", ".wav", MayBeSoundName,
            [context](platform::FileWriter& files, const std::string& source, const std::string& output,
                      LoadError& error) { return ExportSoundAsWav(files, context, source, output, error); },
            [context](const std::string& source) {
                // The extension is tested first, so IsDoomSoundLump is asked only about the other
                // names, and not at all without a file system.
                return HasSoundExtension(source) ||
                       (context.fileSystem != nullptr && IsDoomSoundLump(*context.fileSystem, source));
            }};
}
