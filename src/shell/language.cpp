#include "shell/language.h"

#include "platform/files.h"
#include "platform/ini_profile.h"
#include "shell/host.h"
#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/program.h"
#include "shell/settings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QDebug>

#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace gasecu {

namespace {

// A language file kept read while its size and time stay the same, so a page
// with a hundred captions reads the file once and a changed file is read
// again. A section's keys are taken apart the first time one of them is asked
// for: the start shows a few of the file's sections.
struct FileLinguaLetto {
    off_t dimensione = 0;
    timespec modificato{};
    bool usabile = false; // text with at least one section of keys
    std::optional<ProfiloASezioni> profilo;
    QHash<QString, qsizetype> indice;                  // upper-case name: the first such section
    QHash<qsizetype, QHash<QString, QString>> lette;   // upper-case keys
};

// Entries are held by pointer: reading one file never moves another's.
QHash<QString, std::shared_ptr<FileLinguaLetto>>& cache()
{
    static QHash<QString, std::shared_ptr<FileLinguaLetto>> c;
    return c;
}

const QHash<QString, QString>& chiaviSezione(FileLinguaLetto& f, qsizetype i)
{
    auto it = f.lette.find(i);
    if (it != f.lette.end())
        return *it;
    QHash<QString, QString> chiavi;
    for (const auto& [k, v] : f.profilo->chiavi(i)) {
        const QString ku = k.toUpper();
        if (!chiavi.contains(ku))
            chiavi.insert(ku, v);
    }
    return *f.lette.insert(i, std::move(chiavi));
}

// The keys of the section of that upper-case name; null when there is none.
const QHash<QString, QString>* sezioneLingua(FileLinguaLetto& f, const QString& nome)
{
    const auto i = f.indice.constFind(nome);
    return i == f.indice.constEnd() ? nullptr : &chiaviSezione(f, *i);
}

// A language name from a setting or the user: one bare file name, no wildcard.
bool nomeLinguaValido(const QString& nome)
{
    return !nome.trimmed().isEmpty() && isSafeFileName(nome) && !nome.contains(QLatin1Char('*'))
        && !nome.contains(QLatin1Char('?'));
}

FileLinguaLetto* leggo(const std::filesystem::path& file)
{
    const QString chiave = QString::fromStdString(file.string());
    // one look at the file per text asked: a page asks for a hundred
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        cache().remove(chiave);
        return nullptr;
    }
    std::shared_ptr<FileLinguaLetto>& voce = cache()[chiave];
    if (voce && voce->dimensione == st.st_size && voce->modificato.tv_sec == st.st_mtim.tv_sec
        && voce->modificato.tv_nsec == st.st_mtim.tv_nsec)
        return voce.get();
    voce = std::make_shared<FileLinguaLetto>();
    voce->dimensione = st.st_size;
    voce->modificato = st.st_mtim;
    voce->profilo.emplace(file);
    const ProfiloASezioni& p = *voce->profilo;
    for (qsizetype i = 0; i < p.sezioni(); ++i) {
        // the first of two equal sections is the one a lookup finds
        const QString nome = p.nome(i).toUpper();
        if (!voce->indice.contains(nome))
            voce->indice.insert(nome, i);
        voce->usabile = voce->usabile || (p.testo() && !chiaviSezione(*voce, i).isEmpty());
    }
    return voce.get();
}

// The text of an upper-case section and key; null when the file lacks it.
const QString* testoIn(FileLinguaLetto& f, const QString& sezione, const QString& chiave)
{
    const QHash<QString, QString>* s = sezioneLingua(f, sezione);
    if (!s)
        return nullptr;
    const auto k = s->constFind(chiave);
    return k == s->constEnd() ? nullptr : &*k;
}

// Where a key the language file lacks comes from: the shipped copy of the
// language, else the shipped English one (which holds every key the program
// asks). Null when there is none, or when it is the file itself.
FileLinguaLetto* complemento(const QString& lingua, const QString& estensione, const FileLinguaLetto* proprio)
{
    if (CartellaLingueSpedite.empty())
        return nullptr;
    for (const QString& nome : {lingua + estensione, QStringLiteral("ENGLISH") + estensione}) {
        const auto f = findEntryNoCase(CartellaLingueSpedite, nome);
        if (!f)
            continue;
        FileLinguaLetto* l = leggo(*f);
        if (l && l->usabile)
            return l == proprio ? nullptr : l;
    }
    return nullptr;
}

