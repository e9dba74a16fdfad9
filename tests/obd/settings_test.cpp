/*
 * Checks the OBD settings without a simulated ECU: how they are read from and saved to the records
 * of a map image, how they become write messages, and how the PID lists are built and compared.
 * The values sit in globals that keep the current value next to the one read, such as Valore and
 * ValoreLetto or ElencoPIDInUso and ElencoPIDLetti, and much of the code under test works on that
 * difference. Tests that do not use the image set these globals themselves, often after
 * AzzeroStatoOBD, because earlier tests leave their values behind.
 */
#include "obd_bench.h"
#include "link/core/prova.h"
#include "mapfiles/map_records.h"

#include "mapfiles/map_image.h"
#include "obd/obd_settings.h"
#include "obd/settings_page.h"
#include "ident/identification.h"
#include "platform/files.h"
#include "shell/editions.h"

using namespace gasecu;
using namespace gasecu::test;

namespace {

// Gives each test a fresh image of 4000 zero records. cartella is declared before file so that the
// test folder exists when the path is asked for. A failed ASSERT inside record leaves only that
// helper, and letto returns -99999 for a record that cannot be read.
struct ImmagineOBD : ::testing::Test {
    CartellaOBD cartella;
    std::filesystem::path file = PercorsoImmagineMappa();
    void SetUp() override { ASSERT_TRUE(writeFileWhole(file, CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0)))); }
    void record(int n, long long v) { ASSERT_TRUE(ScrivoRecordMappa(file, n, TestoRecordMappa(v))); }
    double letto(int n) { return LeggoRecordMappa(file, n).value_or(-99999); }
};

} // namespace

// Reading cleans up what the file holds: an unknown type becomes -1, an unknown option 0, and the
// count is brought within 0 to 16. Only the list as read is filled; the list in use stays empty.
TEST_F(ImmagineOBD, LetturaDeiRecordConTipoEOpzioneNormalizzati)
{
    struct Caso {
        long long tipo, numero, opzione;
        double tipoAtteso;
        int numeroAtteso;
        double opzioneAtteso;
    };
    // Each row has three stored numbers, then the three expected. In the third, type 5 gives -1
    // and option 16 gives 0; in the last, the count -3 becomes 0.
    const Caso casi[] = {
        {16, 3, 17, 16, 3, 17}, {15, 0, 1, 15, 0, 1}, {5, 2, 16, -1, 2, 0},
        {0, 40, 0, 0, 16, 0},   // the count never indexes past the 16 slots
        {0, -3, 2, 0, 0, 0},
    };
    for (const auto& c : casi) {
        record(recordmappa::TipoComunicazioneOBD, c.tipo);
        record(recordmappa::NumeroPIDOBD, c.numero);
        record(recordmappa::PIDOBD, 0x0C);
        // The last slot is filled as well and expected in every row, even with a count of 0: the
        // slots are read whatever the count says.
        record(recordmappa::PIDOBD + 15, 0x05);
        record(recordmappa::OpzioneOBD, c.opzione);
        record(recordmappa::ParolaOL, 9);
        LeggoParametriOBDMappa(file);
        EXPECT_EQ(TipoComOBD.Valore, c.tipoAtteso);
        EXPECT_EQ(TipoComOBD.ValoreLetto, c.tipoAtteso);
        EXPECT_EQ(ElencoPIDLetti.Numero, c.numeroAtteso);
        EXPECT_EQ(ElencoPIDLetti.PID[0], 0x0C);
        EXPECT_EQ(ElencoPIDLetti.PID[15], 0x05);
        EXPECT_EQ(OpzioneOBD.Valore, c.opzioneAtteso);
        EXPECT_EQ(FlagOBDFile, 9);
        EXPECT_EQ(ElencoPIDInUso.Numero, 0);
    }
}

// 300 does not fit in a byte, so the reading stops at the second slot. The type, read before it,
// is kept; the option, which comes later, stays at 0 although the file says 1.
TEST_F(ImmagineOBD, UnPIDChenonStaInUnByteFermaLaLettura)
{
    record(recordmappa::TipoComunicazioneOBD, 16);
    record(recordmappa::PIDOBD + 1, 300);
    record(recordmappa::OpzioneOBD, 1);
    LeggoParametriOBDMappa(file);
    EXPECT_EQ(TipoComOBD.Valore, 16);
    EXPECT_EQ(OpzioneOBD.Valore, 0);
}

