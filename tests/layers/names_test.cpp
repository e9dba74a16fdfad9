// Numbers where the program has names, held on the sources: below src/ no
// frame is spelled from literal service or local ids (link/wire.h names
// them), no request code or page code is tested as a bare number, no map
// record is addressed by its number, and no message box gets a bare style or
// has its answer compared with one. The headers that name them are the only
// places the numbers stand.
#include "sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Searches source text for numbers that stand where a name exists and reports each with its file,
// line and kind. NumeriDi handles one text: it strips comments and strings, runs regex rules line
// by line, reads the arguments of listed calls across lines, then follows message-box answers. Its
// hits pass one filter that drops files entitled to that kind and repeats on a line. One test
// expects nothing from the src tree; the other feeds in planted snippets to show that the rules
// neither miss nor overreach. The enum's values tie rules, exemptions, messages and expected
// results together.
enum class Nome { Trama, CodiceRichiesta, CodicePagina, RecordMappa, StileMessaggio, EsitoMessaggio };

const char* Cosa(Nome n)
{
    switch (n) {
    case Nome::Trama:
        return "a frame or reply spelled from literal ids (link/wire.h names them)";
    case Nome::CodiceRichiesta:
        return "a bare request code (named in the page's codes or continuations header, or link/request_codes.h)";
    case Nome::CodicePagina:
        return "a bare page code (Pagina, CodiceDi)";
    case Nome::RecordMappa:
        return "a map record by its number (mapfiles/map_records.h)";
    case Nome::StileMessaggio:
        return "a bare message-box style (stile::)";
    // Shares its text with default, so the function has a string to return for whatever value
    // comes in. A kind added to the enum without its own case here would be reported with the
    // message-box wording.
    case Nome::EsitoMessaggio:
    default:
        return "a message-box answer compared with a number (EsitoSi, EsitoNo, ...)";
    }
}

// The files that name the numbers of a kind: there they stand.
bool NominaI(Nome n, const std::string& rel)
{
    // Suffix test. The length check must come first: for a path shorter than coda the unsigned
    // subtraction would wrap and compare would throw out_of_range.
    auto finisce = [&](const std::string& coda) {
        return rel.size() >= coda.size() && rel.compare(rel.size() - coda.size(), coda.size(), coda) == 0;
    };
    // The exemption goes by kind, not by file alone: link/wire.h may spell frames, but a bare
    // request code in it is still reported. Paths are relative to src with forward slashes, so the
    // comparisons are exact.
    switch (n) {
    case Nome::Trama:
        return rel == "link/wire.h" || rel == "link/wire.cpp";
    case Nome::CodiceRichiesta:
        return rel == "link/request_codes.h" || finisce("_codes.h") || finisce("_continuations.h");
    case Nome::CodicePagina:
        return rel == "shell/pages.h" || rel == "shell/pages.cpp";
    case Nome::RecordMappa:
        return rel == "mapfiles/map_records.h";
    case Nome::StileMessaggio:
    case Nome::EsitoMessaggio:
        return rel == "shell/host.h";
    }
    // Reached only with a value outside the enum, since each named kind returns above; such a
    // value exempts no file.
    return false;
}

// The service ids the program sends, as hex digits.
#define SERVIZI "(10|11|14|17|18|1[Aa]|21|27|30|31|33|34|36|37|3[Bb]|3[Ee]|81|82)"

// The ECU's local ids (and the identification's options), as hex digits: not the OBD PIDs a switch also takes.
#define IDLOCALI "(20|37|8[01]|9[89BCDbcd]|[A-Ea-e][0-9A-Fa-f]|[Ff]0)"

// One regex rule, matched against a single line of stripped text. A pattern that has to be
// recognised across line breaks belongs in Argomenti instead.
struct Espressione {
    Nome nome;
    const char* indizi; // a line with none of these ('|' between them) cannot match: the rules are slow
    const char* regola;
    // Set for rules whose method names are ordinary words, such as testo or valore, which mean a
    // record number only beside the map image. Rows that leave it out apply to every file.
    bool soloConImmagineMappa = false; // only in a file that works on the map image
};

