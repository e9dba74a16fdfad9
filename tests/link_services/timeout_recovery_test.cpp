#include "recovery_bench.h"
#include "link/core/prova.h"
#include "link/status.h"

using namespace gasecu;
using namespace gasecu::test;
using Campo = FinestraPrincipale::Campo;

namespace {

// Without a page's row nothing is recovered; the pages' own rows are tested
// with the pages.
const CasoTimeout Casi[] = {
    {"home page", 0, 300, "", "", false, false, false, 300, false},
    {"pressure page code 9", 9, 300, "", "", false, false, false, 300, false},
};

} // namespace

TEST(RecuperoTimeout, EachPageCodeGetsTheActionOfItsRow)
{
    for (const auto& c : Casi)
        VerificoTimeout<BancoRecupero>(c);
}

// Rows registered later for a page replace its earlier time-out row, and its
// refusal rows come after the ones already there.
namespace {
int RigheProprie = 0;
} // namespace

TEST(RecuperoTimeout, RigheRegistrateDallaPagina)
{
    BancoRecupero b;
    RigheProprie = 0;
    // the rows registered first
    const RigaTimeout prime[] = {{Pagina::TranRil, [](int, bool&) { return Seguito::Nessuno(); }}};
    const RigaRifiuto primiRifiuti[] = {{300, 309, -1, [](int, bool) { return EsitoRifiuto{Seguito::Nessuno()}; }}};
    RegistroRecuperoPagine(prime, primiRifiuti);
    const RigaTimeout proprie[] = {{Pagina::TranRil, [](int, bool&) {
        ++RigheProprie;
        return Seguito::Nessuno();
    }}};
    const RigaRifiuto rifiuti[] = {{300, 309, -1, [](int, bool) {
                                       RigheProprie += 10;
                                       return EsitoRifiuto{Seguito::Nessuno()};
                                   }},
                                   {5000, 5009, -1, [](int, bool) {
                                       RigheProprie += 100;
                                       return EsitoRifiuto{Seguito::Nessuno()};
                                   }}};
    RegistroRecuperoPagine(proprie, rifiuti);
    bool conta = true;
    CodicePagina = std::uint8_t(CodiceDi(Pagina::TranRil));
    prova::ImpostoCodice(301);
    EseguoSeguito(RecuperoPaginaDopoTimeout(conta));
    EXPECT_EQ(RigheProprie, 1);
    EXPECT_TRUE(b.pagina("TranRil").timeout.empty());
    // 300-309 keeps its earlier row; a range nobody had gets the page's own
    prova::ImpostoCodice(302);
    EseguoSeguito(RecuperoPaginaDopoRifiuto(false).seguito);
    EXPECT_EQ(RigheProprie, 1);
    prova::ImpostoCodice(5003);
    EseguoSeguito(RecuperoPaginaDopoRifiuto(false).seguito);
    EXPECT_EQ(RigheProprie, 101);
    AzzeroRecuperoPagine();
}

// A time-out of a map read (its codes 240 to 249) gives the read up and
// empties the write queue; a time-out of any code beside them does neither.
TEST(RecuperoTimeout, OnlyTheMapReadCodesGiveTheReadUp)
{
    const struct {
        int codice;
        bool abbandonata;
    } casi[] = {{239, false}, {240, true}, {244, true}, {249, true}, {250, false}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codice);
        BancoRecupero b;
        CodicePagina = 0;
        prova::ImpostoCodice(c.codice);
        prova::CodaScrittura().Codice[0] = 240;
        prova::CodaScrittura().Indice = 0;
        prova::TimeOutRisposta();
        EXPECT_EQ(IndiceLista(Lista::Scrittura) == -1, c.abbandonata);
        EXPECT_EQ(b.programma.letturaMappaAbbandonata, c.abbandonata ? 1 : 0);
    }
}

// A time-out of any request, a page's among them, leaves no blue "Connected
// (...)" on the status line: the link is down.
TEST(RecuperoTimeout, LaRigaDiStatoNonDiceCollegatoDopoUnTimeout)
{
    const struct {
        const char* nome;
        int pagina;
        int codice;
    } casi[] = {{"idle", 0, -1}, {"a page's read", 2, 20}, {"a page's write", 3, 31}, {"a map read", 0, 240}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoRecupero b;
        const QString collegato = BancoRecupero::testo("SEGNALAZIONI", "SEGNALAZIONE_6");
        ASSERT_FALSE(collegato.isEmpty());
        b.finestra.scrivoStato(Campo::Segnalazione, collegato + " (QKS)");
        b.finestra.coloroStato(Campo::Segnalazione, ColoreBlu, ColoreBianco);
        CodicePagina = std::uint8_t(c.pagina);
        prova::ImpostoCodice(c.codice);
        prova::TimeOutRisposta();
        EXPECT_FALSE(b.finestra.testoStato(Campo::Segnalazione).startsWith(collegato))
            << b.finestra.testoStato(Campo::Segnalazione).toStdString();
        EXPECT_NE(b.finestra.coloriStato[Campo::Segnalazione].testo, ColoreBlu);
        CodicePagina = 0;
        prova::ImpostoCodice(-1);
    }
}
