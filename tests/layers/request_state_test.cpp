// What the language cannot say of the request in flight: a page or a service
// hands the link what follows (a Seguito, returned from a row or handed over
// with EseguoSeguito) and never has the link end or hold the request at once
// from outside a reply, and no handler waits on the clock. The link's state
// and the request's steps need no rule here: they have internal linkage in the
// link core (src/link/core.cpp), and test_plants shows the build refuse a
// page that reaches for them (tests/layers/plants). The check reads
// statements, not lines: a call split over lines or hidden in a macro is seen
// too.
#include "sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Regola {
    const char* indizio; // a statement without it cannot match
    const char* regola;
    const char* cosa;
};

const Regola Regole[] = {
    // an end or a hold is what a row or a continuation returns, or the link's own at a page's close
    {"EseguoSeguito", R"(\bEseguoSeguito\s*\(\s*(gasecu::)?Seguito::(Fine|Libero|Fermo|Recupero|Attesa|Preso|Dimentico)\s*\()",
     "an end or a hold of the request carried out at once (return it, or let the link end it)"},
    {"Attendo", R"(\bAttendo\b)", "a wait on the clock (hand the link a Seguito::Pausa)"},
};

// A file's text without comments and strings, its object-like macros
// expanded (the code has a few; a call hidden in one counts as made).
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

// Every step of the request taken from outside the link core, as
// "file:line: what", one a statement.
std::vector<std::string> PassiDi(const std::string& rel, const std::string& testo)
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
            if (frase.find(Regole[i].indizio) != std::string::npos && std::regex_search(frase, compilate[i])) {
                v.push_back(rel + ":" + std::to_string(inizio) + ": " + Regole[i].cosa);
                return;
            }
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

TEST(StatoRichiesta, FuoriDalCollegamentoNessunoNeFaIPassi)
{
    const fs::path src = fs::path(GASECU_SOURCE_DIR) / "src";
    std::vector<std::string> v;
    for (const fs::path& p : SorgentiSotto(src)) {
        const auto f = PassiDi(fs::relative(p, src).generic_string(), LeggoSorgente(p));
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
    {"a handler waits on the clock", "diagnostics/d.cpp", "Attendo(2.0);", true},
    {"a page hands the link what follows", "pages/p.cpp", "return Seguito::Fine();", false},
    {"a page starts a chain", "pages/p.cpp", "EseguoSeguito(Seguito::Invio(m, codice, 2000));", false},
    {"a page ends its request at once", "pages/p.cpp", "EseguoSeguito(Seguito::Fine());", true},
    {"a page's load frees the send tick", "home/h.cpp", "EseguoSeguito(Seguito::Libero());", true},
    {"a leaving page drops its code, over two lines", "pages/p.cpp", "EseguoSeguito(\n    Seguito::Dimentico());", true},
    {"a page holds the send tick", "obd/o.cpp", "EseguoSeguito(gasecu::Seguito::Fermo().poi(f));", true},
    {"a page's own time-out", "pages/p.cpp", "EseguoSeguito(Seguito::Attesa(500));", true},
    {"a page stops the time-out itself", "pages/p.cpp", "EseguoSeguito(Seguito::Preso([] { return f(); }));", true},
    {"a macro that ends it", "pages/p.cpp", "#define FINE EseguoSeguito(Seguito::Fine())\nvoid f() { FINE; }", true},
    {"a row returns its end", "pages/p.cpp", "return Seguito::Dimentico().poi([] { f(); });", false},
    {"an end the link carries out after a send", "pages/p.cpp", "return Seguito::Preso(Seguito::Fine());", false},
    {"the link's own end", "link/core/request.inc", "EseguoSeguito(Seguito::Fine());", false},
    {"the link core's own file", "link/core.cpp", "EseguoSeguito(Seguito::Fine());", false},
    {"a comment naming them", "pages/p.cpp", "// EseguoSeguito(Seguito::Fine()) and Attendo(2.0)", false},
    {"a text naming them", "pages/p.cpp", "log(\"EseguoSeguito(Seguito::Fine()); Attendo(1)\");", false},
};

TEST(StatoRichiesta, UnPassoPiantatoSiVede)
{
    for (const Piantata& c : Piantate) {
        SCOPED_TRACE(c.caso);
        const auto v = PassiDi(c.file, c.testo);
        EXPECT_EQ(!v.empty(), c.trovata) << Elenco(v);
    }
}

// The core's own header is included by the core's file alone, and no build
// file defines its reminder's macro: the core's file defines it for itself.
// (What keeps a page out is the language and the linker, which test_plants
// shows; this keeps the reminder where it belongs.)
TEST(StatoRichiesta, SoloIlNucleoIncludeIlSuoStato)
{
    const fs::path radice = fs::path(GASECU_SOURCE_DIR);
    const std::string intestazione = LeggoSorgente(radice / "src/link/core/request_state.h");
    EXPECT_NE(intestazione.find("#ifndef GASECU_LINK_CORE\n#error"), std::string::npos);
    EXPECT_NE(intestazione.find("extern const char NucleoDelCollegamento[] ="), std::string::npos);
    std::vector<std::string> includono, definiscono;
    for (const char* cartella : {"src", "tests", "bench", "sim", "cmake"})
        for (const auto& voce : fs::recursive_directory_iterator(radice / cartella)) {
            if (!voce.is_regular_file())
                continue;
            const std::string rel = fs::relative(voce.path(), radice).generic_string();
            const std::string testo = LeggoSorgente(voce.path());
            if (voce.path().filename() == "CMakeLists.txt" || voce.path().extension() == ".cmake") {
                if (testo.find("GASECU_LINK_CORE") != std::string::npos)
                    definiscono.push_back(rel);
                continue;
            }
            if (rel.rfind("tests/layers/", 0) == 0)
                continue; // the plants and these checks name it on purpose
            static const std::regex include(R"(^\s*#\s*include\s*"link/core/request_state\.h")");
            std::istringstream righe(testo);
            for (std::string r; std::getline(righe, r);)
                if (r.find("request_state") != std::string::npos && std::regex_search(r, include)) {
                    includono.push_back(rel);
                    break;
                }
        }
    if (LeggoSorgente(radice / "CMakeLists.txt").find("GASECU_LINK_CORE") != std::string::npos)
        definiscono.push_back("CMakeLists.txt");
    std::sort(includono.begin(), includono.end());
    EXPECT_TRUE(definiscono.empty()) << Elenco(definiscono);
    for (const std::string& f : includono)
        EXPECT_TRUE(f == "src/link/core.cpp" || f.rfind("src/link/core/", 0) == 0) << f << " includes the link core's own header";
}

} // namespace
