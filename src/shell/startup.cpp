#include "shell/startup.h"

#include "platform/data_folder.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/leftovers.h"
#include "shell/disk_fault.h"
#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/look.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/qt_translations.h"
#include "shell/settings.h"
#include "platform/port.h"

#include <QFile>
#include <QLocale>
#include <QDebug>

#include <cerrno>
#include <vector>

namespace fs = std::filesystem;

namespace gasecu {

namespace {
void eseguo(const std::function<void()>& f)
{
    if (f)
        f();
}

// The unusable data folder may hold no language file yet: the shipped ones
// give the text then. The folder's path follows, so the user knows which one.
// argomenti fills the text's places once its language is chosen, so that
// what they say is in the text's language too.
void SegnaloCartellaInutilizzabile(const OpzioniAvvio& o, const QString& chiave,
                                   const std::function<QStringList()>& argomenti = {})
{
    LeggoEdizione(o.commentoBuild);
    const fs::path prima = CartellaProgramma;
    CartellaProgramma = o.cartellaDati;
    ScelgoLingua();
    QString testo = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), chiave);
    // all at once: a path or a computer's name may itself hold a "%1"
    if (const QStringList a = argomenti ? argomenti() : QStringList(); a.size() == 1)
        testo = testo.arg(a[0]);
    else if (a.size() == 2)
        testo = testo.arg(a[0], a[1]);
    // The box reads its buttons and picture in the same language as the text.
    const QString titolo = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1"));
    MostroMessaggio(testo + QStringLiteral("\n\n") + QString::fromStdString(o.cartellaDati.string()), stile::Errore, titolo, 0);
    CartellaProgramma = prima;
}

QString TestoPercorso(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

// What stands where the lock file goes, in the language of the box.
QString TestoVoceBlocco(const InstanceLock& b)
{
    const auto testo = [](const char* chiave) { return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QLatin1String(chiave)); };
    switch (b.entry()) {
    case InstanceLock::Entry::Folder: return testo("BLOCCO_CARTELLA");
    case InstanceLock::Entry::Fifo: return testo("BLOCCO_FIFO");
    case InstanceLock::Entry::Link: return testo("BLOCCO_COLLEGAMENTO").arg(TestoPercorso(b.linkTarget()));
    case InstanceLock::Entry::BrokenLink: return testo("BLOCCO_COLLEGAMENTO_ROTTO").arg(TestoPercorso(b.linkTarget()));
    case InstanceLock::Entry::Special: break;
    }
    return testo("BLOCCO_SPECIALE");
}

// A copy the start could not make or renew: the first file it failed on, by
// its place in the data folder, why, and what the fitter can do, once, in the
// user's language; the others are in the log. The data folder's path ends the
// box. The program goes on with what the folder holds.
void SegnaloSeminaFallita(const fs::path& dati, const std::vector<SeedingFailure>& falli)
{
    const fs::path file = falli.empty() ? dati : falli.front().file;
    const int causa = falli.empty() ? EIO : falli.front().cause;
    const fs::path relativo = file.lexically_relative(dati);
    const bool dentro = !relativo.empty() && *relativo.begin() != ".." && relativo != ".";
    const QString nome = QFile::decodeName(QByteArray::fromStdString(dentro ? relativo.native() : file.native()));
    std::error_code ec;
    // a file where the shipped data have a folder: no room or rights would mend it
    const bool fileAlPosto = dentro && causa == ENOTDIR && fs::exists(fs::symlink_status(file, ec))
        && !fs::is_directory(fs::symlink_status(file, ec));
    const QString consiglio = fileAlPosto
        ? LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("CONSIGLIO_SEMINA_FILE")).arg(nome)
        : LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("CONSIGLIO_SEMINA"));
    const QString perche = fileAlPosto ? QString() : TestoCausaDisco(causa);
    // a copy never made (a first start on a full disk) is no copy left behind
    const bool mancante = dentro && !fs::exists(fs::symlink_status(file, ec));
    QString testo = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"),
                                     mancante ? QStringLiteral("ERRORE_SEMINA_NUOVA") : QStringLiteral("ERRORE_SEMINA"));
    testo = testo.isEmpty() ? nome + QStringLiteral(": ") + perche : testo.arg(nome, perche, consiglio);
    testo.replace(QStringLiteral("  "), QStringLiteral(" "));
    MostroMessaggio(testo + QStringLiteral("\n\n") + QFile::decodeName(QByteArray::fromStdString(dati.native())), stile::Avviso,
                    LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")), 0);
}

// The lock a copy left that no live copy holds: taken over, and said once in
// the log with what it held, so that a start after a power cut is explained.
void DicoBloccoRipreso(const fs::path& file, const QByteArray& testo)
{
    QString come;
    if (testo.isEmpty())
        come = QStringLiteral("empty");
    else if (testo.count('\0') == testo.size())
        come = QStringLiteral("%1 NUL bytes").arg(testo.size());
    else
        come = QStringLiteral("\"%1\"").arg(QString::fromUtf8(testo.left(80)).simplified());
    qWarning().noquote() << "start:" << QFile::decodeName(QByteArray::fromStdString(file.native()))
                         << "held by no running copy, taken over; it held:" << come;
}

