#include "playback/renderer.h"

#include "base/log.h"
#include "playback/status_text.h"
#include "sources/acm_data.h"

#include <cstdlib>

namespace {

// A leading "~" (alone or before "/") stands for the user's home directory.
std::string expandTilde(const std::string &path) {
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) return path;
    const char *home = std::getenv("HOME");
    if (!home) return path;
    return home + path.substr(1);
}

} // namespace

ACMRenderer::ACMRenderer() {
    playback::enrolRenderer(this);
}

ACMRenderer::~ACMRenderer() {
    if (_ag) _ag->close();
    playback::withdrawRenderer(this);
}

std::unique_ptr<ACMRenderer>
ACMRenderer::initWithPlaylist(std::vector<std::string> files,
                              std::optional<std::vector<std::string>> epilogues) {
    std::unique_ptr<ACMRenderer> r(new ACMRenderer());
    r->_acmFiles = std::move(files);
    r->_epilogueFiles = std::move(epilogues);

    // Which listed files opened: each keeps the epilogue listed beside it.
    std::vector<size_t> opened;
    for (size_t i = 0; i < r->_acmFiles.size(); ++i) {
        const std::string &path = r->_acmFiles[i];
        ACMData::Opened source = ACMData::initWithPath(path);
        if (!source) {
            base::log("WARNING: can't find acm file named %s", path.c_str());
            continue;
        }
        r->_totalPCM += source->PCMTotal();
        r->_totalSeconds += source->timeTotal();
        r->_channels = source->channels();
        r->_rate = source->rate();
        r->_acms.push_back(std::move(source).value());
        opened.push_back(i);
    }
    if (r->_acms.empty()) return nullptr;

    if (r->_epilogueFiles && !r->_epilogueFiles->empty()) {
        r->_hasEpilogueList = true;
        const std::vector<std::string> &listed = *r->_epilogueFiles;
        for (size_t i : opened) {
            if (i >= listed.size()) break;
            std::string name = expandTilde(listed[i]);
            r->_epilogueNames.push_back(name);
            auto found = r->_epilogues.find(name);
            if (found != r->_epilogues.end() && found->second) continue;
            ACMData::Opened source = ACMData::initWithPath(name);
            if (!source)
                base::log("WARNING: can't find epilogue named %s; using NSNull", name.c_str());
            r->_epilogues[name] = source ? std::move(source).value() : nullptr;
        }
        r->_hasFinalEpilogue = r->_epilogueAtIndex(r->_acms.size() - 1) != nullptr;
    }

    double rate = r->_rate;
    if (int32_t status = r->_initAUGraph(rate)) {
        base::log("_initAUGraph: %f failed: '%.4s'", rate, playback::statusText(status).data());
        return nullptr;
    }
    return r;
}

std::unique_ptr<ACMRenderer> ACMRenderer::initWithData(base::Bytes bytes) {
    if (!bytes) bytes = base::makeBytes({});
    std::unique_ptr<ACMRenderer> r(new ACMRenderer());
    r->_data = bytes;
    ACMData::Opened opened = ACMData::initWithData(bytes);
    if (!opened) {
        base::log("WARNING: can't load ACM data");
        return nullptr;
    }
    std::unique_ptr<ACMData> source = std::move(opened).value();
    r->_totalPCM = source->PCMTotal();
    r->_totalSeconds = source->timeTotal();
    r->_channels = source->channels();
    r->_rate = source->rate();
    r->_acms.push_back(std::move(source));

    if (int32_t status = r->_initAUGraph(r->_rate)) {
        base::log("_initAUGraph: %d failed: '%.4s'", static_cast<int>(r->_rate),
                  playback::statusText(status).data());
        return nullptr;
    }
    return r;
}

std::unique_ptr<ACMRenderer> ACMRenderer::copy() const {
    if (_data) return initWithData(_data);
    return initWithPlaylist(_acmFiles, _epilogueFiles);
}

