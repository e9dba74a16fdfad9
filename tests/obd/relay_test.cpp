/*
 * Runs the OBD live page and the OBD settings page against a simulated ECU and checks both the
 * traffic and what the pages show. A test fills b.car with supported PIDs, values and the list the
 * ECU holds, starts a page, then turns the loop with finoA until a condition on the global state
 * is met. Requests go out through the read, write and cyclic lists; replies end up in
 * TabellaCanaliOBD, TipoComOBD and the PID lists, and recording views count or collect the page's
 * calls. Most of this state is global, so the ECU must be prepared before the page starts.
 */
#include "obd_bench.h"
#include "link/core/prova.h"
#include "mapfiles/map_records.h"

#include "mapfiles/map_image.h"
#include "obd/live_panel.h"
#include "obd/obd_settings.h"
#include "obd/settings_page.h"
#include "params/changeover_switch.h"
#include "platform/files.h"

using namespace gasecu;
using namespace gasecu::test;

namespace {

// The cyclic list holds complete frames, so its expected slots are built here, while
// car.scritture, car.richieste and conta are compared with bare data bytes.
Bytes Trama(std::initializer_list<std::uint8_t> dati) { return CreoTrama(Bytes(dati)); }

// The live page's load with the TesterPresent in place of the live block,
// which belongs to the live decoding.
void AvvioLive(BancoOBD& b, int pagina = 1)
{
    CodicePagina = std::uint8_t(pagina);
    AvvioOBDLive(0);
    // Has to come after AvvioOBDLive and before the reading starts: from here on slot 0 is fixed,
    // and the tests look for the status or value request in slot 1.
    prova::ListaCiclica().Messaggio[0] = Trama({0x3E});
    b.avvioLettura();
}

// Registers itself as the settings page's view for as long as it lives. The destructor clears the
// global pointer, so no page code can call a view that has gone; two instances at once would
// overwrite each other's registration.
struct VistaParRegistrata : VistaParOBD {
    int aggiornamenti = 0;
    int chiusure = 0;
    QStringList segnalazioni;
    VistaParRegistrata() { VisteOBD.parametri = this; }
    ~VistaParRegistrata() override { VisteOBD.parametri = nullptr; }
    void aggiorno() override { ++aggiornamenti; }
    void chiudo(bool) override { ++chiusure; }
    void scrivoSegnalazione(const QString& t) override { segnalazioni << t; }
};

} // namespace

// Follows the whole start of the live page: special PIDs are asked for first through a list of
// their own, then the channel list is written and the values arrive. The ECU's list is given as
// 0C, 05, 01 on purpose, to show that the order written back is the page's own.
TEST(RelayLive, GiroDeiPIDSpecialiPoiElencoDeiCanaliEValori)
{
    BancoOBD b;
    VistaLiveRegistrata vista;
    b.car.supporto({0x01, 0x05, 0x0C, 0x0F, 0x4F, 0x13, 0x14});
    b.car.elenco = {0x0C, 0x05, 0x01};
    b.car.valori = {{0x0C, {0x1A, 0xF8}}, {0x05, {0x50}}, {0x01, {0x85}}, {0x4F, {2, 0, 0, 0}}, {0x13, {0x01}}};
    AvvioLive(b);
    // The Valori phase begins before the first value is decoded, so the cell must also have lost
    // its empty marker.
    ASSERT_TRUE(b.finoA([] { return StatoOBD == FaseOBD::Valori && TabellaCanaliOBD[9].Valore != ValoreVuotoOBD; }));

    // The second list follows the channel numbers and not the ECU's order: 05 is channel 2, 0C
    // channel 9 and 01 channel 53.
    EXPECT_EQ(b.scrittureDE(), (std::vector<Bytes>{ScritturaDE({0x4F, 0x13}), ScritturaDE({0x05, 0x0C, 0x01})}));
    // 0x1AF8 is 6904, and a quarter of it is 1726 rpm; below, 0x50 is 80, less the offset of 40.
    // Both texts are padded on the left to eight characters.
    EXPECT_EQ(TabellaCanaliOBD[9].Valore, QStringLiteral("    1726"));
    EXPECT_EQ(TabellaCanaliOBD[2].Valore, QStringLiteral("      40"));
    EXPECT_EQ(RapportoMassimo, 2.0);
    // Channel 13 can stand for more than one PID; with the special PID 0x13 answered and 0x14
    // supported it settles on 0x14. Presence is stored as -1, not 1.
    EXPECT_EQ(TabellaCanaliOBD[13].PID, 0x14);
    EXPECT_EQ(TabellaCanaliOBD[13].Presente, -1);
    EXPECT_EQ(NumeroCanaliOBDUsati, 3);
    EXPECT_TRUE(vista.ha(QStringLiteral("disegno")));
    EXPECT_TRUE(vista.ha(QStringLiteral("pannello 1")));
    EXPECT_TRUE(vista.ha(QStringLiteral("valori")));
    // Slot 1 now asks for the values, and the empty slot 2 shows that no status request was left
    // behind it.
    EXPECT_EQ(prova::ListaCiclica().Messaggio[1], Trama({0x21, 0xDF}));
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[2].empty());

    // The raw byte 0x85 splits in two: the low bits give the count 5 and the top bit 0x80 turns
    // the lamp orange.
    const ValoreMostratoOBD lampada = ValoreMostrato(53);
    EXPECT_EQ(lampada.testo, QStringLiteral("5"));
    EXPECT_TRUE(lampada.arancio);
    EXPECT_TRUE(CollegamentoAttivo());
}

