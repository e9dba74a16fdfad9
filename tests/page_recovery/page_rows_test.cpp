// The pages' own rows of the recovery on the link bench, with stand-in pages:
// what a time-out does by page code and a refusal by request code. The pages'
// whole-program tests show the real pages coming back.
#include "tests/link_services/recovery_bench.h"
#include "link/core/prova.h"
#include "link/status.h"

#include "mapfiles/pages/map_pages_recovery.h"
#include "pages/carburation/tps_recovery.h"
#include "pages/changeover/changeover_recovery.h"
#include "pages/diagnostics/faults_recovery.h"
#include "pages/finetuning/finetuning_recovery.h"
#include "pages/installation/installation_recovery.h"
#include "pages/lambda/lambda_recovery.h"
#include "pages/live/live_recovery.h"
#include "pages/programming/programming_recovery.h"
#include "pages/recording/recording_recovery.h"
#include "pages/rpm/rpm_recovery.h"
#include "pages/savemap/save_map_recovery.h"
#include "pages/deformation/deformation_recovery.h"
#include "pages/transients/transients_recovery.h"

using namespace gasecu;
using namespace gasecu::test;
using Campo = FinestraPrincipale::Campo;

namespace {

// The rows as the pages register them.
struct BancoPagine : BancoRecupero {
    BancoPagine()
    {
        RegistroRecuperoPagineGiri();
        RegistroRecuperoVisualDati();
        RegistroRecuperoMemorf();
        RegistroRecuperoImpReg();
        RegistroRecuperoTestAttuatori();
        RegistroRecuperoCommutazione();
        RegistroRecuperoSerbatoio();
        RegistroRecuperoT_Impianto();
        RegistroRecuperoT_Lambda();
        RegistroRecuperoT_TPS();
        RegistroRecuperoModiLight();
        RegistroRecuperoTaraturaA();
        RegistroRecuperoTunnel();
        RegistroRecuperoSalvaOWL();
        RegistroRecuperoLeggoOwl();
        RegistroRecuperoUpLoad();
        RegistroRecuperoDiagnostica();
        RegistroRecuperoTranRil();
        RegistroRecuperoDeformazione();
        RegistroRecuperoPagVSR();
    }
};

// The two numbers after the name are the page code and the request code that timed out. Several
// pages appear more than once because their row also looks at the request: page 13 is listed with
// 523 and with 600, page 21 with 626, 650 and 200. The last number either repeats the request code
// or is -1, which happens on the three cases that name VisualDati as the second form, pages 1, 6
// and 16.
const CasoTimeout CasiTimeout[] = {
    {"transients, leaving write", 2, 302, "TranRil", "TranRil", false, true, false, 302, true},
    {"VSR page", 4, 350, "PagVSR", "PagVSR", false, false, false, 350, true},
    {"reshaping, write", 5, 236, "Deformazione", "Deformazione", true, false, false, 236, true},
    {"reshaping, leaving", 5, 237, "Deformazione", "Deformazione", true, true, false, 237, true},
    {"live page", 1, 200, "VisualDati", "VisualDati", false, false, false, -1, true},
    {"tank level, leaving write", 3, 312, "Serbatoio", "Serbatoio", false, true, true, 312, false},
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
    {"save map, programming", 21, 650, "SalvaOWL", "SalvaOWL", true, false, false, 650, false},
    {"save map, other code", 21, 200, "", "SalvaOWL", true, false, false, 200, false},
    {"start map, restart wait", 24, 826, "InizioTunnel", "InizioTunnel", true, false, false, 826, false},
    {"start map, step", 24, 801, "InizioTunnel", "InizioTunnel", true, false, false, 801, false},
    {"end of sequence", 25, 1600, "FineTunnel", "FineTunnel", false, false, false, 1600, false},
    {"upload", 30, 920, "UpLoad", "UpLoad", true, false, false, 920, false},
    {"diagnostics", 31, 700, "Diagnostica", "Diagnostica", false, false, false, 700, false},
};

} // namespace

