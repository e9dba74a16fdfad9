/*
 * Finds and lists files and folders by names whose case may differ from the disk's. TrovoFile and
 * ElencoFile first resolve the folder one component at a time, then pass candidates through
 * accettabile, which decides what kind of entry counts. Both swallow exceptions, so their callers
 * see a failed lookup as nothing found or a shorter list. ElencoLoghiMarchi builds on the two to
 * pair each picture with its key.
 */
#include "shell/file_utils.h"

#include "platform/files.h"
#include "shell/program.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace gasecu {

namespace {

QString nome(const fs::path& p) { return QString::fromStdString(p.filename().string()); }

bool haJolly(const QString& s) { return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?')); }

QRegularExpression modelloJolly(const QString& modello)
{
    QString re;
    for (QChar c : modello) {
        if (c == QLatin1Char('*'))
            re += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            re += QLatin1Char('.');
        else
            re += QRegularExpression::escape(QString(c));
    }
    // Anchoring makes the pattern cover the whole name: *.BMP becomes .*\.BMP, which takes
    // logo.bmp but not logo.bmp.old.
    return QRegularExpression(QRegularExpression::anchoredPattern(re), QRegularExpression::CaseInsensitiveOption);
}

// The folder resolved without regard to case, component by component.
std::optional<fs::path> risolvoCartella(const fs::path& cartella)
{
    if (cartella.empty())
        return fs::path(".");
    fs::path attuale = cartella.root_path();
    fs::path resto = cartella.relative_path();
    // A relative path has no root, so the walk starts from the current directory.
    if (attuale.empty())
        attuale = ".";
    for (const auto& parte : resto) {
        const QString n = QString::fromStdString(parte.string());
        // A trailing separator leaves an empty last component, which adds no step.
        if (n.isEmpty() || n == QLatin1String("."))
            continue;
        if (n == QLatin1String("..")) {
            attuale /= parte;
            continue;
        }
        auto trovato = findEntryNoCase(attuale, n);
        if (!trovato)
            return std::nullopt;
        attuale = *trovato;
    }
    return attuale;
}

bool accettabile(const fs::directory_entry& e, int attributi)
{
    std::error_code ec;
    if (nome(e.path()).startsWith(QLatin1Char('.')))
        return false;
    // A folder passes only when attributi has the bit 16; a regular file passes with or without
    // it.
    if (e.is_directory(ec))
        return (attributi & AttributoCartella) != 0;
    return e.is_regular_file(ec);
}

} // namespace

bool TrovoFile(const fs::path& percorso, int attributi)
{
    try {
        const QString ultimo = nome(percorso);
        // A path ending in a separator has no last name, so MARK/ is not found even when the
        // folder exists.
        if (ultimo.trimmed().isEmpty())
            return false;
        auto cartella = risolvoCartella(percorso.parent_path());
        if (!cartella)
            return false;
        std::error_code ec;
        if (!haJolly(ultimo)) {
            auto trovato = findEntryNoCase(*cartella, ultimo);
            if (!trovato)
                return false;
            return accettabile(fs::directory_entry(*trovato, ec), attributi);
        }
        const auto re = modelloJolly(ultimo);
        // With ec a folder that cannot be opened gives an empty loop; an error while advancing
        // still throws and ends in the catch.
        for (const auto& e : fs::directory_iterator(*cartella, ec)) {
            if (re.match(nome(e.path())).hasMatch() && accettabile(e, attributi))
                return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}

QStringList ElencoFile(const fs::path& cartella, const QString& modello)
{
    QStringList nomi;
    try {
        auto c = risolvoCartella(cartella);
        if (!c)
            return nomi;
        const auto re = modelloJolly(modello);
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(*c, ec)) {
            const QString n = nome(e.path());
            if (re.match(n).hasMatch() && accettabile(e, AttributoNormale))
                nomi << n;
        }
    } catch (...) {
    }
    // The iterator promises no order, hence the sort. After an exception it still runs, on the
    // names gathered so far.
    std::sort(nomi.begin(), nomi.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return nomi;
}

void TolgoSolaLettura(const fs::path& percorso)
{
    std::error_code ec;
    // Adding the one bit leaves the other permissions as they were.
    fs::permissions(percorso, fs::perms::owner_write, fs::perm_options::add, ec);
}

bool CreoCartella(const fs::path& percorso) { return createFolders(percorso); }

std::vector<LogoMarchio> ElencoLoghiMarchi()
{
    std::vector<LogoMarchio> loghi;
    if (!TrovoFile(CartellaProgramma / "MARK", AttributoCartella))
        return loghi;
    const fs::path cartella = *findEntryNoCase(CartellaProgramma, QStringLiteral("MARK"));
    // The pattern guarantees a four-character ending, so left() can cut it: abc.bmp gives the key
    // ABC, while the path keeps the name as on disk.
    for (const QString& n : ElencoFile(cartella, QStringLiteral("*.BMP")))
        loghi.push_back({n.left(n.size() - 4).toUpper(), cartella / n.toStdString()});
    return loghi;
}

} // namespace gasecu