// With type 4 found the page must wait: it shows the state, writes no list and lets the timer put
// 21 DC in the cycle. Once the ECU reports type 3 the same page goes on to the values without
// being started again.
TEST(RelayLive, StatoNonPronto_IlTimerMetteDCNelCicloFinoAlloStatoUsabile)
{
    BancoOBD b;
    VistaLiveRegistrata vista;
    b.car.supporto({0x0C});
    b.car.elenco = {0x0C};
    b.car.valori = {{0x0C, {0x0F, 0xA0}}};
    b.car.tipoTrovato = 4;
    AvvioLive(b);
    // CodiceRichiesta at -1 means that no request is pending, so the phase is examined at rest and
    // not halfway through a reply.
    ASSERT_TRUE(b.finoA([] { return StatoOBD == FaseOBD::AttesaStato && CodiceRichiesta == -1; }));
    EXPECT_TRUE(RichiestaOBDAttiva());
    EXPECT_TRUE(vista.ha(QStringLiteral("comunicazione %1|%2")
                             .arg(LeggoTestoLingua("TIPOCOMOBD", "COMUNICOBD.1"), LeggoTestoLingua("TIPOCOMOBD", "COMUNICTROVATA.4"))));
    EXPECT_TRUE(b.scrittureDE().empty());

    ASSERT_TRUE(b.finoA([] { return prova::ListaCiclica().Messaggio[1] == Trama({0x21, 0xDC}); }, 2000));
    // The count is taken only once 21 DC is in the cycle, so that a rise can come from the
    // repeated request alone and not from the first read.
    const int prima = b.conta({0x21, 0xDC});
    b.loop.advance(3000);
    EXPECT_GT(b.conta({0x21, 0xDC}), prima); // asked again while not ready
    EXPECT_EQ(StatoOBD, FaseOBD::AttesaStato);

    b.car.tipoTrovato = 3;
    // 0x0FA0 is 4000, shown as 1000 after the division by four.
    ASSERT_TRUE(b.finoA([] { return StatoOBD == FaseOBD::Valori && TabellaCanaliOBD[9].Valore == QStringLiteral("    1000"); }));
    EXPECT_EQ(b.scrittureDE(), std::vector<Bytes>{ScritturaDE({0x0C})});
    EXPECT_FALSE(RichiestaOBDAttiva());
    EXPECT_TRUE(vista.ha(QStringLiteral("pannello 1")));
    // The value request has taken over the very slot the status request had, so the two are not
    // cycled together.
    EXPECT_EQ(prova::ListaCiclica().Messaggio[1], Trama({0x21, 0xDF}));
}

// Type 0 found is final, unlike type 4: the panel goes off, nothing is written and the status is
// not asked for again.
TEST(RelayLive, NessunaComunicazioneSpegneIlPannello)
{
    BancoOBD b;
    VistaLiveRegistrata vista;
    b.car.tipoTrovato = 0;
    AvvioLive(b);
    ASSERT_TRUE(b.finoA([] { return CodiceRichiesta == -1 && IndiceLista(Lista::Lettura) == -1; }));
    // Two more seconds give the timer the chance to repeat 21 DC; the count of 1 below shows that
    // it stays idle.
    b.loop.advance(2000);
    EXPECT_EQ(StatoOBD, FaseOBD::Ferma);
    EXPECT_FALSE(RichiestaOBDAttiva());
    EXPECT_TRUE(vista.ha(QStringLiteral("pannello 0")));
    EXPECT_EQ(b.conta({0x21, 0xDC}), 1);
    EXPECT_TRUE(b.car.scritture.empty());
}

