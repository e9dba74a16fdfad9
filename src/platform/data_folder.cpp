#include "platform/data_folder.h"

#include "platform/files.h"
#include "platform/leftovers.h"
#include "platform/sync_watch.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef GASECU_SOURCE_DATA_DIR
#define GASECU_SOURCE_DATA_DIR ""
#endif

namespace gasecu {

namespace fs = std::filesystem;
using Parte = std::function<bool(const fs::path&)>;

namespace {

// Only an absolute variable counts, as the base-directory rules say.
fs::path baseFolder(const char* variabile, const fs::path& sottoHome)
{
    const char* xdg = std::getenv(variabile);
    if (xdg && xdg[0] == '/')
        return fs::path(xdg) / "gasecu";
    const char* home = std::getenv("HOME");
    return fs::path(home && home[0] ? home : "/tmp") / sottoHome / "gasecu";
}

} // namespace

fs::path userDataFolder() { return baseFolder("XDG_DATA_HOME", fs::path(".local") / "share"); }

fs::path userCacheFolder() { return baseFolder("XDG_CACHE_HOME", ".cache"); }

fs::path shippedDataFolder()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = (exe.parent_path() / ".." / "share" / "gasecu").lexically_normal();
        if (fs::is_directory(beside, ec))
            return beside;
    }
    return fs::path(GASECU_SOURCE_DATA_DIR);
}

