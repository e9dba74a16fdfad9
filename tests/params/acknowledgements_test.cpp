/*
 * Checks what follows the ECU's reply to a parameter write: the 0x3B queue moves on to its next
 * entry, or the write closes and the page is told. A queue and a request code are set up, a reply
 * starting with 0x7B goes through GestiscoRispostaScritturaParametri, and EseguoSeguito runs what
 * that leaves to do. The outcome shows in the blocks sent, the page calls and the global request
 * state, so page and code must be set before the reply.
 */
#include "params_bench.h"
#include "link/core/prova.h"

#include "params/builders.h"

using namespace gasecu;
using namespace gasecu::test;

// Walks three entries: the reply to C5 sends B4, the one to B4 sends DB, and the one to DB finds
// nothing left, so the request code and the list index return to -1.
TEST(WriteAcknowledgements, QueueAdvancesThenClosesToTheGuidedPage)
{
    BancoParametri b;
    CodicePagina = 10;
    StatoProceduraGuidata.ProceduraGuidata = true;
    b.lista(prova::CodaScrittura(), {{0x3B, 0xC5, 1}, {0x3B, 0xB4, 2}, {0x3B, 0xDB, 3}}, 421);
    EseguoSeguito(GestiscoRispostaScritturaParametri({0x7B, 0xC5}));
    EXPECT_EQ(b.inviate(), (std::vector<Bytes>{{0x3B, 0xB4, 2}}));
    // Without this the B4 block already sent would still be recorded and the emptiness check below
    // would fail.
    b.line.clearRecords();
    // an acknowledgement of another request is ignored: the time-out keeps running
    prova::ImpostoCodice(420);
    EseguoSeguito(GestiscoRispostaScritturaParametri({0x7B, 0xC5}));
    EXPECT_TRUE(b.inviate().empty());
    prova::ImpostoCodice(421);
    EseguoSeguito(GestiscoRispostaScritturaParametri({0x7B, 0xB4}));
    EXPECT_EQ(b.inviate(), (std::vector<Bytes>{{0x3B, 0xDB, 3}}));
    // DB is sent but not yet acknowledged, so the page must not be enabled here.
    EXPECT_FALSE(b.pagine.contiene(QStringLiteral("abilito T_Impianto 1")));
    EseguoSeguito(GestiscoRispostaScritturaParametri({0x7B, 0xDB}));
    EXPECT_TRUE(b.pagine.contiene(QStringLiteral("abilito T_Impianto 1")));
    EXPECT_TRUE(b.pagine.chiusa(true)); // to the guided set-up's next step
    EXPECT_EQ(CodicePagina, 0);
    EXPECT_EQ(CodiceRichiesta, -1);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), -1);
    EXPECT_TRUE(PossoInviare());
    AzzeroProceduraGuidata();
}

// Both blocks hold new values, yet only C9, the last in the queue, gets its copy updated: D7's
// copy stays 0 though its value is 22.
TEST(WriteAcknowledgements, TransientsSaveCopiesTheLastBlockOnly)
{
    BancoParametri b;
    CodicePagina = 2;
    ImmagineParametri.ParametriC9[4].Valore = 11;
    ImmagineParametri.D7[0].Valore = 22;
    b.lista(prova::CodaScrittura(), {{0x3B, 0xD7}, {0x3B, 0xC9}}, 301);
    EseguoSeguito(GestiscoRispostaScritturaParametri({0x7B, 0xD7}));
    EseguoSeguito(GestiscoRispostaScritturaParametri({0x7B, 0xC9}));
    EXPECT_EQ(ImmagineParametri.ParametriC9[4].ValoreCopia, 11);
    EXPECT_EQ(ImmagineParametri.D7[0].ValoreCopia, 0);
}

// One byte cannot name the block acknowledged, so the request stays open on code 421 and the
// time-out is set to 200 ms.
TEST(WriteAcknowledgements, ShortReplyTakesTheErrorPath)
{
    BancoParametri b;
    prova::ImpostoCodice(421);
    // Switched off first, so that finding it enabled afterwards shows the reply handling armed it.
    prova::TimeoutInCorso()->setEnabled(false);
    EseguoSeguito(GestiscoRispostaScritturaParametri({0x7B}));
    EXPECT_EQ(CodiceRichiesta, 421);
    EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
    EXPECT_EQ(prova::TimeoutInCorso()->interval(), 200);
}

// The comparison holds when the first date is later than or equal to the second. In the record the
// year goes high byte first: 2030 is 0x07EE, sent as 07 EE, then month 3 and day 15 (0x0F).
TEST(WriteAcknowledgements, ProgrammingDateRecord)
{
    EXPECT_TRUE(ConfrontoDate(QStringLiteral("15/03/2030"), QStringLiteral("01/02/2011")));
    EXPECT_FALSE(ConfrontoDate(QStringLiteral("01/02/2011"), QStringLiteral("15/03/2030")));
    EXPECT_TRUE(ConfrontoDate(QStringLiteral("01/02/2011"), QStringLiteral("00/13/2009")));
    EXPECT_TRUE(ConfrontoDate(QStringLiteral("15/03/2030"), QStringLiteral("15/03/2030")));
    EXPECT_EQ(RecordDataProgrammazione(QStringLiteral("15/03/2030")), (Bytes{0x3B, 0x99, 0x07, 0xEE, 0x03, 0x0F}));
}