TEST_F(ImmagineOBD, FileMancanteOCorrottoLasciaTuttoAzzerato)
{
    TipoComOBD.Valore = 16;
    ElencoPIDLetti.aggiungo(0x0C);
    // One whole record and a half: too short to be an image. The old values must be cleared rather
    // than survive, and the save must refuse the file and leave its bytes as they are.
    ASSERT_TRUE(writeFileWhole(file, QByteArray("000016\r\n0001")));
    LeggoParametriOBDMappa(file);
    EXPECT_EQ(TipoComOBD.Valore, 0);
    EXPECT_EQ(ElencoPIDLetti.Numero, 0);
    EXPECT_FALSE(SalvoParametriOBDMappa(file, false));
    EXPECT_EQ(readFileWhole(file), QByteArray("000016\r\n0001"));
    std::filesystem::remove(file);
    EXPECT_FALSE(SalvoParametriOBDMappa(file, false));
    // A save changes an existing image and does not create one.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ImmagineOBD, SalvataggioDeiRecordDaTremilaSettantacinque)
{
    TipoComOBD.Valore = 15;
    OpzioneOBD.Valore = 17;
    ElencoPIDInUso = {};
    for (std::uint8_t p : {0x0C, 0x05, 0x01})
        ElencoPIDInUso.aggiungo(p);
    record(recordmappa::ParolaOL, 9);
    // With false the intake air stays out of it: ParolaOL keeps its 9, while type, count, PIDs and
    // option are written.
    ASSERT_TRUE(SalvoParametriOBDMappa(file, false));
    EXPECT_EQ(letto(recordmappa::TipoComunicazioneOBD), 15);
    EXPECT_EQ(letto(recordmappa::NumeroPIDOBD), 3);
    EXPECT_EQ(letto(recordmappa::PIDOBD), 12);
    EXPECT_EQ(letto(recordmappa::PIDOBD + 2), 1);
    EXPECT_EQ(letto(recordmappa::PIDOBD + 3), 0);
    EXPECT_EQ(letto(recordmappa::OpzioneOBD), 17);
    EXPECT_EQ(letto(recordmappa::ParolaOL), 9);
    // After a save the type and option just written count as the values read, so they no longer
    // show as changes.
    EXPECT_EQ(TipoComOBD.ValoreLetto, 15);
    EXPECT_EQ(OpzioneOBD.ValoreLetto, 17);
    EXPECT_EQ(ElencoPIDLetti.Numero, 0); // the list as read stays
    const auto dati = readFileWhole(file);
    ASSERT_TRUE(dati);
    EXPECT_EQ(dati->size(), 32000);
    // Records are eight bytes, six characters and a line end, numbered from 1: record n starts at
    // (n - 1) * 8, and 4000 of them make the 32000 bytes above.
    EXPECT_EQ(dati->mid((recordmappa::TipoComunicazioneOBD - 1) * 8, 8), QByteArray("000015\r\n"));
}

TEST_F(ImmagineOBD, PassaggioDellAriaAspirataAllOBD)
{
    // Bit 1 goes on, bits 0 and 3 go off: 9 is 1001 and becomes 0010, 255 loses 1 and 8 and
    // becomes 246. From 0x1F2 the bit above the low byte is dropped as well.
    for (auto [prima, dopo] : {std::pair{9, 2}, std::pair{255, 246}, std::pair{0x1F2, 0xF2}}) {
        record(recordmappa::ParolaOL, prima);
        ASSERT_TRUE(SalvoParametriOBDMappa(file, true));
        EXPECT_EQ(letto(recordmappa::ParolaOL), dopo) << prima;
    }
}

// The list message has a fixed length of 19 bytes: two of command, the count and 16 slots. The
// type message has four, with type and option at the end.
TEST(ScrittureOBD, MessaggiDiTipoEdElenco)
{
    AzzeroStatoOBD();
    ElencoPIDInUso = {};
    for (std::uint8_t p : {0x0C, 0x05, 0x0F})
        ElencoPIDInUso.aggiungo(p);
    EXPECT_EQ(MessaggioElencoPIDOBD(Valori::Correnti), ScritturaDE({0x0C, 0x05, 0x0F}));
    EXPECT_EQ(MessaggioElencoPIDOBD(Valori::Letti), ScritturaDE({}));
    // The negative count must go out as 0 and not as a byte of FF; the length does not change.
    ElencoPIDInUso.Numero = -1; // OBD not available on the lambda page
    EXPECT_EQ(MessaggioElencoPIDOBD(Valori::Correnti).size(), 19u);
    EXPECT_EQ(MessaggioElencoPIDOBD(Valori::Correnti)[2], 0);

    TipoComOBD.Valore = 16;
    OpzioneOBD.Valore = 17;
    TipoComOBD.ValoreLetto = -1;
    TipoComOBDGrezzo = 7;
    OpzioneOBD.ValoreLetto = 0;
    EXPECT_EQ(MessaggioTipoComOBD(Valori::Correnti), (Bytes{0x3B, 0xE0, 16, 17}));
    // A type read outside 0, 15, 16 goes back as it was read, never as FF.
    EXPECT_EQ(MessaggioTipoComOBD(Valori::Letti), (Bytes{0x3B, 0xE0, 7, 0}));
}

// SoloCoda only fills an entry, so the index stays at -1; Avvio fills its own entry, closes the
// queue after it with code -1 and starts from entry 0. The type is therefore sent first although
// the second call started the sending.
TEST(ScrittureOBD, CodaDiScritturaConFineEAvvio)
{
    AzzeroStatoOBD();
    prova::CodaScrittura() = ListaRichieste{};
    MandoTipoComOBD(Valori::Correnti, 0, 1410, Invio::SoloCoda);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), -1);
    MandoElencoPIDOBD(Valori::Correnti, 1, 1410, Invio::Avvio);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Messaggio, (Bytes{0x3B, 0xE0, 0, 0}));
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 1).Messaggio.size(), 19u);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 1).Codice, 1410);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 1).Timeout, 2000);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 2).Codice, -1);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), 0);
    EXPECT_EQ(prova::RichiestaSingola().Messaggio, VoceInLista(Lista::Scrittura, 0).Messaggio);
    EXPECT_EQ(prova::RichiestaSingola().Codice, 1410);
    // The pending request is global and would otherwise look like one in progress to later tests.
    prova::RichiestaSingola() = {};
}

