#include "shell/settings.h"

#include "platform/files.h"
#include "platform/ini_profile.h"
#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QFile>

#include <algorithm>

namespace gasecu {

// A settings file whose name differs only in case is the one every reader and
// writer uses: the exact spelling would read nothing and write a second file.
std::filesystem::path FileImpostazioni()
{
    return resolveNoCase(CartellaProgramma, {NomiFileEdizione.NomeFileImpostazioni});
}

std::filesystem::path FileNXQ()
{
    return resolveNoCase(CartellaProgramma, {QStringLiteral("NXQPARAM.INI")});
}

QString TestoValoreTroppoLungo(const QString& chiave, const QString& valore)
{
    return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("ERRORE_VALORE_TROPPO_LUNGO"))
        .arg(chiave.trimmed(), QString::number(valore.trimmed().size()), QString::number(ValoreProfiloMassimo));
}

bool ScrivoImpostazione(const std::filesystem::path& file, const QString& sezione, const QString& chiave,
                        const QString& valore)
{
    return ScrivoImpostazioni(file, {VoceProfilo{sezione, chiave, valore}});
}

namespace {

// One box for one fault: a write made while its box waits for the fitter
// (the live page's timers run meanwhile) does not stack the same box again.
void AvvisoImpostazioni(const QString& testo)
{
    static QStringList inAttesa;
    if (inAttesa.contains(testo))
        return;
    inAttesa << testo;
    MostroMessaggio(testo, stile::Avviso, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")), 0);
    inAttesa.removeOne(testo);
}

// A damaged settings file is told once: the next write finds a text file.
void AvvisoDanno(const std::filesystem::path& copia)
{
    AvvisoImpostazioni(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("ERRORE_INI_DANNEGGIATO"))
                       + QLatin1Char('\n') + QString::fromStdString(copia.string()));
}

bool ScrivoDicendoDanno(const std::filesystem::path& file, const QList<VoceProfilo>& voci)
{
    std::filesystem::path copia;
    const bool scritto = ScrivoProfili(file, voci, &copia);
    if (!copia.empty())
        AvvisoDanno(copia);
    return scritto;
}

// Why a settings file cannot even be read: the key of its text, or none.
const char* PercheIllegibile(const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (ec == std::errc::too_many_symbolic_link_levels)
        return "INI_COLLEGAMENTO";
    if (fs::is_directory(st))
        return "INI_CARTELLA";
    if (fs::exists(st) && !fs::is_regular_file(st))
        return "INI_SPECIALE";
    return nullptr;
}

} // namespace

ImpostazioniScritte ScrivoImpostazioniAParte(const std::filesystem::path& file, const QList<VoceProfilo>& voci)
{
    ImpostazioniScritte esito;
    for (const VoceProfilo& v : voci)
        if (!ValoreProfiloAccettato(v.valore))
            return esito;
    // A link that leads back to itself would be replaced by a new file, and
    // the cause never told: refused as the folder and the pipe are.
    if (!PercheIllegibile(file))
        esito.scritte = ScrivoProfili(file, voci, &esito.copiaDanneggiata);
    return esito;
}

bool DicoImpostazioniScritte(const std::filesystem::path& file, const QList<VoceProfilo>& voci,
                             const ImpostazioniScritte& esito)
{
    for (const VoceProfilo& v : voci)
        if (!ValoreProfiloAccettato(v.valore)) {
            AvvisoImpostazioni(TestoValoreTroppoLungo(v.chiave, v.valore));
            return false;
        }
    if (!esito.copiaDanneggiata.empty())
        AvvisoDanno(esito.copiaDanneggiata);
    if (!esito.scritte)
        AvvisoImpostazioni(TestoImpostazioneNonScritta(file));
    return esito.scritte;
}

bool ScrivoImpostazioni(const std::filesystem::path& file, const QList<VoceProfilo>& voci)
{
    return DicoImpostazioniScritte(file, voci, ScrivoImpostazioniAParte(file, voci));
}

QString TestoFileImpostazioniIllegibile(const std::filesystem::path& file)
{
    const char* perche = PercheIllegibile(file);
    if (!perche)
        return {};
    return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("ERRORE_LETTURA_INI"))
               .arg(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QLatin1String(perche)))
           + QLatin1Char('\n') + QFile::decodeName(QByteArray::fromStdString(file.native()));
}

QString TestoImpostazioneNonScritta(const std::filesystem::path& file)
{
    if (const QString illeggibile = TestoFileImpostazioniIllegibile(file); !illeggibile.isEmpty())
        return illeggibile;
    return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("ERRORE_SCRITTURA_INI")) + QLatin1Char('\n')
           + QFile::decodeName(QByteArray::fromStdString(file.native()));
}