// The patterns are narrowed to let lookalikes pass. Request codes compared with a short name need
// three or four digits, so "c == 237" is caught and "c < 16" in a loop is not. A braced pair
// inside a list needs a second hex byte, so "{0x33, 0x01}" is caught and a table row "{0x21, 29}"
// is not.
const Espressione Espressioni[] = {
    // frames
    {Nome::Trama, "0x", R"(\bBytes\s*(\w+\s*)?(=\s*)?\{\s*0x)" SERVIZI R"(\b)"},
    {Nome::Trama, "0x",
     R"(\b(CreoTrama|PreparoMessaggio|metto|mando|InvioOra|InvioDiretto|Ciclica|voce|InvioTrama)\s*\([^;]*?\{\s*0x)" SERVIZI
     R"(\b)"},
    {Nome::Trama, "0x", R"([\w)]\s*=\s*\{\s*0x)" SERVIZI R"(\s*[,}])"},
    {Nome::Trama, "0x", R"(,\s*\{\s*0x)" SERVIZI R"(\s*,\s*0x[0-9A-Fa-f]{2}\s*\})"},
    {Nome::Trama, "registro", R"(\bregistro\s*\(\s*0x)"},
    {Nome::Trama, "registro", R"(\bregistro\s*\([^;]*?,\s*0x[0-9A-Fa-f]{2}\s*,)"},
    {Nome::Trama, "[0]", R"(\b(dati|d|r|risposta|trama|m)\s*\[\s*0\s*\]\s*(==|!=)\s*0x)"},
    {Nome::Trama, "ByteRisposta", R"(\bByteRisposta\s*\(\s*\w+\s*,\s*1\s*\)\s*(==|!=)\s*0x)"},
    // a reply's local id told by its number
    {Nome::Trama, "0x", R"(\b(lid|idLocale)\s*(==|!=)\s*0x)"},
    {Nome::Trama, "case", R"(\bcase\s+0x)" IDLOCALI R"(\s*:)"},
    {Nome::Trama, "0x", R"(\b(dati|d|r|risposta|trama|m)\s*\[\s*[12]\s*\]\s*(==|!=)\s*0x)" IDLOCALI R"(\b)"},
    {Nome::Trama, "Risposta", R"(\{\s*(RispostaBlocco|RispostaScrittura)\s*,\s*0x)"},
    {Nome::Trama, "Richiesta", R"(\bRichiesta(Lettura|Scrittura)\s*\(\s*0x)"},
    // request codes
    {Nome::CodiceRichiesta, "CodiceRichiesta", R"(\bCodiceRichiesta\s*(==|!=|<=|>=|<|>|=)\s*\d)"},
    {Nome::CodiceRichiesta, "codice|cod |c ==|c !=|c <|c >", R"(\b(codice\w*|c|cod)\s*(==|!=|<=|>=|<|>)\s*[1-9]\d{2,3}\b)"},
    {Nome::CodiceRichiesta, "case", R"(\bcase\s+[1-9]\d{2,3}\s*:)"},
    {Nome::CodiceRichiesta, "CodiceTra|tra(|scrittura(|lettura(", R"(\b(CodiceTra|tra|scrittura|lettura)\s*\([^;]*?[{,]\s*[1-9]\d{2,3}\s*[,})])"},
    // page codes
    {Nome::CodicePagina, "CodicePagina", R"(\bCodicePagina\s*(==|!=|<=|>=|<|>|=)\s*\d)"},
    {Nome::CodicePagina, "agina", R"(\b(pagina|codicePagina)\s*(==|!=)\s*\d)"},
    // map records
    {Nome::RecordMappa, "leggo|numero|valore|testo|scrivo|ha(|parametro|configurazione|parola",
     R"((\.|->|\b)(leggo|numero|valore|testo|scrivo|scrivoTesto|ha|parametro|configurazione|parola)\s*\(\s*[1-9]\d{0,3}\s*[,)+-])",
     true},
    {Nome::RecordMappa, "RecordMappa", R"(\b(LeggoRecordMappa|ScrivoRecordMappa)\s*\([^,;]*,\s*\d)"},
};

// Calls whose argument at a position must not be a bare number.
struct Argomento {
    Nome nome;
    const char* funzione;
    // Zero-based: in MostroMessaggio(testo, 48, titolo) the style 48 is at 1. A call with fewer
    // arguments is passed over.
    std::size_t indice;
};

