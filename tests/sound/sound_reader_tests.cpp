/*
 * Reads sounds of several formats and compares samples and headers with independent decoders or
 * with the fixtures they were written from. A reference case writes its file and has an outside
 * tool decode it into a ReferenceSound; LoadSound then reads the same path and the samples are
 * compared one by one. Doom lumps and header checks work on bytes in memory instead. Tests that
 * need vorbis-tools, flac or OpenArena's data are skipped where these are missing.
 */
#include "sound/dmx_sound.h"
#include "sound/sound_dispatch.h"
#include "tests/support/reference_sounds.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/sound_writer.h"
#include "vfs/file_system.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr char PLAYERS_PK3[] = "openarena-081-players/usr/share/games/openarena/baseoa/pak2-players.pk3";

std::string PlayersPk3()
{
    return std::string(VAULTPEEK_REAL_DATA) + "/" + PLAYERS_PK3;
}

// The largest difference between two decodes of one sound, or -1 when their sizes differ.
int LargestDifference(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference)
{
    if (ours.size() != reference.size())
        return -1;
    // The samples are widened to int before the subtraction, so even the widest gap, 32767 -
    // (-32768) = 65535, does not overflow.
    int largest = 0;
    for (size_t i = 0; i < ours.size(); ++i)
        largest = std::max(largest, std::abs(ours[i] - reference[i]));
    return largest;
}

// The members are public because the prepare functions of the reference cases are no members and
// reach the folder and WriteTone through a reference to the test.
class SoundReaders : public ::testing::Test {
public:
    // A fatal failure here keeps the test body from running, so the tests can count on a file
    // system that has started.
    void SetUp() override { ASSERT_TRUE(fileSystem.Init(16, folder / "temp")); }

    // The tone as a WAV file the test writes, the source of the encoded ones.
    std::string WriteTone() const { return folder.Write("tone.wav", WriteWav(ToneWav(9001, 2, 22050))); }

    TempFolder folder;
    FileSystem fileSystem;
};

// One row of the comparison. An empty path from prepare means that a tool failed, which the test
// reports as such instead of comparing with a reference that was never filled.
struct ReferenceCase {
    const char* name;
    // Writes the file below the folder and decodes it with the reference; the path to read.
    std::function<std::string(const SoundReaders& test, ReferenceSound& reference)> prepare;
    int tolerance; // Vorbis decoders may round a sample differently
};

} // namespace