void ACMRenderer::setDelegate(ACM *delegate) {
    // The audio thread only looks at these flags, never at the delegate itself.
    _delegateAnswersProgress.store(delegate && delegate->answersProgress(),
                                   std::memory_order_relaxed);
    _delegateAnswersEpilogue.store(delegate && delegate->answersEpilogueStateChanged(),
                                   std::memory_order_relaxed);
    _delegate.store(delegate, std::memory_order_relaxed);
}

ACMData *ACMRenderer::_epilogueAtIndex(uint64_t index) const {
    if (!_hasEpilogueList || index >= _epilogueNames.size()) return nullptr;
    auto found = _epilogues.find(_epilogueNames[index]);
    return found == _epilogues.end() ? nullptr : found->second.get();
}

void ACMRenderer::_setEpilogueState(int32_t state) {
    if (!_hasEpilogueList) return;
    if (!_loops.load(std::memory_order_relaxed) && state == EpilogueNone && _hasFinalEpilogue)
        state = EpilogueAtEnd;
    if (state == EpilogueNone) {
        _totalEpiloguePCM.store(0, std::memory_order_relaxed);
        _totalEpiloguePCMPlayed.store(0, std::memory_order_relaxed);
    } else if (state == EpilogueAtEnd) {
        ACMData *final = _epilogueAtIndex(_acms.size() - 1);
        _totalEpiloguePCM.store(final ? final->PCMTotal() : 0, std::memory_order_relaxed);
        _totalEpiloguePCMPlayed.store(0, std::memory_order_relaxed);
    } else if (state == EpilogueWillPlay &&
               _epilogue.load(std::memory_order_relaxed) == EpiloguePlaying) {
        return;
    }
    if (_epilogue.exchange(state, std::memory_order_relaxed) != state) _noteEpilogueStateChanged();
}

void ACMRenderer::_noteEpilogueStateChanged() {
    if (_delegate.load(std::memory_order_relaxed) &&
        _delegateAnswersEpilogue.load(std::memory_order_relaxed))
        _epilogueChangesNoted.fetch_add(1, std::memory_order_relaxed);
}

