// The link owns the request in flight from its start to its end: outside the
// link core (the files right under src/link; its pages are held like any
// page) nothing writes the request code, touches the response time-out, the
// send tick, may-send or the polling list, and nothing takes a step of a
// request the link takes itself (ending it, re-arming it, its time-out,
// freeing or holding the send tick, waiting on the clock), nor hands the link
// such a step to carry out at once: a page returns what follows (a Seguito)
// and the link does it, or ends what a closed page left by itself. The check reads
// statements, not lines: a write split over lines, a macro that hides one,
// std::exchange or a call that takes the code by reference are seen too.
#include "sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Regola {
    const char* indizio; // a statement without it cannot match
    const char* regola;
    const char* cosa;
};

// The assignments, the steps and the bindings that would let a caller write.
#define SCRIVO R"((=(?!=)|[-+*/%|&^]=|\+\+|--))"
#define LEGO R"((&|\*)\s*\w+\s*(=|\{|\()\s*&?\s*)"

const Regola Regole[] = {
    {"CodiceRichiesta", R"(\bCodiceRichiesta\s*)" SCRIVO, "the request code written"},
    {"CodiceRichiesta", R"((\+\+|--)\s*CodiceRichiesta\b)", "the request code written"},
    {"CodiceRichiesta", R"(((^|[^&])&\s*CodiceRichiesta\b)|)" LEGO R"(CodiceRichiesta\b)",
     "the request code bound for writing"},
    {"CodiceRichiesta", R"(\b(exchange|swap)\s*(<[^>]*>)?\s*\(\s*CodiceRichiesta\b)", "the request code written"},
    {"TimeOutReq", R"(\bTimeOutReq\b)", "the response time-out's timer"},
    {"TimeoutInCorso", R"(\bTimeoutInCorso\b)", "the response time-out of the request on the line"},
    {"InvioMessaggio", R"(\bInvioMessaggio\b)", "the send tick's timer"},
    {"PossoInviare", R"(\.\s*PossoInviare\b)", "may-send as a field (PossoInviare())"},
    {"ListaCiclica", R"(\bListaCiclica\b)", "the polling list itself (ImpostoListaCiclica, ImpostoVoceCiclica, ...)"},
    // an end or a hold is what a row or a continuation returns, or the link's own at a page's close
    {"EseguoSeguito", R"(\bEseguoSeguito\s*\(\s*(gasecu::)?Seguito::(Fine|Libero|Fermo|Recupero|Attesa|Dimentico)\s*\()",
     "an end or a hold of the request carried out at once (return it, or let the link end it)"},
    // (the request's own steps are declared in the core's header alone: the build refuses them elsewhere)
    {"*", R"(\bAttendo\b)", "a wait on the clock (hand the link a Seguito::Pausa)"},
};

// A file's text without comments and strings, its object-like macros
// expanded (the code has a few; a write hidden in one counts as written).
std::string Espanso(const std::string& testo)
{
    std::string t = SenzaCommentiNeTesti(testo);
    static const std::regex definizione(R"(#\s*define\s+(\w+)[ \t]+([^\n]*))");
    std::map<std::string, std::string> macro;
    for (std::sregex_iterator i(t.begin(), t.end(), definizione), e; i != e; ++i)
        macro[(*i)[1]] = (*i)[2];
    for (const auto& [nome, corpo] : macro) {
        std::string fuori;
        const std::regex parola("\\b" + nome + "\\b");
        std::size_t da = 0;
        for (std::sregex_iterator i(t.begin(), t.end(), parola), e; i != e; ++i) {
            // the definition itself stays as it is
            const std::size_t riga = t.rfind('\n', std::size_t(i->position())) + 1;
            const bool nellaDefinizione = t.compare(riga, 1, "#") == 0;
            fuori += t.substr(da, std::size_t(i->position()) - da);
            fuori += nellaDefinizione ? nome : corpo;
            da = std::size_t(i->position() + i->length());
        }
        t = fuori + t.substr(da);
    }
    return t;
}

// The functions of the sources that take an int by reference: the request code
// handed to one can be written there.
std::set<std::string> PerRiferimento(const std::string& testo)
{
    std::set<std::string> v;
    static const std::regex firma(R"(\b(\w+)\s*\(([^;{}()]*,\s*)?(const\s+)?int\s*&(?!&))");
    static const std::set<std::string> parole{"for", "if", "while", "switch", "catch", "return", "sizeof", "decltype"};
    for (std::sregex_iterator i(testo.begin(), testo.end(), firma), e; i != e; ++i)
        if (!(*i)[3].matched && !parole.count((*i)[1]))
            v.insert((*i)[1]);
    return v;
}

// Every use of the request state that only the link core may make, as
// "file:line: what", one a statement.
// The calls that hand the request code to one of those functions.
std::regex ChiamatePerRiferimento(const std::set<std::string>& funzioni)
{
    std::string alternative;
    for (const std::string& f : funzioni)
        alternative += (alternative.empty() ? "" : "|") + f;
    return std::regex(R"(\b()" + alternative + R"()\s*\([^;]*\bCodiceRichiesta\b)");
}

