/*
 * Drives the fault-code page through whole user actions and checks the requests sent, the order
 * they went in and what the view ended up showing. The cases cover the first read, changing row,
 * reading again, clearing, the diagnosis lock, lost or refused replies, closing during a request,
 * editions and focus. Many start from PaginaAperta, where three faults have already been read, and
 * clear the wire records so that just the action under test is counted. An action only starts a
 * chain of requests, so a test has to let virtual time run, with fine(), runUntil or advance,
 * before it checks the outcome. Link and page state are global, and the bench resets them between
 * cases.
 */
#include "faults_bench.h"
#include "link/core/prova.h"

#include "ident/ecu_name.h"
#include "link/status.h"
#include "shell/questions.h"

using namespace gasecu;
using namespace gasecu::test;

namespace {

using C = ControlloErrori;

// These are complete request payloads, compared byte for byte with what went out on the wire.
const Bytes C5{0x21, 0xC5};
const Bytes Lista{0x18, 0x00, 0xFF, 0x00};
const Bytes Cancella{0x14, 0xFF, 0x00};

// The code goes high byte first: 0x0123 becomes 17 01 23.
Bytes contestoDi(std::uint16_t codice) { return {0x17, std::uint8_t(codice >> 8), std::uint8_t(codice & 0xFF)}; }

// The page opened on an ECU with the three faults, its first read done.
struct PaginaAperta : BancoErrori {
    // The faults are stored before the page opens, because opening it starts the first read.
    explicit PaginaAperta(const std::string& modello = "QKS", const QString& edizione = QString())
        : BancoErrori(modello, edizione)
    {
        guasti.set(TreGuasti());
        apro();
        EXPECT_TRUE(fine());
    }
};

TEST(PaginaErrori, TreCodiciConNomeTipoStatoColoreEIlPrimoContesto)
{
    PaginaAperta b;
    // The context of the first code is asked for without any user action, as the end of the
    // opening chain.
    EXPECT_EQ(b.richiesteDiagnosi(), (std::vector<Bytes>{C5, Lista, contestoDi(0x0123)}));
    // Colours keep red in the lowest byte and blue in the highest, so 0x00FFFF is yellow and
    // 0x0000FF is red.
    constexpr std::uint32_t giallo = 0x00FFFF, bianco = 0xFFFFFF, rosso = 0x0000FF;
    const struct {
        const char *codice, *nome, *tipo, *stato;
        std::uint32_t colore;
    } attese[] = {
        {"P0123", "Throttle position sensor signal high", "ERRORE_2", "STATO_1", giallo},
        {"P1700", "Gas level sensor out of range", "ERRORE_2", "STATO_NESSUNO", bianco}, // no state bit: said in words
        {"U0100", "No communication with the petrol ECU", "ERRORE_0", "STATO_9", rosso},
    };
    ASSERT_EQ(b.vista.righe.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const RigaErrore& r = b.vista.righe[i];
        const auto& a = attese[i];
        EXPECT_EQ(r.codice, QString::fromLatin1(a.codice));
        EXPECT_EQ(r.nome, QString::fromLatin1(a.nome));
        EXPECT_EQ(r.tipo, b.dfg("ERRORE_DISPOSITIVO", a.tipo));
        EXPECT_EQ(r.stato, b.dfg("ERRORE_DISPOSITIVO", a.stato));
        EXPECT_FALSE(r.stato.isEmpty()) << a.codice;
        EXPECT_EQ(r.sfondoStato, a.colore) << a.codice;
        EXPECT_EQ(r.testoStato, 0x000000u);
    }
    EXPECT_EQ(b.vista.numeroErrori, QStringLiteral("3"));
    // Grid rows count from 1 because row 0 is the header, so row 1 is righe[0].
    EXPECT_EQ(b.vista.rigaSelezionata, 1);
    const QString inizio = QStringLiteral("- P0123 -\r\n");
    // A null unit leaves out the brackets, as for the plain number on the last line.
    auto riga = [&b](const char* nome, const char* unita, const char* valore) {
        return b.dfg("Diagnostica", nome) + (unita ? QStringLiteral(" [") + b.dfg("Diagnostica", unita) + QLatin1Char(']') : QString())
            + QStringLiteral(" : ") + QLatin1String(valore);
    };
    // Traced from the stored bytes 10 20 45 3C 50 64 07: 16 x 20 and 32 x 10 both give 320; the
    // low six bits of 0x45 are 5, and 5 x 3 - 50 = -35; 60 x 30 = 1800; 80 and 100 times 0.256
    // give 20.48 and 25.60. The top two bits of 0x45 are 01 and choose ALIMENTAZIONE.1, and the
    // last byte is shown as it is.
    const QString atteso = inizio
                  + QStringList{riga("CONTESTO.0", "MISURA.0", "320"), riga("CONTESTO.1", "MISURA.0", "320"),
                                riga("CONTESTO.7", "MISURA.3", "-35"), riga("CONTESTO.4", "MISURA.5", "1800"),
                                riga("CONTESTO.5", "MISURA.4", "20.48"), riga("CONTESTO.6", "MISURA.4", "25.60"),
                                b.dfg("Diagnostica", "CONTESTO.8") + QStringLiteral(" : ") + b.dfg("Diagnostica", "ALIMENTAZIONE.1"),
                                riga("CONTESTO.9", nullptr, "7")}
                        .join(QStringLiteral("\r\n"));
    EXPECT_EQ(b.vista.contesto, atteso);
    // Status 0x24 gives type 2, hence the DESCRIZIONE2 keys. The XXX in the text is replaced by
    // the product description read from the ECU, and each line, the last included, ends with a
    // line break.
    EXPECT_EQ(b.vista.guida, inizio + b.dfg("P0123", "DESCRIZIONE2_1") + QStringLiteral("\r\n")
                                 + b.dfg("P0123", "DESCRIZIONE2_2").replace(QStringLiteral("XXX"),
                                                                            ConfigurazioneCentralina.DescrizioneProdotto)
                                 + QStringLiteral("\r\n"));
    EXPECT_TRUE(b.vista.pagina);
    for (C c : {C::Griglia, C::Rileggi, C::MemErrori, C::Cancella, C::Esci, C::BloccoDiagnosi})
        EXPECT_TRUE(b.vista.abilitato(c)) << int(c);
    EXPECT_EQ(b.vista.fuochi, 1);

    // Another row: its context alone, through the send timer.
    b.line.clearRecords();
    // Row 3 is the third fault, 0xC100. Neither C5 nor the list is asked for again, and the guide
    // shows just its heading because this code has no description for its type.
    Diagnostica().cambioCella(3);
    EXPECT_TRUE(b.fine());
    EXPECT_EQ(b.richiesteDiagnosi(), (std::vector<Bytes>{contestoDi(0xC100)}));
    EXPECT_TRUE(b.vista.contesto.startsWith(QStringLiteral("- U0100 -\r\n")));
    EXPECT_EQ(b.vista.guida, QStringLiteral("- U0100 -\r\n"));
}

TEST(PaginaErrori, CodiciAnnunciatiPiuDiQuelliPortati)
{
    BancoErrori b;
    b.guasti.set(TreGuasti());
    // The second set replaces the first, leaving two faults. The reply then announces five while
    // carrying two.
    b.guasti.set({TreGuasti()[0], TreGuasti()[1]});
    b.guasti.announcedCount = 5;
    b.apro();
    ASSERT_TRUE(b.fine());
    ASSERT_EQ(b.vista.righe.size(), 2u);
    EXPECT_EQ(b.vista.righe[1].codice, QStringLiteral("P1700"));
    // The number shown comes from the announced count, while the rows come from the codes actually
    // carried.
    EXPECT_EQ(b.vista.numeroErrori, QStringLiteral("5"));
    EXPECT_TRUE(ListaErrori[2].vuoto());
}

TEST(PaginaErrori, NessunCodice)
{
    BancoErrori b;
    b.apro();
    ASSERT_TRUE(b.fine());
    // With no code there is no first row, so the chain stops after the list and no context is
    // asked for.
    EXPECT_EQ(b.richiesteDiagnosi(), (std::vector<Bytes>{C5, Lista}));
    EXPECT_TRUE(b.vista.righe.empty());
    EXPECT_EQ(b.vista.numeroErrori, QStringLiteral("0"));
    EXPECT_TRUE(b.vista.pagina);
    // A grid with its header row only asks nothing.
    Diagnostica().cambioCella(1);
    Diagnostica().focoGriglia(0);
    EXPECT_TRUE(prova::RichiestaSingola().Messaggio.empty());
}

TEST(PaginaErrori, CancellazioneDopoLaConferma)
{
    const struct {
        const char* nome;
        int risposta;
        bool collegato;
        bool inviata;
    } casi[] = {
        {"yes", EsitoSi, true, true},
        {"no", EsitoNo, true, false},
        {"link down", EsitoSi, false, false},
    };
    for (const auto& c : casi) {
        PaginaAperta b;
        b.line.clearRecords();
        b.finestra.risposte = {c.risposta};
        // The flag is set directly, so the link counts as down without any traffic being lost.
        prova::Stato().CollegamentoAttivo = c.collegato;
        Diagnostica().cancello();
        // A fixed second is used instead of fine(), which could not succeed in the case where the
        // link is down.
        b.loop.advance(1000);
        EXPECT_EQ(b.conta(Cancella), c.inviata ? 1 : 0) << c.nome;
        // With the link down the user is not even asked, so the prepared answer stays unused.
        EXPECT_EQ(b.finestra.messaggi.size(), c.collegato ? 1u : 0u) << c.nome;
        if (c.collegato) {
            // names the ECU, and Return answers No
            EXPECT_EQ(b.finestra.messaggi[0].testo,
                      b.lfg("SEGNALAZIONI", "CANCELLO_ERRORI_CENTRALINA").replace("XXX", NomeMostratoCentralina()));
            EXPECT_EQ(b.finestra.messaggi[0].stile, 36);
            EXPECT_EQ(EsitoInvio(b.finestra.messaggi[0].stile, b.finestra.messaggi[0].tastoPredefinito), EsitoNo);
        }
        EXPECT_EQ(b.vista.righe.empty(), c.inviata) << c.nome;
        // a clear taken: the ECU holds none; one not sent keeps the count read
        EXPECT_EQ(b.vista.numeroErrori, c.inviata ? QStringLiteral("0") : QStringLiteral("3")) << c.nome;
        // An empty list leaves nothing to clear, so the button goes off with the rows. A clear
        // that was not sent leaves it on.
        EXPECT_EQ(b.vista.abilitato(C::Cancella), !c.inviata) << c.nome;
        if (c.inviata) {
            EXPECT_TRUE(b.guasti.faults().empty());
            EXPECT_EQ(CodiceRichiesta, -1);
            EXPECT_TRUE(b.vista.pagina);
            EXPECT_FALSE(DiagnosiBloccata);
        }
    }
}

TEST(PaginaErrori, BloccoDiagnosiInOrdineConP3)
{
    PaginaAperta b;
    b.line.clearRecords();
    b.finestra.risposte = {EsitoSi}; // the lock clears the codes: it asks first
    Diagnostica().bloccoDiagnosi();
    // Waits for the lock itself and not for fine(), since the point to check is the one where the
    // whole sequence has taken effect.
    ASSERT_TRUE(b.loop.runUntil([] { return DiagnosiBloccata && CodiceRichiesta == -1; }, 5000));
    const auto r = b.richiesteDiagnosi();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], Lista);
    EXPECT_EQ(r[1], (Bytes{0x27, 0x01}));
    // The second access step carries four bytes after 27 02. Their number is checked here, not
    // their values.
    ASSERT_EQ(r[2].size(), 6u);
    EXPECT_EQ(r[2][0], 0x27);
    EXPECT_EQ(r[2][1], 0x02);
    EXPECT_EQ(r[3], Cancella);
    // Each step leaves after the pause that follows the ECU's answer to the one before.
    const auto trame = b.trame();
    int passi = 0;
    // Starts at 1 because each step is compared with the frame before it. The list request is not
    // a counted step, so three remain: 27 01, 27 02 and the clear.
    for (std::size_t i = 1; i < trame.size(); ++i) {
        if (!trame[i].tester || (trame[i].dati[0] != 0x27 && trame[i].dati[0] != 0x14))
            continue;
        // If the tester had sent two frames in a row, the gap below would not be measured from an
        // answer.
        ASSERT_FALSE(trame[i - 1].tester);
        // Both times are those of a last byte, so the gap includes sending the request itself and
        // 30,000 microseconds is a lower bound.
        EXPECT_GE(trame[i].fine - trame[i - 1].fine, 30'000) << "step " << passi;
        ++passi;
    }
    EXPECT_EQ(passi, 3);
    EXPECT_TRUE(b.vista.righe.empty());
    EXPECT_FALSE(b.vista.abilitato(C::BloccoDiagnosi));
    EXPECT_EQ(b.finestra.testoStato(FinestraPrincipale::Campo::SegnalazioneDiagnosi),
              b.lfg("MDISEQF", "SEGNALAZIONEDIAGNOSI.3"));
    // The ECU's count now reads 255 and the read chain is not restarted by a time-out.
    ASSERT_TRUE(b.loop.runUntil([] { return ConteggioErrori == 255; }, 3000));
    // A code of -1 marks the first place of the read list as free: nothing is waiting to be
    // started again.
    EXPECT_EQ(VoceInLista(Lista::Lettura, 0).Codice, -1);
    // Rileggi still reads the list.
    b.line.clearRecords();
    // The button still works under the lock, but this time no context request follows the list.
    Diagnostica().rileggo();
    EXPECT_TRUE(b.fine());
    EXPECT_EQ(b.richiesteDiagnosi(), (std::vector<Bytes>{Lista}));
}

