// The layers of docs/ARCHITECTURE.md, held on the sources: every quoted
// #include under src/ goes to the including file's own library or down the
// table, never up, never from a page to another page, never from a library
// without widgets to one with them.
#include "sources.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads the CMakeLists.txt files and the sources under a src folder, joins them with a fixed table
// of libraries, and turns what breaks the layer order into lines of text that a test expects to be
// empty. FileDelleLibrerie maps source paths to targets and targets to what they link; FuoriStrato
// looks both ends of a link or an include up in the table and compares layers and kinds. The table
// itself is compared with the architecture note, so a library added to one must be added to the
// other. The last test runs the same check on small temporary trees, to show that it complains
// where it must and stays silent elsewhere.
enum class Genere { Base, Finestre, RighePagina, Pagina, Programma };

// One row of the table. An include from one library to another must go to a strictly smaller
// strato; genere adds the rules about widgets and pages on top of that.
struct Libreria {
    const char* nome;
    int strato;
    Genere genere;
    const char* parteDi = nullptr; // the library this target builds a part of
};

// The table of docs/ARCHITECTURE.md, row by row (the test below keeps the two alike).
const Libreria Strati[] = {
    {"gasecu_platform", 0, Genere::Base},
    {"gasecu_svg", 0, Genere::Finestre},
    {"gasecu_shell", 1, Genere::Base},
    {"gasecu_link", 2, Genere::Base},
    {"gasecu_link_comune", 2, Genere::Base, "gasecu_link"},
    {"gasecu_link_nucleo", 2, Genere::Base, "gasecu_link"},
    {"gasecu_link_prova", 2, Genere::Base, "gasecu_link"},
    {"gasecu_shell_ui", 2, Genere::Finestre},
    {"gasecu_chart_look", 2, Genere::Finestre},
    {"gasecu_sensordb", 3, Genere::Base},
    {"gasecu_mapfiles", 3, Genere::Base},
    {"gasecu_ident", 4, Genere::Base},
    {"gasecu_link_services", 5, Genere::Base},
    {"gasecu_params", 5, Genere::Base},
    {"gasecu_live", 6, Genere::Base},
    {"gasecu_diagnostics", 6, Genere::Base},
    {"gasecu_reprogram", 6, Genere::Base},
    {"gasecu_mapfiles_upload", 6, Genere::Base},
    {"gasecu_carburation_recovery", 6, Genere::RighePagina},
    {"gasecu_changeover_recovery", 6, Genere::RighePagina},
    {"gasecu_deformation_recovery", 6, Genere::RighePagina},
    {"gasecu_diagnostics_recovery", 6, Genere::RighePagina},
    {"gasecu_finetuning_recovery", 6, Genere::RighePagina},
    {"gasecu_installation_recovery", 6, Genere::RighePagina},
    {"gasecu_lambda_recovery", 6, Genere::RighePagina},
    {"gasecu_live_recovery", 6, Genere::RighePagina},
    {"gasecu_mapfiles_recovery", 6, Genere::RighePagina},
    {"gasecu_programming_recovery", 6, Genere::RighePagina},
    {"gasecu_recording_recovery", 6, Genere::RighePagina},
    {"gasecu_rpm_recovery", 6, Genere::RighePagina},
    {"gasecu_savemap_recovery", 6, Genere::RighePagina},
    {"gasecu_transients_recovery", 6, Genere::RighePagina},
    {"gasecu_obd", 7, Genere::Base},
    {"gasecu_widgets", 8, Genere::Finestre},
    {"gasecu_carburation_continuations", 8, Genere::RighePagina},
    {"gasecu_changeover_continuations", 8, Genere::RighePagina},
    {"gasecu_deformation_continuations", 8, Genere::RighePagina},
    {"gasecu_diagnostics_continuations", 8, Genere::RighePagina},
    {"gasecu_ecuinfo_continuations", 8, Genere::RighePagina},
    {"gasecu_finetuning_continuations", 8, Genere::RighePagina},
    {"gasecu_installation_continuations", 8, Genere::RighePagina},
    {"gasecu_lambda_continuations", 8, Genere::RighePagina},
    {"gasecu_live_continuations", 8, Genere::RighePagina},
    {"gasecu_mapfiles_continuations", 8, Genere::RighePagina},
    {"gasecu_programming_continuations", 8, Genere::RighePagina},
    {"gasecu_rpm_continuations", 8, Genere::RighePagina},
    {"gasecu_savemap_continuations", 8, Genere::RighePagina},
    {"gasecu_transients_continuations", 8, Genere::RighePagina},
    {"gasecu_home", 9, Genere::Pagina},
    {"gasecu_link_pages", 9, Genere::Pagina},
    {"gasecu_mapfiles_pages", 9, Genere::Pagina},
    {"gasecu_carburation", 9, Genere::Pagina},
    {"gasecu_changeover", 9, Genere::Pagina},
    {"gasecu_deformation", 9, Genere::Pagina},
    {"gasecu_diagnostics_page", 9, Genere::Pagina},
    {"gasecu_ecuinfo_pages", 9, Genere::Pagina},
    {"gasecu_finetuning", 9, Genere::Pagina},
    {"gasecu_installation", 9, Genere::Pagina},
    {"gasecu_lambda", 9, Genere::Pagina},
    {"gasecu_live_page", 9, Genere::Pagina},
    {"gasecu_obd_pages", 9, Genere::Pagina},
    {"gasecu_offline_pages", 9, Genere::Pagina},
    {"gasecu_programming_pages", 9, Genere::Pagina},
    {"gasecu_recording_pages", 9, Genere::Pagina},
    {"gasecu_rpm_pages", 9, Genere::Pagina},
    {"gasecu_savemap", 9, Genere::Pagina},
    {"gasecu_transients", 9, Genere::Pagina},
    {"gasecu_app", 10, Genere::Programma},
    {"gasecu", 11, Genere::Programma},
    {"gasecu-settings", 11, Genere::Programma},
    {"gasecu_sensordb_build", 11, Genere::Programma},
    {"gasecu_eobd_build", 11, Genere::Programma},
    {"gasecu_diagdb_build", 11, Genere::Programma},
    {"gasecu_shipped_history", 11, Genere::Programma},
};

