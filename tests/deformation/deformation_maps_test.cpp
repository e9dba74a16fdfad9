// The deformation banks against a map image on disk, the change check and the
// B5 row requests.
#include "pages/deformation/deformation_maps.h"
#include "link/core/prova.h"

#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "params/records.h"
#include "platform/files.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gasecu::test {
namespace {

// The functions under test work on global parameters and menu state, which outlive a test, so
// SetUp clears them before each one. Files live in a temporary directory of the fixture.
class MappeDeformazione : public ::testing::Test {
protected:
    void SetUp() override
    {
        AzzeroValoriParametri();
        AzzeroDescrittoriParametri();
        StatoMenu = {};
        AzzeroProceduraGuidata();
        ASSERT_TRUE(cartella.isValid());
    }
    // Only names the file; it does not exist until scrivoImmagine() writes it, which the
    // missing-file test relies on.
    std::filesystem::path file() const { return std::filesystem::path(cartella.path().toStdString()) / "OWLMAPPA.TMP"; }
    // A map image whose word n holds f(record n).
    void scrivoImmagine(const std::function<int(int)>& f, int parole = 4000)
    {
        std::vector<std::uint16_t> v(static_cast<std::size_t>(parole));
        // Records count from 1 and the vector from 0. A negative value is stored as its 16-bit
        // two's complement, so -3 becomes 0xFFFD.
        for (int n = 1; n <= parole; ++n)
            v[std::size_t(n - 1)] = std::uint16_t(std::int16_t(f(n)));
        ASSERT_TRUE(writeFileWhole(file(), CreoImmagineMappa(v)));
    }
    // Returns the raw text of a record: six characters, CR and LF. Record 1796 starts at byte 1795
    // * 8 = 14360. The result is empty if the file cannot be read.
    QByteArray record(int n) const
    {
        const auto d = LeggoFileImmagineMappa(file());
        return d ? d->mid((n - 1) * 8, 8) : QByteArray();
    }
    QTemporaryDir cartella;
    ImmagineParametriT& im = ImmagineParametri;
};

TEST_F(MappeDeformazione, CaricoRecordDelleDueSondeEPuntiMedi)
{
    scrivoImmagine([](int n) {
        if (n == 993)
            return 1000;
        if (n == 994)
            return 1501;
        if (n == 1010)
            return -3;
        if (n == 1011)
            return 0;
        if (n == 260)
            return 4;
        if (n == 266)
            return 5;
        if (n >= 1027 && n <= 2050)
            return n - 2000; // negative cells too
        return 7;
    });
    ASSERT_TRUE(LeggoParametriDeformazioneDaFile(file()));
    // An axis point is the midpoint of two neighbouring breakpoints, with halves rounded up: (1000
    // + 1501) / 2 = 1250.5 gives 1251.
    EXPECT_EQ(im.AsseGiriDeformazione[0].Valore, 1251);
    // Up also holds below zero: (-3 + 0) / 2 = -1.5 gives -1, not -2.
    EXPECT_EQ(im.AsseMAPDeformazione[0].Valore, -1);
    EXPECT_EQ(im.AsseMAPDeformazione[0].ValoreLetto, -1);
    EXPECT_EQ(im.Banchi[0].Flag.Valore, 4);
    EXPECT_EQ(im.Banchi[0].Flag.ValoreLetto, 4);
    EXPECT_EQ(im.Banchi[0].Flag.ValoreCopia, 4);
    // Record 260 fills both the flag of bank 0 and this parameter, so the two must agree after
    // loading.
    EXPECT_EQ(im.ParametriBA[0][5].Valore, 4);
    EXPECT_EQ(im.ParametriBA[0][5].ValoreLetto, 4);
    EXPECT_EQ(im.ParametriBA[1][5].Valore, 5);
    struct Caso {
        int sonda;
        bool ant;
        int r, c, record;
    };
    // The cells lie in a row from record 1027: 512 records per probe, the MappaAnt half before the
    // MappaRit half, 16 per row. Probe 0, MappaRit, row 15, column 15 is 1027 + 256 + 240 + 15 =
    // 1538.
    for (const Caso& k : {Caso{0, true, 0, 0, 1027}, Caso{0, false, 15, 15, 1538}, Caso{1, true, 0, 0, 1539},
                          Caso{1, false, 0, 0, 1795}, Caso{1, false, 15, 15, 2050}}) {
        const auto& m = k.ant ? im.Banchi[k.sonda].MappaAnt : im.Banchi[k.sonda].MappaRit;
        EXPECT_EQ(m[k.r][k.c].Valore, k.record - 2000) << k.record;
        EXPECT_EQ(m[k.r][k.c].ValoreLetto, k.record - 2000) << k.record;
    }
    EXPECT_FALSE(ControlloModificheDeformazione());
}

TEST_F(MappeDeformazione, AsseConMarcatoreDaiPuntiMediUgualiAiBreakpoint)
{
    // With 9999 in record 993 the axis is taken directly from records 994 to 1009, so the first
    // point is 100 and no midpoint is formed.
    scrivoImmagine([](int n) { return n == 993 ? 9999 : (n > 993 && n <= 1009 ? 100 * (n - 993) : 0); });
    ASSERT_TRUE(LeggoParametriDeformazioneDaFile(file()));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(im.AsseGiriDeformazione[k].Valore, 100 * (k + 1)) << k;
}

TEST_F(MappeDeformazione, FileAssenteOCortoNonCambiaNulla)
{
    im.Banchi[1].MappaRit[3][3].Valore = 42;
    EXPECT_FALSE(LeggoParametriDeformazioneDaFile(file()));
    // One record short of 2050, the last cell. The load must refuse the file before it stores
    // anything: the 42 stays and the flag does not become 1.
    scrivoImmagine([](int) { return 1; }, 2049);
    EXPECT_FALSE(LeggoParametriDeformazioneDaFile(file()));
    EXPECT_EQ(im.Banchi[1].MappaRit[3][3].Valore, 42);
    EXPECT_EQ(im.Banchi[0].Flag.Valore, 0);
    EXPECT_EQ(SalvoMappeDeformazione(std::filesystem::path(file()).replace_filename("NONCE.TMP"), false),
              EsitoSalvataggioMappe::FileAssente);
    EXPECT_FALSE(StatoMenu.MappeDaSalvare);
}

TEST_F(MappeDeformazione, SalvoPoiRicaricoRestituisceOgniCella)
{
    scrivoImmagine([](int) { return 0; });
    for (int p = 0; p < 2; ++p)
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                // Each half of each bank gets its own formula, so halves or banks swapped on the
                // way to disk and back would show.
                im.Banchi[p].MappaAnt[r][c].Valore = 5 * r + c + 1000 * p;
                im.Banchi[p].MappaRit[r][c].Valore = -(7 * r + c) - 300 * p;
            }
    im.Banchi[0].Flag.Valore = 4;
    im.ParametriBA[0][5].Valore = 4;
    im.Banchi[1].MappaRit[0][1].Valore = -12;
    im.Banchi[1].MappaAnt[0][1].Valore = 123;
    ASSERT_TRUE(ControlloModificheDeformazione());
    ASSERT_EQ(SalvoMappeDeformazione(file(), false), EsitoSalvataggioMappe::Salvato);
    // A successful save also makes the saved values the new reference for the change check.
    EXPECT_FALSE(ControlloModificheDeformazione());
    EXPECT_EQ(im.Banchi[0].Flag.ValoreLetto, 4);
    EXPECT_EQ(im.Banchi[0].Flag.ValoreCopia, 4);
    EXPECT_EQ(im.ParametriBA[0][5].ValoreLetto, 4);
    EXPECT_TRUE(StatoMenu.MappeDaSalvare);
    EXPECT_EQ(record(1796), QByteArray("-00012\r\n"));
    EXPECT_EQ(record(1540), QByteArray("000123\r\n"));
    EXPECT_EQ(record(993), QByteArray("000000\r\n")) << "axes are not written";

