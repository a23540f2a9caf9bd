#include "cli/sound_export.h"

#include "cli/progress_bar.h"
#include "event_loop/termination_signals.h"
#include "file_names/file_names.h"
#include "playback/acm_delegate.h"
#include "playback/replace_file.h"

#include <algorithm>
#include <csignal>

namespace cli {

namespace {

// The renderer's export reads its sources in blocks of this many bytes.
constexpr double kExportBlockBytes = 131072.0;

// Follows the renderer's export block by block; the blocks' count against the playlist's size
// (read as often as the format reads it: twice to encode ACM) is close enough for a progress bar.
class ExportProgress : public ACM {
public:
    ExportProgress(const ACMRenderer &renderer, ProgressBar *bar, int reads)
        : _bar(bar), _blocks(reads * static_cast<double>(renderer.totalPCM()) *
                             std::max(renderer.channels(), 1u) * 2.0 / kExportBlockBytes) {}

    void acmExportProgress(ACMRenderer *) override {
        ++_done;
        if (_bar && _blocks > 0) _bar->update(std::min(_done / _blocks, 1.0));
    }

private:
    ProgressBar *_bar;
    double _blocks;
    double _done = 0;
};

} // namespace

base::Status exportSound(ACMRenderer &renderer, const QString &output, ExportFormat format,
                         ProgressBar *progress) {
    // Ended meanwhile, the tool leaves no temporary file beside the output.
    const event_loop::CleanupOnTerminationSignals cleanup({SIGTERM, SIGINT, SIGHUP},
                                                          playback::removeTemporaryFiles);
    ExportProgress follower(renderer, progress, format == ExportFormat::ACM ? 2 : 1);
    ACM *previous = renderer.delegate();
    renderer.setDelegate(&follower);
    // What the tool writes instead when the format cannot hold the sound, lossless ones first.
    std::vector<ExportFormat> alternatives;
    for (ExportFormat other :
         {ExportFormat::FLAC, ExportFormat::WAV, ExportFormat::AIFF, ExportFormat::ACM})
        if (other != format) alternatives.push_back(other);
    base::Status result = renderer.exportTo(file_names::toBytes(output), format, alternatives);
    renderer.setDelegate(previous);
    if (result && progress) progress->finish();
    return result;
}

base::Result<ACMEncoded> encodeSound(ACMRenderer &renderer, const QString &output,
                                     const ACMEncodeOptions &options, ProgressBar *progress) {
    ExportProgress follower(renderer, progress, 2);
    base::Result<ACMEncoded> result = renderer.encodeTo(
        file_names::toBytes(output), options, [&] { follower.acmExportProgress(&renderer); });
    if (result && progress) progress->finish();
    return result;
}

} // namespace cli