// Each choice makes the page write the full list to the ECU, and the tables change with the
// outcome. The list starts with PID 0C alone, and the test walks up to the limit of eight
// channels, tries one more and then takes one off.
TEST(RelayLive, SceltaDeiCanaliRiscriveLElencoEAllaConfermaLoAdotta)
{
    BancoOBD b;
    VistaLiveRegistrata vista;
    b.car.supporto({0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x11, 0x1F, 0x21, 0x33});
    b.car.elenco = {0x0C};
    for (int p : {0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x1F, 0x21, 0x33})
        b.car.valori[std::uint8_t(p)] = {0x10, 0x20};
    AvvioLive(b);
    ASSERT_TRUE(b.finoA([] { return StatoOBD == FaseOBD::Valori; }));

    // Seven more channels: eight in all.
    for (int ch : {1, 2, 8, 10, 11, 12, 28}) {
        // The count before the choice is the reference: one choice must give exactly one more list
        // write, and the next choice waits until that request is closed.
        const std::size_t scritture = b.scrittureDE().size();
        ASSERT_TRUE(SceltaCanaleOBD(ch));
        ASSERT_TRUE(b.finoA([&] { return b.scrittureDE().size() == scritture + 1 && CodiceRichiesta == -1; }));
    }
    EXPECT_EQ(NumeroCanaliOBDUsati, 8);
    EXPECT_EQ(b.scrittureDE().back(), ScritturaDE({0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x1F}));
    EXPECT_EQ(ElencoPIDInUso.Numero, 8);

    // A ninth channel: the list of the eight is written again, the choice stays.
    ASSERT_TRUE(SceltaCanaleOBD(29));
    // Nine writes: one when the page started, seven for the added channels and this one. The
    // refused choice still costs a write, but its content is the list of before.
    ASSERT_TRUE(b.finoA([&] { return b.scrittureDE().size() == 9 && CodiceRichiesta == -1; }));
    EXPECT_EQ(b.scrittureDE().back(), ScritturaDE({0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x1F}));
    EXPECT_EQ(TabellaCanaliOBD[29].Visualizzato, 0);
    EXPECT_EQ(StatoOBD, FaseOBD::Valori);

    // The intake air cannot be taken off; another channel can.
    EXPECT_FALSE(SceltaCanaleOBD(11));
    // Channel 9 carries PID 0C, the only one in the list at the start, so being there from the
    // beginning does not protect a channel.
    ASSERT_TRUE(SceltaCanaleOBD(9));
    ASSERT_TRUE(b.finoA([&] { return b.scrittureDE().size() == 10 && CodiceRichiesta == -1; }));
    EXPECT_EQ(TabellaCanaliOBD[9].Visualizzato, 0);
    EXPECT_EQ(NumeroCanaliOBDUsati, 7);
    EXPECT_EQ(ElencoPIDInUso.Numero, 7);
    ASSERT_TRUE(b.finoA([] { return TabellaCanaliOBD[1].Valore != ValoreVuotoOBD; }));
}

// Drives the cyclic list by hand, without bench or ECU. The status and value requests must go in
// the first free slot after the fixed ones, which is slot 1, or slot 2 when the alpha frame is
// there.
TEST(CicloOBD, TimerDiStatoEBloccoDelleRichieste)
{
    struct Caso {
        bool alpha;
        std::vector<Bytes> dopoTimer, dopoBlocco, dopoSblocco;
    };
    const Bytes a1 = Trama({0x21, 0xA1}), dc = Trama({0x21, 0xDC}), df = Trama({0x21, 0xDF}),
                alpha = Trama({0x21, 0x20, 0x70, 0x09, 0x04});
    // Each row gives the slots after the timer, after the stop and after the restart. An empty
    // entry is checked too: it proves that nothing was left further down the list.
    const Caso casi[] = {
        {false, {a1, dc, {}}, {a1, {}, {}}, {a1, df, {}}},
        {true, {a1, alpha, dc, {}}, {a1, alpha, {}, {}}, {a1, alpha, df, {}}},
    };
    for (const auto& c : casi) {
        prova::ListaCiclica() = {};
        prova::ListaCiclica().Messaggio[0] = a1;
        if (c.alpha)
            prova::ListaCiclica().Messaggio[1] = alpha;
        StatoOBD = FaseOBD::AttesaStato;
        RichiestaDCInCiclo = -1;
        // While a changeover is pending the tick must leave the cycle as it is; the same tick puts
        // 21 DC in once the request is cleared.
        ChiedoCommutazione();
        TickRichiestaOBD();
        EXPECT_EQ(prova::ListaCiclica().Messaggio[1], c.alpha ? alpha : Bytes{}); // a changeover write pending
        AzzeroRichiestaCommutazione();
        TickRichiestaOBD();
        for (std::size_t i = 0; i < c.dopoTimer.size(); ++i)
            EXPECT_EQ(prova::ListaCiclica().Messaggio[i], c.dopoTimer[i]) << i;
        EXPECT_EQ(RichiestaDCInCiclo, 1);
        // The stop and restart of the value requests, from the value phase.
        prova::ListaCiclica().Messaggio[c.alpha ? 2 : 1] = df;
        // The return value is the new state of the block: true takes 21 DF out of its slot, false
        // puts it back in the same place, after any alpha frame.
        BloccoOBD = false;
        EXPECT_TRUE(CommutoBloccoOBD());
        for (std::size_t i = 0; i < c.dopoBlocco.size(); ++i)
            EXPECT_EQ(prova::ListaCiclica().Messaggio[i], c.dopoBlocco[i]) << i;
        EXPECT_FALSE(CommutoBloccoOBD());
        for (std::size_t i = 0; i < c.dopoSblocco.size(); ++i)
            EXPECT_EQ(prova::ListaCiclica().Messaggio[i], c.dopoSblocco[i]) << i;
        EXPECT_EQ(prova::ListaCiclica().Indice, 0);
    }
    // The list is global, so it is emptied for the tests that follow.
    prova::ListaCiclica() = {};
}

