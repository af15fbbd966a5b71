/*
 * Feeds damaged, cut and misnamed sounds to the decoder and checks that it refuses them with a
 * reason or decodes what is really there. The helpers spoil a good file by cutting it or by
 * overwriting one 32-bit word, and DecodeExact hands the bytes over in a heap block of exactly
 * their size. The last test does the same with many mutations of each format and also reads the
 * header of every damaged copy.
 */
#include "foundation/little_endian.h"
#include "sound/sound_dispatch.h"
#include "tests/support/mutation.h"
#include "tests/support/reference_sounds.h"
#include "tests/support/temp_folder.h"
#include "tools/fixtures/sound_writer.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct RefusalCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason; // a part of the refusal's text
};

// Takes the bytes by value, so the caller's good file stays whole for the next case. A size above
// the present one would add zeros instead of cutting.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Overwrites four bytes, lowest first, in a copy. The offset is not checked, so offset + 4 must
// not go past the end.
std::vector<uint8_t> WithWordAt(std::vector<uint8_t> bytes, size_t offset, uint32_t value)
{
    WriteU32(bytes.data() + offset, value);
    return bytes;
}

// Decodes a copy of exactly the bytes' size on the heap, so that a read past it is caught.
bool DecodeExact(const char* name, const std::vector<uint8_t>& bytes, Sound& sound, LoadError& error)
{
    // Empty input is passed on as a null pointer with size 0; the copy below then has nothing to
    // write.
    std::unique_ptr<uint8_t[]> exact(bytes.empty() ? nullptr : new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    return DecodeSound(name, exact.get(), static_cast<uint32_t>(bytes.size()), sound, error);
}

} // namespace

TEST(SoundRefusals, DamagedFilesAreRefusedWithAReason)
{
    std::vector<uint8_t> wav = WriteWav(ToneWav(100, 1, 22050));
    std::vector<uint8_t> lump = WriteDmxSound(RampDmx(100, 11025));
    // The first word of a lump holds the format in its low half and the rate in its high half, so
    // writing 3 leaves format 3 with a rate of 0. Writing 0 clears both, and the format is the one
    // complained about. The word at offset 4 counts samples and pads: 100 samples and 32 pads make
    // the 132 bytes that follow, and a count of 31 is too small for the pads alone. In picture.png
    // the lump is good, but the extension decides.
    const RefusalCase cases[] = {
        {"empty.wav", {}, "a WAV file begins with \"RIFF\" and \"WAVE\""},
        {"ogg.wav", Bytes("OggS but named as a WAV file"), "a WAV file begins with \"RIFF\" and \"WAVE\""},
        {"header.wav", Cut(wav, 12), "libsndfile cannot read the sound"},
        {"noformat.wav", Cut(wav, 20), "libsndfile cannot read the sound"},
        {"garbage.ogg", Bytes("OggS and nothing that Vorbis reads"), "libsndfile cannot read the sound"},
        {"text.ogg", Bytes("not an Ogg stream"), "an Ogg file begins with \"OggS\""},
        {"garbage.flac", Bytes("fLaC, then no stream information"), "libsndfile cannot read the sound"},
        {"text.mp3", Bytes("no frame"), "an MP3 file begins with an ID3 tag or an MPEG audio frame"},
        {"short.lmp", Cut(lump, 6), "a Doom sound lump has an 8-byte header"},
        {"format0.lmp", WithWordAt(lump, 0, 0), "begins with format 3, and this one with 0"},
        {"rate0.lmp", WithWordAt(lump, 0, 3), "sample rate of 0"},
        {"long.lmp", WithWordAt(lump, 4, 10000), "10000 bytes of samples and pads, and 132 follow"},
        {"padless.lmp", WithWordAt(lump, 4, 31), "31 bytes of samples and pads"},
        {"DSNOTHING", Bytes("plain bytes"), "no sound extension, and the content is no Doom sound lump"},
        {"picture.png", WriteDmxSound(RampDmx(4, 11025)), "\".png\" names no sound type"},
    };
    for (const RefusalCase& test : cases) {
        Sound sound;
        LoadError error;
        EXPECT_FALSE(DecodeExact(test.name, test.bytes, sound, error)) << test.name;
        EXPECT_TRUE(error.Failed()) << test.name;
        // Looking for the reason makes sure that a file is refused for the damage the case is
        // about and not for something met earlier.
        EXPECT_NE(error.text.find(test.reason), std::string::npos) << test.name << ": " << error.text;
    }
}

