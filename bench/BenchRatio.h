#pragma once

// Ratios between benchmarks of one run. Each figure is measured against a floor in the same
// process, repetition by repetition (five by default, interleaved at random so that a noisy
// moment of a shared machine falls on both sides, or in rounds taken in turns), and printed as the median ratio with the
// spread of the repetitions' ratios beside its target.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred) {
                const std::string name = r.run_name.function_name;
                const double seconds = 1.0 / benchmark::GetTimeUnitMultiplier(r.time_unit);
                real[name].push_back(r.GetAdjustedRealTime() * seconds);
                cpu[name].push_back(r.GetAdjustedCPUTime() * seconds);
            }
    }

    // Median over the repetitions of measured/floor (CPU time: the machine is shared), with the
    // lowest and highest ratio of a repetition and each side's median. A target of 0 prints the
    // ratio as a reference, with no target.
    void printRatio(const char* what, const std::string& measured, const std::string& floor, double target) const {
        const auto m = cpu.find(measured), f = cpu.find(floor);
        if (m == cpu.end() || f == cpu.end() || m->second.empty() || f->second.empty()) {
            std::printf("ratio %s: not measured\n", what);
            return;
        }
        const size_t n = std::min(m->second.size(), f->second.size());
        std::vector<double> ratios;
        for (size_t i = 0; i < n; ++i)
            if (f->second[i] > 0)
                ratios.push_back(m->second[i] / f->second[i]);
        if (ratios.empty())
            return;
        const double med = median(ratios);
        std::sort(ratios.begin(), ratios.end());
        std::printf("ratio %s: %.2f (spread %.2f-%.2f over %zu repetitions; %s %.1f us, %s %.1f us CPU medians)", what,
                    med, ratios.front(), ratios.back(), ratios.size(), measured.c_str(), median(m->second) * 1e6,
                    floor.c_str(), median(f->second) * 1e6);
        if (target > 0)
            std::printf(" target <= %.2f%s", target, med <= target ? "" : "  ABOVE TARGET");
        std::printf("\n");
    }

    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> real, cpu;  // seconds per iteration
};

// A ratio's two sides registered to run in turns, in short rounds, the side that goes first
// changing from round to round: a shared machine's load comes and goes within seconds, and the
// two runs of a round meet the same load. The reporter takes each side's runs in order, so it
// pairs them round by round. Run with inTurns() below, which keeps the rounds in their order.
inline void registerInTurns(const char* measured, void (*run)(benchmark::State&), const char* floor,
                            void (*floorRun)(benchmark::State&), benchmark::TimeUnit unit, int rounds = 15,
                            double roundSeconds = 0.1) {
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool first = (side == 0) == (round % 2 == 0);
            benchmark::RegisterBenchmark(first ? measured : floor, first ? run : floorRun)
                ->Unit(unit)
                ->MinTime(roundSeconds)
                ->Repetitions(1);
        }
    }
}

// The command line with the rounds of registerInTurns kept in order, unless it says otherwise.
inline std::vector<char*> inTurns(int argc, char** argv) {
    static char inOrder[] = "--benchmark_enable_random_interleaving=false";
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, inOrder);
    args.push_back(nullptr);
    return args;
}

// Five interleaved repetitions unless the command line asks for something else.
inline std::vector<char*> withDefaultRepetitions(int argc, char** argv) {
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    bool repeat = false, interleave = false;
    for (int i = 1; i < argc; ++i) {
        repeat |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
        interleave |= std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    }
    if (!repeat)
        args.push_back(repetitions);
    if (!interleave)
        args.push_back(interleaving);
    args.push_back(nullptr);
    return args;
}

}  // namespace bench
