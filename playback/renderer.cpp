/*
 * Ties a playlist, its voice in the shared mixer and an optional index pass into one object driven
 * from the main thread. Both ways of making a renderer open the playlist first and keep their
 * input only on success, so copy() can open the same sound again. The voice refers to the playlist
 * and the gain held here, so play must stop before either goes.
 */
#include "playback/renderer.h"

#include "base/log.h"
#include "playback/index_pass.h"
#include "playback/mixer.h"
#include "playback/voice.h"

ACMRenderer::ACMRenderer(std::unique_ptr<playback::Playlist> playlist, bool indexPass)
    : _playlist(std::move(playlist)), _voice(std::make_unique<playback::Voice>(*_playlist, _amp)) {
    if (indexPass) {
        _indexPass = playback::IndexPass::start(*_playlist);
        // Held separately, so the peaks gathered so far stay readable after an export or the
        // destructor's first step drops the pass.
        _peaks = _indexPass->peaks();
    }
    playback::enrolRenderer(this);
}

ACMRenderer::~ACMRenderer() {
    _indexPass.reset();
    stop();
    playback::withdrawRenderer(this);
}

ACMRenderer::Made ACMRenderer::initWithPlaylist(std::vector<std::string> files,
                                                std::optional<std::vector<std::string>> epilogues) {
    return _overPlaylist(std::move(files), std::move(epilogues), true);
}

ACMRenderer::Made ACMRenderer::initWithData(base::Bytes bytes) {
    return _overData(std::move(bytes), true);
}

ACMRenderer::Made ACMRenderer::copy() const {
    // _data is set only by _overData, so it tells a sound from memory from a list of files.
    if (_data) return _overData(_data, false);
    return _overPlaylist(_acmFiles, _epilogueFiles, false);
}

ACMRenderer::Made ACMRenderer::_overPlaylist(std::vector<std::string> files,
                                             std::optional<std::vector<std::string>> epilogues,
                                             bool indexPass) {
    base::Result<std::unique_ptr<playback::Playlist>> playlist =
        playback::Playlist::fromFiles(files, epilogues);
    if (!playlist) return playlist.failure();
    std::unique_ptr<ACMRenderer> r(new ACMRenderer(std::move(playlist).value(), indexPass));
    // The whole list is kept, even names that did not open: epilogues pair by position, and
    // dropping a name would shift the pairs in a copy.
    r->_acmFiles = std::move(files);
    r->_epilogueFiles = std::move(epilogues);
    return r;
}

ACMRenderer::Made ACMRenderer::_overData(base::Bytes bytes, bool indexPass) {
    if (!bytes) bytes = base::makeBytes({});
    base::Result<std::unique_ptr<playback::Playlist>> playlist =
        playback::Playlist::fromData(bytes);
    if (!playlist) return playlist.failure();
    std::unique_ptr<ACMRenderer> r(new ACMRenderer(std::move(playlist).value(), indexPass));
    r->_data = std::move(bytes);
    return r;
}

void ACMRenderer::waitForSeekIndex() {
    if (_indexPass) _indexPass->wait();
}

void ACMRenderer::setPeaksNews(std::function<void()> news) {
    if (_indexPass) _indexPass->setNews(std::move(news));
}

void ACMRenderer::setDelegate(ACM *delegate) {
    _delegate = delegate;
    // Taking the present counts as delivered leaves only later changes for the new delegate: with
    // 3 changes counted so far, the 4th is the first it hears of.
    _epilogueChangesDelivered = _playlist->epilogueChanges();
    _endsOfPlayDelivered = _playlist->endsOfPlay();
    _voice->progressNoted.store(false, std::memory_order_relaxed);
}

base::Status ACMRenderer::start() {
    if (_nowPlaying) return {};
    const uint32_t rate = _playlist->rate();
    if (base::Status joined = playback::Mixer::shared().add(*_voice, rate); !joined) {
        base::log("WARNING: can't play at %u Hz: %s", rate, joined.failure().reason.c_str());
        return joined;
    }
    // Set only once the voice has joined, so a failed start can be tried again and stop() has
    // nothing to remove.
    _nowPlaying = true;
    playback::wakeUpDelivery();
    return {};
}

void ACMRenderer::stop() {
    if (!_nowPlaying) return;
    playback::Mixer::shared().remove(*_voice);
    _nowPlaying = false;
}

void ACMRenderer::gotoPct(double pct) {
    // The audio thread must not read a source while it is being repositioned.
    const bool wasPlaying = _nowPlaying;
    stop();
    _playlist->gotoPct(pct);
    _voice->forget();
    if (wasPlaying) start();
}

double ACMRenderer::clampAmp(double amp) {
    // A NaN fails the first comparison and so gives 0; 1.7 gives 1 and 0.3 stays.
    return amp > 0.0 ? (amp < 1.0 ? amp : 1.0) : 0.0;
}

void ACMRenderer::setAmp(double amp) {
    _amp.store(clampAmp(amp), std::memory_order_relaxed);
}

base::Status ACMRenderer::exportTo(const std::string &path, ExportFormat format,
                                   const std::vector<ExportFormat> &alternatives) {
    _indexPass.reset();
    return playback::exportPlaylist(
        *_playlist, path, format,
        [this] {
            // The delegate is looked up at each block, so one cleared during the export is no
            // longer called.
            if (_delegate) _delegate->acmExportProgress(this);
        },
        alternatives);
}

base::Result<ACMEncoded> ACMRenderer::encodeTo(const std::string &path,
                                               const ACMEncodeOptions &options,
                                               const std::function<void()> &blockRead) {
    _indexPass.reset();
    return playback::exportACM(*_playlist, path, options, blockRead);
}
