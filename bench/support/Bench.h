// What every benchmark program shares: a benchmark whose set-up throws (content missing, a file that
// cannot be made) is reported as an error with the reason instead of ending the program, and the
// program's main (BenchMain.cpp) exits non-zero when any benchmark reported an error.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

namespace quorvane_bench {

// Thrown by the set-up of a benchmark when the content it measures is not there.
struct MissingContent : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The object a benchmark needs, or MissingContent naming it.
template <typename T>
T& Need(T* p, const std::string& what) {
    if (!p) throw MissingContent("missing content: " + what);
    return *p;
}

// The content the benchmarks read: the shipped content, or QUORVANE_BENCH_CONTENT_DIR when set (the
// suite points it at an empty directory to see that missing content fails the program, not crashes it).
inline std::string ContentDir() {
    const char* v = std::getenv("QUORVANE_BENCH_CONTENT_DIR");
    return v && *v ? std::string(v) : std::string(QUORVANE_CONTENT_DIR);
}

// True for the short pass of the suite (QUORVANE_BENCH_SHORT set): benchmarks that fix their own
// iteration count or minimum time take the least of it, so that each only shows it still runs.
inline bool ShortRun() {
    const char* v = std::getenv("QUORVANE_BENCH_SHORT");
    return v && *v && std::string(v) != "0";
}

// A benchmark's own repetitions, iterations or minimum time, and the least of them in the short pass.
inline int Repeats(int n) { return ShortRun() ? 1 : n; }
inline double MinSeconds(double seconds) { return ShortRun() ? 0.01 : seconds; }

template <void (*Fn)(benchmark::State&)>
void Guarded(benchmark::State& state) {
    try {
        Fn(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    } catch (...) {
        state.SkipWithError("unknown exception");
    }
}

} // namespace quorvane_bench

#define QUORVANE_BENCH_CONCAT2(a, b) a##b
#define QUORVANE_BENCH_CONCAT(a, b) QUORVANE_BENCH_CONCAT2(a, b)
// As BENCHMARK(fn), with the benchmark's exceptions turned into a reported error.
#define QUORVANE_BENCHMARK(fn)                                                                     \
    static ::benchmark::internal::Benchmark* QUORVANE_BENCH_CONCAT(quorvane_bench_, __COUNTER__) = \
        ::benchmark::RegisterBenchmark(#fn, &::quorvane_bench::Guarded<fn>)
