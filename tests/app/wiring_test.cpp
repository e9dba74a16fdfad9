// What the subsystems ask of each other, through the program's real wiring.
#include "program_fixture.h"

#include "ident/diagnosis.h"
#include "link/core/prova.h"
#include "live/views.h"
#include "mapfiles/map_image.h"
#include "obd/channels.h"
#include "params/map_read.h"
#include "params/ports.h"
#include "params/reread.h"
#include "platform/port.h"
#include "sensordb/sensor_database.h"
#include "shell/editions.h"
#include "home/home_services.h"
#include "shell/menu_state.h"
#include "shell/program.h"
#include "shell/pages.h"
#include "sim/ecu_memory.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QWidget>

#include <set>
#include <string>

using namespace gasecu;
using gasecu::test::Programma;

namespace {

// A page that is not built yet: it only records the reads it is told have ended.
struct PaginaTransitori : QWidget, PortaParametri {
    int letture = 0;
    std::vector<bool> abilitazioni;
    void abilito(bool on) override { abilitazioni.push_back(on); }
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override { ++letture; }
    void scritturaFinita(int) override {}
};

} // namespace

TEST_F(Programma, OgniPortaDelProgrammaEInstallata)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    for (const PortaProgramma& p : PorteDelProgramma())
        EXPECT_TRUE(p.installata) << p.nome;
}

namespace {

QString TestoFile(const QString& p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

std::set<QString> Trovati(const QString& testo, const QString& espressione, int gruppo = 1)
{
    std::set<QString> s;
    auto it = QRegularExpression(espressione).globalMatch(testo);
    while (it.hasNext())
        s.insert(it.next().captured(gruppo));
    return s;
}

} // namespace

// Every slot a lower subsystem can be given (a program-wide port, a page port,
// a view or source setter, an OBD view, an observer list) is filled by the wiring: a slot that
// only tests fill leaves the running program without what it asks.
TEST_F(Programma, OgniSlotDeiSottosistemiLoRiempieIlCablaggio)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    const QString radice = QString::fromUtf8(GASECU_SOURCE_DIR) + QStringLiteral("/src");
    QString sotto, cablaggio;
    QDirIterator it(radice, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        (p.startsWith(radice + "/app/") ? cablaggio : sotto) += TestoFile(p);
    }
    ASSERT_FALSE(sotto.isEmpty());
    ASSERT_TRUE(cablaggio.contains("CollegoSottosistemi"));

    std::set<QString> programma;
    for (const PortaProgramma& p : PorteDelProgramma()) {
        programma.insert(QString::fromLatin1(p.nome));
        EXPECT_TRUE(p.installata) << p.nome;
    }
    // Ports with a built-in default that stands for the system outside the
    // program (the clock setter, the home page's services): tests replace them.
    const std::set<QString> conPredefinito{"ImpostatoreData", "ServiziHome"};
    for (const QString& p : Trovati(sotto, R"(Porta<(\w+)>::attiva\(\))")) {
        if (p == "I" || conPredefinito.count(p))
            continue;
        EXPECT_TRUE(programma.count(p)) << "Porta<" << p.toStdString() << "> is not among the program's ports";
    }
    for (const QString& p : Trovati(sotto, R"(PortePagina<(\w+)>::(?:di|aperta)\()")) {
        if (p == "I")
            continue;
        EXPECT_TRUE(cablaggio.contains("PortaDi<" + p + ">"))
            << "PortePagina<" << p.toStdString() << "> is never installed";
    }
    // The setters of views and sources: ImpostoX(Interface*).
    const std::set<QString> daSe{"ImpostoFinestra" /* the main window installs itself */,
                                 "ImpostoServiziHome" /* a default, above */};
    const std::set<QString> setter = Trovati(sotto, R"(\bvoid (Imposto\w+)\((?!Q)\w+\*\s*\w*\);)");
    EXPECT_TRUE(setter.count("ImpostoSorgenteOBD"));
    for (const QString& f : setter) {
        if (daSe.count(f))
            continue;
        // called, or handed to a row of the page slots' table
        EXPECT_TRUE(cablaggio.contains(QRegularExpression("\\b" + f + "\\s*[(,>]")))
            << f.toStdString() << " is never called by the wiring";
    }
    // The OBD relay's views of the pages.
    const int inizio = sotto.indexOf("struct VisteOBDT {");
    ASSERT_GE(inizio, 0);
    const QString viste = sotto.mid(inizio, sotto.indexOf("};", inizio) - inizio);
    const std::set<QString> membri = Trovati(viste, R"((\w+)\* (\w+) = nullptr;)", 2);
    EXPECT_FALSE(membri.empty());
    for (const QString& m : membri)
        EXPECT_TRUE(cablaggio.contains("&VisteOBDT::" + m)) << "VisteOBD." << m.toStdString() << " is never filled";
    // Observer lists: void aggiungo(OsservatoreX*) of an owner below.
    const std::set<QString> osservatori = Trovati(sotto, R"(\bvoid aggiungo\((Osservatore\w+)\*)");
    EXPECT_TRUE(osservatori.count("OsservatoreProgrammazione"));
    for (const QString& o : osservatori)
        EXPECT_TRUE(cablaggio.contains("dynamic_cast<" + o + "*>")) << o.toStdString() << " is never handed a page";
    // And the source the live decoders read is the relay's, not the empty stand-in.
    EXPECT_EQ(&OBD(), &SorgenteCanaliOBD());
}

