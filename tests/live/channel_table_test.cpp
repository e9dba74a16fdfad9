#include "live_fixture.h"

#include "shell/editions.h"

#include <QFile>
#include <QTemporaryDir>

namespace gasecu::test {
namespace {

using Tabella = StatoVivoPulito;

TEST_F(Tabella, LanguageChangeRebuildsNamesAndUnits)
{
    EXPECT_EQ(NomeCanale(can::TEMPERATURAH2O), QStringLiteral("Coolant temperature"));
    LinguaCorrente = QStringLiteral("ITALIANO");
    CaricoTabellaCanali();
    EXPECT_EQ(NomeCanale(can::TEMPERATURAH2O), QStringLiteral("Temperatura acqua"));
    EXPECT_EQ(NomeCanale(can::QB), QStringLiteral("Quantità benzina"));
    EXPECT_EQ(UnitaCanale(can::GIRI), QStringLiteral("giri/min"));
    LinguaCorrente = QStringLiteral("ESPANOL");
    CaricoTabellaCanali();
    EXPECT_EQ(NomeCanale(can::GIRI), QStringLiteral("Régimen motor"));
    EXPECT_EQ(UnitaCanale(can::TEMPGAS), QStringLiteral("°C"));
    // every named channel in the language, blank rows stay blank
    EXPECT_EQ(NomeCanale(can::STATOINIETTORI), QStringLiteral("Estado inyectores"));
    EXPECT_EQ(NomeCanale(48), QStringLiteral("Canal libre 1 byte"));
    EXPECT_EQ(NomeCanale(33), QString());
}

TEST_F(Tabella, NamesAreTwentyCharactersCutOrPadded)
{
    QTemporaryDir cartella;
    QFile f(cartella.filePath(QStringLiteral("PROVA.LFG")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[PAR_CANALI]\r\nGIRI.NOME=A name much longer than twenty\r\nMAP.NOME=Short   \r\n");
    f.close();
    CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
    LinguaCorrente = QStringLiteral("PROVA");
    CaricoTabellaCanali();
    EXPECT_EQ(TabellaCanali[can::GIRI].Nome, QStringLiteral("A name much longer t"));
    EXPECT_EQ(TabellaCanali[can::MAP].Nome.size(), 20);
    EXPECT_EQ(NomeCanale(can::MAP), QStringLiteral("Short"));
    // a key the file lacks: a blank name, no unit
    EXPECT_EQ(NomeCanale(can::P1), QString());
    EXPECT_EQ(UnitaCanale(can::P1), QString());
}

TEST_F(Tabella, RowsAsShipped)
{
    struct Caso {
        int id;
        int byte;
        const char* formato;
        std::int32_t colore;
        bool grafico, valore;
    };
    const Caso casi[] = {
        {can::P1, 2, "#0", 128 * 65536, true, true},
        {can::STATOCOM, 1, "#0", 0xFFFFFF, false, true},
        {can::DELTAP, 2, "#0", 255 * 65536, true, true},
        {can::DELTAPORTATA, 2, "#0", 178 + 255 * 65536, true, true},
        {can::CAMPIONI, 0, "#0", 0xFFFFFF, false, true},
        {can::LIBERO2BYTES, 2, "#0", 90 + 150 * 256 + 255 * 65536, false, false},
        {38, 0, "", 0, false, false},
        {44, 0, "", 0, false, false},
    };
    for (const auto& c : casi) {
        const Canale& r = TabellaCanali[std::size_t(c.id)];
        EXPECT_EQ(r.NumeroByte, c.byte) << c.id;
        EXPECT_EQ(r.Formato, QString::fromLatin1(c.formato)) << c.id;
        EXPECT_EQ(r.Colore, c.colore) << c.id;
        EXPECT_EQ(r.Graficabile, c.grafico) << c.id;
        EXPECT_EQ(r.Visualizzabile, c.valore) << c.id;
    }
    // the time column gives the chart its 30-second window marked every 5 s
    const Canale& t = TabellaCanali[can::CAMPIONI];
    EXPECT_EQ((t.Massimo - t.Minimo) / (t.NumeroTacche - 1), 5);
    // only the second lambda draws its points
    EXPECT_EQ(TabellaCanali[can::Lambda1].PuntiTraccia, 0);
    EXPECT_EQ(TabellaCanali[can::Lambda2].PuntiTraccia, 1);
}

TEST_F(Tabella, SpareChannelFollowsTheRvmEdition)
{
    FlagEdizione.RVM = true;
    CaricoTabellaCanali();
    EXPECT_TRUE(TabellaCanali[can::LIBERO2BYTES].Graficabile);
    EXPECT_TRUE(TabellaCanali[can::LIBERO2BYTES].Visualizzabile);
    FlagEdizione.RVM = false;
    CaricoTabellaCanali();
    EXPECT_FALSE(TabellaCanali[can::LIBERO2BYTES].Graficabile);
}

TEST_F(Tabella, DjxPressureFormatUntilTheNextRebuild)
{
    ImpostoFormatoPressioneBenzina(true);
    for (int id : {can::PRESSBENZINA, can::PRESSBENZSTIMATA}) {
        EXPECT_EQ(TabellaCanali[std::size_t(id)].Formato, QStringLiteral("#0.0"));
        EXPECT_EQ(UnitaCanale(id), QStringLiteral("kPa"));
    }
    // a language change gives the defaults back, in the new language
    LinguaCorrente = QStringLiteral("ITALIANO");
    CaricoTabellaCanali();
    EXPECT_EQ(TabellaCanali[can::PRESSBENZINA].Formato, QStringLiteral("#0"));
    EXPECT_EQ(UnitaCanale(can::PRESSBENZINA), QStringLiteral("mbar"));
    ImpostoFormatoPressioneBenzina(true);
    ImpostoFormatoPressioneBenzina(false);
    EXPECT_EQ(TabellaCanali[can::PRESSBENZSTIMATA].Formato, QStringLiteral("#0"));
    EXPECT_EQ(UnitaCanale(can::PRESSBENZSTIMATA), QStringLiteral("mbar"));
}

} // namespace
} // namespace gasecu::test
