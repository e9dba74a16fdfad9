#include "platform/data_folder.h"

#include "platform/files.h"
#include "platform/leftovers.h"
#include "platform/sync_watch.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
// The hashes of the earlier versions of each shipped file, by the same path.
using Storia = std::map<std::string, std::set<QByteArray>>;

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

// A path of the list or the history: names below the data folder joined by
// "/", none of them empty, "." or "..", so that it can only name an entry
// inside the folder.
bool chiaveSicura(const QByteArray& chiave)
{
    if (chiave.isEmpty())
        return false;
    for (const QByteArray& parte : chiave.split('/'))
        if (!isSafeFileName(QFile::decodeName(parte)))
            return false;
    return true;
}

// One line a file: state, hash, the shipped file's print and the path (last,
// so that it may hold blanks). A line that does not read so, or whose path
// could leave the data folder, is dropped (and told once, in the log): its
// file counts as one seeding never saw.
Elenco leggoElenco(const QByteArray& testo, const fs::path& file)
{
    Elenco e;
    int scartate = 0;
    QByteArray prima;
    for (const QByteArray& riga : testo.split('\n')) {
        if (riga.isEmpty())
            continue;
        const QList<QByteArray> c = riga.split('\t');
        const bool buona = c.size() == 4 && (c[0] == "S" || c[0] == "U") && chiaveSicura(c[3]);
        const auto spedito = buona ? leggoImpronta(c[2]) : std::nullopt;
        if (!spedito) {
            if (!scartate++)
                prima = riga.left(200);
            continue;
        }
        e[c[3].toStdString()] = Voce{c[0] == "U", c[1], *spedito};
    }
    if (scartate)
        qWarning().noquote() << "data folder:" << scartate << "lines of" << QFile::decodeName(QByteArray::fromStdString(file.native()))
                             << "dropped, not naming a shipped file inside the folder; the first:" << QString::fromUtf8(prima);
    return e;
}

// The hashes every shipped file had in each version before, by path. A line
// that does not read as a hash and a path inside the folder is no version.
Storia leggoStoria(const fs::path& file)
{
    Storia storia;
    const auto testo = readFileWhole(file);
    if (!testo)
        return storia;
    for (const QByteArray& riga : testo->split('\n')) {
        const QList<QByteArray> c = riga.split('\t');
        if (c.size() != 2 || c[0].size() != 64 || !chiaveSicura(c[1]))
            continue;
        storia[c[1].toStdString()].insert(c[0]);
    }
    return storia;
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

struct Semina {
    std::vector<Copia> copie;
    Elenco elenco;
    Storia storia;
    std::set<std::string> viste;   // the list's lines this seeding met in the shipped data
    std::set<fs::path> tenute;     // the copies those lines stand for
    std::vector<SeedingFailure> falli;
    std::set<fs::path> falliti;
    std::vector<fs::path> collegate;
    std::vector<QString> aree, cartelleTenute; // the user's, upper case
};

QString maiuscolo(const std::string& chiave) { return QString::fromUtf8(chiave).toUpper(); }

// Whether chiave is one of the user's areas or lies below one.
bool dellUtente(const Semina& s, const std::string& chiave)
{
    const QString c = maiuscolo(chiave);
    return std::any_of(s.aree.begin(), s.aree.end(),
                       [&](const QString& a) { return c == a || c.startsWith(a + QLatin1Char('/')); });
}

// Whether some version shipped a file at chiave: this one, or one the history names.
bool pathSpedito(const Semina& s, const fs::path& shipped, const std::string& chiave)
{
    if (s.storia.count(chiave))
        return true;
    std::error_code ec;
    return chiave != ShippedHistoryName && fs::is_regular_file(shipped / chiave, ec);
}

// Told once a start, each file or folder with the first cause met.
void fallo(Semina& s, const fs::path& file, int causa)
{
    if (!s.falliti.insert(file).second)
        return;
    s.falli.push_back({file, causa ? causa : EIO});
    qWarning().noquote() << "data folder: cannot seed" << QFile::decodeName(QByteArray::fromStdString(file.native())) << ":"
                         << QString::fromLocal8Bit(std::strerror(causa ? causa : EIO));
}

bool eCollegamento(const fs::path& p)
{
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::symlink;
}

// The folder made where it is missing; 0, or why it cannot be.
int creoCartella(const fs::path& cartella)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(cartella, ec);
    if (fs::exists(st))
        return fs::is_directory(st) ? 0 : ENOTDIR;
    fs::create_directories(cartella, ec);
    if (!ec && fs::is_directory(fs::symlink_status(cartella, ec)))
        return 0;
    return ec.value() ? ec.value() : ENOTDIR;
}

