/*
 * Exercises the S-record line functions, the rewriting of a map into its download file, and the
 * check a download file passes before it is sent. Small builders make record lines with a correct
 * count and checksum, a temporary folder turns them into files, and the functions under test read
 * those files back from disk. Most tests are tables of cases run in one loop, where damage is made
 * by editing digits of a good line at a fixed position. Tests share no state, but files inside one
 * test are often rewritten under the same name. The environment must supply GASECU_SOURCE_DIR and
 * GASECU_DATA_DIR for the tests that read stored files.
 */
#include "mapfiles/srecord.h"
#include "platform/files.h"
#include "reprogram/download_files.h"
#include "whole_map.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace gasecu;
namespace fs = std::filesystem;

namespace {

// GASECU_SOURCE_DIR has to be set before the run, because the result of getenv goes straight into
// a path and a null pointer is not a valid argument there.
fs::path cartellaDati() { return fs::path(std::getenv("GASECU_SOURCE_DIR")) / "tests" / "reprogram" / "data"; }

// An S-record line with a right count and checksum.
QString record(char tipo, std::uint32_t indirizzo, int cifreIndirizzo, const QByteArray& dati)
{
    // The count covers address, data and the checksum byte: four data bytes behind a 6-digit
    // address give 3 + 4 + 1 = 8, written "08". The width of 2 is a minimum, so data must stay
    // small enough for the count to fit in one byte (at most 251 bytes with a 6-digit address), or
    // the line gets a third count digit.
    QString corpo = QStringLiteral("%1").arg(cifreIndirizzo / 2 + dati.size() + 1, 2, 16, QLatin1Char('0'))
        + QStringLiteral("%1").arg(indirizzo, cifreIndirizzo, 16, QLatin1Char('0')) + QString::fromLatin1(dati.toHex());
    // The checksum is computed over count, address and data, without the leading S and type. Upper
    // case matters because several tests compare whole lines as text.
    corpo = corpo.toUpper();
    return QStringLiteral("S") + QLatin1Char(tipo) + corpo + CalcoloChecksumS19(corpo);
}
QString s2(std::uint32_t indirizzo, const QByteArray& dati) { return record('2', indirizzo, 6, dati); }

// One scratch folder per test, deleted with its contents when the object goes out of scope, so
// paths from it must not outlive it.
struct Cartella {
    QTemporaryDir dir;
    fs::path percorso(const char* nome) const { return fs::path(dir.path().toStdString()) / nome; }
    // Puts the line ending after each line, the last one included; an empty list gives an empty
    // file. The ending is a parameter so that one test can try other line breaks. A second call
    // with the same name is meant to replace the content, which the case loops rely on.
    fs::path scrivo(const char* nome, const QStringList& righe, const char* fine = "\r\n") const
    {
        QByteArray b;
        for (const QString& r : righe)
            b += r.toLatin1() + fine;
        const fs::path p = percorso(nome);
        // EXPECT and not ASSERT: a fatal assertion returns without a value and does not compile in
        // a function that returns a path.
        EXPECT_TRUE(writeFileWhole(p, b));
        return p;
    }
};

// A file that cannot be read comes back as empty, the same as an empty file. Where the difference
// matters, the tests check the return value of the conversion or the existence of the file first.
QByteArray leggo(const fs::path& p) { return readFileWhole(p).value_or(QByteArray()); }

} // namespace

