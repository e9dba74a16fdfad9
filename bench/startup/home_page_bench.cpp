// The home page's own share of the start: load, layout and first paint of
// SeqFasato (offscreen, virtual time for its layout timer).
#include "platform/data_folder.h"
#include "platform/services.h"
#include "platform/virtual_loop.h"
#include "home/home_page.h"
#include "shell/menu_state.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

void CaricoPaginaHome(benchmark::State& stato)
{
    QTemporaryDir dir;
    gasecu::CartellaProgramma = std::filesystem::path(dir.path().toStdString());
    // The temporary folder starts with this one file, so nothing kept from an earlier run enters
    // the figure.
    std::filesystem::copy_file(gasecu::shippedDataFolder() / "ENGLISH.LFG", gasecu::CartellaProgramma / "ENGLISH.LFG");
    gasecu::LinguaCorrente = QStringLiteral("ENGLISH");
    gasecu::VirtualLoop loop;
    gasecu::servizi().loop = &loop;
    gasecu::InizializzoColoriMenu();
    for (auto _ : stato) {
        gasecu::SeqFasato pagina;
        pagina.resize(1280, 760);
        // The page's layout timer runs on this virtual clock, so it is moved on before grab
        // paints; no real waiting is counted.
        loop.advance(20);
        benchmark::DoNotOptimize(pagina.grab());
    }
    // The loop is a local of this function, so the shared pointer is cleared before the loop is
    // destroyed.
    gasecu::servizi().loop = nullptr;
}
BENCHMARK(CaricoPaginaHome)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // QApplication picks its platform plugin while it is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