// The default list takes PIDs that are managed, supported by the ECU and tied to a channel, up to
// 16. It also keeps bit 1 of the map flag in step with the presence of PID 0F.
TEST(ScrittureOBD, ElencoPredefinitoEBitDellAria)
{
    CartellaOBD c(TuttiGestiti({0x0C, 0x0F, 0x11, 0x05}));
    LeggoPIDSupportati(RispostaDC({0x0C, 0x0F, 0x11}));
    FlagOBDMappa().Valore = 0x81;
    PreparoElencoPIDDefault();
    EXPECT_EQ(ElencoPIDNuovo.Numero, 2); // 0x11 has no channel, 0x05 is not supported
    EXPECT_EQ(ElencoPIDNuovo.PID[0], 0x0C);
    EXPECT_EQ(ElencoPIDNuovo.PID[1], 0x0F);
    // 0x81 becomes 0x83 because 0F is in the list; prepared again without 0F, the flag goes back
    // to 0x81 with its other bits untouched.
    EXPECT_EQ(FlagOBDMappa().Valore, 0x83);
    LeggoPIDSupportati(RispostaDC({0x0C}));
    PreparoElencoPIDDefault();
    EXPECT_EQ(FlagOBDMappa().Valore, 0x81);

    std::vector<RigaEOBD> tutti;
    for (int p = 1; p <= PIDMassimo; ++p)
        tutti.push_back({p, true, true});
    CartellaOBD pieno(tutti);
    // With every support bit set and every PID managed, only the limit of 16 slots can stop the
    // list.
    LeggoPIDSupportati(Bytes(17, 0xFF));
    PreparoElencoPIDDefault();
    EXPECT_EQ(ElencoPIDNuovo.Numero, 16);
}

