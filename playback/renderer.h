#pragma once

// ACMRenderer plays an ordered list of sound sources as one piece: a playlist with a loop index and
// per-entry epilogues (endings), or one sound held in memory. Positions are fractions 0.0 to 1.0 of
// the whole. The audio output pulls samples on its own thread (sample_pump.cpp); everything else
// is called on the main thread. The audio thread only notes notifications; the main thread hands
// them to the delegate (playback/notifications.h).

#include "base/bytes.h"
#include "base/result.h"
#include "playback/acm_delegate.h"
#include "playback/audio_output.h"
#include "playback/notifications.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ACMData;

// Epilogue states; callers compare epilogueState() with these values.
enum : int32_t {
    EpilogueNone = 0,     // no ending pending
    EpilogueWillPlay = 1, // an ending was asked for: the current entry's epilogue follows it
    EpilogueAtEnd = 2,    // not looping: the final epilogue follows the last entry
    EpiloguePlaying = 3,  // an epilogue is playing; its frames count into the whole
};

// Containers an export can write; every one holds 16-bit samples. ACM is the games' own, at
// the encoder's default bit rate (WAVC for a mono sound, see acm/encoder.h).
enum class ExportFormat { AIFF, WAV, FLAC, ACM };

namespace playback {
class ExportSink;
}

class ACMRenderer {
public:
    // One source per file that opens (the others are logged and left out); epilogues pair with the
    // files by position. Empty when no file opens or the output cannot be set up.
    static std::unique_ptr<ACMRenderer>
    initWithPlaylist(std::vector<std::string> files,
                     std::optional<std::vector<std::string>> epilogues = std::nullopt);
    // One sound from bytes (a sound taken from an archive); empty when no source accepts them.
    static std::unique_ptr<ACMRenderer> initWithData(base::Bytes bytes);
    // A new renderer over the same files or bytes, with fresh state: no delegate, gain 0.5, not
    // looping, loop index 0, EpilogueNone, position 0.
    std::unique_ptr<ACMRenderer> copy() const;

    // Closes the output first, so no callback runs while the sources go.
    ~ACMRenderer();
    ACMRenderer(const ACMRenderer &) = delete;
    ACMRenderer &operator=(const ACMRenderer &) = delete;

    // Not owned; a delegate that goes away first sets nullptr.
    void setDelegate(ACM *delegate);
    ACM *delegate() const { return _delegate.load(std::memory_order_relaxed); }

    void setDoesLoop(bool loops);
    void setLoopIndex(uint64_t index); // ignored unless below the number of entries
    void doEpilogue(bool wanted);      // ask for an ending, or withdraw the request
    // Moves the position (fraction, clamped to [0, 1]). While playing, the output is paused around
    // the move so the pump never reads a source being repositioned.
    void gotoPct(double pct);

    void start();
    void stop();
    void setAmp(double amp); // clamped to [0, 1]

    // Writes every entry once, then the final epilogue, to a file of the format (16-bit samples,
    // the first entry's rate and channels; ACM encoded). The file at path is replaced only when the
    // whole export succeeded. Call it on a renderer that is not playing (a copy). A failure's
    // reason is a sentence the document can show; when a sound did not decode to its end, its own
    // failure is the cause.
    base::Status exportToURL(const std::string &path, ExportFormat format);
    base::Status exportAIFFToURL(const std::string &path) {
        return exportToURL(path, ExportFormat::AIFF);
    }

    double pct() const;
    double loopPct() const;
    // Where the pending or playing epilogue lies; absent out-parameters are not written.
    void getEpilogueStartPct(double *start, double *end, double *delta) const;
    double amp() const { return _amp.load(std::memory_order_relaxed); }
    double seconds() const { return _totalSeconds; }
    uint32_t channels() const { return _channels; }
    bool playing() const { return _nowPlaying.load(std::memory_order_relaxed); }
    bool loops() const { return _loops.load(std::memory_order_relaxed); }
    int32_t epilogueState() const { return _epilogue.load(std::memory_order_relaxed); }