// The kind as the architecture table writes it.
std::string NomeGenere(Genere g)
{
    // These words are compared as they are with the note's second column, and the pattern that
    // reads it takes lower-case letters and spaces, so a new kind must be spelt within those.
    switch (g) {
    case Genere::Base:
        return "core";
    case Genere::Finestre:
        return "widgets";
    case Genere::RighePagina:
        return "page rows";
    case Genere::Pagina:
        return "page";
    case Genere::Programma:
    default:
        return "program";
    }
}

// The pointer goes into the static table and stays valid for the whole run. Null means the name
// has no row, which is ordinary here: keywords such as PUBLIC and outside modules such as
// Qt6::Core are looked up too.
const Libreria* Cerco(const std::string& nome)
{
    for (const Libreria& l : Strati)
        if (nome == l.nome)
            return &l;
    return nullptr;
}

// The library a target belongs to: itself, or the one it builds a part of.
std::string Intera(const std::string& nome)
{
    // gasecu_link_nucleo and gasecu_link_comune both give gasecu_link, so includes between them
    // count as inside one library though they are separate targets on the same layer. A name
    // without a row, or a row without parteDi, gives itself.
    const Libreria* l = Cerco(nome);
    return l && l->parteDi ? l->parteDi : nome;
}

// Page rows count as free of widgets although they belong to a page. Programs also give false
// here, so the checks that hold a library to having no widgets exempt them by a test of their own.
bool ConFinestre(Genere g) { return g == Genere::Finestre || g == Genere::Pagina; }
// A page and its rows are both page code; which page they belong to is told by their folder, not
// by their kind.
bool DiPagina(Genere g) { return g == Genere::Pagina || g == Genere::RighePagina; }

// Splits on any run of blanks and newlines, so an argument list spread over several lines of a
// CMakeLists.txt reads like one on a single line. Blank text gives an empty list.
std::vector<std::string> Parole(const std::string& testo)
{
    std::istringstream s(testo);
    std::vector<std::string> v;
    for (std::string w; s >> w;)
        v.push_back(w);
    return v;
}

// What is known of a listed source. The folder tells one page from another: gasecu_lambda and
// gasecu_lambda_recovery are two libraries, but one folder makes them one page.
struct Proprieta {
    std::string libreria;
    fs::path cartella; // the folder of the CMakeLists.txt that lists the file
};