namespace {

// The settings page's bench: an ECU with type 16, option 0 and the list 0C, 05, next to a map
// image whose records are all zero. Since ECU and image differ, a record still at 0 after an exit
// shows that nothing was saved. A test may change car between construction and apro.
struct BancoParOBD : BancoOBD {
    VistaParRegistrata vista;
    BancoParOBD()
    {
        // An ASSERT cannot be used in a constructor, because it returns a value-less result; hence
        // EXPECT.
        EXPECT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
        car.tipoImpostato = 16;
        car.opzione = 0;
        car.supporto({0x05, 0x0C, 0x0F});
        car.elenco = {0x0C, 0x05};
    }
    void apro()
    {
        AvvioParOBD();
        prova::Stato().PossoInviare = true;
        // Waits for three things: the view refreshed, no request pending and the read list run to
        // its end. A failure leaves only apro, and the calling test goes on.
        ASSERT_TRUE(finoA([this] { return vista.aggiornamenti > 0 && CodiceRichiesta == -1 && IndiceLista(Lista::Lettura) == -1; }));
    }
    // A record that cannot be read becomes -99999, which no test here expects, so it cannot pass
    // for a stored zero.
    double record(int n) { return LeggoRecordMappa(PercorsoImmagineMappa(), n).value_or(-99999); }
};

} // namespace

// Covers the normal path: read, change the type at once on the ECU, then leave and confirm. The
// confirmed exit sends type and list again and copies them to the map image.
TEST(RelayParOBD, LetturaCambioDiTipoESalvataggio)
{
    BancoParOBD b;
    b.apro();
    EXPECT_EQ(b.car.richieste.at(0), (Bytes{0x21, 0xE0}));
    EXPECT_EQ(TipoComOBD.ValoreLetto, 16);
    EXPECT_EQ(ElencoPIDLetti.Numero, 2);
    // The type is shown by its place in the choice and not by its value: place 1 is type 16, and
    // place 2, chosen below, writes 15.
    EXPECT_EQ(VideataParOBD.indiceTipo, 1);
    EXPECT_TRUE(VideataParOBD.elenchiAbilitati);
    EXPECT_EQ(VideataParOBD.pidRichiesti, (QStringList{LeggoTestoLingua("PARAMETRIOBD", "0C.NOME"), LeggoTestoLingua("PARAMETRIOBD", "05.NOME")}));
    EXPECT_EQ(prova::ListaCiclica().Messaggio[0], Trama({0x3E}));

    const int aggiornamenti = b.vista.aggiornamenti;
    SceltaTipoComOBD(2);
    // The counter taken before the choice tells the refresh after the new reading from the one
    // made on opening.
    ASSERT_TRUE(b.finoA([&] { return b.vista.aggiornamenti > aggiornamenti && CodiceRichiesta == -1; }));
    EXPECT_EQ(b.car.tipoImpostato, 15);
    EXPECT_EQ(b.conta({0x21, 0xDE}), 2); // list and status read again after the write
    EXPECT_EQ(b.conta({0x21, 0xDC}), 2);
    EXPECT_TRUE(b.vista.segnalazioni.contains(LeggoTestoLingua("T_ParOBD", "SEGNALAZIONE.0")));

    b.finestra.risposte = {EsitoSi};
    // The exit returns as soon as the writes are queued; the view closes later, when the loop has
    // carried them out.
    EXPECT_EQ(EsciParOBD(), EsitoUscitaOBD::Scritture);
    ASSERT_TRUE(b.finoA([&] { return b.vista.chiusure == 1; }));
    ASSERT_EQ(b.finestra.messaggi.size(), 1u);
    EXPECT_EQ(b.finestra.messaggi[0].testo, LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_55"));
    const auto& s = b.car.scritture;
    ASSERT_GE(s.size(), 3u);
    // The last two writes are the exit's own, type first and list second; what stands before them
    // belongs to the change of type.
    EXPECT_EQ(s[s.size() - 2], (Bytes{0x3B, 0xE0, 15, 0}));
    EXPECT_EQ(s.back(), ScritturaDE({0x0C, 0x05}));
    EXPECT_EQ(b.record(recordmappa::TipoComunicazioneOBD), 15);
    EXPECT_EQ(b.record(recordmappa::NumeroPIDOBD), 2);
    EXPECT_EQ(b.record(recordmappa::PIDOBD), 0x0C);
    EXPECT_EQ(b.record(recordmappa::OpzioneOBD), 0);
    EXPECT_EQ(CodiceRichiesta, -1);
}

// Answering No still writes to the ECU: type, option and list as they were read, which undoes
// anything sent meanwhile.
TEST(RelayParOBD, UscitaConNoRiscriveIValoriLetti)
{
    BancoParOBD b;
    b.apro();
    ImpostoMemory6(true);
    ApplicoElencoDefault(); // the default list is empty here
    b.finestra.risposte = {EsitoNo};
    EXPECT_EQ(EsciParOBD(), EsitoUscitaOBD::Scritture);
    ASSERT_TRUE(b.finoA([&] { return b.vista.chiusure == 1; }));
    const auto& s = b.car.scritture;
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], (Bytes{0x3B, 0xE0, 16, 0}));
    EXPECT_EQ(s[1], ScritturaDE({0x0C, 0x05}));
    EXPECT_EQ(b.record(recordmappa::OpzioneOBD), 0);
    // The ECU has type 16, yet the image keeps its initial 0: the No leaves the file alone.
    EXPECT_EQ(b.record(recordmappa::TipoComunicazioneOBD), 0);
}

