#include "recovery_bench.h"

using namespace gasecu;
using namespace gasecu::test;
using Campo = FinestraPrincipale::Campo;

namespace {

struct Caso {
    const char* nome;
    int pagina;
    int codice;
    const char* abilitata;  // the form given back ("" none)
    const char* chiamata;   // the form whose own recovery runs ("" none)
    bool coda;              // write queue emptied (index and first code)
    bool chiusa;
    bool fineGuidata;
    int codiceDopo;
    bool commutatore;       // changeover command cancelled
};

const Caso Casi[] = {
    {"live page", 1, 200, "VisualDati", "VisualDati", false, false, false, -1, true},
    {"transients, leaving write", 2, 302, "TranRil", "TranRil", false, true, false, 302, true},
    {"tank level, leaving write", 3, 312, "Serbatoio", "Serbatoio", false, true, true, 312, false},
    {"VSR page", 4, 350, "PagVSR", "PagVSR", false, false, false, 350, true},
    {"reshaping, write", 5, 236, "Deformazione", "Deformazione", true, false, false, 236, true},
    {"reshaping, leaving", 5, 237, "Deformazione", "Deformazione", true, true, false, 237, true},
    {"acquisition card", 6, 200, "Memorf", "VisualDati", false, false, false, -1, true},
    {"actuator test", 7, 500, "TestAttuatori", "TestAttuatori", false, false, false, 500, true},
    {"installation", 10, 420, "T_Impianto", "T_Impianto", false, false, false, 420, false},
    {"MAP page", 11, 551, "T_MAP", "T_MAP", true, false, false, 551, false},
    {"petrol pressure page as the MAP page", 12, 751, "T_PressBenz", "T_PressBenz", true, false, false, 751, false},
    {"RPM page, leaving", 13, 523, "T_Giri", "T_Giri", true, true, true, 523, false},
    {"RPM page, other code", 13, 600, "T_Giri", "", false, false, false, 600, false},
    {"lambda page, leaving", 14, 252, "T_Lambda", "T_Lambda", true, true, true, 252, false},
    {"carburation page, leaving", 15, 292, "T_TPS", "T_TPS", true, true, true, 292, false},
    {"display settings", 16, 200, "ImpReg", "VisualDati", false, false, false, -1, true},
    {"changeover page", 17, 400, "Commutazione", "Commutazione", false, false, false, 400, true},
    {"fine tuning, leaving", 19, 282, "ModiLight", "ModiLight", false, true, false, 282, true},
    {"programming step", 20, 150, "TaraturaA", "TaraturaA", true, false, false, 150, false},
    {"save map, restart wait", 21, 626, "", "SalvaOWL", true, false, false, 626, false},
    {"save map, programming", 21, 650, "SalvaOWL", "SalvaOWL", false, false, false, 650, false},
    {"save map, other code", 21, 200, "", "", false, false, false, 200, false},
    {"start map, restart wait", 24, 826, "InizioTunnel", "InizioTunnel", true, false, false, 826, false},
    {"start map, step", 24, 801, "InizioTunnel", "InizioTunnel", true, false, false, 801, false},
    {"end of sequence", 25, 1600, "FineTunnel", "FineTunnel", false, false, false, 1600, false},
    {"upload", 30, 920, "UpLoad", "UpLoad", true, false, false, 920, false},
    {"diagnostics", 31, 700, "Diagnostica", "Diagnostica", false, false, false, 700, false},
    {"home page", 0, 300, "", "", false, false, false, 300, false},
    {"pressure page code 9", 9, 300, "", "", false, false, false, 300, false},
};

} // namespace

TEST(RecuperoTimeout, EachPageCodeGetsTheActionOfItsRow)
{
    for (const auto& c : Casi) {
        SCOPED_TRACE(c.nome);
        BancoRecupero b;
        CodicePagina = std::uint8_t(c.pagina);
        CodiceRichiesta = c.codice;
        StatoProceduraGuidata.ProceduraGuidata = true;
        CodaScrittura.Indice = 3;
        CodaScrittura.Codice[0] = 500;
        bool conta = true;
        RecuperoPaginaDopoTimeout(conta);
        for (auto& [nome, p] : b.pagine) {
            EXPECT_EQ(p->abilitata(), nome == QLatin1String(c.abilitata)) << nome.toStdString();
            const std::vector<int> attese = nome == QLatin1String(c.chiamata) ? std::vector<int>{c.codice} : std::vector<int>{};
            EXPECT_EQ(p->timeout, attese) << nome.toStdString();
        }
        EXPECT_EQ(CodaScrittura.Indice == -1 && CodaScrittura.Codice[0] == -1, c.coda);
        EXPECT_EQ(CodicePagina == 0 && c.pagina != 0, c.chiusa);
        EXPECT_EQ(!StatoProceduraGuidata.ProceduraGuidata, c.fineGuidata);
        EXPECT_EQ(CodiceRichiesta, c.codiceDopo);
        EXPECT_EQ(b.commutatoreAnnullato > 0, c.commutatore || c.chiusa); // closing a page cancels it too
        EXPECT_TRUE(conta);
    }
}