// The format's own vectors, one row each.
TEST(RecordS19, VettoriDelFormato)
{
    Cartella c;
    // Runs a whole conversion with the text "AB" and returns the output, or the word "refused", so
    // that file conversions fit in the same string table as the plain functions.
    auto convertita = [&](const QStringList& sorgente) {
        const fs::path d = c.percorso("V.ULP");
        if (!ConvertoS19InAppoggio(c.scrivo("V.FFG", sorgente), "", d, "AB", false, {}))
            return QString("refused");
        return QString::fromLatin1(leggo(d));
    };
    auto esadecimale = [](const Bytes& b) {
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())).toHex(' ').toUpper());
    };
    // Data starts at character 10 of an S2 line, after type, count and six address digits.
    // Character 18 is therefore the fifth data byte, address E0004. This line has only five bytes,
    // so of "AB" (41 42) just the 41 fits: 03 becomes 41 and the B is dropped, without lengthening
    // the line.
    const QString corta = s2(0xE0000, QByteArray::fromHex("0001000203"));
    QString cortaScritta = corta;
    cortaScritta.replace(18, 2, QStringLiteral("41"));
    // The changed byte makes the old checksum wrong. It is computed again over everything but the
    // two type characters at the front and the two checksum digits at the end, hence the size
    // minus 4.
    cortaScritta.replace(cortaScritta.size() - 2, 2, CalcoloChecksumS19(cortaScritta.mid(2, cortaScritta.size() - 4)));
    struct Caso {
        const char* nome;
        std::function<QString()> calcolo;
        QString atteso;
    };
    const Caso casi[] = {
        {"checksum of 03 00 00 00", [] { return CalcoloChecksumS19("03000000"); }, "FC"},
        {"closing line of a map wholly at E0000 or above",
         [&] { return convertita({s2(0xE0100, QByteArray::fromHex("0102"))}).split("\r\n").value(1); },
         "S80500000000FA"},
        {"4 bytes at E0000 across two records",
         [&] {
             return LeggoIndirizziS19(
                 c.scrivo("A.FFG", {s2(0xE0000, QByteArray::fromHex("0A0B")), s2(0xE0002, QByteArray::fromHex("0C0D"))}));
         },
         "0A0B0C0D"},
        {"short S2 line at E0000 keeps its length",
         [&] { return convertita({corta}).split("\r\n").value(0); }, cortaScritta},
        {"line of the first file", [&] { return esadecimale(ConvertoRigaInByte("S113")); }, "53 31 13"},
        {"software or loader line", [&] { return esadecimale(ConvertoHexInByte("S113")); }, "00 13"},
    };
    EXPECT_EQ(cortaScritta.size(), corta.size());
    for (const auto& k : casi)
        EXPECT_EQ(k.calcolo(), k.atteso) << k.nome;
}

TEST(RecordS19, CoppieEsadecimaliDelleRighe)
{
    // The same text goes through both conversions. One keeps the first two characters as their
    // character codes and reads hex pairs from the third on; the other reads pairs from the very
    // start, so "S1" becomes 0 because S is no hex digit.
    struct Caso {
        const char* riga;
        Bytes riga36;
        Bytes esadecimale;
    };
    const Caso casi[] = {
        {"S2140E", {0x53, 0x32, 0x14, 0x0E}, {0x00, 0x14, 0x0E}},
        {"S1F", {0x53, 0x31, 0x0F}, {0x00, 0x0F}},      // an odd last character alone
        {"S11G", {0x53, 0x31, 0x01}, {0x00, 0x01}},     // a pair read as far as it is hex
        {"S1G1", {0x53, 0x31, 0x00}, {0x00, 0x00}},     // no leading digit: 0
        {"0aFf", {'0', 'a', 0xFF}, {0x0A, 0xFF}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.riga);
        EXPECT_EQ(ConvertoRigaInByte(c.riga), c.riga36);
        EXPECT_EQ(ConvertoHexInByte(c.riga), c.esadecimale);
    }
}

