/*
 * Installs a data update from a source folder into the program folder as one unit. eseguo first
 * refuses a source that contains the program, belongs to another edition or holds nothing usable,
 * then passi runs a fixed table of steps. Flat steps go through aggiorno and map trees through
 * aggiorno1, and both hand their files to copio, which stages them in the shared FileSet insieme_.
 * Nothing reaches its place before eseguo commits that set, so a cancel or an error in any step
 * drops the staged work. Results travel up as Esito values and leave as SEGNALAZIONE text keys,
 * with the file and cause in dettaglio_.
 */
#include "pages/offline/data_update.h"

#include "mapfiles/map_tree.h"
#include "pages/offline/offline_files.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "shell/disk_fault.h"
#include "shell/editions.h"
#include "shell/file_utils.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <array>
#include <cerrno>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

const QString Sensori = QStringLiteral("SENSORI");


// Whether a folder can be listed; a folder that is not there is not an error.
bool leggibile(const fs::path& cartella)
{
    std::error_code ec;
    // A missing folder gives no error code and counts as readable; a failure of the test itself
    // sets ec and does not. An existing folder is then really opened, because existing does not
    // mean it can be listed.
    if (!fs::exists(cartella, ec))
        return !ec;
    fs::directory_iterator it(cartella, ec);
    return !ec;
}

// The name may be a pattern such as "*.LNG", as the tables below use it.
bool presenteFile(const fs::path& cartella, const QString& nome)
{
    return TrovoFile(cartella / PercorsoDaTesto(nome), AttributoNormale);
}
bool presenteCartella(const fs::path& cartella, const QString& nome)
{
    return TrovoFile(cartella / PercorsoDaTesto(nome), AttributoCartella);
}
fs::path sotto(const fs::path& cartella, const QString& nome)
{
    return resolveNoCase(cartella, {nome});
}

// Looked for in the source folder itself; one match is enough to mark the source as another
// edition's.
constexpr std::array GruppoA{
    "PRODOTTI.INI", "PRODOTTI_BRISK.INI", "*.LNG", "*.DGN", "PRODOTTI_31.INI", "*.L31", "*.D31",
    "PRODOTTI_BRISKLINE.INI", "*.LBK", "*.DBK", "*.L62", "*.D62", "PRODOTTI_62.INI", "PRODOTTI_62_LIQUID.INI",
    "PRODOTTI_DJX.INI"};
// Looked for inside the SENSORI folder only, with the same effect as a match from GruppoA.
constexpr std::array GruppoB{"SENSORI.MDB",          "SENSORI_RVM.MDB",          "SENSORI31.MDB",
                             "SENSORI31_RVM.MDB",    "SENSORIBRISK.MDB",         "SENSORIBRISK_RVM.MDB",
                             "SENSORIBRISKLINE.MDB", "SENSORIBRISKLINE_RVM.MDB", "SENSORI62.MDB",
                             "SENSORI62_RVM.MDB",    "DIAGNOSTICA_62.MDB",       "SENSORIDJX.MDB",
                             "SENSORIDJX_RVM.MDB",   "DIAGNOSTICADJX.MDB"};

// The other editions' maps folders, in the order they are looked at, by the
// edition's own maps folder.
struct RigaGruppoD {
    // Written in capitals, because it is compared with the edition's folder name after toUpper; a
    // row in mixed case would never match.
    const char* propria;
    std::array<const char*, 4> altre;
};
// Each row names the other four folders and leaves out its own. An edition whose folder has no row
// here skips this part of the check.
constexpr RigaGruppoD GruppoD[] = {
    {"OPV", {"VTR_MAPS", "KitHLK_MAPS", "VESTOL_MAPS", "QU_MAPS"}},
    {"KITHLK_MAPS", {"VTR_MAPS", "OPV", "VESTOL_MAPS", "QU_MAPS"}},
    {"VTR_MAPS", {"KitHLK_MAPS", "OPV", "VESTOL_MAPS", "QU_MAPS"}},
    {"VESTOL_MAPS", {"KitHLK_MAPS", "OPV", "VTR_MAPS", "QU_MAPS"}},
    {"QU_MAPS", {"KitHLK_MAPS", "OPV", "VESTOL_MAPS", "VTR_MAPS"}},
};

} // namespace

