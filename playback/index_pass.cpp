#include "playback/index_pass.h"

#include "sources/acm_data.h"
#include "sources/index_filler.h"

namespace playback {
namespace {

void run(const std::stop_token &stop, const std::vector<const ACMData *> &sources,
         const IndexPass::Step &step) {
    for (const ACMData *source : sources) {
        const std::unique_ptr<sources::IndexFiller> filler = sources::IndexFiller::over(*source);
        if (!filler) continue;
        // Between two stretches, each under a millisecond, the pass looks whether it should stop.
        do {
            if (step) step(stop);
            if (stop.stop_requested()) return;
        } while (filler->fill());
    }
}

} // namespace

std::unique_ptr<IndexPass>
IndexPass::start(const std::vector<std::unique_ptr<SoundSource>> &sources, Step step) {
    std::vector<const ACMData *> indexed;
    for (const std::unique_ptr<SoundSource> &source : sources) {
        const auto *acm = dynamic_cast<const ACMData *>(source.get());
        if (!acm || !acm->hasSeekIndex()) continue;
        if (source->PCMTotal() * source->channels() < kShortValues) continue;
        indexed.push_back(acm);
    }
    if (indexed.empty()) return nullptr;
    std::unique_ptr<IndexPass> pass(new IndexPass);
    pass->_thread = std::jthread([sources = std::move(indexed), step = std::move(step)](
                                     const std::stop_token &stop) { run(stop, sources, step); });
    return pass;
}

void IndexPass::wait() {
    if (_thread.joinable()) _thread.join();
}

} // namespace playback
