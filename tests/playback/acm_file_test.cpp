/*
 * Checks playback::writeACM, which encodes an opened sound source into an ACM file. Generated
 * sounds are written to a temporary folder, opened with openSoundFile, encoded, and decoded again
 * to be compared with the samples they came from. The failing runs check the wording of each
 * refusal and that a file already at the output path keeps its contents.
 */
#include "playback/acm_file.h"
#include "playback/sound_file.h"
#include "tests/support/decoded.h"
#include "tests/support/signals.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <filesystem>
#include <fstream>

namespace {

using support::Pcm;

// A file that cannot be opened reads as empty, so comparing with the old text also notices that
// the file has gone.
std::string contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The source is read twice from its start and the file it makes decodes to it: exactly when
// lossless, within the stated error otherwise.
TEST(ACMFile, EncodesASoundSourceIntoAFileThatDecodesToIt) {
    support::TempDir dir;
    const Pcm music = support::makeMusic(22050, 2, 40000, 2);
    // FLAC keeps 16-bit samples exactly, so the decoded ACM can be compared with music itself
    // rather than with what the source delivers.
    const std::string input = support::writeSoundFile((dir.path() / "in.flac").string(), music,
                                                      SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const std::string output = (dir.path() / "out.acm").string();
    // Both rounds write to the same path, so the second also replaces an existing file.
    for (const bool lossless : {true, false}) {
        auto source = playback::openSoundFile(input);
        ASSERT_TRUE(source) << source.failure().message();
        // Leaves the source away from its start. The encoder has to go back by itself, or the
        // decoded sound would come out short.
        source->PCMSeek(1234);
        ACMEncodeOptions options;
        options.lossless = lossless;
        std::vector<double> progress;
        const auto encoded = playback::writeACM(*source, input, output, options,
                                                [&](double done) { progress.push_back(done); });
        ASSERT_TRUE(encoded) << encoded.failure().message();
        EXPECT_EQ(encoded->size, std::filesystem::file_size(output));
        const std::vector<int16_t> decoded = support::playerSamples(output);
        // Stops here on a mismatch, because the loop below uses one index for both arrays.
        ASSERT_EQ(decoded.size(), music.samples.size());
        if (lossless) {
            EXPECT_EQ(decoded, music.samples);
        }
        int worst = 0;
        // The first fadeValues samples are left out, as maxError does not cover them. Past them it
        // must equal the largest difference exactly, not merely bound it; in the lossless round
        // that means zero.
        for (size_t i = encoded->fadeValues; i < decoded.size(); ++i)
            worst = std::max(worst, std::abs(decoded[i] - music.samples[i]));
        EXPECT_EQ(static_cast<uint32_t>(worst), encoded->maxError);
        ASSERT_FALSE(progress.empty());
        // Sorted means that progress may repeat a value but never goes back.
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    }
}

// The output is made before anything is read: one that cannot be made is refused at once. A
// failure on the way keeps the old file and leaves nothing beside it.
TEST(ACMFile, RefusesAnOutputBeforeReadingAndKeepsTheOldFile) {
    support::TempDir dir;
    const Pcm music = support::makeMusic(22050, 2, 30000, 3);
    const std::string input = support::writeSoundFile((dir.path() / "in.flac").string(), music,
                                                      SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    auto source = playback::openSoundFile(input);
    ASSERT_TRUE(source);
    const std::string nowhere = (dir.path() / "no/such/folder/out.acm").string();
    const auto refused = playback::writeACM(*source, input, nowhere, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().message(),
              "Can't create \"" + nowhere + "\": No such file or directory");
    // The source still stands at its first frame, which shows that the output was refused before
    // any reading.
    EXPECT_EQ(source->PCMTell(), 0u);

    // A file that ends before the length it claims fails in the first read.
    support::claimFlacFrames(input, 60000);
    const std::string old = dir.write("old.acm", std::string("the old file"));
    // Opening succeeds although the header now claims 60000 frames and only 30000 exist; the
    // shortage shows when the frames are read.
    auto lying = playback::openSoundFile(input);
    ASSERT_TRUE(lying);
    const auto failed = playback::writeACM(*lying, input, old, {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.failure().message(),
              input + ": the file ends after frame 30000 of the 60000 it claims");
    EXPECT_EQ(contents(old), "the old file");
    // The two entries are in.flac and old.acm, so no partial output is left. The count has to come
    // before 3.wav is written below.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

    // The encoder's refusal names the sound.
    const std::string surround = support::writeSoundFile(
        (dir.path() / "3.wav").string(), support::makeSignal(support::Signal::Tone, 22050, 3, 100),
        SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    auto three = playback::openSoundFile(surround);
    ASSERT_TRUE(three);
    // The name passed here is not the file's path, so the message shows that the refusal uses the
    // name it was given.
    const auto channels = playback::writeACM(*three, "three", old, {});
    ASSERT_FALSE(channels);
    EXPECT_EQ(channels.failure().message(),
              "three: an ACM stream holds one or two channels, and this sound has 3");
    EXPECT_EQ(contents(old), "the old file");
}

} // namespace