// The nearest entry on the way to the folder that stands there but is not a
// folder: the cause when the folder cannot be made. Empty when there is none.
fs::path FileAlPostoDiCartella(const fs::path& cartella)
{
    std::error_code ec;
    for (fs::path p = cartella; !p.empty(); p = p.parent_path()) {
        const fs::file_status st = fs::symlink_status(p, ec);
        if (fs::exists(st) && !fs::is_directory(fs::status(p, ec)))
            return p;
        if (p == p.parent_path())
            break;
    }
    return {};
}

} // namespace

int CodiceUscita(EsitoAvvio esito)
{
    switch (esito) {
    case EsitoAvvio::CartellaNonDisponibile:
    case EsitoAvvio::BloccoNonDisponibile:
    case EsitoAvvio::BloccoAltroComputer:
        return 1;
    case EsitoAvvio::Avviato:
    case EsitoAvvio::GiaInEsecuzione:
    case EsitoAvvio::DataAnnullata:
        break;
    }
    return 0;
}

char LeggoSeparatoreDecimale()
{
    const QString t = QLocale().toString(10.4);
    return t.size() >= 3 ? char(t[2].toLatin1()) : '.';
}

QDate DataBuildComeData(const QString& testo)
{
    const QStringList p = testo.trimmed().split(QLatin1Char('/'));
    if (p.size() != 3)
        return {};
    bool a = false, b = false, c = false;
    const int g = p[0].toInt(&a), m = p[1].toInt(&b), y = p[2].toInt(&c);
    if (!a || !b || !c)
        return {};
    return QDate(y, m, g);
}

namespace {

// The shipped entries the start reads from the data folder before its first
// window: the files at the top (texts, product lists) and the brand marks.
// Pictures are shown from the shipped data until their copies are made.
bool LettoAllAvvio(const std::filesystem::path& voce)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(voce, ec))
        return true;
    return QString::fromStdString(voce.filename().string()).compare(QLatin1String("MARK"), Qt::CaseInsensitive) == 0;
}

// The pictures the first window shows from their copies once made: those a
// newer version changed are renewed before it, the rest copied after.
bool ImmaginiDellaFinestra(const std::filesystem::path& voce)
{
    return QString::fromStdString(voce.filename().string()).compare(QLatin1String("pictures"), Qt::CaseInsensitive) == 0;
}

} // namespace

void FineProgramma() { TolgoFileDiLavoroMappe(); }

bool DataDaControllare(const QDateTime& adesso, const QDate& dataBuild)
{
    if (!dataBuild.isValid())
        return false;
    return adesso <= QDateTime(dataBuild, QTime(0, 0));
}