// Read again, once and twice: each asks for the list once (C5 is read at
// entry only), then the first code's context.
TEST(PaginaErrori, RileggiChiedeLaListaUnaVolta)
{
    PaginaAperta b;
    for (int volta = 1; volta <= 2; ++volta) {
        SCOPED_TRACE(volta);
        b.line.clearRecords();
        Diagnostica().rileggo();
        ASSERT_TRUE(b.fine());
        // Two more seconds would bring out a repeated request that starts only after the chain
        // looks finished.
        b.loop.advance(2000);
        EXPECT_EQ(b.richiesteDiagnosi(), (std::vector<Bytes>{Lista, contestoDi(0x0123)}));
        EXPECT_EQ(b.vista.righe.size(), 3u);
    }
}

TEST(PaginaErrori, AccessoRifiutatoFermaIlBlocco)
{
    PaginaAperta b;
    b.line.clearRecords();
    // The refusal comes at the first access step, so neither the second step nor the clear may go
    // out. That is why the three rows are still there at the end.
    b.sicurezza->refusals[0x27] = {0x22};
    b.finestra.risposte = {EsitoSi};
    Diagnostica().bloccoDiagnosi();
    ASSERT_TRUE(b.fine());
    // Another second shows that the refused chain does not resume by itself.
    b.loop.advance(1000);
    EXPECT_EQ(b.richiesteDiagnosi(), (std::vector<Bytes>{Lista, Bytes{0x27, 0x01}}));
    // the question, then the refusal
    ASSERT_EQ(b.finestra.messaggi.size(), 2u);
    EXPECT_EQ(b.finestra.messaggi[1].testo, b.lfg("SEGNALAZIONI", "SEGNALAZIONE_95"));
    EXPECT_EQ(b.finestra.messaggi[1].stile, 48);
    EXPECT_TRUE(b.vista.pagina);
    EXPECT_FALSE(DiagnosiBloccata);
    EXPECT_EQ(b.vista.righe.size(), 3u);
}