TEST(ScrittureOBD, PIDDellAriaGuardaSoloIlPIDZeroF)
{
    CartellaOBD c({{0x0F, true, false}, {0x0E, true, false}});
    EXPECT_EQ(ControlloPIDSupportato(RispostaDC({0x0F}), 11), 1);
    Bytes r = RispostaDC({});
    // Each support byte covers eight PIDs from the top bit down. This one covers 09 to 10, so 0F,
    // the seventh, is bit 1; its neighbours 0E and 10, tried below, are bits 2 and 0.
    r[6] = 0x02; // bit 1 of byte 7
    EXPECT_EQ(ControlloPIDSupportato(r, 11), 1);
    EXPECT_EQ(ControlloPIDSupportato(RispostaDC({0x0E, 0x10}), 11), 0);
    EXPECT_EQ(ControlloPIDSupportato(RispostaDC({0x0F}), 99), 0);
    // The ECU supports 0F here, but the table in force has no row for it, and that alone gives 0.
    CartellaOBD nonGestito({{0x0E, true, false}});
    EXPECT_EQ(ControlloPIDSupportato(RispostaDC({0x0F}), 11), 0);
}

TEST(ImpostazioniOBD, ControlloModifiche)
{
    struct Caso {
        double tipo, tipoLetto;
        int trovato;
        std::vector<std::uint8_t> inUso, letti;
        double opzione, opzioneLetta;
        bool cambiato;
    };
    // One difference at a time in type, option, list length and list content. The fifth row has
    // lists of equal length, so comparing the counts would miss it; the last shows that type 0
    // also makes the lists irrelevant.
    const Caso casi[] = {
        {16, 16, 3, {0x0C}, {0x0C}, 0, 0, false},
        {15, 16, 3, {0x0C}, {0x0C}, 0, 0, true},
        {16, 16, 3, {0x0C}, {0x0C}, 1, 0, true},
        {16, 16, 3, {0x0C, 0x05}, {0x0C}, 0, 0, true},
        {16, 16, 3, {0x05}, {0x0C}, 0, 0, true},
        {16, 16, 0, {0x05, 0x04}, {0x0C}, 0, 0, false},  // no communication found: lists ignored
        {0, 0, 3, {0x05, 0x04}, {0x0C}, 0, 0, false},
    };
    for (const auto& c : casi) {
        AzzeroStatoOBD();
        TipoComOBD.Valore = c.tipo;
        TipoComOBD.ValoreLetto = c.tipoLetto;
        TipoComTrovato = std::uint8_t(c.trovato);
        for (auto p : c.inUso)
            ElencoPIDInUso.aggiungo(p);
        for (auto p : c.letti)
            ElencoPIDLetti.aggiungo(p);
        OpzioneOBD.Valore = c.opzione;
        OpzioneOBD.ValoreLetto = c.opzioneLetta;
        EXPECT_EQ(ControlloModificheParOBD(), c.cambiato);
    }
}

TEST(ImpostazioniOBD, PIDZeroUnoConMemory6)
{
    struct Caso {
        int trovato;
        double opzione;
        int inUso;
        int letti;
        int numeroAtteso;
        bool con01;
    };
    // The option decides whether 01 is added, the type found decides which list is the base. Type
    // 16 found counts like 0: the last row ends with the 5 PIDs read and not the 3 in use.
    const Caso casi[] = {
        {3, 1, 3, 5, 4, true},    // the list in use, with 01 appended
        {3, 0, 3, 5, 3, false},
        {3, 17, 16, 5, 16, false}, // a full list stays as it is
        {3, 1, 15, 5, 16, true},
        {0, 1, 3, 5, 6, true},    // no communication found: the list as read, with 01
        {16, 0, 3, 5, 5, false},
    };
    for (const auto& c : casi) {
        AzzeroStatoOBD();
        TipoComOBD.Valore = 16;
        TipoComTrovato = std::uint8_t(c.trovato);
        OpzioneOBD.Valore = c.opzione;
        // The made-up PIDs start at 0x20 and 0x40, so a 01 in the result can only come from the
        // call under test.
        for (int i = 0; i < c.inUso; ++i)
            ElencoPIDInUso.aggiungo(std::uint8_t(0x20 + i));
        for (int i = 0; i < c.letti; ++i)
            ElencoPIDLetti.aggiungo(std::uint8_t(0x40 + i));
        AggiungoPID01();
        EXPECT_EQ(ElencoPIDInUso.Numero, c.numeroAtteso);
        EXPECT_EQ(ElencoPIDInUso.contiene(0x01), c.con01);
    }
}

