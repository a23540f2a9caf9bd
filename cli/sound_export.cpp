#include "cli/sound_export.h"

#include "cli/progress_bar.h"
#include "playback/acm_delegate.h"
#include "playback/renderer.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace cli {

namespace {

// The renderer's export reads its sources in blocks of this many bytes.
constexpr double kExportBlockBytes = 131072.0;
constexpr sf_count_t kTranscodeFrames = 65536;

// Follows the renderer's export block by block; the blocks' count against the playlist's size
// is close enough for a progress bar.
class ExportProgress : public ACM {
public:
    ExportProgress(const ACMRenderer &renderer, ProgressBar *bar, double from, double to)
        : _bar(bar), _from(from), _to(to),
          _blocks(static_cast<double>(renderer.totalPCM()) * std::max(renderer.channels(), 1u) *
                  2.0 / kExportBlockBytes) {}

    void acmExportProgress(ACMRenderer *) override {
        ++_done;
        if (_bar && _blocks > 0)
            _bar->update(_from + (_to - _from) * std::min(_done / _blocks, 1.0));
    }
    bool answersExportProgress() const override { return _bar != nullptr; }

private:
    ProgressBar *_bar;
    double _from, _to;
    double _blocks;
    double _done = 0;
};

int sndfileFormat(ExportFormat format) {
    switch (format) {
    case ExportFormat::WAV:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case ExportFormat::FLAC:
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case ExportFormat::AIFF:
        break;
    }
    return SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
}

using SndFile = std::unique_ptr<SNDFILE, decltype(&sf_close)>;

// Copies the samples of the AIFF file into output in the other container, unchanged.
std::optional<QString> transcode(const QString &aiff, const QString &output, ExportFormat format,
                                 ProgressBar *progress) {
    SF_INFO inInfo{};
    SndFile in(sf_open(aiff.toUtf8().constData(), SFM_READ, &inInfo), &sf_close);
    if (!in) return "can't read the exported samples: " + QString::fromUtf8(sf_strerror(nullptr));

    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly))
        return "can't create \"" + output + "\": " + file.errorString();
    SF_INFO outInfo{};
    outInfo.samplerate = inInfo.samplerate;
    outInfo.channels = inInfo.channels;
    outInfo.format = sndfileFormat(format);
    if (!sf_format_check(&outInfo))
        return QString("%1 cannot hold %2 channels at %3 Hz")
            .arg(exportFormatName(format))
            .arg(inInfo.channels)
            .arg(inInfo.samplerate);
    SndFile out(sf_open_fd(file.handle(), SFM_WRITE, &outInfo, SF_FALSE), &sf_close);
    if (!out) return "can't write \"" + output + "\": " + QString::fromUtf8(sf_strerror(nullptr));

    std::vector<short> block(static_cast<size_t>(kTranscodeFrames * inInfo.channels));
    sf_count_t done = 0;
    for (;;) {
        const sf_count_t got = sf_readf_short(in.get(), block.data(), kTranscodeFrames);
        if (got <= 0) break;
        if (sf_writef_short(out.get(), block.data(), got) != got)
            return "can't write \"" + output + "\": " + QString::fromUtf8(sf_strerror(out.get()));
        done += got;
        if (progress && inInfo.frames > 0)
            progress->update(0.5 +
                             0.5 * static_cast<double>(done) / static_cast<double>(inInfo.frames));
    }
    if (done != inInfo.frames) return "can't read the exported samples back";
    // The container's header is completed on close, before the file takes its place.
    if (sf_close(out.release()) != 0) return "can't complete \"" + output + "\"";
    if (!file.commit()) return "can't replace \"" + output + "\": " + file.errorString();
    return std::nullopt;
}

} // namespace

std::optional<ExportFormat> exportFormatForPath(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "aiff" || suffix == "aif") return ExportFormat::AIFF;
    if (suffix == "wav") return ExportFormat::WAV;
    if (suffix == "flac") return ExportFormat::FLAC;
    return std::nullopt;
}

QString exportFormatName(ExportFormat format) {
    switch (format) {
    case ExportFormat::AIFF:
        return "AIFF";
    case ExportFormat::WAV:
        return "WAV";
    case ExportFormat::FLAC:
        return "FLAC";
    }
    return {};
}

QString exportFormatSuffix(ExportFormat format) {
    return exportFormatName(format).toLower();
}

std::optional<QString> exportSound(ACMRenderer &renderer, const QString &output,
                                   ExportFormat format, ProgressBar *progress) {
    const bool direct = format == ExportFormat::AIFF;
    QTemporaryDir scratch;
    if (!direct && !scratch.isValid())
        return "can't make a temporary folder: " + scratch.errorString();
    const QString aiff = direct ? output : scratch.filePath("export.aiff");

    ExportProgress follower(renderer, progress, 0.0, direct ? 1.0 : 0.5);
    ACM *previous = renderer.delegate();
    renderer.setDelegate(&follower);
    const AIFFExportResult result = renderer.exportAIFFToURL(aiff.toStdString());
    renderer.setDelegate(previous);
    if (!result) return QString::fromStdString(result.error);

    if (!direct)
        if (std::optional<QString> failure = transcode(aiff, output, format, progress))
            return failure;
    if (progress) progress->finish();
    return std::nullopt;
}

} // namespace cli