TEST(PaginaErrori, RispostaPersaRiconnetteERileggeTutto)
{
    PaginaAperta b;
    b.line.clearRecords();
    // One context reply is withheld. The list is answered, so the loss falls in the middle of the
    // chain and the time-out has to bring the link down.
    b.guasti.silentContextReplies = 1;
    Diagnostica().rileggo(); // the list again, with the first context in the same chain
    ASSERT_TRUE(b.loop.runUntil([] { return !CollegamentoAttivo(); }, 5000));
    // While the link is down the page stays enabled and can be left, but nothing that needs the
    // ECU may be started.
    EXPECT_FALSE(b.vista.abilitato(C::Cancella));
    EXPECT_TRUE(b.vista.abilitato(C::Esci));
    EXPECT_TRUE(b.vista.pagina);
    // Emptied by hand, so that a non-empty text proves a new context has arrived after the
    // reconnection.
    b.vista.contesto.clear();
    ASSERT_TRUE(b.loop.runUntil([&] { return !b.vista.contesto.isEmpty() && CodiceRichiesta == -1; }, 10000));
    const auto r = b.richiesteDiagnosi();
    // The first two requests belong to the broken chain. The recovery then repeats the opening
    // sequence from C5, not just the request that was lost.
    EXPECT_EQ(r, (std::vector<Bytes>{Lista, contestoDi(0x0123), C5, Lista, contestoDi(0x0123)}));
    // A single 0x81 means the link was set up again once.
    EXPECT_EQ(b.conta({0x81}), 1);
    EXPECT_EQ(b.vista.righe.size(), 3u);
}