// The answer has three values: true for files of another edition, false for none, and no value
// when a folder could not be read. eseguo turns the last into SEGNALAZIONE.5, so unreadable is
// never taken for clean.
std::optional<bool> ControlloInversione(const fs::path& s)
{
    std::error_code ec;
    if (!fs::is_directory(s, ec) || !leggibile(s))
        return std::nullopt;
    bool estranei = false;
    // The lookup stands before the "|| estranei", so the search goes on after a match. A folder
    // further down that cannot be read therefore still gives no value, even when something foreign
    // was already found.
    for (const char* n : GruppoA)
        estranei = presenteFile(s, QLatin1String(n)) || estranei;
    if (presenteCartella(s, Sensori)) {
        const fs::path sensori = sotto(s, Sensori);
        if (!leggibile(sensori))
            return std::nullopt;
        for (const char* n : GruppoB)
            estranei = presenteFile(sensori, QLatin1String(n)) || estranei;
    }
    if (presenteCartella(s, QStringLiteral("VTR_MAPS"))) {
        const fs::path vtr = sotto(s, QStringLiteral("VTR_MAPS"));
        if (!leggibile(vtr))
            return std::nullopt;
        // VTR_MAPS alone proves nothing here; what counts is a START folder under CNG or LPG,
        // whatever the running edition.
        for (const char* carburante : {"CNG", "LPG"})
            estranei = TrovoFile(vtr / carburante / "START", AttributoCartella) || estranei;
    }
    const QString propria = NomiFileEdizione.CartellaMappe.toUpper();
    for (const RigaGruppoD& riga : GruppoD) {
        if (propria != QLatin1String(riga.propria))
            continue;
        // Another edition's maps folder counts only when it holds CNG or LPG, so an empty one does
        // not block the update.
        for (const char* altra : riga.altre) {
            if (!presenteCartella(s, QLatin1String(altra)))
                continue;
            const fs::path c = sotto(s, QLatin1String(altra));
            if (!leggibile(c))
                return std::nullopt;
            estranei = presenteCartella(c, QStringLiteral("CNG")) || estranei;
            estranei = presenteCartella(c, QStringLiteral("LPG")) || estranei;
        }
    }
    // This folder counts by its presence alone, in every edition.
    estranei = presenteCartella(s, QStringLiteral("TORVA_MAPS")) || estranei;
    return estranei;
}

bool ControlloEsistenzaFile(const fs::path& s)
{
    const NomiFileEdizioneT& n = NomiFileEdizione;
    // One match among the expected items is enough, and a maps folder counts even when empty.
    // Bitmaps in MARK are not looked at, so a source with nothing else ends as SEGNALAZIONE.1.
    bool trovato = presenteFile(s, n.NomeFileProdotti);
    trovato = presenteFile(s, QStringLiteral("*.LFG")) || trovato;
    trovato = presenteFile(s, QStringLiteral("*.DFG")) || trovato;
    for (const char* c : {"CARICATORE", "SOFTWARE"})
        if (presenteCartella(s, QLatin1String(c)))
            trovato = presenteFile(sotto(s, QLatin1String(c)), QStringLiteral("*.S19")) || trovato;
    if (presenteCartella(s, Sensori)) {
        const fs::path sensori = sotto(s, Sensori);
        for (const QString& db : {n.NomeDatabaseSensori, n.NomeDatabaseEOBD, n.NomeDatabaseDiagnostica})
            trovato = presenteFile(sensori, db) || trovato;
    }
    for (const QString& c : {n.CartellaMappe, CartellaMappeUtente, QStringLiteral("START_MAPS")})
        trovato = presenteCartella(s, c) || trovato;
    return trovato;
}

