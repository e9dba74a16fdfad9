// The link settings file, read and written.
#include "link/link_settings.h"

#include "platform/files.h"
#include "platform/ini_profile.h"
#include "platform/text_codec.h"
#include "shell/language.h"
#include "shell/editions.h"
#include "shell/program.h"
#include "shell/settings.h"

#include <QFile>

#include <cmath>
#include <limits>

namespace gasecu {

namespace {

// Accepts a hexadecimal digit in either case. valoreByte needs this test because ValoreEsadecimale
// gives 0, not an empty result, for text without digits.
bool CifraEsadecimaleLinkSettings(QChar c)
{
    return QStringLiteral("0123456789ABCDEF").contains(c.toUpper());
}

const QString Sezione = QStringLiteral("5_BAUD");

// One key and the default written for it in a new file. The reads in LeggoParametriCinqueBaud
// repeat these defaults, so a change has to be made in both places.
struct Chiave {
    const char* nome;
    const char* predefinito;
};
// In file order: the order the defaults are written and the keys read.
constexpr Chiave Chiavi[] = {
    {"Code_adresse", "91"},     {"Synchro", "55"},          {"Tempo_Synchro", "250"},
    {"MotClef_1", "E9"},        {"Tempo_MotClef1", "60"},   {"MotClef_2", "8F"},
    {"Tempo_MotClef2", "60"},   {"Tempo_MotClef2Neg", "300"}, {"Tempo_CodeAdresseNeg", "250"},
    {"Distanza_TP", "500"},     {"Tempo_TP", "400"},        {"Tipo_Agg", "1"},
    {"MsgSuccessivi", "0"},     {"TempoAcqDati", "150"},
};

QString leggo(const ProfiloLetto& file, const char* chiave, const char* predefinito)
{
    return file.leggo(Sezione, QString::fromLatin1(chiave), QString::fromLatin1(predefinito));
}

// A byte is read as hexadecimal: "91" gives 0x91, while "1FF" is 511 and gives the default instead
// of its low byte FF. Text without a leading hexadecimal digit gives 0, not the default.
std::uint8_t leggoByte(const ProfiloLetto& file, const char* chiave, const char* predefinito)
{
    auto v = ValoreEsadecimale(leggo(file, chiave, predefinito)).value_or(0);
    if (v > 0xFF) // a value the byte cannot hold: the default
        v = ValoreEsadecimale(QString::fromLatin1(predefinito)).value_or(0);
    return static_cast<std::uint8_t>(v);
}

// A time is a leading decimal number, rounded and kept within 16 bits: "250.4" gives 250, while
// "40000" is above 32767 and gives the default. The range test comes before the cast, because
// converting a double that does not fit is undefined.
std::int16_t leggoTempo(const ProfiloLetto& file, const char* chiave, const char* predefinito)
{
    const double v = std::nearbyint(ValoreIniziale(leggo(file, chiave, predefinito))); // halves to even
    if (!std::isfinite(v) || v < -32768 || v > 32767)
        return static_cast<std::int16_t>(ValoreIniziale(QString::fromLatin1(predefinito)));
    return static_cast<std::int16_t>(v);
}

} // namespace

std::filesystem::path FileCollegamento()
{
    QString nome = NomiFileEdizione.NomeFileCollegamento;
    if (nome.isEmpty())
        nome = QStringLiteral("PARAM5B.INI");
    // An existing file is taken under the letter case it has on disk. With none found the plain
    // path is returned, and LeggoParametriCinqueBaud creates the file there.
    return findEntryNoCase(CartellaProgramma, nome).value_or(CartellaProgramma / nome.toStdString());
}

// Reads from the first character and stops at the first that is not hexadecimal: "8Fh" gives 8 *
// 16 + 15 = 143, which is 0x8F. A leading blank ends it at once, with 0.
std::optional<unsigned long> ValoreEsadecimale(const QString& testo)
{
    unsigned long v = 0;
    int cifre = 0;
    for (QChar c : testo) {
        const int d = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
        if (d < 0)
            break;
        // Tested before the multiplication, so v cannot overflow however long the text is: the
        // largest value formed is 0xFFFFFF * 16 + 15.
        if (v > 0xFFFFFFul)
            return 0x100000000ul; // far beyond any byte
        v = v * 16 + static_cast<unsigned long>(d);
        ++cifre;
    }
    if (cifre == 0)
        return 0;
    return v;
}

// "12 5ms" gives 125, "-3.7.2" gives -3.7, and "12,5" gives 12, as the comma ends the number.
double ValoreIniziale(const QString& testo)
{
    // VB Val: blanks skipped, an optional sign, digits with one point.
    QString t;
    bool punto = false;
    for (QChar c : testo) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        if (t.isEmpty() && (c == QLatin1Char('-') || c == QLatin1Char('+'))) {
            t += c;
            continue;
        }
        if (c.isDigit() && c.unicode() < 128) {
            t += c;
            continue;
        }
        if (c == QLatin1Char('.') && !punto) {
            punto = true;
            t += c;
            continue;
        }
        break;
    }
    // What was gathered can still be no number, such as an empty text or a lone sign; the result
    // is then 0.
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

std::optional<double> ValoreNumerico(const QString& testo)
{
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

namespace {

// A pause in seconds from a setting in ms; nothing when a float cannot hold
// it (an infinite pause would stop the link for good).
std::optional<float> pausaDaTesto(const QString& testo)
{
    const auto v = ValoreNumerico(testo);
    if (!v || !(std::fabs(*v / 1000.0) <= std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*v / 1000.0);
}

} // namespace

void LeggoParametriCinqueBaud(Parametri5BaudT& r, bool conPausa)
{
    // The cached attempt settings hold the pause from this same file, so they are dropped and the
    // next attempt reads them again.
    DimenticoImpostazioniAggancio();
    const auto percorso = FileCollegamento();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(percorso, ec)) {
        QList<VoceProfilo> voci;
        for (const auto& k : Chiavi)
            voci.append({Sezione, QString::fromLatin1(k.nome), QString::fromLatin1(k.predefinito)});
        ScrivoProfili(percorso, voci);
    }
    const ProfiloLetto file(percorso); // every key from one read
    r.Code_adresse = leggoByte(file, "Code_adresse", "91");
    r.Synchro = leggoByte(file, "Synchro", "55");
    r.Tempo_Synchro = leggoTempo(file, "Tempo_Synchro", "250");
    r.MotClef_1 = leggoByte(file, "MotClef_1", "E9");
    r.Tempo_MotClef1 = leggoTempo(file, "Tempo_MotClef1", "60");
    r.MotClef_2 = leggoByte(file, "MotClef_2", "8F");
    r.Tempo_MotClef2 = leggoTempo(file, "Tempo_MotClef2", "60");
    r.Tempo_MotClef2Neg = leggoTempo(file, "Tempo_MotClef2Neg", "300");
    r.Tempo_CodeAdresseNeg = leggoTempo(file, "Tempo_CodeAdresseNeg", "250");
    r.Distanza_TP = leggoTempo(file, "Distanza_TP", "500");
    r.Tempo_TP = leggoTempo(file, "Tempo_TP", "400");
    // A zero or negative interval would stop the link or fire without pause.
    if (r.Distanza_TP <= 0)
        r.Distanza_TP = 500;
    if (r.Tempo_TP <= 0)
        r.Tempo_TP = 400;
    // Only a value of exactly 1 selects 1: "1" and "1.0" do, while "2", "1.5" or plain words give
    // 0.
    const double tipo = ValoreIniziale(leggo(file, "Tipo_Agg", "1"));
    r.Tipo_Agg = (tipo == 1.0) ? 1 : 0;
    if (conPausa) {
        // With conPausa the old pause is not kept: a text that is no number leaves 0. Without
        // conPausa the field is untouched.
        r.MsgSuccessivi = 0;
        if (auto v = pausaDaTesto(leggo(file, "MsgSuccessivi", "0")))
            r.MsgSuccessivi = *v;
    }
    r.TempoAcqDati = leggoTempo(file, "TempoAcqDati", "150");
}

void CaricoParametriCinqueBaud(bool conPausa)
{
    Parametri5BaudT r = Parametri5Baud();
    LeggoParametriCinqueBaud(r, conPausa);
    ImpostoParametri5Baud(r);
}

namespace {
// What the values of a sound file are: two hexadecimal digits at most, or a
// number first.
bool valoreByte(const QString& v)
{
    const QString t = v.trimmed();
    const auto n = ValoreEsadecimale(t);
    // The empty test has to come before t[0] is read. "9Z" passes as 9, "1FF" fails as 511.
    return !t.isEmpty() && CifraEsadecimaleLinkSettings(t[0]) && n && *n <= 0xFF;
}
bool valoreNumero(const QString& v)
{
    const QString t = v.trimmed();
    // A sign needs a digit after it, and the size is tested before t[1] is read: "-5" passes, "-"
    // fails.
    return !t.isEmpty() && (t[0].isDigit() || ((t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) && t.size() > 1 && t[1].isDigit()));
}
} // namespace

// Checks from the whole to the detail: readable text with the section, then the byte keys, then
// the times. Only the first damage found is named, and an absent key is no damage, since reading
// it yields its default.
QString DannoFileCollegamento()
{
    const auto file = FileCollegamento();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return {};
    QString dove; // the damaged part: the section, or the first key that cannot be read
    const std::optional<QByteArray> bytes = readFileWhole(file);
    if (!bytes || decodeTextKeepingEncoding(*bytes).binary || !LeggoSezioni(file).contains(Sezione, Qt::CaseInsensitive)) {
        dove = QStringLiteral("[%1]").arg(Sezione);
    } else {
        const QList<QPair<QString, QString>> chiavi = LeggoChiavi(file, Sezione);
        auto presente = [&](const char* nome) -> std::optional<QString> {
            for (const auto& [k, v] : chiavi)
                if (k.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
                    return v;
            return std::nullopt;
        };
        // Once dove is filled, its empty test keeps a later key from replacing it, here and in the
        // next loop.
        for (const char* nome : {"Code_adresse", "Synchro", "MotClef_1", "MotClef_2"})
            if (const auto v = presente(nome); dove.isEmpty() && v && !valoreByte(*v))
                dove = QString::fromLatin1(nome);
        for (const char* nome : {"Tempo_Synchro", "Tempo_MotClef1", "Tempo_MotClef2", "Tempo_MotClef2Neg",
                                 "Tempo_CodeAdresseNeg", "Distanza_TP", "Tempo_TP", "TempoAcqDati"})
            if (const auto v = presente(nome); dove.isEmpty() && v && !valoreNumero(*v))
                dove = QString::fromLatin1(nome);
    }
    if (dove.isEmpty())
        return {};
    return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("FILE_COLLEGAMENTO_DANNEGGIATO"))
        .arg(QFile::decodeName(QByteArray::fromStdString(file.native())), dove);
}

std::optional<float> LeggoPausaMessaggi(const QString& predefinito)
{
    const QString t = LeggoProfilo(FileCollegamento(), Sezione, QStringLiteral("MsgSuccessivi"), predefinito);
    return pausaDaTesto(t);
}

QString LeggoPortaSeriale()
{
    // In this edition the port comes from the chosen entry: a PortaCom of 3 gives COM3. An index
    // outside the list falls through to the settings file.
    if (FlagEdizione.NXQ) {
        const int i = ParametriNXQ.CentralinaScelta;
        if (i >= 0 && i < static_cast<int>(ParametriNXQ.Voci.size()))
            return QStringLiteral("COM%1").arg(ParametriNXQ.Voci[static_cast<std::size_t>(i)].PortaCom);
    }
    return LeggoProfilo(FileImpostazioni(), QStringLiteral("SERIALE"), QStringLiteral("PORTA"), QStringLiteral("COM1"))
        .trimmed();
}

QString TestoPortaTroppoLunga()
{
    if (FlagEdizione.NXQ)
        return {};
    const std::filesystem::path file = FileImpostazioni();
    // The first PORTA key decides: an accepted value gives empty text, otherwise the message takes
    // its trimmed length, the limit and the file path.
    for (const auto& [chiave, valore] : LeggoChiavi(file, QStringLiteral("SERIALE")))
        if (chiave.trimmed().compare(QLatin1String("PORTA"), Qt::CaseInsensitive) == 0) {
            if (ValoreProfiloAccettato(valore))
                return {};
            return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("PORTA_TROPPO_LUNGA"))
                .arg(QString::number(valore.trimmed().size()), QString::number(ValoreProfiloMassimo),
                     QFile::decodeName(QByteArray::fromStdString(file.native())));
        }
    return {};
}

QString LeggoBaudRateImpostato()
{
    return LeggoProfilo(FileImpostazioni(), QStringLiteral("SERIALE"), QStringLiteral("BAUDRATE"), QStringLiteral("38400"));
}

namespace {
// The cache is a static inside a function, so it is built at first use and does not depend on the
// order in which source files initialise their statics.
std::optional<ImpostazioniAggancio>& impostazioniAggancio()
{
    static std::optional<ImpostazioniAggancio> i;
    return i;
}
} // namespace

// The reference points into the cache. DimenticoImpostazioniAggancio destroys what it refers to,
// and LeggoParametriCinqueBaud calls that, so callers must not keep the reference across either.
const ImpostazioniAggancio& ImpostazioniAggancioLette()
{
    auto& i = impostazioniAggancio();
    if (!i)
        i = ImpostazioniAggancio{LeggoPortaSeriale(), TestoPortaTroppoLunga(), LeggoBaudRateImpostato(),
                                 LeggoPausaMessaggi(QStringLiteral("150"))};
    else if (FlagEdizione.NXQ)
        i->porta = LeggoPortaSeriale(); // the family chosen, not a file
    return *i;
}

void DimenticoImpostazioniAggancio() { impostazioniAggancio().reset(); }

// "19200" gives 19200; "57600" and "19200 baud" give 38400, and "9600" counts only with
// accetto9600.
int VelocitaLavoroImpostata(bool accetto9600)
{
    if (auto v = ValoreNumerico(LeggoBaudRateImpostato())) {
        if (*v == 10400 || *v == 19200 || *v == 38400 || (accetto9600 && *v == 9600))
            return static_cast<int>(*v);
    }
    return 38400;
}

} // namespace gasecu