TEST(WriteAcknowledgements, TankCopyCarriesWhatTheTankWriteSent)
{
    BancoParametri b;
    ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKA");
    ConfigurazioneCentralina.PosizioniMappa[3] = 0x0200;
    auto& t = ImmagineParametri.TabellaSerbatoio;
    t[0].Grezzo.Valore = 100;
    // Differs from the 100 above so that byte 6 of the copy tells which of the two values was
    // taken.
    t[0].Grezzo.ValoreLetto = 90;
    t[2].Percentuale.Valore = -1;
    for (bool corrente : {true, false}) {
        b.line.clearRecords();
        CopiaSerbatoioInviata = corrente;
        prova::ImpostoCodice(311);
        EseguoSeguito(GestiscoRispostaScritturaParametri({0x7B, 0xB6}));
        const auto r = b.inviate();
        // Stops the test here if nothing was sent, since r[0] is indexed below.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(CodiceRichiesta, 411);
        EXPECT_EQ(Bytes(r[0].begin(), r[0].begin() + 5), (Bytes{0x3B, 0xB7, 0x04, 0x02, 0x0E}));
        // Two bytes a row from byte 5 put row 0's raw value at 6 and row 2's percentage at 5 + 2 *
        // 2 = 9. The current -1 goes out as 0xFF; the flag false takes the values read instead.
        EXPECT_EQ(r[0][6], corrente ? 100 : 90);
        EXPECT_EQ(r[0][9], corrente ? 0xFF : 0x00);
    }
    CopiaSerbatoioInviata = true;
    EseguoSeguito(GestiscoRispostaScritturaParametri({0x7B, 0xB7}));
    EXPECT_EQ(CodiceRichiesta, -1);
    EXPECT_TRUE(b.pagine.contiene(QStringLiteral("abilito Serbatoio 1")));
}

// The carburation and fine-tuning pages' acknowledgements: the next entry, or
// the end of the write and what the page does after it, comes only once P3 has
// passed as a step on the loop (the loop's own timers run meanwhile), and
// nothing is sent during it.
TEST(WriteAcknowledgements, TheNextStepWaitsP3OnTheLoop)
{
    struct Caso {
        const char* nome;
        Pagina pagina;
        int codice;
        std::vector<Bytes> coda;
        Bytes conferma;
        const char* finita; // what the page is told at the end
    };
    const Caso casi[] = {
        {"carburation restore", Pagina::T_TPS, codicetps::Ripristino, {{0x3B, 0xC0, 1}, {0x3B, 0xCD, 2}}, {0x7B, 0xC0}, "scrittura T_TPS 297"},
        {"fine-tuning command", Pagina::ModiLight, codicemodilight::Scrittura, {{0x3B, 0xCE, 0}}, {0x7B, 0xCE}, "scrittura ModiLight 281"},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        BancoParametri b;
        // A pause of 60 ms: the 50 ms advance below stops inside it, and the further 20 ms reach
        // 70 and pass its end.
        ImpostoPausaMessaggi(0.06f);
        CodicePagina = CodiceDi(k.pagina);
        b.lista(prova::CodaScrittura(), k.coda, k.codice);
        int battiti = 0;
        auto battito = b.loop.createTimer();
        battito->setInterval(10);
        battito->setHandler([&] { ++battiti; });
        battito->setEnabled(true);
        for (std::size_t i = 0; i < k.coda.size(); ++i) {
            // Later replies take the identifier of the entry they answer: {0x3B, 0xCD, 2} gets
            // {0x7B, 0xCD}.
            Bytes conferma = i == 0 ? k.conferma : Bytes{0x7B, k.coda[i][1]};
            EseguoSeguito(GestiscoRispostaScritturaParametri(conferma));
            EXPECT_TRUE(PausaInCorso());
            // Only ticks during the pause count: 50 ms at 10 ms each gives about five, and asking
            // for four leaves one to spare.
            battiti = 0;
            b.loop.advance(50);
            EXPECT_GE(battiti, 4);
            EXPECT_TRUE(b.line.wire().empty());
            EXPECT_FALSE(b.pagine.contiene(QString::fromLatin1(k.finita)));
            b.loop.advance(20);
            EXPECT_FALSE(PausaInCorso());
            if (i + 1 < k.coda.size()) {
                EXPECT_EQ(b.inviate(), (std::vector<Bytes>{k.coda[i + 1]}));
                b.line.clearRecords();
            }
        }
        EXPECT_TRUE(b.pagine.contiene(QString::fromLatin1(k.finita)));
        EXPECT_EQ(CodiceRichiesta, -1);
        EXPECT_TRUE(PossoInviare());
        EXPECT_FALSE(prova::TimeoutInCorso()->isEnabled());
        // Put back to 0 so that the 60 ms pause is not left set for whatever runs next.
        ImpostoPausaMessaggi(0);
    }
}