TEST_F(Programma, LePorteDiUnaPaginaEsistonoFinoAlloScaricamento)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    PaginaTransitori* pagina = nullptr;
    RegistroPagine::istanza().registro(Pagina::TranRil, [&pagina] { return pagina = new PaginaTransitori; });
    EXPECT_EQ(PortePagina<PortaParametri>::di(Pagina::TranRil), nullptr);

    RegistroPagine::istanza().mostro(Pagina::TranRil);
    ASSERT_NE(pagina, nullptr);
    EXPECT_EQ(PortePagina<PortaParametri>::di(Pagina::TranRil), static_cast<PortaParametri*>(pagina));
    // the last block of the transients page's reads: the page is enabled and told
    CodicePagina = std::uint8_t(CodiceDi(Pagina::TranRil));
    prova::ImpostoCodice(300);
    prova::ListaLettura() = ListaRichieste{};
    prova::ListaLettura().Messaggio[0] = {0x21, 0xD8};
    prova::ListaLettura().Codice[0] = 300;
    prova::ListaLettura().Indice = 0;
    prova::SmistoRisposta(Bytes{0x61, 0xD8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0});
    // after the pause between messages, on the loop
    EXPECT_TRUE(finoA([&] { return pagina->letture > 0; }, 1000));
    EXPECT_EQ(pagina->letture, 1);
    EXPECT_EQ(pagina->abilitazioni, std::vector<bool>{true});

    ChiudoPagina(Pagina::TranRil, false);
    EXPECT_EQ(PortePagina<PortaParametri>::di(Pagina::TranRil), nullptr);
}

// Every page the program registers, loaded and unloaded through the real
// wiring: no slot keeps a page once it has gone, and every slot of the
// wiring's table holds some page while it is loaded.
TEST_F(Programma, UnaPaginaScaricataNonRestaInNessunoSlot)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    // an identified ECU, as the pages expect when the fitter opens them
    QTest::keyClick(home, Qt::Key_F3);
    ASSERT_TRUE(loop.runUntil([] { return CollegamentoAttivo() && PossoInviare(); }, 5000));
    std::set<std::string> tenuti;
    for (const RigaPagina& r : TabellaPagine()) {
        if (r.pagina == Pagina::SeqFasato || !RegistroPagine::istanza().registrata(r.pagina))
            continue;
        QWidget* w = RegistroPagine::istanza().carico(r.pagina);
        ASSERT_NE(w, nullptr) << r.form;
        for (const PortaProgramma& s : PorteDellaPagina(r.pagina, w))
            if (s.installata)
                tenuti.insert(s.nome);
        RegistroPagine::istanza().scarico(r.pagina);
        for (const PortaProgramma& s : PorteDellaPagina(r.pagina, w))
            EXPECT_FALSE(s.installata) << r.form << " is still in " << s.nome << " once unloaded";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // no page has a job of its own after a new session yet
    const std::set<std::string> senzaPagine{"ContinuazionePagina"};
    for (const PortaProgramma& s : PorteDellaPagina(Pagina::SeqFasato, nullptr))
        EXPECT_TRUE(tenuti.count(s.nome) || senzaPagine.count(s.nome)) << "no page is ever put in " << s.nome;
}

