// The map read of the whole program (the map-read page, 80 blocks of 50 words)
// from gasecu's simulated ECU over a pseudo-terminal, in real time, against
// the pacing the settings and the ECU give: the first request's send
// interval, then per block the ECU's reply on the wire (the pseudo-terminal
// paces the ECU's side only), its reply delay, and P3 before the next request.
// After the rounds, the floor: the same exchanges run by a bare tester
// (bench/support/pty_floor.h). The ECU runs in a child process.
// Usage: QT_QPA_PLATFORM=offscreen bench_map_read [rounds] [floor exchanges: all]
// (the test command's check runs the floor on a few exchanges only, to see it work)
#include "bench/support/program_bench.h"
#include "link/core/prova.h"
#include "bench/support/pty_floor.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "params/map_read.h"
#include "platform/simulated_line.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "sim/map_memory_program.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace gasecu;
using namespace gasecu::bench;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int giri = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int scambiPavimento = argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;

    EcuInProcesso ecu([](sim::SimEcu& e) { sim::InstalloMemoriaProgramma(e); });
    if (!ecu.pronta())
        return 1;
    ProgrammaBench programma(ecu.porta());
    if (!programma.avviato() || !programma.collego())
        return 1;

    // The read's time ends when its last reply reaches the dispatcher, as the
    // floor's ends when its last reply is read; the last block's decoding and
    // the map image's writing (a file written whole, on the disk's time) after
    // it are shown apart.
    QElapsedTimer t;
    qint64 fine = -1, ultimo = -1; // the read's end, and when its last reply reached the dispatcher
    int blocchi = 0;
    const GestoreRisposta decoder = *RegistroRisposte.trovo({0x61, 0xF0});
    RegistroRisposte.registro(0x61, 0xF0, [&](const Bytes& dati) {
        ++blocchi;
        const qint64 arrivo = t.nsecsElapsed();
        Seguito seguito = decoder(dati);
        // the read ends in what the link carries out for the last block
        seguito.poi([&, arrivo] {
            if (MappeLette && fine < 0) {
                fine = t.nsecsElapsed();
                ultimo = arrivo;
            }
        });
        return seguito;
    });

    const double byteMs = double(SimulatedLine::byteMicros(int(prova::Stato().VelocitaLavoro))) / 1000.0;
    const double p3 = Parametri5Baud().MsgSuccessivi;
    // The same exchanges by a bare tester on a pseudo-terminal of its own.
    auto rispostaFinta = [](const Bytes&) {
        Bytes r(2 + 100, 0);
        r[0] = 0x61;
        r[1] = 0xF0;
        return r;
    };
    std::vector<PassoPavimento> passi;
    std::vector<std::pair<double, TempiScambi>> misure;
    std::vector<double> immagine; // the last block decoded and the map image written, s
    std::vector<Pavimento> simulatore, nudo;
    for (int g = 0; g < giri; ++g) {
        StatoMenu.FunzioneCorrente = 0; // nothing opens after the read
        MappeLette = false;
        RichiestaLetturaMappa = true;
        blocchi = 0;
        fine = -1;
        programma.tempi().azzero();
        t.start();
        RegistroPagine::istanza().mostro(Pagina::LeggoOwl);
        Attendo([&] { return fine >= 0; }, 60000);
        if (fine < 0) {
            std::fprintf(stderr, "the map read did not end (%d blocks)\n", blocchi);
            return 1;
        }
        misure.emplace_back(double(ultimo) / 1e9, programma.tempi());
        immagine.push_back(double(fine - ultimo) / 1e9);
        // each round on its own line: a stall in one shows which part it was in
        const TempiScambi::Riepilogo r = programma.tempi().riepilogo(byteMs, ecu.ritardoMs());
        std::printf("round %d: %.3f s, %d exchanges, longest reply %.2f ms over its pacing, longest turn %.2f ms\n", g + 1,
                    double(ultimo) / 1e9, r.scambi, r.rispostaMaxMs, r.giroMaxMs);
        Attendo([] { return CodiceRichiesta == -1 && PossoInviare(); }, 2000);
    }
    // The floors after every round of the program: while one runs the program's loop stands still,
    // and the ECU would end a session left without requests for that long.
    passi.assign(std::size_t(scambiPavimento > 0 ? std::min(scambiPavimento, blocchi) : blocchi),
                 PassoPavimento{AvvioLetturaMappa(), p3});
    passi.front().pausa = 0.1;
    const int baud = int(prova::Stato().VelocitaLavoro);
    for (int g = 0; g < giri; ++g) {
        simulatore.push_back(MisuroPavimento(passi, rispostaFinta, baud, ecu.ritardoMs(), Servitore::SimulatoreFiglio));
        nudo.push_back(MisuroPavimento(passi, rispostaFinta, baud, ecu.ritardoMs(), Servitore::Nudo));
        if (simulatore.back().secondi < 0 || nudo.back().secondi < 0) {
            std::fprintf(stderr, "the bare tester's run failed\n");
            return 1;
        }
    }

    const double byte = byteMs / 1000.0;
    const double risposta = double(CreoTrama(Bytes(2 + 100)).size()) * byte;
    const double richiesta = double(CreoTrama(AvvioLetturaMappa()).size()) * byte;
    const double atteso = 0.1 + blocchi * (risposta + ecu.ritardoMs() / 1000.0) + (blocchi - 1) * p3;
    const double filo = atteso + blocchi * richiesta;
    auto mediana = [](auto& v, auto chiave) {
        std::sort(v.begin(), v.end(), [&](const auto& a, const auto& b) { return chiave(a) < chiave(b); });
        return v[v.size() / 2];
    };
    const auto prog = mediana(misure, [](const auto& m) { return m.first; });
    const Pavimento sim = mediana(simulatore, [](const Pavimento& p) { return p.secondi; });
    const Pavimento pty = mediana(nudo, [](const Pavimento& p) { return p.secondi; });
    std::printf("%d blocks at %.0f baud, P3 %.0f ms, ECU delay %.0f ms\n", blocchi, prova::Stato().VelocitaLavoro,
                p3 * 1000, ecu.ritardoMs());
    std::sort(immagine.begin(), immagine.end());
    std::printf("map read over %d rounds, to the last reply in the dispatcher: min %.3f s, median %.3f s, max %.3f s; "
                "then the last block decoded and the map image written: median %.1f ms\n",
                giri, misure.front().first, prog.first, misure.back().first, immagine[immagine.size() / 2] * 1000);
    std::printf("like for like (a pseudo-terminal paces the ECU's bytes only): 0.100 s send interval + %d x (%.2f ms "
                "reply on the wire + %.0f ms delay) + %d x P3 = %.3f s; median is %+.1f%% of it (goal: within 5%%)\n",
                blocchi, risposta * 1000, ecu.ritardoMs(), blocchi - 1, atteso, 100.0 * (prog.first / atteso - 1.0));
    if (int(passi.size()) < blocchi)
        std::printf("(the floor below ran the first %zu exchanges only: its comparisons mean nothing)\n", passi.size());
    std::vector<double> previste;
    for (const PassoPavimento& p : passi)
        previste.push_back(p.pausa);
    StampoPavimenti(prog.first, prog.second, atteso, sim, pty, byteMs, ecu.ritardoMs(), previste);
    std::printf("on a K-line, with the requests on the wire too: %.3f s\n", filo);
    return 0;
}
