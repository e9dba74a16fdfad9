/*
 * Turns the text image of the map memory into an S19 file, and checks a map against an image by
 * rebuilding its data lines. Text is split into lines, each record becomes four hex digits, and
 * the digits are packed into S2 lines with address and checksum; a start and an end line complete
 * the file. Everything is built in memory, so a failed conversion leaves the existing map alone.
 * The functions share no state and report failure by their result.
 */
#include "mapfiles/srecord.h"

#include "mapfiles/map_image.h"
#include "platform/files.h"
#include "shell/conversions.h"

#include <QList>

#include <algorithm>
#include <optional>
#include <system_error>

namespace gasecu {

namespace fs = std::filesystem;

// Gives 11 for both 'B' and 'b', and -1 for anything that is not a hex digit, so callers must
// check or clamp the result.
int CifraEsadecimale(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

namespace {

// Pads with zeros and keeps the lowest digits: with two digits, 5 gives "05" and 0x123 gives "23".
QByteArray Esadecimale(std::uint32_t valore, int cifre)
{
    return QByteArray::number(valore, 16).toUpper().rightJustified(cifre, '0').right(cifre);
}

// The lines of a text file as a text-mode reader sees them: CR LF, LF or CR end
// a line; a last line without an end still counts.
QList<QByteArray> Righe(const QByteArray& testo)
{
    QList<QByteArray> righe;
    qsizetype inizio = 0;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const char c = testo[i];
        if (c != '\r' && c != '\n')
            continue;
        righe.append(testo.mid(inizio, i - inizio));
        // CR LF is one end; without this step an empty line would follow each such row. Truly
        // empty lines are kept.
        if (c == '\r' && i + 1 < testo.size() && testo[i + 1] == '\n')
            ++i;
        inizio = i + 1;
    }
    if (inizio < testo.size())
        righe.append(testo.mid(inizio));
    return righe;
}

// The data is hex text, two characters a byte. The count covers 3 address bytes, the data and the
// checksum, so 16 data bytes give 20, written "14". More than 251 data bytes would not fit its two
// digits.
QByteArray RigaS2(std::uint32_t indirizzo, const QByteArray& dati)
{
    const int byteDati = int(dati.size() / 2);
    const QByteArray corpo = Esadecimale(std::uint32_t(3 + byteDati + 1), 2) + Esadecimale(indirizzo, 6) + dati;
    return "S2" + corpo + CalcoloChecksumS19(QString::fromLatin1(corpo)).toLatin1();
}

fs::path ConSuffisso(const fs::path& base, const QString& estensione)
{
    // The extension is appended, not exchanged: "A.B" with ".S19" becomes "A.B.S19".
    fs::path p = base;
    p += estensione.toStdString();
    return p;
}

} // namespace

void CancelloFileLavoro(const fs::path& base)
{
    const fs::path cartella = base.has_parent_path() ? base.parent_path() : fs::path(".");
    const QString prefisso = (QString::fromStdString(base.filename().string()) + QStringLiteral(".AP")).toUpper();
    std::error_code ec;
    // Names are gathered first and removed afterwards, so the folder does not change under the
    // iterator.
    std::vector<fs::path> trovati;
    for (fs::directory_iterator it(cartella, ec), fine; !ec && it != fine; it.increment(ec)) {
        const QString nome = QString::fromStdString(it->path().filename().string());
        std::error_code e2;
        // At least one character must follow ".AP": for the base "MAP", "map.ap1" goes and
        // "MAP.AP" stays.
        if (nome.size() > prefisso.size() && nome.toUpper().startsWith(prefisso) && it->is_regular_file(e2))
            trovati.push_back(it->path());
    }
    for (const fs::path& f : trovati)
        fs::remove(f, ec);
}

// One's complement of the low byte of the sum: "0102" adds up to 3 and gives 252, "FC". An odd
// last digit is left out.
QString CalcoloChecksumS19(const QString& coppie)
{
    unsigned somma = 0;
    for (qsizetype i = 0; i + 1 < coppie.size(); i += 2)
        // a digit that is not hex counts as 0
        somma += unsigned(std::max(CifraEsadecimale(coppie[i]), 0) * 16 + std::max(CifraEsadecimale(coppie[i + 1]), 0));
    const unsigned ck = 255u - (somma & 0xFFu);
    return QStringLiteral("%1").arg(ck, 2, 16, QLatin1Char('0')).toUpper();
}

QByteArray RigaInizioS19(const QDate& data)
{
    // Padding and cutting keep the date at eight digits, because the count at the head of corpo is
    // fixed: 2 address bytes, 4 + 4 + 5 data bytes and the checksum make 16, hex "10".
    const QByteArray cifre = QByteArray::number(data.day()).rightJustified(2, '0') +
                             QByteArray::number(data.month()).rightJustified(2, '0') +
                             QByteArray::number(data.year()).rightJustified(4, '0').right(4);
    const QByteArray corpo = "100000" "30303030" + cifre + "3030303030";
    return "S0" + corpo + CalcoloChecksumS19(QString::fromLatin1(corpo)).toLatin1();
}

namespace {
// The S2 lines of records primo..ultimo of a map image's text; nothing when a
// record is not a clean whole number or the image is short.
std::optional<QByteArray> RigheS2(const QByteArray& testo, int primo, int ultimo, std::uint32_t indirizzo)
{
    const QList<QByteArray> righe = Righe(testo);
    QByteArray out;
    QByteArray pendenti;
    std::uint32_t indirizzoRiga = indirizzo;
    qsizetype letta = 0;
    // i counts records from 1 and letta counts lines; a line starting with '*' moves only letta.
    // With ultimo at 0 the result is empty text, not a failure.
    for (int i = 0; i < ultimo;) {
        if (letta >= righe.size())
            return std::nullopt; // fewer records than the image's length promises
        const QByteArray& riga = righe[letta++];
        if (riga.startsWith('*'))
            continue;
        ++i;
        if (i < primo)
            continue;
        // Six characters are enough for the longest 16-bit value, "-32768".
        const QString pulito = PuliscoTestoIntero(QString::fromLatin1(riga.left(6)));
        if (pulito.isEmpty())
            return std::nullopt;
        bool ok = false;
        // Read wide, so an oversized number is no failure: 70000 ends up as "1170", and -2 as
        // "FFFE".
        const long long valore = pulito.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        // Negative values in two's complement; anything wider keeps its low 16 bits.
        pendenti += Esadecimale(std::uint32_t(std::uint16_t(valore & 0xFFFF)), 4);
        // A line goes out when full, or short at the last record. The address advances by the
        // bytes really written, so the next line joins on without a gap.
        if (pendenti.size() >= 2 * ByteDatiRigaS2 || i == ultimo) {
            out += RigaS2(indirizzoRiga, pendenti) + "\r\n";
            indirizzoRiga += std::uint32_t(pendenti.size() / 2);
            pendenti.clear();
        }
    }
    return out;
}
} // namespace

// Returns 0 when the file was written and 1 for any failure; a failed conversion writes nothing.
int ScrivoRecordS2(const fs::path& immagine, const fs::path& uscita, int primo, int ultimo, std::uint32_t indirizzo)
{
    const auto testo = readFileWhole(immagine);
    if (!testo)
        return 1;
    const std::optional<QByteArray> out = RigheS2(*testo, primo, ultimo, indirizzo);
    return out && writeFileWhole(uscita, *out) ? 0 : 1;
}

bool CopiaCorrispondeAllaMappa(const fs::path& mappa, const fs::path& copia)
{
    const auto s19 = readFileWhole(mappa);
    const auto immagine = readFileWhole(copia);
    if (!s19 || !immagine)
        return false;
    int record = 0;
    for (const QByteArray& r : Righe(*immagine))
        record += !r.startsWith('*');
    // With no records and no S2 lines both lists would be empty and count as equal.
    if (record == 0)
        return false;
    const std::optional<QByteArray> attese = RigheS2(*immagine, 1, record, 0xE0000);
    if (!attese)
        return false;
    QList<QByteArray> presenti;
    // Only data lines are compared, so the start line with its date makes no difference.
    for (const QByteArray& r : Righe(*s19))
        if (r.startsWith("S2"))
            presenti << r;
    return presenti == Righe(*attese);
}

fs::path FileCoppiaMappa(const fs::path& base, const QString& estensione)
{
    const fs::path cartella = base.has_parent_path() ? base.parent_path() : fs::path(".");
    const QString nome = QString::fromStdString(base.filename().string()) + estensione;
    // An existing file is reused whatever the case of its name, so a case-sensitive disk gets no
    // second copy beside it.
    if (auto esistente = findEntryNoCase(cartella, nome))
        return *esistente;
    return ConSuffisso(base, estensione);
}

int ContenutoMappaS19(const fs::path& immagine, const QDate& data, QByteArray& file)
{
    std::error_code ec;
    const auto lunghezza = fs::file_size(immagine, ec);
    if (ec)
        return ConversioneErrore;
    // Each record is reckoned as 8 bytes of the file, so 800 bytes count as 100 records.
    const int record = int(ArrotondoPari(double(lunghezza) / 8.0));
    // Only a whole image becomes a map: an empty or cut one would replace
    // the user's map with a part of a map.
    const auto testo = LeggoFileImmagineMappa(immagine);
    if (!testo || record != RecordImmagineCompleta)
        return ConversioneS2Fallita;
    const std::optional<QByteArray> s2 = RigheS2(*testo, 1, record, 0xE0000);
    if (!s2)
        return ConversioneS2Fallita;
    // Assigned only on success; on a failure the caller's buffer keeps what it held.
    file = RigaInizioS19(data) + "\r\n" + *s2 + RigaFineS19 + "\r\n";
    return ConversioneRiuscita;
}

int ConvertoMappaInS19(const fs::path& immagine, const fs::path& base, const QString& estensioneMappa,
                       const QDate& data)
{
    QByteArray file;
    int risultato = ContenutoMappaS19(immagine, data, file);
    // The rename replaces the old map in one step: it is never missing.
    if (risultato == ConversioneRiuscita && !writeFileWhole(FileCoppiaMappa(base, estensioneMappa), file))
        risultato = ConversioneErrore;
    // The work files go after a failure too, and the result still tells how the conversion ended.
    CancelloFileLavoro(base);
    return risultato;
}

} // namespace gasecu