// Where the list's path chiave stands in target, each name spelled as the
// folder has it (case aside), or nothing when a link stands on the way or at
// its end: the seeding reads, writes and removes nothing behind a link.
std::optional<fs::path> copiaDi(const fs::path& target, const std::string& chiave)
{
    fs::path p = target;
    bool trovando = true;
    for (const QByteArray& parte : QByteArray::fromStdString(chiave).split('/')) {
        if (trovando) {
            if (const auto hit = findEntryNoCase(p, QFile::decodeName(parte))) {
                if (eCollegamento(*hit))
                    return std::nullopt;
                p = *hit;
                continue;
            }
            trovando = false; // nothing below a missing entry exists either
        }
        p /= fs::path(parte.toStdString());
    }
    return p;
}

// Whether hash is what a version of the program shipped as chiave.
bool versioneSpedita(const Semina& s, const std::string& chiave, const QByteArray& hash)
{
    const auto v = s.storia.find(chiave);
    return v != s.storia.end() && v->second.count(hash);
}

// Writes a shipped file beside its final place under a temporary name; the
// data reach the disk before any copy is renamed.
bool scrivoTemporaneo(const fs::path& finale, const QByteArray& bytes, Semina& s, std::string chiave = {}, Voce voce = {})
{
    const fs::path tmp = seedName(finale);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        fallo(s, finale, errno);
        return false;
    }
    qsizetype fatto = 0;
    int causa = 0;
    while (!causa && fatto < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + fatto, size_t(bytes.size() - fatto));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            causa = n < 0 ? errno : ENOSPC;
        fatto += n > 0 ? n : 0;
    }
    if (::close(fd) != 0 && !causa)
        causa = errno;
    if (causa) {
        ::unlink(tmp.c_str());
        fallo(s, finale, causa);
        return false;
    }
    s.copie.push_back({tmp, finale, std::move(chiave), std::move(voce)});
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

// A copy the user or the program changed, said in the log once: its line
// then keeps it the user's.
void DicoTenuta(const fs::path& copia, const char* perche)
{
    qWarning().noquote() << "data folder:" << QFile::decodeName(QByteArray::fromStdString(copia.native())) << perche;
}

// One shipped file whose copy the user's folder has (existing): a copy that
// holds what was seeded, or what any version shipped, follows a newer shipped
// file; any other is the user's. Nothing is read while the shipped file is
// the one the list names; a link in the copy's place is the user's and is
// never followed.
bool seguoSpedito(const fs::path& spedito, const fs::path& esistente, const std::string& chiave, Semina& s)
{
    const auto voce = s.elenco.find(chiave);
    const auto impronta = improntaDi(spedito);
    if (!impronta)
        return true;
    if (voce != s.elenco.end() && voce->second.spedito == *impronta)
        return true;
    if (dellUtente(s, chiave)) {
        s.elenco[chiave] = Voce{true, "-", *impronta};
        return true;
    }
    std::error_code ec;
    const fs::file_type tipo = fs::symlink_status(esistente, ec).type();
    if (tipo == fs::file_type::symlink) {
        qWarning().noquote() << "data folder:" << QFile::decodeName(QByteArray::fromStdString(esistente.native()))
                             << "is a link: kept as it is, and not renewed";
        s.elenco[chiave] = Voce{true, "-", *impronta};
        return true;
    }
    if (tipo != fs::file_type::regular)
        return true; // a folder or a device in its place is the user's
    errno = 0;
    const auto bytes = readFileWhole(spedito);
    if (!bytes) {
        fallo(s, spedito, errno);
        return false;
    }
    const QByteArray hash = hashDi(*bytes);
    if (voce != s.elenco.end() && !voce->second.propria && voce->second.hash == hash) {
        voce->second.spedito = *impronta; // the same bytes shipped again
        return true;
    }
    const auto propri = readFileWhole(esistente);
    if (!propri) {
        s.elenco[chiave] = Voce{true, "-", *impronta}; // one it may not read is the user's
        return true;
    }
    const QByteArray mio = hashDi(*propri);
    if (mio == hash) {
        s.elenco[chiave] = Voce{false, hash, *impronta}; // the new bytes are there already
        return true;
    }
    // Only the bytes of a version that shipped this path let it follow: what
    // the list says was seeded is no proof, as a line may hold any hash.
    if (versioneSpedita(s, chiave, mio))
        return scrivoTemporaneo(esistente, *bytes, s, chiave, Voce{false, hash, *impronta});
    if (voce == s.elenco.end() || !voce->second.propria)
        DicoTenuta(esistente, "is not as any version shipped it: kept as it is, and not renewed");
    s.elenco[chiave] = Voce{true, mio, *impronta};
    return true;
}