// These are checked by splitting the call rather than by regex, because the argument may stand on
// a later line or after one that has commas of its own inside brackets.
const Argomento Argomenti[] = {
    {Nome::StileMessaggio, "MostroMessaggio", 1},
    {Nome::StileMessaggio, "mostroMessaggio", 1},
    {Nome::CodiceRichiesta, "PreparoMessaggio", 1},
    {Nome::CodiceRichiesta, "metto", 1},
    {Nome::CodiceRichiesta, "scrivo", 2},
    {Nome::CodiceRichiesta, "EseguoRichiestaCommutazione", 0},
    {Nome::CodiceRichiesta, "PreparoBloccoDB", 0},
    {Nome::CodiceRichiesta, "PreparoBloccoD3", 0},
    {Nome::CodiceRichiesta, "PreparoScritturaBloccoCC", 3},
    {Nome::CodiceRichiesta, "MandoGuadagnoOffsetIniezione", 3},
};

// One report. The place and the kind together identify it, so two numbers of the same kind on a
// line give one entry, and numbers of two kinds give two.
struct Trovato {
    std::string dove; // file:line
    Nome nome;
};

// Lines count from 1: a position right after the first newline gives 2. The position must not
// exceed the text's length.
int RigaDi(const std::string& testo, std::size_t posizione)
{
    return 1 + int(std::count(testo.begin(), testo.begin() + std::ptrdiff_t(posizione), '\n'));
}

// The top-level arguments of the call whose '(' is at aperta, and where the call ends.
std::vector<std::string> ArgomentiDi(const std::string& s, std::size_t aperta, std::size_t& fine)
{
    // Starts with one empty argument, so a call without arguments yields one empty string, not an
    // empty list.
    std::vector<std::string> a(1);
    int livello = 0;
    for (std::size_t i = aperta; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '(' || c == '{' || c == '[') {
            // The call's own bracket takes the level from 0 to 1 and is not kept. Deeper brackets
            // fall through and stay in the argument's text, so "(m, {1, 2}, 126)" gives "m", " {1,
            // 2}" and " 126".
            if (livello++ == 0)
                continue;
        } else if (c == ')' || c == '}' || c == ']') {
            // Back at level 0 the call is closed; fine points just past the bracket, where a
            // comparison of the call's result would begin.
            if (--livello == 0) {
                fine = i + 1;
                return a;
            }
        } else if (c == ',' && livello == 1) {
            // Only a comma at level 1 separates arguments; those inside nested brackets are part
            // of the current one.
            a.emplace_back();
            continue;
        }
        a.back() += c;
    }
    // The bracket never closed: what was gathered is returned, and fine is the text's end, which
    // is still a valid start for substr.
    fine = s.size();
    return a;
}

bool Numero(const std::string& a)
{
    // The whole argument must consist of decimal digits, spaces, '+' and '|', starting with a
    // digit. So " 126" and "4 + 32" are bare numbers, while "-1" and anything containing a name
    // are not.
    static const std::regex numero(R"(\s*[0-9][0-9\s+|]*)");
    return std::regex_match(a, numero);
}

// The rules, compiled once.
struct Compilata {
    // Points into Espressioni, which has static storage, so it stays valid as long as the compiled
    // list does.
    const Espressione* e;
    std::regex r;
    std::vector<std::string> indizi;
    // A plain substring search that spares the slow regex: one hint found in the line is enough to
    // let the rule run.
    bool puo(const std::string& riga) const
    {
        return std::any_of(indizi.begin(), indizi.end(),
                           [&](const std::string& i) { return riga.find(i) != std::string::npos; });
    }
};
const std::vector<Compilata>& Compilate()
{
    // Built at the first call and then shared by every file and line scanned. A malformed pattern
    // throws std::regex_error here, not at program start.
    static const std::vector<Compilata> v = [] {
        std::vector<Compilata> c;
        for (const Espressione& e : Espressioni)
        {
            std::vector<std::string> indizi;
            std::istringstream i(e.indizi);
            for (std::string w; std::getline(i, w, '|');)
                indizi.push_back(w);
            // Aggregate initialisation: the values must follow the order in which Compilata
            // declares its fields.
            c.push_back({&e, std::regex(e.regola, std::regex::optimize), indizi});
        }
        return c;
    }();
    return v;
}

