// The identification page's rows from an identification: texts, the parts of
// the codes, the counters' format and which boxes show a missing value.
#include "mapfiles/map_image.h"
#include "pages/ecuinfo/info_rows.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

namespace gasecu::test {
namespace {

// Feeds hand-built identifications to CalcoloVideataInfo and compares the texts and red flags it
// returns, then reads calibration marks from map images written to a temporary directory. Completa
// and Tipo give a filled starting point; the missing-value cases blank a few fields of a fresh
// copy, so any change in the result comes from those fields alone. Rows and number boxes are
// checked by position, so reordering them means changing the expected arrays and the row lists
// together. The map test rewrites one file step by step, and each reading depends on the write
// just before it.
IdentificazioneCentralinaT Completa()
{
    IdentificazioneCentralinaT id;
    id.CodiceCentralina = CampoFisso("41270001", 14);
    id.CodiceCaricatore = "LDR00000012";
    id.CodiceSoftware = "QKA01012001";
    id.VersioneBeta = "B1    ";
    id.NumeroIdentificazione1 = "00000001";
    id.NumeroIdentificazione2 = "00002";
    id.CodiceTester = "VTRSTD3.06";
    id.DataProgrammazione = "15/03/2026";
    id.SecondaData = "01/04/2026";
    id.NumeroSerie = "SN000000001";
    id.SuffissoSerie = "A001";
    id.CodiceAggiuntivo = "AB   ";
    id.CodiceMicro = "0A1F";
    id.ContatoreMinuti1 = 1500;
    id.ContatoreMinuti2 = 0;
    id.Contatore3 = 3;
    id.Contatore4 = 4;
    id.CodiceCaricatoreTap = "TLD00000007";
    id.VersioneBetaCaricatoreTap = "B0001";
    id.CodiceSoftwareTap = "QKAT1012001";
    id.VersioneBetaSoftwareTap = "B02  ";
    return id;
}

// A cilindri of -1 stands for a missing count, which leaves row 2 empty and red.
ConfigurazioneCentralinaT Tipo(const char* tipo, int cilindri)
{
    ConfigurazioneCentralinaT c;
    c.TipoCentralina = tipo;
    c.NumeroCilindri = std::int16_t(cilindri);
    return c;
}

// Codes are cut by position: CodiceSoftware QKA01012001 gives QKA01 to row 4, then 012 and 001 to
// boxes 1 and 2. CodiceCaricatore LDR00000012 is cut after seven characters instead, which leaves
// 0012 for box 0.
TEST(RigheInfo, AFullIdentificationFillsEveryBoxInWhite)
{
    const VideataInfo v = CalcoloVideataInfo(Completa(), Tipo("QKA", 4));
    // Row 5 takes NumeroIdentificazione2 and row 6 NumeroIdentificazione1, the reverse of their
    // numbering. Row 14 is days-hours:minutes: 1500 minutes are 1440 + 60, so 1-01:00. A counter
    // of 0 is a real value and stays white.
    const char* attesi[RigheInfo] = {"41270001      ", "QKA",        "4",          "LDR0000",     "QKA01",
                                     "00002",          "00000001",   "",           "15/03/2026",  "01/04/2026",
                                     "VTRSTD3.06",     "SN000000001", "A001",      "AB   ",       "1-01:00",
                                     "0-00:00",        "3/4",        "TLD00",      "QKAT1"};
    for (int i = 0; i < RigheInfo; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.InfVis[std::size_t(i)].testo, QString::fromLatin1(attesi[i]));
        EXPECT_EQ(v.InfVis[std::size_t(i)].rossa, i == 7) << "only the reserved field is empty";
    }
    // The Tap codes interleave: boxes 3 and 5 come from CodiceCaricatoreTap, boxes 4 and 6 from
    // CodiceSoftwareTap.
    const char* numeri[CaselleNumeri] = {"0012", "012", "001", "000", "012", "007", "001"};
    for (int i = 0; i < CaselleNumeri; ++i) {
        EXPECT_EQ(v.NumVis[std::size_t(i)].testo, QString::fromLatin1(numeri[i])) << i;
        EXPECT_FALSE(v.NumVis[std::size_t(i)].rossa) << i;
    }
    // The padding of VersioneBeta is kept, while VersioneBetaSoftwareTap loses its trailing
    // blanks.
    EXPECT_EQ(v.VerBeta, "B1    ");
    EXPECT_EQ(v.lblBetaCarTap, "B0001");
    EXPECT_EQ(v.lblBetaSWTap, "B02");
    EXPECT_EQ(v.LblMicro, "0A1F");
}

TEST(RigheInfo, MissingValuesAreEmptyAndRed)
{
    struct Caso {
        const char* nome;
        std::function<void(IdentificazioneCentralinaT&, ConfigurazioneCentralinaT&)> cambio;
        // The lists are exhaustive: a row or box that turns red without being listed fails the
        // case too.
        std::vector<int> rosse; // rows
        std::vector<int> numeriRossi;
    };
    // Text made only of 0xFF characters counts as missing just as blanks do, whatever its length.
    const QString ff(10, QChar(0xFF));
    const Caso casi[] = {
        {"reply too short for the minute counters",
         [](auto& id, auto&) { id.ContatoreMinuti1 = id.ContatoreMinuti2 = id.Contatore3 = id.Contatore4 = -1; },
         {14, 15, 16}, {}},
        {"one event counter missing", [](auto& id, auto&) { id.Contatore4 = -1; }, {16}, {}},
        {"no type, no cylinders", [](auto&, auto& c) { c.TipoCentralina.clear(), c.NumeroCilindri = -1; }, {1, 2}, {}},
        {"software never written", [](auto& id, auto&) { id.CodiceSoftware = QString(11, QChar(0xFF)); }, {4}, {1, 2}},
        {"software blank", [](auto& id, auto&) { id.CodiceSoftware = QString(11, ' '); }, {4}, {1, 2}},
        {"dates never written", [ff](auto& id, auto&) { id.DataProgrammazione = ff, id.SecondaData = "  "; }, {8, 9}, {}},
        {"no second unit",
         [](auto& id, auto&) { id.CodiceCaricatoreTap = id.CodiceSoftwareTap = QString(11, ' '); },
         {17, 18}, {3, 4, 5, 6}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        auto id = Completa();
        auto cfg = Tipo("QKA", 4);
        c.cambio(id, cfg);
        const VideataInfo v = CalcoloVideataInfo(id, cfg);
        for (int i = 0; i < RigheInfo; ++i) {
            // Row 7 is red even for the full identification, so it says nothing about the case.
            if (i == 7)
                continue;
            const bool rossa = std::count(c.rosse.begin(), c.rosse.end(), i) > 0;
            EXPECT_EQ(v.InfVis[std::size_t(i)].rossa, rossa) << "row " << i;
        }
        for (int i = 0; i < CaselleNumeri; ++i) {
            const bool rossa = std::count(c.numeriRossi.begin(), c.numeriRossi.end(), i) > 0;
            EXPECT_EQ(v.NumVis[std::size_t(i)].rossa, rossa) << "box " << i;
        }
    }
    // The loop above compares only the colours; this part checks that the text goes too.
    // Contatore4 is still 4 here, yet row 16 must be empty, because the pair is shown whole or not
    // at all.
    auto id = Completa();
    id.ContatoreMinuti1 = -1;
    id.Contatore3 = -1;
    id.CodiceSoftwareTap = QString(11, ' ');
    const VideataInfo v = CalcoloVideataInfo(id, Tipo("QKS", -1));
    EXPECT_EQ(v.InfVis[14].testo, "");
    EXPECT_EQ(v.InfVis[16].testo, "");
    EXPECT_EQ(v.InfVis[2].testo, "");
    EXPECT_EQ(v.InfVis[18].testo, "");
    EXPECT_EQ(v.NumVis[4].testo, "");
    EXPECT_EQ(v.NumVis[6].testo, "");
}

TEST(RigheInfo, CalibrationMarkIsTheLastTwoDigitsOfRecord16)
{
    QTemporaryDir d;
    const std::filesystem::path f = d.filePath("OWLMAPPA.TMP").toStdString();
    EXPECT_EQ(LeggoTipoDaFileMappa(f), "") << "no map read";
    struct Caso {
        long long valore;
        const char* marca;
    };
    // The mark has no leading zero (7 gives 7) and no sign. -12 is stored as 65524, whose last two
    // digits would be 24, so expecting 12 proves that the word is taken as signed.
    for (const Caso c : {Caso{123, "23"}, Caso{7, "7"}, Caso{-12, "12"}, Caso{0, "0"}}) {
        std::vector<std::uint16_t> parole(40, 0);
        parole[15] = std::uint16_t(c.valore);
        {
            // The inner block closes the stream, so the bytes are in the file before it is read
            // back.
            std::ofstream o(f, std::ios::binary | std::ios::trunc);
            const QByteArray img = CreoImmagineMappa(parole);
            o.write(img.constData(), img.size());
        }
        EXPECT_EQ(LeggoTipoDaFileMappa(f), c.marca) << c.valore;
    }
    // a record that is not a whole number, or a file too short for record 16
    QByteArray img = CreoImmagineMappa(std::vector<std::uint16_t>(40, 5));
    // Records are 8 bytes long, so the sixteenth starts at byte 120. Digits around a letter must
    // give no mark at all, not the 12 before it or the 56 at its end.
    img.replace(15 * 8, 6, "12A456");
    {
        std::ofstream o(f, std::ios::binary | std::ios::trunc);
        o.write(img.constData(), img.size());
    }
    EXPECT_EQ(LeggoTipoDaFileMappa(f), "");
    {
        // Ten records take 80 bytes, so the file ends before byte 120.
        const QByteArray corto = CreoImmagineMappa(std::vector<std::uint16_t>(10, 5));
        std::ofstream o(f, std::ios::binary | std::ios::trunc);
        o.write(corto.constData(), corto.size());
    }
    EXPECT_EQ(LeggoTipoDaFileMappa(f), "");
}

} // namespace
} // namespace gasecu::test
