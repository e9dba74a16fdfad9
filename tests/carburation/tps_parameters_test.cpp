// The carburation records in the map image and the mapping's log file.
#include "mapfiles/map_image.h"
#include "obd/obd_state.h"
#include "pages/carburation/automapping_log.h"
#include "pages/carburation/automapping_step.h"
#include "pages/carburation/tps_parameters.h"
#include "platform/files.h"
#include "params/ports.h"
#include "shell/editions.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gasecu {
namespace {

using namespace tps;

// Checks how the tuning parameters travel between the records of a map image file and the global
// parameter objects, and how the mapping's log rows reach their text file. The fixture writes an
// image from a few record values; a test then loads it, edits the objects, saves them and reads
// the raw records back. Parameters, edition, guided set-up, file mode and PID list are global
// state, so they are reset before a fixture test runs. Tests load before they edit, because a load
// overwrites the values. The log test needs none of this and works in its own temporary folder.
class RecordTPS : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cartella.isValid());
        AzzeroValoriParametri();
        ImpostoDescrittori();
        LeggoEdizione(QString());
        AzzeroProceduraGuidata();
        ModoFile = false;
        ElencoPIDInUso.azzero();
    }
    void TearDown() override
    {
        // One test switches to the RVM edition and the guided set-up; resetting both here keeps
        // them from leaking into tests outside this fixture that run later in the same process.
        LeggoEdizione(QString());
        AzzeroProceduraGuidata();
    }
    // A whole image with these records set.
    void immagine(std::map<int, int> record)
    {
        // Records count from 1 and the vector from 0, so record 281 goes to element 280. 4000
        // words reach past record 3078, the highest one the tests look at, and a record not named
        // stays 0.
        std::vector<std::uint16_t> parole(4000, 0);
        for (auto [r, v] : record)
            parole[std::size_t(r - 1)] = std::uint16_t(v);
        ASSERT_TRUE(writeFileWhole(file, CreoImmagineMappa(parole)));
    }
    // The fallback lies outside the 16-bit range, so a record that cannot be read never equals an
    // expected value. Records come back signed: a stored 40000 reads as 40000 - 65536 = -25536.
    double record(int n) const { return LeggoRecordMappa(file, n).value_or(-99999); }

    QTemporaryDir cartella;
    // Must stay declared after the folder: members are initialised in declaration order and this
    // path is built from it.
    std::filesystem::path file = std::filesystem::path(cartella.path().toStdString()) / "OWLMAPPA.TMP";
};

TEST_F(RecordTPS, CaricaGuadagnoOffsetEDerivati)
{
    // Gain and offset take two records each, high word first: 283 and 284 together are 0xFFFFFE00,
    // that is -512, and -512 / 1024 gives the offset of -0.5.
    immagine({{161, 2}, {281, 0}, {282, 5033}, {283, 0xFFFF}, {284, 0xFE00}, {304, 1024}, {193, 1000},
              {312, 125}, {311, 8400}, {190, 11}, {167, 6}});
    ASSERT_TRUE(LeggoParametriTPSDaFile(file));
    // 5033 * 1000 / 8 / 524288 = 1.19996; the tolerance covers the rounded literal.
    EXPECT_NEAR(M().Valore, 1.19996, 1e-5);
    EXPECT_DOUBLE_EQ(Q().Valore, -0.5);
    EXPECT_DOUBLE_EQ(C1().Valore, 1.0);
    EXPECT_DOUBLE_EQ(TONMax().Valore, 8.0);
    EXPECT_DOUBLE_EQ(Tb0().Valore, 1.0);
    EXPECT_DOUBLE_EQ(Kd().Valore, 8.4);
    // 11 is binary 1011; without bit 3 it leaves 0011, which is 3.
    EXPECT_DOUBLE_EQ(ModoC0(1).Valore, 3) << "bit 3 of record 190 cleared";
    EXPECT_EQ(Cilindri(), 6);
    EXPECT_EQ(StatoCarburazione.CorrezioneInizialeAutomappatura, -20);
    EXPECT_FALSE(VerificoVariazioniTPS());

    // Among these values bit 1 brings the -20 and bit 2 cancels it: 2 and 3 give -20, while 6,
    // which has both bits, gives 0.
    for (auto [c161, atteso] : {std::pair{2, -20.0}, {6, 0.0}, {0, 0.0}, {3, -20.0}})
        EXPECT_EQ(CorrezioneInizialeDaConfig(c161), atteso) << c161;
}