// Where each call of a function opens its arguments.
std::vector<std::size_t> Chiamate(const std::string& s, const std::string& funzione)
{
    std::vector<std::size_t> v;
    auto parola = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t i = s.find(funzione); i != std::string::npos; i = s.find(funzione, i + 1)) {
        std::size_t j = i + funzione.size();
        // Accepts whole identifiers only, so "scrivo" is not found inside "scrivoTesto".
        if ((i > 0 && parola(s[i - 1])) || (j < s.size() && parola(s[j])))
            continue;
        // Blanks and line breaks may stand between the name and its bracket. The position kept is
        // the bracket's, which is where ArgomentiDi has to start.
        while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j])))
            ++j;
        if (j < s.size() && s[j] == '(')
            v.push_back(j);
    }
    return v;
}

// What one file spells with numbers where names exist.
std::vector<Trovato> NumeriDi(const std::string& rel, const std::string& testo)
{
    // Everything below works on the stripped text, so all positions are offsets into s, not into
    // testo.
    const std::string s = SenzaCommentiNeTesti(testo);
    const bool immagine = s.find("ImmagineMappaInMemoria") != std::string::npos;
    std::vector<Trovato> v;
    // The one way into the result. It turns a position into "file:line" and drops the hit if the
    // file may hold this kind or if the line already has one of it.
    auto trovo = [&](Nome n, std::size_t pos) {
        const Trovato t{rel + ":" + std::to_string(RigaDi(s, pos)), n};
        const bool gia = std::any_of(v.begin(), v.end(), [&](const Trovato& w) { return w.dove == t.dove && w.nome == n; });
        if (!NominaI(n, rel) && !gia)
            v.push_back(t);
    };
    std::istringstream righe(s);
    // Offset in s of the current line. getline removes the newline, hence the extra 1 at each
    // step; without it reported lines would drift upwards.
    std::size_t inizio = 0;
    for (std::string riga; std::getline(righe, riga); inizio += riga.size() + 1)
        for (const Compilata& c : Compilate()) {
            std::smatch m;
            if ((!c.e->soloConImmagineMappa || immagine) && c.puo(riga)
                && std::regex_search(riga, m, c.r))
                trovo(c.e->nome, inizio + std::size_t(m.position(0)));
        }
    for (const Argomento& a : Argomenti)
        for (std::size_t aperta : Chiamate(s, a.funzione)) {
            std::size_t dopo = 0;
            const auto args = ArgomentiDi(s, aperta, dopo);
            // The size is tested first because a call may have fewer arguments than the index asks
            // for. The hit is placed at the opening bracket, so a number on a later line is
            // reported where the call begins.
            if (args.size() > a.indice && Numero(args[a.indice]))
                trovo(a.nome, aperta);
        }
    // A box's answer compared with a number, at once or kept in a variable first.
    for (std::size_t aperta : Chiamate(s, "MostroMessaggio")) {
        std::size_t dopo = 0;
        ArgomentiDi(s, aperta, dopo);
        std::smatch c;
        static const std::regex subito(R"(^\s*(==|!=)\s*\d)");
        // Kept in a named string because the match results refer into it; regex_search does not
        // accept a temporary together with them.
        const std::string resto = s.substr(dopo, 40);
        if (std::regex_search(resto, c, subito))
            trovo(Nome::EsitoMessaggio, dopo);
        // Steps back from the bracket to the start of the function's name, then over blanks, to
        // see what stands before the call.
        std::size_t i = s.rfind("MostroMessaggio", aperta);
        while (i > 0 && std::isspace(static_cast<unsigned char>(s[i - 1])))
            --i;
        // Goes on only after a plain '='. In "r = MostroMessaggio(...)" the character before '='
        // is a blank and passes; in "x == MostroMessaggio(...)" it is another '=' and the call is
        // skipped.
        if (i == 0 || s[i - 1] != '=' || (i > 1 && std::string("=!<>").find(s[i - 2]) != std::string::npos))
            continue;
        // Walks back over blanks to the end of the variable's name (j), then over its letters,
        // digits and underscores to its start (k). For "const int r = " this yields "r".
        std::size_t j = i - 1;
        while (j > 0 && std::isspace(static_cast<unsigned char>(s[j - 1])))
            --j;
        std::size_t k = j;
        while (k > 0 && (std::isalnum(static_cast<unsigned char>(s[k - 1])) || s[k - 1] == '_'))
            --k;
        const std::string variabile = s.substr(k, j - k);
        // Happens when the target does not end in an identifier, as in "a[i] = ...". With an empty
        // name the pattern below would match any comparison with a number.
        if (variabile.empty())
            continue;
        // The name holds only word characters, so it needs no escaping. The leading word boundary
        // keeps "r" from matching the end of "err".
        const std::regex confronto("\\b" + variabile + R"(\s*(==|!=)\s*\d)");
        const std::string seguito = s.substr(dopo, 3000);
        // The match position counts from the start of seguito, so dopo is added to get back to an
        // offset in s. The report names the comparison's line, not the call's.
        if (std::regex_search(seguito, c, confronto))
            trovo(Nome::EsitoMessaggio, dopo + std::size_t(c.position(0)));
    }
    return v;
}

