/*
 * Prints benchmark results through the console reporter while keeping a copy of every reported
 * run, then hands them all to the caller's callback.
 */
#include "bench/report.h"

namespace bench {
namespace {

class Reporter : public benchmark::ConsoleReporter {
public:
    explicit Reporter(const std::function<void(const Runs &)> &summary)
        : ConsoleReporter(OO_Tabular), summary_(summary) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Results arrive in batches, so each is appended to the earlier ones.
        runs_.insert(runs_.end(), runs.begin(), runs.end());
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        summary_(runs_);
    }

private:
    // A reference, so the callable must outlive the reporter, as run's parameter does.
    const std::function<void(const Runs &)> &summary_;
    Runs runs_;
};

} // namespace

int run(int argc, char **argv, const std::function<void(const Runs &)> &summary) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter(summary);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
