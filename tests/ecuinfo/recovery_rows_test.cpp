// The recovery rows of the identification and erase pages, on the link bench
// with stand-in pages: what a time-out or a refusal gives back by page code and
// request code.
#include "tests/link_services/recovery_bench.h"
#include "link/core/prova.h"

#include "link_services/negative_responses.h"
#include "pages/ecuinfo/ecu_erase_page.h"
#include "pages/ecuinfo/ecu_info_page.h"

namespace gasecu::test {
namespace {

// Runs the registered recovery rows of the two pages through the time-out and refusal handlers,
// and checks what is left in the shared link state. Each case builds its own bench, sets the page
// code and the request code, calls the handler and passes its result to EseguoSeguito; only then
// are the pages, the codes and the queue compared. The state is global, so these values must be
// set after the bench is built and before the handler is called.
struct Banco : BancoRecupero {
    Banco()
    {
        RegistroPaginaVisInf();
        RegistroPaginaCancECU();
    }
};

TEST(RecuperoPagineInfo, TimeOutByPageCode)
{
    struct Caso {
        const char* nome;
        int pagina;
        int codice;
        const char* chiamata; // the page whose own recovery runs ("" none)
        bool coda;            // write queue emptied
        bool chiusa;
        // Only the erase page keeps its request code, the same 1505 its own recovery is called
        // with; the identification page ends with -1.
        int codiceDopo;
    };
    const Caso casi[] = {
        {"erase page", 8, 1505, "CancECU", true, false, 1505},
        {"identification page, leaving", 22, 1202, "", false, true, -1},
        {"identification page", 22, 1200, "", false, false, -1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Banco b;
        CodicePagina = std::uint8_t(c.pagina);
        prova::ImpostoCodice(c.codice);
        // A queue that looks filled, so that emptying it can be told from leaving it alone.
        prova::CodaScrittura().Indice = 3;
        prova::CodaScrittura().Codice[0] = 500;
        bool conta = true;
        EseguoSeguito(RecuperoPaginaDopoTimeout(conta));
        const char* form = c.pagina == 8 ? "CancECU" : "VisInf";
        for (auto& [nome, p] : b.pagine) {
            // Exactly the page in use is enabled again; the others must stay disabled.
            EXPECT_EQ(p->abilitata(), nome == QLatin1String(form)) << nome.toStdString();
            const std::vector<int> attese = nome == QLatin1String(c.chiamata) ? std::vector<int>{c.codice} : std::vector<int>{};
            EXPECT_EQ(p->timeout, attese) << nome.toStdString();
        }
        // Emptied means both the index and the first entry's code are -1.
        EXPECT_EQ(IndiceLista(Lista::Scrittura) == -1 && VoceInLista(Lista::Scrittura, 0).Codice == -1, c.coda);
        EXPECT_EQ(CodicePagina == 0, c.chiusa);
        EXPECT_EQ(CodiceRichiesta, c.codiceDopo);
        EXPECT_TRUE(conta);
    }
}

TEST(RecuperoPagineInfo, RefusalByRequestCode)
{
    struct Caso {
        const char* nome;
        int pagina;
        int richiesta;
        // 0x7F marks a negative response and the byte after it repeats the refused service.
        Bytes risposta;
        const char* form;
        bool chiusa;
    };
    const Caso casi[] = {
        {"identification page, leaving", 22, 1202, {0x7F, 0x3B, 0x12}, "VisInf", true},
        {"identification page, counter reset", 22, 1200, {0x7F, 0x3B, 0x12}, "VisInf", false},
        {"erase page", 8, 1505, {0x7F, 0x31, 0x12}, "CancECU", false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Banco b;
        b.avvio();
        ASSERT_TRUE(b.connesso());
        CodicePagina = std::uint8_t(c.pagina);
        prova::ImpostoCodice(c.richiesta);
        // Starts from sending blocked, so the final check shows that the refusal itself allows it
        // again.
        prova::Stato().PossoInviare = false;
        EseguoSeguito(GestiscoRispostaNegativa(c.risposta));
        for (auto& [nome, p] : b.pagine) {
            const bool questa = nome == QLatin1String(c.form);
            // The other pages must be neither enabled nor told of the refusal. For the page in use
            // this passes with either one, so the checks below ask for both.
            EXPECT_EQ(!p->rifiuti.empty() || p->abilitata(), questa) << nome.toStdString();
        }
        auto& p = b.pagina(c.form);
        EXPECT_TRUE(p.abilitata());
        ASSERT_EQ(p.rifiuti.size(), 1u);
        // The page receives the code of the refused request, although CodiceRichiesta is already
        // -1 by the time of these checks.
        EXPECT_EQ(p.rifiuti.front(), std::make_pair(c.richiesta, false));
        EXPECT_EQ(CodicePagina == 0, c.chiusa);
        EXPECT_EQ(CodiceRichiesta, -1);
        EXPECT_TRUE(PossoInviare());
    }
}

} // namespace
} // namespace gasecu::test