    // Clears the memory, so that the values compared below can only come from the file.
    AzzeroValoriParametri();
    ASSERT_TRUE(LeggoParametriDeformazioneDaFile(file()));
    for (int p = 0; p < 2; ++p)
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                // This cell was overwritten with 123 and -12 above and does not follow the
                // formulas.
                if (p == 1 && r == 0 && c == 1)
                    continue;
                ASSERT_EQ(im.Banchi[p].MappaAnt[r][c].Valore, 5 * r + c + 1000 * p);
                ASSERT_EQ(im.Banchi[p].MappaRit[r][c].Valore, -(7 * r + c) - 300 * p);
            }
    EXPECT_EQ(im.Banchi[1].MappaRit[0][1].Valore, -12);
}

TEST_F(MappeDeformazione, SalvataggioInModoFileOGuidato)
{
    scrivoImmagine([](int) { return 0; });
    im.Banchi[0].MappaAnt[0][0].Valore = 1;
    ASSERT_EQ(SalvoMappeDeformazione(file(), true), EsitoSalvataggioMappe::Salvato);
    EXPECT_FALSE(StatoMenu.MappeDaSalvare);
    StatoProceduraGuidata.ProceduraGuidata = true;
    // Set beforehand to prove that a guided save clears the flag and does not merely leave it
    // alone.
    StatoMenu.MappeDaSalvare = true;
    ASSERT_EQ(SalvoMappeDeformazione(file(), false), EsitoSalvataggioMappe::Salvato);
    EXPECT_FALSE(StatoMenu.MappeDaSalvare);
}

TEST_F(MappeDeformazione, SalvataggioNonRiuscitoNonSegnaNulla)
{
    // 1500 records end inside the MappaRit half of bank 0, so a save that wrote piece by piece
    // would already have changed the file before failing.
    scrivoImmagine([](int) { return 0; }, 1500);
    im.Banchi[1].MappaRit[2][2].Valore = 9;
    const QByteArray prima = *LeggoFileImmagineMappa(file());
    QString errore;
    EXPECT_EQ(SalvoMappeDeformazione(file(), false, &errore), EsitoSalvataggioMappe::Errore);
    EXPECT_FALSE(errore.isEmpty());
    EXPECT_EQ(*LeggoFileImmagineMappa(file()), prima) << "the file is not half written";
    // The edit must stay pending after a failed save, or it would be lost without notice.
    EXPECT_TRUE(ControlloModificheDeformazione());
    EXPECT_FALSE(StatoMenu.MappeDaSalvare);
}

