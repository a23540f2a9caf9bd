// A sound file that claims more than it holds, encoded in an address space of 256 MB: the reader
// allocates nothing from the length it claims, and the encode fails with the reason.

#include "playback/acm_file.h"
#include "playback/sound_file.h"
#include "tests/support/signals.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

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

TEST(AddressSpace, AFlacClaimingTwoBillionFramesFailsWithItsReason) {
    support::TempDir dir;
    const support::Pcm music = support::makeMusic(22050, 2, 100000, 8);
    const std::string input = support::writeSoundFile((dir.path() / "in.flac").string(), music,
                                                      SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const std::string output = (dir.path() / "out.acm").string();
    // The same file, as it is, fits.
    EXPECT_EXIT(encodeWithin256MB(input, output), testing::ExitedWithCode(0), "encoded");
    // 2^31 frames of stereo would be 8 GiB of samples.
    support::claimFlacFrames(input, uint64_t{1} << 31);
    EXPECT_EXIT(encodeWithin256MB(input, output), testing::ExitedWithCode(1),
                "in.flac: the file ends after frame 100000 of the 2147483648 it claims");
}

} // namespace