TEST(RecuperoTimeout, LivePageCyclesAndDialogStatus)
{
    BancoRecupero b;
    for (int i = 0; i < 3; ++i)
        ListaCiclica.Messaggio[std::size_t(i)] = CreoTrama({0x21, std::uint8_t(0x30 + i)});
    ListaCiclica.Indice = 2;
    b.pagina("VisualDati").inTimeout = [] { RipristinoCicloVivo(false); };
    CodicePagina = 6;
    bool conta = true;
    RecuperoPaginaDopoTimeout(conta);
    EXPECT_FALSE(ListaCiclica.Messaggio[0].empty());
    EXPECT_TRUE(ListaCiclica.Messaggio[1].empty());
    EXPECT_TRUE(ListaCiclica.Messaggio[2].empty());
    EXPECT_EQ(ListaCiclica.Indice, 0);
    EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione), BancoRecupero::testo("SEGNALAZIONI", "SEGNALAZIONE_7"));

    RipristinoCicloVivo(true);
    EXPECT_EQ(ListaCiclica.Messaggio[1], CreoTrama({0x21, 0x20, 0x70, 0x09, 0x04}));

    // the actuator test drops its own cyclic entry
    ListaCiclica.Messaggio[1] = CreoTrama({0x30});
    ListaCiclica.Indice = 1;
    CodicePagina = 7;
    RecuperoPaginaDopoTimeout(conta);
    EXPECT_TRUE(ListaCiclica.Messaggio[1].empty());
    EXPECT_EQ(ListaCiclica.Indice, 0);
}

TEST(RecuperoTimeout, EndedCalibrationKeepsItsRestoreWrites)
{
    struct Caso {
        int pagina;
        const char* form;
        int codice;
        bool chiusa;
    };
    const Caso casi[] = {{15, "T_TPS", 295, false}, {15, "T_TPS", 292, true}, {19, "ModiLight", 282, false}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codice);
        BancoRecupero b;
        auto& p = b.pagina(c.form);
        p.calibrazione = true;
        p.inTimeout = [] {
            CodaScrittura.Codice[0] = 297;
            CodaScrittura.Indice = 0;
        };
        CodicePagina = std::uint8_t(c.pagina);
        CodiceRichiesta = c.codice;
        bool conta = true;
        RecuperoPaginaDopoTimeout(conta);
        if (!c.chiusa) {
            EXPECT_EQ(CodaScrittura.Codice[0], 297);
            EXPECT_EQ(CodaScrittura.Indice, 0);
        }
        EXPECT_EQ(CodicePagina == 0, c.chiusa);
    }
}

TEST(RecuperoTimeout, ProgrammingPageWaitsForTheEcuToRestartUpToTheLimit)
{
    BancoRecupero b;
    Parametri5Baud.Distanza_TP = 5000; // limit 3
    CodicePagina = 20;
    CodiceRichiesta = 126;
    StatoCollegamento.Tentativi = 0;
    std::vector<int> codici, tentativi;
    for (int i = 0; i < 4; ++i) {
        TimeOutRisposta();
        codici.push_back(CodiceRichiesta);
        tentativi.push_back(StatoCollegamento.Tentativi);
    }
    EXPECT_EQ(codici, (std::vector<int>{126, 126, -1, -1}));
    // the given-up wait counts once more as idle
    EXPECT_EQ(tentativi, (std::vector<int>{1, 2, 4, 5}));
    EXPECT_TRUE(b.pagina("TaraturaA").timeout.empty());
    EXPECT_FALSE(StatoCollegamento.CollegamentoAttivo);
}

TEST(RecuperoTimeout, TimeOutOfAPageReadThroughTheLinkGivesThePageBack)
{
    BancoRecupero b;
    b.avvio();
    ASSERT_TRUE(b.connesso());
    CodicePagina = 10;
    b.ecu->queueFault({sim::Fault::Silence});
    sim::InstallRefusal(*b.ecu, 0x21, 0x12, 0, {0x61, 0xC5});
    PreparoMessaggio({0x21, 0xC5}, 420, 2000, 50);
    ASSERT_TRUE(b.loop.runUntil([&] { return !b.pagina("T_Impianto").timeout.empty(); }, 3000));
    EXPECT_EQ(b.pagina("T_Impianto").timeout, std::vector<int>{420});
    EXPECT_TRUE(b.pagina("T_Impianto").abilitata());
    EXPECT_EQ(CodiceRichiesta, -1);
    EXPECT_EQ(StatoCollegamento.Tentativi, 0); // a page request is not an idle time-out
    ASSERT_TRUE(b.connesso());
}

// A page built later registers its own rows: they replace the rows kept for it
// until then, and its refusal rows come after the ones already there.
namespace {
int RigheProprie = 0;
} // namespace

TEST(RecuperoTimeout, RigheRegistrateDallaPagina)
{
    BancoRecupero b;
    RigheProprie = 0;
    const RigaTimeout proprie[] = {{Pagina::TranRil, [](int, bool&) { ++RigheProprie; }}};
    const RigaRifiuto rifiuti[] = {{300, 309, -1, [](int, bool) { RigheProprie += 10; return false; }},
                                   {5000, 5009, -1, [](int, bool) { RigheProprie += 100; return false; }}};
    RegistroRecuperoPagine(proprie, rifiuti);
    bool conta = true;
    CodicePagina = std::uint8_t(CodiceDi(Pagina::TranRil));
    CodiceRichiesta = 301;
    RecuperoPaginaDopoTimeout(conta);
    EXPECT_EQ(RigheProprie, 1);
    EXPECT_TRUE(b.pagina("TranRil").timeout.empty());
    // 300-309 keeps its earlier row; a range nobody had gets the page's own
    CodiceRichiesta = 302;
    RecuperoPaginaDopoRifiuto(false);
    EXPECT_EQ(RigheProprie, 1);
    CodiceRichiesta = 5003;
    RecuperoPaginaDopoRifiuto(false);
    EXPECT_EQ(RigheProprie, 101);
    AzzeroRecuperoPagine();
}