namespace {

// The list of the shipped files seeding copied into the data folder, kept
// there beside them: what each copy held and which shipped file it came from.
constexpr const char* NomeElenco = ".gasecu-shipped";

// What stat tells of a file: enough to see that it was written or replaced.
// The change time cannot be set back by any tool, so equal prints mean the
// file was not touched.
struct Impronta {
    std::uint64_t inode = 0;
    std::int64_t dimensione = -1;
    std::int64_t modificato = 0; // ns
    std::int64_t cambiato = 0;   // ns
    bool operator==(const Impronta&) const = default;
};

std::optional<Impronta> improntaDi(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return Impronta{std::uint64_t(st.st_ino), std::int64_t(st.st_size),
                    std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

QByteArray hashDi(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256).toHex(); }

// One shipped file of the list. A seeded copy follows the shipped file while
// it holds what was seeded; a copy that differs is the user's (propria) and is
// never looked at again.
struct Voce {
    bool propria = false;
    QByteArray hash;      // of what was seeded
    Impronta spedito;     // the shipped file it was seeded from
};

// Keyed by the path below the shipped folder, as the shipped data spell it.
using Elenco = std::map<std::string, Voce>;

QByteArray testoImpronta(const Impronta& i)
{
    return QByteArray::number(qulonglong(i.inode)) + ' ' + QByteArray::number(qlonglong(i.dimensione)) + ' '
        + QByteArray::number(qlonglong(i.modificato)) + ' ' + QByteArray::number(qlonglong(i.cambiato));
}

std::optional<Impronta> leggoImpronta(const QByteArray& testo)
{
    const QList<QByteArray> p = testo.split(' ');
    if (p.size() != 4)
        return std::nullopt;
    bool a = false, b = false, c = false, d = false;
    Impronta i{p[0].toULongLong(&a), p[1].toLongLong(&b), p[2].toLongLong(&c), p[3].toLongLong(&d)};
    if (!a || !b || !c || !d)
        return std::nullopt;
    return i;
}

// One line a file: state, hash, the shipped file's print and the path (last,
// so that it may hold blanks). A line that does not read so
// is dropped: its file counts as one seeding never saw.
Elenco leggoElenco(const fs::path& file)
{
    Elenco e;
    const auto testo = readFileWhole(file);
    if (!testo)
        return e;
    for (const QByteArray& riga : testo->split('\n')) {
        const QList<QByteArray> c = riga.split('\t');
        if (c.size() != 4 || (c[0] != "S" && c[0] != "U") || c[3].isEmpty())
            continue;
        if (const auto spedito = leggoImpronta(c[2]))
            e[c[3].toStdString()] = Voce{c[0] == "U", c[1], *spedito};
    }
    return e;
}

QByteArray testoElenco(const Elenco& e)
{
    QByteArray t;
    for (const auto& [percorso, v] : e)
        t += QByteArray(v.propria ? "U" : "S") + '\t' + v.hash + '\t' + testoImpronta(v.spedito) + '\t'
            + QByteArray::fromStdString(percorso) + '\n';
    return t;
}

struct Copia {
    fs::path temporaneo, finale;
    std::string chiave; // its line in the list, once it has its name; empty: none
    Voce voce;
};

// Writes a shipped file beside its final place under a temporary name; the
// data reach the disk before any copy is renamed.
bool scrivoTemporaneo(const fs::path& finale, const QByteArray& bytes, std::vector<Copia>& copie, std::string chiave = {},
                      Voce voce = {})
{
    const fs::path tmp = seedName(finale);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype fatto = 0;
    bool ok = true;
    while (ok && fatto < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + fatto, size_t(bytes.size() - fatto));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        fatto += n > 0 ? n : 0;
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    copie.push_back({tmp, finale, std::move(chiave), std::move(voce)});
    return true;
}


// What the shipped data hold only for the build (a source tree's data/ folder
// does): the SQL the databases are made from and the pictures' script. The
// program reads none of it, so none of it is seeded.
bool soloPerLaCostruzione(const fs::directory_entry& voce, bool cimaSpedita)
{
    std::error_code ec;
    if (voce.is_directory(ec)) {
        static const char* const sorgenti[] = {"diagdb", "sensordb", "eobd"};
        const std::string nome = voce.path().filename().string();
        return cimaSpedita && std::any_of(std::begin(sorgenti), std::end(sorgenti), [&](const char* s) { return nome == s; });
    }
    const std::string estensione = voce.path().extension().string();
    return estensione == ".sql" || estensione == ".py";
}

struct Semina {
    std::vector<Copia> copie;
    Elenco elenco;
    std::set<std::string> viste;   // the list's lines this seeding met in the shipped data
    std::set<fs::path> tenute;     // the copies those lines stand for
};

// Whether the copy still holds what was seeded. Its bytes are read (a write
// within the clock's tick keeps a file's times): only after the shipped file
// changed, once for each version.
bool copiaIntatta(const fs::path& copia, const Voce& v)
{
    const auto bytes = readFileWhole(copia);
    return bytes && hashDi(*bytes) == v.hash;
}

// One shipped file whose copy the user's folder has (existing): a copy that
// still holds what was seeded follows a newer shipped file; any other is the
// user's. A copy from before the list counts as seeded when it holds the
// shipped bytes. The shipped file is read only when it is no longer the one
// the list names.
bool seguoSpedito(const fs::path& spedito, const fs::path& esistente, const std::string& chiave, Semina& s)
{
    const auto voce = s.elenco.find(chiave);
    if (voce != s.elenco.end() && voce->second.propria)
        return true;
    const auto impronta = improntaDi(spedito);
    if (!impronta)
        return true;
    if (voce != s.elenco.end() && voce->second.spedito == *impronta)
        return true;
    const auto bytes = readFileWhole(spedito);
    if (!bytes)
        return false;
    const QByteArray hash = hashDi(*bytes);
    if (!improntaDi(esistente))
        return true; // a folder or a device in its place is the user's
    if (voce == s.elenco.end()) {
        const auto propri = readFileWhole(esistente);
        s.elenco[chiave] = Voce{!propri || *propri != *bytes, hash, *impronta};
        return true;
    }
    Voce& v = voce->second;
    if (v.hash == hash) {
        v.spedito = *impronta; // the same bytes shipped again
        return true;
    }
    if (copiaIntatta(esistente, v))
        return scrivoTemporaneo(esistente, *bytes, s.copie, chiave, Voce{false, hash, *impronta});
    const auto propri = readFileWhole(esistente);
    if (propri && hashDi(*propri) == hash)
        v = Voce{false, hash, *impronta}; // the user has the new bytes already
    else
        v.propria = true;
    return true;
}

// parte, when given, picks among shipped's own entries; below them all is copied.
// Of the entries rinnovo picks instead, only the copies already there follow
// their shipped files (soloEsistenti below them).
bool seedInto(const fs::path& target, const fs::path& shipped, const std::string& prefisso, Semina& s,
              const Parte* parte = nullptr, const Parte* rinnovo = nullptr, bool soloEsistenti = false)
{
    if (!createFolders(target))
        return false;
    std::error_code ec;
    bool ok = true;
    for (fs::directory_iterator it(shipped, ec), end; !ec && it != end; it.increment(ec)) {
        bool soloCopie = soloEsistenti;
        if (parte && !(*parte)(it->path())) {
            if (!rinnovo || !*rinnovo || !(*rinnovo)(it->path()))
                continue;
            soloCopie = true;
        }
        if (soloPerLaCostruzione(*it, prefisso.empty()))
            continue;
        const std::string nome = it->path().filename().string();
        const QString name = QFile::decodeName(QByteArray::fromStdString(it->path().filename().native()));
        // The user's copy may be spelled in another case: it is still theirs.
        const auto existing = findEntryNoCase(target, name);
        if (it->is_directory(ec)) {
            if (existing || !soloCopie)
                ok = seedInto(existing ? *existing : target / it->path().filename(), it->path(), prefisso + nome + '/',
                              s, nullptr, nullptr, soloCopie)
                    && ok;
            continue;
        }
        // a temporary an interrupted write left in the shipped data is no data
        if (!it->is_regular_file(ec) || isLeftoverName(nome))
            continue;
        // a name the list's lines cannot hold is seeded, never followed
        const bool elencabile = nome.find_first_of("\t\n") == std::string::npos;
        const std::string chiave = elencabile ? prefisso + nome : std::string();
        if (elencabile)
            s.viste.insert(chiave);
        if (existing) {
            if (elencabile) {
                s.tenute.insert(*existing);
                ok = seguoSpedito(it->path(), *existing, chiave, s) && ok;
            }
            continue;
        }
        if (soloCopie)
            continue;
        auto bytes = readFileWhole(it->path());
        const auto impronta = improntaDi(it->path());
        ok = bytes && impronta
            && scrivoTemporaneo(target / it->path().filename(), *bytes, s.copie, chiave,
                                Voce{false, hashDi(*bytes), *impronta})
            && ok;
    }
    return ok && !ec;
}

// The copy of a line whose shipped file is gone: removed when it still holds
// what was seeded (a newer version no longer ships it), with the folders that
// only it kept, up to the data folder's own; a changed copy is the user's.
void tolgoNonPiuSpedito(const fs::path& target, const std::string& chiave, const Voce& v, const Semina& s)
{
    if (v.propria)
        return;
    QStringList parti;
    for (const auto& p : fs::path(chiave))
        parti << QFile::decodeName(QByteArray::fromStdString(p.native()));
    const fs::path copia = resolveNoCase(target, parti);
    if (s.tenute.count(copia) || !copiaIntatta(copia, v))
        return;
    std::error_code ec;
    if (!fs::remove(copia, ec))
        return;
    for (fs::path d = copia.parent_path(); d.has_parent_path() && d.parent_path() != target && d != target;
         d = d.parent_path())
        if (!fs::remove(d, ec)) // only an empty folder goes
            break;
}

// Every copy's data on disk before any takes its name. Each file is synced
// itself, not the whole file system (which would wait for every other
// program's writes too), and several at once, so the journal commits them
// together.
bool sincronizzo(const std::vector<Copia>& copie)
{
    std::atomic<std::size_t> prossima{0};
    std::atomic<bool> ok{true};
    const auto lavoro = [&] {
        for (std::size_t i; (i = prossima++) < copie.size();) {
            const int fd = ::open(copie[i].temporaneo.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || !syncDataOf(fd))
                ok = false;
            if (fd >= 0)
                ::close(fd);
        }
    };
    std::vector<std::thread> aiuti;
    const std::size_t quanti = std::min<std::size_t>(8, copie.size());
    for (std::size_t t = 1; t < quanti; ++t)
        aiuti.emplace_back(lavoro);
    lavoro();
    for (std::thread& t : aiuti)
        t.join();
    return ok;
}

} // namespace

struct DataFolderSeeding::Stato {
    fs::path target, shipped;
    Semina semina;
    QByteArray prima; // the list as read
    bool letto = false;
};

DataFolderSeeding::DataFolderSeeding(fs::path target, fs::path shipped) : stato_(std::make_unique<Stato>())
{
    stato_->target = std::move(target);
    stato_->shipped = std::move(shipped);
}

DataFolderSeeding::~DataFolderSeeding() = default;

bool DataFolderSeeding::step(const Parte& parte, const Parte& rinnovo)
{
    const fs::path& target = stato_->target;
    const fs::path& shipped = stato_->shipped;
    Semina& s = stato_->semina;
    if (!createFolders(target))
        return false;
    std::error_code ec;
    if (shipped.empty() || !fs::is_directory(shipped, ec))
        return true; // nothing to seed from
    if (!stato_->letto) {
        s.elenco = leggoElenco(target / NomeElenco);
        stato_->prima = testoElenco(s.elenco);
        stato_->letto = true;
    }
    // Copies cut short must never pass for the user's own files: every copy
    // is on disk under a temporary name before the first one takes its name.
    s.copie.clear();
    bool ok = seedInto(target, shipped, std::string(), s, parte ? &parte : nullptr, &rinnovo);
    // The lines of this part of the shipped data that it no longer holds.
    for (auto it = s.elenco.begin(); it != s.elenco.end();) {
        const std::string cima = it->first.substr(0, it->first.find('/'));
        if (s.viste.count(it->first) || (parte && !parte(shipped / cima)) || fs::exists(shipped / it->first, ec)) {
            ++it;
            continue;
        }
        tolgoNonPiuSpedito(target, it->first, it->second, s);
        it = s.elenco.erase(it);
    }
    const bool suDisco = s.copie.empty() || sincronizzo(s.copie);
    for (Copia& c : s.copie) {
        if (!suDisco || ::rename(c.temporaneo.c_str(), c.finale.c_str()) != 0) {
            ::unlink(c.temporaneo.c_str());
            ok = false;
            continue;
        }
        if (!c.chiave.empty())
            s.elenco[c.chiave] = c.voce;
    }
    // The new names are made durable folder by folder, not by another sync of
    // the whole file system.
    std::set<fs::path> cartelle;
    for (const Copia& c : s.copie)
        cartelle.insert(c.finale.parent_path());
    for (const fs::path& d : cartelle) {
        const int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            syncOpen(fd);
            ::close(fd);
        }
    }
    s.copie.clear();
    return ok;
}

bool DataFolderSeeding::finish()
{
    // Written once the copies it names have their names: a stop before leaves
    // copies that the next start finds holding the shipped bytes.
    if (!stato_->letto)
        return true;
    const QByteArray dopo = testoElenco(stato_->semina.elenco);
    if (dopo == stato_->prima)
        return true;
    if (!writeFileWhole(stato_->target / NomeElenco, dopo))
        return false;
    stato_->prima = dopo;
    return true;
}

bool seedDataFolder(const fs::path& target, const fs::path& shipped)
{
    return seedDataFolder(target, shipped, Parte{});
}

bool seedDataFolder(const fs::path& target, const fs::path& shipped, const Parte& parte)
{
    DataFolderSeeding semina(target, shipped);
    const bool ok = semina.step(parte);
    return semina.finish() && ok;
}

} // namespace gasecu
