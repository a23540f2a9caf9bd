#pragma once

// ACMRenderer plays an ordered list of sound sources as one piece: a playlist with a loop index and
// per-entry epilogues (endings), or one sound held in memory. Positions are fractions 0.0 to 1.0 of
// the whole. It is the face the documents use over three pieces: the playlist logic
// (playback/playlist.h), its voice in the process's one audio output (playback/voice.h,
// playback/mixer.h) and the exporter (playback/export.h). All of it is called on the main thread;
// the audio thread only reads the playlist and notes notifications, which the main thread hands
// to the delegate (playback/notifications.h).

#include "base/bytes.h"
#include "base/result.h"
#include "playback/acm_delegate.h"
#include "playback/export.h"
#include "playback/notifications.h"
#include "playback/playlist.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace playback {
class IndexPass;
struct PlaylistPeaks;
class Voice;
} // namespace playback

class ACMRenderer {
public:
    // One source per file that opens (the others are logged and left out); epilogues pair with the
    // files by position. Why not, when no file opens (playback::Playlist::fromFiles). The
    // renderer's long ACM sources get their seek indexes from a pass on a thread of its own
    // (playback/index_pass.h).
    using Made = base::Result<std::unique_ptr<ACMRenderer>>;
    static Made initWithPlaylist(std::vector<std::string> files,
                                 std::optional<std::vector<std::string>> epilogues = std::nullopt);
    // One sound from bytes (a sound taken from an archive); why not, when no source accepts them.
    static Made initWithData(base::Bytes bytes);
    // A new renderer over the same files or bytes, with fresh state: no delegate, gain 0.5, not
    // looping, loop index 0, EpilogueNone, position 0. A copy is made to be exported, which reads
    // each source once from its start: it starts no index pass.
    Made copy() const;

    // Ends the index pass and takes its voice out of the mix first, so that nothing reads the
    // sources while they go.
    ~ACMRenderer();
    ACMRenderer(const ACMRenderer &) = delete;
    ACMRenderer &operator=(const ACMRenderer &) = delete;

    // Not owned; a delegate that goes away first sets nullptr. What was noted before the call is
    // not handed to the new delegate.
    void setDelegate(ACM *delegate);
    ACM *delegate() const { return _delegate; }

    void setDoesLoop(bool loops) { _playlist->setDoesLoop(loops); }
    void setLoopIndex(uint64_t index) { _playlist->setLoopIndex(index); }
    void doEpilogue(bool wanted) { _playlist->doEpilogue(wanted); }
    // Moves the position (fraction, clamped to [0, 1]). While playing, the voice leaves the mix
    // around the move so the audio thread never reads a source being repositioned.
    void gotoPct(double pct);

    // The renderer's voice joins or leaves the process's output, which opens at the first start
    // and stays open. A renderer that never starts (an export copy) never touches an output.
    // Why the voice cannot join (logged; the renderer stays stopped).
    base::Status start();
    void stop();
    // The gain's one rule, for whoever holds a volume: below 0 (or not a number) is 0, above 1
    // is 1.
    static double clampAmp(double amp);
    void setAmp(double amp); // clampAmp(amp)

    // Writes every entry once, then the final epilogue (playback/export.h); the delegate's
    // acmExportProgress follows each block of an entry. Ends the index pass, which would only
    // take a core from the export.
    base::Status exportTo(const std::string &path, ExportFormat format,
                          const std::vector<ExportFormat> &alternatives = {});
    // The same as the games' own format with the encoder's options (playback::exportACM);
    // blockRead follows each block of an entry in both of the encoder's reads.
    base::Result<ACMEncoded> encodeTo(const std::string &path, const ACMEncodeOptions &options,
                                      const std::function<void()> &blockRead = {});

    double pct() const { return _playlist->pct(); }
    double loopPct() const { return _playlist->loopPct(); }
    // Where the pending or playing epilogue lies; absent out-parameters are not written.
    void getEpilogueStartPct(double *start, double *end, double *delta) const {
        _playlist->getEpilogueStartPct(start, end, delta);
    }
    double amp() const { return _amp.load(std::memory_order_relaxed); }
    double seconds() const { return _playlist->seconds(); }
    uint32_t channels() const { return _playlist->channels(); }
    bool playing() const { return _nowPlaying; }
    bool loops() const { return _playlist->loops(); }
    int32_t epilogueState() const { return _playlist->epilogueState(); }

    // The counters behind the positions, for tools and tests.
    uint32_t rate() const { return _playlist->rate(); }
    uint64_t loopIndex() const { return _playlist->loopIndex(); }
    uint64_t currentACM() const { return _playlist->currentACM(); }
    uint64_t totalPCM() const { return _playlist->totalPCM(); }
    uint64_t totalPCMPlayed() const { return _playlist->totalPCMPlayed(); }
    uint64_t totalEpiloguePCM() const { return _playlist->totalEpiloguePCM(); }
    uint64_t totalEpiloguePCMPlayed() const { return _playlist->totalEpiloguePCMPlayed(); }
    // Waits until the index pass has been through every source (at once when there is none).
    void waitForSeekIndex();
    // The waveform's peaks of the entries and epilogues, filled by the index pass; null for a
    // copy, which starts none.
    const std::shared_ptr<const playback::PlaylistPeaks> &peaks() const { return _peaks; }
    // Told on the index pass's thread as more of the peaks come in (playback/index_pass.h); none
    // to stop. Once it returns, the news set before is not running and is not called again.
    void setPeaksNews(std::function<void()> news);

private:
    friend bool playback::deliverNotifications();

    ACMRenderer(std::unique_ptr<playback::Playlist> playlist, bool indexPass);
    static Made _overPlaylist(std::vector<std::string> files,
                              std::optional<std::vector<std::string>> epilogues, bool indexPass);
    static Made _overData(base::Bytes bytes, bool indexPass);

    std::atomic<double> _amp{0.5};
    std::vector<std::string> _acmFiles;
    std::optional<std::vector<std::string>> _epilogueFiles;
    base::Bytes _data;
    std::unique_ptr<playback::Playlist> _playlist;
    std::unique_ptr<playback::Voice> _voice;
    std::unique_ptr<playback::IndexPass> _indexPass; // while it runs
    std::shared_ptr<const playback::PlaylistPeaks> _peaks;
    ACM *_delegate = nullptr;
    bool _nowPlaying = false;

    // What the delegate has been handed of what the playlist and the voice noted.
    uint32_t _epilogueChangesDelivered = 0;
    uint32_t _endsOfPlayDelivered = 0;
};
