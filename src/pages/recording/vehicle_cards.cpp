#include "pages/recording/vehicle_cards.h"

#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/leftovers.h"
#include "sensordb/sensor_database.h"
#include "shell/conversions.h"
#include "shell/disk_fault.h"
#include "shell/file_utils.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <set>
#include <system_error>
#include <unistd.h>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

const QString NomeArchivio = QStringLiteral("ARCHDATI.MDB");

QString pieno(const QString& t, int n) { return t.leftJustified(n, QLatin1Char(' '), true); }

QString testoPercorso(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

fs::path percorsoDi(const QString& t) { return fs::path(QFile::encodeName(t).toStdString()); }

// The key as looked up: trailing blanks and letter case do not count.
const QString CondizioneChiave = QStringLiteral(
    "rtrim(MARCA) = ? COLLATE NOCASE AND rtrim(MODELLO) = ? COLLATE NOCASE AND rtrim(FILE) = ? COLLATE NOCASE");

QVariantList chiave(const QString& marca, const QString& modello, const QString& file)
{
    return {marca.trimmed(), modello.trimmed(), file.trimmed().toUpper()};
}

bool iniziaCon(const QString& testo, const QString& prefisso)
{
    return testo.startsWith(prefisso, Qt::CaseInsensitive);
}

// A path in lower case with its components resolved as far as they exist:
// spellings that name one folder compare equal.
QString forma(const fs::path& p)
{
    std::error_code ec;
    fs::path c = fs::weakly_canonical(fs::absolute(p, ec), ec);
    if (ec)
        c = p.lexically_normal();
    QString s = testoPercorso(c).toLower();
    while (s.size() > 1 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

bool rimuovoSeVuota(const fs::path& cartella)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(cartella, ec);
    if (ec || !fs::is_directory(st) || !fs::is_empty(cartella, ec) || ec)
        return false;
    return fs::remove(cartella, ec);
}

} // namespace

QString RigaSchede::testo() const { return pieno(marca.trimmed().toUpper(), 50) + pieno(modello.trimmed(), 50); }

namespace {
void risolvoCestini();
} // namespace

bool AproSchede(QString* errore)
{
    if (!AproArchivioAcquisizioni(CartellaProgramma, NomeArchivio, errore))
        return false;
    // a delete a stop interrupted is settled before any card is read
    risolvoCestini();
    return true;
}

bool AproSchedePerPagina(QObject* pagina)
{
    QString errore;
    if (AproSchede(&errore))
        return true;
    if (!errore.isEmpty())
        QTimer::singleShot(0, pagina, [errore] {
            MostroMessaggio(errore, stile::Avviso, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
        });
    return false;
}

void ChiudoSchede() { ChiudoArchivioAcquisizioni(); }

bool NomeSchedaValido(const QString& nome)
{
    if (nome.trimmed().isEmpty())
        return false;
    for (QChar c : nome) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' ||
                        u == '(' || u == ')' || u == '-' || u == '_' || u == '[' || u == ']';
        if (!ok)
            return false;
    }
    return true;
}

fs::path CartellaDatiArchivio() { return CartellaProgramma / "ARCHIVI" / "DIR_DATI"; }

std::optional<fs::path> PercorsoRegistrazioneScheda(const QString& marca, const QString& modello, const QString& file)
{
    if (!NomeSchedaValido(marca) || !NomeSchedaValido(modello) || !NomeSchedaValido(file))
        return std::nullopt;
    const fs::path p = resolveNoCase(CartellaDatiArchivio(), {marca.trimmed(), modello.trimmed(),
                                                              file.trimmed().toUpper() + QStringLiteral(".ACQ")});
    // a linked brand or model folder would lead a delete or a store out of the archive
    std::error_code ec;
    for (const fs::path& c : {p.parent_path().parent_path(), p.parent_path()})
        if (fs::is_symlink(fs::symlink_status(c, ec)))
            return std::nullopt;
    return p;
}

std::vector<RigaSchede> FiltroSchede(const QString& b, const QString& m)
{
    std::vector<RigaSchede> righe;
    if (!ArchivioAcquisizioni)
        return righe;
    QSqlQuery q = ArchivioAcquisizioni->query(QStringLiteral(
        "SELECT MARCA, MODELLO, FILE FROM DATI ORDER BY rtrim(MARCA) COLLATE NOCASE, rtrim(MODELLO) COLLATE NOCASE, "
        "rtrim(FILE) COLLATE NOCASE"));
    while (q.next()) {
        RigaSchede r{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
        if (!r.marca.trimmed().isEmpty() && !r.modello.trimmed().isEmpty())
            righe.push_back(std::move(r));
    }
    return FiltroRighe(righe, b, m);
}

std::vector<RigaSchede> FiltroRighe(const std::vector<RigaSchede>& righe, const QString& b, const QString& m)
{
    const QString pb = b.trimmed(), pm = m.trimmed();
    if (pb.isEmpty() && pm.isEmpty())
        return righe;
    std::vector<RigaSchede> scelte;
    for (const RigaSchede& r : righe)
        if (iniziaCon(r.marca.trimmed(), pb) && iniziaCon(r.modello.trimmed(), pm))
            scelte.push_back(r);
    return scelte;
}

std::optional<SchedaVeicolo> CercoScheda(const QString& marca, const QString& modello, const QString& file)
{
    if (!ArchivioAcquisizioni)
        return std::nullopt;
    QSqlQuery q = ArchivioAcquisizioni->query(
        QStringLiteral("SELECT MARCA, MODELLO, ANNO, SIGLA_MOTORE, TIPO_CENTR, RIDUTTORE, MISCELATORE, NOTE, FILE "
                       "FROM DATI WHERE ") +
            CondizioneChiave,
        chiave(marca, modello, file));
    if (!q.next())
        return std::nullopt;
    SchedaVeicolo s;
    for (int i = 0; i < CampiScheda; ++i)
        s[std::size_t(i)] = q.value(i).isNull() ? QString() : q.value(i).toString();
    return s;
}

bool SalvoScheda(const SchedaVeicolo& scheda, QString* errore)
{
    QString e;
    if (!ArchivioAcquisizioni) {
        e = QStringLiteral("archive not open");
    } else if (!NomeSchedaValido(scheda[CampoMarca]) || !NomeSchedaValido(scheda[CampoModello]) ||
               !NomeSchedaValido(scheda[CampoFile])) {
        e = QStringLiteral("brand, model or identifier not valid");
    }
    QVariantList valori;
    for (int i = 0; i < CampiScheda && e.isEmpty(); ++i) {
        QString v = scheda[std::size_t(i)].trimmed();
        if (i == CampoFile)
            v = v.toUpper();
        if (v.size() > LimitiScheda[std::size_t(i)])
            e = QStringLiteral("%1 longer than %2").arg(QLatin1String(ColonneScheda[std::size_t(i)])).arg(LimitiScheda[std::size_t(i)]);
        valori << v;
    }
    if (e.isEmpty()) {
        Database& db = *ArchivioAcquisizioni;
        db.handle().transaction();
        bool ok = db.exec(QStringLiteral("DELETE FROM DATI WHERE ") + CondizioneChiave,
                          chiave(scheda[CampoMarca], scheda[CampoModello], scheda[CampoFile]), &e);
        ok = ok && db.exec(QStringLiteral("INSERT INTO DATI (MARCA, MODELLO, ANNO, SIGLA_MOTORE, TIPO_CENTR, RIDUTTORE, "
                                          "MISCELATORE, NOTE, FILE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           valori, &e);
        diskStep();
        if (ok && db.handle().commit())
            return true;
        db.handle().rollback();
        if (e.isEmpty())
            e = QStringLiteral("commit failed");
    }
    if (errore)
        *errore = e;
    return false;
}

QString PropostaNomeFile(const QString& marca, const QString& modello)
{
    const QString prefisso = (marca.trimmed() + QStringLiteral("XX")).left(2).toUpper() +
                             (modello.trimmed() + QStringLiteral("XXXX")).left(4).toUpper();
    int n = 0;
    if (ArchivioAcquisizioni) {
        // the prefix is compared in C++: "_" and "%" are ordinary characters here
        QSqlQuery q = ArchivioAcquisizioni->query(QStringLiteral("SELECT FILE FROM DATI WHERE FILE IS NOT NULL"));
        QString ultimo;
        while (q.next()) {
            const QString f = q.value(0).toString();
            if (f.startsWith(prefisso, Qt::CaseInsensitive) && f.compare(ultimo, Qt::CaseInsensitive) > 0)
                ultimo = f;
        }
        if (!ultimo.isEmpty())
            n = int(std::lround(ConvertoTestoInNumero(ultimo.mid(6, 4))));
    }
    return prefisso + QStringLiteral("%1").arg((n + 1) % 10000, 4, 10, QLatin1Char('0'));
}

bool CancelloFileRegistrazione(const fs::path& file)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file, ec);
    if (!fs::exists(st))
        return true;
    if (!fs::is_regular_file(st))
        return false;
    TolgoSolaLettura(file);
    return fs::remove(file, ec) || !fs::exists(fs::symlink_status(file, ec));
}

namespace {

// A delete of cards moves their recordings into a hidden folder beside the
// archive's folder (same disk) with a list of what each was, before the cards'
// transaction commits; the folder goes once it has. What a stop leaves there is
// settled by the next opening of the archive: a card still there gets its
// recording back, a card gone takes it along.
const QString ListaCestino = QStringLiteral("list");

bool eCestino(const fs::path& p)
{
    const std::string n = p.filename().native();
    const std::string inizio = ".DIR_DATI.delete.";
    std::error_code ec;
    return n.compare(0, inizio.size(), inizio) == 0 && fs::is_directory(fs::symlink_status(p, ec));
}

struct VoceCestino {
    std::size_t riga;
    fs::path originale, spostato;
    bool dentro = false; // moved into the folder
};

QString base64(const fs::path& p) { return QString::fromLatin1(QByteArray::fromStdString(p.native()).toBase64()); }
fs::path daBase64(const QJsonValue& v) { return fs::path(QByteArray::fromBase64(v.toString().toLatin1()).toStdString()); }

// A card's values as a list keeps them (null for no card).
QJsonValue valoriScheda(const std::optional<SchedaVeicolo>& s)
{
    if (!s)
        return QJsonValue();
    QJsonArray a;
    for (const QString& v : *s)
        a.append(v);
    return a;
}

// A new hidden folder beside the archive's folder holding the list of what is
// to be moved into it; empty when it cannot be made whole.
fs::path aproCestino(const QJsonArray& lista)
{
    std::string modello = temporaryTemplate(CartellaDatiArchivio().parent_path(), "DIR_DATI.delete");
    if (!::mkdtemp(modello.data()))
        return {};
    const fs::path cestino(modello);
    if (!writeFileWhole(cestino / percorsoDi(ListaCestino), QJsonDocument(lista).toJson(QJsonDocument::Compact))) {
        std::error_code ec;
        fs::remove_all(cestino, ec);
        return {};
    }
    return cestino;
}

// Recordings moved into the bin reach the disk: the bin's entries and its own
// entry beside the archive, and those of each folder a recording left.
void sincronizzoSpostamenti(const fs::path& cestino, const std::vector<fs::path>& originali)
{
    std::set<fs::path> cartelle{cestino, cestino.parent_path()};
    for (const fs::path& o : originali)
        cartelle.insert(o.parent_path());
    for (const fs::path& c : cartelle)
        syncFolderEntries(c);
}

bool spostoIndietro(const fs::path& da, const fs::path& a)
{
    std::error_code ec;
    if (fs::symlink_status(a, ec).type() != fs::file_type::not_found)
        return false;
    createFolders(a.parent_path());
    fs::rename(da, a, ec);
    return !ec;
}

void risolvoCestino(const fs::path& cestino)
{
    const auto bytes = readFileWhole(cestino / percorsoDi(ListaCestino));
    const QJsonArray voci = bytes ? QJsonDocument::fromJson(*bytes).array() : QJsonArray();
    std::error_code ec;
    for (const QJsonValue& v : voci) {
        const QJsonObject o = v.toObject();
        const fs::path originale = daBase64(o.value(QStringLiteral("path")));
        const fs::path spostato = cestino / percorsoDi(o.value(QStringLiteral("name")).toString());
        if (originale.empty() || !isSafeFileName(o.value(QStringLiteral("name")).toString()))
            continue;
        diskStep();
        const auto scheda = CercoScheda(o.value(QStringLiteral("brand")).toString(),
                                        o.value(QStringLiteral("model")).toString(), o.value(QStringLiteral("file")).toString());
        // a card stored anew: the recording goes back only while the key holds
        // the card it belonged to (or still none, for one left without a card)
        const bool indietro = o.contains(QStringLiteral("before")) ? valoriScheda(scheda) == o.value(QStringLiteral("before"))
                                                                     : scheda.has_value();
        if (indietro) {
            if (fs::exists(fs::symlink_status(spostato, ec)))
                spostoIndietro(spostato, originale);
        } else {
            // its card is gone for good: so is its recording, wherever the stop
            // left it; a card stored anew may already have its own recording there
            fs::remove(spostato, ec);
            if (!o.contains(QStringLiteral("before")))
                CancelloFileRegistrazione(originale);
        }
    }
    diskStep();
    fs::remove_all(cestino, ec);
}

void risolvoCestini()
{
    std::error_code ec;
    std::vector<fs::path> trovati;
    for (fs::directory_iterator it(CartellaDatiArchivio().parent_path(), ec), end; !ec && it != end; it.increment(ec))
        if (eCestino(it->path()))
            trovati.push_back(it->path());
    for (const fs::path& c : trovati)
        risolvoCestino(c);
}

} // namespace

bool SalvoSchedaNuova(const SchedaVeicolo& scheda, QString* errore, bool* fileBloccato)
{
    if (fileBloccato)
        *fileBloccato = false;
    const auto file = PercorsoRegistrazioneScheda(scheda[CampoMarca], scheda[CampoModello], scheda[CampoFile]);
    std::error_code ec;
    const fs::file_status st = file ? fs::symlink_status(*file, ec) : fs::file_status();
    if (!ArchivioAcquisizioni || !file || !fs::exists(st))
        return SalvoScheda(scheda, errore);
    const auto bloccato = [&] {
        if (fileBloccato)
            *fileBloccato = true;
        return false;
    };
    if (!fs::is_regular_file(st))
        return bloccato();
    // The old recording leaves its place, listed with the card it belonged
    // to, before the new card commits, and goes once it has.
    const QJsonArray lista{QJsonObject{{QStringLiteral("name"), QStringLiteral("0")},
                                       {QStringLiteral("path"), base64(*file)},
                                       {QStringLiteral("brand"), scheda[CampoMarca]},
                                       {QStringLiteral("model"), scheda[CampoModello]},
                                       {QStringLiteral("file"), scheda[CampoFile]},
                                       {QStringLiteral("before"),
                                        valoriScheda(CercoScheda(scheda[CampoMarca], scheda[CampoModello], scheda[CampoFile]))}}};
    const fs::path cestino = aproCestino(lista);
    if (cestino.empty())
        return bloccato();
    const fs::path spostato = cestino / "0";
    diskStep();
    if (::rename(file->c_str(), spostato.c_str()) != 0) {
        fs::remove_all(cestino, ec);
        return bloccato();
    }
    sincronizzoSpostamenti(cestino, {*file});
    if (!SalvoScheda(scheda, errore)) {
        diskStep();
        if (spostoIndietro(spostato, *file))
            fs::remove_all(cestino, ec);
        return false;
    }
    diskStep();
    fs::remove_all(cestino, ec);
    return true;
}

QStringList CancelloSchede(const std::vector<RigaSchede>& righe, const std::function<void(int)>& avanzamento)
{
    QStringList falliti;
    const auto nome = [](const RigaSchede& r) {
        return r.marca.trimmed() + QLatin1Char(' ') + r.modello.trimmed() + QLatin1Char(' ') + r.file.trimmed();
    };
    std::vector<char> tolta(righe.size(), 0), esclusa(righe.size(), 0);
    std::vector<VoceCestino> voci;
    fs::path cestino;
    std::error_code ec;
    if (ArchivioAcquisizioni) {
        for (std::size_t i = 0; i < righe.size(); ++i) {
            const RigaSchede& r = righe[i];
            const auto file = PercorsoRegistrazioneScheda(r.marca, r.modello, r.file);
            if (!file)
                continue;
            const fs::file_status st = fs::symlink_status(*file, ec);
            if (!fs::exists(st))
                continue;
            if (!fs::is_regular_file(st)) {
                // not a recording the card can be deleted with: both stay
                esclusa[i] = 1;
                falliti << testoPercorso(*file);
                continue;
            }
            voci.push_back({i, *file, {}});
        }
        if (!voci.empty()) {
            QJsonArray lista;
            for (std::size_t n = 0; n < voci.size(); ++n) {
                const VoceCestino& v = voci[n];
                const RigaSchede& r = righe[v.riga];
                lista.append(QJsonObject{{QStringLiteral("name"), QString::number(n)},
                                         {QStringLiteral("path"), base64(v.originale)},
                                         {QStringLiteral("brand"), r.marca},
                                         {QStringLiteral("model"), r.modello},
                                         {QStringLiteral("file"), r.file}});
            }
            // the list is on the disk before any recording leaves its place
            cestino = aproCestino(lista);
            if (cestino.empty()) {
                for (const RigaSchede& r : righe)
                    falliti << nome(r);
                return falliti;
            }
            for (std::size_t n = 0; n < voci.size(); ++n)
                voci[n].spostato = cestino / std::to_string(n);
            for (VoceCestino& v : voci) {
                diskStep();
                v.dentro = ::rename(v.originale.c_str(), v.spostato.c_str()) == 0;
                if (!v.dentro) {
                    esclusa[v.riga] = 1;
                    falliti << testoPercorso(v.originale);
                }
            }
            // the moves reach the disk before the cards go
            std::vector<fs::path> spostati;
            for (const VoceCestino& v : voci)
                if (v.dentro)
                    spostati.push_back(v.originale);
            sincronizzoSpostamenti(cestino, spostati);
        }
        // The cards go in one transaction: one commit for them all.
        QSqlDatabase& db = ArchivioAcquisizioni->handle();
        const bool transazione = db.transaction();
        QSqlQuery q(db);
        const bool pronta = q.prepare(QStringLiteral("DELETE FROM DATI WHERE ") + CondizioneChiave);
        for (std::size_t i = 0; i < righe.size(); ++i) {
            const RigaSchede& r = righe[i];
            if (!esclusa[i]) {
                const QVariantList k = chiave(r.marca, r.modello, r.file);
                for (int c = 0; c < k.size(); ++c)
                    q.bindValue(c, k[c]);
                tolta[i] = pronta && q.exec();
            }
            if (avanzamento && i % 64 == 63)
                avanzamento(int(i + 1));
        }
        q.finish();
        // a card the archive kept keeps its recording
        for (VoceCestino& v : voci)
            if (v.dentro && !tolta[v.riga]) {
                diskStep();
                v.dentro = !spostoIndietro(v.spostato, v.originale);
            }
        diskStep();
        if (transazione && !db.commit()) {
            db.rollback();
            std::fill(tolta.begin(), tolta.end(), 0);
            for (VoceCestino& v : voci)
                if (v.dentro) {
                    diskStep();
                    v.dentro = !spostoIndietro(v.spostato, v.originale);
                }
        }
        if (!cestino.empty()) {
            diskStep();
            // what could not go back is kept for the next opening to settle
            if (std::none_of(voci.begin(), voci.end(), [&](const VoceCestino& v) { return v.dentro && !tolta[v.riga]; }))
                fs::remove_all(cestino, ec);
        }
    }
    // each model folder once, under the spelling of its first card
    std::map<std::pair<QString, QString>, std::pair<QString, QString>> cartelle;
    for (std::size_t i = 0; i < righe.size(); ++i) {
        const RigaSchede& r = righe[i];
        if (!tolta[i]) {
            if (!esclusa[i])
                falliti << nome(r);
            continue;
        }
        if (NomeSchedaValido(r.marca) && NomeSchedaValido(r.modello))
            cartelle.emplace(std::pair(r.marca.trimmed().toUpper(), r.modello.trimmed().toUpper()),
                             std::pair(r.marca.trimmed(), r.modello.trimmed()));
    }
    // Each folder is looked at once, once every recording is gone: a brand
    // folder holds many models, and reading it after every card made a long
    // delete cost more per card.
    std::map<QString, QString> marche;
    for (const auto& [chiave, nomi] : cartelle) {
        // a brand folder that is a link leads elsewhere: nothing under it is removed
        if (!fs::is_symlink(fs::symlink_status(resolveNoCase(CartellaDatiArchivio(), {nomi.first}), ec)))
            rimuovoSeVuota(resolveNoCase(CartellaDatiArchivio(), {nomi.first, nomi.second}));
        marche.emplace(chiave.first, nomi.first);
    }
    for (const auto& [chiave, marca] : marche)
        rimuovoSeVuota(resolveNoCase(CartellaDatiArchivio(), {marca}));
    if (avanzamento)
        avanzamento(int(righe.size()));
    return falliti;
}

bool DentroCartellaDati(const fs::path& cartella)
{
    const QString dati = forma(CartellaDatiArchivio());
    const QString c = forma(cartella);
    return c == dati || c.startsWith(dati + QLatin1Char('/'));
}

EsitoEsportazioneSchede EsportoSchede(const std::vector<RigaSchede>& righe, const QString& destinazione,
                                      const std::function<void(const fs::path&)>& avanzamento)
{
    EsitoEsportazioneSchede esito;
    const fs::path cartella = percorsoDi(destinazione.trimmed());
    // Before anything is touched: a copy onto the archive's own files would lose them.
    if (DentroCartellaDati(cartella)) {
        esito.tipo = EsitoEsportazioneSchede::CartellaArchivio;
        return esito;
    }
    if (!CreoCartella(cartella)) {
        esito.tipo = EsitoEsportazioneSchede::CartellaNonCreata;
        return esito;
    }
    std::set<QString> copiati;
    for (const RigaSchede& r : righe) {
        const auto sorgente = PercorsoRegistrazioneScheda(r.marca, r.modello, r.file);
        std::error_code ec;
        if (!sorgente || !fs::is_regular_file(fs::symlink_status(*sorgente, ec)))
            continue; // a card stored without a recording (a link is not one)
        const QString nome = r.file.trimmed().toUpper();
        if (!copiati.insert(nome).second) {
            esito.doppioni << nome;
            continue;
        }
        if (avanzamento)
            avanzamento(*sorgente);
        const fs::path destino = cartella / percorsoDi(nome + QStringLiteral(".ACQ"));
        // what an interrupted export left beside the copy goes first
        removeLeftoversOf(destino);
        errno = 0;
        const auto contenuto = readFileWhole(*sorgente);
        if (!contenuto || !writeFileWhole(destino, *contenuto)) {
            esito.causa = errno ? errno : EIO;
            esito.numeroErrore = NumeroErroreDisco(esito.causa);
            esito.tipo = esito.numeroErrore ? EsitoEsportazioneSchede::ErroreFile : EsitoEsportazioneSchede::AltroErrore;
            return esito;
        }
    }
    return esito;
}

} // namespace gasecu
