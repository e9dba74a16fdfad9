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
    return QRegularExpression(QRegularExpression::anchoredPattern(re), QRegularExpression::CaseInsensitiveOption);
}

// The folder resolved without regard to case, component by component.
std::optional<fs::path> risolvoCartella(const fs::path& cartella)
{
    if (cartella.empty())
        return fs::path(".");
    fs::path attuale = cartella.root_path();
    fs::path resto = cartella.relative_path();
    if (attuale.empty())
        attuale = ".";
    for (const auto& parte : resto) {
        const QString n = QString::fromStdString(parte.string());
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
    if (e.is_directory(ec))
        return (attributi & AttributoCartella) != 0;
    return e.is_regular_file(ec);
}

} // namespace

bool TrovoFile(const fs::path& percorso, int attributi)
{
    try {
        const QString ultimo = nome(percorso);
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
    std::sort(nomi.begin(), nomi.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return nomi;
}

void TolgoSolaLettura(const fs::path& percorso)
{
    std::error_code ec;
    fs::permissions(percorso, fs::perms::owner_write, fs::perm_options::add, ec);
}

bool CreoCartella(const fs::path& percorso) { return createFolders(percorso); }

namespace {

// Canonical form of a path that must lie strictly under radice, reached without
// any symbolic link below radice.
std::optional<fs::path> sottoRadice(const fs::path& p, const fs::path& radice, bool deveEsistere)
{
    std::error_code ec;
    const fs::path r = fs::weakly_canonical(radice, ec);
    if (ec)
        return std::nullopt;
    const fs::path assoluto = fs::absolute(p, ec).lexically_normal();
    if (ec)
        return std::nullopt;
    fs::path relativo = assoluto.lexically_relative(r);
    if (relativo.empty() || relativo == "." || *relativo.begin() == "..")
        return std::nullopt;
    fs::path attuale = r;
    for (const auto& parte : relativo) {
        attuale /= parte;
        auto st = fs::symlink_status(attuale, ec);
        if (ec || !fs::exists(st)) {
            if (deveEsistere)
                return std::nullopt;
            break;
        }
        if (fs::is_symlink(st))
            return std::nullopt;
    }
    return r / relativo;
}

} // namespace

bool CancelloCartella(const fs::path& cartella, const fs::path& radice)
{
    auto c = sottoRadice(cartella, radice, true);
    std::error_code ec;
    if (!c || !fs::is_directory(*c, ec))
        return false;
    if (fs::remove(*c, ec))
        return true;
    // not empty: make everything writable, then remove the whole tree
    for (auto it = fs::recursive_directory_iterator(*c, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    ec.clear();
    fs::remove_all(*c, ec);
    return !ec && !fs::exists(*c, ec);
}

std::vector<LogoMarchio> ElencoLoghiMarchi()
{
    std::vector<LogoMarchio> loghi;
    if (!TrovoFile(CartellaProgramma / "MARK", AttributoCartella))
        return loghi;
    const fs::path cartella = *findEntryNoCase(CartellaProgramma, QStringLiteral("MARK"));
    for (const QString& n : ElencoFile(cartella, QStringLiteral("*.BMP")))
        loghi.push_back({n.left(n.size() - 4).toUpper(), cartella / n.toStdString()});
    return loghi;
}

} // namespace gasecu