TEST_F(MappeDeformazione, ControlloModifiche)
{
    EXPECT_FALSE(ControlloModificheDeformazione());
    // The very last cell, so a comparison that stopped early would miss it.
    auto& c = im.Banchi[1].MappaRit[15][15];
    c.Valore = 3;
    EXPECT_TRUE(ControlloModificheDeformazione());
    c.Valore = 0;
    EXPECT_FALSE(ControlloModificheDeformazione()) << "changed back is no change";
    im.Banchi[0].Flag.ValoreCopia = 9;
    im.ParametriBA[0][5].Valore = 9;
    im.AsseGiriDeformazione[3].Valore = 9;
    EXPECT_FALSE(ControlloModificheDeformazione()) << "copies and axes are not compared";
    im.Banchi[1].Flag.Valore = 4;
    EXPECT_TRUE(ControlloModificheDeformazione());
}

TEST_F(MappeDeformazione, RigheB5)
{
    EXPECT_EQ(SottoIdDeformazione(0, true, 0), 0x00);
    EXPECT_EQ(SottoIdDeformazione(0, false, 15), 0x1F);
    EXPECT_EQ(SottoIdDeformazione(1, true, 2), 0x42);
    // The sub-id is the row, plus 0x10 for MappaRit and 0x40 for probe 1: 0x40 + 0x10 + 15 = 0x5F.
    EXPECT_EQ(SottoIdDeformazione(1, false, 15), 0x5F);
    double celle[16] = {};
    celle[0] = -32000;
    celle[3] = 1200;
    celle[15] = -1;
    const Bytes m = RigaB5Deformazione(0x52, celle);
    ASSERT_EQ(m.size(), 35u);
    // Three header bytes, then 16 cells of two bytes, low byte first: -32000 is 0x8300 and goes
    // out as 00 83. Cell 3 starts at byte 3 + 2 * 3 = 9.
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 5), (Bytes{0x3B, 0xB5, 0x52, 0x00, 0x83}));
    EXPECT_EQ(Bytes(m.begin() + 9, m.begin() + 11), (Bytes{0xB0, 0x04}));
    EXPECT_EQ(Bytes(m.end() - 2, m.end()), (Bytes{0xFF, 0xFF}));

    im.Banchi[1].MappaAnt[4][1].Valore = 258;
    im.Banchi[1].MappaAnt[4][1].ValoreLetto = 1;
    // Column 1 sits at bytes 5 and 6, and 258 is 0x0102. The last argument selects ValoreLetto in
    // place of Valore.
    EXPECT_EQ(RigaB5Deformazione(1, true, 4, false)[5], 0x02);
    EXPECT_EQ(RigaB5Deformazione(1, true, 4, false)[6], 0x01);
    EXPECT_EQ(RigaB5Deformazione(1, true, 4, true)[5], 0x01);
}

TEST_F(MappeDeformazione, MandoParametriRiempieLaCodaDaDueASessantacinque)
{
    // The write queue is global; entries left by another test would upset the checks on entry 0
    // and on the end of the list.
    prova::CodaScrittura() = ListaRichieste{};
    im.Banchi[0].MappaRit[0][0].Valore = 5;
    im.Banchi[0].MappaRit[0][0].ValoreLetto = 6;
    // The position is passed in and moved on: 64 rows starting at 2 fill entries 2 to 65 and leave
    // it at 66, where the code -1 marks a free entry.
    int pos = 2;
    MandoParametriDeformazione(mododeformazione::Letti, pos, Invio::SoloCoda, 237);
    EXPECT_EQ(pos, 66);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), 66);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 66).Codice, -1);
    EXPECT_TRUE(VoceInLista(Lista::Scrittura, 0).Messaggio.empty()) << "entries 0 and 1 are the BA writes'";
    const int ordine[4] = {0x00, 0x10, 0x40, 0x50};
    for (int k = 0; k < 64; ++k) {
        const Bytes& m = VoceInLista(Lista::Scrittura, 2 + k).Messaggio;
        ASSERT_EQ(m.size(), 35u);
        EXPECT_EQ(m[2], ordine[k / 16] + k % 16);
        EXPECT_EQ(VoceInLista(Lista::Scrittura, 2 + k).Codice, 237);
        EXPECT_EQ(VoceInLista(Lista::Scrittura, 2 + k).Timeout, 2000);
    }
    // Entry 18 is 2 + 16, the first MappaRit row of probe 0. It must hold the 6 of ValoreLetto,
    // not the edited 5.
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 18).Messaggio[3], 6) << "values as read";
    pos = 0;
    // Mode 3 queues nothing, so both the position and entry 0 stay as they were.
    MandoParametriDeformazione(3, pos, Invio::SoloCoda, 237);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Codice, -1);
}

} // namespace
} // namespace gasecu::test