// Every source listed in a target of a CMakeLists.txt under src, by its path
// relative to src; sources named through a variable (set/list APPEND) included.
// librerie gets every target with what it links.
std::map<std::string, Proprieta> FileDelleLibrerie(const fs::path& src,
                                                   std::map<std::string, std::vector<std::string>>& librerie)
{
    std::map<std::string, Proprieta> file;
    // Comments go before any other pattern runs, since a parenthesis or a file name inside one
    // would otherwise be taken for part of a command.
    const std::regex commento("#[^\n]*");
    // Captures the variable's name and then its words up to the first closing parenthesis: set(S
    // b.cpp b.h) gives S with b.cpp and b.h. The words of set and of list(APPEND) gather under the
    // same name.
    const std::regex variabile(R"((?:set|list)\s*\(\s*(?:APPEND\s+)?(\w+)([^)]*)\))");
    // The name takes hyphens as well as word characters, as gasecu-settings needs. target_sources
    // is read too, because it adds files to a target declared by another command.
    const std::regex bersaglio(R"((add_library|add_executable|target_sources)\s*\(\s*([\w-]+)([^)]*)\))");
    const std::regex collego(R"(target_link_libraries\s*\(\s*([\w-]+)([^)]*)\))");
    const std::regex riferimento(R"(\$\{(\w+)\})");
    const std::regex sorgente(R"(.*\.(cpp|h|inc)$)");
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        if (e.path().filename() != "CMakeLists.txt")
            continue;
        const std::string testo = std::regex_replace(LeggoSorgente(e.path()), commento, "");
        // Begun anew for each CMakeLists.txt, so a variable is expanded from the words set in the
        // same file. It is filled before the targets are read, since they refer to it.
        std::map<std::string, std::vector<std::string>> variabili;
        for (std::sregex_iterator m(testo.begin(), testo.end(), variabile), fine; m != fine; ++m)
            for (const std::string& w : Parole((*m)[2]))
                variabili[(*m)[1]].push_back(w);
        const fs::path cartella = e.path().parent_path();
        for (std::sregex_iterator m(testo.begin(), testo.end(), bersaglio), fine; m != fine; ++m) {
            const std::string nome = (*m)[2];
            // The bare subscript makes an entry with no links. Without it a target that links
            // nothing would be absent from librerie, and FuoriStrato could not notice that it
            // lacks a row.
            if ((*m)[1] != "target_sources")
                librerie[nome];
            for (const std::string& w : Parole((*m)[3])) {
                std::smatch r;
                // A word that is wholly a reference, such as ${S}, becomes the variable's words,
                // or none if this file does not set it; any other word stands for itself.
                std::vector<std::string> voci = std::regex_match(w, r, riferimento) ? variabili[r[1]]
                                                                                     : std::vector<std::string>{w};
                // The extension test drops words such as STATIC or PRIVATE. The key is the
                // normalised path from src with forward slashes: a.cpp listed in
                // link/CMakeLists.txt becomes link/a.cpp, the same form that FuoriStrato looks up.
                for (const std::string& v : voci)
                    if (std::regex_match(v, sorgente))
                        file[fs::relative(cartella / v, src).lexically_normal().generic_string()] = {nome, cartella};
            }
        }
        // Keywords such as PUBLIC land among the links as well. They do no harm, being neither
        // table rows nor names in the set of widget modules. Several calls for one target add up.
        for (std::sregex_iterator m(testo.begin(), testo.end(), collego), fine; m != fine; ++m)
            for (const std::string& w : Parole((*m)[2]))
                librerie[(*m)[1]].push_back(w);
    }
    return file;
}