TEST(RecordS19, RigheIntereEGuaste)
{
    const QString buona = s2(0xE0000, QByteArray::fromHex("00010002"));
    struct Caso {
        QString riga;
        bool valida;
    };
    // Character 12 is the high digit of the second data byte, so 01 turns into 91 while count and
    // checksum stay as they were.
    QString sbagliata = buona;
    sbagliata[12] = QLatin1Char('9');
    // The good line is S2080E000000010002E6: the bytes 08 to 02 add up to 19 hex, and the
    // complement of that is E6. The lower-case row puts the capital S back, so it covers the hex
    // digits only.
    const Caso casi[] = {
        {buona, true},
        {buona.toLower().replace(0, 1, QStringLiteral("S")), true},
        {sbagliata, false},                                    // data changed, checksum not
        {buona.left(buona.size() - 2) + "00", false},          // checksum wrong
        {QString(buona).replace(2, 2, QStringLiteral("09")), false}, // count does not match
        {QString(buona).replace(10, 1, QStringLiteral("G")), false}, // not hex
        {buona + "0", false},                                  // odd length
        {QStringLiteral("S80500000000FA"), true},
        {QStringLiteral("X80500000000FA"), false},
        {QString(), false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(RigaS19Valida(c.riga), c.valida) << c.riga.toStdString();
}

TEST(RecordS19, SommeXorDelleRighe)
{
    // The field prende says whether the line counts towards the sum. The rows pin the borders by
    // start address: S2 lines count from 010000 up to 03FFF7, which is still taken although its
    // second byte lies at 03FFF8, and S1 lines count from 4000.
    struct Caso {
        QString riga;
        bool prende;
        std::uint16_t somma; // after 0xFFFF as first word
    };
    const Caso casi[] = {
        {s2(0x010000, QByteArray::fromHex("12345678")), true, std::uint16_t(0xFFFF ^ 0x1234 ^ 0x5678)},
        {s2(0x03FFF7, QByteArray::fromHex("1234")), true, std::uint16_t(0xFFFF ^ 0x1234)},
        {s2(0x03FFF8, QByteArray::fromHex("1234")), false, 0xFFFF},
        {s2(0x00FFFF, QByteArray::fromHex("1234")), false, 0xFFFF},
        {s2(0x0E0000, QByteArray::fromHex("1234")), false, 0xFFFF},
        {record('1', 0x4000, 4, QByteArray::fromHex("ABCD")), true, std::uint16_t(0xFFFF ^ 0xABCD)},
        {record('1', 0x3FFF, 4, QByteArray::fromHex("ABCD")), false, 0xFFFF},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.riga.toStdString());
        // The flag is false here, meaning a sum is already under way, so the words are XORed onto
        // FFFF: FFFF ^ 1234 ^ 5678 = BBB3. A line outside the ranges must leave FFFF untouched.
        std::uint16_t a = 0xFFFF;
        bool primo = false;
        LeggoIndirizzoS19(c.riga, a, primo);
        EXPECT_EQ(a, c.somma);
        // odd data: the last group takes the checksum as its low byte
        std::uint16_t b = 0;
        // Starts again with the flag set, as for the first line of a file. A line that counts
        // clears it; a skipped line must leave it set, so that the next line that counts is still
        // treated as the first.
        bool primoB = true;
        LeggoIndirizzoS19(c.riga, b, primoB);
        EXPECT_EQ(primoB, !c.prende);
    }
    const QString dispari = s2(0x010000, QByteArray::fromHex("123456"));
    std::uint16_t a = 0;
    bool primo = true;
    LeggoIndirizzoS19(dispari, a, primo);
    // Three data bytes make one and a half words. The checksum of this line is 5B, so the second
    // word is 565B and the sum is 1234 ^ 565B = 446F.
    EXPECT_EQ(a, std::uint16_t(0x1234 ^ (0x5600 | dispari.right(2).toUInt(nullptr, 16))));
}

TEST(RecordS19, PrimiQuattroByteAE0000)
{
    // The expected text is the four bytes from E0000 on as eight hex digits, whichever records
    // they are spread over. If fewer than four can be collected without a gap the result is empty,
    // never a shorter text.
    struct Caso {
        const char* nome;
        QStringList righe;
        QString atteso;
    };
    const Caso casi[] = {
        {"in one record", {s2(0xE0000, QByteArray::fromHex("0001000299"))}, "00010002"},
        {"across two records",
         {s2(0xE0000, QByteArray::fromHex("0A0B")), s2(0xE0002, QByteArray::fromHex("0C0D0E"))},
         "0A0B0C0D"},
        {"record before E0000 skipped",
         {s2(0xDFFF0, QByteArray::fromHex("FFFF")), s2(0xE0000, QByteArray::fromHex("01020304"))},
         "01020304"},
        {"covering E0000 from below", {s2(0xDFFFE, QByteArray::fromHex("AAAA11223344"))}, "11223344"},
        {"other records skipped",
         {record('0', 0, 4, "HDR"), record('1', 0x1000, 4, "ab"), s2(0xE0000, QByteArray::fromHex("05060708"))},
         "05060708"},
        {"too few bytes", {s2(0xE0000, QByteArray::fromHex("0102"))}, ""},
        {"a gap after the first part",
         {s2(0xE0000, QByteArray::fromHex("0102")), s2(0xE0010, QByteArray::fromHex("0304"))},
         ""},
        {"nothing at E0000", {s2(0xE0010, QByteArray::fromHex("01020304"))}, ""},
    };
    Cartella c;
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        EXPECT_EQ(LeggoIndirizziS19(c.scrivo("M.FFG", k.righe)), k.atteso);
    }
    EXPECT_EQ(LeggoIndirizziS19(c.percorso("MANCA.FFG")), "");
}