// Without changes no question is put, but type and list as read are sent all the same before
// closing.
TEST(RelayParOBD, UscitaSenzaModificheNonChiedeENonSalva)
{
    BancoParOBD b;
    b.apro();
    EXPECT_EQ(EsciParOBD(), EsitoUscitaOBD::Scritture);
    ASSERT_TRUE(b.finoA([&] { return b.vista.chiusure == 1; }));
    EXPECT_TRUE(b.finestra.messaggi.empty());
    EXPECT_EQ(b.car.scritture, (std::vector<Bytes>{{0x3B, 0xE0, 16, 0}, ScritturaDE({0x0C, 0x05})}));
}

// Type 7 is none of the known ones, so it reads as -1 with no entry selected. A changed page
// cannot be left in that state; an unchanged one can, and the ECU gets its 7 back, not the -1.
TEST(RelayParOBD, TipoLettoFuoriValoriBloccaLUscitaConModificheERitornaComeLetto)
{
    BancoParOBD b;
    b.car.tipoImpostato = 7;
    b.apro();
    EXPECT_EQ(TipoComOBD.ValoreLetto, -1);
    EXPECT_EQ(VideataParOBD.indiceTipo, -1);
    ImpostoMemory6(true);
    EsitoControlloOBD controllo{};
    EXPECT_EQ(EsciParOBD(&controllo), EsitoUscitaOBD::Resta);
    EXPECT_EQ(controllo, EsitoControlloOBD::TipoNonValido);
    ImpostoMemory6(false);
    EXPECT_EQ(EsciParOBD(), EsitoUscitaOBD::Scritture);
    ASSERT_TRUE(b.finoA([&] { return b.vista.chiusure == 1; }));
    EXPECT_EQ(b.car.scritture.at(0), (Bytes{0x3B, 0xE0, 7, 0}));
}

TEST(RelayParOBD, ElencoAnnunciatoPiuLungoDeiByteNonFermaIlCollegamento)
{
    BancoParOBD b;
    // The reply announces 20 PIDs but carries three. The reading must stop at the bytes received,
    // leave the fourth slot at zero and go on to 21 DC.
    b.car.sostituzioni[0xDE] = {0x61, 0xDE, 20, 0x0C, 0x05, 0x0F};
    b.apro();
    EXPECT_EQ(ElencoPIDLetti.Numero, 3);
    EXPECT_EQ(ElencoPIDLetti.PID[2], 0x0F);
    EXPECT_EQ(ElencoPIDLetti.PID[3], 0);
    EXPECT_EQ(b.conta({0x21, 0xDC}), 1);
    EXPECT_TRUE(CollegamentoAttivo());
    EXPECT_EQ(VideataParOBD.pidRichiesti.size(), 3);
}

