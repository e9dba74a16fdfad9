#include "pages/offline/offline_files.h"

#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/sync_watch.h"
#include "shell/file_utils.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// The source's bytes for a copy over destinazione, or nullopt (errore set)
// when either is not what a copy may take or replace.
std::optional<QByteArray> datiDaCopiare(const fs::path& sorgente, const fs::path& destinazione, QString* errore)
{
    if (!FileRegolare(sorgente)) {
        if (errore)
            *errore = TestoDaPercorso(sorgente);
        return std::nullopt;
    }
    std::error_code errTipo;
    // A link in the target's place would make the rename replace the link, not
    // what it points at; a folder there is not a file to replace.
    const auto tipo = fs::symlink_status(destinazione, errTipo).type();
    if (tipo != fs::file_type::not_found && tipo != fs::file_type::regular) {
        if (errore)
            *errore = TestoDaPercorso(destinazione);
        return std::nullopt;
    }
    const auto& lettura = letturaDisco();
    return lettura ? lettura(sorgente) : readFileWhole(sorgente, errore);
}

} // namespace

bool CopioFileSicuro(const fs::path& sorgente, const fs::path& destinazione, QString* errore)
{
    const std::optional<QByteArray> dati = datiDaCopiare(sorgente, destinazione, errore);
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

bool PreparoCopiaFile(FileSet& insieme, const fs::path& sorgente, const fs::path& destinazione, QString* errore)
{
    const std::optional<QByteArray> dati = datiDaCopiare(sorgente, destinazione, errore);
    if (!dati)
        return false;
    std::error_code ec;
    const auto quando = fs::last_write_time(sorgente, ec);
    if (!insieme.write(destinazione, *dati, errore, ec ? std::nullopt : std::optional(quando)))
        return false;
    insieme.lastWritable();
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

namespace {

// The regular files and folders below radice, parents before children (links
// and other entries left out); nullopt, errno set, when a folder cannot be listed.
struct VociAlbero {
    std::vector<fs::path> cartelle, file; // relative to radice
};
std::optional<VociAlbero> vociDi(const fs::path& radice)
{
    VociAlbero v;
    std::deque<fs::path> daFare{fs::path()};
    while (!daFare.empty()) {
        const fs::path rel = daFare.front();
        daFare.pop_front();
        std::error_code ec;
        for (fs::directory_iterator it(radice / rel, ec), fine; it != fine; it.increment(ec)) {
            if (ec)
                return (errno = ec.value(), std::nullopt);
            const auto tipo = it->symlink_status(ec).type();
            if (ec)
                return (errno = ec.value(), std::nullopt);
            const fs::path figlio = rel / it->path().filename();
            if (tipo == fs::file_type::directory) {
                v.cartelle.push_back(figlio);
                daFare.push_back(figlio);
            } else if (tipo == fs::file_type::regular) {
                v.file.push_back(figlio);
            }
        }
        if (ec)
            return (errno = ec.value(), std::nullopt);
    }
    return v;
}

bool conEstensione(const fs::path& f, const QStringList& estensioni)
{
    if (estensioni.isEmpty())
        return true;
    const QString e = TestoDaPercorso(f.extension());
    for (const QString& x : estensioni)
        if (e.compare(x, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One file of a folder copy: its bytes, its time, writable, on the disk (its
// own sync alone, one between two steps of the progress: a sync of the whole
// disk would wait for every other program's writes).
bool copioUno(const fs::path& da, const fs::path& a, QString* errore)
{
    const auto& lettura = letturaDisco();
    const std::optional<QByteArray> dati = lettura ? lettura(da) : readFileWhole(da, errore);
    if (!dati)
        return false;
    const int fd = ::open(a.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    for (qsizetype fatto = 0; ok && fatto < dati->size();) {
        const ssize_t n = ::write(fd, dati->constData() + fatto, std::size_t(dati->size() - fatto));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        fatto += n > 0 ? n : 0;
    }
    // the source's time, set before the sync so that it is on the disk too
    struct stat st {};
    if (ok && ::stat(da.c_str(), &st) == 0) {
        const timespec tempi[2] = {{0, UTIME_OMIT}, st.st_mtim};
        ::futimens(fd, tempi);
    }
    ok = ok && (!writesSynced() || syncOpen(fd));
    const int causa = errno;
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    if (!ok) {
        errno = causa;
        if (errore)
            *errore = TestoDaPercorso(a);
        return false;
    }
    return true;
}

} // namespace

int ContoFile(const fs::path& cartella, const QStringList& estensioni)
{
    const auto v = vociDi(cartella);
    if (!v)
        return 0;
    return int(std::count_if(v->file.begin(), v->file.end(), [&](const fs::path& f) { return conEstensione(f, estensioni); }));
}

EsitoCopiaCartella CopioCartellaIntera(const fs::path& sorgente, const fs::path& bersaglio, const fs::path& lavoro,
                                       const Avanzamento& avanzamento, QString* errore, fs::path* fileErrore, int* causa)
{
    std::error_code ec;
    // the file met and the errno of the call that failed on it
    auto fallito = [&](const fs::path& f, int e) {
        if (fileErrore)
            *fileErrore = f;
        if (causa)
            *causa = e ? e : EIO;
    };
    // a source gone since it was copied (or no longer a folder) is told with its cause
    const auto tipoSorgente = fs::symlink_status(sorgente, ec).type();
    if (tipoSorgente != fs::file_type::directory) {
        fallito(sorgente, ec ? ec.value() : tipoSorgente == fs::file_type::not_found ? ENOENT : ENOTDIR);
        return EsitoCopiaCartella::Errore;
    }
    if (DentroAlbero(bersaglio, sorgente) || fs::symlink_status(bersaglio, ec).type() != fs::file_type::not_found)
        return EsitoCopiaCartella::Errore;
    errno = 0;
    const auto voci = vociDi(sorgente);
    if (!voci) {
        fallito(sorgente, errno);
        return EsitoCopiaCartella::Errore;
    }
    const fs::path copia = FileSet::stagingFolder(lavoro, bersaglio, errore);
    if (copia.empty()) {
        fallito(lavoro, errno);
        return EsitoCopiaCartella::Errore;
    }
    auto esito = [&](EsitoCopiaCartella e) {
        std::error_code ignorato;
        fs::remove_all(copia, ignorato);
        return e;
    };
    for (const fs::path& c : voci->cartelle)
        if (!createFolders(copia / c)) {
            fallito(bersaglio / c, errno);
            return esito(EsitoCopiaCartella::Errore);
        }
    const int totale = int(voci->file.size());
    for (int i = 0; i < totale; ++i) {
        const fs::path& f = voci->file[std::size_t(i)];
        errno = 0;
        if (!copioUno(sorgente / f, copia / f, errore)) {
            fallito(bersaglio / f, errno);
            return esito(EsitoCopiaCartella::Errore);
        }
        diskStep();
        if (avanzamento && !avanzamento(i + 1, totale))
            return esito(EsitoCopiaCartella::Annullata);
    }
    // Each folder with its source's mode (the work folder's is the program's
    // own 0700): the deepest first, so that a folder closed to writing or
    // listing does not stop the ones below it.
    for (auto c = voci->cartelle.rbegin(); c != voci->cartelle.rend(); ++c)
        fs::permissions(copia / *c, fs::status(sorgente / *c, ec).permissions(), ec);
    fs::permissions(copia, fs::status(sorgente, ec).permissions(), ec);
    // Each folder's entries on the disk before the copy takes its place (its
    // files are already): the deepest first.
    for (auto c = voci->cartelle.rbegin(); c != voci->cartelle.rend(); ++c)
        if (!syncFolderEntries(copia / *c)) {
            fallito(bersaglio / *c, errno);
            return esito(EsitoCopiaCartella::Errore);
        }
    if (!syncFolderEntries(copia)) {
        fallito(bersaglio, errno);
        return esito(EsitoCopiaCartella::Errore);
    }
    // Whole: into place in one step, never over a folder made meanwhile.
    if (!createFolders(bersaglio.parent_path())
        || ::renameat2(AT_FDCWD, copia.c_str(), AT_FDCWD, bersaglio.c_str(), RENAME_NOREPLACE) != 0) {
        if (errore)
            *errore = TestoDaPercorso(bersaglio);
        fallito(bersaglio, errno);
        return esito(EsitoCopiaCartella::Errore);
    }
    // the rename itself: the folder it left and the one it went into
    syncFolderEntries(copia.parent_path());
    syncFolderEntries(bersaglio.parent_path());
    diskStep();
    return EsitoCopiaCartella::Fatta;
}

bool CancelloCartellaIntera(const fs::path& cartella, const fs::path& lavoro, const Avanzamento& avanzamento)
{
    std::error_code ec;
    if (fs::symlink_status(cartella, ec).type() != fs::file_type::directory)
        return false;
    // Out of the tree first, in one rename over an empty folder of the work folder.
    fs::path via = FileSet::stagingFolder(lavoro, cartella);
    if (via.empty() || ::rename(cartella.c_str(), via.c_str()) != 0) {
        fs::remove(via, ec);
        return false;
    }
    diskStep();
    // Emptied a file at a time, so the window can tell how far it is.
    const auto voci = vociDi(via);
    if (voci) {
        const int totale = int(voci->file.size());
        for (int i = 0; i < totale; ++i) {
            const fs::path f = via / voci->file[std::size_t(i)];
            if (::unlink(f.c_str()) != 0) {
                fs::permissions(f.parent_path(), fs::perms::owner_all, fs::perm_options::add, ec);
                ::unlink(f.c_str());
            }
            diskStep();
            if (avanzamento)
                avanzamento(i + 1, totale);
        }
    }
    for (auto it = fs::recursive_directory_iterator(via, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    ec.clear();
    // What is left there goes with the next start's clearing, if not now.
    fs::remove_all(via, ec);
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