// A file of the data folder whose texts the shipped copy gives, said once in
// the log: the fitter's box is the start's check.
void DicoCopiaSpedita(const QString& nome, const FileLinguaLetto* proprio)
{
    static QSet<QString> detti;
    const QString chi = QString::fromStdString((CartellaProgramma / QFile::encodeName(nome).toStdString()).string());
    if (detti.contains(chi))
        return;
    detti.insert(chi);
    qWarning().noquote() << "language:" << chi << (proprio ? "holds no text" : "is no file that can be read")
                         << "- its texts come from the shipped copy";
}

} // namespace

QString LeggoTestoLingua(const QString& sezione, const QString& chiave, const QString& estensione)
{
    if (!nomeLinguaValido(LinguaCorrente))
        return {};
    const QString nome = LinguaCorrente.trimmed() + estensione;
    FileLinguaLetto* letto = nullptr;
    bool presente = true; // a file of that name stands in the program folder
    if (estensione.compare(QLatin1String(".LFG"), Qt::CaseInsensitive) == 0 && !FileLinguaRiserva.file.empty()
        && FileLinguaRiserva.lingua.compare(LinguaCorrente.trimmed(), Qt::CaseInsensitive) == 0) {
        letto = leggo(FileLinguaRiserva.file);
    } else {
        // The name as spelt is the entry a lookup ignoring case takes when it
        // exists: a page's hundred texts look at the file once each, and list
        // the folder only when it is spelt otherwise or is no file.
        letto = leggo(CartellaProgramma / QFile::encodeName(nome).toStdString());
        if (!letto) {
            const auto file = findEntryNoCase(CartellaProgramma, nome);
            presente = file.has_value();
            if (file)
                letto = leggo(*file);
        }
    }
    const QString s = sezione.toUpper(), k = chiave.toUpper();
    if (letto)
        if (const QString* t = testoIn(*letto, s, k))
            return *t; // whole: a language text is no setting with a buffer behind it
    // A file that is missing, no file (a link to nothing, a folder) or holds
    // no text gives way to the shipped copy whole; one with texts, for the
    // keys it lacks.
    if (FileLinguaLetto* spedito = complemento(LinguaCorrente.trimmed(), estensione, letto)) {
        // one that is not there at all is the seeding's to tell
        if (presente && (!letto || !letto->usabile))
            DicoCopiaSpedita(nome, letto);
        if (const QString* t = testoIn(*spedito, s, k))
            return *t;
    }
    return {};
}

QString LinguaPredefinitaSistema()
{
    return QLocale().language() == QLocale::Italian ? QStringLiteral("ITALIANO") : QStringLiteral("ENGLISH");
}

namespace {

// A link whose file cannot be reached: dangling, or a loop of links.
bool collegamentoRotto(const std::filesystem::path& p)
{
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec)))
        return false;
    return !std::filesystem::exists(std::filesystem::status(p, ec));
}

// A language the data folder has no file of at all, where the shipped data
// have one: a start that could not copy it (a full disk) reads its texts
// from the shipped copy. The name as the shipped data spell it.
std::optional<QString> SoloSpedita(const QString& file)
{
    if (CartellaLingueSpedite.empty() || findEntryNoCase(CartellaProgramma, file))
        return std::nullopt;
    const auto f = findEntryNoCase(CartellaLingueSpedite, file);
    if (!f || !TrovoFile(*f, AttributoNormale))
        return std::nullopt;
    return QString::fromStdString(f->filename().string());
}

} // namespace

