// A sound file that claims more than it holds, encoded in an address space of 256 MB and under a
// count of the heap: the reader allocates nothing from the length it claims, and the encode fails
// with the reason.

#include "playback/acm_file.h"
#include "playback/sound_file.h"
#include "tests/support/heap/heap_counter.h"
#include "tests/support/signals.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// In a child with 256 MB of address space: the encode's reason on standard error, and exit status
// 0 when it succeeded.
[[noreturn]] void encodeWithin256MB(const std::string &input, const std::string &output) {
    const rlimit limit{rlim_t{256} << 20, rlim_t{256} << 20};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    auto source = playback::openSoundFile(input);
    const auto encoded = source ? playback::writeACM(*source, input, output, {})
                                : base::Result<ACMEncoded>(source.failure());
    std::fprintf(stderr, "%s\n", encoded ? "encoded" : encoded.failure().message().c_str());
    std::_Exit(encoded ? 0 : 1);
}

// A FLAC of 100,000 frames that claims 2^31 (8 GiB of stereo samples), and the output beside it.
struct ClaimingFlac {
    support::TempDir dir;
    std::string input = support::writeSoundFile((dir.path() / "in.flac").string(),
                                                support::makeMusic(22050, 2, 100000, 8),
                                                SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    std::string output = (dir.path() / "out.acm").string();
};

constexpr const char *kClaimRefused =
    "the file ends after frame 100000 of the 2147483648 it claims";

TEST(AddressSpace, AFlacClaimingTwoBillionFramesFailsWithItsReason) {
    const ClaimingFlac flac;
    // The same file, as it is, fits.
    EXPECT_EXIT(encodeWithin256MB(flac.input, flac.output), testing::ExitedWithCode(0), "encoded");
    support::claimFlacFrames(flac.input, uint64_t{1} << 31);
    EXPECT_EXIT(encodeWithin256MB(flac.input, flac.output), testing::ExitedWithCode(1),
                std::string("in.flac: ") + kClaimRefused);
}

TEST(AddressSpace, AFlacClaimingTwoBillionFramesHoldsLittleBesideItsBytes) {
    const ClaimingFlac flac;
    support::claimFlacFrames(flac.input, uint64_t{1} << 31);
    const support::HeapPeak peak;
    auto source = playback::openSoundFile(flac.input);
    ASSERT_TRUE(source) << source.failure().message();
    const auto encoded = playback::writeACM(*source, flac.input, flac.output, {});
    const int64_t held = peak.above();
    ASSERT_FALSE(encoded);
    EXPECT_EQ(encoded.failure().reason, kClaimRefused);
    EXPECT_LT(held, static_cast<int64_t>(std::filesystem::file_size(flac.input)) + (64 << 20));
}

} // namespace
