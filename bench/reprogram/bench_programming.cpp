// Programming a map (its 8,000 bytes from 0xE0000 to 0xE1F3F, then checked) into the simulated
// ECU over a pseudo-terminal, in real time, at the working rate of 38400 baud,
// through the whole program's wiring. Prints the time the download took against
// what the pseudo-terminal and the chain's own pauses allow: the ECU's reply
// bytes at the baud rate (the pseudo-terminal paces the ECU's side only), its
// reply delay, P3 before each step, 20 ms after each clearing write and the two
// send intervals of posted requests; beside it the floor, the same exchanges
// and pauses run by a bare tester (bench/support/pty_floor.h); and separately
// what a K-line would take, where the tester's own bytes are on the wire too.
// Usage: QT_QPA_PLATFORM=offscreen bench_programming [bytes per line] [floor exchanges: all]
// (the test command's check runs the floor on a few exchanges only, to see it work)
#include "bench/support/program_bench.h"
#include "link/core/prova.h"
#include "bench/support/pty_floor.h"
#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "mapfiles/srecord.h"
#include "platform/files.h"
#include "platform/simulated_line.h"
#include "reprogram/download_files.h"
#include "reprogram/programming.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "sim/ecu_models.h"
#include "sim/pty_server.h"
#include "sim/sim_flash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace gasecu;
using namespace gasecu::bench;

