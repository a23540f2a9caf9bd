/*
 * Writes sound files through libsndfile and can alter the length a FLAC file states. The
 * writeSoundFile overloads all end in one template, which opens, writes, closes and throws on
 * failure; they differ in the sample type and the matching sf_writef function. 16-bit samples
 * meant for a floating-point format are scaled first and go through the overload for doubles.
 */
#include "tests/support/sound_files.h"

#include <sndfile.h>

#include <fstream>
#include <stdexcept>

namespace support {

namespace {

// writeFrames must take Sample's type and return the number of frames written. Samples are
// interleaved; a partial last frame is dropped by the division.
template <typename Sample, typename Write>
std::string write(const std::string &path, uint32_t rate, uint32_t channels,
                  const std::vector<Sample> &samples, int format, Write writeFrames) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = static_cast<int>(channels);
    info.format = format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    // No handle exists yet, so the library is asked for its last open error with a null one.
    if (!file) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    // As they are: no clipping or scaling on the way.
    sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    const auto frames = static_cast<sf_count_t>(samples.size() / channels);
    const bool written = writeFrames(file, samples.data(), frames) == frames;
    // Closed before the check, so the handle is released when this throws too.
    sf_close(file);
    if (!written) throw std::runtime_error(path + ": not all frames were written");
    return path;
}

} // namespace

std::string writeSoundFile(const std::string &path, const Pcm &pcm, int format) {
    // libsndfile writes 16-bit samples into floating point as they are, not scaled.
    const int subtype = format & SF_FORMAT_SUBMASK;
    // The mask leaves out container and byte order, so a float WAV and a float AIFF both take the
    // scaling path.
    if (subtype != SF_FORMAT_FLOAT && subtype != SF_FORMAT_DOUBLE)
        return write(path, pcm.rate, pcm.channels, pcm.samples, format, sf_writef_short);
    std::vector<double> scaled(pcm.samples.begin(), pcm.samples.end());
    // 16384 becomes 0.5 and -32768 becomes -1.0, both exact.
    for (double &s : scaled) s /= 32768;
    return writeSoundFile(path, pcm.rate, pcm.channels, scaled, format);
}

std::string writeSoundFile(const std::string &path, uint32_t rate, uint32_t channels,
                           const std::vector<double> &samples, int format) {
    return write(path, rate, channels, samples, format, sf_writef_double);
}

std::string writeSoundFile(const std::string &path, uint32_t rate, uint32_t channels,
                           const std::vector<int32_t> &samples, int format) {
    return write(path, rate, channels, samples, format, sf_writef_int);
}

void claimFlacFrames(const std::string &path, uint64_t frames) {
    // "fLaC", the stream information's block header, 10 bytes of block and frame sizes, then 20
    // bits of rate, 3 of channels, 5 of bits a sample and 36 of frames, big-endian.
    constexpr std::streamoff kRate = 4 + 4 + 10;
    // Opening for both reading and writing keeps the contents and creates no file; if it is
    // absent, the read below fails and throws.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    char bits[8];
    file.seekg(kRate);
    if (!file.read(bits, sizeof bits)) throw std::runtime_error(path + ": no stream information");
    // Rate, channels and sample size fill 28 bits, so this byte's upper half must stay. A count of
    // 0x100000002 puts 1 in the lower half and 00 00 00 02 in the next four bytes; bits above the
    // 36th are lost.
    bits[3] = static_cast<char>((bits[3] & 0xf0) | ((frames >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i) bits[4 + i] = static_cast<char>(frames >> (24 - 8 * i));
    // Goes back to the same bytes; a file stream also needs a seek between reading and writing.
    file.seekp(kRate);
    file.write(bits, sizeof bits);
    if (!file) throw std::runtime_error(path + ": not written");
}

} // namespace support
