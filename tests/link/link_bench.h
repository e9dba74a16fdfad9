/*
 * Builds and tears down the surroundings a link or identification test needs. The bench's
 * constructor copies the sample database into its own folder, resets the program's globals, points
 * the services and ports at its own members, then makes the link timers and, if a model is named,
 * puts its ECU on the line. A test then calls avvio, waits with connesso and reads the traffic
 * back from the wire through richieste or conta. Because services, ports and link state are
 * global, one bench must be gone before the next is built.
 */
#pragma once
// A tester with the program's link against a simulated ECU on a simulated
// K-line, in virtual time, in a throw-away program folder.
#include "ident/configuration.h"
#include "ident/continuation.h"
#include "ident/hooks.h"
#include "platform/port.h"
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
    // The folder is declared before the path, so it exists when the path is worked out and is
    // removed at program exit.
    static QTemporaryDir dir;
    static std::filesystem::path file = [] {
        std::filesystem::path f = std::filesystem::path(dir.path().toStdString()) / "SENSORIQKD.MDB";
        std::vector<std::filesystem::path> script;
        // Without GASECU_DATA_DIR the scripts are looked for under data in the working directory.
        const char* data = std::getenv("GASECU_DATA_DIR");
        QDir d(QString::fromLocal8Bit(data ? data : "data") + QStringLiteral("/sensordb"));
        // Sorted by name, so the file names set the order in which the scripts are handed over.
        for (const QString& n : d.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            script.push_back(std::filesystem::path(d.filePath(n).toStdString()));
        QString errore;
        // A failure here marks the running test as failed but does not stop it; the path is still
        // returned and is not built again.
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
        // The low seven bits give the data length; three header bytes and a checksum make the
        // other four. A first byte of 81 gives n = 5, and the data part is the single byte at
        // offset 3.
        const std::size_t n = (b[i] & 0x7F) + 4u;
        // A frame cut short at the end of the wire fails the second test and comes out byte by
        // byte.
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

// What the program above the link would do, counted: the link and the
// identification are tested here without the pages and the main window.
struct ProgrammaSopraIlCollegamento : PortaCollegamento, PortaIdentificazione, PortaNavigazione {
    std::function<void()> paginaPersa;
    std::function<void()> menu;
    std::function<void(bool)> paginaAttiva;
    // Raised by a cancelled command and by a page close alike, so a test that closes a page must
    // count both.
    int commutatoreAnnullato = 0;
    int fineProgramma = 0;
    void mostroCollegamentoPerso() override
    {
        if (paginaPersa)
            paginaPersa();
    }
    void abbandonoLetturaMappa() override {}
    void abilitoPaginaAttiva(bool a) override
    {
        if (paginaAttiva)
            paginaAttiva(a);
    }
    void coloroStato(int, std::uint32_t, std::uint32_t) override {}
    // Runs after the counter has gone up, so it sees the new count.
    std::function<void()> annulloCommutatore;
    void annulloComandoCommutatore() override
    {
        ++commutatoreAnnullato;
        if (annulloCommutatore)
            annulloCommutatore();
    }
    // Unlike the empty overrides around it, this one passes on to the program's own function, so
    // the identification is really reset.
    void azzeroIdentificazioneCentralina() override { AzzeroIdentificazioneCentralina(); }
    void terminoProgramma() override { ++fineProgramma; }
    void inizializzoTabellaDiagnosi() override {}
    void tornoAllaPaginaIniziale() override {}
    void mostroLogo() override {}
    void ridisegnoMenu() override
    {
        if (menu)
            menu();
    }
    void impostoCanaliPressioneBenzina(bool) override {}
    // A page close also cancels a pending changeover command.
    void allaChiusuraPagina() override { ++commutatoreAnnullato; }
    void azzeroFlagMappe() override {}
    void compiloNomiSalvaOwl(QWidget*) override {}
    double sorgenteGiri() const override { return 0; }
    double parolaSensoriImpianto() const override { return 0; }
    double parolaOpzioniImpianto() const override { return 0; }
    void caricoTabellaCanali() override {}
};

// A page's job after a new session, by page code.
struct Continuazione : ContinuazionePagina {
    std::function<void()> f;
    void proseguoLavoro() override
    {
        if (f)
            f();
    }
};

struct BancoCollegamento {
    QTemporaryDir cartella;
    VirtualLoop loop;
    SimulatedLine line{loop, "COM1"};
    std::unique_ptr<sim::SimEcu> ecu;
    std::unique_ptr<sim::EcuOnLine> suLinea;
    RegistratoreFinestra finestra;
    int aperturePaginaPersa = 0;
    int continuazioni = 0;
    ProgrammaSopraIlCollegamento programma;
    // Owns the objects whose bare pointers are installed in the page ports; those ports must be
    // emptied before this map goes.
    std::map<int, std::unique_ptr<Continuazione>> continuazioniPagina;

    // What the open page of this code does once the link is up again.
    void continuazione(int codicePagina, std::function<void()> f)
    {
        // A second call for the same page keeps the object and changes just its function, so the
        // pointer already installed stays valid.
        auto& c = continuazioniPagina[codicePagina];
        if (!c)
            c = std::make_unique<Continuazione>();
        c->f = std::move(f);
        PortePagina<ContinuazionePagina>::installo(Pagina(codicePagina), c.get());
    }

    explicit BancoCollegamento(const std::string& modello = "QKS", const QString& edizione = QString())
    {
        LeggoEdizione(edizione);
        CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
        std::filesystem::create_directories(CartellaProgramma / "SENSORI");
        // Each bench works on its own copy, so what a test writes does not reach the next one.
        // copy_file throws if the sample was not built, which ends the constructor.
        std::filesystem::copy_file(DatabaseCampione(), CartellaProgramma / "SENSORI" / NomiFileEdizione.NomeDatabaseSensori.toStdString());
        servizi().loop = &loop;
        servizi().creoPorta = [this] { return line.createTesterPort(); };
        // From here on, globals that an earlier test in the same process may have changed are put
        // back to their starting values.
        Parametri5Baud = {};
        CodicePagina = 0;
        StatoMenu = {};
        StatoProceduraGuidata = {};
        IdentificazioneCentralina = {};
        ConfigurazioneCentralina = {};
        AzzeroConteggiDiagnosi();
        DiagnosiBloccata = false;
        ModoCalibrazione = 0;
        // Stands in for the lost-link page: the opening is counted and the form is noted as open
        // in the window recorder.
        programma.paginaPersa = [this] {
            ++aperturePaginaPersa;
            finestra.formAperte.insert(Pagina::OutAgganci);
        };
        programma.menu = [this] { ++continuazioni; };
        Porta<PortaCollegamento>::installo(&programma);
        Porta<PortaIdentificazione>::installo(&programma);
        Porta<PortaNavigazione>::installo(&programma);
        PortePagina<ContinuazionePagina>::azzero();
        AzzeroStatoCollegamento();
        RegistroRisposte.azzero();
        RegistroGestoriCollegamento();
        CreoTimerCollegamento();
        // With an empty model name ecu and suLinea stay null and no simulated ECU is put on the
        // line, so such a test must not use ecu.
        if (!modello.empty()) {
            ecu = sim::CreateEcuModel(modello);
            suLinea = std::make_unique<sim::EcuOnLine>(*ecu, line);
        }
    }
    ~BancoCollegamento()
    {
        // The ECU leaves the line first, then the timers go while the loop and the services still
        // exist.
        suLinea.reset();
        DistruggoTimerCollegamento();
        ChiudoRegistroMessaggi();
        // Drops the pointer to loop and the lambda holding this before the members they refer to
        // are destroyed.
        servizi() = {};
        Porta<PortaCollegamento>::installo(nullptr);
        Porta<PortaIdentificazione>::installo(nullptr);
        Porta<PortaNavigazione>::installo(nullptr);
        PortePagina<ContinuazionePagina>::azzero();
    }

    void impostazione(const QString& sezione, const QString& chiave, const QString& valore)
    {
        // The section picks the file, whatever its case: 5_baud goes to PARAM5B.INI, any other
        // section to CORVANEQKD.INI. Parametri5Baud is not assigned here.
        const QString file = sezione.compare(QLatin1String("5_BAUD"), Qt::CaseInsensitive) == 0 ? QStringLiteral("PARAM5B.INI") : QStringLiteral("CORVANEQKD.INI");
        ScrivoProfilo(CartellaProgramma / file.toStdString(), sezione, chiave, valore);
    }

    // What the home page does to start the link: TesterPresent polling, 50 ms to the first tick.
    void avvio()
    {
        ListaCiclica = {};
        ListaCiclica.Messaggio[0] = CreoTrama({0x3E});
        // Interval and time-out are copied now, so a later change to Parametri5Baud does not reach
        // the list.
        ListaCiclica.Intervallo = Parametri5Baud.Distanza_TP;
        ListaCiclica.Timeout = Parametri5Baud.Tempo_TP;
        ListaCiclica.Indice = 0;
        // Set before the timer is started, so the first tick finds sending allowed.
        StatoCollegamento.PossoInviare = true;
        InvioMessaggio->restart(50);
    }

    bool connesso(double maxMs = 3000)
    {
        // Both flags are needed: the link can be up while a request still holds the send tick.
        return loop.runUntil([] { return StatoCollegamento.CollegamentoAttivo && StatoCollegamento.PossoInviare; }, maxMs);
    }
    std::vector<Bytes> richieste() const { return RichiesteSulFilo(line); }
    int conta(const Bytes& dati) const
    {
        const auto r = richieste();
        // Compares whole data parts over all the traffic since the bench was built: {0x3E} does
        // not match 3E 01. To count from a given moment, take the difference of two calls.
        return int(std::count(r.begin(), r.end(), dati));
    }
};

} // namespace gasecu::test
