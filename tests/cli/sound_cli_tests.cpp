/*
 * Checks how info describes sounds and how convert turns them into WAV, for WAV, Ogg Vorbis, FLAC
 * and Doom lumps, loose and inside packs. SetUp builds a game folder from tones and ramps of known
 * length and rate, from which the expected texts follow. Converted files are read back through
 * reference readers and compared sample by sample, so the program is not measured against itself.
 * Damaged and misnamed files cover the failing paths.
 */
#include "tests/cli/cli_test_support.h"
#include "tests/support/reference_sounds.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/png_writer.h"
#include "tools/fixtures/sound_writer.h"
#include "tools/fixtures/zip_writer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr char PLAYERS_PK3[] = "openarena-081-players/usr/share/games/openarena/baseoa/pak2-players.pk3";

std::vector<uint8_t> SmallPng()
{
    PngFixture fixture;
    fixture.width = 2;
    fixture.rows = {{1, 2, 3, 4, 5, 6}};
    return WritePng(fixture);
}

// A folder of sounds: a WAV the test writes, its Ogg Vorbis and FLAC encodings, Doom sound
// lumps with and without an extension, a picture, and a ZIP with a WAV and a lump inside.
class SoundCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp skips the test body too, so without the encoders none of the tests of
        // this fixture runs.
        if (!HaveVorbisTools() || !HaveFlac())
            GTEST_SKIP() << "no vorbis-tools or flac; scripts/packages.sh installs them";
        // 33075 frames at 22050 a second last 1.5 s. Both encodings below are made from this file,
        // so all three share the length and frame count expected of them.
        wav = folder.Write("game/sound/tone.wav", WriteWav(ToneWav(33075, 2, 22050)));
        ASSERT_TRUE(OggencWrite(wav, folder / "game/music/tone.ogg"));
        ASSERT_TRUE(FlacWrite(wav, folder / "game/music/tone.flac"));
        // 5512 / 11025 is just under 0.5, which info is expected to show as 0.5 s.
        folder.Write("game/DSPISTOL", WriteDmxSound(RampDmx(5512, 11025)));
        // Named like a Doom sound lump but without the contents of one, so that recognising lumps
        // by name alone would show. Its 11 bytes are the size info reports.
        folder.Write("game/DSNOTSND", Bytes("plain bytes"));
        folder.Write("game/sound/door.lmp", WriteDmxSound(RampDmx(1000, 11025)));
        folder.Write("game/tex/sky.png", SmallPng());
        ZipWriter zip;
        zip.AddFile("sound/inside.wav", WriteWav(ToneWav(4410, 1, 44100)));
        zip.AddFile("sound/DSBAREXP", WriteDmxSound(RampDmx(2205, 22050)));
        zip.AddFile("sound/DSPLAIN", Bytes("plain bytes"));
        folder.Write("game/pack.zip", zip.Bytes());
    }

    TempFolder folder;
    std::string wav;
};

// The lines follow the path line and must make up the whole of the remaining output.
struct InfoCase {
    const char* path; // below the folder
    const char* lines;
};

} // namespace

TEST_F(SoundCommands, InfoTellsCodecChannelsRateLengthAndFrames)
{
    // A lump without an extension gets no description line, while door.lmp has one. Lengths carry
    // one decimal: 1000 / 11025 = 0.0907 becomes 0.1 s.
    const InfoCase cases[] = {
        {"game/sound/tone.wav",
         "description: WAV Sound\ntype: WAV sound\ncodec: 16-bit PCM\nchannels: 2\nsample rate: 22050\n"
         "length: 1.5 s\nframes: 33075\n"},
        {"game/music/tone.ogg",
         "description: Ogg Vorbis Sound\ntype: Ogg sound\ncodec: Vorbis\nchannels: 2\nsample rate: 22050\n"
         "length: 1.5 s\nframes: 33075\n"},
        {"game/music/tone.flac",
         "description: FLAC Sound\ntype: FLAC sound\ncodec: FLAC\nchannels: 2\nsample rate: 22050\n"
         "length: 1.5 s\nframes: 33075\n"},
        {"game/DSPISTOL",
         "type: Doom sound\ncodec: 8-bit unsigned PCM\nchannels: 1\nsample rate: 11025\nlength: 0.5 s\n"
         "frames: 5512\n"},
        {"game/sound/door.lmp",
         "description: Doom Lump\ntype: Doom sound\ncodec: 8-bit unsigned PCM\nchannels: 1\nsample rate: 11025\n"
         "length: 0.1 s\nframes: 1000\n"},
        {"game/pack.zip/sound/inside.wav",
         "description: WAV Sound\ntype: WAV sound\ncodec: 16-bit PCM\nchannels: 1\nsample rate: 44100\n"
         "length: 0.1 s\nframes: 4410\n"},
        {"game/pack.zip/sound/DSBAREXP",
         "type: Doom sound\ncodec: 8-bit unsigned PCM\nchannels: 1\nsample rate: 22050\nlength: 0.1 s\n"
         "frames: 2205\n"},
        {"game/DSNOTSND", "type: file\nsize: 11\n"},
    };
    for (const InfoCase& test : cases) {
        CliRun run = RunCliWith({"info", folder / test.path});
        EXPECT_EQ(run.status, 0) << test.path << run.err;
        EXPECT_EQ(run.out, "path: " + (folder / test.path) + "\n" + test.lines) << test.path;
    }
}

