#pragma once
// What the source checks of tests/layers share: the sources under src and
// their text with comments and literals blanked.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string LeggoSorgente(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The text with comments and the insides of string and character literals
// blanked, line ends kept: a name or a number in a comment or a text counts
// for nothing.
inline std::string SenzaCommentiNeTesti(const std::string& t)
{
    std::string s = t;
    enum { Codice, Riga, Blocco, Testo, Carattere } stato = Codice;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i], d = i + 1 < s.size() ? s[i + 1] : '\0';
        switch (stato) {
        case Codice:
            if (c == '/' && d == '/')
                stato = Riga, s[i] = s[i + 1] = ' ', ++i;
            else if (c == '/' && d == '*')
                stato = Blocco, s[i] = s[i + 1] = ' ', ++i;
            else if (c == '"')
                stato = Testo;
            else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1]))))
                stato = Carattere; // not a digit separator
            break;
        case Riga:
            if (c == '\n')
                stato = Codice;
            else
                s[i] = ' ';
            break;
        case Blocco:
            if (c == '*' && d == '/')
                stato = Codice, s[i] = s[i + 1] = ' ', ++i;
            else if (c != '\n')
                s[i] = ' ';
            break;
        case Testo:
        case Carattere:
            if (c == '\\' && d != '\n')
                s[i] = s[i + 1] = ' ', ++i;
            else if (c == (stato == Testo ? '"' : '\''))
                stato = Codice;
            else if (c != '\n')
                s[i] = ' ';
            break;
        }
    }
    return s;
}

// Every .cpp, .h and .inc (the link core's parts) under src, sorted.
inline std::vector<std::filesystem::path> SorgentiSotto(const std::filesystem::path& src)
{
    std::vector<std::filesystem::path> v;
    for (const auto& e : std::filesystem::recursive_directory_iterator(src))
        if (e.is_regular_file() && (e.path().extension() == ".cpp" || e.path().extension() == ".h" || e.path().extension() == ".inc"))
            v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

// One finding a line.
inline std::string Elenco(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& e : v)
        s += e + "\n";
    return s;
}
