// The longest time the event loop did not turn during each long process, run
// through the whole program's wiring in real time against the simulated ECU on
// a pseudo-terminal: a 10 ms timer's lateness, the longest gap between two of
// its ticks beyond its interval. While the loop stands still the window does
// not paint and takes no key. Goal: 50 ms or less in every process; 16 ms or
// less in the offer page's save and in the guided set-up's start, each beside
// another process that writes large files to the same disk (started and ended
// here), as a copy to that disk does.
// Usage: QT_QPA_PLATFORM=offscreen bench_loop_stall [process names...]
// (map-read, map, map-software, loader, erase, start-map, saved-map,
// guided-start; all by default). GASECU_BENCH_STALLS=1 lists each stall
// longer than 16 ms, with what the status line said then, and where the loop
// stood in one of 30 ms or more (a stack for addr2line, on stderr).
#include "bench/support/program_bench.h"
#include "home/home_page.h"
#include "ident/configuration.h"
#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "mapfiles/srecord.h"
#include "pages/programming/start_map_pages.h"
#include "pages/savemap/save_map_page.h"
#include "params/map_read.h"
#include "shell/menu_state.h"
#include "platform/files.h"
#include "reprogram/download_files.h"
#include "reprogram/programming.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/host.h"
#include "sim/ecu_models.h"
#include "sim/map_memory_program.h"
#include "sim/pty_server.h"
#include "sim/sim_flash.h"
#include "tests/reprogram/whole_map.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace gasecu;
using namespace gasecu::bench;
namespace fs = std::filesystem;

namespace {

// Where the loop stands still: with GASECU_BENCH_STALLS set, a thread beside
// it that, once the probe's ticks are 30 ms late, has the loop's thread write
// where it stands (its stack, for addr2line) on stderr, every 10 ms while
// the stall lasts.
std::atomic<std::int64_t> ultimoTick{-1};
pthread_t filoCiclo;

void ScrivoPila(int)
{
    void* pila[48];
    const int n = ::backtrace(pila, 48);
    const char titolo[] = "  the loop stands still in:\n";
    [[maybe_unused]] const ssize_t s = ::write(2, titolo, sizeof titolo - 1);
    ::backtrace_symbols_fd(pila, n, 2);
}

std::int64_t OraNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class Sentinella {
public:
    Sentinella()
    {
        if (!std::getenv("GASECU_BENCH_STALLS"))
            return;
        filoCiclo = ::pthread_self();
        std::signal(SIGUSR2, ScrivoPila);
        filo_ = std::thread([this] {
            std::int64_t prossimo = 0;
            while (!fine_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                const std::int64_t t = ultimoTick.load(), ora = OraNs();
                if (t < 0 || ora - t < 30'000'000) {
                    prossimo = 0;
                } else if (ora >= prossimo) {
                    // every 10 ms while it lasts
                    prossimo = ora + 10'000'000;
                    ::pthread_kill(filoCiclo, SIGUSR2);
                }
            }
        });
    }
    ~Sentinella()
    {
        fine_ = true;
        if (filo_.joinable())
            filo_.join();
    }

private:
    std::atomic<bool> fine_{false};
    std::thread filo_;
};

// The loop's lateness: the longest gap between two ticks of a 10 ms timer, less 10 ms.
class Sonda {
public:
    Sonda() : elenco_(std::getenv("GASECU_BENCH_STALLS") != nullptr)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 ora = orologio_.nsecsElapsed();
            ultimoTick = OraNs();
            if (ultimo_ >= 0 && ora - ultimo_ > peggiore_)
                peggiore_ = ora - ultimo_;
            if (elenco_ && ultimo_ >= 0 && ora - ultimo_ > 26'000'000) {
                FinestraPrincipale* f = Finestra();
                std::printf("    stall %6.1f ms at %8.1f ms (monotonic %.3f s), request %d, %d bytes sent, status \"%s\"\n",
                            double(ora - ultimo_) / 1e6 - 10.0, double(ultimo_) / 1e6, double(OraNs()) / 1e9, int(CodiceRichiesta),
                            int(StatoScaricamento.ByteInviati),
                            f ? f->testoStato(FinestraPrincipale::Campo::Segnalazione).toLocal8Bit().constData() : "");
            }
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
        ultimoTick = -1;
        return std::max(0.0, double(peggiore_) / 1e6 - 10.0);
    }

private:
    const bool elenco_;
    QTimer timer_;
    QElapsedTimer orologio_;
    qint64 ultimo_ = -1;
    qint64 peggiore_ = 0;
};