TEST(FileScaricoMappa, ComeIlFileAttesoScrittoAMano)
{
    Cartella c;
    const fs::path destinazione = c.percorso("FILEULP.ULP");
    // ASSERT stops the test here when the conversion fails, since the comparison below would
    // otherwise be made against a file that was not written.
    ASSERT_TRUE(ConvertoS19InAppoggio(cartellaDati() / "MAPPA.FFG", "", destinazione, "QKS01012001", false, {}));
    EXPECT_EQ(leggo(destinazione), leggo(cartellaDati() / "FILEULP_ATTESO.ULP"));
    // ahead of a second file: no closing line
    ASSERT_TRUE(ConvertoS19InAppoggio(cartellaDati() / "MAPPA.FFG", " SW.HEX", destinazione, "QKS01012001", false, {}));
    EXPECT_EQ(leggo(destinazione), leggo(cartellaDati() / "FILEULP_CON_SOFTWARE.ULP"));
    // nothing else is left in the folder
    int file = 0;
    for (const auto& e : fs::directory_iterator(c.dir.path().toStdString())) {
        (void)e;
        ++file;
    }
    // The source maps lie in the data folder and both conversions write to the same name, so the
    // single entry is the destination. A second entry would be a working file left behind.
    EXPECT_EQ(file, 1);
}

