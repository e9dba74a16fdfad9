// The reply handlers case by case: a link that is up on a silent line, so that
// only the handlers' own state and the frames they send count.
#include "obd_bench.h"

#include "link/core/prova.h"
#include "obd/obd_settings.h"
#include "obd/settings_page.h"
#include "params/records.h"
#include "shell/editions.h"
#include "shell/settings.h"

#include <random>

using namespace gasecu;
using namespace gasecu::test;

namespace {

struct Viste : VistaTransitori, VistaOBDAutomappatura, VistaCorrettori, VistaIdentificazioneOBD {
    QStringList chiamate;
    Viste()
    {
        VisteOBD.transitori = this;
        VisteOBD.automappatura = this;
        VisteOBD.correttori = this;
        VisteOBD.identificazione = this;
    }
    ~Viste() override { VisteOBD = {}; }
    void ariaDaOBD(int s, bool c) override { chiamate << QStringLiteral("aria %1 %2").arg(s).arg(c); }
    void fineFaseOBD() override { chiamate << QStringLiteral("fine fase"); }
    void abilitoCorrettori() override { chiamate << QStringLiteral("correttori"); }
    void abilito() override { chiamate << QStringLiteral("abilito"); }
    void chiudo() override { chiamate << QStringLiteral("chiudo"); }
};

struct BancoSilenzioso : BancoCollegamento {
    CartellaOBD cartella{TuttiGestiti({0x0C, 0x0F})};
    Viste viste;
    BancoSilenzioso() : BancoCollegamento("")
    {
        CartellaProgramma = cartella.cartella;
        prova::Stato().CollegamentoAttivo = true;
        prova::AproPortaCollegamento(38400);
        ImpostoPausaMessaggi(0);
        RegistroGestoriOBD();
        AzzeroEdizione();
    }
    ~BancoSilenzioso() { DistruggoTimerRichiestaOBD(); }
    // A request in flight for a page under a code.
    void inVolo(int pagina, int codice)
    {
        CodicePagina = std::uint8_t(pagina);
        prova::ImpostoCodice(codice);
        prova::Stato().PossoInviare = false;
        prova::TimeoutInCorso()->setInterval(2000);
        prova::TimeoutInCorso()->setEnabled(true);
        line.clearRecords();
    }
    std::vector<Bytes> inviate()
    {
        loop.advance(20);
        return richieste();
    }
};

} // namespace

TEST(RisposteOBD, StatoSullaPaginaDeiTransitori)
{
    struct Caso {
        Bytes risposta;
        bool rvm;
        const char* aria; // nullptr: the page is not told
        bool tolgoDC;
    };
    const Caso casi[] = {
        {RispostaDC({0x0F}, 0), false, "aria 0 0", true},
        {RispostaDC({0x0F}), false, "aria 1 0", true},
        {RispostaDC({0x0F}), true, "aria 1 1", true},
        {RispostaDC({0x0C}), true, "aria 0 0", true},
        {RispostaDC({0x0F}, 4), true, nullptr, false},
        {RispostaDC({0x0F}, 3, 0xFE), true, nullptr, false},
    };
    for (const auto& c : casi) {
        BancoSilenzioso b;
        FlagEdizione.RVM = c.rvm;
        prova::ListaCiclica().Messaggio[1] = CreoTrama({0x21, 0xDC});
        b.inVolo(2, -1);
        prova::SmistoRisposta(c.risposta);
        EXPECT_EQ(b.viste.chiamate, c.aria ? QStringList{QString::fromLatin1(c.aria)} : QStringList{});
        EXPECT_EQ(prova::ListaCiclica().Messaggio[1].empty(), c.tolgoDC);
        EXPECT_TRUE(PossoInviare());
        EXPECT_FALSE(prova::TimeoutInCorso()->isEnabled());
    }
}