TEST_F(RecordTPS, FileMancanteOCortoNonCambiaNulla)
{
    // A recognisable value, so that a failed load which still touched the parameter would show.
    M().Valore = M().ValoreLetto = 1.5;
    EXPECT_FALSE(LeggoParametriTPSDaFile(file));
    ASSERT_TRUE(writeFileWhole(file, CreoImmagineMappa(std::vector<std::uint16_t>(300, 0))));
    EXPECT_FALSE(LeggoParametriTPSDaFile(file)) << "an image without the OBD records is too short";
    EXPECT_EQ(M().Valore, 1.5);
    std::filesystem::remove(file);
    EXPECT_TRUE(SalvoParametriTPSSuFile(file)) << "no file: nothing to do";
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(RecordTPS, SalvataggioScriveIRecordDellaPaginaESoloQuelli)
{
    immagine({{311, 7000}, {312, 100}, {313, 250}, {190, 9}, {3076, 5}});
    ASSERT_TRUE(LeggoParametriTPSDaFile(file));
    // Chosen so that the raw value is exactly 40000: it fits the low word but not a signed 16-bit
    // number, so the high word must stay 0 and not be filled with the sign.
    M().Valore = 40000 * 1000 / 8.0 / 524288.0;
    // 40 * 1024 = 40960, which reads back as the signed word -24576, again with a high word of 0.
    Q().Valore = 40;
    C2().Valore = -0.5;
    TONMax().Valore = 4.0;
    Kd().Valore = 9;
    ModoC0(1).Valore = 2;
    // Differs from the 5 in record 3076, so the check below proves that the PID list was left
    // alone.
    ElencoPIDInUso.Numero = 2;
    EXPECT_TRUE(VerificoVariazioniTPS());
    ASSERT_TRUE(SalvoParametriTPSSuFile(file));
    EXPECT_EQ(record(281), 0);
    EXPECT_EQ(record(282), -25536);
    EXPECT_EQ(record(283), 0);
    EXPECT_EQ(record(284), -24576);
    EXPECT_EQ(record(305), -512);
    EXPECT_EQ(record(193), 500);
    // Outside the RVM edition and the guided set-up these stay.
    EXPECT_EQ(record(311), 7000);
    EXPECT_EQ(record(190), 9);
    EXPECT_EQ(record(3076), 5);
    // The save makes the current values the reference for later changes. Kd and the mode still
    // differ from their records here, but they do not count outside the RVM edition and the guided
    // set-up.
    EXPECT_FALSE(VerificoVariazioniTPS());
    EXPECT_TRUE(StatoMenu.MappeDaSalvare);
    // Read back unchanged.
    ASSERT_TRUE(LeggoParametriTPSDaFile(file));
    EXPECT_DOUBLE_EQ(M().Valore, 40000 * 1000 / 8.0 / 524288.0);
    EXPECT_DOUBLE_EQ(Q().Valore, 40);
}

TEST_F(RecordTPS, NellEdizioneRVMENellaProceduraGuidataAncheCalibrazioneEModo)
{
    immagine({{190, 9}});
    ASSERT_TRUE(LeggoParametriTPSDaFile(file));
    LeggoEdizione(QStringLiteral("RVM"));
    ASSERT_TRUE(FlagEdizione.RVM);
    StatoProceduraGuidata.ProceduraGuidata = true;
    Kd().Valore = 9.5;
    Tb0().Valore = 1.2;
    MAP0().Valore = 320;
    ModoC0(1).Valore = 2; // bit 1 set now, bit 0 as read stays
    ElencoPIDInUso.Numero = 2;
    ElencoPIDInUso.PID[0] = 0x0C;
    ElencoPIDInUso.PID[1] = 0x05;
    EXPECT_TRUE(VerificoVariazioniTPS()) << "kd counts in the RVM edition";
    ASSERT_TRUE(SalvoParametriTPSSuFile(file));
    EXPECT_EQ(record(311), 9500);
    EXPECT_EQ(record(312), 150);
    EXPECT_EQ(record(313), 320);
    // The 9 read is binary 1001. Bit 3 is dropped, bit 0 is kept and the new mode adds bit 1,
    // which gives 0011 = 3.
    EXPECT_EQ(record(190), 3);
    EXPECT_EQ(record(3076), 2);
    // The PIDs follow their count in list order, one per record.
    EXPECT_EQ(record(3077), 0x0C);
    EXPECT_EQ(record(3078), 0x05);
    EXPECT_FALSE(StatoMenu.MappeDaSalvare) << "saved in the guided set-up";
}

TEST_F(RecordTPS, UnValoreCheIlRecordNonTieneNonToccaIlFile)
{
    immagine({});
    ASSERT_TRUE(LeggoParametriTPSDaFile(file));
    const QByteArray prima = *LeggoFileImmagineMappa(file);
    C1().Valore = 2000; // x 1024 does not fit six characters
    // This value would fit its record (4.0 * 125 = 500); it shows that one value that does not fit
    // holds back the whole save, not just its own record.
    TONMax().Valore = 4.0;
    EXPECT_FALSE(SalvoParametriTPSSuFile(file));
    EXPECT_EQ(*LeggoFileImmagineMappa(file), prima);
    EXPECT_TRUE(TONMax().cambiato()) << "nothing counts as saved";
}

TEST(LogAutomappatura, IntestazioneSoloAFileNuovoEUnBufferVuotoNonScrive)
{
    QTemporaryDir d;
    const auto file = std::filesystem::path(d.path().toStdString()) / "AUTOMAPPATURA.TXT";
    RigheAutomappatura r;
    // An empty buffer counts as success, yet must not create the file, or a log with a header and
    // no rows would be left behind.
    EXPECT_TRUE(r.scrivo(file, 1));
    EXPECT_FALSE(std::filesystem::exists(file)) << "not even the header";
    CampiRigaAutomappatura c;
    c.tempo = "1.50";
    c.tonInjBQB = "2.500";
    const QString riga = RigaAutomappatura(c);
    // 17 separators make 18 fields. The last two stay empty here and are filled by the closing
    // row, as whole percentages: 0.08 becomes 8 and -0.031 becomes -3.
    EXPECT_EQ(riga.count(';'), 17);
    EXPECT_TRUE(riga.endsWith("2.500;;"));
    EXPECT_TRUE(RigaChiusura(riga, 0.08, 0.05).endsWith("2.500;8;5"));
    r.accodo(riga);
    // The phase number is not part of the queued row; it is put in front on writing, and the
    // buffer is then emptied so that the next write does not repeat the row.
    ASSERT_TRUE(r.scrivo(file, 2));
    EXPECT_TRUE(r.vuoto());
    r.accodo(RigaChiusura(riga, -0.031, -0.031));
    ASSERT_TRUE(r.scrivo(file, 3));
    QFile f(QString::fromStdString(file.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> righe = f.readAll().split('\n');
    // One header for two writes, two rows, and the empty piece after the last line end. Lines end
    // in CR LF and the split takes only the LF, hence the \r in the checks.
    ASSERT_EQ(righe.size(), 4);
    EXPECT_TRUE(righe[0].startsWith("FASE;Tempo;"));
    EXPECT_TRUE(righe[0].endsWith("ErrMedio appl.\r"));
    EXPECT_TRUE(righe[1].startsWith("2;1.50;"));
    EXPECT_TRUE(righe[2].startsWith("3;1.50;"));
    EXPECT_TRUE(righe[2].endsWith(";-3;-3\r"));
    // Full at its capacity.
    RigheAutomappatura pieno;
    bool segnala = false;
    // The result is overwritten on each pass, so what is checked is the answer to the row that
    // fills the buffer.
    for (int i = 0; i < RigheAutomappatura::Capacita; ++i)
        segnala = pieno.accodo(riga);
    EXPECT_TRUE(segnala);
}

} // namespace
} // namespace gasecu