Avvio Main(const OpzioniAvvio& o)
{
    Avvio avvio;
    // Every text the data folder lacks, or has in a file that cannot be read,
    // comes from the shipped copy, from the first box on.
    CartellaLingueSpedite = o.cartellaSpedita;
    // The lock lives in the data folder, so only the folder itself may be made first.
    if (!createFolders(o.cartellaDati)) {
        avvio.esito = EsitoAvvio::CartellaNonDisponibile;
        if (const fs::path file = FileAlPostoDiCartella(o.cartellaDati); !file.empty())
            SegnaloCartellaInutilizzabile(o, QStringLiteral("ERRORE_CARTELLA_DATI_FILE"),
                                          [&file] { return QStringList{TestoPercorso(file)}; });
        else
            SegnaloCartellaInutilizzabile(o, QStringLiteral("ERRORE_CARTELLA_DATI"));
        return avvio;
    }
    SeparatoreDecimale = LeggoSeparatoreDecimale();

    const fs::path fileBlocco = o.cartellaDati / "gasecu.lock";
    auto blocco = std::make_shared<InstanceLock>(fileBlocco);
    switch (blocco->tryLock()) {
    case InstanceLock::Result::Taken:
        break;
    case InstanceLock::Result::HeldElsewhere:
        avvio.esito = EsitoAvvio::GiaInEsecuzione;
        return avvio;
    case InstanceLock::Result::OtherComputer:
        // Kept, as the copy there may be running over a shared folder; but a
        // folder restored from that computer, or this one renamed, leaves the
        // same file: the fitter is told which, and how to start again.
        avvio.esito = EsitoAvvio::BloccoAltroComputer;
        SegnaloCartellaInutilizzabile(o, QStringLiteral("BLOCCO_ALTRO_COMPUTER"), [&] {
            return QStringList{QString::fromUtf8(blocco->computer()), TestoPercorso(fileBlocco)};
        });
        return avvio;
    case InstanceLock::Result::NotAFile:
        avvio.esito = EsitoAvvio::BloccoNonDisponibile;
        SegnaloCartellaInutilizzabile(o, QStringLiteral("BLOCCO_NON_FILE"), [&] {
            return QStringList{TestoPercorso(fileBlocco), TestoVoceBlocco(*blocco)};
        });
        return avvio;
    case InstanceLock::Result::Failed:
        // a folder the program cannot write in, told with its cause
        avvio.esito = EsitoAvvio::BloccoNonDisponibile;
        if (const int causa = blocco->error())
            SegnaloCartellaInutilizzabile(o, QStringLiteral("ERRORE_BLOCCO_CAUSA"),
                                          [causa] { return QStringList{TestoCausaDisco(causa)}; });
        else
            SegnaloCartellaInutilizzabile(o, QStringLiteral("ERRORE_BLOCCO"));
        return avvio;
    }
    if (blocco->tookOver())
        DicoBloccoRipreso(fileBlocco, blocco->previousText());
    avvio.blocco = blocco;
    // A set of files a stop interrupted once its journal was written is
    // finished before anything reads them; what was staged for one that never
    // got that far goes with the leftovers.
    const std::filesystem::path lavoro = workFolderOf(o.cartellaDati);
    FinishInterruptedSets(lavoro);
    // What the start reads (texts, brand marks) is copied now; the pictures,
    // databases, maps and programs once the window is up. The temporaries an
    // interrupted write left go then too, before those copies: only under the
    // lock, as a running copy's own are no leftovers, and none is read before.
    auto seme = std::make_shared<DataFolderSeeding>(o.cartellaDati, o.cartellaSpedita);
    std::vector<std::string> aree = FileImpostazioniDiOgniEdizione();
    aree.emplace_back("USER_MAPS");
    seme->keepUsers(std::move(aree), CartelleMappeDiOgniEdizione());
    const bool primaParte = o.cartellaSpedita.empty() || seme->step(LettoAllAvvio, ImmaginiDellaFinestra);
    std::function<void()> semina = [dati = o.cartellaDati, spedita = o.cartellaSpedita, lavoro, seme, primaParte] {
        ClearWorkFolder(lavoro);
        removeLeftovers(dati);
        if (spedita.empty())
            return;
        const bool resto = seme->step([](const std::filesystem::path& v) { return !LettoAllAvvio(v); });
        if (!(seme->finish() && resto && primaParte))
            SegnaloSeminaFallita(dati, seme->failures());
    };

    CartellaProgramma = o.cartellaDati;

    LeggoEdizione(o.commentoBuild);
    ScelgoLingua();
    ControlloFileLingua(o.cartellaSpedita);
    CaricoTraduzioniQt();

    const QDate build = DataBuildComeData(DataBuild());
    const QDateTime adesso = o.orologio ? o.orologio->now() : QDateTime::currentDateTime();
    if (DataDaControllare(adesso, build) && o.mostroCalendario) {
        if (o.mostroCalendario(build) == 3) {
            avvio.esito = EsitoAvvio::DataAnnullata;
            avvio.blocco.reset();
            return avvio;
        }
    }

    const QString mappe = NomiFileEdizione.CartellaMappe;
    CreoCartella(resolveNoCase(CartellaProgramma, {mappe, QStringLiteral("CNG")}));
    CreoCartella(resolveNoCase(CartellaProgramma, {QStringLiteral("USER_MAPS"), QStringLiteral("CNG")}));
    CreoCartella(resolveNoCase(CartellaProgramma, {QStringLiteral("USER_MAPS"), QStringLiteral("LPG")}));
    CreoCartella(resolveNoCase(CartellaProgramma, {mappe, QStringLiteral("LPG")}));

    for (const QString& n : {FileTraccia, FileImmagineMappa, FileDiagnosiMappa}) {
        if (!TrovoFile(CartellaProgramma / n.toStdString(), AttributoNormale))
            continue;
        if (auto reale = findEntryNoCase(CartellaProgramma, n)) {
            std::error_code ec;
            fs::remove(*reale, ec);
        }
    }

    CreoIniPredefinito();
    ColoreSfondo = PrendoColoreSfondo();

    PortaAvvio* avvio_ = Porta<PortaAvvio>::attiva();
    if (avvio_) {
        avvio_->inizializzoColoriMenu();
        avvio_->inizializzoVariabiliGlobali();
        avvio_->inizializzoTabellaPID();
    }

    if ((FlagEdizione.VESTOL || FlagEdizione.QU) && o.aproSplash) {
        o.aproSplash();
        if (o.orologio)
            o.orologio->waitMillis(1000);
        eseguo(o.aproFinestraPrincipale);
        eseguo(o.chiudoSplash);
    } else {
        eseguo(o.aproFinestraPrincipale);
    }

    if (avvio_)
        avvio_->azzeroIdentificazioneCentralina();
    if (o.dopoPrimoDisegno)
        o.dopoPrimoDisegno(std::move(semina));
    else
        semina();
    return avvio;
}

} // namespace gasecu
