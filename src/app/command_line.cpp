/*
 * Decides from the arguments alone whether the program starts, and otherwise prepares the text and
 * exit status to end with. The scan skips options meant for Qt and stops at the first argument
 * that settles the outcome. Only then are the language globals set up, because the texts are
 * looked up through them. A normal start returns before that and leaves those globals untouched.
 */
#include "app/command_line.h"

#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/language.h"
#include "shell/program.h"
#include "shell/settings.h"

#include <algorithm>
#include <iterator>

namespace gasecu {

namespace {

// QGuiApplication's and QApplication's own options: those with a value, then
// the flags. Qt takes them with one dash or two.
const char* const OpzioniQtConValore[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
                                          "qwindowgeometry", "qwindowicon", "qwindowtitle", "display", "geometry",
                                          "style", "stylesheet", "session", "name", "title"};
const char* const OpzioniQt[] = {"reverse", "nograb", "dograb", "sync", "widgetcount", "testability"};

bool tra(const QString& nome, const char* const* da, const char* const* a)
{
    return std::any_of(da, a, [&](const char* o) { return nome == QLatin1String(o); });
}

QString testo(const char* chiave) { return LeggoTestoLingua(QStringLiteral("RigaComando"), QLatin1String(chiave)); }

// The language of the user's settings when there are any, else the system's;
// its texts from the data folder, else from the shipped files, else in English.
void ScelgoTesti(const std::filesystem::path& dati, const std::filesystem::path& spedita)
{
    LeggoEdizione(CommentoBuild());
    CartellaLingueSpedite = spedita; // what the user's language files lack
    CartellaProgramma = dati;
    // Without a settings file in the data folder, the language choice below runs against the
    // shipped folder.
    if (!TrovoFile(FileImpostazioni(), AttributoNormale))
        CartellaProgramma = spedita;
    ScelgoLingua();
    // Copied because the loop overwrites LinguaCorrente.
    const QString lingua = LinguaCorrente;
    // The pairs are tried in order: data folder with the chosen language, data folder with
    // ENGLISH, then the shipped folder with each. A non-empty USO text marks a usable pair, and
    // the globals stay on it for the later lookups. If none has it, they stay on the last pair.
    for (const std::filesystem::path& c : {dati, spedita})
        for (const QString& l : {lingua, QStringLiteral("ENGLISH")}) {
            CartellaProgramma = c;
            LinguaCorrente = l;
            if (!testo("USO").isEmpty())
                return;
        }
}

QString riga(const QString& opzione, const char* chiave)
{
    // Padding to 16 lines up the descriptions: "-h, --help" has 10 characters and gets 6 spaces,
    // "-v, --version" has 13 and gets 3. A longer option would not be cut.
    return QStringLiteral("  ") + opzione.leftJustified(16) + testo(chiave) + QLatin1Char('\n');
}

} // namespace

RigaComando LeggoRigaComando(const std::vector<QString>& argomenti, const std::filesystem::path& cartellaDati,
                             const std::filesystem::path& cartellaSpedita)
{
    enum class Chiesto { Nulla, Aiuto, Versione, Sconosciuto } chiesto = Chiesto::Nulla;
    QString sconosciuto;
    // The first deciding argument wins, so "--help --foo" shows the help, while "--foo --help"
    // reports --foo.
    for (std::size_t i = 0; i < argomenti.size() && chiesto == Chiesto::Nulla; ++i) {
        const QString& a = argomenti[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            chiesto = Chiesto::Aiuto;
            continue;
        }
        if (a == QLatin1String("-v") || a == QLatin1String("--version")) {
            chiesto = Chiesto::Versione;
            continue;
        }
        // One or two leading dashes are removed; an argument without a dash gives an empty name
        // and ends up unknown. "--style=fusion" becomes "style" with conValore true.
        QString nome = a.startsWith(QLatin1String("--")) ? a.mid(2) : a.startsWith(QLatin1Char('-')) ? a.mid(1) : QString();
        const qsizetype uguale = nome.indexOf(QLatin1Char('='));
        const bool conValore = uguale > 0;
        if (conValore)
            nome.truncate(uguale);
        // An option that needs a value is accepted only with "=" or with another argument after
        // it. A lone "-style" at the end falls through to unknown.
        if (!nome.isEmpty() && tra(nome, std::begin(OpzioniQtConValore), std::end(OpzioniQtConValore))
            && (conValore || i + 1 < argomenti.size())) {
            // Skips the separate value so that it is not judged as an option itself: in "-title
            // --help" the second word is the title.
            if (!conValore)
                ++i;
            continue;
        }
        // Flags take no value, so "-reverse=1" is reported as unknown.
        if (!nome.isEmpty() && !conValore && tra(nome, std::begin(OpzioniQt), std::end(OpzioniQt)))
            continue;
        chiesto = Chiesto::Sconosciuto;
        sconosciuto = a;
    }
    if (chiesto == Chiesto::Nulla)
        return {};

    ScelgoTesti(cartellaDati, cartellaSpedita);
    const QString programma = QStringLiteral("gasecu");
    RigaComando r;
    // Help and version keep codice at 0, which sends their text to standard output; the unknown
    // case sets 2.
    r.avvio = false;
    switch (chiesto) {
    case Chiesto::Aiuto:
        r.testo = testo("USO").arg(programma) + QLatin1Char('\n')
            + LeggoTestoLingua(QStringLiteral("Infor"), QStringLiteral("LBLDESCRIZIONE")) + QStringLiteral("\n\n")
            + testo("OPZIONI") + QLatin1Char('\n') + riga(QStringLiteral("-h, --help"), "AIUTO")
            + riga(QStringLiteral("-v, --version"), "VERSIONE") + QLatin1Char('\n') + testo("OPZIONI_QT")
            + QLatin1Char('\n') + testo("IMPOSTAZIONI").arg(QString::fromStdString(cartellaDati.string()))
            + QLatin1Char('\n');
        break;
    case Chiesto::Versione: {
        r.testo = programma + QLatin1Char(' ') + VersioneProgramma() + QLatin1Char('\n')
            + testo("COSTRUZIONE").arg(DataBuild()) + QLatin1Char('\n');
        // The edition line appears only when the build comment has more than blanks.
        if (const QString edizione = CommentoBuild().trimmed(); !edizione.isEmpty())
            r.testo += testo("EDIZIONE").arg(edizione) + QLatin1Char('\n');
        break;
    }
    default:
        r.codice = 2;
        r.testo = programma + QStringLiteral(": ") + testo("SCONOSCIUTA").arg(sconosciuto) + QLatin1Char('\n')
            + testo("PROVA").arg(programma) + QLatin1Char('\n');
        break;
    }
    return r;
}

} // namespace gasecu
