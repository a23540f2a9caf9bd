#pragma once

// The playlist logic: the sound sources in order, the loop index, the epilogues (endings) with
// their state machine, and the position in frames offered as fractions of the whole. The
// real-time player reads it through read() on the audio thread; the exporter walks its entries;
// ACMRenderer is the face the documents use. Control calls come from the main thread, and
// everything the audio thread shares with it is atomic.

#include "base/bytes.h"
#include "base/result.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SoundSource;

// Epilogue states; callers compare epilogueState() with these values.
enum : int32_t {
    EpilogueNone = 0,     // no ending pending
    EpilogueWillPlay = 1, // an ending was asked for: the current entry's epilogue follows it
    EpilogueAtEnd = 2,    // not looping: the final epilogue follows the last entry
    EpiloguePlaying = 3,  // an epilogue is playing; its frames count into the whole
};

namespace playback {

class Playlist {
public:
    // One source per file that opens (the others are logged and left out); epilogues pair with the
    // files by position. When no file opens, why: the file's own reason for a single file, else
    // that none opened, with the first file's reason as the cause.
    static base::Result<std::unique_ptr<Playlist>>
    fromFiles(const std::vector<std::string> &files,
              const std::optional<std::vector<std::string>> &epilogues);
    // One sound from bytes; the source's reason when none accepts them (logged).
    static base::Result<std::unique_ptr<Playlist>> fromData(base::Bytes bytes);

    ~Playlist();
    Playlist(const Playlist &) = delete;
    Playlist &operator=(const Playlist &) = delete;

    void setDoesLoop(bool loops);
    void setLoopIndex(uint64_t index); // ignored unless below the number of entries
    void doEpilogue(bool wanted);      // ask for an ending, or withdraw the request
    // Moves the position (fraction, clamped to [0, 1]). Only while the audio thread does not read.
    void gotoPct(double pct);

    // Audio thread (or any one thread while none reads): the next count interleaved samples
    // (two per frame when channels() is above 1, else one), running across entries, loops and
    // epilogues by the advancing rules. Returns how many it wrote; fewer at the end of play or
    // where a source stops short, the rest for the caller to silence.
    size_t read(int16_t *samples, size_t count);

    double pct() const;
    double loopPct() const;
    // Where the pending or playing epilogue lies; absent out-parameters are not written.
    void getEpilogueStartPct(double *start, double *end, double *delta) const;
    double seconds() const { return _totalSeconds; }
    uint32_t channels() const { return _channels; }
    uint32_t rate() const { return _rate; }
    bool loops() const { return _loops.load(std::memory_order_relaxed); }
    int32_t epilogueState() const { return _epilogue.load(std::memory_order_relaxed); }
    uint64_t loopIndex() const { return _loopIndex.load(std::memory_order_relaxed); }
    uint64_t currentACM() const { return _currentACM.load(std::memory_order_relaxed); }
    uint64_t totalPCM() const { return _totalPCM; }
    uint64_t totalPCMPlayed() const { return _totalPCMPlayed.load(std::memory_order_relaxed); }
    uint64_t totalEpiloguePCM() const { return _totalEpiloguePCM.load(std::memory_order_relaxed); }
    uint64_t totalEpiloguePCMPlayed() const {
        return _totalEpiloguePCMPlayed.load(std::memory_order_relaxed);
    }

    // Counted as they happen, on either thread, for the renderer's delegate: every change of the
    // epilogue state, and every time play ended.
    uint32_t epilogueChanges() const { return _epilogueChanges.load(std::memory_order_relaxed); }
    uint32_t endsOfPlay() const { return _endsOfPlay.load(std::memory_order_relaxed); }

    // For the exporter: the entries in order, and the epilogue at the last position of the
    // epilogue list (null when there is none or it did not open).
    const std::vector<std::unique_ptr<SoundSource>> &entries() const { return _acms; }
    SoundSource *lastListedEpilogue() const;
    // The epilogue of an entry, null when it has none; for the background pass.
    SoundSource *epilogueAt(uint64_t index) const { return _epilogueAtIndex(index); }
    // The files they were opened from, aligned with entries(): empty for a sound from memory; and
    // the file of the epilogue at a position (empty when there is none).
    const std::string &entryPath(uint64_t index) const { return _entryPaths.at(index); }
    std::string epiloguePath(uint64_t index) const;

private:
    Playlist();

    SoundSource *_advACM();
    SoundSource *_epilogueAtIndex(uint64_t index) const;
    void _setEpilogueState(int32_t state);
    void _gotoACMAtIndex(uint64_t index);
    double _pctForPCM(uint64_t frames) const;
    uint64_t _framesBefore(uint64_t index) const;

    double _totalSeconds = 0;
    std::vector<std::unique_ptr<SoundSource>> _acms;
    // Aligned with _acms; present only when a non-empty epilogue list was given.
    bool _hasEpilogueList = false;
    std::vector<std::string> _entryPaths;
    std::vector<std::string> _epilogueNames;
    // Each distinct path once; nullptr records a path that failed to open.
    std::map<std::string, std::unique_ptr<SoundSource>> _epilogues;
    // Aligned with _epilogueNames: the source each name found in _epilogues, or nullptr.
    std::vector<SoundSource *> _epilogueSources;
    uint32_t _channels = 0;
    uint32_t _rate = 0;
    uint64_t _totalPCM = 0;
    std::atomic<uint64_t> _totalPCMPlayed{0};
    std::atomic<uint64_t> _totalEpiloguePCM{0};
    std::atomic<uint64_t> _totalEpiloguePCMPlayed{0};
    std::atomic<uint64_t> _currentACM{0};
    std::atomic<uint64_t> _loopIndex{0};
    std::atomic<bool> _loops{false};
    bool _hasFinalEpilogue = false;
    std::atomic<int32_t> _epilogue{EpilogueNone};
    std::atomic<uint32_t> _epilogueChanges{0};
    std::atomic<uint32_t> _endsOfPlay{0};
    // Play has ended and the position has not moved since: read() gives nothing. The sources
    // stand where play left them, and advancing again would replay the entries after the first.
    std::atomic<bool> _ended{false};
};

} // namespace playback
