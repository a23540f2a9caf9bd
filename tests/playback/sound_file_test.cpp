/*
 * Writes sound files with known samples, opens them through playback::openSoundFile and compares
 * the 16-bit samples, positions, lengths and failure messages that come back. The tests share
 * readAll, which drains a source from its current position; a test that reads twice must seek in
 * between. Damaged, mislabelled and missing inputs are made on the spot in a temporary folder. For
 * those, StandardError and the log capture together show where the decoder's messages went.
 */
#include "playback/sound_file.h"
#include "tests/support/log_capture.h"
#include "tests/support/signals.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace {

using support::Pcm;
using support::Signal;

// Every frame of the source from where it stands, read in pieces of `piece` frames.
std::vector<int16_t> readAll(SoundSource &source, size_t piece = 1000) {
    // The source counts in frames and the buffer in samples, hence the factor of channels() here
    // and below. A return of 0 ends the loop at the end of the file and after a failure alike, so
    // callers ask readFailure() to tell them apart.
    std::vector<int16_t> all, buffer(piece * source.channels());
    for (size_t got; (got = source.readFrames(buffer.data(), piece)) > 0;)
        all.insert(all.end(), buffer.begin(),
                   buffer.begin() + static_cast<std::ptrdiff_t>(got * source.channels()));
    return all;
}

