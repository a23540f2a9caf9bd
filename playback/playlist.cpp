/*
 * Joins sound sources into one sequence with an overall position, a loop point and epilogues:
 * sources that play after an entry and then end the run. A factory builds the playlist with at
 * least one entry, which the index arithmetic relies on. _advACM picks each following source,
 * steered by a state that _setEpilogueState changes. That state also decides whether an epilogue's
 * length counts in the whole, on which the fractions of pct and gotoPct rest. Position, state and
 * loop settings are relaxed atomics, so a reader may see one change before another.
 */
#include "playback/playlist.h"

#include "base/files.h"
#include "base/log.h"
#include "playback/reasons.h"
#include "sources/open.h"

namespace playback {

Playlist::Playlist() = default;
Playlist::~Playlist() = default;

// A file that fails to open is logged and skipped; the call fails only when none opens.
base::Result<std::unique_ptr<Playlist>>
Playlist::fromFiles(const std::vector<std::string> &files,
                    const std::optional<std::vector<std::string>> &epilogues) {
    std::unique_ptr<Playlist> p(new Playlist());
    // Which listed files opened: each keeps the epilogue listed beside it.
    std::vector<size_t> opened;
    std::shared_ptr<const base::Failure> firstFailure;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string &path = files[i];
        sources::Opened source = sources::open(path);
        if (!source) {
            base::log("WARNING: can't find acm file named %s", path.c_str());
            // Only the first failure is kept, to be given as the cause when nothing opens.
            if (!firstFailure)
                firstFailure = std::make_shared<const base::Failure>(source.failure());
            continue;
        }
        p->_totalPCM += source->PCMTotal();
        p->_totalSeconds += source->timeTotal();
        p->_channels = source->channels();
        p->_rate = source->rate();
        p->_acms.push_back(std::move(source).value());
        p->_entryPaths.push_back(path);
        opened.push_back(i);
    }
    if (p->_acms.empty()) {
        // A single file's own failure says more than a general message. With an empty list there
        // is no cause, and firstFailure stays null.
        if (files.size() == 1) return *firstFailure;
        return base::Failure(files.empty() ? reason("__PLAYLIST_EMPTY__")
                                           : reason("__PLAYLIST_NONE_OPEN__"),
                             {}, firstFailure);
    }

    if (epilogues && !epilogues->empty()) {
        p->_hasEpilogueList = true;
        const std::vector<std::string> &listed = *epilogues;
        for (size_t i : opened) {
            // opened is in ascending order, so once the epilogue list runs out the later entries
            // have none either.
            if (i >= listed.size()) break;
            std::string name = base::expandTilde(listed[i]);
            // Names are pushed in entry order, so they share the entries' indices. If files a, b,
            // c are listed with epilogues x, y, z and b fails, the entries a, c get x, z.
            p->_epilogueNames.push_back(name);
            auto found = p->_epilogues.find(name);
            // Entries naming the same file share one source. A name that failed before is tried
            // again.
            if (found != p->_epilogues.end() && found->second) continue;
            sources::Opened source = sources::open(name);
            if (!source)
                base::log("WARNING: can't find epilogue named %s; the entries that name it have "
                          "none",
                          name.c_str());
            // Only a missing or null source is replaced here. The raw pointers are taken after
            // this loop, so none of them can be left dangling by it.
            p->_epilogues[name] = source ? std::move(source).value() : nullptr;
        }
        // Each entry's epilogue looked up once, now that every path has had its try: the audio
        // thread then finds it by index.
        for (const std::string &name : p->_epilogueNames)
            p->_epilogueSources.push_back(p->_epilogues[name].get());
        p->_hasFinalEpilogue = p->_epilogueAtIndex(p->_acms.size() - 1) != nullptr;
    }
    return p;
}

// Makes a playlist of one entry with an empty path and no epilogues.
base::Result<std::unique_ptr<Playlist>> Playlist::fromData(base::Bytes bytes) {
    sources::Opened opened = sources::open(std::move(bytes));
    if (!opened) {
        base::log("WARNING: can't load ACM data");
        return opened.failure();
    }
    std::unique_ptr<Playlist> p(new Playlist());
    std::unique_ptr<SoundSource> source = std::move(opened).value();
    p->_totalPCM = source->PCMTotal();
    p->_totalSeconds = source->timeTotal();
    p->_channels = source->channels();
    p->_rate = source->rate();
    p->_acms.push_back(std::move(source));
    p->_entryPaths.emplace_back();
    return p;
}

// This can belong to an entry before the last: with three entries and two epilogues it is that of
// entry 1. Null when that epilogue did not open.
SoundSource *Playlist::lastListedEpilogue() const {
    return _epilogueNames.empty() ? nullptr : _epilogueAtIndex(_epilogueNames.size() - 1);
}

// Null for an entry past the end of the epilogue list as well as for one whose epilogue failed to
// open.
SoundSource *Playlist::_epilogueAtIndex(uint64_t index) const {
    return _hasEpilogueList && index < _epilogueSources.size() ? _epilogueSources[index] : nullptr;
}