// Every include that breaks the table, as "file:line: what", plus every source
// no target lists and every target the table lacks.
std::vector<std::string> FuoriStrato(const fs::path& src)
{
    std::map<std::string, std::vector<std::string>> librerie;
    const auto file = FileDelleLibrerie(src, librerie);
    std::vector<std::string> errori;
    // Qt's and the charts' widget modules
    const std::set<std::string> moduliFinestre{"Qt6::Gui", "Qt6::Widgets", "Qt6::PrintSupport", "Qt6::Svg",
                                               "QCustomPlotQt6::QCustomPlotQt6"};
    // First the links, target by target. A library without widgets could break the rule here with
    // no include to show it, for instance by linking Qt6::Widgets and including its headers in
    // angle brackets.
    for (const auto& [l, collegate] : librerie) {
        const Libreria* a = Cerco(l);
        if (!a) {
            errori.push_back(l + ": a library with no row in the layer table");
            continue;
        }
        // Pages, widget libraries and programs may link widgets, so what remains to check is the
        // core libraries and the page rows.
        if (ConFinestre(a->genere) || a->genere == Genere::Programma)
            continue;
        for (const std::string& c : collegate) {
            // Null for outside modules, which is why Qt's widget modules are held in a set by name
            // and b is tested before its kind is read.
            const Libreria* b = Cerco(c);
            if (moduliFinestre.count(c) || (b && ConFinestre(b->genere)))
                errori.push_back(l + " links " + c + ": a library without widgets links one with widgets");
        }
    }
    // Takes quoted includes and leaves those in angle brackets alone. The raw string needs its own
    // delimiter because the pattern itself holds a closing parenthesis followed by a quote, which
    // would end a plain one.
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    // Then the files found on disk, rather than those the targets list, so that a source left out
    // of every CMakeLists.txt comes to light.
    for (const fs::path& p : SorgentiSotto(src)) {
        const std::string rel = fs::relative(p, src).generic_string();
        const auto da = file.find(rel);
        if (da == file.end()) {
            errori.push_back(rel + ": listed in no library");
            continue;
        }
        const Libreria* a = Cerco(da->second.libreria);
        // A target declared with add_library or add_executable but without a row has had its
        // complaint in the loop above; its files are passed over so as not to repeat it for each
        // one.
        if (!a)
            continue;
        std::istringstream righe(LeggoSorgente(p));
        int n = 0;
        for (std::string riga; std::getline(righe, riga);) {
            ++n;
            std::smatch m;
            // The plain search comes first to spare most lines the much slower regular expression.
            if (riga.find("include") == std::string::npos || !std::regex_search(riga, m, include))
                continue;
            const std::string nome = m[1];
            // Tried from the including file's folder first, then from src, as the compiler does
            // with a quoted name. In link/a.cpp, "a.h" is found at once as link/a.h; "link/a.h" is
            // first sought as link/link/a.h, fails, and is then found from src.
            auto verso = file.find((p.parent_path() / nome).lexically_normal().lexically_relative(src).generic_string());
            if (verso == file.end())
                verso = file.find(fs::path(nome).lexically_normal().generic_string());
            if (verso == file.end() || Intera(verso->second.libreria) == Intera(da->second.libreria))
                continue; // its own library, or a header no target lists (generated, Qt's)
            const Libreria* b = Cerco(verso->second.libreria);
            if (!b)
                continue;
            const std::string dove = rel + ":" + std::to_string(n) + ": \"" + nome + "\" (" + a->nome + ", layer "
                + std::to_string(a->strato) + ") -> " + b->nome + ", layer " + std::to_string(b->strato);
            // The order of the branches decides the wording, and an include gets one complaint at
            // most. Pages come first, because two of them share layer 9 and would otherwise be
            // called sideways. A page including its own rows passes on to the layer test and goes
            // from 9 down to 6 or 8, while rows including their page go upwards. The widget rule
            // comes last, for includes that do go down: params/b.cpp on layer 5 taking shell/u.h
            // from gasecu_shell_ui on layer 2.
            if (DiPagina(a->genere) && DiPagina(b->genere) && da->second.cartella != verso->second.cartella)
                errori.push_back(dove + ": a page's library includes another page's");
            else if (b->strato >= a->strato)
                errori.push_back(dove + (b->strato == a->strato ? ": sideways" : ": upwards"));
            else if (!ConFinestre(a->genere) && a->genere != Genere::Programma && ConFinestre(b->genere))
                errori.push_back(dove + ": a library without widgets includes one with widgets");
        }
    }
    return errori;
}

TEST(Strati, OgniIncludeDiSrcScendeLaTabella)
{
    const auto errori = FuoriStrato(fs::path(GASECU_SOURCE_DIR) / "src");
    EXPECT_TRUE(errori.empty()) << Elenco(errori);
}

// Below the pages nothing finds a page's control by its name: the page says
// what it does through a port it implements.
TEST(Strati, SottoLePagineNessunControlloSiCercaPerNome)
{
    const fs::path src = fs::path(GASECU_SOURCE_DIR) / "src";
    std::map<std::string, std::vector<std::string>> librerie;
    const auto file = FileDelleLibrerie(src, librerie);
    // Matches a lookup whose first argument begins as a literal or as one of Qt's string wrappers.
    // A findChild with no argument, which searches by type alone, does not match, nor does one
    // given a variable.
    const std::regex perNome(R"re(findChild(ren)?\s*<[^>]*>\s*\(\s*(QStringLiteral|QLatin1String|QString|u?")\s*)re");
    std::vector<std::string> trovati;
    for (const auto& [rel, proprieta] : file) {
        const Libreria* l = Cerco(proprieta.libreria);
        // Layer 9 is where the pages stand in the table, so this number must follow if the layers
        // are renumbered. The pages, and the programs above them, are left out.
        if (!l || l->strato >= 9)
            continue;
        std::istringstream righe(LeggoSorgente(src / rel));
        int n = 0;
        // The count goes up in the comma expression, before the conditions, so that lines without
        // a match are counted and the reported number is the true one.
        for (std::string riga; std::getline(righe, riga);)
            if (++n, riga.find("findChild") != std::string::npos && std::regex_search(riga, perNome))
                trovati.push_back(rel + ":" + std::to_string(n) + ": " + riga);
    }
    EXPECT_TRUE(trovati.empty()) << Elenco(trovati);
}

