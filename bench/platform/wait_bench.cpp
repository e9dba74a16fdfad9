// The wake-up pattern holds the line for 25 ms, then releases it for 25 ms,
// by the real loop's waitUntil: how late does a 25 ms wait end, and how much
// processor does it burn?
#include "platform/qt_platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

double SecondiProcessore()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void BM_WaitUntil25ms(benchmark::State& state)
{
    gasecu::QtEventLoop loop;
    std::vector<double> ritardi;
    double cpu = 0;
    for (auto _ : state) {
        const double c0 = SecondiProcessore();
        const std::int64_t scadenza = loop.monotonicMicros() + 25000;
        loop.waitUntil(scadenza);
        ritardi.push_back(double(loop.monotonicMicros() - scadenza));
        cpu += SecondiProcessore() - c0;
    }
    std::sort(ritardi.begin(), ritardi.end());
    state.counters["late_median_us"] = ritardi[ritardi.size() / 2];
    state.counters["late_max_us"] = ritardi.back();
    state.counters["cpu_per_wait_us"] = 1e6 * cpu / double(ritardi.size());
}
BENCHMARK(BM_WaitUntil25ms)->Iterations(80)->Unit(benchmark::kMillisecond);

} // namespace
