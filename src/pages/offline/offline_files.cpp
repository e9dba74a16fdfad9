#include "pages/offline/offline_files.h"

#include "platform/files.h"
#include "shell/file_utils.h"

#include <QFile>

#include <deque>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

std::function<std::optional<QByteArray>(const fs::path&)>& letturaDisco()
{
    static std::function<std::optional<QByteArray>(const fs::path&)> l;
    return l;
}

bool nascosta(const fs::path& p) { return p.filename().native().starts_with('.'); }

} // namespace

fs::path PercorsoDaTesto(const QString& testo) { return fs::path(QFile::encodeName(testo).toStdString()); }
QString TestoDaPercorso(const fs::path& percorso) { return QFile::decodeName(QByteArray::fromStdString(percorso.native())); }
QString NomeDaPercorso(const fs::path& percorso) { return TestoDaPercorso(percorso.filename()); }

void ImpostoLetturaDisco(std::function<std::optional<QByteArray>(const fs::path&)> lettura)
{
    letturaDisco() = std::move(lettura);
}

bool FileRegolare(const fs::path& percorso)
{
    std::error_code ec;
    return fs::symlink_status(percorso, ec).type() == fs::file_type::regular && !ec;
}

bool CopioFileSicuro(const fs::path& sorgente, const fs::path& destinazione, QString* errore)
{
    if (!FileRegolare(sorgente)) {
        if (errore)
            *errore = TestoDaPercorso(sorgente);
        return false;
    }
    std::error_code errTipo;
    // A link in the target's place would make the rename replace the link, not
    // what it points at; a folder there is not a file to replace.
    const auto tipo = fs::symlink_status(destinazione, errTipo).type();
    if (tipo != fs::file_type::not_found && tipo != fs::file_type::regular) {
        if (errore)
            *errore = TestoDaPercorso(destinazione);
        return false;
    }
    const auto& lettura = letturaDisco();
    const std::optional<QByteArray> dati = lettura ? lettura(sorgente) : readFileWhole(sorgente, errore);
    if (!dati)
        return false;
    std::error_code ec;
    const auto quando = fs::last_write_time(sorgente, ec);
    if (!writeFileWhole(destinazione, *dati, errore))
        return false;
    // The copy keeps the time of its source, so a later update compares the
    // data's own ages and not the day it was installed.
    if (!ec)
        fs::last_write_time(destinazione, quando, ec);
    TolgoSolaLettura(destinazione);
    return true;
}

bool CopioAlberoCartelle(const fs::path& sorgente, const fs::path& destinazione, QString* errore)
{
    std::error_code ec;
    if (fs::symlink_status(sorgente, ec).type() != fs::file_type::directory)
        return false;
    // A copy into the copied folder itself would never end.
    if (DentroAlbero(destinazione, sorgente))
        return false;
    std::deque<std::pair<fs::path, fs::path>> daFare{{sorgente, destinazione}};
    while (!daFare.empty()) {
        const auto [da, a] = daFare.front();
        daFare.pop_front();
        if (!createFolders(a))
            return false;
        for (fs::directory_iterator it(da, ec), fine; it != fine; it.increment(ec)) {
            if (ec)
                return false;
            const auto tipo = it->symlink_status(ec).type();
            if (ec)
                return false;
            if (tipo == fs::file_type::directory)
                daFare.emplace_back(it->path(), a / it->path().filename());
            else if (tipo == fs::file_type::regular && !CopioFileSicuro(it->path(), a / it->path().filename(), errore))
                return false;
        }
        if (ec)
            return false;
    }
    return true;
}

bool DentroAlbero(const fs::path& percorso, const fs::path& radice)
{
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(percorso, ec), ec);
    if (ec)
        return false;
    const fs::path r = fs::weakly_canonical(fs::absolute(radice, ec), ec);
    if (ec)
        return false;
    const fs::path rel = p.lexically_relative(r);
    return !rel.empty() && *rel.begin() != "..";
}

std::optional<std::vector<fs::path>> SottocartelleInAmpiezza(const fs::path& radice)
{
    std::vector<fs::path> trovate;
    std::deque<fs::path> livello{fs::path()};
    while (!livello.empty()) {
        const fs::path rel = livello.front();
        livello.pop_front();
        std::error_code ec;
        std::vector<fs::path> figli;
        for (fs::directory_iterator it(radice / rel, ec), fine; it != fine; it.increment(ec)) {
            if (ec)
                return std::nullopt;
            if (!nascosta(it->path()) && it->symlink_status(ec).type() == fs::file_type::directory)
                figli.push_back(rel / it->path().filename());
        }
        if (ec)
            return std::nullopt;
        std::sort(figli.begin(), figli.end());
        for (const fs::path& f : figli) {
            trovate.push_back(f);
            livello.push_back(f);
        }
    }
    return trovate;
}

} // namespace gasecu
