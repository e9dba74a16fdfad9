// The link against gasecu's simulated ECU over a pseudo-terminal, in real
// time: connects, then counts TesterPresent polls and the processor time used.
// The simulated ECU runs in a child process, so the time is the link's alone.
// Usage: bench_link [polls] [Distanza_TP ms]
#include "app/wiring.h"
#include "link/core/prova.h"
#include "bench/support/program_bench.h"
#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "platform/ini_profile.h"
#include "platform/qt_platform.h"
#include "platform/services.h"
#include "sensordb/sample_data.h"
#include "shell/editions.h"
#include "shell/host_recorder.h"
#include "shell/program.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace gasecu;
using namespace gasecu::bench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int polls = argc > 1 ? std::atoi(argv[1]) : 40;
    const int distanza = argc > 2 ? std::atoi(argv[2]) : 100;

    QTemporaryDir dir;
    LeggoEdizione(QString());
    CartellaProgramma = std::filesystem::path(dir.path().toStdString());
    std::filesystem::create_directories(CartellaProgramma / "SENSORI");
    std::vector<std::filesystem::path> script;
    QDir d(QStringLiteral(GASECU_SOURCE_DATA_DIR "/sensordb"));
    for (const QString& n : d.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        script.push_back(d.filePath(n).toStdString());
    CreoDatabaseCampione(CartellaProgramma / "SENSORI" / NomiFileEdizione.NomeDatabaseSensori.toStdString(), script);
    RegistratoreFinestra finestra;

    EcuInProcesso ecu;
    if (!ecu.pronta())
        return 1;
    const double ritardoEcu = ecu.ritardoMs();

    QtEventLoop loop;
    servizi().loop = &loop;
    servizi().creoPorta = [] { return createQtSerialPort(); };
    ScrivoProfilo(CartellaProgramma / "CORVANEQKD.INI", "SERIALE", "PORTA", QString::fromStdString(ecu.porta()));
    ImpostoParametri5Baud({});
    prova::Parametri5Baud().Distanza_TP = static_cast<std::int16_t>(distanza);
    AzzeroStatoCollegamento();
    CollegoSottosistemi(); // the program's own wiring: handlers, ports, timers
    prova::ListaCiclica().Messaggio[0] = CreoTrama({0x3E});
    prova::ListaCiclica().Intervallo = distanza;
    prova::ListaCiclica().Timeout = Parametri5Baud().Tempo_TP;
    prova::ListaCiclica().Indice = 0;
    prova::Stato().PossoInviare = true;
    prova::InvioMessaggio()->restart(50);

    QElapsedTimer t;
    t.start();
    while (!(CollegamentoAttivo() && PossoInviare()) && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (!CollegamentoAttivo()) {
        std::fprintf(stderr, "no connection\n");
        return 1;
    }
    std::printf("connected in %lld ms\n", static_cast<long long>(t.elapsed()));

    // Count the TesterPresent replies through the dispatcher.
    int risposte = 0;
    const GestoreRisposta tp = *RegistroRisposte.trovo({0x7E, 0x00});
    RegistroRisposte.registro(0x7E, [&](const Bytes& dati) {
        ++risposte;
        return tp(dati);
    });
    const double cpu0 = SecondiProcessore();
    t.restart();
    while (risposte < polls && t.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double secondi = t.nsecsElapsed() / 1e9;
    const double cpu = SecondiProcessore() - cpu0;
    // The send timer restarts on each reply: one poll per interval plus the
    // exchange (the bytes on the wire at 10 bits a byte, the ECU's delay). A
    // pseudo-terminal paces the ECU's reply only; a K-line the request too.
    const Bytes richiesta = CreoTrama({0x3E});
    const Bytes risposta = CreoTrama({0x7E, 0x00});
    const double byteMs = 10.0 * 1000.0 / 38400.0;
    const double rispostaMs = double(risposta.size()) * byteMs;
    const double filoMs = double(richiesta.size() + risposta.size()) * byteMs;
    const double permessi = 1000.0 / (distanza + rispostaMs + ritardoEcu);
    std::printf("polls: %d in %.3f s = %.2f per second\n", risposte, secondi, risposte / secondi);
    std::printf("like for like (a pseudo-terminal paces the ECU's bytes only): %.2f per second (Distanza_TP %d ms + %.2f ms "
                "reply on the wire + %.1f ms ECU delay); measured is %+.1f%% of it\n",
                permessi, distanza, rispostaMs, ritardoEcu, 100.0 * (risposte / secondi / permessi - 1.0));
    std::printf("on a K-line, with the request on the wire too: %.2f per second\n",
                1000.0 / (distanza + filoMs + ritardoEcu));
    std::printf("program's processor time: %.3f s (%.1f%% of one core), link up throughout: %s\n", cpu, 100.0 * cpu / secondi,
                CollegamentoAttivo() ? "yes" : "no");

    DistruggoTimerCollegamento();
    servizi() = {};
    return 0;
}
