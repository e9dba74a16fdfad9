#include "line_bench.h"

#include "link/baud.h"
#include "link/init.h"
#include "link/receiver.h"
#include "link/status.h"

using namespace gasecu;
using namespace gasecu::test;

namespace {

// A link that is up, with a silent far end: only the tester's frames count.
struct BancoScheduler : BancoLinea {
    BancoScheduler() : BancoLinea("")
    {
        StatoCollegamento.CollegamentoAttivo = true;
        StatoCollegamento.PossoInviare = true;
        AproPortaCollegamento(38400);
        ListaCiclica.Messaggio[0] = CreoTrama({0x3E});
        ListaCiclica.Intervallo = 500;
        ListaCiclica.Timeout = 400;
        ListaCiclica.Indice = 0;
    }
    // One tick, then the exchange ends as a handler would end it.
    Bytes tick()
    {
        line.clearRecords();
        TickInvioMessaggio();
        loop.advance(20);
        StatoCollegamento.PossoInviare = true;
        if (TimeOutReq)
            TimeOutReq->setEnabled(false);
        const auto r = richieste();
        return r.empty() ? Bytes{} : r.front();
    }
};

} // namespace


TEST(Scheduler, OneShotFirstThenReadListThenPolling)
{
    BancoScheduler b;
    ListaLettura.Messaggio[0] = {0x21, 0xC5};
    ListaLettura.Codice[0] = 420;
    ListaLettura.Timeout[0] = 2000;
    ListaLettura.Codice[1] = -1;
    ListaLettura.Indice = 0;
    PreparoMessaggio({0x3B, 0xCE, 0x00}, 287, 2000, 100);
    EXPECT_EQ(b.tick(), (Bytes{0x3B, 0xCE, 0x00}));
    EXPECT_EQ(CodiceRichiesta, 287);
    EXPECT_EQ(b.tick(), (Bytes{0x21, 0xC5}));
    EXPECT_EQ(CodiceRichiesta, 420);
    // the handler advances the list; at its end the tick polls and idles the list
    EXPECT_FALSE(InvioProssimaRichiesta(ListaLettura));
    ListaLettura.Indice = 1;
    EXPECT_EQ(b.tick(), Bytes{0x3E});
    EXPECT_EQ(ListaLettura.Indice, -1);
    EXPECT_EQ(CodiceRichiesta, 420); // polling leaves the code alone
}

TEST(Scheduler, ReadListEndingAtOnceOnlyPolls)
{
    BancoScheduler b;
    ListaLettura.Codice[0] = -1;
    ListaLettura.Indice = 0;
    EXPECT_EQ(b.tick(), Bytes{0x3E});
    EXPECT_EQ(ListaLettura.Indice, -1);
}

TEST(Scheduler, CyclicListWrapsAndHoldsDuringLambdaCalibration)
{
    BancoScheduler b;
    const Bytes a = CreoTrama({0x21, 0x20}), bb = CreoTrama({0x21, 0x37});
    ListaCiclica.Messaggio[0] = a;
    ListaCiclica.Messaggio[1] = bb;
    std::vector<Bytes> inviati;
    for (int i = 0; i < 4; ++i)
        inviati.push_back(b.tick());
    EXPECT_EQ(inviati, (std::vector<Bytes>{{0x21, 0x20}, {0x21, 0x37}, {0x21, 0x20}, {0x21, 0x37}}));
    ModoCalibrazione = 4;
    ListaCiclica.Indice = 0;
    inviati.clear();
    for (int i = 0; i < 3; ++i)
        inviati.push_back(b.tick());
    EXPECT_EQ(inviati, (std::vector<Bytes>(3, Bytes{0x21, 0x20})));
    ModoCalibrazione = 0;
    for (int i = 0; i < 6; ++i)
        ListaCiclica.Messaggio[std::size_t(i)] = CreoTrama({0x21, std::uint8_t(i)});
    ListaCiclica.Indice = 0;
    inviati.clear();
    for (int i = 0; i < 7; ++i)
        inviati.push_back(b.tick());
    EXPECT_EQ(inviati.back(), (Bytes{0x21, 0x00}));
    EXPECT_EQ(inviati[5], (Bytes{0x21, 0x05}));
}