// Another process writing large files to the disk of a folder while this
// lives, as a copy to that disk does: 1 MiB at a time, its data pushed to the
// disk every 16 MiB and then a pause of 0.1 s (at most some 100 MiB a
// second), each file of 256 MiB removed and begun again.
class ScrittoreDisco {
public:
    explicit ScrittoreDisco(const fs::path& cartella) : file_(cartella / "disk-writer.bin")
    {
        void* m = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            return;
        scritti_ = new (m) std::atomic<long>(0);
        std::vector<char> blocco(1 << 20, 'w');
        const std::string nome = file_.string();
        figlio_ = ::fork();
        if (figlio_ == 0) {
            // only system calls here: the parent has threads
            for (;;) {
                const int fd = ::open(nome.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (fd < 0)
                    ::_exit(1);
                for (int i = 1; i <= 256; ++i) {
                    if (::write(fd, blocco.data(), blocco.size()) != ssize_t(blocco.size()))
                        ::_exit(1);
                    scritti_->fetch_add(1);
                    if (i % 16 == 0) {
                        ::fdatasync(fd);
                        // about 100 MiB a second at most, as a copy to a fast disk
                        const timespec pausa{0, 100'000'000};
                        ::nanosleep(&pausa, nullptr);
                    }
                }
                ::close(fd);
                ::unlink(nome.c_str());
            }
        }
    }
    ~ScrittoreDisco()
    {
        if (figlio_ > 0) {
            ::kill(figlio_, SIGKILL);
            ::waitpid(figlio_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove(file_, ec);
        if (scritti_)
            ::munmap(scritti_, sizeof(std::atomic<long>));
    }
    ScrittoreDisco(const ScrittoreDisco&) = delete;
    ScrittoreDisco& operator=(const ScrittoreDisco&) = delete;
    // The MiB written so far; -1 when the writer did not start.
    long scritti() const { return figlio_ > 0 && scritti_ ? scritti_->load() : -1; }

private:
    fs::path file_;
    std::atomic<long>* scritti_ = nullptr;
    pid_t figlio_ = -1;
};

// The fitter's mouse and keys on a page of the program.
void Clicco(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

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

    Sentinella sentinella;
    Sonda sonda;
    Esito esito;
    Programmazione.aggiungo(&esito);
    std::printf("longest stall of the event loop (a 10 ms timer's lateness), goal 50 ms or less; 16 ms beside a disk writer\n");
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

    // A map changed and not saved: the home page's third function opens the
    // offer page instead, which saves the map image as a user map and
    // programs the ECU with it, beside a process writing large files.
    auto* home = dynamic_cast<SeqFasato*>(RegistroPagine::istanza().pagina(Pagina::SeqFasato));
    if (scelto(argc, argv, "saved-map") && home) {
        Attendo(idle, 30000);
        std::vector<std::uint16_t> parole;
        for (int i = 0; i < 4000; ++i)
            parole.push_back(std::uint16_t(i * 7 + 3));
        writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole));
        MappeLette = true;
        StatoMenu.MappeDaSalvare = true;
        StatoMenu.PagineModificate[3] = true;
        StatoMenu.FunzioneCorrente = 1;
        home->clickFunzione(3);
        auto* pagina = dynamic_cast<SalvaOWL*>(RegistroPagine::istanza().pagina(Pagina::SalvaOWL));
        bool fatto = false;
        if (pagina) {
            Attendo([&] { return pagina->SalvaF->isEnabled(); }, 30000);
            for (QTreeWidgetItemIterator it(pagina->LMappe); *it; ++it)
                if ((*it)->text(0) == QLatin1String("LPG")) {
                    pagina->LMappe->scrollToItem(*it);
                    QTest::mouseClick(pagina->LMappe->viewport(), Qt::LeftButton, {},
                                      pagina->LMappe->visualItemRect(*it).center());
                }
            for (auto [campo, nome] : {std::pair{pagina->NomeMarca, "BENCH"}, {pagina->NomeModello, "LOOP"},
                                       {pagina->NomeCentralina, "QKS"}, {pagina->NomeOwlMod, "STALL"}}) {
                campo->setFocus();
                QTest::keyClicks(campo, QLatin1String(nome));
            }
            pagina->SalvaF->setFocus();
            ScrittoreDisco scrittore(CartellaProgramma.parent_path());
            Attendo([] { return false; }, 2000); // the writer under way
            sonda.avvio();
            Clicco(pagina->SalvaF);
            Attendo([&] { return pagina->TastoOK->isVisible() && idle(); }, 300000);
            fatto = pagina->TastoOK->isVisible();
            std::printf("%-14s %8.1f ms%s  (beside a disk writer: %ld MiB written)\n", "saved-map", sonda.fermoMs(),
                        fatto ? "" : "  (did not end)", scrittore.scritti());
            if (fatto)
                Clicco(pagina->TastoOK);
            Attendo(idle, 30000);
        } else {
            std::printf("%-14s not started: the offer page did not open\n", "saved-map");
        }
        errori += !fatto;
    }

    // The guided set-up's first step: the start map of LPG and its software
    // sent, the ECU restarted and the new map read back, up to the next step
    // shown; beside a process writing large files.
    if (scelto(argc, argv, "guided-start") && home) {
        Attendo(idle, 30000);
        // the programming function, then its second option
        QTest::keyClick(home, Qt::Key_F1);
        Attendo(idle, 30000);
        QTest::keyClick(home, Qt::Key_F2, Qt::ShiftModifier);
        auto* inizio = dynamic_cast<InizioTunnel*>(RegistroPagine::istanza().pagina(Pagina::InizioTunnel));
        bool fatto = false;
        if (inizio && RegistroPagine::istanza().caricata(Pagina::InizioTunnel)) {
            Attendo(idle, 30000);
            inizio->GPLMetano[0]->click();
            Attendo(idle, 30000);
            ScrittoreDisco scrittore(CartellaProgramma.parent_path());
            Attendo([] { return false; }, 2000);
            sonda.avvio();
            QTest::keyClick(inizio, Qt::Key_PageUp);
            Attendo([] { return !RegistroPagine::istanza().caricata(Pagina::InizioTunnel); }, 300000);
            fatto = !RegistroPagine::istanza().caricata(Pagina::InizioTunnel);

            Attendo(idle, 30000);
            Attendo([] { return false; }, 1000); // the next step laid out and drawn
            std::printf("%-14s %8.1f ms%s  (beside a disk writer: %ld MiB written)\n", "guided-start", sonda.fermoMs(),
                        fatto ? "" : "  (did not end)", scrittore.scritti());
        } else {
            std::printf("%-14s not started: the guided set-up did not open\n", "guided-start");
        }
        errori += !fatto;
    }
    servitore.reset();
    return errori == 0 ? 0 : 1;
}