TEST_F(SoundReaders, DecodedFramesMatchTheReferenceDecoders)
{
    // This covers the whole table, so without the tools the two WAV cases are skipped as well.
    if (!HaveVorbisTools() || !HaveFlac())
        GTEST_SKIP() << "no vorbis-tools or flac; scripts/packages.sh installs them";
    const ReferenceCase cases[] = {
        {"WAV written by the test",
         [](const SoundReaders& test, ReferenceSound& reference) {
             std::string wav = test.WriteTone();
             return PythonWaveRead(wav, reference) ? wav : std::string();
         },
         0},
        {"mono WAV at 11025 Hz",
         [](const SoundReaders& test, ReferenceSound& reference) {
             std::string wav = test.folder.Write("mono.wav", WriteWav(ToneWav(777, 1, 11025)));
             return PythonWaveRead(wav, reference) ? wav : std::string();
         },
         0},
        {"Ogg Vorbis from oggenc",
         [](const SoundReaders& test, ReferenceSound& reference) {
             std::string ogg = test.folder / "tone.ogg";
             // The order matters: the tone is encoded first, then the reference decodes the
             // encoded file. If either step fails, the rest is left out and the path is empty.
             return OggencWrite(test.WriteTone(), ogg) && OggdecRead(ogg, reference) ? ogg : std::string();
         },
         1},
        {"FLAC from flac",
         [](const SoundReaders& test, ReferenceSound& reference) {
             std::string flac = test.folder / "tone.flac";
             return FlacWrite(test.WriteTone(), flac) && FlacRead(flac, reference) ? flac : std::string();
         },
         0},
        {"Ogg Vorbis with its extension in capitals",
         [](const SoundReaders& test, ReferenceSound& reference) {
             // The sound is the same as in the Ogg case above; what is tested is that capitals in
             // the extension and a space in the folder still lead to the Ogg reader.
             std::string ogg = test.folder / "Music Folder/Track.OGG";
             std::filesystem::create_directories(test.folder / "Music Folder");
             return OggencWrite(test.WriteTone(), ogg) && OggdecRead(ogg, reference) ? ogg : std::string();
         },
         1},
    };
    for (const ReferenceCase& test : cases) {
        ReferenceSound reference;
        std::string path = test.prepare(*this, reference);
        ASSERT_FALSE(path.empty()) << test.name << ": the reference tools failed";
        Sound sound;
        LoadError error;
        ASSERT_TRUE(LoadSound(fileSystem, path, sound, error)) << test.name << ": " << error.text;
        EXPECT_EQ(sound.format.channels, reference.channels) << test.name;
        EXPECT_EQ(sound.format.sampleRate, reference.sampleRate) << test.name;
        // A frame holds one sample for each channel: 9001 stereo frames make 18002 samples.
        EXPECT_EQ(sound.format.frames * sound.format.channels, sound.samples.size()) << test.name;
        int difference = LargestDifference(sound.samples, reference.samples);
        // Sounds of different sizes give -1, which would pass the upper limit below, so the lower
        // limit has to be checked too.
        EXPECT_GE(difference, 0) << test.name << ": " << sound.samples.size() << " samples, the reference "
                                 << reference.samples.size();
        EXPECT_LE(difference, test.tolerance) << test.name;
    }
}

// OpenArena's sounds are members of a pk3: they are read through the file system as the
// program reads them, and compared with what Python reads from the same ZIP member.
TEST_F(SoundReaders, OpenArenaWavMembersDecodeAsPythonReadsThem)
{
    if (!std::filesystem::is_regular_file(PlayersPk3()))
        GTEST_SKIP() << "no OpenArena data below " << VAULTPEEK_REAL_DATA << "; scripts/test.sh unpacks it";
    const char* members[] = {
        "sound/player/angelyss/death1.wav",
        "sound/player/tony/taunt.wav",
        "sound/player/tony/pain75_1.wav",
    };
    for (const char* member : members) {
        ReferenceSound reference;
        // The reference gets the archive and the member's name apart, while LoadSound gets them
        // joined into one path and finds the member through the file system.
        ASSERT_TRUE(PythonWaveRead(PlayersPk3(), reference, member)) << member;
        Sound sound;
        LoadError error;
        ASSERT_TRUE(LoadSound(fileSystem, PlayersPk3() + "/" + member, sound, error)) << member << ": " << error.text;
        EXPECT_EQ(sound.format.type, SOUND_WAV) << member;
        EXPECT_EQ(sound.format.channels, reference.channels) << member;
        EXPECT_EQ(sound.format.sampleRate, reference.sampleRate) << member;
        // These are uncompressed samples, so no rounding is allowed for.
        EXPECT_EQ(LargestDifference(sound.samples, reference.samples), 0) << member;
    }
}