// Reading the special PIDs means replacing the ECU's list for a while. The test checks that the
// list 0C, 05 is written back afterwards and that the ECU ends with it.
TEST(RelayParOBD, PIDSpecialiPoiLElencoDellECUGliVieneRestituito)
{
    BancoParOBD b;
    b.car.supporto({0x4F, 0x1D, 0x26});
    b.car.valori = {{0x4F, {3, 0, 0, 30}}, {0x1D, {0x04}}};
    AvvioParOBD();
    prova::Stato().PossoInviare = true;
    // apro is not used here, because the page counts as finished only after the second list write,
    // the one that restores.
    ASSERT_TRUE(b.finoA([&] { return b.scrittureDE().size() == 2 && CodiceRichiesta == -1; }));
    EXPECT_EQ(b.scrittureDE()[0], ScritturaDE({0x4F, 0x1D}));
    EXPECT_EQ(b.scrittureDE()[1], ScritturaDE({0x0C, 0x05}));
    EXPECT_EQ(b.car.elenco, (std::vector<std::uint8_t>{0x0C, 0x05}));
    // The first byte of the reply to 4F, here 3, becomes the maximum ratio.
    EXPECT_EQ(RapportoMassimo, 3.0);
    EXPECT_EQ(TabellaCanaliOBD[17].PID, 0x26);
    EXPECT_EQ(prova::ListaCiclica().Messaggio[0], Trama({0x3E}));
    EXPECT_GT(b.vista.aggiornamenti, 0);
}

// Tries the three buttons in turn on one bench: back drops the changes without a question, exit
// asks and may be refused, forward saves and writes like a confirmed exit.
TEST(RelayParOBD, PulsantiDellaProceduraGuidata)
{
    BancoParOBD b;
    StatoProceduraGuidata.ProceduraGuidata = true;
    StatoProceduraGuidata.PassoCorrente = 4;
    b.apro();
    ImpostoMemory6(true);
    IndietroParOBD(); // back: nothing written, nothing saved
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 3);
    EXPECT_FALSE(StatoProceduraGuidata.AvantiGuidato);
    EXPECT_EQ(b.vista.chiusure, 1);
    // Writes would go out only as the loop turns, so a second is let pass before checking that
    // there are none.
    b.loop.advance(1000);
    EXPECT_TRUE(b.car.scritture.empty());

    // The answers are used in order: the No keeps the guided procedure running, the Yes ends it.
    b.finestra.risposte = {EsitoNo, EsitoSi};
    EXPECT_FALSE(EsciGuidataParOBD());
    EXPECT_TRUE(StatoProceduraGuidata.ProceduraGuidata);
    EXPECT_TRUE(EsciGuidataParOBD());
    EXPECT_FALSE(StatoProceduraGuidata.ProceduraGuidata);
    EXPECT_EQ(b.finestra.messaggi.at(0).testo, LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_54"));
    EXPECT_EQ(b.finestra.messaggi.at(0).stile, 36);

    StatoProceduraGuidata.ProceduraGuidata = true;
    b.finestra.risposte = {EsitoSi};
    EXPECT_EQ(AvantiParOBD(), EsitoUscitaOBD::Scritture);
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 5);
    ASSERT_TRUE(b.finoA([&] { return b.vista.chiusure == 3; }));
    EXPECT_EQ(b.car.scritture.at(0), (Bytes{0x3B, 0xE0, 16, 1}));
    EXPECT_EQ(b.car.scritture.at(1), ScritturaDE({0x0C, 0x05, 0x01})); // Memory 6 adds PID 01
    EXPECT_EQ(b.record(recordmappa::OpzioneOBD), 1);
    // The procedure's state is global and outlives the bench, so it is reset for the tests that
    // follow.
    AzzeroProceduraGuidata();
}

// With the link down the exit does not wait for writes that could not be answered: it closes
// within the call, ends the guided procedure and leaves ECU and image untouched, even though the
// option was changed.
TEST(RelayParOBD, CollegamentoCadutoChiudeSenzaScrivere)
{
    BancoParOBD b;
    b.apro();
    StatoProceduraGuidata.ProceduraGuidata = true;
    ImpostoMemory6(true);
    prova::Stato().CollegamentoAttivo = false;
    EXPECT_EQ(EsciParOBD(), EsitoUscitaOBD::Chiusa);
    EXPECT_FALSE(StatoProceduraGuidata.ProceduraGuidata);
    EXPECT_EQ(b.vista.chiusure, 1);
    EXPECT_TRUE(b.car.scritture.empty());
    EXPECT_EQ(b.record(recordmappa::OpzioneOBD), 0);
    AzzeroProceduraGuidata();
}

