#pragma once

// The main of the benchmark programs that end with lines of their own: the console's rows in
// plain text with counters in columns (the figures go into notes and logs), then what `summary`
// makes of every run reported.

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace bench {

using Runs = std::vector<benchmark::BenchmarkReporter::Run>;

// Runs the benchmarks the command line asks for; returns main's result.
int run(int argc, char **argv, const std::function<void(const Runs &)> &summary);

} // namespace bench