TEST(FileScaricoMappa, CasiDellaConversione)
{
    const QString corta = s2(0xE0000, QByteArray::fromHex("000100020304"));
    struct Caso {
        const char* nome;
        QStringList sorgente;
        QString testo;
        bool aggiuntivo;
        QStringList atteso; // empty: refused
    };
    // Builds the expected line: text codes go in from character 18, then the last two digits are
    // replaced by a new checksum. The loop may run over the old checksum digits, which is harmless
    // as they are cut off next. With six data bytes only two are free, so "ABCDEFGHIJK" gives the
    // same line as "AB".
    auto riscritta = [](QString r, const QString& codici) {
        for (int i = 0; i < codici.size() && 18 + i < r.size(); ++i)
            r[18 + i] = codici[i];
        return r.left(r.size() - 2) + CalcoloChecksumS19(r.mid(2, r.size() - 4));
    };
    const QString alta = s2(0xE0100, QByteArray::fromHex("0102"));
    // In the first row the record at FBFF0 is absent from the expected output: it is dropped, not
    // refused. In the row with additional lines the S0 header of that file is left out, and the
    // closing line keeps its zeros although an S1 line was added. The last row matters because a
    // new checksum over damaged data would make the damage look valid.
    const Caso casi[] = {
        {"all at E0000 or above: zero sums",
         {alta, s2(0xFBFF0, QByteArray::fromHex("01"))}, "", false, {alta, "S80500000000FA"}},
        {"short line at E0000 keeps its length",
         {corta}, "AB", false, {riscritta(corta, "4142"), "S80500000000FA"}},
        {"text longer than the line is cut",
         {corta}, "ABCDEFGHIJK", false, {riscritta(corta, "4142434445464748494A4B"), "S80500000000FA"}},
        {"additional S1 lines after the map",
         {alta}, "", true, {alta, record('1', 0x4000, 4, QByteArray::fromHex("0102")), "S80500000000FA"}},
        {"a damaged S2 line refuses the map",
         {alta, QString(alta).replace(12, 1, QStringLiteral("7"))}, "", false, {}},
        {"a damaged line at E0000 is refused before its checksum is rewritten",
         {QString(corta).replace(12, 1, QStringLiteral("7"))}, "QKS", false, {}},
    };
    Cartella c;
    const fs::path aggiuntivo = c.scrivo("VAR.S19", {record('0', 0, 4, "V"), record('1', 0x4000, 4, QByteArray::fromHex("0102"))});
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        const fs::path sorgente = c.scrivo("SRC.FFG", k.sorgente);
        const fs::path destinazione = c.percorso("OUT.ULP");
        std::error_code ec;
        // Removes the output of the previous case; otherwise the check that a refusal leaves no
        // file would find the old one. The error code overload keeps a failed removal from
        // throwing.
        fs::remove(destinazione, ec);
        const bool ok = ConvertoS19InAppoggio(sorgente, "", destinazione, k.testo, k.aggiuntivo, aggiuntivo);
        EXPECT_EQ(ok, !k.atteso.isEmpty());
        if (!ok) {
            EXPECT_FALSE(fs::exists(destinazione));
            continue;
        }
        QByteArray atteso;
        for (const QString& r : k.atteso)
            atteso += r.toLatin1() + "\r\n";
        EXPECT_EQ(leggo(destinazione), atteso);
    }
    EXPECT_FALSE(ConvertoS19InAppoggio(c.percorso("MANCA.FFG"), "", c.percorso("X.ULP"), "", false, {}));
    EXPECT_FALSE(ConvertoS19InAppoggio(c.percorso("SRC.FFG"), "", c.percorso("X.ULP"), "", true, c.percorso("MANCA.S19")));
    EXPECT_FALSE(fs::exists(c.percorso("X.ULP")));
    // a damaged S1 line of the additional file refuses the whole download
    QString guasta = record('1', 0x4000, 4, QByteArray::fromHex("0102"));
    // Character 9 is the low digit of the first data byte, as an S1 line has only four address
    // digits. The choice between 7 and 8 guarantees that the digit really changes.
    guasta.replace(9, 1, guasta[9] == QLatin1Char('7') ? QStringLiteral("8") : QStringLiteral("7"));
    const fs::path aggiuntivoGuasto = c.scrivo("VARG.S19", {record('0', 0, 4, "V"), guasta});
    // The source is written afresh with a good line, so the damaged S1 line is the only reason
    // left for the refusal.
    EXPECT_FALSE(ConvertoS19InAppoggio(c.scrivo("SRC.FFG", {alta}), "", c.percorso("X.ULP"), "", true, aggiuntivoGuasto))
        << "a damaged line of the additional file would reach the flash";
    EXPECT_FALSE(fs::exists(c.percorso("X.ULP")));
}