bool DatabaseIntegro(const fs::path& file, bool databaseSensori)
{
    // Checked before SQLite sees the path, so a folder or a missing file is refused at once.
    if (!FileRegolare(file))
        return false;
    // Qt keeps connections in a registry by name, and adding a name again replaces the old
    // connection. The counter gives each check its own: aggiornamento_1, then aggiornamento_2.
    static int contatore = 0;
    const QString nome = QStringLiteral("aggiornamento_%1").arg(++contatore);
    bool ok = false;
    {
        // The inner block ends the life of db and its query before removeDatabase, which must not
        // run while either still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(TestoDaPercorso(file));
        // Read-only, so the check cannot alter the source file or create one.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            // SQLite answers a sound database with a single row "ok" and a damaged one with rows
            // that describe the damage, so reading the first row is enough.
            ok = q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next()
                 && q.value(0).toString() == QLatin1String("ok");
            QStringList tabelle;
            if (ok && q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
                while (q.next())
                    tabelle << q.value(0).toString().toUpper();
            }
            // A file of zero bytes opens as a valid empty database and passes the integrity check,
            // so at least one table is required as well.
            ok = ok && !tabelle.isEmpty();
            // The table names were put in capitals when read, so the match ignores their case in
            // the file.
            if (databaseSensori)
                ok = ok && tabelle.contains(QStringLiteral("ECU")) && tabelle.contains(QStringLiteral("INFORMAZIONI"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return ok;
}

QStringList EstensioniMappeAggiornamento()
{
    // Three extensions for every edition, six when the RVM flag is set.
    QStringList e{QStringLiteral(".FFG"), QStringLiteral(".FJX"), QStringLiteral(".F3K")};
    if (FlagEdizione.RVM)
        e << QStringLiteral(".MFG") << QStringLiteral(".MJX") << QStringLiteral(".M3K");
    return e;
}

AggiornamentoDati::AggiornamentoDati(fs::path sorgente, fs::path destinazione, VistaAggiornamento& vista)
    : sorgente_(std::move(sorgente)), destinazione_(std::move(destinazione)), vista_(vista)
{
}

AggiornamentoDati::~AggiornamentoDati() = default;

QString AggiornamentoDati::eseguo()
{
    // Cleared first, so a run that ends without a fault does not show the detail of the run
    // before.
    dettaglio_.clear();
    // The program folder itself, or a folder it lies in, is no update.
    if (DentroAlbero(destinazione_, sorgente_))
        return QStringLiteral("SEGNALAZIONE.0");
    // Runs before ControlloEsistenzaFile, so a source that mixes the right files with another
    // edition's is refused and not partly installed.
    const std::optional<bool> estranei = ControlloInversione(sorgente_);
    if (!estranei)
        return QStringLiteral("SEGNALAZIONE.5");
    if (*estranei)
        return FlagEdizione.KITHLK || FlagEdizione.VESTOL || FlagEdizione.QU ? QStringLiteral("SEGNALAZIONE.8")
                                                                              : QStringLiteral("SEGNALAZIONE.7");
    if (!ControlloEsistenzaFile(sorgente_))
        return QStringLiteral("SEGNALAZIONE.1");

    // A fresh set for each run; passi and the methods below it use insieme_ without a null check,
    // so they must be reached through here.
    insieme_ = std::make_unique<FileSet>(workFolderOf(destinazione_));
    aggiornati_ = 0;
    const QString esito = passi();
    // Only a run that went to its end goes in place, all together; a cancel
    // or an error drops what was staged: nothing of the update is installed.
    if (esito != QLatin1String("SEGNALAZIONE.3")) {
        insieme_.reset();
        return esito;
    }
    // The count is taken while the set still exists, but it goes into aggiornati_ only after a
    // successful commit; a failed run leaves that at 0.
    const int preparati = int(insieme_->targets().size());
    QString errore;
    const bool messi = insieme_->commit(&errore);
    // Read before the reset, which destroys the set and its cause with it.
    const int causa = insieme_->cause();
    insieme_.reset();
    if (!messi) {
        // the file the system named, when it named one, then the cause in words
        const QString file = errore.section(QStringLiteral(": "), 0, -2);
        // The section call drops the last part after ": ", so "X.MDB: denied" leaves "X.MDB". A
        // message without that separator leaves nothing, and the cause then stands alone.
        dettaglio_ = file.isEmpty() ? TestoCausaDisco(causa) : file + QStringLiteral(": ") + TestoCausaDisco(causa);
        return QStringLiteral("SEGNALAZIONE.11");
    }
    aggiornati_ = preparati;
    return esito;
}

QString AggiornamentoDati::passi()
{
    const NomiFileEdizioneT& n = NomiFileEdizione;
    // A step is either flat, with an optional subfolder and a name or pattern, or a tree, with
    // albero set. A filled albero decides, and the other fields are then ignored.
    struct Passo {
        QString sottocartella, nome, albero;
        bool controlloData = true;
    };
    // The steps run in this order and the first that fails ends the run. The databases in SENSORI
    // are the one row without the date check, so a newer installed database is replaced without a
    // question.
    const Passo passi[] = {
        {{}, n.NomeFileProdotti, {}},
        {{}, QStringLiteral("*.LFG"), {}},
        {{}, QStringLiteral("*.DFG"), {}},
        {QStringLiteral("CARICATORE"), QStringLiteral("*.S19"), {}},
        {Sensori, QStringLiteral("*.MDB"), {}, false},
        {QStringLiteral("SOFTWARE"), QStringLiteral("*.S19"), {}},
        {{}, {}, n.CartellaMappe},
        {{}, {}, CartellaMappeUtente},
        {{}, {}, QStringLiteral("START_MAPS")},
        {QStringLiteral("MARK"), QStringLiteral("*.BMP"), {}},
    };
    for (const Passo& p : passi) {
        Esito e = Esito::Fatto;
        if (!p.albero.isEmpty()) {
            e = aggiorno1(p.albero);
        } else {
            // The folder is added to the set even when the source lacks it; aggiorno then finds
            // nothing to copy and reports success.
            if (!p.sottocartella.isEmpty())
                insieme_->makeFolder(sotto(destinazione_, p.sottocartella));
            e = aggiorno(p.sottocartella, p.nome, p.controlloData);
        }
        // Anything but Fatto leaves the loop with its own text key, and eseguo then drops what
        // earlier steps staged.
        switch (e) {
        case Esito::Fatto: break;
        case Esito::Interrotto: return QStringLiteral("SEGNALAZIONE.2");
        case Esito::Errore: return dettaglio_.isEmpty() ? QStringLiteral("SEGNALAZIONE.5") : QStringLiteral("SEGNALAZIONE.11");
        case Esito::DatabaseRifiutato: return QStringLiteral("SEGNALAZIONE.9");
        }
    }
    return QStringLiteral("SEGNALAZIONE.3");
}

AggiornamentoDati::Esito AggiornamentoDati::aggiorno(const QString& sottocartella, const QString& nome,
                                                     bool controlloData)
{
    const QString sub = sottocartella.trimmed();
    fs::path da = sorgente_, a = destinazione_;
    if (!sub.isEmpty()) {
        // An update need not carry every subfolder, so a missing one counts as done and not as an
        // error.
        const auto trovata = findEntryNoCase(sorgente_, sub);
        if (!trovata)
            return Esito::Fatto;
        da = *trovata;
        a = sotto(destinazione_, sub);
    }
    QStringList nomi;
    // A pattern may give several files, a plain name at most one, found whatever its case. No
    // match leaves the list empty and the step succeeds.
    if (nome.startsWith(QLatin1Char('*'))) {
        for (const QString& f : ElencoFile(da, nome))
            if (FileRegolare(da / PercorsoDaTesto(f)))
                nomi << f.trimmed();
    } else if (const auto f = findEntryNoCase(da, nome); f && FileRegolare(*f)) {
        nomi << NomeDaPercorso(*f);
    }
    const bool database = sub.compare(Sensori, Qt::CaseInsensitive) == 0;
    for (const QString& f : nomi) {
        // The name shown to the user has the subfolder in front, as in SENSORI/X.MDB.
        const QString mostrato = sub.isEmpty() ? f : sub + QLatin1Char('/') + f;
        const fs::path origine = da / PercorsoDaTesto(f);
        // Each database is checked before it is staged. Only the one named NomeDatabaseSensori
        // must also hold the ECU and INFORMAZIONI tables; the others need just a sound file with
        // some table.
        if (database && !DatabaseIntegro(origine, f.compare(NomiFileEdizione.NomeDatabaseSensori, Qt::CaseInsensitive) == 0)) {
            dettaglio_ = mostrato;
            return Esito::DatabaseRifiutato;
        }
        const Esito e = copio(origine, sotto(a, f), mostrato, controlloData);
        if (e != Esito::Fatto)
            return e;
    }
    return Esito::Fatto;
}

AggiornamentoDati::Esito AggiornamentoDati::aggiorno1(const QString& cima)
{
    // The empty path stands for the top folder itself, so its own files are handled by the same
    // loop. When the source has no such tree it is the only entry: the folder is still made at the
    // destination and nothing is copied.
    std::vector<fs::path> cartelle{fs::path()};
    const auto radice = findEntryNoCase(sorgente_, cima);
    std::error_code ec;
    // symlink_status does not follow links, so a top folder that is a link is not searched for
    // subfolders.
    if (radice && fs::symlink_status(*radice, ec).type() == fs::file_type::directory) {
        const auto sotto = SottocartelleInAmpiezza(*radice);
        if (!sotto) {
            // EIO takes the place of an errno of zero, so the text always names a failure.
            dettaglio_ = TestoDaPercorso(*radice) + QStringLiteral(": ") + TestoCausaDisco(errno ? errno : EIO);
            return Esito::Errore;
        }
        cartelle.insert(cartelle.end(), sotto->begin(), sotto->end());
    }
    const QStringList estensioni = EstensioniMappeAggiornamento();
    for (const fs::path& rel : cartelle) {
        QStringList componenti{cima};
        // For cima START_MAPS and rel A/B the list becomes START_MAPS, A, B. It serves both for
        // the destination folder and, joined by slashes, for the name shown.
        for (const fs::path& parte : rel)
            componenti << NomeDaPercorso(parte);
        const fs::path a = resolveNoCase(destinazione_, componenti);
        // made with the set, so a stop before it leaves no empty folder
        if (!fs::is_directory(a, ec))
            insieme_->makeFolder(a);
        if (!radice)
            continue;
        const fs::path da = *radice / rel;
        for (const QString& e : estensioni) {
            for (const QString& f : ElencoFile(da, QLatin1Char('*') + e)) {
                // Skips what matches the pattern but is not a regular file, such as a folder with
                // such a name.
                if (!FileRegolare(da / PercorsoDaTesto(f)))
                    continue;
                const Esito esito = copio(da / PercorsoDaTesto(f), sotto(a, f),
                                          (componenti + QStringList{f}).join(QLatin1Char('/')), true);
                if (esito != Esito::Fatto)
                    return esito;
            }
        }
    }
    return Esito::Fatto;
}

AggiornamentoDati::Esito AggiornamentoDati::copio(const fs::path& da, const fs::path& a, const QString& mostrato,
                                                  bool controlloData)
{
    // Announced before the date question, so the view already knows the file when it has to ask
    // about it.
    vista_.copiando(mostrato);
    std::error_code ec;
    if (controlloData && FileRegolare(a)) {
        const auto installato = fs::last_write_time(a, ec);
        const auto nuovo = fs::last_write_time(da, ec);
        // Asks only when the installed file is strictly newer: installed 10:05 against 10:00 asks,
        // equal times copy without a question.
        if (!ec && installato > nuovo) {
            switch (vista_.sostituiscoPiuRecente(mostrato)) {
            case VistaAggiornamento::Risposta::Si: break;
            // A no skips this file alone and counts as done, so the run goes on; a cancel ends it
            // as SEGNALAZIONE.2 and nothing is installed.
            case VistaAggiornamento::Risposta::No: return Esito::Fatto;
            case VistaAggiornamento::Risposta::Annulla: annullato_ = true; return Esito::Interrotto;
            }
        }
    }
    // Cleared so that a value left by an earlier call is not reported as the cause of this copy.
    // The cause is taken from the set first, then from errno, then falls back to EIO.
    errno = 0;
    if (PreparoCopiaFile(*insieme_, da, a))
        return Esito::Fatto;
    // the file met and the cause the system gave, in the fitter's words
    const int causa = insieme_->cause() ? insieme_->cause() : (errno ? errno : EIO);
    dettaglio_ = mostrato + QStringLiteral(": ") + TestoCausaDisco(causa);
    return Esito::Errore;
}

} // namespace gasecu