// A header that claims more samples than the file holds decodes what is there: nothing is
// allocated for what the header only claims.
TEST(SoundRefusals, AWavHeaderClaimingMoreThanTheFileHoldsGivesTheSamplesThere)
{
    std::vector<uint8_t> wav = WriteWav(ToneWav(100, 2, 22050));
    // In this layout the RIFF header takes 12 bytes, the format chunk 8 + 16 and the \"data\" mark
    // 4, which puts the size at 40.
    constexpr size_t DATA_SIZE_OFFSET = 40;
    wav = WithWordAt(wav, DATA_SIZE_OFFSET, 0xFFFFFFF0u);
    Sound sound;
    LoadError error;
    ASSERT_TRUE(DecodeExact("claims.wav", wav, sound, error)) << error.text;
    EXPECT_EQ(sound.format.frames, 100u);
    // 100 frames of two channels, the number written before the size was changed to almost 4 GiB.
    EXPECT_EQ(sound.samples.size(), 200u);
}

// Damaged copies of every kind of sound file are read or refused, never read outside their
// bytes (the sanitizer build sees to that).
TEST(SoundRefusals, MutatedSoundsAreReadOrRefused)
{
    if (!HaveVorbisTools() || !HaveFlac())
        GTEST_SKIP() << "no vorbis-tools or flac; scripts/packages.sh installs them";
    TempFolder folder;
    std::string wav = folder.Write("tone.wav", WriteWav(ToneWav(2000, 2, 22050)));
    ASSERT_TRUE(OggencWrite(wav, folder / "tone.ogg"));
    ASSERT_TRUE(FlacWrite(wav, folder / "tone.flac"));
    struct Good {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t seed;
    };
    // The name chooses the reader: extensions for most, and for MUTANT, which has none, the
    // content. Each file has a fixed seed of its own.
    const Good goods[] = {
        {"mutant.wav", ReadBytes(wav), 1},
        {"mutant.ogg", ReadBytes(folder / "tone.ogg"), 2},
        {"mutant.flac", ReadBytes(folder / "tone.flac"), 3},
        {"MUTANT", WriteDmxSound(RampDmx(500, 11025)), 4},
        {"mutant.opus", ReadBytes(LibsndfileWrite(folder / "tone.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 8000)), 5},
        {"mutant.mp3", ReadBytes(LibsndfileWrite(folder / "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 8000)),
         6},
    };
    for (const Good& good : goods) {
        uint32_t read = 0;
        ForEachMutation(good.bytes, 1500, good.seed, [&](const std::vector<uint8_t>& damaged) {
            Sound sound;
            LoadError error;
            // The assertions in this lambda return from the lambda only, so a failing copy does
            // not keep the later ones from being tried.
            if (DecodeExact(good.name, damaged, sound, error)) {
                ++read;
                ASSERT_EQ(sound.samples.size(), sound.format.frames * sound.format.channels) << good.name;
            } else {
                ASSERT_FALSE(error.text.empty()) << good.name << ": a refusal without a reason";
            }
            // The header is read whether or not the decoding succeeded, and its answer is not
            // checked: here it only matters that the call comes back without reading outside the
            // bytes.
            SoundFormat format;
            LoadError headerError;
            ReadSoundFormat(good.name, damaged.data(), static_cast<uint32_t>(damaged.size()), format, headerError);
        });
        // Refusing everything would satisfy the checks above, so at least one damaged copy must
        // have been decoded.
        EXPECT_GT(read, 0u) << good.name << ": no damaged copy was read: the mutations only test the refusal path";
    }
}