// Every line whole and short enough for a frame, only the record types of the
// format, the end record last, the data one run without overlap or gap over
// the range of the rules.
TEST(FileScarico, OgniFileControllatoPrimaDiInviare)
{
    const QString buona = s2(0xE0000, QByteArray::fromHex("00010002"));
    const QString fine = QStringLiteral("S804000000FB");
    const QString lunga = s2(0xE0000, QByteArray(120, '\x11')); // 2 + 1 + 3 + 120 + 1 = 127 bytes on the wire
    const QString limite = s2(0xE0000, QByteArray(119, '\x11')); // 126
    // A software line starts with 00 in place of S2, which is one byte on the wire and not two. It
    // can therefore carry one data byte more than a map line: 1 + 1 + 3 + 120 + 1 = 126.
    auto sw = [](std::uint32_t a, const QByteArray& d) { return QStringLiteral("00") + s2(a, d).mid(2); };
    auto s1 = [](std::uint32_t a, const QByteArray& d) { return record('1', a, 4, d); };
    // a map of four bytes; a range for the line-length cases; software; loader
    const RegoleScarico quattro{FormatoScarico::RigheS19, 0xE0000, 0xE0004, true, true, true};
    // The end address is exclusive: E0000 to E0004 holds four bytes. Under the first rules the
    // data must begin at the start, reach the end and be closed by an end record. This wider range
    // needs no full coverage, so the line-length cases can use a single record, and it refuses an
    // end record.
    const RegoleScarico ampia{FormatoScarico::RigheS19, 0xE0000, 0xF0000, true, false, false};
    const RegoleScarico software{FormatoScarico::Software, 0xF0000, 0xF1000, false, false, false};
    const RegoleScarico caricatore{FormatoScarico::CaricatoreS19, 0xE0000, 0xE1000, true, false, true};
    const QByteArray due = QByteArray::fromHex("0102");
    struct Caso {
        const char* nome;
        RegoleScarico regole;
        QStringList righe;
        ErroreFileScarico errore;
        // Counted from 1, header included. It is 0 when there is no error or when the fault
        // belongs to the file as a whole, such as missing data or a missing end record.
        int riga;
    };
    // Each record must start where the previous one stopped: after two bytes at E0000 the next
    // address is E0002, so E0001 overlaps and E0003 leaves a gap. S1 records form a run of their
    // own, apart from the map data. The first line of software and loader files is a free header
    // and is not checked as a record. A blank line is an invalid line among others, but a file of
    // nothing but blank lines counts as empty.
    const Caso casi[] = {
        {"whole map", quattro, {"S0030000FC", buona, fine}, ErroreFileScarico::Nessuno, 0},
        {"whole map in two records, no header", quattro, {s2(0xE0000, due), s2(0xE0002, due), fine},
         ErroreFileScarico::Nessuno, 0},
        {"S1 records beside the map", quattro, {buona, s1(0x4000, due), s1(0x4002, due), fine},
         ErroreFileScarico::Nessuno, 0},
        {"longest line that fits", ampia, {limite}, ErroreFileScarico::Nessuno, 0},
        {"line too long", ampia, {buona, lunga}, ErroreFileScarico::RigaNonValida, 2},
        {"bad checksum", quattro, {buona.left(buona.size() - 1) + "0", fine}, ErroreFileScarico::RigaNonValida, 1},
        {"empty line", quattro, {buona, "", fine}, ErroreFileScarico::RigaNonValida, 2},
        {"empty file", quattro, {}, ErroreFileScarico::FileVuoto, 0},
        {"blank lines only", quattro, {"", "  "}, ErroreFileScarico::FileVuoto, 0},
        {"header and end only", quattro, {"S0030000FC", fine}, ErroreFileScarico::Vuoto, 0},
        {"no end record", quattro, {buona}, ErroreFileScarico::FineMancante, 0},
        {"an end record where software follows", ampia, {buona, fine}, ErroreFileScarico::TipoNonAmmesso, 2},
        {"a line after the end", quattro, {buona, fine, buona}, ErroreFileScarico::DopoLaFine, 3},
        {"two end records", quattro, {buona, fine, fine}, ErroreFileScarico::DopoLaFine, 3},
        {"a header after the data", quattro, {buona, "S0030000FC", fine}, ErroreFileScarico::IntestazioneFuoriPosto, 2},
        {"an S3 record", quattro, {buona, record('3', 0xE0000, 8, due), fine},
         ErroreFileScarico::TipoNonAmmesso, 2},
        {"an S5 count record", quattro, {buona, record('5', 1, 4, {}), fine}, ErroreFileScarico::TipoNonAmmesso, 2},
        {"an S4 record", quattro, {record('4', 0, 6, due), buona, fine}, ErroreFileScarico::TipoNonAmmesso, 1},
        {"data short of the map", quattro, {s2(0xE0000, due), fine}, ErroreFileScarico::Incompleto, 0},
        {"data past the map", quattro, {buona, s2(0xE0004, due), fine}, ErroreFileScarico::FuoriIntervallo, 2},
        {"data before the map", quattro, {s2(0xDFFFE, due), buona, fine}, ErroreFileScarico::FuoriIntervallo, 1},
        {"first record missing", quattro, {s2(0xE0002, due), fine}, ErroreFileScarico::Buco, 1},
        {"a gap", quattro, {s2(0xE0000, QByteArray(1, 'a')), s2(0xE0002, due), fine}, ErroreFileScarico::Buco, 2},
        {"an overlap", quattro, {s2(0xE0000, due), s2(0xE0001, due), s2(0xE0003, QByteArray(1, 'a')), fine},
         ErroreFileScarico::Sovrapposto, 2},
        {"the same record twice", quattro, {s2(0xE0000, due), s2(0xE0000, due), fine}, ErroreFileScarico::Sovrapposto,
         2},
        {"S1 records overlapping", quattro, {buona, s1(0x4000, due), s1(0x4001, due), fine},
         ErroreFileScarico::Sovrapposto, 3},
        {"S1 records with a gap", quattro, {buona, s1(0x4000, due), s1(0x4004, due), fine}, ErroreFileScarico::Buco, 3},
        {"software", software, {"514B53", sw(0xF0000, due), sw(0xF0002, due)}, ErroreFileScarico::Nessuno, 0},
        {"software anywhere in its range", software, {"514B53", sw(0xF0800, due)}, ErroreFileScarico::Nessuno, 0},
        {"software header only", software, {"514B53"}, ErroreFileScarico::Vuoto, 0},
        {"software not hex", software, {"514B53", "00G1"}, ErroreFileScarico::RigaNonValida, 2},
        {"software odd line", software, {"514B53", sw(0xF0000, due) + "1"}, ErroreFileScarico::RigaNonValida, 2},
        {"software line not a record", software, {"514B53", "0011AA"}, ErroreFileScarico::RigaNonValida, 2},
        {"software bad checksum", software, {"514B53", sw(0xF0000, due).chopped(1) + "0"},
         ErroreFileScarico::RigaNonValida, 2},
        {"software record of another type", software, {"514B53", QStringLiteral("01") + sw(0xF0000, due).mid(2)},
         ErroreFileScarico::TipoNonAmmesso, 2},
        {"software line too long", software, {"H", sw(0xF0000, QByteArray(121, 'a'))}, ErroreFileScarico::RigaNonValida,
         2},
        {"software longest line", software, {"H", sw(0xF0000, QByteArray(120, 'a'))}, ErroreFileScarico::Nessuno, 0},
        {"software with a gap", software, {"H", sw(0xF0000, due), sw(0xF0003, due)}, ErroreFileScarico::Buco, 3},
        {"software out of its range", software, {"H", sw(0xE0000, due)}, ErroreFileScarico::FuoriIntervallo, 2},
        {"loader", caricatore, {"anything", buona, fine}, ErroreFileScarico::Nessuno, 0},
        {"loader damaged", caricatore, {"H", buona, "S2", fine}, ErroreFileScarico::RigaNonValida, 3},
        {"loader without its end", caricatore, {"H", buona}, ErroreFileScarico::FineMancante, 0},
        {"loader not from its start", caricatore, {"H", s2(0xE0010, due), fine}, ErroreFileScarico::Buco, 2},
        {"loader with S1 records", caricatore, {"H", buona, s1(0x4000, due), fine}, ErroreFileScarico::TipoNonAmmesso,
         3},
    };
    Cartella c;
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        const auto e = PreparoFileScarico(c.scrivo("F.TXT", k.righe), k.regole);
        EXPECT_EQ(e.errore, k.errore);
        EXPECT_EQ(e.riga, k.riga);
        // A file is handed back exactly when there is no error, so a caller cannot get lines
        // together with a complaint.
        EXPECT_EQ(e.file.has_value(), k.errore == ErroreFileScarico::Nessuno);
        if (e.file) {
            EXPECT_EQ(e.file->righe, k.righe);
        }
    }
    // A file that does not exist has its own error, distinct from one that is present but empty.
    EXPECT_EQ(PreparoFileScarico(c.percorso("MANCA"), quattro).errore, ErroreFileScarico::Mancante);
}