TEST(RecuperoTimeoutPagine, EachPageCodeGetsTheActionOfItsRow)
{
    // The bench type is passed as the template argument, so the shared check runs with the pages'
    // rows registered and not on the plain bench.
    for (const auto& c : CasiTimeout)
        VerificoTimeout<BancoPagine>(c);
}

TEST(RecuperoTimeoutPagine, LivePageCyclesAndDialogStatus)
{
    BancoPagine b;
    // Three filled entries and an index of 2 make the result readable: after the time-out entry 0
    // must still be there, entries 1 and 2 must be empty and the index must be back at 0.
    for (int i = 0; i < 3; ++i)
        prova::ListaCiclica().Messaggio[std::size_t(i)] = CreoTrama({0x21, std::uint8_t(0x30 + i)});
    prova::ListaCiclica().Indice = 2;
    b.pagina("VisualDati").inTimeout = [] { RipristinoCicloVivo(false); };
    CodicePagina = 6;
    bool conta = true;
    EseguoSeguito(RecuperoPaginaDopoTimeout(conta));
    EXPECT_FALSE(prova::ListaCiclica().Messaggio[0].empty());
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[1].empty());
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[2].empty());
    EXPECT_EQ(prova::ListaCiclica().Indice, 0);
    EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione), BancoRecupero::testo("SEGNALAZIONI", "SEGNALAZIONE_7"));

    // With true the same function puts the live request back in entry 1, where false had emptied
    // it.
    RipristinoCicloVivo(true);
    EXPECT_EQ(prova::ListaCiclica().Messaggio[1], CreoTrama({0x21, 0x20, 0x70, 0x09, 0x04}));

    // the actuator test drops its own cyclic entry
    prova::ListaCiclica().Messaggio[1] = CreoTrama({0x30});
    prova::ListaCiclica().Indice = 1;
    CodicePagina = 7;
    EseguoSeguito(RecuperoPaginaDopoTimeout(conta));
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[1].empty());
    EXPECT_EQ(prova::ListaCiclica().Indice, 0);
}

// A page that ends its calibration on a time-out queues the writes that restore the ECU's values.
// The row calls the page and must not empty the write queue after that, or those writes would be
// lost.
TEST(RecuperoTimeoutPagine, EndedCalibrationKeepsItsRestoreWrites)
{
    struct Caso {
        int pagina;
        const char* form;
        int codice;
        bool chiusa;
    };
    // The same page 15 appears with two codes: after 295 it stays open and its queue is checked,
    // after 292 it closes and CodicePagina goes to 0. Page 19 stays open even on 282, its leaving
    // code.
    const Caso casi[] = {{15, "T_TPS", 295, false}, {15, "T_TPS", 292, true}, {19, "ModiLight", 282, false}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codice);
        BancoPagine b;
        auto& p = b.pagina(c.form);
        p.calibrazione = true;
        p.inTimeout = [] {
            // Code 297 in entry 0, with the index on it, stands for the restore write. It is
            // queued only when the row calls the page, so finding it later proves both that the
            // call was made and that the queue was left alone.
            prova::CodaScrittura().Codice[0] = 297;
            prova::CodaScrittura().Indice = 0;
        };
        CodicePagina = std::uint8_t(c.pagina);
        prova::ImpostoCodice(c.codice);
        bool conta = true;
        EseguoSeguito(RecuperoPaginaDopoTimeout(conta));
        // The queue is looked at only for a page that stays open; for the closed one the test asks
        // nothing about it.
        if (!c.chiusa) {
            EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Codice, 297);
            EXPECT_EQ(IndiceLista(Lista::Scrittura), 0);
        }
        // One comparison covers both outcomes: the page code must be 0 when the case closes the
        // page and must not be 0 otherwise.
        EXPECT_EQ(CodicePagina == 0, c.chiusa);
    }
}