// When the air comes from OBD the save also fills the rpm points and the corrections from the
// sensor database, choosing the row by the fuel in the image.
TEST_F(ImmagineOBD, ConLAriaDallOBDPuntiGiriECorrezioniDalDatabaseSensori)
{
    LeggoEdizione(QString());
    const auto sensori = cartella.cartella / "SENSORI" / NomiFileEdizione.NomeDatabaseSensori.toStdString();
    std::filesystem::copy_file(DatabaseCampione(), sensori);
    {
        // db lives only in this block, so the test's own handle is gone before the save opens the
        // database.
        auto db = Database::open(sensori, false);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec(QStringLiteral("UPDATE C2_DEFAULT SET CorrOL_1 = 12.5, CorrOL_2 = -3, CorrOL_3 = NULL WHERE Carburante = 'LPG'")));
        ASSERT_TRUE(db->exec(QStringLiteral("UPDATE C2_DEFAULT SET CorrOL_1 = 50 WHERE Carburante = 'CNG'")));
    }
    IdentificazioneCentralina.VersioneSoftware = 6;
    record(recordmappa::CorrezioniOL + 2, 777);
    ASSERT_TRUE(SalvoParametriOBDMappa(file, true));
    // A percentage is stored in 1024ths: 12.5 * 1024 / 100 is 128, and -3 gives -30.72, rounded to
    // -31. The minus sign takes one of the six characters.
    EXPECT_EQ(readFileWhole(file)->mid((recordmappa::CorrezioniOL - 1) * 8, 16), QByteArray("000128\r\n-00031\r\n"));
    EXPECT_EQ(letto(recordmappa::CorrezioniOL + 2), 777); // no number in the database: left as it was
    EXPECT_EQ(letto(recordmappa::CorrezioniOL + 3), std::round(98.5 * 1024 / 100));
    EXPECT_EQ(letto(recordmappa::PuntiGiri), 9999);
    EXPECT_EQ(letto(recordmappa::PuntiGiri + 1), 688);
    EXPECT_EQ(letto(recordmappa::PuntiGiri + 16), 6313);
    EXPECT_EQ(ImmagineParametri.PuntiMediGiri[0].Valore, 688);

    record(recordmappa::ConfigurazioneImpianto, 2); // CNG
    ASSERT_TRUE(SalvoParametriOBDMappa(file, true));
    // The CNG row has 50, which is 512; it replaces the 128 left by the first save.
    EXPECT_EQ(letto(recordmappa::CorrezioniOL), 512);
    IdentificazioneCentralina = {};
}

// The page shows the PIDs read, but only the supported ones go into use. Of the seven read, 00 is
// skipped; 11 has no channel and is shown by its number; 05 and 5B are not supported and get the
// suffix.
TEST(ImpostazioniOBD, ElencoRichiestoMostraTuttiIPIDLettiEUsaISupportati)
{
    CartellaOBD c;
    LeggoPIDSupportati(RispostaDC({0x0C, 0x11, 0x16, 0x22}));
    ElencoPIDLetti = {};
    for (std::uint8_t p : {0x0C, 0x00, 0x05, 0x11, 0x16, 0x22, 0x5B})
        ElencoPIDLetti.aggiungo(p);
    CaricoTestiCanaliOBD();
    RiempioElencoPIDRichiesti();
    const QString na = QStringLiteral(" (") + LeggoTestoLingua("T_ParOBD", "NONDISPONIBILE.CAPTION") + QLatin1Char(')');
    const auto nome = [](int ch) { return TabellaCanaliOBD[std::size_t(ch)].Nome.trimmed(); };
    EXPECT_EQ(VideataParOBD.pidRichiesti, (QStringList{nome(9), nome(2) + na, QStringLiteral("11 Hex"), nome(15), nome(7),
                                                       QStringLiteral("5B Hex") + na}));
    // The four in use are 0C, 11, 16 and 22, in the order read: 11 stays although it has no
    // channel name.
    EXPECT_EQ(ElencoPIDInUso.Numero, 4);
    EXPECT_EQ(ElencoPIDInUso.PID[3], 0x22);
    EXPECT_FALSE(nome(7).isEmpty());
}
