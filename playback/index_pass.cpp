#include "playback/index_pass.h"

#include "playback/playlist.h"
#include "sources/acm_data.h"
#include "sources/index_filler.h"
#include "sources/open.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace playback {
namespace {

struct Job {
    const SoundSource *source;
    std::string path;             // the file it was opened from; empty for bytes in memory
    bool indexed;                 // a long ACM source whose seek index the pass fills
    std::shared_ptr<Peaks> peaks; // what the pass records the source's samples into
};

// Why the pass's reading of the source stopped short, as the source says it, about the source's
// file: the pass's own filler or reader reads its bytes, which name none.
base::Status readFailure(const Job &job, const sources::IndexFiller *filler,
                         const SoundSource *reader) {
    const base::Status read = filler   ? filler->readFailure()
                              : reader ? reader->readFailure()
                                       : base::Status();
    if (read) return read;
    return base::Failure(read.failure().text, job.path, read.failure().cause);
}

void run(const std::stop_token &stop, const std::vector<Job> &jobs, const IndexPass::Step &step,
         const std::function<void()> &tell) {
    std::vector<int16_t> samples(IndexPass::kStretchValues);
    for (const Job &job : jobs) {
        // The index's filler decodes for both; any other source is read by one of the pass's own.
        std::unique_ptr<sources::IndexFiller> filler;
        std::unique_ptr<SoundSource> reader;
        if (job.indexed)
            filler = sources::IndexFiller::over(static_cast<const ACMData &>(*job.source));
        else if (const base::Bytes bytes = job.source->data())
            if (sources::Opened opened = sources::open(bytes)) reader = std::move(opened).value();
        const size_t frames = IndexPass::kStretchValues / std::max(job.source->channels(), 1u);
        uint32_t told = 0;       // sixty-fourths
        uint64_t toldFrames = 0; // and frames known when last told
        for (size_t got = filler || reader ? 1 : 0; got > 0;) {
            if (step) step(stop);
            if (stop.stop_requested()) return;
            got = filler ? filler->fill(samples.data(), frames)
                         : reader->readFrames(samples.data(), frames);
            job.peaks->add(samples.data(), got);
            if (const uint32_t now = job.peaks->sixtyFourthsKnown(); now != told) {
                told = now;
                toldFrames = job.peaks->framesKnown();
                tell();
            }
        }
        // The last bucket, which may be short, is in.
        job.peaks->finish(readFailure(job, filler.get(), reader.get()));
        if (job.peaks->framesKnown() != toldFrames) tell();
    }
}

std::mutex everyStepMutex;

IndexPass::Step &everyStep() {
    static IndexPass::Step step;
    return step;
}

} // namespace

void IndexPass::setEveryStep(Step step) {
    const std::lock_guard lock(everyStepMutex);
    everyStep() = std::move(step);
}

struct IndexPass::Teller {
    std::mutex mutex;
    News news;

    void tell() {
        const std::lock_guard lock(mutex);
        if (news) news();
    }
};

std::unique_ptr<IndexPass> IndexPass::start(const Playlist &playlist, Step step) {
    if (!step) {
        const std::lock_guard lock(everyStepMutex);
        step = everyStep();
    }
    auto peaks = std::make_shared<PlaylistPeaks>();
    std::vector<Job> jobs;
    auto job = [&jobs](const SoundSource &source, const std::string &path) {
        const auto *acm = dynamic_cast<const ACMData *>(&source);
        const bool indexed =
            acm && acm->hasSeekIndex() && source.PCMTotal() * source.channels() >= kShortValues;
        auto made = std::make_shared<Peaks>(source.PCMTotal(), source.channels());
        jobs.push_back({&source, path, indexed, made});
        return made;
    };
    const auto &entries = playlist.entries();
    for (uint64_t i = 0; i < entries.size(); ++i)
        peaks->entries.push_back(job(*entries[i], playlist.entryPath(i)));
    std::map<const SoundSource *, std::shared_ptr<Peaks>> epilogues;
    for (uint64_t i = 0; i < entries.size(); ++i) {
        const SoundSource *epilogue = playlist.epilogueAt(i);
        if (epilogue && !epilogues.count(epilogue))
            epilogues[epilogue] = job(*epilogue, playlist.epiloguePath(i));
        peaks->epilogues.push_back(epilogue ? epilogues[epilogue] : nullptr);
    }
    std::unique_ptr<IndexPass> pass(new IndexPass);
    pass->_peaks = std::move(peaks);
    pass->_teller = std::make_shared<Teller>();
    pass->_thread = std::jthread([jobs = std::move(jobs), step = std::move(step),
                                  teller = pass->_teller](const std::stop_token &stop) {
        run(stop, jobs, step, [&teller] { teller->tell(); });
    });
    return pass;
}

void IndexPass::setNews(News news) {
    const std::lock_guard lock(_teller->mutex);
    _teller->news = std::move(news);
}

void IndexPass::wait() {
    if (_thread.joinable()) _thread.join();
}

} // namespace playback
