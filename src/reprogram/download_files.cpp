/*
 * Reads, checks and rewrites the S-record and hex text files that are downloaded to an ECU.
 * ConvertoS19InAppoggio builds a download file from a source map, putting a text into one record
 * and adding a closing record with XOR sums. PreparoFileScarico then tests a file line by line
 * against a set of rules made by one of the Regole functions, and gives back either its lines or
 * the first error, which TestoRifiutoScarico turns into a message. Both work on the lines from
 * LeggoRighe and rely on RigaS19Valida for S-records; character positions in a line are 0-based
 * except where noted.
 */
#include "reprogram/download_files.h"

#include "mapfiles/srecord.h"
#include "platform/files.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QByteArray>
#include <algorithm>
#include <system_error>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

int cifra(QChar c) { return CifraEsadecimale(c); }

// An empty text passes, so a caller that needs digits must test for emptiness itself.
bool tuttoEsadecimale(QStringView t)
{
    for (QChar c : t)
        if (cifra(c) < 0)
            return false;
    return true;
}

// Hex value of up to n characters from a 0-based index; -1 when not all hex.
long valore(const QString& t, qsizetype da, qsizetype n)
{
    if (da < 0 || da + n > t.size())
        return -1;
    long v = 0;
    for (qsizetype i = da; i < da + n; ++i) {
        const int d = cifra(t[i]);
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

// Pads with zeros up to cifre digits but does not cut a longer value: 5 with two digits gives 05.
QString esadecimale(unsigned v, int cifre) { return QStringLiteral("%1").arg(v, cifre, 16, QLatin1Char('0')).toUpper(); }

} // namespace

// Stops at the first character that is not hex and keeps what it has: 1F gives 31, a lone F gives
// 15, and S2 gives 0 because S already ends it.
std::uint8_t LeggoCoppiaEsadecimale(QStringView coppia)
{
    unsigned v = 0;
    for (qsizetype i = 0; i < coppia.size() && i < 2; ++i) {
        const int d = cifra(coppia[i]);
        if (d < 0)
            break;
        v = v * 16 + unsigned(d);
    }
    return std::uint8_t(v & 0xFF);
}

// The two type characters go out as their character codes and the rest as hex pairs: S20A becomes
// the bytes 53 32 0A.
Bytes ConvertoRigaInByte(const QString& riga)
{
    Bytes b;
    const QByteArray codici = riga.left(2).toLatin1();
    b.insert(b.end(), codici.begin(), codici.end());
    for (qsizetype i = 2; i < riga.size(); i += 2)
        b.push_back(LeggoCoppiaEsadecimale(QStringView(riga).mid(i, 2)));
    return b;
}

// Here the type is read as a hex pair too, so the S2 of a record becomes the byte 00.
Bytes ConvertoHexInByte(const QString& riga)
{
    Bytes b;
    for (qsizetype i = 0; i < riga.size(); i += 2)
        b.push_back(LeggoCoppiaEsadecimale(QStringView(riga).mid(i, 2)));
    return b;
}

// Reads the last five of the six address digits, at positions 5 to 9: S206010000 gives 0x10000. A
// line of another type, a short line or a character that is not hex gives nullopt.
std::optional<std::uint32_t> IndirizzoRigaS2(const QString& riga)
{
    if (!riga.startsWith(QLatin1String("S2")))
        return std::nullopt;
    const long a = valore(riga, 5, 5);
    if (a < 0)
        return std::nullopt;
    return std::uint32_t(a);
}

// XORs the data of one line, in words of four hex digits, into accumulatore. Lines outside the
// address ranges below leave both arguments unchanged, so the caller can pass line after line with
// the same pair.
void LeggoIndirizzoS19(const QString& riga, std::uint16_t& accumulatore, bool& primo)
{
    qsizetype inizio = -1; // 1-based first character of the words
    if (riga.startsWith(QLatin1String("S1"))) {
        const long a = valore(riga, 4, 4);
        if (a >= 0x4000)
            inizio = 9;
    } else if (riga.startsWith(QLatin1String("S2"))) {
        const long a = valore(riga, 4, 6);
        if (a >= 0x10000 && a <= 0x3FFF7)
            inizio = 11;
    }
    if (inizio < 0)
        return;
    // The data starts after 8 characters in an S1 line and after 10 in an S2 line. An S2 line with
    // two data bytes has 16 characters, so only p = 11 runs and the checksum at 15 and 16 stays
    // out.
    for (qsizetype p = inizio; p <= riga.size() - 2; p += 4) {
        const QString gruppo = riga.mid(p - 1, 4);
        std::uint16_t parola = 0;
        for (QChar c : gruppo)
            parola = std::uint16_t(parola * 16 + std::max(cifra(c), 0));
        // The first word is stored as it is, and primo tells later lines that the sum has begun.
        if (primo) {
            accumulatore = parola;
            primo = false;
        } else {
            accumulatore ^= parola;
        }
    }
}

// Needs S, a decimal type digit, an even length, hex digits throughout, a count that fits the
// length and a matching checksum. It does not trim, so a blank at either end makes the line
// invalid.
bool RigaS19Valida(const QString& riga)
{
    if (riga.size() < 6 || riga.size() % 2 != 0 || riga[0] != QLatin1Char('S') || cifra(riga[1]) < 0
        || cifra(riga[1]) > 9)
        return false;
    if (!tuttoEsadecimale(QStringView(riga).mid(2)))
        return false;
    // The count covers all bytes after itself, the checksum included: a line of 16 characters must
    // say 06, which for S2 is three address bytes, two data bytes and the checksum.
    if (valore(riga, 2, 2) != (riga.size() - 4) / 2)
        return false;
    return CalcoloChecksumS19(riga.mid(2, riga.size() - 4)).compare(riga.right(2), Qt::CaseInsensitive) == 0;
}

// Accepts LF, CR and CR LF as line ends. Blank lines are kept, so indexes match the line numbers
// shown to the user, but a line end at the end of the file adds no extra line. An empty file gives
// an empty list; nullopt means it could not be read.
std::optional<QStringList> LeggoRighe(const fs::path& file)
{
    const auto contenuto = readFileWhole(file);
    if (!contenuto)
        return std::nullopt;
    QStringList righe;
    const QString testo = QString::fromLatin1(*contenuto);
    qsizetype inizio = 0;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QChar c = testo[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        righe.push_back(testo.mid(inizio, i - inizio));
        if (c == QLatin1Char('\r') && i + 1 < testo.size() && testo[i + 1] == QLatin1Char('\n'))
            ++i;
        inizio = i + 1;
    }
    if (inizio < testo.size())
        righe.push_back(testo.mid(inizio));
    return righe;
}

// Blank lines and blanks around a line are allowed here, but at least one S2 record must be
// present, so an empty file gives false.
bool MappaS19Leggibile(const fs::path& file)
{
    const auto righe = LeggoRighe(file);
    if (!righe)
        return false;
    bool s2 = false;
    for (const QString& r : *righe) {
        if (r.trimmed().isEmpty())
            continue;
        if (!RigaS19Valida(r.trimmed()))
            return false;
        s2 = s2 || r.trimmed().startsWith(QLatin1String("S2"));
    }
    return s2;
}

// Collects the four bytes at IndirizzoMappa as eight hex digits. They may be split over two S2
// records at most; otherwise the result is empty.
QString LeggoIndirizziS19(const fs::path& file)
{
    const auto righe = LeggoRighe(file);
    if (!righe)
        return {};
    QString risultato;
    for (const QString& riga : *righe) {
        const auto a = IndirizzoRigaS2(riga);
        if (!a)
            continue;
        const long conteggio = valore(riga, 2, 2);
        // Takes the smaller of what the count claims and what the line holds, so a short line is
        // not read past its data. The 4 is address and checksum in bytes; the 12 is type, count,
        // address and checksum in characters.
        const qsizetype dati = std::max<qsizetype>(0, std::min<qsizetype>(conteggio - 4, (riga.size() - 12) / 2));
        const std::uint32_t fine = *a + std::uint32_t(dati); // first address after the data
        // Records are taken to be in rising address order: the search ends at the first one past
        // the four bytes.
        if (*a > IndirizzoMappa + 3)
            break;
        if (fine <= IndirizzoMappa)
            continue;
        const int avuti = int(risultato.size() / 2);
        if (avuti == 0) {
            if (*a > IndirizzoMappa)
                continue;
            // If a record starts 2 bytes before IndirizzoMappa and has 4 data bytes, da is 2 and n
            // is 2, so the 4 digits from position 14 are taken and the next record must supply the
            // other two bytes.
            const qsizetype da = qsizetype(IndirizzoMappa - *a);
            const qsizetype n = std::min<qsizetype>(4, dati - da);
            risultato = riga.mid(10 + 2 * da, 2 * n);
            if (n == 4)
                break;
        } else if (*a == IndirizzoMappa + std::uint32_t(avuti)) {
            risultato += riga.mid(10, 2 * std::min<qsizetype>(4 - avuti, dati));
            break;
        }
    }
    return risultato.size() == 8 ? risultato : QString();
}

fs::path PercorsoFileScaricoMappa()
{
    const fs::path lavoro = CartellaLavoro();
    std::error_code ec;
    fs::create_directories(lavoro, ec); // a folder that cannot be made fails the conversion's write
    return lavoro / NomeFileScaricoMappa.toStdString();
}

// Refuses by returning false before anything is written, so destinazione is touched only once all
// lines have passed. S0 and S1 lines are copied, S2 lines are filtered and perhaps changed, and
// other types are left out, the source's own end record among them.
bool ConvertoS19InAppoggio(const fs::path& sorgente, const QString& secondoFile, const fs::path& destinazione,
                           const QString& testo, bool conAggiuntivo, const fs::path& aggiuntivo)
{
    std::error_code ec;
    if (!fs::is_regular_file(sorgente, ec) || (conAggiuntivo && !fs::is_regular_file(aggiuntivo, ec)))
        return false;
    const auto righe = LeggoRighe(sorgente);
    if (!righe)
        return false;
    // Each character becomes the two hex digits of its low byte, so A becomes 41.
    QString codici;
    for (QChar c : testo)
        codici += esadecimale(c.unicode() & 0xFF, 2);

    QByteArray uscita;
    auto scrivo = [&](const QString& r) {
        uscita += r.toLatin1();
        uscita += "\r\n";
    };
    std::uint16_t somma1 = 0, somma2 = 0;
    bool primo1 = true, primo2 = true;
    for (const QString& riga : *righe) {
        if (riga.startsWith(QLatin1String("S0")) || riga.startsWith(QLatin1String("S1"))) {
            // a corrupt line must not reach the ECU's flash
            if (!RigaS19Valida(riga))
                return false;
            scrivo(riga);
            continue;
        }
        if (!riga.startsWith(QLatin1String("S2")))
            continue;
        // checked before the rewrite, whose fresh checksum would hide a damaged line
        if (!RigaS19Valida(riga))
            return false;
        const std::uint32_t a = *IndirizzoRigaS2(riga);
        QString scritta = riga;
        if (a == IndirizzoMappa) {
            // Position 18 is the fifth data byte, so the first four bytes of the record stay as
            // they were. Text too long for the line is cut, and the line's length does not change,
            // which keeps its count right.
            for (qsizetype i = 0; i < codici.size() && 18 + i < scritta.size(); ++i)
                scritta[18 + i] = codici[i];
            // Needed after every change to the data, and it also replaces checksum digits that a
            // long text ran over.
            scritta.replace(scritta.size() - 2, 2, CalcoloChecksumS19(scritta.mid(2, scritta.size() - 4)));
        } else if (a >= IndirizzoFineMappe) {
            // Records from here up are neither written nor summed.
            continue;
        }
        scrivo(scritta);
        // The sums take the rewritten line, so they match what is in the output.
        LeggoIndirizzoS19(scritta, somma1, primo1);
        LeggoIndirizzoS19(scritta, somma2, primo2);
    }
    // Only the S1 records of the additional file are taken, and they do not enter the sums.
    if (conAggiuntivo) {
        const auto altre = LeggoRighe(aggiuntivo);
        if (!altre)
            return false;
        for (const QString& riga : *altre) {
            if (!riga.startsWith(QLatin1String("S1")))
                continue;
            if (!RigaS19Valida(riga))
                return false;
            scrivo(riga);
        }
    }
    // secondoFile is not opened here; a name in it only means that this file gets no closing
    // record.
    if (secondoFile.trimmed().isEmpty()) {
        const QString somme = esadecimale(somma1, 4) + esadecimale(somma2, 4);
        // The two sums are 8 digits, or 4 bytes, and the checksum adds one, so the count is 05.
        const QString conteggio = esadecimale(unsigned(somme.size() / 2 + 1), 2);
        scrivo(QStringLiteral("S8") + conteggio + somme + CalcoloChecksumS19(conteggio + somme));
    }
    // the download file is the program's own, in its work folder
    return writeWorkFileWhole(destinazione, uscita);
}

// The map has to fill its range from start to end without a gap; the caller decides whether an end
// record is required.
RegoleScarico RegoleMappa(bool conFine)
{
    return {FormatoScarico::RigheS19, IndirizzoMappa, FineDatiMappa, true, true, conFine};
}

// Starts where the map's range ends. With all flags off, the data may begin later and stop
// earlier, and no end record is expected.
RegoleScarico RegoleSoftware()
{
    return {FormatoScarico::Software, FineDatiMappa, IndirizzoFineMappe, false, false, false};
}

RegoleScarico RegoleCaricatore() { return {FormatoScarico::CaricatoreS19, 0xE4000, 0xE8000, true, false, true}; }

namespace {

// Data records of one kind: each must start where the one before ended.
struct Blocco {
    // The range is half-open: fine is the first address that no longer belongs to it. prossimo
    // means something only once visto is set.
    std::uint32_t inizio = 0, fine = 0;
    bool daInizio = false, finoAllaFine = false;
    bool visto = false;
    std::uint32_t prossimo = 0;

    ErroreFileScarico aggiungo(std::uint32_t a, std::uint32_t n)
    {
        // Added in 64 bits so that the sum cannot wrap. With fine at 0xE8000, 16 bytes at 0xE7FF0
        // just fit and 17 do not.
        if (a < inizio || std::uint64_t(a) + n > fine)
            return ErroreFileScarico::FuoriIntervallo;
        const std::uint32_t atteso = visto ? prossimo : inizio;
        if (visto && a < atteso)
            return ErroreFileScarico::Sovrapposto;
        // The first record may start above inizio unless daInizio is set; later ones must follow
        // without a gap in either case.
        if ((visto || daInizio) && a > atteso)
            return ErroreFileScarico::Buco;
        visto = true;
        prossimo = a + n;
        return ErroreFileScarico::Nessuno;
    }
    bool completo() const { return !finoAllaFine || (visto && prossimo == fine); }
};

} // namespace

// Checks run from the file as a whole to its single lines and then to what the lines add up to,
// and the first failure is returned. Lines are not trimmed, so a blank line among the records is
// refused as invalid.
EsitoFileScarico PreparoFileScarico(const fs::path& file, const RegoleScarico& regole)
{
    EsitoFileScarico esito;
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) {
        esito.errore = ErroreFileScarico::Mancante;
        return esito;
    }
    const auto righe = LeggoRighe(file);
    if (!righe) {
        esito.errore = ErroreFileScarico::Mancante;
        return esito;
    }
    if (std::all_of(righe->begin(), righe->end(), [](const QString& r) { return r.trimmed().isEmpty(); })) {
        esito.errore = ErroreFileScarico::FileVuoto;
        return esito;
    }
    const FormatoScarico formato = regole.formato;
    const qsizetype prima = formato == FormatoScarico::RigheS19 ? 0 : 1; // the header is never sent
    if (righe->size() <= prima) {
        esito.errore = ErroreFileScarico::Vuoto;
        return esito;
    }
    Blocco dati{regole.inizio, regole.fine, regole.daInizio, regole.finoAllaFine};
    Blocco corti{0, 0x10000, false, false}; // S1 records: 16-bit addresses
    bool chiusa = false;
    // Line numbers in errors are 1-based; errors about the whole file leave riga alone.
    auto rifiuto = [&](ErroreFileScarico e, qsizetype i) {
        esito.errore = e;
        esito.riga = int(i + 1);
        return esito;
    };
    for (qsizetype i = prima; i < righe->size(); ++i) {
        const QString& r = (*righe)[i];
        // The end record does not stop the loop, so whatever follows it, even a blank line, is
        // refused.
        if (chiusa)
            return rifiuto(ErroreFileScarico::DopoLaFine, i);
        const bool s19 = formato != FormatoScarico::Software;
        const bool valida = s19 ? RigaS19Valida(r) : !r.isEmpty() && r.size() % 2 == 0 && tuttoEsadecimale(r);
        // Counted in the form belonging to the format: an S2 line of 16 characters is 9 bytes with
        // its type as two characters, but 8 as hex pairs.
        const std::size_t byte = formato == FormatoScarico::RigheS19 ? ConvertoRigaInByte(r).size()
                                                                     : ConvertoHexInByte(r).size();
        if (!valida || byte > MassimoByteRiga)
            return rifiuto(ErroreFileScarico::RigaNonValida, i);
        ErroreFileScarico e = ErroreFileScarico::Nessuno;
        if (!s19) {
            // a record: type 00, count, 24-bit address, data, checksum
            const long conteggio = valore(r, 2, 2);
            // Twelve digits are type, count, address and checksum with no data, so a passing count
            // is at least 4 and the subtraction below cannot go negative.
            if (r.size() < 12 || conteggio != (r.size() - 4) / 2
                || CalcoloChecksumS19(r.mid(2, r.size() - 4)).compare(r.right(2), Qt::CaseInsensitive) != 0)
                return rifiuto(ErroreFileScarico::RigaNonValida, i);
            if (valore(r, 0, 2) != 0)
                return rifiuto(ErroreFileScarico::TipoNonAmmesso, i);
            e = dati.aggiungo(std::uint32_t(valore(r, 4, 6)), std::uint32_t(conteggio - 4));
        } else {
            const long conteggio = valore(r, 2, 2);
            switch (r[1].unicode()) {
            case '0':
                if (formato != FormatoScarico::RigheS19)
                    return rifiuto(ErroreFileScarico::TipoNonAmmesso, i);
                if (i != prima)
                    return rifiuto(ErroreFileScarico::IntestazioneFuoriPosto, i);
                break;
            case '1':
                if (formato != FormatoScarico::RigheS19)
                    return rifiuto(ErroreFileScarico::TipoNonAmmesso, i);
                // Two address bytes and the checksum are the least an S1 record holds; S2 has one
                // address byte more and needs 4.
                if (conteggio < 3)
                    return rifiuto(ErroreFileScarico::RigaNonValida, i);
                // S1 records are followed in a block of their own, so they may stand between S2
                // records without making a gap there.
                e = corti.aggiungo(std::uint32_t(valore(r, 4, 4)), std::uint32_t(conteggio - 3));
                break;
            case '2':
                if (conteggio < 4)
                    return rifiuto(ErroreFileScarico::RigaNonValida, i);
                e = dati.aggiungo(std::uint32_t(valore(r, 4, 6)), std::uint32_t(conteggio - 4));
                break;
            case '8':
                if (!regole.conFine)
                    return rifiuto(ErroreFileScarico::TipoNonAmmesso, i);
                chiusa = true;
                break;
            default:
                return rifiuto(ErroreFileScarico::TipoNonAmmesso, i);
            }
        }
        if (e != ErroreFileScarico::Nessuno)
            return rifiuto(e, i);
    }
    if (regole.conFine && !chiusa) {
        esito.errore = ErroreFileScarico::FineMancante;
        return esito;
    }
    // Reached when the file holds only a header or an end record.
    if (!dati.visto && !corti.visto) {
        esito.errore = ErroreFileScarico::Vuoto;
        return esito;
    }
    // Only the main range has to be complete; the S1 records have no such rule.
    if (!dati.completo()) {
        esito.errore = ErroreFileScarico::Incompleto;
        return esito;
    }
    // All lines are handed over as read, including a header line that the loop skipped.
    esito.file = FileScarico{*righe, std::int64_t(fs::file_size(file, ec))};
    return esito;
}

