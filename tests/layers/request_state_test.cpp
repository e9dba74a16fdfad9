// The link's request state held on the sources: outside src/link nothing
// writes the request code, nothing touches the response time-out, the send
// tick, may-send or the polling list but through the functions of
// link/request.h. An include of the scheduler goes downward and the layer
// check cannot see these writes; this one does.
#include "sources.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Regola {
    const char* indizio; // a line without it cannot match
    const char* regola;
    const char* cosa;
};

// The assignments, the steps and the bindings that would let a caller write.
#define SCRIVO R"((=(?!=)|[-+*/%|&^]=|\+\+|--))"
#define LEGO R"((&|\*)\s*\w+\s*(=|\{|\()\s*&?\s*)"

const Regola Regole[] = {
    {"CodiceRichiesta", R"(\bCodiceRichiesta\s*)" SCRIVO, "the request code written (InizioRichiesta, FineRichiesta)"},
    {"CodiceRichiesta", R"((\+\+|--)\s*CodiceRichiesta\b)", "the request code written (InizioRichiesta, FineRichiesta)"},
    {"CodiceRichiesta", R"(((^|[^&])&\s*CodiceRichiesta\b)|)" LEGO R"(CodiceRichiesta\b)",
     "the request code bound for writing"},
    {"TimeOutReq", R"(\bTimeOutReq\b)", "the response time-out's timer (AvvioTimeout, RiavvioTimeout, ...)"},
    {"InvioMessaggio", R"(\bInvioMessaggio\b)", "the send tick's timer (AvvioTick, ProssimoTick, ...)"},
    {"PossoInviare", R"(\.\s*PossoInviare\b)", "may-send as a field (PossoInviare(), LiberoInvio, TrattengoInvio)"},
    {"ListaCiclica", R"(\bListaCiclica\b)", "the polling list itself (ImpostoListaCiclica, ImpostoVoceCiclica, ...)"},
};

// Every use of the request state that only src/link may make, as "file:line: what".
std::vector<std::string> ScrittureDi(const std::string& rel, const std::string& testo)
{
    std::vector<std::string> v;
    if (rel.rfind("link/", 0) == 0)
        return v;
    static const std::vector<std::regex> compilate = [] {
        std::vector<std::regex> c;
        for (const Regola& r : Regole)
            c.emplace_back(r.regola);
        return c;
    }();
    std::istringstream righe(SenzaCommentiNeTesti(testo));
    int n = 0;
    for (std::string riga; std::getline(righe, riga);) {
        ++n;
        for (std::size_t i = 0; i < std::size(Regole); ++i)
            if (riga.find(Regole[i].indizio) != std::string::npos && std::regex_search(riga, compilate[i])) {
                v.push_back(rel + ":" + std::to_string(n) + ": " + Regole[i].cosa);
                break;
            }
    }
    return v;
}

TEST(StatoRichiesta, FuoriDalCollegamentoNessunoLoScrive)
{
    const fs::path src = fs::path(GASECU_SOURCE_DIR) / "src";
    std::vector<std::string> v;
    for (const fs::path& p : SorgentiSotto(src)) {
        const auto f = ScrittureDi(fs::relative(p, src).generic_string(), LeggoSorgente(p));
        v.insert(v.end(), f.begin(), f.end());
    }
    EXPECT_TRUE(v.empty()) << Elenco(v);
}

struct Piantata {
    const char* caso;
    const char* file; // relative to src
    const char* testo;
    bool trovata;
};

const Piantata Piantate[] = {
    {"a page sets the code", "pages/p.cpp", "CodiceRichiesta = codicetps::Lettura;", true},
    {"a service ends the request", "link_services/s.cpp", "CodiceRichiesta = -1;", true},
    {"a code stepped", "pages/p.cpp", "++CodiceRichiesta;", true},
    {"a code added to", "pages/p.cpp", "CodiceRichiesta += 1;", true},
    {"a code bound by reference", "pages/p.cpp", "int& c = CodiceRichiesta;", true},
    {"a code's address taken", "pages/p.cpp", "f(&CodiceRichiesta);", true},
    {"the code compared", "pages/p.cpp", "if (CodiceRichiesta == codicetps::Lettura && CodiceRichiesta != 3)", false},
    {"the code read after a test", "pages/p.cpp", "if (a && CodiceRichiesta >= 0) f(CodiceRichiesta);", false},
    {"the code kept", "pages/p.cpp", "const int codice = CodiceRichiesta;", false},
    {"the request started by its function", "pages/p.cpp", "InizioRichiesta(codicetps::Lettura);", false},
    {"the time-out restarted by hand", "pages/p.cpp", "TimeOutReq->restart(200);", true},
    {"the time-out tested by hand", "obd/o.cpp", "if (TimeOutReq && TimeOutReq->isEnabled())", true},
    {"the time-out by its function", "pages/p.cpp", "RiarmoTimeout();", false},
    {"the send tick by hand", "home/h.cpp", "InvioMessaggio->restart(50);", true},
    {"may-send set", "pages/p.cpp", "StatoCollegamento.PossoInviare = true;", true},
    {"may-send read as a field", "pages/p.cpp", "if (!StatoCollegamento.PossoInviare)", true},
    {"may-send by its functions", "pages/p.cpp", "if (!PossoInviare()) LiberoInvio();", false},
    {"a polling entry written", "pages/p.cpp", "ListaCiclica.Messaggio[1] = CreoTrama(m);", true},
    {"a polling entry emptied", "pages/p.cpp", "ListaCiclica.Messaggio[2].clear();", true},
    {"the polling list reset", "pages/p.cpp", "ListaCiclica = {};", true},
    {"the polling list by its functions", "pages/p.cpp", "ImpostoVoceCiclica(1, t); RiavvioCiclo();", false},
    {"a comment naming them", "pages/p.cpp", "// CodiceRichiesta = -1 and TimeOutReq restarted", false},
    {"the link core itself", "link/scheduler.cpp", "CodiceRichiesta = codice; ListaCiclica.Indice = 0;", false},
};

TEST(StatoRichiesta, UnaScritturaPiantataSiVede)
{
    for (const Piantata& c : Piantate) {
        SCOPED_TRACE(c.caso);
        const auto v = ScrittureDi(c.file, c.testo);
        EXPECT_EQ(v.size(), c.trovata ? 1u : 0u) << Elenco(v);
    }
}

} // namespace
