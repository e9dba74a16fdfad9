// The longest time the event loop did not turn during each long process, run
// through the whole program's wiring in real time against the simulated ECU on
// a pseudo-terminal: a 10 ms timer's lateness, the longest gap between two of
// its ticks beyond its interval. While the loop stands still the window does
// not paint and takes no key. Goal: 50 ms or less in every process.
// Usage: QT_QPA_PLATFORM=offscreen bench_loop_stall [process names...]
// (map-read, map, map-software, loader, erase, start-map, saved-map; all by default)
#include "bench/support/program_bench.h"
#include "ident/configuration.h"
#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "mapfiles/srecord.h"
#include "params/map_read.h"
#include "shell/menu_state.h"
#include "platform/files.h"
#include "reprogram/download_files.h"
#include "reprogram/programming.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "sim/ecu_models.h"
#include "sim/map_memory_program.h"
#include "sim/pty_server.h"
#include "sim/sim_flash.h"
#include "tests/reprogram/whole_map.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace gasecu;
using namespace gasecu::bench;
namespace fs = std::filesystem;

namespace {

// The loop's lateness: the longest gap between two ticks of a 10 ms timer, less 10 ms.
class Sonda {
public:
    Sonda()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 ora = orologio_.nsecsElapsed();
            if (ultimo_ >= 0 && ora - ultimo_ > peggiore_)
                peggiore_ = ora - ultimo_;
            ultimo_ = ora;
        });
    }
    void avvio()
    {
        peggiore_ = 0;
        ultimo_ = -1;
        orologio_.start();
        timer_.start();
    }
    double fermoMs()
    {
        timer_.stop();
        return std::max(0.0, double(peggiore_) / 1e6 - 10.0);
    }

private:
    QTimer timer_;
    QElapsedTimer orologio_;
    qint64 ultimo_ = -1;
    qint64 peggiore_ = 0;
};

struct Esito : OsservatoreProgrammazione {
    bool finito = false;
    void fine(TipoProcesso, EsitoProcesso) override { finito = true; }
};

bool scelto(int argc, char** argv, const char* nome)
{
    if (argc < 2)
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], nome) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto pty = sim::openPtyMaster();
    if (!pty) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    auto ecu = sim::CreateEcuModel("QKS");
    ecu->requireWakeup = false;
    auto flash = sim::InstallFlash(*ecu, "QKS");
    sim::InstalloMemoriaProgramma(*ecu); // the map blocks a read asks for
    auto servitore = std::make_unique<sim::PtyServerThread>(*ecu, *pty);
    ProgrammaBench programma(pty->slavePath, {{"SERIALE", "BAUDRATE", "38400"}});
    if (!programma.avviato() || !programma.collego())
        return 1;

    const fs::path software = CartellaProgramma / "SOFTWARE";
    fs::create_directories(software);
    const fs::path dati = fs::path(GASECU_SOURCE_TREE) / "tests" / "reprogram" / "data";
    for (const char* f : {"QKS01012001.HEX", "KER-QKS0012.S19"})
        fs::copy_file(dati / f, software / f, fs::copy_options::overwrite_existing);
    // a whole map as S-records; without its S8 where software follows
    auto mappa = [](bool conFine) { return test::RigheMappaIntera(conFine).join(QStringLiteral("\r\n")).toLatin1() + "\r\n"; };
    writeFileWhole(software / "MAPPA.ULP", mappa(true));
    writeFileWhole(software / "MAPPA_SW.ULP", mappa(false));

    Sonda sonda;
    Esito esito;
    Programmazione.aggiungo(&esito);
    std::printf("longest stall of the event loop (a 10 ms timer's lateness), goal 50 ms or less\n");
    int errori = 0;
    auto idle = [] { return CodiceRichiesta == -1 && PossoInviare() && CollegamentoAttivo(); };

    if (scelto(argc, argv, "map-read")) {
        StatoMenu.FunzioneCorrente = 0; // nothing opens after the read
        MappeLette = false;
        RichiestaLetturaMappa = true;
        sonda.avvio();
        RegistroPagine::istanza().mostro(Pagina::LeggoOwl);
        Attendo([] { return MappeLette; }, 120000);
        std::printf("%-14s %8.1f ms%s\n", "map-read", sonda.fermoMs(), MappeLette ? "" : "  (did not end)");
        errori += !MappeLette;
        RegistroPagine::istanza().scarico(Pagina::LeggoOwl);
        Attendo(idle, 30000);
    }

    const struct {
        const char* nome;
        TipoProcesso tipo;
        int codicePagina;
        const char* primo;
        const char* secondo;
    } processi[] = {
        {"map", TipoProcesso::Mappa, 20, "MAPPA.ULP", ""},
        {"map-software", TipoProcesso::Mappa, 20, "MAPPA_SW.ULP", "QKS01012001.HEX"},
        {"loader", TipoProcesso::Caricatore, 20, "", "KER-QKS0012.S19"},
        {"erase", TipoProcesso::Cancellazione, 8, "", ""},
        {"start-map", TipoProcesso::MappaAvvio, 24, "MAPPA_SW.ULP", "QKS01012001.HEX"},
        {"saved-map", TipoProcesso::SalvaMappa, 21, "MAPPA.ULP", ""},
    };
    auto file = [&](const char* n) { return *n ? software / n : fs::path(); };
    for (const auto& p : processi) {
        if (!scelto(argc, argv, p.nome))
            continue;
        Attendo(idle, 30000);
        esito.finito = false;
        CodicePagina = std::uint8_t(p.codicePagina);
        sonda.avvio();
        const AvvioProcesso a = Programmazione.avvio({p.tipo, file(p.primo), file(p.secondo), false});
        if (!a.avviato) {
            sonda.fermoMs();
            std::printf("%-14s not started: %s\n", p.nome, a.messaggio.toLocal8Bit().constData());
            ++errori;
            continue;
        }
        Attendo([&] { return esito.finito; }, 300000);
        // the ECU's restart at the end is part of the process
        Attendo(idle, 30000);
        std::printf("%-14s %8.1f ms%s\n", p.nome, sonda.fermoMs(), esito.finito ? "" : "  (did not end)");
        errori += !esito.finito;
    }
    Programmazione.rimuovo(&esito);
    servitore.reset();
    return errori == 0 ? 0 : 1;
}
