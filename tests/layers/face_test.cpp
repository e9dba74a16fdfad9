// The link's face, as docs/ARCHITECTURE.md lists it, is what its two headers
// declare: every name at the namespace's level of link/scheduler.h and
// link/request.h is in the note's list of what a page may use, and the list
// names nothing else. A name added to the face, or taken from it, changes the
// note too.
#include "sources.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// The names a header declares right inside its namespace: types, aliases,
// functions and objects; what a class, a function or an initialiser holds is
// skipped.
std::set<std::string> NomiDichiarati(const std::string& testo)
{
    std::string t = SenzaCommentiNeTesti(testo);
    // the preprocessor's lines, the includes' names with them
    t = std::regex_replace(t, std::regex(R"((^|\n)[ \t]*#[^\n]*)"), "$1");
    static const std::regex tipo(R"(^(template\s*<[^>]*>\s*)?(class|struct|enum(\s+class)?)\s+(\[\[\w+\]\]\s+)?(\w+))");
    static const std::regex alias(R"(^using\s+(\w+)\s*=)");
    static const std::regex funzione(R"((\w+)\s*\()");
    static const std::regex oggetto(R"((\w+)\s*(=.*)?$)");
    std::set<std::string> nomi;
    int profondita = 0;
    std::string frase;
    auto prendo = [&] {
        std::string f = std::regex_replace(frase, std::regex(R"(\s+)"), " ");
        f = std::regex_replace(f, std::regex(R"(^ | $)"), "");
        frase.clear();
        if (f.empty() || f.rfind("namespace", 0) == 0)
            return;
        std::smatch m;
        if (std::regex_search(f, m, tipo))
            nomi.insert(m[5]);
        else if (std::regex_search(f, m, alias))
            nomi.insert(m[1]);
        else if (std::regex_search(f, m, funzione))
            nomi.insert(m[1]);
        else if (std::regex_search(f, m, oggetto))
            nomi.insert(m[1]);
    };
    for (char c : t) {
        if (profondita > 1) {
            profondita += c == '{' ? 1 : c == '}' ? -1 : 0;
            continue;
        }
        if (c == '{') {
            // a namespace opens a level of declarations; anything else a body to skip
            if (frase.find("namespace") != std::string::npos)
                frase.clear();
            else
                prendo();
            ++profondita;
            continue;
        }
        if (c == '}') {
            --profondita;
            frase.clear();
            continue;
        }
        if (c == ';') {
            prendo();
            continue;
        }
        if (profondita == 1)
            frase += c;
    }
    return nomi;
}

// The names of the note's list of what a page may use: what stands in
// backquotes between its two marks, each to its first parenthesis.
std::set<std::string> NomiDellaNota(const std::string& nota)
{
    const std::string inizio = "<!-- the link's face -->", fine = "<!-- end of the link's face -->";
    const std::size_t da = nota.find(inizio), a = nota.find(fine);
    std::set<std::string> nomi;
    if (da == std::string::npos || a == std::string::npos || a < da)
        return nomi;
    const std::string elenco = nota.substr(da, a - da);
    static const std::regex nome(R"(`(\w+)[^`]*`)");
    for (std::sregex_iterator i(elenco.begin(), elenco.end(), nome), e; i != e; ++i)
        nomi.insert((*i)[1]);
    return nomi;
}

std::string Elenco(const std::set<std::string>& s)
{
    std::string t;
    for (const std::string& n : s)
        t += n + " ";
    return t;
}

TEST(FacciaCollegamento, LaNotaElencaQuelloCheLeIntestazioniDichiarano)
{
    const fs::path radice(GASECU_SOURCE_DIR);
    std::set<std::string> dichiarati;
    for (const char* h : {"src/link/scheduler.h", "src/link/request.h"}) {
        const auto n = NomiDichiarati(LeggoSorgente(radice / h));
        ASSERT_FALSE(n.empty()) << h;
        dichiarati.insert(n.begin(), n.end());
    }
    const auto elencati = NomiDellaNota(LeggoSorgente(radice / "docs/ARCHITECTURE.md"));
    ASSERT_FALSE(elencati.empty()) << "docs/ARCHITECTURE.md has no list of the link's face between its marks";
    std::set<std::string> mancano, inPiu;
    for (const std::string& n : dichiarati)
        if (!elencati.count(n))
            mancano.insert(n);
    for (const std::string& n : elencati)
        if (!dichiarati.count(n))
            inPiu.insert(n);
    EXPECT_TRUE(mancano.empty()) << "declared, not in the note's list: " << Elenco(mancano);
    EXPECT_TRUE(inPiu.empty()) << "in the note's list, declared by neither header: " << Elenco(inPiu);
}

// What the reading takes from a header of a few kinds of declaration.
TEST(FacciaCollegamento, SiLeggonoINomiDellIntestazione)
{
    const std::string intestazione = R"(#pragma once
#include "link/request.h"
namespace gasecu {
// Leggo() in a comment is no name
struct Tipo { int campo; void metodo(); };
class [[nodiscard]] Altro;
enum class Genere { A, B };
using Alias = std::function<int(int)>;
bool Funzione(int a, const char* b = "Falso(");
inline int Corta(int x) { return Dentro(x); }
inline constexpr int Costante = 6;
constexpr Tipo Oggetto{};
inline Tipo Variabile;
template <class F>
auto Modello(F&& f) -> decltype(f()) { return f(); }
} // namespace gasecu
)";
    EXPECT_EQ(NomiDichiarati(intestazione), (std::set<std::string>{"Tipo", "Altro", "Genere", "Alias", "Funzione", "Corta",
                                                                    "Costante", "Oggetto", "Variabile", "Modello"}));
    EXPECT_EQ(NomiDellaNota("`Fuori` <!-- the link's face --> `Uno(a)`, `Due` and `Tre::x` <!-- end of the link's face --> `Dopo`"),
              (std::set<std::string>{"Uno", "Due", "Tre"}));
}

} // namespace