    // The counters behind the positions, for tools and tests.
    uint32_t rate() const { return _rate; }
    uint64_t loopIndex() const { return _loopIndex.load(std::memory_order_relaxed); }
    uint64_t currentACM() const { return _currentACM.load(std::memory_order_relaxed); }
    uint64_t totalPCM() const { return _totalPCM; }
    uint64_t totalPCMPlayed() const { return _totalPCMPlayed.load(std::memory_order_relaxed); }
    uint64_t totalEpiloguePCM() const { return _totalEpiloguePCM.load(std::memory_order_relaxed); }
    uint64_t totalEpiloguePCMPlayed() const {
        return _totalEpiloguePCMPlayed.load(std::memory_order_relaxed);
    }

private:
    friend bool playback::deliverNotifications();

    ACMRenderer();

    // Playlist logic (renderer.cpp); the pump calls these on the audio thread.
    ACMData *_advACM();
    ACMData *_epilogueAtIndex(uint64_t index) const;
    void _setEpilogueState(int32_t state);
    void _gotoACMAtIndex(uint64_t index);
    double _pctForPCM(uint64_t frames) const;
    uint64_t _framesBefore(uint64_t index) const;

    // Export (export.cpp): every entry, then the final epilogue, from their starts into sink.
    base::Status _exportWalk(playback::ExportSink &sink, bool bigEndian, const std::string &path);
    base::Status _exportACM(const std::string &path);

    // Real-time side (sample_pump.cpp).
    int32_t _initAUGraph(double rate);
    static int RenderCB(void *context, uint32_t frames, float *left, float *right);
    const uint8_t *_bufferSamples(uint32_t samples);
    void _progress();
    void _noteFinish();
    void _noteEpilogueStateChanged();

    std::atomic<double> _amp{0.5};
    double _totalSeconds = 0;
    std::vector<std::string> _acmFiles;
    std::optional<std::vector<std::string>> _epilogueFiles;
    base::Bytes _data;
    std::vector<std::unique_ptr<ACMData>> _acms;
    // Aligned with _acms; present only when a non-empty epilogue list was given.
    bool _hasEpilogueList = false;
    std::vector<std::string> _epilogueNames;
    // Each distinct path once; nullptr records a path that failed to open.
    std::map<std::string, std::unique_ptr<ACMData>> _epilogues;
    std::unique_ptr<playback::AudioOutput> _ag;
    std::atomic<ACM *> _delegate{nullptr};
    std::atomic<bool> _delegateAnswersProgress{false};
    std::atomic<bool> _delegateAnswersEpilogue{false};
    uint32_t _channels = 0;
    uint32_t _rate = 0;
    uint64_t _totalPCM = 0;
    std::atomic<uint64_t> _totalPCMPlayed{0};
    std::atomic<uint64_t> _totalEpiloguePCM{0};
    std::atomic<uint64_t> _totalEpiloguePCMPlayed{0};
    std::atomic<uint64_t> _currentACM{0};
    std::atomic<uint64_t> _loopIndex{0};
    std::atomic<bool> _nowPlaying{false};
    std::atomic<bool> _loops{false};
    bool _hasFinalEpilogue = false;
    std::atomic<int32_t> _epilogue{EpilogueNone};

    // Pump buffer: allocated when the output opens, for its largest pull; reused by every pull.
    std::vector<uint8_t> _pump;

    // Noted for the delegate by either thread, handed over by deliverNotifications(). Progress
    // and the end of play are flags (several say no more than one); epilogue changes are counted,
    // the delegate hears of each.
    std::atomic<bool> _progressNoted{false};
    std::atomic<bool> _finishNoted{false};
    std::atomic<uint32_t> _epilogueChangesNoted{0};
    uint32_t _epilogueChangesDelivered = 0; // main thread only
};