TEST(RelayParOBD, SensoreAcquaSenzaComunicazioneRifiutaLUscita)
{
    BancoParOBD b;
    b.car.tipoImpostato = 0;
    // Must follow the bench's constructor, which has just filled the image with zeros and would
    // wipe this record.
    EXPECT_TRUE(ScrivoRecordMappa(PercorsoImmagineMappa(), recordmappa::ConfigurazioneSensori, TestoRecordMappa(0x41)));
    b.apro();
    ImpostoMemory6(true);
    EXPECT_EQ(EsciParOBD(), EsitoUscitaOBD::Resta);
    EXPECT_EQ(b.vista.segnalazioni.last(), LeggoTestoLingua("T_ParOBD", "SEGNALAZIONE.1"));
    EXPECT_TRUE(b.finestra.messaggi.empty());
}

namespace {

// A 5 ms timer of the loop: the longest it went without running is the
// longest the loop stood still (a wait inside a handler).
struct SondaDelCiclo {
    VirtualLoop& loop;
    std::unique_ptr<Timer> timer = loop.createTimer();
    // Starts at the present time, so the first gap is measured from the probe's creation. The
    // members above must come first, since each initialiser uses loop.
    std::int64_t ultimo = loop.monotonicMicros();
    std::int64_t massimo = 0;
    explicit SondaDelCiclo(VirtualLoop& l) : loop(l)
    {
        timer->setInterval(5);
        // The handler keeps the address of this object, so the probe must not be moved while its
        // timer is running.
        timer->setHandler([this] {
            const std::int64_t ora = loop.monotonicMicros();
            massimo = std::max(massimo, ora - ultimo);
            ultimo = ora;
        });
        timer->setEnabled(true);
    }
};

// The gaps, in microseconds, between the end of the ECU's reply and the first
// byte of the tester's next frame, for the frames whose data begin with dati.
std::vector<std::int64_t> PauseDavantiA(const SimulatedLine& line, const Bytes& dati)
{
    std::vector<std::int64_t> pause;
    const auto& w = line.wire();
    // A frame starts where a tester byte follows an ECU byte; starting from 1 keeps w[i - 1]
    // valid. Tester frames that follow one another with no reply between them are not counted.
    for (std::size_t i = 1; i + 4 < w.size(); ++i) {
        if (!w[i].fromTester || w[i - 1].fromTester)
            continue;
        Bytes inizio;
        // The data begin three bytes into the frame. A frame that is cut short gives fewer bytes
        // and simply fails the comparison.
        for (std::size_t k = i + 3; k < i + 3 + dati.size() && k < w.size() && w[k].fromTester; ++k)
            inizio.push_back(w[k].byte);
        if (inizio == dati)
            pause.push_back(w[i].atMicros - w[i - 1].atMicros);
    }
    return pause;
}

} // namespace