// The rules of the processes: a map is the whole map image from 0xE0000, the
// software lies after it up to the end of the erase, the loader in its range.
TEST(FileScarico, LeRegoleDeiProcessi)
{
    Cartella c;
    auto esito = [&](const QStringList& r, const RegoleScarico& g) { return PreparoFileScarico(c.scrivo("F", r), g).errore; };
    // The argument false leaves out the end record and, in the rules, forbids it. The two must
    // agree: an end record under the rules without one is an inadmissible type, and its absence
    // under the default rules is a missing end.
    const QStringList mappa = test::RigheMappaIntera();
    EXPECT_EQ(esito(mappa, RegoleMappa()), ErroreFileScarico::Nessuno);
    EXPECT_EQ(esito(test::RigheMappaIntera(false), RegoleMappa(false)), ErroreFileScarico::Nessuno);
    EXPECT_EQ(esito(mappa, RegoleMappa(false)), ErroreFileScarico::TipoNonAmmesso);
    EXPECT_EQ(esito(test::RigheMappaIntera(false), RegoleMappa()), ErroreFileScarico::FineMancante);
    // Takes out the last line before the end record and puts the end record back, so the file is
    // well formed and only its data stops short.
    EXPECT_EQ(esito(mappa.mid(0, mappa.size() - 2) << mappa.back(), RegoleMappa()), ErroreFileScarico::Incompleto);
    // the sample maps and the user maps the program writes are whole
    for (const char* f : {"VTR_MAPS/LPG/SAMPLE_BRAND/SAMPLE_MODEL/41260001/SAMPLE_QKS.FFG",
                          "VTR_MAPS/LPG/SAMPLE_BRAND/SAMPLE_MODEL/41207001/SAMPLE_MY07.F3K",
                          "START_MAPS/LPG/41260001/STANDARD/START.FFG", "START_MAPS/LPG/41207001/STANDARD/START.F3K"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(PreparoFileScarico(fs::path(std::getenv("GASECU_DATA_DIR")) / f, RegoleMappa()).errore,
                  ErroreFileScarico::Nessuno);
    }
    for (const char* f : {"SOFTWARE/QKS01012001.HEX", "SOFTWARE/C3MY7013001.HEX"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(PreparoFileScarico(fs::path(std::getenv("GASECU_DATA_DIR")) / f, RegoleSoftware()).errore,
                  ErroreFileScarico::Nessuno);
    }
    for (const char* f : {"CARICATORE/KER-QKS0013.S19", "CARICATORE/KERMY070013.S19"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(PreparoFileScarico(fs::path(std::getenv("GASECU_DATA_DIR")) / f, RegoleCaricatore()).errore,
                  ErroreFileScarico::Nessuno);
    }
    const QString sw = QStringLiteral("00") + s2(0xE1F3E, QByteArray(2, 'a')).mid(2);
    EXPECT_EQ(esito({"H", sw}, RegoleSoftware()), ErroreFileScarico::FuoriIntervallo) << "software over the map";
    // Four bytes from E7FFE run to E8001, so this record crosses E8000.
    EXPECT_EQ(esito({"H", s2(0xE7FFE, QByteArray(4, 'a')), "S804000000FB"}, RegoleCaricatore()),
              ErroreFileScarico::FuoriIntervallo);
}

TEST(FileScarico, FineRigaDiUnoODueCaratteri)
{
    Cartella c;
    // One data byte at F0000 and one at F0001, so the two records join without a gap.
    const QString a = QStringLiteral("00") + s2(0xF0000, QByteArray(1, 'a')).mid(2);
    const QString b = QStringLiteral("00") + s2(0xF0001, QByteArray(1, 'b')).mid(2);
    for (const char* fine : {"\r\n", "\n", "\r"}) {
        const auto e = PreparoFileScarico(c.scrivo("F.TXT", {"H", a, b}, fine), RegoleSoftware());
        // Fatal on purpose, as the lines below dereference the optional.
        ASSERT_TRUE(e.file);
        EXPECT_EQ(e.file->righe, QStringList({"H", a, b}));
        // The length counts the file as stored, line endings included, while the lines themselves
        // come without them. The header has 1 character and each record 14, so the total is 29 + 6
        // = 35 with two-character endings and 29 + 3 = 32 with one.
        EXPECT_EQ(e.file->lunghezza, 1 + a.size() + b.size() + 3 * qsizetype(std::strlen(fine)));
    }
}
