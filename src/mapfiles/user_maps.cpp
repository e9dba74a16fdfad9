/*
 * Turns the names chosen for a user map into a checked folder and base path below the program's
 * folder, and finds the maps already saved there. BaseMappaUtente checks the file name, then
 * relies on CartellaMappaUtente, which checks the fuel and folder names, resolves the path and
 * tests where it really lies. The two text forms of the path, one with backslashes and one for
 * display, check nothing themselves.
 */
#include "mapfiles/user_maps.h"

#include "mapfiles/srecord.h"
#include "platform/files.h"
#include "shell/program.h"

#include <QSet>

#include <algorithm>
#include <system_error>

namespace gasecu {

namespace fs = std::filesystem;

bool CarattereNomeMappa(QChar c)
{
    const ushort u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    switch (u) {
    case '#': case '$': case '%': case '&': case '(': case ')': case '+': case '-': case '_':
        return true;
    default:
        return false;
    }
}

bool NomeMappaValido(const QString& nome)
{
    if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String(".."))
        return false;
    return std::all_of(nome.begin(), nome.end(), CarattereNomeMappa);
}

fs::path CartellaCarburante(const QString& carburante)
{
    return resolveNoCase(CartellaProgramma, {CartellaMappeUtente, carburante});
}

bool CreoCartelleMappeUtente()
{
    bool ok = true;
    // createFolders stands before && so that a failure on CNG still lets LPG be tried; the result
    // stays false all the same.
    for (const QString& c : {QStringLiteral("CNG"), QStringLiteral("LPG")})
        ok = createFolders(CartellaCarburante(c)) && ok;
    return ok;
}

namespace {
// Links and dot parts are resolved on both sides first; weakly_canonical also accepts a tail that
// does not exist yet, such as a new brand. Whole path parts are compared, so /p/USER_MAPS2 is not
// below /p/USER_MAPS, and the root is not below itself. An error gives false.
bool Sotto(const fs::path& figlio, const fs::path& radice)
{
    std::error_code ec;
    const fs::path f = fs::weakly_canonical(figlio, ec);
    if (ec)
        return false;
    const fs::path r = fs::weakly_canonical(radice, ec);
    if (ec)
        return false;
    auto [fr, ff] = std::mismatch(r.begin(), r.end(), f.begin(), f.end());
    return fr == r.end() && ff != f.end();
}

bool Carburante(const QString& c)
{
    return c.compare(QLatin1String("LPG"), Qt::CaseInsensitive) == 0 ||
           c.compare(QLatin1String("CNG"), Qt::CaseInsensitive) == 0;
}
} // namespace

std::optional<fs::path> CartellaMappaUtente(const NomiMappaUtente& n)
{
    if (!Carburante(n.Carburante))
        return std::nullopt;
    // Names are taken untrimmed: a space at either end makes one invalid, since a space is not a
    // permitted character.
    for (const QString& s : {n.Marca, n.Modello, n.Centralina})
        if (!NomeMappaValido(s))
            return std::nullopt;
    const fs::path cartella = resolveNoCase(CartellaProgramma, {CartellaMappeUtente, n.Carburante.toUpper(), n.Marca, n.Modello, n.Centralina});
    // A link inside the tree must not lead the save somewhere else.
    if (!Sotto(cartella, resolveNoCase(CartellaProgramma, {CartellaMappeUtente})))
        return std::nullopt;
    return cartella;
}

std::optional<fs::path> BaseMappaUtente(const NomiMappaUtente& n)
{
    if (!NomeMappaValido(n.NomeFile))
        return std::nullopt;
    auto cartella = CartellaMappaUtente(n);
    if (!cartella)
        return std::nullopt;
    return *cartella / n.NomeFile.toStdString();
}

QString PercorsoRelativoMappa(const NomiMappaUtente& n)
{
    return QStringList{CartellaMappeUtente, n.Carburante.toUpper(), n.Marca.trimmed(), n.Modello.trimmed(),
                       n.Centralina.trimmed()}
        .join(QLatin1Char('\\'));
}

QString NomeMostratoMappa(const NomiMappaUtente& n, const QString& estensione)
{
    return QStringList{n.Carburante.toUpper(), n.Marca.trimmed(), n.Modello.trimmed(), n.Centralina.trimmed(),
                       n.NomeFile.trimmed() + estensione}
        .join(QLatin1Char('/'));
}

QStringList ElencoMappeUtente(const fs::path& cartella, const QString& estensioneMappa, const QString& estensioneCopia)
{
    QStringList nomi;
    QSet<QString> visti;
    for (const QString& est : {estensioneMappa, estensioneCopia}) {
        if (est.isEmpty())
            continue;
        for (const QString& f : ElencoFile(cartella, QStringLiteral("*") + est)) {
            // Four characters go whatever est is, so an extension must be a dot and three letters:
            // "abc.FFG" gives "abc".
            const QString nome = f.left(f.size() - 4);
            // The first spelling met wins: with Abc among the map files and ABC among the copies,
            // only Abc is listed.
            if (!visti.contains(nome.toUpper())) {
                visti.insert(nome.toUpper());
                nomi << nome;
            }
        }
    }
    std::sort(nomi.begin(), nomi.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return nomi;
}

bool EsisteCoppiaMappa(const fs::path& base, const QString& estensioneMappa, const QString& estensioneCopia)
{
    for (const QString& est : {estensioneMappa, estensioneCopia}) {
        if (est.isEmpty())
            continue;
        std::error_code ec;
        // An error counts as no file, and a folder of that name is not taken for a map.
        if (fs::is_regular_file(FileCoppiaMappa(base, est), ec))
            return true;
    }
    return false;
}

} // namespace gasecu