TEST(PaginaErrori, RispostaAPaginaChiusaLiberaSoloLaRichiesta)
{
    const struct {
        const char* nome;
        std::function<void()> avvio;
        // The request code identifies which request is in flight, so each case closes the page
        // exactly while its own request waits for the answer.
        int codice;
    } casi[] = {
        {"context", [] { Diagnostica().cambioCella(2); }, 701},
        {"list", [] { Diagnostica().rileggo(); }, 700},
        {"clear", [] { Diagnostica().cancello(); }, 702},
    };
    for (const auto& c : casi) {
        PaginaAperta b;
        // Used by the clear case, which asks for confirmation; the other two ask nothing.
        b.finestra.risposte = {EsitoSi};
        c.avvio();
        ASSERT_TRUE(b.loop.runUntil([&] { return CodiceRichiesta == c.codice; }, 2000)) << c.nome;
        Diagnostica().esco();
        ASSERT_TRUE(b.vista.chiusa.has_value());
        EXPECT_FALSE(*b.vista.chiusa);
        EXPECT_EQ(CodicePagina, 0);
        // Taken after the page has closed. The late answer must free the request, which fine()
        // checks, without making one more call on the view.
        const int chiamate = b.vista.chiamate;
        ASSERT_TRUE(b.fine(1000)) << c.nome;
        EXPECT_EQ(b.vista.chiamate, chiamate) << c.nome;
        // A time-out left running would later take the link down for a request nobody waits for.
        // The three seconds that follow confirm that the link stays up and no 0x81 is sent.
        EXPECT_FALSE(prova::TimeoutInCorso()->isEnabled()) << c.nome;
        b.loop.advance(3000);
        EXPECT_TRUE(CollegamentoAttivo()) << c.nome;
        EXPECT_EQ(b.conta({0x81}), 0) << c.nome;
    }
}

