/*
 * Checks how LeggoEdizione turns the words of an edition comment into the flags and file names
 * held in the globals FlagEdizione and NomiFileEdizione. A table drives the first test, each row
 * giving the comment, the flags it must set and the names it must choose. The other two tests
 * follow the NXQ word, which also fills ParametriNXQ from NXQPARAM.INI in the program folder, once
 * where the call has to create that file and once with a partial one already there.
 */
#include "shell/editions.h"
#include "shell/settings.h"
#include "shell_fixture.h"

#include "platform/ini_profile.h"

namespace gasecu::test {
namespace {

// The field order is the order of the initialisers in Casi; the names are all plain strings, so
// the compiler would not notice two of them swapped.
struct CasoEdizione {
    const char* commento;
    FlagEdizioneT flag;
    const char* sensori;
    const char* eobd;
    const char* diagnostica;
    const char* prodotti;
    const char* mappe;
    const char* impostazioni;
    const char* collegamento;
};

// Member pointers let a row name just the flags it turns on; the others stay as a default
// FlagEdizioneT has them.
FlagEdizioneT flag(std::initializer_list<bool FlagEdizioneT::*> quali)
{
    FlagEdizioneT f;
    for (auto q : quali)
        f.*q = true;
    return f;
}

using F = FlagEdizioneT;
// RVM adds _RVM to the sensor and EOBD names only, and the KITHLK names take no such ending. Small
// letters and outer spaces are accepted, WN keeps VESTOL out, and OPV changes the map folder
// alone.
const CasoEdizione Casi[] = {
    {"", {}, "SENSORIQKD.MDB", "EOBD.MDB", "DIAGNOSTICAQKD.MDB", "PRODOTTI_QKD.INI", "VTR_MAPS", "CORVANEQKD.INI", "PARAM5B.INI"},
    {"DIAGV1", flag({&F::DIAGV1}), "SENSORIQKD.MDB", "EOBD.MDB", "DIAGNOSTICAQKD.MDB", "PRODOTTI_QKD.INI", "VTR_MAPS", "CORVANEQKD.INI", "PARAM5B.INI"},
    {" rvm diag ", flag({&F::RVM, &F::DIAG}), "SENSORIQKD_RVM.MDB", "EOBD_RVM.MDB", "DIAGNOSTICAQKD.MDB", "PRODOTTI_QKD.INI", "VTR_MAPS", "CORVANEQKD.INI", "PARAM5B.INI"},
    {"QU DIAGV1 10400", flag({&F::QU, &F::DIAGV1, &F::B10400}), "SENSORIQU.MDB", "QU_EOBD.MDB", "QU_DIAGNOSTIC.MDB", "QU_ECUs.INI", "QU_MAPS", "QU_Init1.INI", "QU_Init2.INI"},
    {"QU RVM", flag({&F::QU, &F::RVM}), "SENSORIQU_RVM.MDB", "QU_EOBD_RVM.MDB", "QU_DIAGNOSTIC.MDB", "QU_ECUs.INI", "QU_MAPS", "QU_Init1.INI", "QU_Init2.INI"},
    {"WN VESTOL", flag({&F::WN}), "SENSORIQKD.MDB", "EOBD.MDB", "DIAGNOSTICAQKD.MDB", "PRODOTTI_QKD.INI", "VTR_MAPS", "CORVANEQKD.INI", "PARAM5B.INI"},
    {"OPV", flag({&F::OPV}), "SENSORIQKD.MDB", "EOBD.MDB", "DIAGNOSTICAQKD.MDB", "PRODOTTI_QKD.INI", "OPV", "CORVANEQKD.INI", "PARAM5B.INI"},
    {"KITHLK RVM", flag({&F::KITHLK, &F::RVM}), "LUMA_Ride_SENSORS.MDB", "LUMA_Ride_EOBD.MDB", "LUMA_Ride_DIAGNOSTIC.MDB", "LUMA_Ride_ECUs.INI", "KitHLK_MAPS", "LUMA_Ride_Init1.INI", "LUMA_Ride_Init2.INI"},
    {"VESTOL RVM", flag({&F::VESTOL, &F::RVM}), "SENSORIVESTOL_RVM.MDB", "VESTOL_EOBD_RVM.MDB", "VESTOL_DIAGNOSTIC.MDB", "VESTOL_ECUs.INI", "VESTOL_MAPS", "VESTOL_Init1.INI", "VESTOL_Init2.INI"},
    {"vestol", flag({&F::VESTOL}), "SENSORIVESTOL.MDB", "VESTOL_EOBD.MDB", "VESTOL_DIAGNOSTIC.MDB", "VESTOL_ECUs.INI", "VESTOL_MAPS", "VESTOL_Init1.INI", "VESTOL_Init2.INI"},
    {"KAIRO 10400", flag({&F::KAIRO, &F::B10400}), "SENSORIQKD.MDB", "EOBD.MDB", "DIAGNOSTICAQKD.MDB", "PRODOTTI_QKD.INI", "VTR_MAPS", "CORVANEQKD.INI", "PARAM5B.INI"},
    // "DIAGV1" before "DIAG": the longer wins alone; QU keeps every other brand out
    {"DIAG DIAGV1", flag({&F::DIAGV1}), "SENSORIQKD.MDB", "EOBD.MDB", "DIAGNOSTICAQKD.MDB", "PRODOTTI_QKD.INI", "VTR_MAPS", "CORVANEQKD.INI", "PARAM5B.INI"},
    {"QU KITHLK", flag({&F::QU}), "SENSORIQU.MDB", "QU_EOBD.MDB", "QU_DIAGNOSTIC.MDB", "QU_ECUs.INI", "QU_MAPS", "QU_Init1.INI", "QU_Init2.INI"},
    {"NXQ RVM", flag({&F::NXQ, &F::RVM}), "SENSORIQKD_RVM.MDB", "EOBD_RVM.MDB", "DIAGNOSTICAQKD.MDB", "PRODOTTI_QKD.INI", "VTR_MAPS", "CORVANEQKD.INI", "PARAM5B.INI"},
};

// A flag added to FlagEdizioneT must be added here too, or a wrong value in it would go unnoticed.
bool operator==(const FlagEdizioneT& a, const FlagEdizioneT& b)
{
    return a.NXQ == b.NXQ && a.RVM == b.RVM && a.WN == b.WN && a.DIAGV1 == b.DIAGV1 && a.DIAG == b.DIAG
        && a.OPV == b.OPV && a.B10400 == b.B10400 && a.KITHLK == b.KITHLK && a.VESTOL == b.VESTOL && a.QU == b.QU
        && a.KAIRO == b.KAIRO;
}

using Edizioni = CartellaProgrammaTest;

TEST_F(Edizioni, CommentoDecideFlagENomi)
{
    for (const CasoEdizione& c : Casi) {
        SCOPED_TRACE(c.commento);
        NomiFileEdizione.EstensioneCopiaMappa = ".XXX"; // replaced per ECU type at run time
        // The globals still hold the previous row's result, so each call must clear flags as well
        // as set them: "WN VESTOL" comes right after "QU RVM" and must show neither QU nor RVM.
        LeggoEdizione(QString::fromLatin1(c.commento));
        EXPECT_TRUE(FlagEdizione == c.flag);
        const NomiFileEdizioneT& n = NomiFileEdizione;
        EXPECT_EQ(n.NomeDatabaseSensori, c.sensori);
        EXPECT_EQ(n.NomeDatabaseEOBD, c.eobd);
        EXPECT_EQ(n.NomeDatabaseDiagnostica, c.diagnostica);
        EXPECT_EQ(n.NomeFileProdotti, c.prodotti);
        EXPECT_EQ(n.CartellaMappe, c.mappe);
        EXPECT_EQ(n.NomeFileImpostazioni, c.impostazioni);
        EXPECT_EQ(n.NomeFileCollegamento, c.collegamento);
        EXPECT_EQ(n.EstensioneCopiaMappa, ".MFG");
        EXPECT_EQ(n.EstensioneFileMappa, ".FFG");
        EXPECT_EQ(n.DurataTick, 8.0);
        EXPECT_EQ(n.ShiftModello, 9);
    }
}

TEST_F(Edizioni, NxqCreaIlFileDeiPortiEScegliePrimaFamiglia)
{
    LeggoEdizione("NXQ");
    ASSERT_TRUE(esiste("NXQPARAM.INI"));
    const auto& v = ParametriNXQ.Voci;
    EXPECT_EQ(v[0].Nome, "F&G");
    EXPECT_EQ(v[0].PortaCom, 2);
    EXPECT_EQ(v[1].PortaCom, 3);
    EXPECT_EQ(v[2].Nome, "MY07");
    EXPECT_EQ(v[2].PortaCom, 4);
    EXPECT_EQ(v[3].Nome, "F&G_TAP");
    EXPECT_EQ(v[3].PortaCom, 1);
    EXPECT_EQ(ParametriNXQ.CentralinaScelta, 3);
    // The new file holds one key for each of the entries checked above.
    EXPECT_EQ(LeggoChiavi(cartella / "NXQPARAM.INI", "NXQ").size(), 4);
}

TEST_F(Edizioni, NxqFileEsistenteNonRiscritto)
{
    // F&G and F&G_TAP are left out and MY07 is not a number, so their ports fall back to 2, 1 and
    // 4, while DJX moves the second entry from 3 to 7.
    scrivo("NXQPARAM.INI", "[NXQ]\r\nDJX=7\r\nMY07=x\r\n");
    const QByteArray prima = leggo("NXQPARAM.INI");
    LeggoEdizione("NXQ");
    // Comparing the bytes shows that missing keys are not added to a file that already exists.
    EXPECT_EQ(leggo("NXQPARAM.INI"), prima);
    EXPECT_EQ(ParametriNXQ.Voci[3].PortaCom, 1);
    EXPECT_EQ(ParametriNXQ.Voci[0].PortaCom, 2);
    EXPECT_EQ(ParametriNXQ.Voci[1].PortaCom, 7);
    EXPECT_EQ(ParametriNXQ.Voci[2].PortaCom, 4); // not a number: its default
}

} // namespace
} // namespace gasecu::test