TEST(RisposteOBD, StatoNellaFaseOBDDellaMappaturaAutomatica)
{
    BancoSilenzioso b;
    FlagOBDMappa().Valore = 0xFF;
    b.inVolo(15, 298);
    prova::SmistoRisposta(RispostaDC({0x0C}, 4));
    EXPECT_EQ(FlagOBDMappa().Valore, 0xF5);
    EXPECT_TRUE(b.viste.chiamate.contains("fine fase"));
    EXPECT_EQ(CodiceRichiesta, -1);

    b.viste.chiamate.clear();
    b.inVolo(15, 298);
    prova::SmistoRisposta(RispostaDC({0x0C, 0x0F}));
    EXPECT_EQ(ElencoPIDNuovo.Numero, 2);
    EXPECT_EQ(int(FlagOBDMappa().Valore) & 2, 2);
    EXPECT_TRUE(b.viste.chiamate.contains("fine fase"));

    b.viste.chiamate.clear();
    b.inVolo(15, 298);
    prova::SmistoRisposta(RispostaDC({0x0C, 0x50, 0x1D}));
    EXPECT_EQ(CodiceRichiesta, 298);
    EXPECT_EQ(b.inviate(), std::vector<Bytes>{ScritturaDE({0x50, 0x1D})});
    EXPECT_FALSE(b.viste.chiamate.contains("fine fase"));
    prova::SmistoRisposta({0x7B, 0xDE});
    EXPECT_EQ(prova::ListaCiclica().Messaggio[2], CreoTrama({0x21, 0xDF}));
    // The special PIDs arrive: the default list, then the mapping goes on.
    ElencoPIDNuovo = {};
    prova::SmistoRisposta({0x61, 0xDF, 3, 0x50, 7, 0, 0, 0, 0, 0, 3, 0x1D, 0x01, 0, 0, 0, 0, 0});
    EXPECT_EQ(PortataMAFMassima, 7.0);
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[2].empty());
    EXPECT_TRUE(b.viste.chiamate.contains("fine fase"));
    EXPECT_EQ(ElencoPIDNuovo.Numero, 1);
}

TEST(RisposteOBD, CorrettoriDellaPaginaLambda)
{
    struct Caso {
        std::vector<int> elenco;
        int trim;
        bool chiedoDC;
    };
    const Caso casi[] = {
        {{0x09, 0x07, 0x06, 0x08}, 0x0F, false},
        {{0x06, 0x0C}, 0x01, true},
        {{}, 0, true},
    };
    for (const auto& c : casi) {
        BancoSilenzioso b;
        AzzeroCanaliOBD();
        b.inVolo(19, 280);
        Bytes r{0x61, 0xDE, std::uint8_t(c.elenco.size())};
        for (int p : c.elenco)
            r.push_back(std::uint8_t(p));
        prova::SmistoRisposta(r);
        EXPECT_EQ(TrimInElenco, c.trim);
        EXPECT_EQ(b.viste.chiamate.contains("correttori"), !c.chiedoDC);
        EXPECT_EQ(b.inviate(), (c.chiedoDC ? std::vector<Bytes>{{0x21, 0xDC}} : std::vector<Bytes>{}));
    }
    // The status adds the missing trims and writes the list.
    BancoSilenzioso b;
    b.inVolo(19, 280);
    prova::SmistoRisposta({0x61, 0xDE, 2, 0x06, 0x0C});
    b.inviate();
    b.line.clearRecords();
    prova::SmistoRisposta(RispostaDC({0x06, 0x07, 0x0C}));
    EXPECT_EQ(b.inviate(), std::vector<Bytes>{ScritturaDE({0x06, 0x0C, 0x07})});
    EXPECT_EQ(TrimInElenco, 0x03);
    prova::SmistoRisposta({0x7B, 0xDE});
    EXPECT_TRUE(b.viste.chiamate.contains("correttori"));
    EXPECT_EQ(CodiceRichiesta, -1);
    // No OBD on the car: the page marks it unavailable.
    b.inVolo(19, 280);
    prova::SmistoRisposta(RispostaDC({}, 0));
    EXPECT_EQ(ElencoPIDInUso.Numero, -1);
    EXPECT_EQ(TrimInElenco, 0);
    EXPECT_EQ(prova::ListaCiclica().Messaggio[0], CreoTrama({0x21, 0xA8}));
}