void ScelgoLingua()
{
    const QString d = LinguaPredefinitaSistema();
    const QString l = LeggoProfilo(FileImpostazioni(), QStringLiteral("IMPOSTAZIONI"), QStringLiteral("Lingua"), d).trimmed();
    if (nomeLinguaValido(l) && TrovoFile(CartellaProgramma / (l + QStringLiteral(".LFG")).toStdString(), AttributoNormale)) {
        LinguaCorrente = l;
        return;
    }
    // A link to nothing (or a loop) in the chosen file's place keeps the
    // language: its texts come from the shipped copy, and the fitter is told.
    // So does a file the start could not copy.
    if (nomeLinguaValido(l)) {
        if (const auto f = findEntryNoCase(CartellaProgramma, l + QStringLiteral(".LFG")); f && collegamentoRotto(*f)) {
            LinguaCorrente = l;
            return;
        }
        if (SoloSpedita(l + QStringLiteral(".LFG"))) {
            LinguaCorrente = l;
            return;
        }
    }
    const QString riserva = FlagEdizione.QU ? QStringLiteral("ESPANOL.LFG") : QStringLiteral("ENGLISH.LFG");
    std::optional<QString> trovata;
    if (auto f = findEntryNoCase(CartellaProgramma, riserva); f && TrovoFile(*f, AttributoNormale))
        trovata = QString::fromStdString(f->filename().string());
    else
        trovata = SoloSpedita(riserva);
    if (trovata) {
        LinguaCorrente = trovata->left(trovata->size() - 4);
        return;
    }
    const QStringList tutti = ElencoFile(CartellaProgramma, QStringLiteral("*.LFG"));
    if (!tutti.isEmpty()) {
        LinguaCorrente = tutti.first().left(tutti.first().size() - 4);
        return;
    }
    LinguaCorrente = QStringLiteral("ITALIANO");
}

namespace {

// A language file holds text with at least one section of keys; an empty file,
// a cut one that kept nothing, or binary garbage would give blank captions.
bool fileLinguaUsabile(const std::filesystem::path& file)
{
    // the same parse the captions are then read from
    const FileLinguaLetto* letto = leggo(file);
    return letto && letto->usabile;
}

} // namespace

void ControlloFileLingua(const std::filesystem::path& cartellaSpedita)
{
    FileLinguaRiserva = {};
    CartellaLingueSpedite = cartellaSpedita;
    if (!nomeLinguaValido(LinguaCorrente))
        return;
    const QString lingua = LinguaCorrente.trimmed();
    // The texts of the window and the fault texts alike: a file that holds
    // keys is used, and what it lacks comes from the shipped copy.
    std::vector<std::filesystem::path> detti;
    for (const QString& estensione : {QStringLiteral(".LFG"), QStringLiteral(".DFG")}) {
        const auto propria = findEntryNoCase(CartellaProgramma, lingua + estensione);
        if (!propria || fileLinguaUsabile(*propria))
            continue;
        // The shipped copy of the language, or the English one for a language
        // not shipped: it holds every key the program asks.
        std::optional<std::filesystem::path> spedita;
        if (!cartellaSpedita.empty())
            for (const QString& nome : {lingua + estensione, QStringLiteral("ENGLISH") + estensione}) {
                spedita = findEntryNoCase(cartellaSpedita, nome);
                if (spedita && fileLinguaUsabile(*spedita))
                    break;
                spedita.reset();
            }
        if (spedita && estensione == QLatin1String(".LFG"))
            FileLinguaRiserva = {lingua, *spedita};
        else if (cartellaSpedita.empty())
            continue;
        detti.push_back(*propria);
    }
    if (detti.empty())
        return;
    // one box for the start, each refused file told in it
    QStringList testi;
    for (const std::filesystem::path& file : detti) {
        QString testo = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), collegamentoRotto(file)
                                             ? QStringLiteral("FILE_LINGUA_IRRAGGIUNGIBILE")
                                             : QStringLiteral("FILE_LINGUA_RIFIUTATO"));
        if (testo.isEmpty())
            testo = QStringLiteral("%1"); // nothing readable at all: the name still tells the user
        testi << testo.arg(QFile::decodeName(QByteArray::fromStdString(file.native())));
    }
    MostroMessaggio(testi.join(QStringLiteral("\n\n")), stile::Avviso,
                    LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
}

} // namespace gasecu
