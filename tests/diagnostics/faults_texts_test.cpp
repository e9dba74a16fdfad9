/*
 * Checks the functions that turn raw fault bytes into what the page shows: the code text, the
 * type, state and colour, the description, the context lines and the stored-fault list. No ECU or
 * link is involved; each case passes bytes or a status straight to one function. Tests on the
 * fixture read a small language file written for them, in which most values are short tags, so a
 * wrong key shows at once in the result. The last test reads the shipped files instead and checks
 * that the keys it lists have a text in three languages. Folder, language and configuration are
 * global, so they are put back after use.
 */
#include "diagnostics/faults_context.h"
#include "diagnostics/faults_texts.h"
#include "ident/configuration.h"
#include "shell/conversions.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

namespace gasecu::test {
namespace {

// A fault-text file whose texts name their keys, so each case shows which key was chosen.
struct TestiProva : ::testing::Test {
    QTemporaryDir cartella;
    void SetUp() override
    {
        // The text reader finds its file from this folder and the current language, so PROVA with
        // .DFG leads to the file written below.
        CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
        LinguaCorrente = QStringLiteral("PROVA");
        QFile f(cartella.filePath(QStringLiteral("PROVA.DFG")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The descriptions hold the edge cases: a lower-case xxx, spaces around a line, a missing
        // DESCRIZIONE2_3 before a fourth line, and a blank first line with text after it.
        f.write("[ERRORE_DISPOSITIVO]\nERRORE_0=E0\nERRORE_1=E1\nERRORE_2=E2\nERRORE_3=E3\n"
                "STATO_0=S0\nSTATO_1=S1\nSTATO_2=S2\nSTATO_3=S3\nSTATO_9=S9\nSTATO_NESSUNO=SN\n"
                "[Diagnostica]\nCONTESTO.0=C0\nCONTESTO.1=C1\nCONTESTO.4=C4\nCONTESTO.5=C5\nCONTESTO.6=C6\n"
                "CONTESTO.7=C7\nCONTESTO.8=C8\nCONTESTO.9=C9\nCONTESTO.10=C10\n"
                "MISURA.0=rpm\nMISURA.3=gradi\nMISURA.4=ms\nMISURA.5=s\n"
                "ALIMENTAZIONE.0=A0\nALIMENTAZIONE.1=A1\nALIMENTAZIONE.2=A2\nALIMENTAZIONE.3=A3\n"
                "[P1700]\nNOME=Level sensor\nDESCRIZIONE2_1=First line\nDESCRIZIONE2_2=  check the xxx wiring  \n"
                "DESCRIZIONE2_4=after the gap\nDESCRIZIONE1_1=   \nDESCRIZIONE1_2=hidden behind a blank line\n"
                "DESCRIZIONE0_1=Family zero\n");
        f.close();
        // Cleared first so nothing from an earlier test remains; the product name is then what has
        // to replace xxx.
        ConfigurazioneCentralina = {};
        ConfigurazioneCentralina.DescrizioneProdotto = QStringLiteral("Gas ECU");
    }
    void TearDown() override
    {
        CartellaProgramma.clear();
        LinguaCorrente.clear();
        ConfigurazioneCentralina = {};
    }
};

TEST(CodiceErrore, TestoDaiDueByte)
{
    // The top two bits choose P, C, B or U, the next two give the first digit, and the rest are
    // three hex digits. For 0xC1 0x00 the bits 11 give U, 00 give 0 and the remainder is 100:
    // U0100. With 0xFF 0xFF the digit reaches its highest value, 3.
    const struct {
        std::uint8_t alto, basso;
        const char* testo;
    } casi[] = {
        {0x01, 0x23, "P0123"}, {0xC1, 0x00, "U0100"}, {0x41, 0x5A, "C015A"},
        {0x80, 0x0F, "B000F"}, {0xFF, 0xFF, "U3FFF"}, {0x00, 0x00, "P0000"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(TestoCodiceErrore(c.alto, c.basso), QString::fromLatin1(c.testo)) << c.testo;
}

TEST(CodiceErrore, OgniCodiceTornaAiSuoiDueByte)
{
    // Goes through all 65,536 values, so no two codes can share a text. ASSERT stops at the first
    // mismatch instead of reporting thousands.
    for (int v = 0; v <= 0xFFFF; ++v)
        ASSERT_EQ(CodificoCodiceErrore(TestoCodiceErrore(std::uint8_t(v >> 8), std::uint8_t(v & 0xFF))), v) << v;
}

TEST_F(TestiProva, StatoDaTipoStatoEColore)
{
    constexpr std::uint32_t bianco = 0xFFFFFF, giallo = 0x00FFFF, rosso = 0x0000FF;
    // In these cases the lowest bit set in the low half gives the type, with type 0 when none is
    // set: 0x24 has bit 2, so E2, and 0xF6 has bit 1, so E1. The high half works the same way for
    // the state, but 0x60, bits 5 and 6 together, gives S9. No bit there gives SN. S1 is yellow,
    // S9 red and the others white.
    const struct {
        std::uint8_t stato;
        const char* tipo;
        const char* testoStato;
        std::uint32_t colore;
    } casi[] = {
        {0x24, "E2", "S1", giallo}, {0x60, "E0", "S9", rosso}, {0x30, "E0", "S0", bianco},
        {0x08, "E3", "SN", bianco}, {0x40, "E0", "S2", bianco}, {0x80, "E0", "S3", bianco},
        {0x03, "E0", "SN", bianco}, {0x02, "E1", "SN", bianco}, {0xF6, "E1", "S0", bianco},
    };
    for (const auto& c : casi) {
        const TestiErrore t = PrendoTestiErrore({QStringLiteral("P1700"), c.stato});
        EXPECT_EQ(t.Nome, QStringLiteral("Level sensor"));
        EXPECT_EQ(t.TipoErrore, QString::fromLatin1(c.tipo)) << int(c.stato);
        EXPECT_EQ(t.TestoStato, QString::fromLatin1(c.testoStato)) << int(c.stato);
        EXPECT_EQ(t.ColoreStato, c.colore) << int(c.stato);
        EXPECT_EQ(t.ColoreTestoStato, 0x000000u);
    }
    // A code the file does not know: no name, the common texts as usual.
    const TestiErrore ignoto = PrendoTestiErrore({QStringLiteral("P0999"), 0x24});
    EXPECT_EQ(ignoto.Nome, QString());
    EXPECT_EQ(ignoto.TipoErrore, QStringLiteral("E2"));
}

TEST_F(TestiProva, DescrizioneFinoAllaPrimaRigaVuota)
{
    // The type from the status chooses the key family, and reading stops at the first missing or
    // blank line. Status 0x04 therefore gives two trimmed lines and never reaches DESCRIZIONE2_4,
    // while 0x02 gives nothing although DESCRIZIONE1_2 has text. Status 0x08 and the unknown code
    // have no lines at all.
    const struct {
        const char* codice;
        std::uint8_t stato;
        const char* atteso;
    } casi[] = {
        {"P1700", 0x04, "First line\r\ncheck the Gas ECU wiring\r\n"},
        {"P1700", 0x00, "Family zero\r\n"},
        {"P1700", 0x02, ""},
        {"P1700", 0x08, ""},
        {"P0999", 0x04, ""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(PrendoDescrizioneErrore(QString::fromLatin1(c.codice), c.stato), QString::fromLatin1(c.atteso))
            << c.codice << " " << int(c.stato);
}

TEST_F(TestiProva, ContestoDelleOttoRighe)
{
    // The code is in the third and fourth bytes and the status in the fifth; the context values
    // start at the sixth.
    const Bytes risposta{0x57, 0x01, 0x01, 0x23, 0x04, 0x10, 0x20, 0x00, 0x00, 0x45, 0x3C, 0x50, 0x64, 0x07};
    const struct {
        const char* nome;
        Bytes dati;
        // Affects the first line alone: 0x10 is 16, shown as 16 x 20 = 320 on the low scale and 16
        // x 128 = 2048 on the high one.
        bool scalaAlta;
        // The ECU type changes a label and not a value: C31MY07 takes CONTESTO.10 where QKS takes
        // CONTESTO.7.
        const char* tipo;
        const char* atteso;
    } casi[] = {
        {"low scale", risposta, false, "QKS",
         "C0 [rpm] : 320\r\nC1 [rpm] : 320\r\nC7 [gradi] : -35\r\nC4 [s] : 1800\r\nC5 [ms] : 20.48\r\nC6 [ms] : 25.60\r\nC8 : A1\r\nC9 : 7"},
        {"high scale", risposta, true, "QKS",
         "C0 [rpm] : 2048\r\nC1 [rpm] : 320\r\nC7 [gradi] : -35\r\nC4 [s] : 1800\r\nC5 [ms] : 20.48\r\nC6 [ms] : 25.60\r\nC8 : A1\r\nC9 : 7"},
        {"C31MY07 label", risposta, false, "C31MY07",
         "C0 [rpm] : 320\r\nC1 [rpm] : 320\r\nC10 [gradi] : -35\r\nC4 [s] : 1800\r\nC5 [ms] : 20.48\r\nC6 [ms] : 25.60\r\nC8 : A1\r\nC9 : 7"},
        {"d10 all clear", {0x57, 0, 0x01, 0x23, 0x04, 0, 0, 0, 0, 0x00}, false, "QKS",
         "C0 [rpm] : 0\r\nC1 [rpm] : 0\r\nC7 [gradi] : -50\r\nC4 [s] : 0\r\nC5 [ms] : 0.00\r\nC6 [ms] : 0.00\r\nC8 : A0\r\nC9 : 0"},
        {"d10 all set", {0x57, 0, 0x01, 0x23, 0x04, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, "QKS",
         "C0 [rpm] : 5100\r\nC1 [rpm] : 2550\r\nC7 [gradi] : 139\r\nC4 [s] : 7650\r\nC5 [ms] : 65.28\r\nC6 [ms] : 65.28\r\nC8 : A3\r\nC9 : 255"},
        {"reply cut after the status", {0x57, 0x00, 0xC1, 0x00, 0x20}, false, "QKS",
         "C0 [rpm] : 0\r\nC1 [rpm] : 0\r\nC7 [gradi] : -50\r\nC4 [s] : 0\r\nC5 [ms] : 0.00\r\nC6 [ms] : 0.00\r\nC8 : A0\r\nC9 : 0"},
    };
    // The extreme cases fix the ranges: with every bit set, the low six bits of d10 give 63 x 3 -
    // 50 = 139. Bytes absent from a short reply read as zero, so the cut one gives the same lines
    // as zeros, including -50.
    for (const auto& c : casi) {
        const ContestoErrore x = DecodificoContesto(c.dati, c.scalaAlta, QString::fromLatin1(c.tipo));
        EXPECT_EQ(x.Testo, QString::fromUtf8(c.atteso)) << c.nome;
    }
    const ContestoErrore x = DecodificoContesto(risposta, false, QStringLiteral("QKS"));
    EXPECT_EQ(x.Codice, QStringLiteral("P0123"));
    EXPECT_EQ(x.Stato, 0x04);
    // Even a reply of one byte is accepted; the absent code bytes read as zero and give P0000.
    EXPECT_EQ(DecodificoContesto(Bytes{0x57}, false, QString()).Codice, QStringLiteral("P0000"));
}

TEST(ListaErroriLetta, SoloTriplettiCompleti)
{
    // The announced count is independent of the triplets really added, and avanzo appends loose
    // bytes that form an incomplete triplet. The first code byte grows with i / 256 so that codes
    // would stay distinct past 256.
    auto risposta = [](int annunciati, int tripletti, int avanzo = 0) {
        Bytes r{0x58, std::uint8_t(annunciati)};
        for (int i = 0; i < tripletti; ++i) {
            r.push_back(std::uint8_t(0x01 + i / 256));
            r.push_back(std::uint8_t(i));
            r.push_back(0x24);
        }
        r.insert(r.end(), std::size_t(avanzo), 0x07);
        return r;
    };
    // The rows kept are the smallest of the announced count, the complete triplets and 51, while
    // annunciati keeps the number from the reply. So 5 announced with 2 carried gives 2 rows, and
    // 60 of both gives 51.
    const struct {
        const char* nome;
        Bytes dati;
        int annunciati;
        std::size_t righe;
    } casi[] = {
        {"three codes", risposta(3, 3), 3, 3},
        {"five announced, two carried", risposta(5, 2), 5, 2},
        {"a triplet cut short", risposta(2, 1, 2), 2, 1},
        {"more triplets than announced", risposta(2, 3), 2, 2},
        {"none", risposta(0, 0), 0, 0},
        {"no count byte", Bytes{0x58}, 0, 0},
        {"more than 51", risposta(60, 60), 60, 51},
    };
    for (const auto& c : casi) {
        const ListaLetta l = DecodificoListaErrori(c.dati);
        EXPECT_EQ(l.annunciati, c.annunciati) << c.nome;
        EXPECT_EQ(l.errori.size(), c.righe) << c.nome;
    }
    const ListaLetta l = DecodificoListaErrori({0x58, 0x02, 0x01, 0x23, 0x24, 0xC1, 0x00, 0x60});
    ASSERT_EQ(l.errori.size(), 2u);
    EXPECT_EQ(l.errori[0].Codice, QStringLiteral("P0123"));
    EXPECT_EQ(l.errori[0].Stato, 0x24);
    EXPECT_EQ(l.errori[1].Codice, QStringLiteral("U0100"));
    EXPECT_EQ(l.errori[1].Stato, 0x60);
}

// The texts the fault-code page and its reports ask of the fault-text file.
TEST(TestiErroreSpediti, OgniChiaveInOgniLingua)
{
    QStringList diagnostica{"CAPTION", "LABDIA.0", "SEGNALAZIONE1.3", "SEGNALAZIONE1.6", "SEGNALAZIONE1.7",
                            "REPORT_SCRITTO", "CSV_SCRITTO", "INTERVENTO.CAPTION", "CONTESTOASSOCIATO.CAPTION", "MISURA.0", "MISURA.3", "MISURA.4"};
    for (int i = 0; i < 4; ++i)
        diagnostica << QStringLiteral("MAPPAERRORI.%1").arg(i) << QStringLiteral("ALIMENTAZIONE.%1").arg(i);
    for (int i : {0, 1, 4, 5, 6, 7, 8, 9, 10})
        diagnostica << QStringLiteral("CONTESTO.%1").arg(i);
    const QStringList dispositivo{"ERRORE_0", "ERRORE_1", "ERRORE_2", "ERRORE_3",
                                  "STATO_0",  "STATO_1",  "STATO_2",  "STATO_3", "STATO_9"};
    // Read in place from the shipped data, not from a copy, since nothing is written.
    CartellaProgramma = std::filesystem::path(std::getenv("GASECU_DATA_DIR"));
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        LinguaCorrente = QString::fromLatin1(lingua);
        // EXPECT lets the loops go on after a failure, so one run names every listed key that
        // lacks a text, with its language.
        for (const QString& k : diagnostica)
            EXPECT_FALSE(LeggoTestoLingua(QStringLiteral("Diagnostica"), k, QStringLiteral(".DFG")).isEmpty())
                << lingua << ".DFG lacks [Diagnostica] " << k.toStdString();
        for (const QString& k : dispositivo)
            EXPECT_FALSE(LeggoTestoLingua(QStringLiteral("ERRORE_DISPOSITIVO"), k, QStringLiteral(".DFG")).isEmpty())
                << lingua << ".DFG lacks [ERRORE_DISPOSITIVO] " << k.toStdString();
    }
    // This test has no fixture to clean up after it, so it clears the global folder and language
    // itself.
    CartellaProgramma.clear();
    LinguaCorrente.clear();
}

} // namespace
} // namespace gasecu::test