TEST(RisposteOBD, RispostaPerUnAltraPaginaOUnAltroCodiceLasciaCorrereIlTimeout)
{
    struct Caso {
        int pagina, codice;
        Bytes risposta;
    };
    const Caso casi[] = {
        {10, 1305, RispostaDC({0x0C})},
        {22, 1201, {0x61, 0xDE, 1, 0x0C}},
        {18, 1401, {0x61, 0xE0, 16, 0}},
        {1, 1400, {0x61, 0xDE, 1, 0x0C}},
        {19, 280, {0x61, 0xDF, 3, 0x0C, 1}},
        {18, 1400, {0x7B, 0xDE}},
        {1, 1305, {0x7B, 0xE0}},
        {1, 1305, {0x61, 0xDD, 0}},
    };
    for (const auto& c : casi) {
        BancoSilenzioso b;
        ElencoPIDLetti.aggiungo(0x05);
        b.inVolo(c.pagina, c.codice);
        if (c.risposta[0] == 0x61)
            prova::SmistoRisposta(c.risposta);
        else
            prova::SmistoRisposta(c.risposta);
        EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
        EXPECT_EQ(prova::TimeoutInCorso()->interval(), 2000);
        EXPECT_EQ(CodiceRichiesta, c.codice);
        EXPECT_EQ(ElencoPIDLetti.PID[0], 0x05);
        EXPECT_FALSE(PossoInviare());
    }
}

TEST(RisposteOBD, RispostaTroppoCortaPrendeLaViaDellErrore)
{
    struct Caso {
        int pagina, codice, stato;
        Bytes risposta;
    };
    const Caso casi[] = {
        {1, 1305, -1, {0x61, 0xDC, 16, 3}},     // usable, the validity byte missing
        {18, 1400, -1, {0x61, 0xDC, 16}},
        {1, 1305, -1, {0x61, 0xDE}},
        {22, 1201, -1, {0x61, 0xE0, 16}},
        {1, -1, 10, {0x61, 0xDF, 3, 0x0C, 0x1A, 0, 0, 0, 0, 0}}, // engine speed needs two bytes
        {18, -1, -1, {0x61, 0xDF, 3, 0x4F, 2, 0, 0, 0, 0, 0}},   // the maxima need four
        {1, 1306, -1, {0x61}},
    };
    for (const auto& c : casi) {
        BancoSilenzioso b;
        ElencoPIDInUso.aggiungo(c.pagina == 18 ? 0x4F : 0x0C);
        StatoOBD = FaseOBD(c.stato);
        b.inVolo(c.pagina, c.codice);
        // straight into the handler: the dispatcher would not route a reply
        // without its local id; the link then does what the handler returns
        EseguoSeguito(GestiscoRispostaOBD(c.risposta));
        EXPECT_EQ(CodiceRichiesta, c.codice);
        EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
        EXPECT_EQ(prova::TimeoutInCorso()->interval(), 200);
    }
}

TEST(RisposteOBD, TipoEOpzioneLettiConIValoriAmmessi)
{
    struct Caso {
        int tipo, opzione;
        double tipoAtteso, opzioneAttesa;
    };
    const Caso casi[] = {{7, 2, -1, 0}, {15, 17, 15, 17}, {16, 1, 16, 1}, {0, 0, 0, 0}, {255, 255, -1, 0}};
    for (const auto& c : casi) {
        BancoSilenzioso b;
        prova::ListaLettura() = ListaRichieste{};
        prova::ListaLettura().Codice[0] = 1201;
        prova::ListaLettura().Indice = 0;
        b.inVolo(22, 1201);
        prova::SmistoRisposta({0x61, 0xE0, std::uint8_t(c.tipo), std::uint8_t(c.opzione)});
        EXPECT_EQ(TipoComOBD.Valore, c.tipoAtteso);
        EXPECT_EQ(TipoComOBD.ValoreLetto, c.tipoAtteso);
        EXPECT_EQ(OpzioneOBD.ValoreLetto, c.opzioneAttesa);
        EXPECT_EQ(MessaggioTipoComOBD(Valori::Letti)[2], c.tipo == 255 ? 255 : c.tipo); // written back as read
        EXPECT_EQ(CodiceRichiesta, -1);
        EXPECT_TRUE(b.viste.chiamate.contains("abilito"));
        EXPECT_TRUE(PossoInviare());
    }
}

