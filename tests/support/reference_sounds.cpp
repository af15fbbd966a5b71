/*
 * Runs outside sound tools through the shell and turns what they produce into channels, sample
 * rate and 16-bit samples that a test can compare. Encoding is one command for each format.
 * Decoding takes two steps: the tool writes a WAV file, then a small Python script reads that file
 * and leaves raw frames and a format line in a temporary folder, from which the result is loaded.
 * Results come back as true or false, except for the libsndfile writer, which calls the library in
 * process and returns a path.
 */
#include "tests/support/reference_sounds.h"

#include "tests/support/temp_folder.h"
#include "tools/fixtures/sound_writer.h"

#include <sndfile.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char PYTHON[] = "/usr/bin/python3";

// Writes the channels and the rate to the file named last, and the frames as 16-bit
// little-endian samples to the one before it.
constexpr char WAVE_SCRIPT[] = R"(
import sys, wave, zipfile, array
path, member, out, format = sys.argv[1:5]
source = zipfile.ZipFile(path).open(member) if member else open(path, 'rb')
w = wave.open(source)
frames = w.readframes(w.getnframes())
if w.getsampwidth() == 1:
    samples = array.array('h', ((b - 128) * 256 for b in frames))
else:
    samples = array.array('h')
    samples.frombytes(frames)
samples.tofile(open(out, 'wb'))
open(format, 'w').write('%d %d' % (w.getnchannels(), w.getframerate()))
)";

// Both output streams are discarded, so a caller learns only whether the exit status was 0; a tool
// that is not installed gives false in the same way as one that fails.
bool Run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Quoting also keeps an empty text as an argument of its own: an empty member reaches the script
// as '', so the arguments after it keep their places.
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

} // namespace

bool HaveVorbisTools()
{
    // The static keeps the answer for the life of the process, so the two programs are started on
    // the first call only.
    static const bool found = Run("oggenc --version") && Run("oggdec --version");
    return found;
}

bool HaveFlac()
{
    static const bool found = Run("flac --version");
    return found;
}

// Without a member the script opens the path itself. The sound is changed only after the script
// has succeeded.
bool PythonWaveRead(const std::string& path, ReferenceSound& sound, const std::string& member)
{
    TempFolder folder;
    std::string script = folder.Write("wave_frames.py", Bytes(WAVE_SCRIPT));
    std::string command = std::string(PYTHON) + " " + Quoted(script) + " " + Quoted(path) + " " + Quoted(member) +
                          " " + Quoted(folder / "frames") + " " + Quoted(folder / "format");
    if (!Run(command))
        return false;
    std::vector<uint8_t> format = ReadBytes(folder / "format");
    std::vector<uint8_t> frames = ReadBytes(folder / "frames");
    std::string text(format.begin(), format.end());
    if (std::sscanf(text.c_str(), "%u %u", &sound.channels, &sound.sampleRate) != 2)
        return false;
    // Two bytes make one sample, with the channels interleaved: 8 bytes of stereo frames give 4
    // samples, or 2 frames.
    sound.samples.resize(frames.size() / 2);
    std::memcpy(sound.samples.data(), frames.data(), sound.samples.size() * 2);
    return true;
}

bool OggencWrite(const std::string& wav, const std::string& ogg)
{
    return Run("oggenc -Q -q 4 -o " + Quoted(ogg) + " " + Quoted(wav));
}

bool FlacWrite(const std::string& wav, const std::string& flac)
{
    return Run("flac -s -f -o " + Quoted(flac) + " " + Quoted(wav));
}

bool OggdecRead(const std::string& ogg, ReferenceSound& sound)
{
    std::string wav = ogg + ".oggdec.wav";
    // The WAV file is read only if oggdec succeeded, and it stays beside the input afterwards.
    return Run("oggdec -Q -o " + Quoted(wav) + " " + Quoted(ogg)) && PythonWaveRead(wav, sound);
}

bool FlacRead(const std::string& flac, ReferenceSound& sound)
{
    std::string wav = flac + ".flacd.wav";
    return Run("flac -s -d -f -o " + Quoted(wav) + " " + Quoted(flac)) && PythonWaveRead(wav, sound);
}

std::string LibsndfileWrite(const std::string& path, int format, uint32_t sampleRate)
{
    // As many frames as the sample rate make exactly one second, in one channel.
    WavFixture tone = ToneWav(sampleRate, 1, sampleRate);
    SF_INFO info = {};
    info.format = format;
    info.channels = 1;
    info.samplerate = static_cast<int>(sampleRate);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return {};
    sf_count_t written = sf_writef_short(file, tone.samples.data(), static_cast<sf_count_t>(sampleRate));
    sf_close(file);
    // A short write counts as failure, so a returned path means that the library accepted every
    // frame.
    return written == static_cast<sf_count_t>(sampleRate) ? path : std::string();
}