// Every kind of sample comes as the nearest 16-bit value: 16-bit ones as they are, wider ones
// rounded, floating-point ones scaled by 32768, rounded and clipped.
TEST(SoundFile, ReadsEverySampleFormatAsTheNearest16BitValue) {
    support::TempDir dir;
    // 8-bit samples are 16-bit ones without their low byte.
    const Pcm music = support::makeMusic(22050, 2, 5000, 3);
    std::vector<int16_t> eightBit(music.samples);
    // The shifts clear the low byte and keep the sign: 0x1234 becomes 0x1200, and -1 becomes -256.
    for (int16_t &s : eightBit) s = static_cast<int16_t>(s >> 8 << 8);
    const struct {
        const char *name;
        int format;
        // A reference, so eightBit has to be complete before the table is read and must outlive
        // it.
        const std::vector<int16_t> &expected;
    } fromPcm[] = {
        {"16-bit WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, music.samples},
        {"16-bit AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, music.samples},
        {"16-bit FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, music.samples},
        {"32-bit float WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT, music.samples},
        {"64-bit float WAV", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, music.samples},
        {"8-bit WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, eightBit},
        {"8-bit AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, eightBit},
    };
    for (const auto &c : fromPcm) {
        SCOPED_TRACE(c.name);
        // Each format overwrites the same name, which has no extension and so gives no hint of the
        // format inside.
        const std::string path =
            support::writeSoundFile((dir.path() / "in").string(), music, c.format);
        auto source = playback::openSoundFile(path);
        ASSERT_TRUE(source) << source.failure().message();
        EXPECT_EQ(source->rate(), 22050u);
        EXPECT_EQ(source->channels(), 2u);
        EXPECT_EQ(source->PCMTotal(), 5000u);
        EXPECT_EQ(readAll(*source), c.expected);
        // The status is true when nothing failed, so this confirms that the reading stopped at the
        // real end.
        EXPECT_TRUE(source->readFailure());
    }

    // Past full scale, floating point is clipped, not wrapped; not-a-number is silence.
    const double q = 1.0 / 32768, inf = std::numeric_limits<double>::infinity();
    // q is one 16-bit step. Halves go to the even neighbour: 0.5 * q gives 0 and 1.5 * q gives 2.
    // A full-scale 1 would be 32768, one more than fits, and becomes 32767, while -1 fits exactly
    // as -32768.
    const std::vector<double> floats = {0,
                                        0.5,
                                        -0.5,
                                        1,
                                        -1,
                                        1.5,
                                        -2,
                                        0.4 * q,
                                        -0.6 * q,
                                        0.5 * q,
                                        1.5 * q,
                                        12345 * q,
                                        32767.25 * q,
                                        std::numeric_limits<double>::quiet_NaN(),
                                        inf,
                                        -inf};
    const std::vector<int16_t> nearestFloats = {0,      16384, -16384, 32767, -32768, 32767,
                                                -32768, 0,     -1,     0,     2,      12345,
                                                32767,  0,     32767,  -32768};
    for (int format : {SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE}) {
        const std::string path = support::writeSoundFile((dir.path() / "f.wav").string(), 11025, 1,
                                                         floats, SF_FORMAT_WAV | format);
        auto source = playback::openSoundFile(path);
        ASSERT_TRUE(source) << source.failure().message();
        EXPECT_EQ(readAll(*source), nearestFloats) << format;
    }

    // 24 bits: the nearest 16-bit value, halves to the even one, the top clipped.
    const std::vector<int32_t> wide = {
        0x12345600, 0x1234567f,  0x12348000,
        0x12358000, 0x12348100,  -0x12348000,
        0x7fffff00, -0x7fff7f00, std::numeric_limits<int32_t>::min()};
    // The 24 bits sit at the top of each 32-bit value, and the lower 16 bits decide the rounding.
    // 0x12348000 and 0x12358000 are exact halves and go to the even 0x1234 and 0x1236; 0x12348100
    // is just past the half and goes up to 0x1235. 0x7fffff00 would round to 32768, so it is
    // clipped.
    const std::vector<int16_t> nearestWide = {0x1234,  0x1234, 0x1234, 0x1236, 0x1235,
                                              -0x1234, 32767,  -32767, -32768};
    for (int container : {SF_FORMAT_WAV, SF_FORMAT_FLAC}) {
        const std::string path = support::writeSoundFile((dir.path() / "w").string(), 44100, 1,
                                                         wide, container | SF_FORMAT_PCM_24);
        auto source = playback::openSoundFile(path);
        ASSERT_TRUE(source) << source.failure().message();
        EXPECT_EQ(readAll(*source), nearestWide) << container;
    }

    // Lossy containers read to their length.
    const Pcm tone = support::makeSignal(Signal::Tone, 22050, 2, 22050);
    for (int format :
         {SF_FORMAT_OGG | SF_FORMAT_VORBIS, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}) {
        const std::string path =
            support::writeSoundFile((dir.path() / "lossy").string(), tone, format);
        auto source = playback::openSoundFile(path);
        ASSERT_TRUE(source) << source.failure().message();
        const std::vector<int16_t> read = readAll(*source);
        EXPECT_TRUE(source->readFailure()) << format;
        EXPECT_EQ(read.size(), source->PCMTotal() * 2) << format;
        // Lossy coding changes the samples and may pad the length, so only the count is compared:
        // 22050 stereo frames are 44100 samples, give or take 4410.
        EXPECT_NEAR(static_cast<double>(read.size()), static_cast<double>(tone.samples.size()),
                    0.1 * static_cast<double>(tone.samples.size()))
            << format;
    }
}

// Any piece size reads the same frames, and a seek to the start reads them again.
TEST(SoundFile, ReadsInPiecesAndAgainFromTheStart) {
    support::TempDir dir;
    const Pcm music = support::makeMusic(22050, 2, 30000, 5);
    const std::string path = support::writeSoundFile((dir.path() / "in.flac").string(), music,
                                                     SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    auto source = playback::openSoundFile(path);
    ASSERT_TRUE(source) << source.failure().message();
    // One frame at a time, a size that leaves a remainder (30 pieces of 999 leave 30 frames), a
    // larger one, and one beyond the whole file.
    for (size_t piece : {1, 999, 8192, 100000}) {
        source->PCMSeek(0);
        EXPECT_EQ(source->PCMTell(), 0u);
        EXPECT_EQ(readAll(*source, piece), music.samples) << piece;
        EXPECT_EQ(source->PCMTell(), 30000u);
    }
    source->PCMSeek(20000);
    // 10000 of the 30000 frames are left, which makes 20000 samples in two channels. This read
    // also brings the source to frame 30000, where the refused seek below must leave it.
    EXPECT_EQ(readAll(*source).size(), 20000u);
    // Past the end: refused, and the source stays where it was.
    source->PCMSeek(30001);
    EXPECT_EQ(source->PCMTell(), 30000u);
}

// A FLAC stream need not say its length: the source counts what it read.
TEST(SoundFile, AFileThatGivesNoLengthCountsItsFrames) {
    support::TempDir dir;
    const Pcm music = support::makeMusic(22050, 1, 12345, 6);
    const std::string path = support::writeSoundFile((dir.path() / "in.flac").string(), music,
                                                     SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    // In a FLAC header a frame count of 0 means that the length is unknown.
    support::claimFlacFrames(path, 0);
    auto source = playback::openSoundFile(path);
    ASSERT_TRUE(source) << source.failure().message();
    EXPECT_EQ(readAll(*source), music.samples);
    // Asked after the reading, since the count comes from the frames read.
    EXPECT_EQ(source->PCMTotal(), 12345u);
    EXPECT_TRUE(source->readFailure());
}

// What reaches standard error while it lives.
class StandardError {
public:
    StandardError() : _file(std::tmpfile()) {
        // Text buffered earlier must go to the old destination before the descriptor is switched.
        // Switching the descriptor itself also catches what C libraries print.
        std::fflush(stderr);
        _saved = ::dup(STDERR_FILENO);
        ::dup2(::fileno(_file), STDERR_FILENO);
    }
    // Puts standard error back even if a test leaves early; after an earlier text() it does
    // nothing.
    ~StandardError() { text(); }
    // A copy would restore and close the same descriptor and file a second time.
    StandardError(const StandardError &) = delete;
    StandardError &operator=(const StandardError &) = delete;

    // Restores standard error (on the first call).
    const std::string &text() {
        // A negative _saved means the text has been collected and _file is closed, so later calls
        // must not go further.
        if (_saved < 0) return _text;
        // Pending output has to reach the temporary file before the descriptor points elsewhere.
        std::fflush(stderr);
        ::dup2(_saved, STDERR_FILENO);
        ::close(_saved);
        _saved = -1;
        // The redirected descriptor shares its position with _file, which therefore stands after
        // the last text written.
        std::rewind(_file);
        for (int c; (c = std::fgetc(_file)) != EOF;) _text += static_cast<char>(c);
        std::fclose(_file);
        return _text;
    }

private:
    std::FILE *_file;
    int _saved = -1;
    std::string _text;
};

// The reasons are the real ones, and what libmpg123 prints goes to the log, not to standard
// error.
TEST(SoundFile, SaysWhyAFileCannotBeRead) {
    support::TempDir dir;
    const Pcm music = support::makeMusic(22050, 2, 100000, 7);
    const std::string flac = support::writeSoundFile((dir.path() / "a.flac").string(), music,
                                                     SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const std::string mp3 = support::writeSoundFile((dir.path() / "a.mp3").string(), music,
                                                    SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    const auto cut = [&](const std::string &from, const std::string &name, size_t bytes) {
        std::vector<uint8_t> head(bytes);
        std::FILE *f = std::fopen(from.c_str(), "rb");
        // A file shorter than the limit is copied whole, and the buffer shrinks to what was read.
        head.resize(std::fread(head.data(), 1, bytes, f));
        std::fclose(f);
        return dir.write(name, head);
    };
    // The limit of 1 MiB exceeds even the 400000 bytes of raw samples, so this is a complete copy
    // whose only fault will be the frame count in its header.
    const std::string lying = cut(flac, "lying.flac", size_t{1} << 20);
    support::claimFlacFrames(lying, uint64_t{1} << 31);
    // An ID3 tag with no MPEG frame after it.
    std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 16};
    // The tag's header takes 10 bytes and announces 16 more, so the tag ends at byte 26. The bytes
    // after it count from 0 to 255 ten times; each 0xff is followed by 0x00 or the end, which
    // never forms an MPEG frame's sync pattern.
    tagged.resize(26);
    for (int i = 0; i < 2560; ++i) tagged.push_back(static_cast<uint8_t>(i));
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {(dir.path() / "missing.wav").string(), "No such file or directory"},
        {(dir.path() / "folder.wav").string(), "Is a directory"},
        {dir.write("text.wav", std::string("not a sound at all")),
         "libsndfile cannot read it: Format not recognised."},
        {dir.write("tagged.mp3", tagged),
         "libsndfile cannot read it: Note: Hit end of (available) data during resync."},
        {lying, "the file ends after frame 100000 of the 2147483648 it claims"},
        {cut(flac, "cut.flac", 40000),
         "the file could not be read to its end: Error : flac decoder lost sync."},
        {cut(mp3, "cut.mp3", 20000), "the file ends after frame "},
    };
    // The table holds only this path, so the folder can be made now, before the loop opens it.
    std::filesystem::create_directory(dir.path() / "folder.wav");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        support::LogCapture log;
        StandardError error;
        std::string reason;
        {
            // The source lives in an inner block so that whatever is printed while it closes is
            // still captured by the checks below.
            auto source = playback::openSoundFile(c.path);
            if (!source) {
                reason = source.failure().message();
            } else {
                // In the encoder's pieces: libsndfile notices a FLAC stream's lost sync in
                // pieces of 4096 frames, not 1000.
                readAll(*source, 4096);
                if (const base::Status read = source->readFailure(); !read)
                    reason = read.failure().message();
            }
        }
        EXPECT_EQ(error.text(), "");
        // Only the beginning is compared, because the frame at which the cut MP3 ends is left open
        // in the table.
        EXPECT_TRUE(reason.starts_with(c.path + ": " + c.reason)) << reason;
        if (c.path.ends_with(".mp3")) {
            EXPECT_GT(log.count("libsndfile's decoder says: "), 0u);
        }
    }
}

} // namespace