std::string Playlist::epiloguePath(uint64_t index) const {
    return _epilogueAtIndex(index) ? _epilogueNames[index] : std::string();
}

// All changes of state go through here, so that the epilogue's counts and the change counter
// follow. Without an epilogue list it does nothing.
void Playlist::_setEpilogueState(int32_t state) {
    if (!_hasEpilogueList) return;
    // Without looping, a final epilogue is due by itself, so asking for no epilogue falls back to
    // the one at the end. Callers that pass EpilogueNone may therefore find EpilogueAtEnd
    // afterwards.
    if (!_loops.load(std::memory_order_relaxed) && state == EpilogueNone && _hasFinalEpilogue)
        state = EpilogueAtEnd;
    if (state == EpilogueNone) {
        _totalEpiloguePCM.store(0, std::memory_order_relaxed);
        _totalEpiloguePCMPlayed.store(0, std::memory_order_relaxed);
    } else if (state == EpilogueAtEnd) {
        SoundSource *final = _epilogueAtIndex(_acms.size() - 1);
        // Counted in the whole from now on, before it plays, so the position does not jump when it
        // starts.
        _totalEpiloguePCM.store(final ? final->PCMTotal() : 0, std::memory_order_relaxed);
        _totalEpiloguePCMPlayed.store(0, std::memory_order_relaxed);
    } else if (state == EpilogueWillPlay &&
               _epilogue.load(std::memory_order_relaxed) == EpiloguePlaying) {
        // An epilogue already playing is not asked for again; its state and counts stay as they
        // are.
        return;
    }
    // Setting the state it already has counts no change, so delegates are told only of real ones.
    if (_epilogue.exchange(state, std::memory_order_relaxed) != state)
        _epilogueChanges.fetch_add(1, std::memory_order_relaxed);
}

// Moves on from the current source and returns the next one, rewound to its start, or null when
// play ends. The current index then returns to 0.
SoundSource *Playlist::_advACM() {
    const uint64_t count = _acms.size();
    uint64_t current = _currentACM.load(std::memory_order_relaxed);
    switch (_epilogue.load(std::memory_order_relaxed)) {
    case EpilogueWillPlay:
        if (SoundSource *epilogue = _epilogueAtIndex(current)) {
            _setEpilogueState(EpiloguePlaying);
            // A requested epilogue counts in the whole only from here. One at the end was counted
            // when EpilogueAtEnd was set.
            _totalEpiloguePCM.store(epilogue->PCMTotal(), std::memory_order_relaxed);
            _totalEpiloguePCMPlayed.store(0, std::memory_order_relaxed);
            epilogue->PCMSeek(0);
            return epilogue;
        }
        // This entry has no epilogue: the next entry follows and the request stands, so a later
        // entry's epilogue can still answer it.
        break;
    case EpilogueAtEnd:
        if (!_loops.load(std::memory_order_relaxed) && current == count - 1) {
            if (SoundSource *epilogue = _epilogueAtIndex(current)) {
                _setEpilogueState(EpiloguePlaying);
                _totalEpiloguePCMPlayed.store(0, std::memory_order_relaxed);
                epilogue->PCMSeek(0);
                return epilogue;
            }
        }
        break;
    case EpiloguePlaying:
        // An epilogue ends the run, even with entries left after its own. With a final epilogue
        // and no looping, this arms EpilogueAtEnd for the next run.
        _setEpilogueState(EpilogueNone);
        _currentACM.store(0, std::memory_order_relaxed);
        return nullptr;
    default:
        break;
    }

    current += 1;
    _currentACM.store(current, std::memory_order_relaxed);
    if (_loops.load(std::memory_order_relaxed) && current >= count) {
        // Also sets the played count back to the loop entry's start, so the position does not grow
        // past the whole with each round.
        _gotoACMAtIndex(_loopIndex.load(std::memory_order_relaxed));
        current = _currentACM.load(std::memory_order_relaxed);
    }
    if (current < count) {
        _acms[current]->PCMSeek(0);
        return _acms[current].get();
    }
    _currentACM.store(0, std::memory_order_relaxed);
    return nullptr;
}

// An index past the end selects the last entry.
void Playlist::_gotoACMAtIndex(uint64_t index) {
    if (index >= _acms.size()) index = _acms.size() - 1;
    _setEpilogueState(EpilogueNone);
    _totalPCMPlayed.store(_framesBefore(index), std::memory_order_relaxed);
    _currentACM.store(index, std::memory_order_relaxed);
    _acms[index]->PCMSeek(0);
}

uint64_t Playlist::_framesBefore(uint64_t index) const {
    uint64_t frames = 0;
    for (uint64_t i = 0; i < index && i < _acms.size(); ++i) frames += _acms[i]->PCMTotal();
    return frames;
}

// The whole includes an epilogue only while the state counts one, so the same frame count can give
// another fraction after the state changes.
double Playlist::_pctForPCM(uint64_t frames) const {
    uint64_t whole = _totalPCM + _totalEpiloguePCM.load(std::memory_order_relaxed);
    // A playlist of empty sources has no extent; its position is the start.
    if (whole == 0) return 0.0;
    return static_cast<double>(frames) / static_cast<double>(whole);
}