// What E0 and DE carried goes back byte for byte when nothing was edited:
// every type and option byte, and seeded random lists of up to 16 PIDs (a list
// of special PIDs only is replaced by the default one: it is not the fitter's).
TEST(RisposteOBD, TipoOpzioneEdElencoTornanoComeLetti)
{
    std::mt19937 caso(0xE0);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int k = 0; k < 260; ++k) {
        const auto t = std::uint8_t(k < 256 ? k : byte(caso)), o = std::uint8_t(k < 256 ? 255 - k : byte(caso));
        SCOPED_TRACE(::testing::Message() << "E0 " << int(t) << " " << int(o));
        BancoSilenzioso b;
        prova::ListaLettura() = ListaRichieste{};
        prova::ListaLettura().Codice[0] = 1201;
        prova::ListaLettura().Indice = 0;
        b.inVolo(22, 1201);
        prova::SmistoRisposta({0x61, 0xE0, t, o});
        EXPECT_EQ(MessaggioTipoComOBD(Valori::Letti), (Bytes{0x3B, 0xE0, t, o}));
        EXPECT_EQ(MessaggioTipoComOBD(Valori::Correnti), (Bytes{0x3B, 0xE0, t, o}));
    }
    for (int k = 0; k < 40; ++k) {
        Bytes r{0x61, 0xDE, 0};
        const int n = 1 + k % 16;
        while (int(r.size()) < 3 + n) {
            const auto p = std::uint8_t(byte(caso));
            if (p != 0x4F && p != 0x50 && p != 0x13 && p != 0x1D)
                r.push_back(p);
        }
        r[2] = std::uint8_t(n);
        SCOPED_TRACE(::testing::PrintToString(r));
        BancoSilenzioso b;
        prova::ListaLettura() = ListaRichieste{};
        prova::ListaLettura().Codice[0] = codiceobd::ParIngresso;
        prova::ListaLettura().Indice = 0;
        b.inVolo(18, codiceobd::ParIngresso);
        prova::SmistoRisposta(r);
        Bytes atteso{0x3B, 0xDE};
        atteso.insert(atteso.end(), r.begin() + 2, r.end());
        atteso.resize(19, 0);
        // the list in use is the page's, rebuilt from the PIDs it handles
        EXPECT_EQ(MessaggioElencoPIDOBD(Valori::Letti), atteso);
    }
}

