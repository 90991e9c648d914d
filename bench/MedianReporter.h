// A console reporter that also keeps each benchmark's time per iteration for
// a summary printed after the run: the median of the repetitions when run
// with --benchmark_repetitions=N, else the single run.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                cpu[name] = r.GetAdjustedCPUTime();
                real[name] = r.GetAdjustedRealTime();
                fromMedian.insert(name);
            } else if (r.run_type == Run::RT_Iteration && !fromMedian.count(name)) {
                // Replaced by the median when one follows.
                cpu[name] = r.GetAdjustedCPUTime();
                real[name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // CPU time per iteration by benchmark name, in the benchmark's time unit;
    // 0 when the benchmark did not run.
    double Cpu(const std::string& name) const {
        auto it = cpu.find(name);
        return it == cpu.end() ? 0.0 : it->second;
    }
    const char* Source() const {
        return fromMedian.empty() ? "one run each" : "median of the repetitions";
    }

    std::map<std::string, double> cpu, real;
    std::set<std::string> fromMedian;
};