double Playlist::pct() const {
    return _pctForPCM(_totalPCMPlayed.load(std::memory_order_relaxed) +
                      _totalEpiloguePCMPlayed.load(std::memory_order_relaxed));
}

double Playlist::loopPct() const {
    uint64_t index = _loopIndex.load(std::memory_order_relaxed);
    return index == 0 ? 0.0 : _pctForPCM(_framesBefore(index));
}

void Playlist::gotoPct(double pct) {
    _ended.store(false, std::memory_order_relaxed);
    // Must come before the whole is summed: it may drop an epilogue's length or count the final
    // one again.
    _setEpilogueState(EpilogueNone);
    const uint64_t whole = _totalEpiloguePCM.load(std::memory_order_relaxed) + _totalPCM;
    // Clamped to 0 to 1; NaN fails the first comparison and becomes 0.
    const double fraction = pct > 0.0 ? (pct < 1.0 ? pct : 1.0) : 0.0;
    // With entries of 1000 and 3000 frames and a counted final epilogue of 1000, the whole is
    // 5000. A pct of 0.25 gives 1250, frame 250 of the second entry; 0.9 gives 4500, which lands
    // at that entry's end, so pct() then reads 0.8.
    const auto target = static_cast<uint64_t>(fraction * static_cast<double>(whole));

    // The entry that holds the target; one at an entry's end selects that entry. A target inside
    // a counted epilogue's share puts the last entry at its end, so that the epilogue follows: the
    // sources cannot be placed inside it, and left where they were they would play on from there,
    // counted past the whole.
    uint64_t played = 0;
    size_t i = 0;
    for (; i + 1 < _acms.size() && played + _acms[i]->PCMTotal() < target; ++i)
        played += _acms[i]->PCMTotal();
    // A damaged source's seek stops at its damage, short of the target: the position counts
    // where the seek landed, so that reading on from there keeps it in the whole.
    _acms[i]->PCMSeek(std::min(target - played, _acms[i]->PCMTotal()));
    played += _acms[i]->PCMTell();
    _currentACM.store(i, std::memory_order_relaxed);
    _totalPCMPlayed.store(played, std::memory_order_relaxed);
}

// Gives where the next epilogue starts and ends as fractions of the entries plus that epilogue,
// and the entries' share of it. With no epilogue in view these are 0, 0 and 1. Any of the pointers
// may be null.
void Playlist::getEpilogueStartPct(double *start, double *end, double *delta) const {
    const int32_t state = _epilogue.load(std::memory_order_relaxed);
    double s = 0.0, e = 0.0, d = 1.0;
    if (state != EpilogueNone && _hasEpilogueList) {
        const uint64_t current = _currentACM.load(std::memory_order_relaxed);
        const uint64_t last = _acms.size() - 1;
        uint64_t whole = _totalPCM, a = 0, b = 0;
        for (uint64_t i = 0; i < _acms.size(); ++i) {
            a += _acms[i]->PCMTotal();
            b += _acms[i]->PCMTotal();
            // Passes over entries already played and, for EpilogueAtEnd, all but the last. The
            // first epilogue found after that ends the search. Entries of 1000 and 3000 frames
            // with a final epilogue of 1000 give 0.8, 1.0 and 0.8.
            if ((state == EpilogueAtEnd && i != last) || i < current) continue;
            SoundSource *epilogue = _epilogueAtIndex(i);
            if (!epilogue) continue;
            b += epilogue->PCMTotal();
            whole += epilogue->PCMTotal();
            break;
        }
        if (whole > 0) {
            s = static_cast<double>(a) / static_cast<double>(whole);
            e = static_cast<double>(b) / static_cast<double>(whole);
            d = static_cast<double>(_totalPCM) / static_cast<double>(whole);
        }
    }
    if (start) *start = s;
    if (end) *end = e;
    if (delta) *delta = d;
}

void Playlist::setDoesLoop(bool loops) {
    // Stored first because _setEpilogueState reads it: with the old value, EpilogueNone would turn
    // straight back into EpilogueAtEnd.
    _loops.store(loops, std::memory_order_relaxed);
    const int32_t state = _epilogue.load(std::memory_order_relaxed);
    // Looping cancels an epilogue still to come, but one already playing goes on.
    if (loops && (state == EpilogueWillPlay || state == EpilogueAtEnd))
        _setEpilogueState(EpilogueNone);
    else if (!loops && _hasFinalEpilogue && state != EpilogueWillPlay)
        _setEpilogueState(EpilogueAtEnd);
}

void Playlist::setLoopIndex(uint64_t index) {
    // An index out of range is ignored and the earlier loop point stays.
    if (index < _acms.size()) _loopIndex.store(index, std::memory_order_relaxed);
}

// Withdrawing the request can still leave the final epilogue due, when the playlist does not loop.
void Playlist::doEpilogue(bool wanted) {
    if (_hasEpilogueList) _setEpilogueState(wanted ? EpilogueWillPlay : EpilogueNone);
}

} // namespace playback