TEST(Scheduler, NextRequestOfAListStopsAtItsLastEntry)
{
    BancoScheduler b;
    ListaRichieste l;
    for (int i = 0; i <= UltimaVoceListaRichieste; ++i) {
        l.Messaggio[std::size_t(i)] = {0x3B, 0xC5};
        l.Codice[std::size_t(i)] = 430;
        l.Timeout[std::size_t(i)] = 2000;
    }
    l.Indice = 119;
    EXPECT_TRUE(InvioProssimaRichiesta(l));
    EXPECT_EQ(l.Indice, 120);
    EXPECT_FALSE(InvioProssimaRichiesta(l));
    EXPECT_EQ(l.Indice, 121);
    l.Indice = -1;
    EXPECT_FALSE(InvioProssimaRichiesta(l));
}

TEST(Scheduler, OneShotWaitsForADisabledTimerAndTheLastOneWins)
{
    BancoScheduler b;
    InvioMessaggio->setEnabled(false);
    PreparoMessaggio({0x21, 0x01}, 300, 2000, 100);
    PreparoMessaggio({0x21, 0x02}, 301, 2000, 100);
    EXPECT_FALSE(InvioMessaggio->isEnabled());
    b.loop.advance(500);
    EXPECT_TRUE(b.richieste().empty());
    InvioMessaggio->setEnabled(true);
    b.loop.advance(110);
    EXPECT_EQ(b.richieste(), (std::vector<Bytes>{{0x21, 0x02}}));
    EXPECT_EQ(CodiceRichiesta, 301);
}

TEST(Scheduler, RequestTooLongToFrameIsDroppedAndTheLinkStaysFree)
{
    BancoScheduler b;
    PreparoMessaggio(Bytes(128, 0x3B), 300, 2000, 100);
    b.line.clearRecords();
    TickInvioMessaggio();
    EXPECT_TRUE(StatoCollegamento.PossoInviare);
    EXPECT_FALSE(TimeOutReq->isEnabled());
    EXPECT_TRUE(RichiestaSingola.Messaggio.empty());
}

// A wait that began before midnight ends on time after it: the time of day
// starts again from 0 there.
TEST(Scheduler, ElapsedTimeRunsOnOverMidnight)
{
    const struct {
        double dopoMs;
        double secondi;
        bool trascorso;
    } casi[] = {{400, 1, false}, {1200, 1, true}, {1200, 2, false}, {2600, 2, true}};
    for (const auto& c : casi) {
        SCOPED_TRACE(std::to_string(c.dopoMs) + " ms for " + std::to_string(c.secondi) + " s");
        VirtualLoop loop(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59, 500)));
        servizi().loop = &loop;
        const double inizio = loop.secondsSinceMidnight();
        loop.advance(c.dopoMs);
        EXPECT_EQ(ControlloTempoTrascorso(inizio, c.secondi), c.trascorso);
        servizi().loop = nullptr;
    }
}

// A poll answered while an attempt waits for its session, or after the link
// fell, says nothing of the link; once the session is up the answer shows the
// connection, in blue.
TEST(Scheduler, AnAnswerShowsTheConnectionOnlyWithASessionUp)
{
    BancoScheduler b;
    const struct {
        const char* nome;
        bool attivo, attesaSessione, collegato;
    } casi[] = {
        {"an identified ECU before its session", true, true, false},
        {"the link down", false, false, false},
        {"an attempt under way", false, true, false},
        {"a session up", true, false, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString prima = QStringLiteral("before the answer");
        ColoroStato(FinestraPrincipale::Campo::Segnalazione, ColoreRosso);
        b.finestra.scrivoStato(FinestraPrincipale::Campo::Segnalazione, prima);
        StatoCollegamento.CollegamentoAttivo = c.attivo;
        StatoCollegamento.AttesaSessione = c.attesaSessione;
        StatoCollegamento.IdentificazioneInAttesa = false;
        StatoCollegamento.IdentificazioneRicevuta = false;
        GestiscoRispostaTesterPresent({0x7E});
        const QString dopo = b.finestra.testoStato(FinestraPrincipale::Campo::Segnalazione);
        const auto colore = b.finestra.coloriStato[FinestraPrincipale::Campo::Segnalazione].testo;
        if (c.collegato) {
            EXPECT_EQ(dopo, CreoTestoConnessione());
            EXPECT_EQ(colore, ColoreBlu);
        } else {
            EXPECT_EQ(dopo, prima);
            EXPECT_EQ(colore, ColoreRosso);
        }
    }
    StatoCollegamento.AttesaSessione = false;
}