// The rows of the architecture note's layer table: layer | kind | libraries | ...
TEST(Strati, LaTabellaDellArchitetturaEQuellaDelTest)
{
    const std::string nota = LeggoSorgente(fs::path(GASECU_SOURCE_DIR) / "docs" / "ARCHITECTURE.md");
    ASSERT_FALSE(nota.empty());
    // A row must open with a number, which passes over the table's heading and its line of dashes.
    // The kind is matched lazily so that the blanks before the next bar stay out of it: "page
    // rows" must compare equal to NomeGenere's word.
    const std::regex riga(R"(^\|\s*(\d+)\s*\|\s*([a-z ]+?)\s*\|([^|]*)\|)");
    const std::regex nome(R"(`(gasecu[\w-]*)`)");
    std::map<std::string, std::pair<int, std::string>> scritte;
    std::istringstream righe(nota);
    for (std::string r; std::getline(righe, r);) {
        std::smatch m;
        if (!std::regex_search(r, m, riga))
            continue;
        // Copied into a string of its own because the iterator below keeps pointing into the text
        // it walks; a temporary would be gone after the first step.
        const std::string colonna = m[3];
        for (std::sregex_iterator n(colonna.begin(), colonna.end(), nome), fine; n != fine; ++n)
            scritte[(*n)[1]] = {std::stoi(m[1]), m[2]};
    }
    // Each row found in the note is struck from scritte once compared, so what is left after the
    // loop is what the note names and the table lacks. Differences are gathered without stopping,
    // and one run shows them all.
    for (const Libreria& l : Strati) {
        const auto s = scritte.find(l.nome);
        if (s == scritte.end()) {
            ADD_FAILURE() << l.nome << " has no row in docs/ARCHITECTURE.md";
            continue;
        }
        EXPECT_EQ(s->second.first, l.strato) << l.nome;
        EXPECT_EQ(s->second.second, NomeGenere(l.genere)) << l.nome;
        scritte.erase(s);
    }
    for (const auto& [n, s] : scritte)
        ADD_FAILURE() << n << " is in docs/ARCHITECTURE.md but not in this test's table";
}

// A small tree of real library names with one planted include each: what the
// check says of it.
struct Piantato {
    // One case of the last test. The library names have to be real ones, since FuoriStrato takes
    // layers and kinds from Strati even when it reads a temporary tree.
    const char* caso;
    const char* file;      // relative to src
    const char* include;   // the include it holds, or nullptr
    const char* atteso;    // a part of the one complaint, or nullptr for none
    const char* collego = nullptr; // what the link core links; none, gasecu_shell
};

const Piantato Piantati[] = {
    {"down the table", "link/a.cpp", "shell/s.h", nullptr},
    {"own library", "link/a.cpp", "link/a.h", nullptr},
    {"own folder, relative", "link/a.cpp", "a.h", nullptr},
    {"a page on its own rows", "pages/lambda/p.cpp", "pages/lambda/r.h", nullptr},
    {"a page on a shared widget", "pages/lambda/p.cpp", "widgets/w.h", nullptr},
    {"a header no target lists", "link/a.cpp", "generated.h", nullptr},
    {"up the table", "link/a.cpp", "params/b.h", "link/a.cpp:1: \"params/b.h\" (gasecu_link, layer 2) -> gasecu_params, layer 5: upwards"},
    {"sideways", "link/a.cpp", "shell/u.h", "sideways"},
    {"a page on another page", "pages/lambda/p.cpp", "pages/diagnostics/v.h", "another page's"},
    {"a page on another page's rows", "pages/lambda/p.cpp", "pages/diagnostics/r.h", "another page's"},
    {"rows on a page", "pages/lambda/r.cpp", "pages/lambda/p.h", "upwards"},
    {"no widgets on widgets", "params/b.cpp", "shell/u.h", "without widgets"},
    {"a source no target lists", "link/sciolto.cpp", nullptr, "link/sciolto.cpp: listed in no library"},
    {"a library the table lacks", "extra/x.cpp", nullptr, "gasecu_extra: a library with no row"},
    {"no widgets linking core ones", "link/a.cpp", nullptr, nullptr, "gasecu_shell Qt6::Core"},
    {"no widgets linking Qt's widgets", "link/a.cpp", nullptr, "gasecu_link links Qt6::Widgets", "Qt6::Widgets"},
    {"no widgets linking a widget library", "link/a.cpp", nullptr, "gasecu_link links gasecu_shell_ui",
     "gasecu_shell_ui"},
};