// parte, when given, picks among shipped's own entries; below them all is copied.
// Of the entries rinnovo picks instead, only the copies already there follow
// their shipped files (soloEsistenti below them).
bool seedInto(const fs::path& target, const fs::path& shipped, const std::string& prefisso, Semina& s,
              const Parte* parte = nullptr, const Parte* rinnovo = nullptr, bool soloEsistenti = false)
{
    std::error_code ec;
    // the data folder itself may be a link the user made; a folder below it may not
    if (const int causa = prefisso.empty() && fs::is_directory(target, ec) ? 0 : creoCartella(target)) {
        fallo(s, target, causa);
        return false;
    }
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
        if (prefisso.empty() && nome == ShippedHistoryName)
            continue;
        const QString name = QFile::decodeName(QByteArray::fromStdString(it->path().filename().native()));
        // The user's copy may be spelled in another case: it is still theirs.
        const auto existing = findEntryNoCase(target, name);
        if (it->is_directory(ec)) {
            if (existing && eCollegamento(*existing)) {
                // the user's own link: nothing behind it is the seeding's
                if (std::find(s.collegate.begin(), s.collegate.end(), *existing) == s.collegate.end()) {
                    s.collegate.push_back(*existing);
                    qWarning().noquote() << "data folder:" << QFile::decodeName(QByteArray::fromStdString(existing->native()))
                                         << "is a link to another folder: its shipped files are not renewed";
                }
                continue;
            }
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
        const bool elencabile = nome.find_first_of("\t\n") == std::string::npos
            && isSafeFileName(QFile::decodeName(QByteArray::fromStdString(nome)));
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
        errno = 0;
        auto bytes = readFileWhole(it->path());
        const auto impronta = improntaDi(it->path());
        if (!bytes || !impronta) {
            fallo(s, it->path(), errno);
            ok = false;
            continue;
        }
        ok = scrivoTemporaneo(target / it->path().filename(), *bytes, s, chiave, Voce{false, hashDi(*bytes), *impronta})
            && ok;
    }
    return ok && !ec;
}

// A copy that holds what a version shipped of a file no longer shipped goes,
// with the folders that only it kept, up to the data folder's own; any other
// is the user's. Only a plain file reached without a link is removed, at a
// path an earlier version shipped and outside the user's areas; a folder goes
// only when that removal empties it and it is not a kept folder. The list's
// line has no say: only the copy's bytes do. True when a copy the user
// changed stays there.
bool tolgoCopiaSpedita(const fs::path& target, const std::string& chiave, const Semina& s, bool detta)
{
    if (!s.storia.count(chiave) || dellUtente(s, chiave))
        return false;
    const auto copia = copiaDi(target, chiave);
    if (!copia || s.tenute.count(*copia))
        return false;
    std::error_code ec;
    if (fs::symlink_status(*copia, ec).type() != fs::file_type::regular)
        return false;
    const auto bytes = readFileWhole(*copia);
    if (!bytes)
        return false;
    if (!versioneSpedita(s, chiave, hashDi(*bytes))) {
        if (!detta)
            DicoTenuta(*copia, "is no longer shipped and is not as any version shipped it: kept as it is");
        return true;
    }
    if (!fs::remove(*copia, ec))
        return false;
    std::string cartella = chiave;
    fs::path d = copia->parent_path();
    for (std::size_t barra; (barra = cartella.rfind('/')) != std::string::npos && d.parent_path() != target && d != target;
         d = d.parent_path()) {
        cartella.resize(barra);
        const QString c = maiuscolo(cartella);
        if (std::find(s.cartelleTenute.begin(), s.cartelleTenute.end(), c) != s.cartelleTenute.end() || dellUtente(s, cartella))
            break;
        if (!fs::remove(d, ec)) // only an empty folder goes
            break;
    }
    return false;
}