TEST(PaginaErrori, UscitaConLaCalibrazioneCambiata)
{
    // Key 27 leaves the page only without modifiers, and key 13 does not leave it. A changed
    // calibration does not prevent leaving; it changes the value passed to chiudo.
    const struct {
        bool modificata;
        int tasto;
        bool modificatori;
        bool esce;
    } casi[] = {
        {false, 27, false, true}, {true, 27, false, true}, {false, 27, true, false}, {false, 13, false, false},
    };
    for (const auto& c : casi) {
        PaginaAperta b;
        StatoMenu.DiagnosiModificata = c.modificata;
        Diagnostica().tasto(c.tasto, c.modificatori);
        EXPECT_EQ(b.vista.chiusa.has_value(), c.esce);
        if (c.esce) {
            // True asks for the save-map page, so an unsaved calibration change is not dropped on
            // the way out.
            EXPECT_EQ(*b.vista.chiusa, c.modificata);
            EXPECT_FALSE(Diagnostica().aperta());
            // The page's recovery entry goes with it, so a later reconnection does not try to
            // resume a closed page.
            EXPECT_EQ(RegistroRecuperi.perCodice(CodicePaginaDiagnostica), nullptr);
        }
    }
}

TEST(PaginaErrori, EdizioniAlCaricamento)
{
    const struct {
        const char* edizione;
        bool csv;
        bool taratura;
    } casi[] = {{"", false, true}, {"RVM", true, true}, {"KAIRO", false, false}, {"DIAGV1", false, false}};
    for (const auto& c : casi) {
        BancoErrori b("QKS", QString::fromLatin1(c.edizione));
        // The loop is not run after opening, so the checks see what the page sets at load, before
        // any reply. Clearing is therefore still off at this point.
        b.apro();
        EXPECT_EQ(b.vista.visibili[C::EsportaCSV], c.csv) << c.edizione;
        EXPECT_EQ(b.vista.abilitato(C::EsportaCSV), c.csv) << c.edizione;
        EXPECT_EQ(b.vista.visibili[C::Calibrazione], c.taratura) << c.edizione;
        EXPECT_FALSE(b.vista.abilitato(C::Calibrazione)) << c.edizione; // no calibration table installed
        EXPECT_FALSE(b.vista.abilitato(C::Cancella));
    }
}

} // namespace