void Scrivo(const fs::path& p, const std::string& testo)
{
    fs::create_directories(p.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the check reads it. An existing file is replaced, which the planted include relies on.
    std::ofstream(p, std::ios::binary) << testo;
}

TEST(Strati, UnIncludePiantatoSiVede)
{
    for (const Piantato& c : Piantati) {
        SCOPED_TRACE(c.caso);
        // A new folder for each case, removed at the end of the turn, so nothing planted in one
        // case can raise a complaint in the next.
        QTemporaryDir d;
        ASSERT_TRUE(d.isValid());
        const fs::path src = fs::path(d.path().toStdString()) / "src";
        // The build files of the small tree touch what the reader must cope with: a trailing
        // comment here, a variable for the sources of params, and two libraries in one page
        // folder.
        Scrivo(src / "shell/CMakeLists.txt", "add_library(gasecu_shell STATIC s.h s.cpp)\n"
                                             "add_library(gasecu_shell_ui STATIC u.h u.cpp) # ui\n");
        Scrivo(src / "link/CMakeLists.txt",
               "add_library(gasecu_link STATIC a.cpp a.h)\ntarget_link_libraries(gasecu_link PUBLIC "
                   + std::string(c.collego ? c.collego : "gasecu_shell") + ")\n");
        Scrivo(src / "params/CMakeLists.txt", "set(S b.cpp b.h)\nadd_library(gasecu_params STATIC ${S})\n");
        Scrivo(src / "widgets/CMakeLists.txt", "add_library(gasecu_widgets STATIC w.h)\n");
        Scrivo(src / "pages/lambda/CMakeLists.txt", "add_library(gasecu_lambda STATIC p.cpp p.h)\n"
                                                    "add_library(gasecu_lambda_recovery STATIC r.cpp r.h)\n");
        Scrivo(src / "pages/diagnostics/CMakeLists.txt", "add_library(gasecu_diagnostics_page STATIC v.h)\n"
                                                         "add_library(gasecu_diagnostics_recovery STATIC r.h)\n");
        // The listed files start empty, so the tree by itself gives no complaint and whatever is
        // found comes from the case.
        for (const char* f : {"shell/s.h", "shell/s.cpp", "shell/u.h", "shell/u.cpp", "link/a.cpp", "link/a.h",
                              "params/b.cpp", "params/b.h", "widgets/w.h", "pages/lambda/p.cpp", "pages/lambda/p.h",
                              "pages/lambda/r.cpp", "pages/lambda/r.h", "pages/diagnostics/v.h",
                              "pages/diagnostics/r.h"})
            Scrivo(src / f, "");
        // Written for its own case alone: gasecu_extra has no row in the table, and its presence
        // would add a complaint to all the others.
        if (std::string(c.file) == "extra/x.cpp")
            Scrivo(src / "extra/CMakeLists.txt", "add_library(gasecu_extra STATIC x.cpp)\n");
        // Comes after the empty files, since it overwrites one of them in most cases. With no
        // include the file is left empty, and the case rests on its being unlisted, on its library
        // or on the links.
        Scrivo(src / c.file, c.include ? "#include \"" + std::string(c.include) + "\"\n" : std::string());

        const auto errori = FuoriStrato(src);
        if (!c.atteso) {
            EXPECT_TRUE(errori.empty()) << Elenco(errori);
            continue;
        }
        // Exactly one, so that a fault is not reported twice under different rules. It has to be
        // an assertion that stops the test, because the next line reads the first element.
        ASSERT_EQ(errori.size(), 1u) << Elenco(errori);
        EXPECT_NE(errori[0].find(c.atteso), std::string::npos) << errori[0];
    }
}

} // namespace