TEST_F(SoundReaders, DoomSoundLumpGivesItsSamplesWithoutThePads)
{
    DmxSoundFixture fixture = RampDmx(300, 11025);
    std::vector<uint8_t> lump = WriteDmxSound(fixture);
    // Bytes after the count that some WADs carry are no part of the sound.
    lump.insert(lump.end(), {1, 2, 3});
    // The name alone does not have to show that this is a sound: one name has no extension, one
    // ends in .lmp, and one is a member of a WAD.
    for (const char* name : {"DSPISTOL", "sounds/DSPISTOL.lmp", "e1m1.wad/DSPISTOL"}) {
        Sound sound;
        LoadError error;
        ASSERT_TRUE(DecodeSound(name, lump.data(), static_cast<uint32_t>(lump.size()), sound, error))
            << name << ": " << error.text;
        EXPECT_EQ(sound.format.type, SOUND_DMX) << name;
        EXPECT_EQ(sound.format.sampleRate, 11025u) << name;
        // Has to be fatal, as the loop below indexes both arrays by the fixture's size. It also
        // shows that neither the pads nor the three added bytes became samples.
        ASSERT_EQ(sound.samples.size(), fixture.samples.size()) << name;
        // Unsigned 8-bit samples have their silence at 128 and are spread over 16 bits: 0 gives
        // -32768, 128 gives 0 and 255 gives 32512.
        for (size_t i = 0; i < fixture.samples.size(); ++i)
            ASSERT_EQ(sound.samples[i], (fixture.samples[i] - 128) * 256) << name << " sample " << i;
    }
}

namespace {

// What a header must say about one file. A frames value of 0 is no expectation of silence: it
// marks a length that is known only roughly.
struct FormatCase {
    const char* name;
    std::vector<uint8_t> bytes;
    SoundType type;
    const char* codec;
    uint32_t channels;
    uint32_t sampleRate;
    uint64_t frames;
};

} // namespace

TEST_F(SoundReaders, HeadersGiveTypeCodecChannelsRateAndFrames)
{
    WavFixture wav = ToneWav(4410, 2, 44100);
    // The Opus and MP3 files hold one second of sound, so their frame count is the sample rate,
    // 48000 for Opus. For the MP3 file a tenth more or less passes, which is 39690 to 48510 frames
    // at 44100 Hz.
    const FormatCase cases[] = {
        {"tone.wav", WriteWav(wav), SOUND_WAV, "16-bit PCM", 2, 44100, 4410},
        {"DSPOSIT", WriteDmxSound(RampDmx(1000, 22050)), SOUND_DMX, "8-bit unsigned PCM", 1, 22050, 1000},
        {"tone.opus", ReadBytes(LibsndfileWrite(folder / "tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000)), SOUND_OPUS,
         "Opus", 1, 48000, 48000},
        {"tone.mp3", ReadBytes(LibsndfileWrite(folder / "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100)),
         SOUND_MP3, "MPEG layer III", 1, 44100, 0},
    };
    for (const FormatCase& test : cases) {
        // Stops here when the encoder gave no file, so that the failure is not taken for one of
        // the header reader.
        ASSERT_FALSE(test.bytes.empty()) << test.name << ": libsndfile wrote nothing";
        SoundFormat format;
        LoadError error;
        ASSERT_TRUE(ReadSoundFormat(test.name, test.bytes.data(), static_cast<uint32_t>(test.bytes.size()), format,
                                    error))
            << test.name << ": " << error.text;
        EXPECT_EQ(format.type, test.type) << test.name;
        EXPECT_EQ(format.codec, test.codec) << test.name;
        EXPECT_EQ(format.channels, test.channels) << test.name;
        EXPECT_EQ(format.sampleRate, test.sampleRate) << test.name;
        // An MP3 encoder pads the stream with frames of its own.
        if (test.frames != 0)
            EXPECT_EQ(format.frames, test.frames) << test.name;
        else
            EXPECT_NEAR(static_cast<double>(format.frames), test.sampleRate, test.sampleRate * 0.1) << test.name;
    }
}

TEST(SoundLength, IsGivenInSecondsWithOneDecimal)
{
    EXPECT_EQ(SoundLengthText(33075, 22050), "1.5");
    EXPECT_EQ(SoundLengthText(0, 44100), "0.0");
    // 125 seconds and seven tenths, as 4410 frames are a tenth of a second at this rate.
    EXPECT_EQ(SoundLengthText(44100 * 125 + 4410 * 7, 44100), "125.7");
    // A rate of zero must give a text too, and not lead to a division by zero.
    EXPECT_EQ(SoundLengthText(10, 0), "0.0");
}