namespace {

TEST(PaginaErrori, BloccoDiagnosiSoloSeSiPuo)
{
    const struct {
        const char* nome;
        int conteggio;
        bool modificata;
        bool alCaricamento;
        int dopoLaLista; // -1: the link forgets the count with every list reply
    } casi[] = {
        {"free", 3, false, true, 1},
        {"ECU blocked already", 255, false, false, -1},
        {"calibration changed and not programmed", 3, true, true, 0},
    };
    for (const auto& c : casi) {
        BancoErrori b;
        b.guasti.set(TreGuasti());
        // Set after the bench has connected and before the page opens, because the page decides at
        // load from the count the link holds.
        ConteggioErrori = c.conteggio;
        // The simulated ECU is put in the same blocked state as the count of 255, so its replies
        // agree with it.
        b.guasti.blocked = c.conteggio == 255;
        StatoMenu.DiagnosiModificata = c.modificata;
        b.apro();
        EXPECT_EQ(b.vista.abilitato(C::BloccoDiagnosi), c.alCaricamento) << c.nome;
        ASSERT_TRUE(b.fine()) << c.nome;
        // With -1 the state after the list is not checked. Otherwise 1 expects the lock to be
        // available and 0 expects it to be off: a changed calibration leaves it on at load and
        // turns it off once the list has been read.
        if (c.dopoLaLista >= 0) {
            EXPECT_EQ(b.vista.abilitato(C::BloccoDiagnosi), c.dopoLaLista == 1) << c.nome;
        }
    }
}

} // namespace

namespace {

TEST(PaginaErrori, CancellazioneRifiutataOMalRisposta)
{
    const struct {
        const char* nome;
        sim::Fault guasto;
        bool riconnette;
        std::size_t righe;
    } casi[] = {
        {"refused: the grid stays", sim::Fault{sim::Fault::Negative, 0x22}, false, 3},
        // the ECU did clear; the time-out reconnects and reads the (now empty) list again
        {"answered 54 FF 01", sim::Fault{sim::Fault::Replace, 0, 0, {0x54, 0xFF, 0x01}}, true, 0},
    };
    for (const auto& c : casi) {
        PaginaAperta b;
        b.line.clearRecords();
        b.finestra.risposte = {EsitoSi};
        // The altered reply is queued before the clear is asked for, so it meets that request.
        b.ecu->queueFault(c.guasto);
        Diagnostica().cancello();
        b.loop.advance(100);
        // Longer than the usual limit, since the wrong answer has to time out, reconnect and read
        // the list again.
        ASSERT_TRUE(b.fine(6000)) << c.nome;
        EXPECT_EQ(b.conta(Cancella), 1) << c.nome;
        EXPECT_EQ(b.conta({0x81}), c.riconnette ? 1 : 0) << c.nome;
        EXPECT_TRUE(b.vista.pagina) << c.nome;
        EXPECT_EQ(b.vista.righe.size(), c.righe) << c.nome;
        // Rows and number must agree: 3 when the refusal left everything in place, 0 after the new
        // read found the list empty.
        EXPECT_EQ(b.vista.numeroErrori, QString::number(c.righe)) << c.nome;
        EXPECT_TRUE(b.vista.abilitato(C::Esci)) << c.nome;
    }
}

// The grid takes the focus at the end of each read that fills it, but not of
// the read that follows the calibration panel's close (the focus stays where
// the panel left it); a read that finds nothing gives the next one the focus
// back.
TEST(PaginaErrori, LaGrigliaPrendeIlFuocoDopoOgniLetturaTranneQuellaDellaCalibrazione)
{
    enum Passo { Rileggi, ChiudoCalibrazione, Guasti, NessunGuasto };
    const struct {
        const char* nome;
        std::vector<Passo> passi;
        // Holds one running total per step, so it must be as long as passi. In the last case the
        // close reads an empty list (1), storing the faults sends nothing (1), and the next read
        // fills the grid and takes the focus (2).
        std::vector<int> fuochi; // after each step, counting the first read's
    } casi[] = {
        {"read again", {Rileggi, Rileggi}, {2, 3}},
        {"the calibration closed", {ChiudoCalibrazione}, {1}},
        {"read again after the calibration", {ChiudoCalibrazione, Rileggi}, {1, 2}},
        {"the calibration closed on no fault", {NessunGuasto, ChiudoCalibrazione, Guasti, Rileggi}, {1, 1, 1, 2}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        PaginaAperta b;
        ASSERT_EQ(b.vista.fuochi, 1);
        for (std::size_t i = 0; i < c.passi.size(); ++i) {
            SCOPED_TRACE(i);
            switch (c.passi[i]) {
            case Rileggi: Diagnostica().rileggo(); break;
            case ChiudoCalibrazione:
                // Opening and closing the panel changes nothing in it; the close alone starts the
                // read whose focus is being checked.
                Diagnostica().aproCalibrazione();
                Diagnostica().chiudoCalibrazione();
                break;
            case Guasti: b.guasti.set(TreGuasti()); break;
            case NessunGuasto: b.guasti.set({}); break;
            }
            ASSERT_TRUE(b.fine());
            EXPECT_EQ(b.vista.fuochi, c.fuochi[i]);
        }
    }
}

} // namespace
