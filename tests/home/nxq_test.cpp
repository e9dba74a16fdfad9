// The NXQ edition selector's rules: version flags, caption keys, COM boxes.
#include "home_fixture.h"
#include "platform/ini_profile.h"
#include "home/nxq_selector.h"
#include "shell/editions.h"

#include <Qt>

namespace gasecu::test {
namespace {

// All nine flags in tutti are raised before each call, so a version passes only if
// ImpostoFlagVersioneNXQ lowers the others as well as leaving its own up. NXQ and B10400 are
// raised too and must survive.
TEST(SelettoreNXQ, OgniVersioneImpostaSoloIlSuoFlag)
{
    using M = bool FlagEdizioneT::*;
    // Version 0 is paired with a null member pointer, which equals none of those in tutti, so
    // after it all nine flags must be down.
    const std::pair<int, M> casi[] = {
        {0, nullptr},
        {1, &FlagEdizioneT::RVM},
        {2, &FlagEdizioneT::WN},
        {3, &FlagEdizioneT::DIAGV1},
        {4, &FlagEdizioneT::DIAG},
        {5, &FlagEdizioneT::OPV},
        {6, &FlagEdizioneT::KITHLK},
        {7, &FlagEdizioneT::VESTOL},
        {8, &FlagEdizioneT::QU},
    };
    // KAIRO has no row in casi: it is listed so that versions 0 to 8 must each lower it.
    const M tutti[] = {&FlagEdizioneT::RVM, &FlagEdizioneT::WN,     &FlagEdizioneT::DIAGV1,
                       &FlagEdizioneT::DIAG, &FlagEdizioneT::OPV,   &FlagEdizioneT::KITHLK,
                       &FlagEdizioneT::VESTOL, &FlagEdizioneT::QU, &FlagEdizioneT::KAIRO};
    for (const auto& [versione, flag] : casi) {
        AzzeroEdizione();
        FlagEdizione.NXQ = true;
        FlagEdizione.B10400 = true;
        for (M m : tutti)
            FlagEdizione.*m = true;
        ImpostoFlagVersioneNXQ(versione);
        EXPECT_TRUE(FlagEdizione.NXQ);
        EXPECT_TRUE(FlagEdizione.B10400);
        for (M m : tutti)
            EXPECT_EQ(FlagEdizione.*m, m == flag) << "version " << versione;
    }
    AzzeroEdizione();
}

TEST(SelettoreNXQ, ChiaveDelTitoloPerEdizioneEModoFile)
{
    // Rows with several flags fix the precedence: KITHLK wins over VESTOL and QU, and VESTOL over
    // QU. DIAGV1 with KITHLK gives the diagnostic caption, but in file mode the same pair gives
    // CAPTIONHLKOFF.
    const struct {
        bool diagv1, hlk, vestol, qu, modoFile;
        const char* chiave;
    } casi[] = {
        {false, false, false, false, false, "CAPTION"},       {false, false, false, false, true, "CAPTIONOFF"},
        {true, true, false, false, false, "CAPTIONDIAGNOSTIC"}, {true, true, false, false, true, "CAPTIONHLKOFF"},
        {false, true, true, true, false, "CAPTIONHLK"},       {false, false, true, true, true, "CAPTIONVESTOLOFF"},
        {false, false, false, true, false, "CAPTIONQU"},      {false, false, false, true, true, "CAPTIONQUOFF"},
    };
    for (const auto& c : casi) {
        AzzeroEdizione();
        FlagEdizione.DIAGV1 = c.diagv1;
        FlagEdizione.KITHLK = c.hlk;
        FlagEdizione.VESTOL = c.vestol;
        FlagEdizione.QU = c.qu;
        EXPECT_EQ(ChiaveTitoloEdizione(c.modoFile), QString::fromLatin1(c.chiave));
    }
    AzzeroEdizione();
}

TEST(SelettoreNXQ, TastiDellaCasellaCom)
{
    EXPECT_EQ(FiltroTastoCom(Qt::Key_7, "7"), TastoCom::Accetto);
    EXPECT_EQ(FiltroTastoCom(Qt::Key_Backspace, "\b"), TastoCom::Accetto);
    EXPECT_EQ(FiltroTastoCom(Qt::Key_Space, " "), TastoCom::Svuoto);
    EXPECT_EQ(FiltroTastoCom(Qt::Key_Return, "\r"), TastoCom::Avanti);
    EXPECT_EQ(FiltroTastoCom(Qt::Key_A, "a"), TastoCom::Ingoio);
    EXPECT_EQ(FiltroTastoCom(Qt::Key_Minus, "-"), TastoCom::Ingoio);
    // Blanks around the digits are dropped, while empty text or a stray letter yields no port at
    // all.
    EXPECT_EQ(PortaDaTesto(" 12 "), 12);
    EXPECT_FALSE(PortaDaTesto(""));
    EXPECT_FALSE(PortaDaTesto("1a"));
}

using PortaNXQTest = HomeTest;

TEST_F(PortaNXQTest, UnNumeroVieneScrittoSottoLaChiaveDellaFamiglia)
{
    // The index picks the key: 2 writes MY07 and 3 writes F&G_TAP. The default "x" differs from
    // the expected values, so a key that was not written cannot pass.
    ASSERT_TRUE(MemorizzoPortaNXQ(2, "12"));
    EXPECT_EQ(ParametriNXQ.Voci[2].PortaCom, 12);
    EXPECT_EQ(LeggoProfilo(FileNXQ(), "NXQ", "MY07", "x"), "12");
    EXPECT_TRUE(MemorizzoPortaNXQ(3, "5"));
    EXPECT_EQ(LeggoProfilo(FileNXQ(), "NXQ", "F&G_TAP", "x"), "5");

    // Empty text is refused before anything changes: the entry in memory keeps its 2, and reading
    // DJX falls back to the default.
    EXPECT_FALSE(MemorizzoPortaNXQ(1, ""));
    EXPECT_EQ(ParametriNXQ.Voci[1].PortaCom, 2);
    EXPECT_EQ(LeggoProfilo(FileNXQ(), "NXQ", "DJX", "none"), "none");
}

} // namespace
} // namespace gasecu::test