TEST_F(SoundCommands, InfoWithJsonGivesTheFieldsAsNumbers)
{
    CliRun run = RunCliWith({"info", "--json", folder / "game/music/tone.flac"});
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json info = nlohmann::json::parse(run.out);
    EXPECT_EQ(info["type"], "FLAC sound");
    EXPECT_EQ(info["codec"], "FLAC");
    EXPECT_EQ(info["channels"], 2);
    EXPECT_EQ(info["sample_rate"], 22050);
    // get<double> throws when the value is text, so a length such as "1.5 s" would fail here.
    EXPECT_DOUBLE_EQ(info["length"].get<double>(), 1.5);
    EXPECT_EQ(info["frames"], 33075);
}

TEST_F(SoundCommands, InfoOfADamagedSoundSaysWhy)
{
    // The name says WAV but the 25 bytes do not begin as one, so info falls back to a plain file,
    // gives the reason and still succeeds.
    folder.Write("bad/named.wav", Bytes("OggS, named as a WAV file"));
    std::vector<uint8_t> cut = WriteWav(ToneWav(10, 1, 8000));
    // Twenty bytes keep the RIFF and WAVE marks but are too few for a format chunk, so the type is
    // recognised, decoding fails and the status is 1.
    cut.resize(20);
    folder.Write("bad/cut.wav", cut);
    CliRun named = RunCliWith({"info", folder / "bad/named.wav"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(Contains(named.out, "type: file\nsize: 25\nstate: not read as a WAV sound\n"
                                    "reason: a WAV file begins with \"RIFF\" and \"WAVE\"\n"))
        << named.out;
    CliRun cutRun = RunCliWith({"info", folder / "bad/cut.wav"});
    EXPECT_EQ(cutRun.status, 1) << cutRun.err;
    EXPECT_TRUE(Contains(cutRun.out, "type: WAV sound\nstate: the sound cannot be decoded\n"
                                     "reason: libsndfile cannot read the sound: "))
        << cutRun.out;
}

TEST_F(SoundCommands, OpenArenaSoundsAreDescribedInsideTheirPk3)
{
    std::string pk3 = std::string(VAULTPEEK_REAL_DATA) + "/" + PLAYERS_PK3;
    if (!std::filesystem::is_regular_file(pk3))
        GTEST_SKIP() << "no OpenArena data below " << VAULTPEEK_REAL_DATA << "; scripts/test.sh unpacks it";
    ReferenceSound reference;
    const std::string member = "sound/player/tony/taunt.wav";
    ASSERT_TRUE(PythonWaveRead(pk3, reference, member));
    CliRun run = RunCliWith({"info", pk3 + "/" + member});
    EXPECT_EQ(run.status, 0) << run.err;
    // The list holds one sample for each channel of each frame, so its size is divided by the
    // channels.
    uint32_t frames = static_cast<uint32_t>(reference.samples.size() / reference.channels);
    EXPECT_TRUE(Contains(run.out, "type: WAV sound\ncodec: 16-bit PCM\nchannels: " +
                                      std::to_string(reference.channels) +
                                      "\nsample rate: " + std::to_string(reference.sampleRate)))
        << run.out;
    EXPECT_TRUE(Contains(run.out, "\nframes: " + std::to_string(frames) + "\n")) << run.out;
}

// Every sound below the folder becomes a 16-bit PCM WAV file whose frames are what the
// reference decoders make of the source.
TEST_F(SoundCommands, ConvertToWavWritesEverySoundAs16BitPcm)
{
    // The seven are five sounds from the folder and two from the ZIP, which is passed as a source
    // of its own and leaves no trace of its name in the output paths. sky.png, DSNOTSND and
    // DSPLAIN are passed over and do not count as failures.
    CliRun run = RunCliWith(
        {"convert", "--to", "wav", folder / "game", folder / "game/pack.zip", "-o", folder / "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "7 written, 0 failed\n");
    // The FLAC file comes first and keeps the name; the Ogg file beside it keeps its extension.
    // Of the files without an extension, the Doom sound lump is converted and the other passed over.
    EXPECT_EQ(FilesIn(folder / "out"),
              (std::vector<std::string>{"DSPISTOL.wav", "music/tone.ogg.wav", "music/tone.wav", "sound/DSBAREXP.wav",
                                        "sound/door.wav", "sound/inside.wav", "sound/tone.wav"}));
    ReferenceSound source;
    ASSERT_TRUE(PythonWaveRead(wav, source));
    ReferenceSound flac;
    ASSERT_TRUE(PythonWaveRead(folder / "out/music/tone.wav", flac));
    EXPECT_EQ(flac.samples, source.samples) << "FLAC is lossless";
    ReferenceSound copied;
    ASSERT_TRUE(PythonWaveRead(folder / "out/sound/tone.wav", copied));
    EXPECT_EQ(copied.samples, source.samples);
    ReferenceSound member;
    ASSERT_TRUE(PythonWaveRead(folder / "out/sound/inside.wav", member));
    EXPECT_EQ(member.samples, ToneWav(4410, 1, 44100).samples);
    ReferenceSound ogg;
    ReferenceSound oggdec;
    ASSERT_TRUE(PythonWaveRead(folder / "out/music/tone.ogg.wav", ogg));
    ASSERT_TRUE(OggdecRead(folder / "game/music/tone.ogg", oggdec));
    // Vorbis is lossy, so the result is held against oggdec's reading and not against the source;
    // a difference of one step leaves room for rounding. Equal sizes are asserted first to keep
    // the index in range.
    ASSERT_EQ(ogg.samples.size(), oggdec.samples.size());
    for (size_t i = 0; i < ogg.samples.size(); ++i)
        ASSERT_NEAR(ogg.samples[i], oggdec.samples[i], 1) << "sample " << i;
    ReferenceSound lump;
    ASSERT_TRUE(PythonWaveRead(folder / "out/sound/door.wav", lump));
    EXPECT_EQ(lump.channels, 1u);
    EXPECT_EQ(lump.sampleRate, 11025u);
    DmxSoundFixture ramp = RampDmx(1000, 11025);
    ASSERT_EQ(lump.samples.size(), ramp.samples.size());
    // Unsigned 8-bit samples are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 127 * 256 = 32512.
    for (size_t i = 0; i < ramp.samples.size(); ++i)
        ASSERT_EQ(lump.samples[i], (ramp.samples[i] - 128) * 256) << "sample " << i;
}

TEST_F(SoundCommands, ConvertToWavOfAFileWithoutAnExtensionThatIsNoSoundLumpSaysSo)
{
    // Named on its own the file is an error, though the same file met inside a folder is passed
    // over in the test above.
    CliRun run = RunCliWith({"convert", "--to", "wav", folder / "game/DSNOTSND", "-o", folder / "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Contains(run.err, "DSNOTSND: no conversion of this run (wav) takes files of its type")) << run.err;
    EXPECT_TRUE(FilesIn(folder / "out").empty());
}

TEST_F(SoundCommands, ConvertToWavOfADamagedSoundFailsWithItsReason)
{
    // The bytes begin with the FLAC mark, so it is the decoding that fails. The empty folder
    // checked below shows that no partial WAV stays behind.
    folder.Write("bad/cut.flac", Bytes("fLaC and no more"));
    CliRun run = RunCliWith({"convert", "--to", "wav", folder / "bad/cut.flac", "-o", folder / "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "0 written, 1 failed\n");
    EXPECT_TRUE(Contains(run.err, "cut.flac: libsndfile cannot read the sound: ")) << run.err;
    EXPECT_TRUE(FilesIn(folder / "out").empty());
}

TEST_F(SoundCommands, TheDefaultConvertLeavesSoundsAlone)
{
    // Without --to only the picture is converted; the sounds and the ZIP beside them give no
    // output and do not fail the run.
    CliRun run = RunCliWith({"convert", folder / "game", "-o", folder / "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesIn(folder / "out"), (std::vector<std::string>{"tex/sky.tga"}));
}
