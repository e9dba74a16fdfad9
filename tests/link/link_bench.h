#pragma once
// A tester with the program's link against a simulated ECU on a simulated
// K-line, in virtual time, in a throw-away program folder.
#include "ident/configuration.h"
#include "ident/continuation.h"
#include "ident/diagnosis.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "platform/ini_profile.h"
#include "platform/services.h"
#include "platform/simulated_line.h"
#include "platform/virtual_loop.h"
#include "sensordb/sample_data.h"
#include "shell/editions.h"
#include "shell/home/menu_state.h"
#include "shell/host_recorder.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "sim/ecu_models.h"
#include "sim/sim_line.h"

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

namespace gasecu::test {

// The sample sensor database, built once per test program.
inline const std::filesystem::path& DatabaseCampione()
{
    static QTemporaryDir dir;
    static std::filesystem::path file = [] {
        std::filesystem::path f = std::filesystem::path(dir.path().toStdString()) / "SENSORIQKD.MDB";
        std::vector<std::filesystem::path> script;
        const char* data = std::getenv("GASECU_DATA_DIR");
        QDir d(QString::fromLocal8Bit(data ? data : "data") + QStringLiteral("/sensordb"));
        for (const QString& n : d.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            script.push_back(std::filesystem::path(d.filePath(n).toStdString()));
        QString errore;
        if (!CreoDatabaseCampione(f, script, &errore))
            ADD_FAILURE() << "sample database: " << errore.toStdString();
        return f;
    }();
    return file;
}

// The tester's frames and raw bytes as they went on the wire, as data parts
// (raw single bytes stay as they are).
inline std::vector<Bytes> RichiesteSulFilo(const SimulatedLine& line)
{
    Bytes b;
    for (const auto& w : line.wire())
        if (w.fromTester)
            b.push_back(w.byte);
    std::vector<Bytes> out;
    std::size_t i = 0;
    while (i < b.size()) {
        const std::size_t n = (b[i] & 0x7F) + 4u;
        if ((b[i] & 0x80) && i + n <= b.size()) {
            out.emplace_back(b.begin() + long(i) + 3, b.begin() + long(i + n) - 1);
            i += n;
        } else {
            out.push_back({b[i]});
            ++i;
        }
    }
    return out;
}

struct BancoCollegamento {
    QTemporaryDir cartella;
    VirtualLoop loop;
    SimulatedLine line{loop, "COM1"};
    std::unique_ptr<sim::SimEcu> ecu;
    std::unique_ptr<sim::EcuOnLine> suLinea;
    RegistratoreFinestra finestra;
    int aperturePaginaPersa = 0;
    int continuazioni = 0;

    explicit BancoCollegamento(const std::string& modello = "QKS", const QString& edizione = QString())
    {
        LeggoEdizione(edizione);
        CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
        std::filesystem::create_directories(CartellaProgramma / "SENSORI");
        std::filesystem::copy_file(DatabaseCampione(), CartellaProgramma / "SENSORI" / NomiFileEdizione.NomeDatabaseSensori.toStdString());
        servizi().loop = &loop;
        servizi().creoPorta = [this] { return line.createTesterPort(); };
        Parametri5Baud = {};
        CodicePagina = 0;
        StatoMenu = {};
        StatoProceduraGuidata = {};
        IdentificazioneCentralina = {};
        ConfigurazioneCentralina = {};
        AzzeroConteggiDiagnosi();
        DiagnosiBloccata = false;
        ModoCalibrazione = 0;
        AgganciCollegamento = {};
        AgganciCollegamento.MostroOutAgganci = [this] {
            ++aperturePaginaPersa;
            finestra.formAperte.insert(QStringLiteral("OUTAGGANCI"));
        };
        ContinuazioniPagina.clear();
        RidisegnoMenu = [this] { ++continuazioni; };
        AzzeroStatoCollegamento();
        RegistroRisposte.azzero();
        RegistroGestoriCollegamento();
        CreoTimerCollegamento();
        if (!modello.empty()) {
            ecu = sim::CreateEcuModel(modello);
            suLinea = std::make_unique<sim::EcuOnLine>(*ecu, line);
        }
    }
    ~BancoCollegamento()
    {
        suLinea.reset();
        DistruggoTimerCollegamento();
        ChiudoRegistroMessaggi();
        servizi() = {};
        RidisegnoMenu = {};
        AgganciCollegamento = {};
    }

    void impostazione(const QString& sezione, const QString& chiave, const QString& valore)
    {
        const QString file = sezione.compare(QLatin1String("5_BAUD"), Qt::CaseInsensitive) == 0 ? QStringLiteral("PARAM5B.INI") : QStringLiteral("CORVANEQKD.INI");
        ScrivoProfilo(CartellaProgramma / file.toStdString(), sezione, chiave, valore);
    }

    // What the home page does to start the link: TesterPresent polling, 50 ms to the first tick.
    void avvio()
    {
        ListaCiclica = {};
        ListaCiclica.Messaggio[0] = CreoTrama({0x3E});
        ListaCiclica.Intervallo = Parametri5Baud.Distanza_TP;
        ListaCiclica.Timeout = Parametri5Baud.Tempo_TP;
        ListaCiclica.Indice = 0;
        StatoCollegamento.PossoInviare = true;
        InvioMessaggio->restart(50);
    }

    bool connesso(double maxMs = 3000)
    {
        return loop.runUntil([] { return StatoCollegamento.CollegamentoAttivo && StatoCollegamento.PossoInviare; }, maxMs);
    }
    std::vector<Bytes> richieste() const { return RichiesteSulFilo(line); }
    int conta(const Bytes& dati) const
    {
        const auto r = richieste();
        return int(std::count(r.begin(), r.end(), dati));
    }
};

} // namespace gasecu::test