TEST(RisposteOBD, ValoriDelPannelloLive)
{
    BancoSilenzioso b;
    VistaLiveRegistrata vista;
    CaricoTestiCanaliOBD();
    for (std::uint8_t p : {0x0C, 0x01})
        ElencoPIDInUso.aggiungo(p);
    StatoOBD = FaseOBD::Valori;
    TipoComTrovato = 3;
    const Bytes valori{0x61, 0xDF, 4, 0x0C, 0x1A, 0xF8, 0, 0, 0, 0, 3, 0x01, 0x85, 0, 0, 0, 0, 0};

    b.inVolo(1, -1);
    prova::SmistoRisposta(valori); // exactly the slots: the type found stays
    EXPECT_EQ(TabellaCanaliOBD[9].Valore, QStringLiteral("    1726"));
    EXPECT_EQ(TabellaCanaliOBD[53].Valore, QStringLiteral("     133"));
    EXPECT_EQ(TipoComTrovato, 3);
    EXPECT_TRUE(vista.ha("valori"));
    EXPECT_TRUE(PossoInviare());

    Bytes conTipo = valori;
    conTipo.push_back(0);
    b.inVolo(1, -1);
    prova::SmistoRisposta(conTipo);
    EXPECT_EQ(TipoComTrovato, 0);
    EXPECT_TRUE(vista.ha(QStringLiteral("trovata ") + LeggoTestoLingua("TIPOCOMOBD", "COMUNICTROVATA.0")));
    EXPECT_EQ(TabellaCanaliOBD[9].Valore, ValoreVuotoOBD);

    conTipo.back() = 3;
    prova::SmistoRisposta(conTipo);
    EXPECT_EQ(TabellaCanaliOBD[9].Valore, QStringLiteral("    1726"));
    // An empty slot blanks its channel, the fault lamp's too; L 1 counts as empty.
    prova::SmistoRisposta({0x61, 0xDF, 4, 0x0C, 0x1A, 0xF8, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(TabellaCanaliOBD[53].Valore, ValoreVuotoOBD);
    prova::SmistoRisposta({0x61, 0xDF, 1, 0x0C, 0x1A, 0xF8, 0, 0, 0, 0, 3, 0x01, 0x85, 0, 0, 0, 0, 0});
    EXPECT_EQ(TabellaCanaliOBD[9].Valore, ValoreVuotoOBD);
    EXPECT_EQ(TabellaCanaliOBD[53].Valore, QStringLiteral("     133"));
    // A reply cut short: the missing slot reads as empty, of no PID, so no channel changes.
    prova::SmistoRisposta({0x61, 0xDF, 4, 0x0C, 0x1A, 0xF8, 0, 0, 0, 0});
    EXPECT_EQ(TabellaCanaliOBD[9].Valore, QStringLiteral("    1726"));
    EXPECT_EQ(TabellaCanaliOBD[53].Valore, QStringLiteral("     133"));

    BloccoOBD = true;
    prova::SmistoRisposta(valori);
    for (const auto& k : TabellaCanaliOBD)
        EXPECT_EQ(k.Valore, ValoreVuotoOBD);
    BloccoOBD = false;
}

TEST(RisposteOBD, PIDSpecialiCompletiInQualunqueOrdine)
{
    struct Caso {
        Bytes risposta;
        bool completa;
    };
    const Caso casi[] = {
        {{0x61, 0xDF, 3, 0x50, 9, 0, 0, 0, 0, 0, 6, 0x4F, 2, 0, 0, 40, 0, 0, 3, 0x13, 0x01, 0, 0, 0, 0, 0}, true},
        {{0x61, 0xDF, 3, 0x50, 9, 0, 0, 0, 0, 0, 0, 0x4F, 0, 0, 0, 0, 0, 0, 3, 0x13, 0x01, 0, 0, 0, 0, 0}, false},
        {{0x61, 0xDF, 3, 0x50, 9, 0, 0, 0, 0, 0, 3, 0x50, 9, 0, 0, 0, 0, 0, 3, 0x13, 0x01, 0, 0, 0, 0, 0}, false},
        {{0x61, 0xDF, 3, 0x50, 9, 0, 0, 0, 0, 0}, false},
    };
    for (const auto& c : casi) {
        BancoSilenzioso b;
        for (std::uint8_t p : {0x4F, 0x50, 0x13})
            ElencoPIDInUso.aggiungo(p);
        ElencoPIDLetti.aggiungo(0x0C);
        prova::ListaCiclica().Messaggio[0] = CreoTrama({0x21, 0xDF});
        b.inVolo(18, -1);
        prova::SmistoRisposta(c.risposta);
        EXPECT_EQ(PortataMAFMassima, 9.0);
        if (c.completa) {
            EXPECT_EQ(CodiceRichiesta, 1405);
            EXPECT_EQ(b.inviate(), std::vector<Bytes>{ScritturaDE({0x0C})});
            EXPECT_EQ(prova::ListaCiclica().Messaggio[0], CreoTrama({0x3E}));
            EXPECT_EQ(PressioneMAPMassima, 40.0);
        } else {
            EXPECT_TRUE(b.inviate().empty());
            EXPECT_TRUE(PossoInviare());
            EXPECT_EQ(prova::ListaCiclica().Messaggio[0], CreoTrama({0x21, 0xDF}));
        }
    }
}

TEST(RisposteOBD, ConfermeDellElencoSullePagineLive)
{
    for (bool alfa : {false, true}) {
        BancoSilenzioso b;
        VistaLiveRegistrata vista;
        vista.alfa = alfa;
        prova::ListaCiclica().Messaggio[0] = CreoTrama({0x21, 0xA1});
        prova::ListaCiclica().Messaggio[1] = CreoTrama({0x21, 0xDC});
        b.inVolo(6, 1306);
        prova::SmistoRisposta({0x7B, 0xDE});
        EXPECT_EQ(StatoOBD, FaseOBD::PIDSpeciali);
        EXPECT_EQ(prova::ListaCiclica().Messaggio[1], CreoTrama({0x21, 0xDF}));
        EXPECT_EQ(prova::ListaCiclica().Messaggio[2], alfa ? CreoTrama({0x21, 0x20, 0x70, 0x09, 0x04}) : Bytes{});
        EXPECT_TRUE(prova::ListaCiclica().Messaggio[3].empty());
        EXPECT_TRUE(vista.ha("abilito"));
        EXPECT_EQ(CodiceRichiesta, -1);
    }
    // A new display choice accepted: the chosen channels become those in use.
    BancoSilenzioso b;
    VistaLiveRegistrata vista;
    TabellaCanaliOBD[9].Selezionato = -1;
    TabellaCanaliOBD[2].Selezionato = -1;
    TabellaCanaliOBD[9].Visualizzato = -1;
    MassimoPIDSelezionabili = 8;
    PreparoElencoPIDRichiesti(-1);
    b.inVolo(16, 1320);
    prova::SmistoRisposta({0x7B, 0xDE});
    EXPECT_EQ(TabellaCanaliOBD[2].Visualizzato, -1);
    EXPECT_EQ(NumeroCanaliOBDUsati, 2);
    EXPECT_EQ(ElencoPIDInUso.Numero, ElencoPIDNuovo.Numero);
    EXPECT_EQ(ElencoPIDInUso.PID[1], 0x0C);
    EXPECT_EQ(StatoOBD, FaseOBD::Valori);
    EXPECT_TRUE(vista.ha("disegno"));
    EXPECT_TRUE(vista.ha("grafici 1 1"));
}

TEST(RisposteOBD, ConfermeDelTipoSullaPaginaDiIdentificazione)
{
    struct Caso {
        int codice;
        bool chiusa;
        bool abilitata;
    };
    const Caso casi[] = {{1202, true, true}, {1203, false, true}, {-1, false, false}};
    for (const auto& c : casi) {
        BancoSilenzioso b;
        prova::CodaScrittura() = ListaRichieste{};
        prova::CodaScrittura().Codice[0] = c.codice;
        prova::CodaScrittura().Indice = 0;
        b.inVolo(22, c.codice);
        prova::SmistoRisposta({0x7B, 0xE0});
        EXPECT_EQ(b.viste.chiamate.contains("chiudo"), c.chiusa);
        EXPECT_EQ(b.viste.chiamate.contains("abilito"), c.abilitata);
        EXPECT_EQ(CodiceRichiesta, -1);
        EXPECT_TRUE(PossoInviare());
        EXPECT_FALSE(prova::TimeoutInCorso()->isEnabled());
    }
    // A further write in the queue goes first; the page waits for its acknowledgement.
    BancoSilenzioso b;
    MandoTipoComOBD(Valori::Letti, 0, 1202, Invio::SoloCoda);
    MandoTipoComOBD(Valori::Letti, 1, 1202, Invio::SoloCoda);
    prova::CodaScrittura().Indice = 0;
    b.inVolo(22, 1202);
    prova::SmistoRisposta({0x7B, 0xE0});
    EXPECT_FALSE(b.viste.chiamate.contains("chiudo"));
    EXPECT_EQ(b.inviate(), (std::vector<Bytes>{{0x3B, 0xE0, 0, 0}}));
}

TEST(RisposteOBD, TestiDelTipoDiComunicazione)
{
    CartellaOBD c;
    const auto testo = [](const char* chiave) { return LeggoTestoLingua("TIPOCOMOBD", chiave); };
    EXPECT_EQ(TestoComunicazioneImpostata(0), testo("COMUNICOBD.0"));
    EXPECT_EQ(TestoComunicazioneImpostata(16), testo("COMUNICOBD.1"));
    EXPECT_EQ(TestoComunicazioneImpostata(15), testo("COMUNICOBD.2"));
    EXPECT_EQ(TestoComunicazioneImpostata(2), QString());
    for (int t : {0, 1, 4, 9, 15, 16})
        EXPECT_EQ(TestoComunicazioneTrovata(t), testo(QStringLiteral("COMUNICTROVATA.%1").arg(t).toLatin1().constData())) << t;
    EXPECT_EQ(TestoComunicazioneTrovata(12), QStringLiteral("12"));
    EXPECT_EQ(TestoComunicazioneTrovata(255), QStringLiteral("255"));
    for (int t = 0; t < 256; ++t)
        EXPECT_EQ(ComunicazioneUsabile(t), t == 1 || t == 2 || t == 3 || (t >= 6 && t <= 9)) << t;
}

TEST(RisposteOBD, NessunaComunicazioneDalCicloNonRiabilitaLaPagina)
{
    for (int codice : {-1, 1305}) {
        BancoSilenzioso b;
        VistaLiveRegistrata vista;
        b.inVolo(1, codice);
        prova::SmistoRisposta(RispostaDC({}, 0));
        EXPECT_EQ(vista.ha("abilito"), codice != -1);
        EXPECT_EQ(CodiceRichiesta, -1);
        EXPECT_TRUE(vista.ha("pannello 0"));
        EXPECT_TRUE(PossoInviare());
    }
}

TEST(RisposteOBD, CambioDiTipoConfermatoRileggeElencoEStato)
{
    {
        BancoSilenzioso b;
        MandoTipoComOBD(Valori::Correnti, 0, 1405, Invio::SoloCoda);
        prova::CodaScrittura().Indice = 0;
        b.inVolo(18, 1405);
        prova::SmistoRisposta({0x7B, 0xE0});
        EXPECT_EQ(b.inviate(), (std::vector<Bytes>{{0x21, 0xDE}}));
        EXPECT_EQ(CodiceRichiesta, 1405);
        EXPECT_EQ(prova::TimeoutInCorso()->interval(), Parametri5Baud().Tempo_TP);
    }
    BancoSilenzioso b;
    TipoComOBD.Valore = 15;
    MandoTipoComOBD(Valori::Correnti, 0, 1405, Invio::SoloCoda);
    MandoTipoComOBD(Valori::Correnti, 1, 1405, Invio::SoloCoda);
    prova::CodaScrittura().Indice = 0;
    b.inVolo(18, 1405);
    prova::SmistoRisposta({0x7B, 0xE0});
    EXPECT_EQ(b.inviate(), (std::vector<Bytes>{{0x3B, 0xE0, 15, 0}}));
    b.line.clearRecords();
    prova::SmistoRisposta({0x7B, 0xE0});
    EXPECT_EQ(b.inviate(), (std::vector<Bytes>{{0x21, 0xDE}}));
}

// A list read with more PIDs than the relay holds keeps the first 16, and both
// counts say 16; a list of none leaves both lists empty.
TEST(RisposteOBD, UnElencoDiPiuDiSediciPIDNeTieneSedici)
{
    BancoSilenzioso b;
    b.inVolo(1, 1305);
    Bytes r{0x61, 0xDE, 20};
    for (int p = 1; p <= 20; ++p)
        r.push_back(std::uint8_t(p));
    prova::SmistoRisposta(r);
    EXPECT_EQ(ElencoPIDLetti.Numero, 16);
    EXPECT_EQ(ElencoPIDInUso.Numero, 16);
    EXPECT_EQ(ElencoPIDLetti.PID[15], 16);
    EXPECT_EQ(ElencoPIDInUso.PID[15], 16);

    b.inVolo(1, 1305);
    prova::SmistoRisposta({0x61, 0xDE, 0});
    EXPECT_EQ(ElencoPIDLetti.Numero, 0);
    EXPECT_EQ(ElencoPIDInUso.Numero, 0);
    EXPECT_EQ(ElencoPIDLetti.PID, (std::array<std::uint8_t, VociElencoPID>{}));
}

// A temporary list whose note cannot be kept in the settings file is told: a
// later run could not give the fitter's list back. The list still goes out.
TEST(RisposteOBD, UnaListaTemporaneaCheNonSiPuoAnnotareVieneDetta)
{
    BancoSilenzioso b;
    const std::filesystem::path file = FileImpostazioni();
    ASSERT_FALSE(file.filename().empty());
    std::filesystem::create_directories(file); // a folder where the settings file should be
    b.inVolo(18, 1400);
    prova::SmistoRisposta({0x61, 0xDE, 2, 0x05, 0x0C});
    b.inVolo(18, 1400);
    prova::SmistoRisposta(RispostaDC({0x0C, 0x0F, 0x50, 0x1D}));
    EXPECT_EQ(b.inviate(), std::vector<Bytes>{ScritturaDE({0x50, 0x1D})});
    ASSERT_EQ(b.finestra.messaggi.size(), 1u);
    const QString& testo = b.finestra.messaggi[0].testo;
    const QString atteso = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("ERRORE_LETTURA_INI"));
    ASSERT_FALSE(atteso.isEmpty());
    EXPECT_TRUE(testo.startsWith(atteso.left(atteso.indexOf('%')))) << testo.toStdString();
    EXPECT_TRUE(testo.contains(QString::fromStdString(file.string()))) << testo.toStdString();
}

// The list the ECU had before a temporary list of special PIDs is kept beyond
// the run: a later run that writes a temporary list again, before it has read
// the ECU's list, does not take the fitter's list for an empty one, and the run
// after that finds the fitter's list where the ECU reports the temporary one.
TEST(RisposteOBD, LaListaDelTecnicoSopravviveAIRiavviiEAUnaNuovaListaTemporanea)
{
    BancoSilenzioso b;
    auto riavvio = [] {
        ElencoSospeso = {};
        ElencoPIDLetti.azzero();
        ElencoPIDInUso.azzero();
    };
    b.inVolo(18, 1400);
    prova::SmistoRisposta({0x61, 0xDE, 2, 0x05, 0x0C}); // not the default list
    b.inVolo(18, 1400);
    prova::SmistoRisposta(RispostaDC({0x0C, 0x0F, 0x50, 0x1D}));
    EXPECT_EQ(b.inviate(), std::vector<Bytes>{ScritturaDE({0x50, 0x1D})});

    riavvio(); // the link was lost there, and the program closed
    b.inVolo(15, 298);
    prova::SmistoRisposta(RispostaDC({0x0C, 0x0F, 0x50, 0x1D}));
    EXPECT_EQ(b.inviate(), std::vector<Bytes>{ScritturaDE({0x50, 0x1D})});

    riavvio(); // and again
    b.inVolo(18, 1400);
    prova::SmistoRisposta({0x61, 0xDE, 2, 0x50, 0x1D});
    ASSERT_EQ(ElencoPIDLetti.Numero, 2);
    EXPECT_EQ(ElencoPIDLetti.PID[0], 0x05);
    EXPECT_EQ(ElencoPIDLetti.PID[1], 0x0C);

    // Once a real list is written back, nothing is left to give back.
    b.inVolo(18, 1405);
    prova::SmistoRisposta({0x7B, 0xDE});
    riavvio();
    b.inVolo(18, 1400);
    prova::SmistoRisposta({0x61, 0xDE, 1, 0x0C});
    ASSERT_EQ(ElencoPIDLetti.Numero, 1);
    EXPECT_EQ(ElencoPIDLetti.PID[0], 0x0C);
}

// A list of special PIDs only, left in the ECU by an earlier run that kept no
// note of it, is none the fitter chose: the default list stands in for it. A
// list with any other PID is the fitter's and is taken as read.
TEST(RisposteOBD, UnaListaDiSoliPIDSpecialiNonEQuellaDelTecnico)
{
    BancoSilenzioso b;
    const std::vector<std::uint8_t> predefinito{0x0C, 0x0F};
    const struct {
        std::vector<std::uint8_t> letti, attesi;
    } casi[] = {
        {{0x4F}, predefinito},
        {{0x50}, predefinito},
        {{0x13}, predefinito},
        {{0x1D}, predefinito},
        {{0x50, 0x1D}, predefinito},
        {{0x0C}, {0x0C}},
        {{0x1D, 0x0C}, {0x1D, 0x0C}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(::testing::PrintToString(c.letti));
        ElencoSospeso = {};
        ElencoPIDLetti.azzero();
        Bytes risposta{0x61, 0xDE, std::uint8_t(c.letti.size())};
        risposta.insert(risposta.end(), c.letti.begin(), c.letti.end());
        b.inVolo(18, 1400);
        prova::SmistoRisposta(risposta);
        const std::vector<std::uint8_t> letti(ElencoPIDLetti.PID.begin(), ElencoPIDLetti.PID.begin() + ElencoPIDLetti.usati());
        EXPECT_EQ(letti, c.attesi);
    }
}