ACMData *ACMRenderer::_advACM() {
    const uint64_t count = _acms.size();
    uint64_t current = _currentACM.load(std::memory_order_relaxed);
    switch (_epilogue.load(std::memory_order_relaxed)) {
    case EpilogueWillPlay:
        if (ACMData *epilogue = _epilogueAtIndex(current)) {
            _setEpilogueState(EpiloguePlaying);
            _totalEpiloguePCM.store(epilogue->PCMTotal(), std::memory_order_relaxed);
            _totalEpiloguePCMPlayed.store(0, std::memory_order_relaxed);
            epilogue->PCMSeek(0);
            return epilogue;
        }
        break;
    case EpilogueAtEnd:
        if (!_loops.load(std::memory_order_relaxed) && current == count - 1) {
            if (ACMData *epilogue = _epilogueAtIndex(current)) {
                _setEpilogueState(EpiloguePlaying);
                _totalEpiloguePCMPlayed.store(0, std::memory_order_relaxed);
                epilogue->PCMSeek(0);
                return epilogue;
            }
        }
        break;
    case EpiloguePlaying:
        _setEpilogueState(EpilogueNone);
        _currentACM.store(0, std::memory_order_relaxed);
        return nullptr;
    default:
        break;
    }

    current += 1;
    _currentACM.store(current, std::memory_order_relaxed);
    if (_loops.load(std::memory_order_relaxed) && current >= count) {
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

void ACMRenderer::_gotoACMAtIndex(uint64_t index) {
    if (index >= _acms.size()) index = _acms.size() - 1;
    _setEpilogueState(EpilogueNone);
    _totalPCMPlayed.store(_framesBefore(index), std::memory_order_relaxed);
    _currentACM.store(index, std::memory_order_relaxed);
    _acms[index]->PCMSeek(0);
}

uint64_t ACMRenderer::_framesBefore(uint64_t index) const {
    uint64_t frames = 0;
    for (uint64_t i = 0; i < index && i < _acms.size(); ++i) frames += _acms[i]->PCMTotal();
    return frames;
}

double ACMRenderer::_pctForPCM(uint64_t frames) const {
    uint64_t whole = _totalPCM + _totalEpiloguePCM.load(std::memory_order_relaxed);
    // A playlist of empty sources has no extent; its position is the start.
    if (whole == 0) return 0.0;
    return static_cast<double>(frames) / static_cast<double>(whole);
}

double ACMRenderer::pct() const {
    return _pctForPCM(_totalPCMPlayed.load(std::memory_order_relaxed) +
                      _totalEpiloguePCMPlayed.load(std::memory_order_relaxed));
}

double ACMRenderer::loopPct() const {
    uint64_t index = _loopIndex.load(std::memory_order_relaxed);
    return index == 0 ? 0.0 : _pctForPCM(_framesBefore(index));
}

void ACMRenderer::gotoPct(double pct) {
    // The pump must not read a source while it is being repositioned.
    const bool paused = _nowPlaying.load(std::memory_order_relaxed) && _ag->stop() == 0;

    _setEpilogueState(EpilogueNone);
    const uint64_t whole = _totalEpiloguePCM.load(std::memory_order_relaxed) + _totalPCM;
    _totalPCMPlayed.store(0, std::memory_order_relaxed);
    const double fraction = pct > 0.0 ? (pct < 1.0 ? pct : 1.0) : 0.0;
    const auto target = static_cast<uint64_t>(fraction * static_cast<double>(whole));

    // A target inside a counted epilogue's share selects no entry: the whole playlist counts
    // as played and the sources stay where they are.
    uint64_t played = 0;
    for (uint64_t i = 0; i < _acms.size(); ++i) {
        uint64_t end = played + _acms[i]->PCMTotal();
        if (end < target) {
            played = end;
            continue;
        }
        _acms[i]->PCMSeek(target - played);
        played = target;
        _currentACM.store(i, std::memory_order_relaxed);
        break;
    }
    _totalPCMPlayed.store(played, std::memory_order_relaxed);

    if (paused && _ag->start() != 0) _nowPlaying.store(false, std::memory_order_relaxed);
}

void ACMRenderer::getEpilogueStartPct(double *start, double *end, double *delta) const {
    const int32_t state = _epilogue.load(std::memory_order_relaxed);
    double s = 0.0, e = 0.0, d = 1.0;
    if (state != EpilogueNone && _hasEpilogueList) {
        const uint64_t current = _currentACM.load(std::memory_order_relaxed);
        const uint64_t last = _acms.size() - 1;
        uint64_t whole = _totalPCM, a = 0, b = 0;
        for (uint64_t i = 0; i < _acms.size(); ++i) {
            a += _acms[i]->PCMTotal();
            b += _acms[i]->PCMTotal();
            if ((state == EpilogueAtEnd && i != last) || i < current) continue;
            ACMData *epilogue = _epilogueAtIndex(i);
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

void ACMRenderer::setDoesLoop(bool loops) {
    _loops.store(loops, std::memory_order_relaxed);
    const int32_t state = _epilogue.load(std::memory_order_relaxed);
    if (loops && (state == EpilogueWillPlay || state == EpilogueAtEnd))
        _setEpilogueState(EpilogueNone);
    else if (!loops && _hasFinalEpilogue && state != EpilogueWillPlay)
        _setEpilogueState(EpilogueAtEnd);
}

void ACMRenderer::setLoopIndex(uint64_t index) {
    if (index < _acms.size()) _loopIndex.store(index, std::memory_order_relaxed);
}

void ACMRenderer::doEpilogue(bool wanted) {
    if (_hasEpilogueList) _setEpilogueState(wanted ? EpilogueWillPlay : EpilogueNone);
}