std::vector<Trovato> NumeriSottoSrc(const fs::path& src)
{
    std::vector<Trovato> v;
    for (const fs::path& p : SorgentiSotto(src)) {
        // generic_string gives forward slashes on every platform, which the path comparisons in
        // NominaI rely on.
        const auto f = NumeriDi(fs::relative(p, src).generic_string(), LeggoSorgente(p));
        v.insert(v.end(), f.begin(), f.end());
    }
    return v;
}

std::string ElencoNumeri(const std::vector<Trovato>& v)
{
    std::string s;
    for (const Trovato& t : v)
        s += t.dove + ": " + Cosa(t.nome) + "\n";
    return s;
}

TEST(Nomi, SottoSrcNessunNumeroDoveCeUnNome)
{
    const auto v = NumeriSottoSrc(fs::path(GASECU_SOURCE_DIR) / "src");
    EXPECT_TRUE(v.empty()) << ElencoNumeri(v);
}

// One planted line each: what the check says of it.
struct NumeroPiantato {
    const char* caso;
    const char* file;  // relative to src
    const char* testo;
    bool trovato;      // the check reports it
    // Compared only for rows that expect a hit; rows that expect none leave the default, and it is
    // not looked at.
    Nome nome = Nome::Trama;
};

// The path matters as much as the text: the link/wire.h row does match a frame rule and passes
// only because that file is exempt. Rows expecting nothing hold lookalikes that a widened rule
// would start to report.
const NumeroPiantato NumeriPiantati[] = {
    {"a read spelled from its bytes", "pages/p.cpp", "CreoTrama({0x21, 0xA1});", true},
    {"a read from the builder", "pages/p.cpp", "CreoTrama(RichiestaLettura(idlocale::DatiVivo));", false},
    {"a service by its name", "pages/p.cpp", "CreoTrama({sid::TesterPresent});", false},
    {"a frame kept in a variable", "pages/p.cpp", "const Bytes RichiestaSeme{0x27, 0x01};", true},
    {"a frame assigned", "pages/p.cpp", "prima = {0x27, 0x01};", true},
    {"a frame inside a retry's record", "pages/p.cpp", "ripeto({3, {0x33, 0x01}, 2000});", true},
    {"a handler by its reply's number", "pages/p.cpp", "RegistroRisposte.registro(0x61, f);", true},
    {"a handler by its block's number", "pages/p.cpp",
     "RegistroRisposte.registro(RispostaPositiva(sid::ReadDataByLocalIdentifier), 0xAA, f);", true},
    {"a handler by name", "pages/p.cpp", "RegistroRisposte.registro(RispostaPositiva(sid::EcuReset), f);", false},
    {"a reply told by its number", "link/r.cpp", "if (dati[0] == 0x58)", true},
    {"a continuation by its block's number", "pages/p.cpp", "{RispostaBlocco, 0xBA, lettura, bloccoBA},", true},
    {"a write of a literal id", "pages/p.cpp", "RichiestaScrittura(0xCE, {0x00});", true},
    {"a block told by its number", "params/d.cpp", "if (lid == 0xCE) {", true},
    {"a block told by name", "params/d.cpp", "if (lid == idlocale::StatoCE) {", false},
    {"a block's case by its number", "params/d.cpp", "case 0xC5:", true},
    {"an OBD PID's case", "obd/p.cpp", "case 0x4F: {", false},
    {"a reply's id byte by its number", "pages/p.cpp", "if (r.size() < 2 || r[1] != 0xAA)", true},
    {"a reply's data byte", "pages/p.cpp", "if (r[2] == 0x00) {", false},
    {"the wire header spells the bytes", "link/wire.h", "inline constexpr std::uint8_t TesterPresent = 0x3E; Bytes m{0x21, idLocale};", false},
    {"a number in a comment", "pages/p.cpp", "// sends {0x21, 0xA1} and CodiceRichiesta = 126", false},
    {"a number in a text", "pages/p.cpp", "f(\"CreoTrama({0x21, 0xA1})\");", false},
    {"a PID table row", "obd/t.h", "{0x22, 7},  {0x23, 7},  {0x21, 29},", false},
    {"a request code set", "pages/p.cpp", "CodiceRichiesta = 126;", true, Nome::CodiceRichiesta},
    {"a request code compared", "pages/p.cpp", "if (c == 237)", true, Nome::CodiceRichiesta},
    {"a request code range", "pages/p.cpp", "if (codice >= 900 && codice <= 949)", true, Nome::CodiceRichiesta},
    {"a request code case", "pages/p.cpp", "case 625:", true, Nome::CodiceRichiesta},
    {"request codes in a set", "pages/p.cpp", "return CodiceTra({295, 297});", true, Nome::CodiceRichiesta},
    {"a request code queued", "pages/p.cpp", "coda.metto(m, 420);", true, Nome::CodiceRichiesta},
    {"a request code sent", "pages/p.cpp", "PreparoMessaggio(m,\n  126, 2000, 100);", true, Nome::CodiceRichiesta},
    {"a request code by name", "pages/p.cpp", "if (c == codicedeformazione::Chiusura) coda.metto(m, codicetr::Lettura);",
     false},
    {"idle is no code", "pages/p.cpp", "CodiceRichiesta = -1;", false},
    {"a loop over a grid", "pages/p.cpp", "for (int c = 0; c < 16; ++c)", false},
    {"a page's own codes header", "pages/x/x_codes.h", "inline constexpr int Chiusura = 237; // c == 237", false},
    {"a page code set", "pages/p.cpp", "CodicePagina = 18;", true, Nome::CodicePagina},
    {"a page code compared", "obd/r.cpp", "if (pagina == 15)", true, Nome::CodicePagina},
    {"a page by name", "obd/r.cpp", "if (pagina == CodiceDi(Pagina::T_TPS))", false},
    {"a map record read", "pages/m.cpp", "ImmagineMappaInMemoria r; carico(p, r.leggo(161));", true, Nome::RecordMappa},
    {"a map record in a run", "pages/m.cpp", "ImmagineMappaInMemoria r; s.parametro(3124 + i, p);", true,
     Nome::RecordMappa},
    {"a map record by name", "pages/m.cpp", "ImmagineMappaInMemoria r; r.leggo(recordmappa::ConfigurazioneImpianto);",
     false},
    {"a field of a reply where no map is", "ident/i.cpp", "QString codice = testo(d, 3, 8);", false},
    {"a map record of a file", "pages/m.cpp", "LeggoRecordMappa(file, 193);", true, Nome::RecordMappa},
    {"a box style as a number", "pages/p.cpp", "MostroMessaggio(testo, 48, titolo);", true, Nome::StileMessaggio},
    {"a box style as a sum", "pages/p.cpp", "MostroMessaggio(t(QStringLiteral(\"A,B\")),\n 4 + 32, titolo, 1);", true,
     Nome::StileMessaggio},
    {"a box style by name", "pages/p.cpp", "MostroMessaggio(testo, stile::SiNo | stile::Domanda, titolo, 1);", false},
    {"a box answer as a number", "pages/p.cpp", "const int r = MostroMessaggio(t, s, ti);\nif (r == 6) {", true,
     Nome::EsitoMessaggio},
    {"a box answer compared at once", "pages/p.cpp", "if (MostroMessaggio(t, s, ti) != 6)", true,
     Nome::EsitoMessaggio},
    {"a box answer by name", "pages/p.cpp", "const int r = MostroMessaggio(t, s, ti);\nif (r == EsitoSi) {", false},
};

TEST(Nomi, UnNumeroPiantatoSiVede)
{
    for (const NumeroPiantato& c : NumeriPiantati) {
        SCOPED_TRACE(c.caso);
        const auto v = NumeriDi(c.file, c.testo);
        if (!c.trovato) {
            EXPECT_TRUE(v.empty()) << ElencoNumeri(v);
            continue;
        }
        // Exactly one report is expected, so a snippet that also trips a rule of another kind
        // fails. ASSERT stops the test here, which keeps v[0] below from being read when nothing
        // was found.
        ASSERT_EQ(v.size(), 1u) << ElencoNumeri(v);
        EXPECT_EQ(v[0].nome, c.nome) << ElencoNumeri(v);
    }
}

} // namespace