// The copies "as read" a page kept across a lost link go when it is unloaded:
// the same page opened again and re-read after another fall would otherwise
// get the first visit's values back as what it read.
TEST_F(Programma, LeCopieLetteVannoConLaPaginaScaricata)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    ASSERT_NE(RegistroPagine::istanza().carico(Pagina::TranRil), nullptr);
    CodicePagina = std::uint8_t(CodiceDi(Pagina::TranRil));
    Parametro& p = *OgniParametro().front();
    p.ValoreLetto = 10;
    ++prova::RiletturaDopoCaduta().conto;
    prova::RiletturaDopoCaduta().pagina = CodicePagina;
    TengoCopieLette();
    p.ValoreLetto = 15;
    RegistroPagine::istanza().scarico(Pagina::TranRil);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CodicePagina = std::uint8_t(CodiceDi(Pagina::TranRil));
    RimettoCopieLette(Pagina::TranRil);
    EXPECT_EQ(p.ValoreLetto, 15) << "the unloaded page's copies come back";
    CodicePagina = 0;
}

TEST_F(Programma, IlResetGlobaleAzzeraOgniProprietario)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    // a dirty state, left by a session with an ECU
    ConteggioErrori = 5;
    ConteggioErroriPrecedente = 4;
    DiagnosiBloccata = true;
    ConfigurazioneCentralina.Supportata = false;
    IdentificazioneCentralina.CodiceCentralinaPrecedente = QStringLiteral("41260001000000");
    IdentificazioneCentralina.NumeroSeriePrecedente = QStringLiteral("SN000000001");
    IdentificazioneCentralina.SuffissoSeriePrecedente = QStringLiteral("0001");
    StatoMenu.FunzioneCorrente = 2;
    StatoMenu.OpzioneCorrente = 3;
    ModoFile = true;
    MappeLette = true;
    CodicePagina = 5;

    // the reset the home page's edition switch asks for
    Servizi().inizializzoVariabiliGlobali();

    EXPECT_EQ(ConteggioErrori, -1);
    EXPECT_EQ(ConteggioErroriPrecedente, -1);
    EXPECT_FALSE(DiagnosiBloccata);
    EXPECT_TRUE(ConfigurazioneCentralina.Supportata);
    EXPECT_TRUE(IdentificazioneCentralina.CodiceCentralinaPrecedente.isEmpty());
    EXPECT_TRUE(IdentificazioneCentralina.NumeroSeriePrecedente.isEmpty());
    EXPECT_TRUE(IdentificazioneCentralina.SuffissoSeriePrecedente.isEmpty());
    EXPECT_EQ(StatoMenu.FunzioneCorrente, -1);
    EXPECT_EQ(StatoMenu.OpzioneCorrente, -1);
    EXPECT_FALSE(Servizi().modoFile());
    EXPECT_FALSE(Servizi().mappeLette());
    EXPECT_EQ(CodicePagina, 0);
}

TEST_F(Programma, LaChiusuraDiUnaPaginaSvuotaLeCodeEChiudeIlDatabase)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(AproDatabaseSensori(CartellaProgramma, NomiFileEdizione.NomeDatabaseSensori));
    prova::ListaLettura().Indice = 3;
    prova::ListaLettura().Codice[0] = 420;
    prova::CodaScrittura().Indice = 2;
    prova::CodaScrittura().Codice[0] = 421;
    prova::RichiestaSingola().Codice = 300;
    prova::RichiestaSingola().Messaggio = {0x21, 0xD8};
    RegistroPagine::istanza().mostro(Pagina::Par5Baud);

    ChiudoPagina(Pagina::Par5Baud, false);

    EXPECT_EQ(IndiceLista(Lista::Lettura), -1);
    EXPECT_EQ(VoceInLista(Lista::Lettura, 0).Codice, -1);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), -1);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Codice, -1);
    EXPECT_EQ(prova::RichiestaSingola().Codice, -1);
    EXPECT_TRUE(prova::RichiestaSingola().Messaggio.empty());
    EXPECT_FALSE(DatabaseSensori.has_value());
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
}

TEST_F(Programma, UnaLetturaCompletaDelleMappeLaVedeLaHome)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    sim::MemoriaEcu memoria;
    memoria.installo(*ecu);
    QTest::keyClick(home, Qt::Key_F3);
    ASSERT_TRUE(loop.runUntil([] { return CollegamentoAttivo() && PossoInviare(); }, 5000));
    EXPECT_FALSE(Servizi().mappeLette());

    // the map-read page's request: its code stands in the write queue's first entry
    prova::CodaScrittura().Codice[0] = 240;
    prova::CodaScrittura().Timeout[0] = 2000;
    PreparoMessaggio(AvvioLetturaMappa(), 240, 2000, 50);
    ASSERT_TRUE(loop.runUntil([] { return MappeLette; }, 120000));
    EXPECT_EQ(memoria.lettureMappa, RichiesteLetturaMappa());
    EXPECT_TRUE(Servizi().mappeLette());
    EXPECT_TRUE(std::filesystem::exists(PercorsoImmagineMappa()));
}