// Every copy's data on disk before any takes its name. Each file is synced
// itself, not the whole file system (which would wait for every other
// program's writes too), and several at once, so the journal commits them
// together. The cause of each copy that did not reach the disk, by index.
std::vector<int> sincronizzo(const std::vector<Copia>& copie)
{
    std::vector<int> cause(copie.size(), 0);
    std::atomic<std::size_t> prossima{0};
    const auto lavoro = [&] {
        for (std::size_t i; (i = prossima++) < copie.size();) {
            const int fd = ::open(copie[i].temporaneo.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || !syncDataOf(fd))
                cause[i] = errno ? errno : EIO;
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
    return cause;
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

const std::vector<SeedingFailure>& DataFolderSeeding::failures() const { return stato_->semina.falli; }

const std::vector<fs::path>& DataFolderSeeding::linkedFolders() const { return stato_->semina.collegate; }

void DataFolderSeeding::keepUsers(std::vector<std::string> areas, std::vector<std::string> folders)
{
    Semina& s = stato_->semina;
    for (const std::string& a : areas)
        s.aree.push_back(maiuscolo(a));
    for (const std::string& f : folders)
        s.cartelleTenute.push_back(maiuscolo(f));
}

bool DataFolderSeeding::step(const Parte& parte, const Parte& rinnovo)
{
    const fs::path& target = stato_->target;
    const fs::path& shipped = stato_->shipped;
    Semina& s = stato_->semina;
    if (const int causa = creoCartella(target); causa && !fs::is_directory(target)) {
        fallo(s, target, causa);
        return false;
    }
    std::error_code ec;
    if (shipped.empty() || !fs::is_directory(shipped, ec))
        return true; // nothing to seed from
    if (!stato_->letto) {
        // a link in the list's place is not read (it is replaced when the list is written)
        const fs::path elenco = target / NomeElenco;
        const auto testo = eCollegamento(elenco) ? std::nullopt : readFileWhole(elenco);
        s.elenco = testo ? leggoElenco(*testo, elenco) : Elenco{};
        stato_->prima = testo ? *testo : QByteArray();
        s.storia = leggoStoria(shipped / ShippedHistoryName);
        stato_->letto = true;
        // A line is the only word for a file it names: one naming a path no
        // version shipped, or the user's, would let any list remove that file.
        int tolte = 0;
        std::string prima;
        for (auto it = s.elenco.begin(); it != s.elenco.end();) {
            if (!dellUtente(s, it->first) && pathSpedito(s, shipped, it->first)) {
                ++it;
                continue;
            }
            if (!tolte++)
                prima = it->first;
            it = s.elenco.erase(it);
        }
        if (tolte)
            qWarning().noquote() << "data folder:" << tolte << "lines of" << QFile::decodeName(QByteArray::fromStdString(elenco.native()))
                                 << "left out, naming no file a version of the program shipped; their files stay as they are; the first:"
                                 << QString::fromStdString(prima);
    }
    // Copies cut short must never pass for the user's own files: every copy
    // is on disk under a temporary name before the first one takes its name.
    s.copie.clear();
    bool ok = seedInto(target, shipped, std::string(), s, parte ? &parte : nullptr, &rinnovo);
    const auto diQuestaParte = [&](const std::string& chiave) {
        return !parte || parte(shipped / chiave.substr(0, chiave.find('/')));
    };
    // The lines of this part of the shipped data that it no longer holds: a
    // copy the user changed keeps its line, as the user's, so that it is told
    // once; the others go with their copies.
    for (auto it = s.elenco.begin(); it != s.elenco.end();) {
        if (s.viste.count(it->first) || !diQuestaParte(it->first) || fs::exists(shipped / it->first, ec)) {
            ++it;
            continue;
        }
        if (tolgoCopiaSpedita(target, it->first, s, it->second.propria)) {
            it->second.propria = true;
            ++it;
            continue;
        }
        it = s.elenco.erase(it);
    }
    // The files an earlier version shipped and this one does not, in a
    // folder whose list does not name them (seeded before the list, or the
    // list lost).
    for (const auto& [chiave, versioni] : s.storia) {
        if (s.viste.count(chiave) || s.elenco.count(chiave) || !diQuestaParte(chiave) || fs::exists(shipped / chiave, ec))
            continue;
        if (tolgoCopiaSpedita(target, chiave, s, false))
            s.elenco[chiave] = Voce{true, "-", Impronta{}};
    }
    const std::vector<int> cause = s.copie.empty() ? std::vector<int>{} : sincronizzo(s.copie);
    std::set<fs::path> cartelle;
    for (std::size_t i = 0; i < s.copie.size(); ++i) {
        Copia& c = s.copie[i];
        int causa = cause[i];
        if (!causa && ::rename(c.temporaneo.c_str(), c.finale.c_str()) != 0)
            causa = errno;
        if (causa) {
            ::unlink(c.temporaneo.c_str());
            fallo(s, c.finale, causa);
            ok = false;
            continue;
        }
        cartelle.insert(c.finale.parent_path());
        if (!c.chiave.empty())
            s.elenco[c.chiave] = c.voce;
    }
    // The new names are made durable folder by folder, not by another sync of
    // the whole file system.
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
    const fs::path elenco = stato_->target / NomeElenco;
    if (!writeFileWhole(elenco, dopo)) {
        fallo(stato_->semina, elenco, errno);
        return false;
    }
    stato_->prima = dopo;
    return true;
}

namespace {

void hashesInto(const fs::path& cartella, const std::string& prefisso, std::set<QByteArray>& righe)
{
    std::error_code ec;
    for (fs::directory_iterator it(cartella, ec), end; !ec && it != end; it.increment(ec)) {
        if (soloPerLaCostruzione(*it, prefisso.empty()))
            continue;
        const std::string nome = it->path().filename().string();
        if (prefisso.empty() && nome == ShippedHistoryName)
            continue;
        if (it->is_directory(ec)) {
            hashesInto(it->path(), prefisso + nome + '/', righe);
            continue;
        }
        const QByteArray chiave = QByteArray::fromStdString(prefisso + nome);
        if (!it->is_regular_file(ec) || isLeftoverName(nome) || !chiaveSicura(chiave) || chiave.contains('\t')
            || chiave.contains('\n'))
            continue;
        if (const auto bytes = readFileWhole(it->path()))
            righe.insert(hashDi(*bytes) + '\t' + chiave);
    }
}

} // namespace

QByteArray shippedFileHashes(const fs::path& shipped)
{
    std::set<QByteArray> righe;
    hashesInto(shipped, std::string(), righe);
    QByteArray t;
    for (const QByteArray& r : righe)
        t += r + '\n';
    return t;
}

bool writeShippedHistory(const fs::path& shipped, const QByteArray& earlier, QString* error)
{
    std::set<QByteArray> righe;
    for (const QByteArray& riga : earlier.split('\n')) {
        const QList<QByteArray> c = riga.split('\t');
        if (c.size() == 2 && c[0].size() == 64 && chiaveSicura(c[1]))
            righe.insert(riga);
    }
    for (const QByteArray& riga : shippedFileHashes(shipped).split('\n'))
        if (!riga.isEmpty())
            righe.insert(riga);
    QByteArray t = "# the hashes of every version of each shipped file: a copy holding one follows the newer file\n";
    for (const QByteArray& r : righe)
        t += r + '\n';
    return writeFileWhole(shipped / ShippedHistoryName, t, error);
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
