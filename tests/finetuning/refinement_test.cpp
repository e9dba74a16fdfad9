// The refinement's point records, point files and point rules.
#include "pages/finetuning/refinement.h"
#include "pages/finetuning/gas_model.h"
#include "pages/finetuning/idle_calibration.h"
#include "shell/editions.h"
#include "platform/files.h"
#include "shell/program.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gasecu {
namespace {

// Checks how refinement points are written as text, read back, collected into files, classified by
// fuel and drawn, and which idle models are accepted. A point is one 22-byte record of two
// ten-character fields and a line end, and the file tests count on that fixed size.
// SeparatoreDecimale is a global that decides how records are written, so this fixture puts the
// point back after the test that changes it.
class Separatore : public ::testing::Test {
protected:
    void TearDown() override { SeparatoreDecimale = '.'; }
};

TEST_F(Separatore, UnPuntoSiLeggeUgualeConEntrambiISeparatori)
{
    for (char sep : {'.', ','}) {
        SeparatoreDecimale = sep;
        const QByteArray r = RecordPuntoAff(1013.25, -0.5);
        EXPECT_EQ(r, sep == '.' ? QByteArray("  1013.250    -0.500\r\n") : QByteArray("  1013,250    -0,500\r\n"));
        const auto punti = LeggoPuntiAff(r);
        ASSERT_TRUE(punti);
        ASSERT_EQ(punti->size(), 1u);
        EXPECT_DOUBLE_EQ(punti->at(0).first, 1013.25);
        EXPECT_DOUBLE_EQ(punti->at(0).second, -0.5);
    }
    SeparatoreDecimale = '.';
    EXPECT_EQ(RecordPuntoAff(1234567.0, 0).left(10), QByteArray("1234567.00")) << "a decimal goes, never a digit";
    // one too large for its field is a mark, and no point when read back
    const QByteArray grande = RecordPuntoAff(1e12, 2);
    EXPECT_EQ(grande.left(10), QByteArray("##########"));
    // The oversized point is dropped alone, and the record after it still reads.
    EXPECT_EQ(LeggoPuntiAff(grande + RecordPuntoAff(3, 4))->size(), 1u);
}

TEST(FilePunti, UnRecordParzialeNonSiLeggeUnFileGuastoSiRifiuta)
{
    QByteArray dati = RecordPuntoAff(1, 2) + RecordPuntoAff(3, 4) + "x";
    ASSERT_EQ(dati.size(), 45);
    EXPECT_EQ(LeggoPuntiAff(dati)->size(), 2u);
    // Byte 21 is the line feed that ends the first record. Losing it rejects the whole file, while
    // the stray 45th byte was just ignored.
    dati[21] = 'z';
    EXPECT_FALSE(LeggoPuntiAff(dati)) << "a line without its end is not a point file";
}

TEST(FilePunti, MilleDuecentoPuntiDiGasInTreScritture)
{
    QTemporaryDir d;
    const auto file = std::filesystem::path(d.path().toStdString()) / "PUNTIAFF.TXT";
    ListaPuntiAff lista;
    int scritture = 0;
    for (int i = 0; i < 1200; ++i) {
        lista.aggiungo({300 + i, 2.5});
        // The list reports full at 501 points, and a save empties it, back to pendenti = -1. Saves
        // append, so 501 + 501 + 198 points end up as 1200 * 22 = 26400 bytes.
        if (lista.piena()) {
            ASSERT_TRUE(SalvoPuntiAff(lista, file));
            ++scritture;
        }
    }
    ASSERT_TRUE(SalvoPuntiAff(lista, file));
    EXPECT_EQ(scritture + 1, 3) << "after points 501 and 1002, the rest at the end";
    const auto dati = readFileWhole(file);
    ASSERT_TRUE(dati);
    EXPECT_EQ(dati->size(), 1200 * 22);
    const auto punti = LeggoPuntiAff(*dati);
    ASSERT_TRUE(punti);
    EXPECT_EQ(punti->back().first, 1499);
    EXPECT_EQ(lista.pendenti, -1);
}

TEST(FilePunti, LaCopiaSaltaUnaSorgenteVuota)
{
    QTemporaryDir d;
    const std::filesystem::path c(d.path().toStdString());
    ASSERT_TRUE(writeFileWhole(c / "A", ""));
    // An empty source counts as success, yet no target is made.
    EXPECT_TRUE(CopioFilePunti(c / "A", c / "B"));
    EXPECT_FALSE(std::filesystem::exists(c / "B"));
    ASSERT_TRUE(writeFileWhole(c / "A", RecordPuntoAff(1, 1)));
    EXPECT_TRUE(CopioFilePunti(c / "A", c / "B"));
    EXPECT_EQ(readFileWhole(c / "B").value(), RecordPuntoAff(1, 1));
}

TEST(PuntiVivi, LoStatoDellAlimentazioneDecideIlTipo)
{
    struct Caso {
        double stato;
        TipoPunto tipo;
    };
    for (const Caso c : {Caso{21, TipoPunto::Benzina}, {0, TipoPunto::Benzina}, {22, TipoPunto::Nessuno},
                         {191, TipoPunto::Nessuno}, {192, TipoPunto::Gas}}) {
        const PuntoVivo p = ClassificoPunto(std::nullopt, 2.5, 350, c.stato, 1.2, -0.5);
        EXPECT_EQ(p.tipo, c.tipo) << c.stato;
    }
    const PuntoVivo q = ClassificoPunto(2.9, 2.5, 350, 200, 1.2, -0.5);
    // When the first reading is present, the model is inverted to place it: (2.9 + 0.5) / 1.2 is
    // about 2.833, which replaces the 2.5.
    EXPECT_DOUBLE_EQ(q.punto.second, (2.9 + 0.5) / 1.2) << "QB seen through the model";
    EXPECT_EQ(ClassificoPunto(std::nullopt, std::nullopt, 350, 200, 1, 0).tipo, TipoPunto::Nessuno);
    EXPECT_EQ(ClassificoPunto(std::nullopt, 2.5, std::nullopt, 200, 1, 0).tipo, TipoPunto::Nessuno);
}

TEST(PuntiVivi, UnPuntoDiGasNegativoSiDisegnaAZero)
{
    // For a pair {r, k} the value is (t + r) / k - r. Here (0.1 - 10) / 0.98 + 10 is about -0.102,
    // which is cut to 0.
    EXPECT_DOUBLE_EQ(ValoreGasAff(0.1, {-10, 0.98}), 0);
    EXPECT_NEAR(ValoreGasAff(2.5, {-0.5 / 1.2, 0.98}), (2.5 - 0.5 / 1.2) / 0.98 + 0.5 / 1.2, 1e-12);
    // with the model unchanged since the start the replot gives what the live point showed
    const double m = 1.2, q = -0.5, k = 0.98;
    EXPECT_NEAR(*ValoreGasRidisegno(2.5, m, q, k, m, q), ValoreGasAff(2.5, {q / m, k}), 1e-12);
    EXPECT_FALSE(ValoreGasRidisegno(2.5, m, q, k, 0, q));
}

// The idle calibration takes a model only when the ECU can hold it: M at
// least one raw step (a raw 0 would read back as 1), M and Q up to the exact
// ends of their 32-bit words and no further.
TEST(ModelloMinimo, PresoFinoAgliEstremiEsattiDeiSuoiCampi)
{
    const double passoM = NomiFileEdizione.DurataTick * 524288.0 / 1000; // raw M of M = 1
    // Held as doubles, the limits can be passed by one, as in 2147483648, exactly and without
    // integer overflow.
    constexpr double Max32 = 2147483647.0, Min32 = -2147483648.0;
    const struct {
        const char* nome;
        double m, q;
        bool preso;
    } casi[] = {
        {"M rounding to raw 0", 0.4 / passoM, 0, false},
        {"M of raw 0", 0, 0, false},
        {"M of raw 1", 1 / passoM, 0, true},
        {"M of the largest raw", Max32 / passoM, 0, true},
        {"M past the largest raw", (Max32 + 1) / passoM, 0, false},
        {"Q at the smallest raw", 1, Min32 / 1024, true},
        {"Q at the largest raw", 1, Max32 / 1024, true},
        {"Q past the largest raw", 1, (Max32 + 1) / 1024, false},
        {"Q past the smallest raw", 1, (Min32 - 1) / 1024, false},
    };
    const double base = QDMinBase, letto = CampoD0(campod0::M).ValoreLetto;
    // With both references at 0 there is no correction to measure, so the verdicts do not hang on
    // what an earlier test left in these globals.
    QDMinBase = 0;
    CampoD0(campod0::M).ValoreLetto = 0;
    for (const auto& c : casi)
        EXPECT_EQ(ModelloEntroLimiti(c.m, c.q, 100), c.preso) << c.nome;
    // No fixture restores these globals, so it is done by hand. The loop uses EXPECT, which goes
    // on after a failure, so this point is still reached.
    QDMinBase = base;
    CampoD0(campod0::M).ValoreLetto = letto;
}

} // namespace
} // namespace gasecu