// The pause P3 between the entries of a page's reads is a step of the loop:
// the loop turns through it, and the next request still goes after it.
TEST(RelayOBD, IlP3FraLeLettureNonFermaIlCiclo)
{
    struct Caso {
        const char* nome;
        std::function<void(BancoOBD&)> avvio;
        std::function<bool()> finito;
        Bytes dopoP3; // a request that follows a reply by P3
    };
    const Caso casi[] = {
        {"OBD settings", [](BancoOBD& b) { AvvioParOBD(); b.avvioLettura(); },
         [] { return VideataParOBD.elenchiAbilitati && CodiceRichiesta == -1 && IndiceLista(Lista::Lettura) == -1; }, {0x21, 0xDE}},
        {"live page", [](BancoOBD& b) { AvvioLive(b); }, [] { return StatoOBD == FaseOBD::Valori; }, {0x21, 0xDC}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoOBD b;
        VistaLiveRegistrata vista;
        b.car.tipoImpostato = 16;
        b.car.supporto({0x05, 0x0C, 0x0F});
        b.car.elenco = {0x0C, 0x05};
        b.car.valori = {{0x0C, {0x1A, 0xF8}}, {0x05, {0x50}}};
        // 0.05 s is the 50000 microseconds expected below, far longer than the probe's 5 ms, so a
        // wait inside a handler would show up clearly.
        ImpostoPausaMessaggi(0.05f);
        SondaDelCiclo sonda(b.loop);
        bool inPausa = false;
        c.avvio(b);
        ASSERT_TRUE(b.finoA([&] {
            // The pause is a passing state, so it is latched at each turn; looked at only at the
            // end it would already be over.
            inPausa = inPausa || PausaInCorso();
            return c.finito();
        }));
        EXPECT_TRUE(inPausa);
        // The probe should run every 5000 microseconds; the limit leaves 1000 to spare, while a
        // blocking P3 would give a gap of about 50000.
        EXPECT_LE(sonda.massimo, 6000) << "the loop stood still";
        const auto pause = PauseDavantiA(b.line, c.dopoP3);
        ASSERT_FALSE(pause.empty());
        // P3, and the one byte time of the frame's first byte
        EXPECT_GE(pause.front(), 50000);
        EXPECT_LE(pause.front(), 50000 + SimulatedLine::byteMicros(int(prova::Stato().VelocitaLavoro)) + 100);
    }
}

// Presence comes from the ECU's support bitmap and use from Visualizzato. The first menu needs
// presence alone, the panel's rows need use, and the charts need use and a channel that can be
// drawn.
TEST(PannelloOBD, MenuERigheDaiCanaliPresentiEInUso)
{
    CartellaOBD c;
    bool abilitato = true;
    VociMenuVisualizzabiliOBD(abilitato);
    EXPECT_FALSE(abilitato); // nothing present yet
    ApplicoBitmapSupporto(RispostaDC({0x01, 0x03, 0x0C, 0x05, 0x22, 0x0A}));
    EXPECT_EQ(TabellaCanaliOBD[7].Formato, QStringLiteral("#0.0"));
    CaricoTestiCanaliOBD(); // the texts' reload gives the channel its own format back
    for (int ch : {0, 9, 53, 7})
        TabellaCanaliOBD[std::size_t(ch)].Visualizzato = -1;
    // Channel 2, PID 05, is present but not in use: it appears in this menu and is missing from
    // the charts and the rows below.
    const auto menu = VociMenuVisualizzabiliOBD(abilitato);
    EXPECT_TRUE(abilitato);
    for (int ch = 0; ch < NumeroCanaliOBD; ++ch)
        EXPECT_EQ(menu[std::size_t(ch)].visibile, ch == 0 || ch == 2 || ch == 7 || ch == 9 || ch == 53) << ch;
    EXPECT_EQ(TabellaCanaliOBD[7].PID, 0x22); // 0x22 before 0x0A
    EXPECT_EQ(FattorePressioneCarburante, 0.079);
    EXPECT_EQ(TabellaCanaliOBD[7].Formato, QStringLiteral("#0"));

    const auto grafici = VociMenuGraficabiliOBD(true);
    for (int ch = 0; ch < NumeroCanaliOBD; ++ch)
        EXPECT_EQ(grafici[std::size_t(ch)].visibile, ch == 7 || ch == 9) << ch; // 0 and 53 are never charted
    for (const auto& v : VociMenuGraficabiliOBD(false))
        EXPECT_FALSE(v.visibile);

    // Rows go by channel number, 0, 7, 9, 53, whatever order the channels were switched on in. The
    // unit in brackets is added for channel 9, while channel 0 has the name alone.
    const auto righe = RighePannelloOBD();
    ASSERT_EQ(righe.size(), 4u);
    EXPECT_EQ(righe[0].canale, 0);
    EXPECT_EQ(righe[2].canale, 9);
    EXPECT_EQ(righe[2].etichetta, LeggoTestoLingua("PARAMETRIOBD", "0C.NOME") + " [" + LeggoTestoLingua("PARAMETRIOBD", "0C.UM") + "]");
    EXPECT_EQ(righe[0].etichetta, LeggoTestoLingua("PARAMETRIOBD", "03.NOME"));

    // Channel 0 shows the text of the first status bit set; no bit keeps the label.
    TabellaCanaliOBD[0].Valore = QStringLiteral("       6");
    // 6 is 110 in binary: bit 0 is clear, so bit 1 gives the text and bit 2 is ignored.
    EXPECT_EQ(ValoreMostrato(0).testo, LeggoTestoLingua("STATOBANCATA", "STATO.1"));
    TabellaCanaliOBD[0].Valore = QStringLiteral("       0");
    EXPECT_TRUE(ValoreMostrato(0).invariato);
    TabellaCanaliOBD[53].Valore = QStringLiteral("       3");
    EXPECT_EQ(ValoreMostrato(53).testo, QStringLiteral("3"));
    // 3 has no 0x80 in it, unlike the 0x85 of the first live test, so the number is shown without
    // the orange.
    EXPECT_FALSE(ValoreMostrato(53).arancio);
    TabellaCanaliOBD[53].Valore = ValoreVuotoOBD;
    EXPECT_EQ(ValoreMostrato(53).testo, ValoreVuotoOBD);
}