bool IndizioPasso(const std::string& frase)
{
    for (const char* n : {"Richiesta", "Timeout", "Invio", "Attendo"})
        if (frase.find(n) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> ScrittureDi(const std::string& rel, const std::string& testo,
                                     const std::regex* perRiferimento = nullptr)
{
    std::vector<std::string> v;
    if (rel.rfind("link/", 0) == 0 && (rel.find('/', 5) == std::string::npos || rel.rfind("link/core/", 0) == 0))
        return v;
    static const std::vector<std::regex> compilate = [] {
        std::vector<std::regex> c;
        for (const Regola& r : Regole)
            c.emplace_back(r.regola);
        return c;
    }();
    const std::string t = Espanso(testo);
    std::string frase;
    int riga = 1, inizio = 1;
    auto guardo = [&] {
        for (std::size_t i = 0; i < std::size(Regole); ++i)
            if ((*Regole[i].indizio == '*' ? IndizioPasso(frase) : frase.find(Regole[i].indizio) != std::string::npos)
                && std::regex_search(frase, compilate[i])) {
                v.push_back(rel + ":" + std::to_string(inizio) + ": " + Regole[i].cosa);
                return;
            }
        if (!perRiferimento || frase.find("CodiceRichiesta") == std::string::npos)
            return;
        if (std::smatch m; std::regex_search(frase, m, *perRiferimento))
            v.push_back(rel + ":" + std::to_string(inizio) + ": the request code handed by reference to " + m[1].str());
    };
    for (char c : t) {
        if (c == '\n') {
            ++riga;
            frase += ' ';
            if (frase.find_first_not_of(' ') == std::string::npos)
                inizio = riga;
            continue;
        }
        if (frase.find_first_not_of(' ') == std::string::npos)
            inizio = riga;
        if (c == ';' || c == '{' || c == '}') {
            guardo();
            frase.clear();
            inizio = riga;
            continue;
        }
        frase += c;
    }
    guardo();
    return v;
}

TEST(StatoRichiesta, FuoriDalCollegamentoNessunoLoScrive)
{
    const fs::path src = fs::path(GASECU_SOURCE_DIR) / "src";
    std::set<std::string> perRiferimento;
    std::vector<std::pair<std::string, std::string>> file;
    for (const fs::path& p : SorgentiSotto(src)) {
        file.emplace_back(fs::relative(p, src).generic_string(), LeggoSorgente(p));
        const auto r = PerRiferimento(SenzaCommentiNeTesti(file.back().second));
        perRiferimento.insert(r.begin(), r.end());
    }
    const std::regex chiamate = ChiamatePerRiferimento(perRiferimento);
    std::vector<std::string> v;
    for (const auto& [rel, testo] : file) {
        const auto f = ScrittureDi(rel, testo, &chiamate);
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
    {"a write split over two lines", "pages/p.cpp", "CodiceRichiesta\n    = 5;", true},
    {"the code exchanged", "pages/p.cpp", "const int prima = std::exchange(CodiceRichiesta, -1);", true},
    {"the code swapped", "pages/p.cpp", "std::swap(CodiceRichiesta, altro);", true},
    {"a macro that writes it", "pages/p.cpp", "#define FINE CodiceRichiesta = -1\nvoid f() { FINE; }", true},
    {"the code compared", "pages/p.cpp", "if (CodiceRichiesta == codicetps::Lettura && CodiceRichiesta != 3)", false},
    {"the code compared over two lines", "pages/p.cpp", "if (CodiceRichiesta\n    == 5) f();", false},
    {"the code read after a test", "pages/p.cpp", "if (a && CodiceRichiesta >= 0) f(CodiceRichiesta);", false},
    {"the code kept", "pages/p.cpp", "const int codice = CodiceRichiesta;", false},
    {"the time-out restarted by hand", "pages/p.cpp", "TimeOutReq->restart(200);", true},
    {"the time-out tested by hand", "obd/o.cpp", "if (TimeOutReq && TimeOutReq->isEnabled())", true},
    {"the send tick by hand", "home/h.cpp", "InvioMessaggio->restart(50);", true},
    {"may-send set", "pages/p.cpp", "StatoCollegamento.PossoInviare = true;", true},
    {"may-send read as a field", "pages/p.cpp", "if (!StatoCollegamento.PossoInviare)", true},
    {"may-send asked", "pages/p.cpp", "if (!PossoInviare()) return;", false},
    {"a polling entry written", "pages/p.cpp", "ListaCiclica.Messaggio[1] = CreoTrama(m);", true},
    {"the polling list reset", "pages/p.cpp", "ListaCiclica = {};", true},
    {"the polling list by its functions", "pages/p.cpp", "ImpostoVoceCiclica(1, t); RiavvioCiclo();", false},
    {"a handler waits on the clock", "diagnostics/d.cpp", "Attendo(2.0);", true},
    {"a link page writes the code", "pages/link/link_settings_page.cpp", "CodiceRichiesta = -1;", true},
    {"a page hands the link what follows", "pages/p.cpp", "return Seguito::Fine();", false},
    {"a page starts a chain", "pages/p.cpp", "EseguoSeguito(Seguito::Invio(m, codice, 2000));", false},
    {"a page ends its request at once", "pages/p.cpp", "EseguoSeguito(Seguito::Fine());", true},
    {"a page's load frees the send tick", "home/h.cpp", "EseguoSeguito(Seguito::Libero());", true},
    {"a leaving page drops its code, over two lines", "pages/p.cpp", "EseguoSeguito(\n    Seguito::Dimentico());", true},
    {"a page holds the send tick", "obd/o.cpp", "EseguoSeguito(gasecu::Seguito::Fermo().poi(f));", true},
    {"a page's own time-out", "pages/p.cpp", "EseguoSeguito(Seguito::Attesa(500));", true},
    {"a row returns its end", "pages/p.cpp", "return Seguito::Dimentico().poi([] { f(); });", false},
    {"an end the link carries out after a send", "pages/p.cpp", "return Seguito::Preso(Seguito::Fine());", false},
    {"the link's own end", "link/request.cpp", "EseguoSeguito(Seguito::Fine());", false},
    {"a comment naming them", "pages/p.cpp", "// CodiceRichiesta = -1, FineRichiesta() and TimeOutReq restarted", false},
    {"a text naming them", "pages/p.cpp", "log(\"FineRichiesta(); CodiceRichiesta = 3\");", false},
    {"the link core itself", "link/scheduler.cpp", "CodiceRichiesta = codice; ListaCiclica.Indice = 0; FineRichiesta();",
     false},
    {"the core's own header", "link/core/request_state.h", "void FineRichiesta(); CodiceRichiesta = -1;", false},
};

// The request's state is the link core's: its header refuses to build where
// GASECU_LINK_CORE is not defined, and only the core's target (and the
// core's own tests) define it, so the face (link/request.h) is all a page,
// a service or the parameters can include.
TEST(StatoRichiesta, SoloIlNucleoIncludeLoStatoDellaRichiesta)
{
    const fs::path radice = fs::path(GASECU_SOURCE_DIR);
    const std::string intestazione = LeggoSorgente(radice / "src/link/core/request_state.h");
    EXPECT_NE(intestazione.find("#ifndef GASECU_LINK_CORE\n#error"), std::string::npos);
    std::vector<std::string> definiscono;
    for (const char* cartella : {"src", "tests", "bench", "sim", "cmake"})
        for (const auto& voce : fs::recursive_directory_iterator(radice / cartella))
            if (voce.path().filename() == "CMakeLists.txt" || voce.path().extension() == ".cmake")
                if (LeggoSorgente(voce.path()).find("GASECU_LINK_CORE") != std::string::npos)
                    definiscono.push_back(fs::relative(voce.path(), radice).generic_string());
    if (LeggoSorgente(radice / "CMakeLists.txt").find("GASECU_LINK_CORE") != std::string::npos)
        definiscono.push_back("CMakeLists.txt");
    std::sort(definiscono.begin(), definiscono.end());
    EXPECT_EQ(definiscono, (std::vector<std::string>{"src/link/CMakeLists.txt", "tests/link/CMakeLists.txt"}));
}

TEST(StatoRichiesta, UnaScritturaPiantataSiVede)
{
    for (const Piantata& c : Piantate) {
        SCOPED_TRACE(c.caso);
        const auto v = ScrittureDi(c.file, c.testo);
        EXPECT_EQ(!v.empty(), c.trovata) << Elenco(v);
    }
}

// A call that takes an int by reference can write the code handed to it.
TEST(StatoRichiesta, IlCodicePassatoPerRiferimentoSiVede)
{
    const std::string dichiarazioni = "void Prendo(int& c);\nvoid Leggo(const int& c);\nvoid Copio(int c);\n"
                                      "bool Due(double x, int& codice, bool y);\nfor (int& x : v) {}";
    const auto perRiferimento = PerRiferimento(dichiarazioni);
    EXPECT_EQ(perRiferimento, (std::set<std::string>{"Prendo", "Due"}));
    const std::regex chiamate = ChiamatePerRiferimento(perRiferimento);
    const struct {
        const char* testo;
        bool trovata;
    } casi[] = {
        {"Prendo(CodiceRichiesta);", true},
        {"Due(1.0,\n    CodiceRichiesta, true);", true},
        {"Leggo(CodiceRichiesta);", false},
        {"Copio(CodiceRichiesta);", false},
        {"Prendo(altro); f(CodiceRichiesta);", false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        EXPECT_EQ(ScrittureDi("pages/p.cpp", c.testo, &chiamate).size(), c.trovata ? 1u : 0u);
    }
}

} // namespace
