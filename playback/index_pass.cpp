#include "playback/index_pass.h"

#include "acm/acm.h"
#include "base/bytes.h"
#include "sources/acm_data.h"

namespace playback {
namespace {

// Decoded between two looks at whether the pass should stop: 256 Ki values, under a millisecond.
constexpr uint32_t kStretchBytes = uint32_t{1} << 19;

struct Job {
    ACMStream *stream; // the source's, whose index the pass fills
    base::Bytes bytes; // held by the pass, so its own stream reads them whatever happens
};

struct StreamCloser {
    void operator()(ACMStream *stream) const { acm_close(stream); }
};

void run(const std::stop_token &stop, const std::vector<Job> &jobs, const IndexPass::Step &step) {
    for (const Job &job : jobs) {
        ACMStream *opened = nullptr;
        if (acm_open_memory(&opened, job.bytes->data(), job.bytes->size(), 0) != ACM_OK) continue;
        const std::unique_ptr<ACMStream, StreamCloser> own(opened);
        if (acm_share_index(job.stream, own.get()) != ACM_OK) continue;
        do {
            if (step) step(stop);
            if (stop.stop_requested()) return;
        } while (acm_read_loop(own.get(), nullptr, kStretchBytes, 0, 2, 1) > 0);
    }
}

} // namespace

std::unique_ptr<IndexPass>
IndexPass::start(const std::vector<std::unique_ptr<SoundSource>> &sources, Step step) {
    std::vector<Job> jobs;
    for (const std::unique_ptr<SoundSource> &source : sources) {
        const auto *acm = dynamic_cast<const ACMData *>(source.get());
        ACMStream *stream = acm ? acm->acmStream() : nullptr;
        if (!stream || acm_index_size(stream) == 0) continue;
        if (source->PCMTotal() * source->channels() < kShortValues) continue;
        jobs.push_back({stream, source->data()});
    }
    if (jobs.empty()) return nullptr;
    std::unique_ptr<IndexPass> pass(new IndexPass);
    pass->_thread = std::jthread([jobs = std::move(jobs), step = std::move(step)](
                                     const std::stop_token &stop) { run(stop, jobs, step); });
    return pass;
}

void IndexPass::wait() {
    if (_thread.joinable()) _thread.join();
}

} // namespace playback