namespace {

QString s2(std::uint32_t a, const QByteArray& dati)
{
    const QString corpo = (QStringLiteral("%1").arg(dati.size() + 4, 2, 16, QLatin1Char('0'))
                           + QStringLiteral("%1").arg(a, 6, 16, QLatin1Char('0')) + QString::fromLatin1(dati.toHex()))
                              .toUpper();
    return QStringLiteral("S2") + corpo + CalcoloChecksumS19(corpo);
}

// Data bytes of the ECU's positive reply to each request of the chain.
std::size_t risposta(const Bytes& r)
{
    switch (r[0]) {
    case 0x27:
        return r[1] == 0x01 ? 6 : 2;
    case 0x31:
    case 0x33:
        return r[1] == 0x02 || r[0] == 0x33 ? 3 : 2;
    case 0x34:
    case 0x3B:
    case 0x11:
        return 2;
    default:
        return 1; // 76, 77
    }
}

struct Fine : OsservatoreProgrammazione {
    qint64 scaricato = -1;
    bool finito = false;
    QElapsedTimer* t = nullptr;
    void testoStato(TipoProcesso, const QString& testo) override
    {
        if (scaricato < 0 && testo == LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_76")))
            scaricato = t->nsecsElapsed();
    }
    void fine(TipoProcesso, EsitoProcesso) override { finito = true; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int perRiga = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 119) : 32;
    const int scambiPavimento = argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
    // only a whole map is programmed: its size is fixed
    const std::uint32_t byteMappa = FineDatiMappa - IndirizzoMappa;

    auto pty = sim::openPtyMaster();
    if (!pty) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    auto ecu = sim::CreateEcuModel("QKS");
    ecu->requireWakeup = false;
    auto flash = sim::InstallFlash(*ecu, "QKS");
    auto servitore = std::make_unique<sim::PtyServerThread>(*ecu, *pty);

    bench::ProgrammaBench programma(pty->slavePath, {{"SERIALE", "BAUDRATE", "38400"}});
    if (!programma.avviato() || !programma.collego())
        return 1;
    const double p3 = Parametri5Baud().MsgSuccessivi;
    std::printf("connected at %.0f baud, P3 %.0f ms, %d data bytes a line, %u map bytes\n",
                prova::Stato().VelocitaLavoro, p3 * 1000, perRiga, byteMappa);

    // the map: S0, S2 lines over the whole map (the words of a map image), S8
    QByteArray mappa = "S0030000FC\r\n";
    for (std::uint32_t a = IndirizzoMappa; a < FineDatiMappa; a += std::uint32_t(perRiga)) {
        QByteArray dati;
        for (std::uint32_t i = a; i < std::min<std::uint32_t>(a + std::uint32_t(perRiga), FineDatiMappa); ++i)
            dati.push_back(char(i * 7));
        mappa += s2(a, dati).toLatin1() + "\r\n";
    }
    mappa += "S804000000FB\r\n";
    std::filesystem::create_directories(CartellaProgramma / "SOFTWARE");
    const auto sorgente = CartellaProgramma / "MAPPA.FFG";
    const auto ulp = CartellaProgramma / "SOFTWARE" / "FILEULP.ULP";
    writeFileWhole(sorgente, mappa);
    if (!ConvertoS19InAppoggio(sorgente, QString(), ulp, QStringLiteral("QKS01012001"), false, {})) {
        std::fprintf(stderr, "map not converted\n");
        return 1;
    }

    QElapsedTimer t;
    Fine esito;
    esito.t = &t;
    Programmazione.aggiungo(&esito);
    CodicePagina = 20;
    const std::size_t primaRichiesta = ecu->requests.size();
    programma.tempi().azzero();
    t.start();
    const AvvioProcesso avvio = Programmazione.avvio({TipoProcesso::Mappa, ulp, {}, false});
    if (!avvio.avviato) {
        std::fprintf(stderr, "not started: %s\n", avvio.messaggio.toLocal8Bit().constData());
        return 1;
    }
    bench::Attendo([&] { return esito.scaricato >= 0 || esito.finito; }, 600000);
    Programmazione.rimuovo(&esito);
    if (esito.scaricato < 0) {
        std::fprintf(stderr, "the download did not end\n");
        return 1;
    }
    const double misurato = double(esito.scaricato) / 1e9;
    servitore.reset(); // the ECU's state is read once its thread has stopped

    const std::vector<Bytes> richieste(ecu->requests.begin() + long(primaRichiesta), ecu->requests.end());
    const double byteUs = SimulatedLine::byteMicros(38400) / 1e6;
    double inviati = 0, ricevuti = 0, pause = 0;
    int risposte = 0, righe = 0;
    // The chain's pauses before each request: the first request's send interval, 20 ms after each
    // acknowledged clearing write (the erase routine's request follows the last one so too), the
    // posted check result's send interval, P3 elsewhere.
    std::vector<PassoPavimento> passi;
    bool dopoAzzeramento = false;
    for (const Bytes& r : richieste) {
        if (r[0] == 0x11)
            break;
        inviati += double(r.size() + 4);
        ricevuti += double(risposta(r) + 4);
        ++risposte;
        double prima = p3;
        if (passi.empty())
            prima = 0.1;
        else if (dopoAzzeramento)
            prima = 0.02;
        else if (r[0] == 0x33 && r[1] == 0x01)
            prima = 1.0 + p3;
        dopoAzzeramento = r[0] == 0x3B && r[1] == 0xB7 && r.size() == 13
            && (r[2] | (r[3] << 8)) >= ConfigurazioneCentralina.PosizioniMappa[1];
        passi.push_back({r, prima});
        pause += prima;
        righe += r[0] == 0x36;
    }
    const double ritardo = risposte * ecu->responseDelayMs / 1000.0;
    const double atteso = ricevuti * byteUs + ritardo + pause;
    const double filo = (inviati + ricevuti) * byteUs + ritardo + pause;
    std::printf("requests %d (%d TransferData), bytes sent %.0f, received %.0f\n", risposte, righe, inviati, ricevuti);
    std::printf("download took %.3f s\n", misurato);
    std::printf("like for like (a pseudo-terminal paces the ECU's bytes only): %.3f s on the wire + %.3f s reply delays"
                " + %.3f s chain pauses = %.3f s; measured is %+.1f%% of it (goal: within 5%%)\n",
                ricevuti * byteUs, ritardo, pause, atteso, 100.0 * (misurato / atteso - 1.0));

    // The same exchanges by a bare tester on a pseudo-terminal of its own, the ECU's server on a thread as here.
    auto rispostaFinta = [](const Bytes& r) {
        Bytes d(risposta(r), 0);
        d[0] = std::uint8_t(r[0] + 0x40);
        if (d.size() > 1 && r.size() > 1)
            d[1] = r[1];
        return d;
    };
    const double byteMs = byteUs * 1000.0;
    if (scambiPavimento > 0 && std::size_t(scambiPavimento) < passi.size()) {
        passi.resize(std::size_t(scambiPavimento));
        std::printf("(the floor below ran the first %zu exchanges only: its comparisons mean nothing)\n", passi.size());
    }
    std::vector<double> previste;
    for (const PassoPavimento& p : passi)
        previste.push_back(p.pausa);
    const Pavimento pavSim = MisuroPavimento(passi, rispostaFinta, 38400, ecu->responseDelayMs, Servitore::SimulatoreThread);
    const Pavimento pavPty = MisuroPavimento(passi, rispostaFinta, 38400, ecu->responseDelayMs, Servitore::Nudo);
    if (pavSim.secondi < 0 || pavPty.secondi < 0) {
        std::fprintf(stderr, "the bare tester's run failed\n");
        return 1;
    }
    StampoPavimenti(misurato, programma.tempi(), atteso, pavSim, pavPty, byteMs, ecu->responseDelayMs, previste);
    std::printf("on a K-line, with the tester's own bytes on the wire too: %.3f s\n", filo);
    std::printf("flash holds %zu bytes of the map\n", flash->flash.size());
    return 0;
}