// The ECU restarting after the reset that ends a programming: the wait for
// it is the link's, counted to the attempt limit with no link-lost page; at
// the limit it is given up, counted once more as idle, and the advice opens.
// The page is told of each time-out and sees the wait under way until then.
TEST(RecuperoTimeoutPagine, ARestartThePageAskedForIsWaitedForUpToTheLimit)
{
    BancoPagine b;
    prova::Parametri5Baud().Distanza_TP = 5000; // limit 3
    CodicePagina = 20;
    prova::Stato().Tentativi = 0;
    // This marks the coming silence as a wait the page asked for, under request code 126.
    // Tentativi is set to 0 just before, so the counts below start from a known value.
    prova::RiaggancioVoluto(126);
    std::vector<int> codici, tentativi;
    std::vector<bool> inAttesa, avviso;
    // The wait is sampled inside the page's own call, because what matters is what the page sees
    // at that moment and not the state once the time-out has been handled.
    b.pagina("TaraturaA").inTimeout = [&] { inAttesa.push_back(RiaggancioInCorso()); };
    for (int i = 0; i < 4; ++i) {
        prova::TimeOutRisposta();
        codici.push_back(CodiceRichiesta);
        tentativi.push_back(Tentativi());
        avviso.push_back(FormCaricata(Pagina::OutAgganci));
    }
    // The first two time-outs leave 126 pending. The third reaches the limit of 3, so the request
    // is dropped to -1 and the count goes from 2 to 4: one for the attempt and one for the idle
    // time-out.
    EXPECT_EQ(codici, (std::vector<int>{126, 126, -1, -1}));
    // then the link-lost advice is up, and the count stands still while it waits for the fitter
    EXPECT_EQ(tentativi, (std::vector<int>{1, 2, 4, 4}));
    EXPECT_EQ(avviso, (std::vector<bool>{false, false, true, true}));
    // The third call still carries 126 although the wait is already over by then, as the false in
    // third place of inAttesa shows. Only the fourth time-out reaches the page as idle, with -1.
    EXPECT_EQ(b.pagina("TaraturaA").timeout, (std::vector<int>{126, 126, 126, -1}));
    EXPECT_EQ(inAttesa, (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(CollegamentoAttivo());
}

// What the new link goes on with is the page's row's: a process page's row
// drops the posted step of its stopped run, unless the time-out falls in a
// wait the run asked for; any other page's posted request stays for the link
// that comes back.
TEST(RecuperoTimeoutPagine, AStoppedRunSendsNothingMoreOfItselfOnTheNewLink)
{
    struct Caso {
        const char* nome;
        int pagina;
        int codice;
        bool riaggancio;
        bool resta;
    };
    // The first two cases differ only in the wait: page 20 with code 100 loses its posted step on
    // a plain silence and keeps it when the run asked for the restart. The idle poll of page 21
    // shows that a process page drops the step even with no request code pending.
    const Caso casi[] = {
        {"programming, silent seed", 20, 100, false, false},
        {"programming, the restart after a refused seed", 20, 100, true, true},
        {"programming, silent transfer", 20, 120, false, false},
        {"save map, idle poll", 21, -1, false, false},
        {"start map, silent erase", 24, 804, false, false},
        {"transients, silent write", 2, 300, false, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoPagine b;
        CodicePagina = std::uint8_t(c.pagina);
        // The wait must be declared before the recovery runs, since the row decides by it whether
        // the posted step stays.
        if (c.riaggancio)
            prova::RiaggancioVoluto(c.codice);
        prova::ImpostoCodice(c.codice);
        // The same message is posted in every case, so its content cannot explain the different
        // results; only the page, the code and the wait can. It has to be posted before the
        // recovery, which then either leaves it or empties it.
        PreparoMessaggio({0x27, 0x01}, c.codice, 2000, 100);
        bool conta = true;
        EseguoSeguito(RecuperoPaginaDopoTimeout(conta));
        EXPECT_EQ(!prova::RichiestaSingola().Messaggio.empty(), c.resta);
    }
}

TEST(RecuperoTimeoutPagine, TimeOutOfAPageReadThroughTheLinkGivesThePageBack)
{
    BancoPagine b;
    b.avvio();
    ASSERT_TRUE(b.connesso());
    CodicePagina = 10;
    // One silence is queued, so a single request goes unanswered and the link itself is not made
    // to fail.
    b.ecu->queueFault({sim::Fault::Silence});
    sim::InstallRefusal(*b.ecu, 0x21, 0x12, 0, {0x61, 0xC5});
    PreparoMessaggio({0x21, 0xC5}, 420, 2000, 50);
    // The loop is given 3000, more than the 2000 of the request, so that the time-out can fall
    // inside it.
    ASSERT_TRUE(b.loop.runUntil([&] { return !b.pagina("T_Impianto").timeout.empty(); }, 3000));
    // The whole list is compared, so a second call to the page for the same silence would fail
    // here too.
    EXPECT_EQ(b.pagina("T_Impianto").timeout, std::vector<int>{420});
    EXPECT_TRUE(b.pagina("T_Impianto").abilitata());
    EXPECT_EQ(CodiceRichiesta, -1);
    EXPECT_EQ(Tentativi(), 0); // a page request is not an idle time-out
    ASSERT_TRUE(b.connesso());
}

TEST(RifiutoPagine, RecoveryByRequestCode)
{
    // Each answer is 0x7F, the refused service and the reason. The programming and start-map cases
    // come in pairs that differ only in the reason: with 0x12 they end on 9999 and 890, with 0x80
    // on -1. Code 523 appears on page 13 and on page 0, where no form is named, because the
    // recovery belongs to the open page and not to the code alone.
    const CasoRifiuto casi[] = {
        {"installation read", 10, 420, {0x7F, 0x21, 0x12}, "T_Impianto", false, false, false, -1},
        {"installation leaving write", 10, 421, {0x7F, 0x3B, 0x12}, "T_Impianto", true, true, false, -1},
        {"programming step", 20, 150, {0x7F, 0x31, 0x12}, "TaraturaA", false, false, true, 9999},
        {"programming step, wrong mode", 20, 150, {0x7F, 0x31, 0x80}, "TaraturaA", false, false, false, -1},
        {"save-map programming", 21, 650, {0x7F, 0x36, 0x10}, "SalvaOWL", false, false, true, 9999},
        {"start-map sequence", 24, 850, {0x7F, 0x31, 0x12}, "InizioTunnel", false, false, true, 890},
        {"start-map sequence, wrong mode", 24, 850, {0x7F, 0x31, 0x80}, "InizioTunnel", false, false, false, -1},
        {"MAP calibration read", 11, 550, {0x7F, 0x21, 0x12}, "T_MAP", false, false, false, -1},
        {"petrol pressure write", 12, 751, {0x7F, 0x3B, 0x12}, "T_PressBenz", false, false, false, -1},
        {"RPM page", 13, 523, {0x7F, 0x3B, 0x12}, "T_Giri", true, true, false, -1},
        {"RPM code on another page", 0, 523, {0x7F, 0x3B, 0x12}, "", false, false, false, -1},
        {"lambda page", 14, 252, {0x7F, 0x3B, 0x12}, "T_Lambda", true, true, false, -1},
        {"carburation page", 15, 292, {0x7F, 0x3B, 0x12}, "T_TPS", true, true, false, -1},
        {"actuator test", 7, 502, {0x7F, 0x30, 0x12}, "TestAttuatori", true, false, false, -1},
        {"live OBD request", 1, 1320, {0x7F, 0x21, 0x12}, "VisualDati", false, false, false, -1},
        {"transients leaving", 2, 302, {0x7F, 0x3B, 0x12}, "TranRil", true, true, false, -1},
        {"reshaping leaving", 5, 237, {0x7F, 0x3B, 0x12}, "Deformazione", true, false, false, -1},
        {"VSR page", 4, 360, {0x7F, 0x21, 0x12}, "PagVSR", false, false, false, -1},
    };
    for (const auto& c : casi)
        VerificoRifiuto<BancoPagine>(c);
}

TEST(RifiutoPagine, DiagnosisLockRefusedShowsItsNoticeOnly)
{
    BancoPagine b;
    CodicePagina = 31;
    prova::ImpostoCodice(900);
    // The queue is left as if entry 0 had already gone out, with the index on the next one, so
    // that the check below can tell whether the refusal empties it.
    prova::CodaScrittura().Indice = 1;
    prova::CodaScrittura().Codice[0] = 910;
    // A known text is put in the second status field, because the notice must come as a message
    // box and leave this field as it was.
    b.finestra.scrivoStato(Campo::Segnalazione1, "ident");
    EseguoSeguito(GestiscoRispostaNegativa({0x7F, 0x27, 0x22}));
    ASSERT_EQ(b.finestra.messaggi.size(), 1u);
    EXPECT_EQ(b.finestra.messaggi[0].testo, BancoRecupero::testo("SEGNALAZIONI", "SEGNALAZIONE_95"));
    EXPECT_EQ(b.finestra.messaggi[0].stile, 48);
    EXPECT_EQ(b.finestra.testoStato(Campo::Segnalazione1), "ident");
    EXPECT_TRUE(b.pagina("Diagnostica").abilitata());
    // No enabling or disabling at all may reach the UpLoad page: the list of such calls has to be
    // empty, which is stricter than checking its final state.
    EXPECT_TRUE(b.pagina("UpLoad").abilitazioni.empty());
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Codice, -1);
    // With the request code at -1 and sending allowed again, the link is ready for the next
    // request after the refusal.
    EXPECT_EQ(CodiceRichiesta, -1);
    EXPECT_TRUE(PossoInviare());
}

// Every page the tuning function opens, the first option's too, takes no edit
// after a time-out until the link is up again: an edit would reach nobody.
TEST(RecuperoTimeoutPagine, EveryTuningPageTakesNoEditAfterATimeOut)
{
    // The cases come from the program's own page table, so a tuning page added there is tested
    // without touching this file. Pages with a negative option or without a page code are skipped;
    // option 0 is a valid one and stays in.
    for (const RigaPagina& r : TabellaPagine()) {
        if (r.opzioneTaratura < 0 || CodiceDi(r.pagina) < 0)
            continue;
        SCOPED_TRACE(r.form);
        BancoPagine b;
        // The optional tells a callback that never ran, which leaves it empty, from one that ran
        // with true; both fail the check below.
        std::optional<bool> attiva;
        b.programma.paginaAttiva = [&](bool a) { attiva = a; };
        CodicePagina = std::uint8_t(CodiceDi(r.pagina));
        // No request is pending, so the page must be disabled by the idle time-out alone.
        prova::ImpostoCodice(-1);
        bool conta = true;
        EseguoSeguito(RecuperoPaginaDopoTimeout(conta));
        EXPECT_EQ(attiva, std::optional<bool>(false)) << "option " << r.opzioneTaratura;
    }
}

// A write the ECU never answers: the one that carries a tuning page's values
// is kept to go out first once the link is back, as it was; a command of a
// run, a write during a calibration, a write a page's row gives up (the
// calibration pages empty their queue), a read, and another page's write are not.
TEST(RecuperoTimeoutPagine, OnlyATuningPagesValueWriteIsKeptForTheNextLink)
{
    struct Caso {
        const char* nome;
        int pagina;
        Bytes richiesta;
        int codice;
        bool daCoda; // entry 0 of the write queue
        int modo;    // ModoCalibrazione()
        bool tenuta;
    };
    // The cases for pages 2 and 0 with code 301 carry the same bytes, and only the first is kept,
    // so the page decides and not the message. Mode -1 is used wherever no calibration runs; the
    // lambda case has 4 and its write is not kept.
    const Caso casi[] = {
        {"transients, a block", 2, {0x3B, 0xC9, 0x7E, 0x04}, 301, true, -1, true},
        {"changeover, a block", 17, {0x3B, 0xC3, 0x0C, 0x00}, 402, true, -1, true},
        {"tank, alone", 3, {0x3B, 0xB6, 0x5F, 0x00}, 311, false, -1, true},
        {"installation, second entry kept at its place", 10, {0x3B, 0xC5, 0x01}, 422, true, -1, true},
        {"transients, a read", 2, {0x21, 0xC9}, 300, false, -1, false},
        {"fine tuning, the calibration mode", 19, {0x3B, 0xCE, 0x01}, 1101, true, -1, false},
        {"lambda, during its calibration", 14, {0x3B, 0xBA, 0x01, 0x02}, 252, true, 4, false},
        {"MAP page, its row gives the queue up", 11, {0x3B, 0xC5, 0x01}, 551, true, -1, false},
        {"actuator test, not a tuning page", 7, {0x3B, 0xCD, 0x0F}, 502, true, -1, false},
        {"home page", 0, {0x3B, 0xC9, 0x7E, 0x04}, 301, false, -1, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoPagine b;
        b.avvio();
        ASSERT_TRUE(b.connesso());
        CodicePagina = std::uint8_t(c.pagina);
        ImpostoModoCalibrazione(c.modo);
        // Code 422 marks the one case whose write sits in the second place of the queue.
        const bool seconda = c.codice == 422;
        if (c.daCoda) {
            const int v = seconda ? 1 : 0;
            // Entry 0 gets a filler first. With v at 0 the lines below overwrite it with the
            // request; with v at 1 it stays as the entry before, the request goes to entry 1, the
            // closing -1 to entry 2, and the index is 1.
            prova::CodaScrittura().Messaggio[0] = {0x3B, 0xB4, 0x00};
            prova::CodaScrittura().Codice[0] = c.codice;
            prova::CodaScrittura().Messaggio[std::size_t(v)] = c.richiesta;
            prova::CodaScrittura().Codice[std::size_t(v)] = c.codice;
            prova::CodaScrittura().Timeout[std::size_t(v)] = 2000;
            prova::CodaScrittura().Codice[std::size_t(v) + 1] = -1;
            prova::CodaScrittura().Indice = v;
        }
        // the ECU stops as the write goes out
        b.ecu->setMute(true);
        // The write is also posted as the single request, with the same code and time-out as its
        // queue entry, so the link sees it as the entry now being sent.
        PreparoMessaggio(c.richiesta, c.codice, 2000, 50);
        // The test waits until the ECU has received the write, so that what is lost is its answer
        // and not the request itself.
        ASSERT_TRUE(b.loop.runUntil([&] { return !b.ecu->requests.empty() && b.ecu->requests.back() == c.richiesta; }, 3000));
        ASSERT_TRUE(b.loop.runUntil([] { return !CollegamentoAttivo(); }, 5000));
        // A kept write is back in the single request with its bytes unchanged; in the other cases
        // that request must be empty.
        EXPECT_EQ(prova::RichiestaSingola().Messaggio, c.tenuta ? c.richiesta : Bytes{});
        if (c.tenuta) {
            EXPECT_EQ(prova::RichiestaSingola().Codice, c.codice);
            EXPECT_EQ(prova::RichiestaSingola().Timeout, 2000);
            if (c.daCoda) {
                // The index must still be on the entry that was sent, 1 for the installation case
                // and 0 for the others, so neither an earlier entry is repeated nor a later one
                // skipped.
                EXPECT_EQ(IndiceLista(Lista::Scrittura), seconda ? 1 : 0) << "the queue goes on after it";
            }
            // once the ECU answers again it is the first request of the new session that is not the link's own
            const std::size_t da = b.ecu->requests.size();
            // The number of requests so far is taken before the ECU answers again, so the list
            // built below starts with the new session and cannot find the first sending of the
            // same write.
            b.ecu->setMute(false);
            ASSERT_TRUE(b.loop.runUntil([] { return CollegamentoAttivo(); }, 20000));
            auto dellaPagina = [&] {
                std::vector<Bytes> v(b.ecu->requests.begin() + long(da), b.ecu->requests.end());
                // Start of communication, identification, session and tester-present requests are
                // removed, along with empty ones, because the link sends these by itself before
                // and between the page's requests.
                std::erase_if(v, [](const Bytes& r) {
                    return r.empty() || r[0] == 0x81 || r[0] == 0x1A || r[0] == 0x10 || r[0] == 0x3E;
                });
                return v;
            };
            ASSERT_TRUE(b.loop.runUntil([&] { return !dellaPagina().empty(); }, 3000));
            EXPECT_EQ(dellaPagina().front(), c.richiesta);
        }
        // The calibration mode and the page code are set through globals that outlive this bench,
        // so they are put back before the next case or test builds its own.
        ImpostoModoCalibrazione(-1);
        CodicePagina = 0;
    }
}
