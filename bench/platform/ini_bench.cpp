// The INI layer reads the whole file on every call, as the program's callers
// expect of the profile calls: how long does one look-up in a language-sized file take?
#include "platform/ini_profile.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>

namespace {

std::filesystem::path makeFile(const QTemporaryDir& dir, int sections, int keys)
{
    const auto file = std::filesystem::path(dir.path().toStdString()) / "ENGLISH.LFG";
    std::ofstream out(file, std::ios::binary);
    for (int s = 0; s < sections; ++s) {
        out << "[SECTION" << s << "]\r\n";
        for (int k = 0; k < keys; ++k)
            out << "Control_" << k << ".CAPTION=\"Caption number " << k << " of the page\"\r\n";
    }
    return file;
}

void BM_LeggoProfiloLastKey(benchmark::State& state)
{
    QTemporaryDir dir;
    const int sections = static_cast<int>(state.range(0));
    const auto file = makeFile(dir, sections, 40);
    const QString section = QStringLiteral("SECTION%1").arg(sections - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(gasecu::LeggoProfilo(file, section, "Control_39.CAPTION", ""));
    state.SetLabel(std::to_string(std::filesystem::file_size(file) / 1024) + " KiB");
}
BENCHMARK(BM_LeggoProfiloLastKey)->Arg(10)->Arg(100)->Arg(400);

void BM_ScrivoProfilo(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto file = makeFile(dir, 20, 40);
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gasecu::ScrivoProfilo(file, "SECTION10", "Control_5.CAPTION", QString::number(++i)));
}
BENCHMARK(BM_ScrivoProfilo);

} // namespace

// A language file read whole, as the start does once for its captions.
void BM_LeggoProfiloIntero(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto file = makeFile(dir, 40, 40);
    for (auto _ : state)
        benchmark::DoNotOptimize(gasecu::LeggoProfiloIntero(file));
}
BENCHMARK(BM_LeggoProfiloIntero)->Unit(benchmark::kMillisecond);