// Picks the reason's text by error, fills in the line number where there is one, and puts file
// name and reason into the general refusal message. No error gives an empty text.
QString TestoRifiutoScarico(const fs::path& file, const EsitoFileScarico& esito)
{
    const char* chiave = "SCARICO_MANCANTE";
    switch (esito.errore) {
    case ErroreFileScarico::Nessuno:
        return {};
    case ErroreFileScarico::Mancante:
        break;
    case ErroreFileScarico::FileVuoto:
        chiave = "SCARICO_FILE_VUOTO";
        break;
    case ErroreFileScarico::Vuoto:
        chiave = "SCARICO_VUOTO";
        break;
    case ErroreFileScarico::RigaNonValida:
        chiave = "SCARICO_RIGA";
        break;
    case ErroreFileScarico::TipoNonAmmesso:
        chiave = "SCARICO_TIPO";
        break;
    case ErroreFileScarico::IntestazioneFuoriPosto:
        chiave = "SCARICO_INTESTAZIONE";
        break;
    case ErroreFileScarico::DopoLaFine:
        chiave = "SCARICO_DOPO_FINE";
        break;
    case ErroreFileScarico::FineMancante:
        chiave = "SCARICO_FINE";
        break;
    case ErroreFileScarico::Sovrapposto:
        chiave = "SCARICO_SOVRAPPOSTO";
        break;
    case ErroreFileScarico::Buco:
        chiave = "SCARICO_BUCO";
        break;
    case ErroreFileScarico::FuoriIntervallo:
        chiave = "SCARICO_FUORI";
        break;
    case ErroreFileScarico::Incompleto:
        chiave = "SCARICO_INCOMPLETO";
        break;
    }
    const QString sezione = QStringLiteral("SEGNALAZIONI");
    QString motivo = LeggoTestoLingua(sezione, QString::fromLatin1(chiave));
    if (esito.riga > 0)
        motivo = motivo.arg(esito.riga);
    // Both values go in through one arg call, so a percent sign with a digit in the file name is
    // not taken for a place to fill.
    return LeggoTestoLingua(sezione, QStringLiteral("FILE_SCARICO_RIFIUTATO"))
        .arg(QString::fromStdString(file.filename().string()), motivo);
}

} // namespace gasecu
