// The main of every benchmark program: Google Benchmark's own main exits 0 even when a benchmark
// reported an error, which would let a broken benchmark pass the suite unseen.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

template <typename Base>
class ErrorCounting : public Base {
public:
    using Base::Base;
    int errors = 0;
    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) ++errors;
        }
        Base::ReportRuns(runs);
    }
};

struct Display {
    std::unique_ptr<benchmark::BenchmarkReporter> reporter;
    const int* errors = nullptr;
};

template <typename Base, typename... Args>
Display Make(Args... args) {
    auto r = std::make_unique<ErrorCounting<Base>>(args...);
    const int* errors = &r->errors;
    return {std::move(r), errors};
}

// Our reporter replaces the library's, so the output format and colours are read here as the
// library would (console or json, the library's csv being deprecated; colour when asked, or by
// default on a terminal).
Display ForFormat(int argc, char** argv) {
    const char* format = "console";
    const char* color = "auto";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) format = argv[i] + 19;
        if (std::strncmp(argv[i], "--benchmark_color=", 18) == 0) color = argv[i] + 18;
    }
    if (std::strcmp(format, "json") == 0) return Make<benchmark::JSONReporter>();
    const bool colored = std::strcmp(color, "auto") == 0 ? ::isatty(STDOUT_FILENO) != 0
                                                         : std::strcmp(color, "true") == 0 || std::strcmp(color, "yes") == 0;
    return Make<benchmark::ConsoleReporter>(colored ? benchmark::ConsoleReporter::OO_ColorTabular
                                                    : benchmark::ConsoleReporter::OO_Tabular);
}

} // namespace

int main(int argc, char** argv) {
    Display display = ForFormat(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(display.reporter.get());
    benchmark::Shutdown();
    if (*display.errors > 0) {
        std::fprintf(stderr, "%d benchmark run(s) reported an error\n", *display.errors);
        return 1;
    }
    if (ran == 0) {
        std::fprintf(stderr, "no benchmark ran\n");
        return 1;
    }
    return 0;
}
