// Where the benchmarks find the content pack (the BROMMEL_DATA environment
// variable, else the pack its build target writes into <build>/data), and
// its loading, shared by the benchmarks that draw with it.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace brommel::bench {

// The content pack's directory, or empty when there is none.
std::string ContentDir();

// Runs the start-up and loading sequence on the content pack once per
// process. False, with the benchmark marked skipped, when there is no pack.
bool LoadContentPack(benchmark::State& State);

}  // namespace brommel::bench