namespace {

struct Voce {
    const char* sezione;
    const char* chiave;
    const char* valore;
};

constexpr Voce ImpostazioniPredefinite[] = {
    {"GRAFICI", "NGrafici", "2"},
    {"GRAFICI", "CanaleP1", "0"},
    {"GRAFICI", "GraficoP1", "1"},
    {"GRAFICI", "CanaleP2", "1"},
    {"GRAFICI", "GraficoP2", "1"},
    {"GRAFICI", "CanaleP3", "7"},
    {"GRAFICI", "GraficoP3", "2"},
    {"GRAFICI", "CanaleP4", "8"},
    {"GRAFICI", "GraficoP4", "2"},
    {"VISUALIZZAZIONE", "CanaleV1", "0"},
    {"VISUALIZZAZIONE", "CanaleV2", "1"},
    {"VISUALIZZAZIONE", "CanaleV3", "2"},
    {"VISUALIZZAZIONE", "CanaleV24", "23"},
    {"VISUALIZZAZIONE", "CanaleV23", "22"},
    {"VISUALIZZAZIONE", "CanaleV22", "21"},
    {"VISUALIZZAZIONE", "CanaleV7", "6"},
    {"VISUALIZZAZIONE", "CanaleV26", "25"},
    {"VISUALIZZAZIONE", "CanaleV5", "4"},
    {"SERIALE", "PORTA", "COM1"},
    {"SERIALE", "BAUDRATE", "38400"},
    {"SCHEMI", "Directory", ""},
};

// ParametriNXQ entry of each key, in the order the file holds them.
struct VoceNXQDefault {
    const char* chiave;
    int predefinito;
    int indice;
};
constexpr VoceNXQDefault VociNXQ[] = {
    {"F&G_TAP", 1, 3},
    {"F&G", 2, 0},
    {"DJX", 3, 1},
    {"MY07", 4, 2},
};

} // namespace

constexpr const char* ChiaviUltimiPercorsi[] = {"SALVAONLINE", "SALVAFILEONLINE", "SALVAOFFLINE", "SALVAFILEOFFLINE"};

void AggiungoUltimiPercorsiVuoti(QList<VoceProfilo>& voci)
{
    for (const char* k : ChiaviUltimiPercorsi)
        voci.append({QStringLiteral("ULTIMI_PERCORSI"), QLatin1String(k), QString()});
}

bool CreoIniPredefinito()
{
    const auto file = FileImpostazioni();
    // An existing file is never completed: a key it lacks takes its reader's
    // default, which a written default could contradict.
    if (TrovoFile(file, AttributoNormale))
        return true;
    return ScrivoImpostazioni(file, VociIniPredefinito()); // told once; the readers' defaults apply
}

QList<VoceProfilo> VociIniPredefinito()
{
    QList<VoceProfilo> voci;
    for (const Voce& v : ImpostazioniPredefinite)
        voci.append({QLatin1String(v.sezione), QLatin1String(v.chiave), QLatin1String(v.valore)});
    AggiungoUltimiPercorsiVuoti(voci);
    return voci;
}

bool AzzeroUltimiPercorsi()
{
    QList<VoceProfilo> voci;
    AggiungoUltimiPercorsiVuoti(voci);
    // a file that cannot be written leaves the program on the readers' defaults, untold
    return ScrivoDicendoDanno(FileImpostazioni(), voci);
}

bool LeggoParametriNXQ()
{
    const auto file = FileNXQ();
    bool ok = true;
    if (!TrovoFile(file, AttributoNormale)) {
        QList<VoceProfilo> voci;
        for (const auto& v : VociNXQ)
            voci.append({QStringLiteral("NXQ"), QLatin1String(v.chiave), QString::number(v.predefinito)});
        ok = ScrivoImpostazioni(file, voci);
    }
    for (const auto& v : VociNXQ) {
        const QString testo = LeggoProfilo(file, QStringLiteral("NXQ"), QLatin1String(v.chiave),
                                           QString::number(v.predefinito)).trimmed();
        bool numero = false;
        int porta = testo.toInt(&numero);
        if (!numero || porta < 0 || porta > 255)
            porta = v.predefinito; // not a port number: the key's default
        ParametriNXQ.Voci[v.indice] = {QLatin1String(v.chiave), porta};
    }
    ParametriNXQ.CentralinaScelta = 3;
    ParametriNXQ.VersioneScelta = 0;
    return ok;
}

} // namespace gasecu
