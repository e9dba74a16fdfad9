#include "live_fixture.h"

#include "shell/editions.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <vector>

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
    EXPECT_EQ(NomeCanale(can::GIRI), QStringLiteral("Régimen del motor"));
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

// Every channel id the pages and decoders name reads the row of that channel:
// an id given to the wrong constant shows and charts another channel's value.
TEST_F(Tabella, EveryChannelIdNamesItsOwnRow)
{
    const std::vector<std::pair<int, const char*>> canali = {
        {can::P1, "P1"}, {can::MAP, "MAP"}, {can::TEMPGAS, "TEMPGAS"}, {can::LIVELLOGAS, "LIVELLOGAS"},
        {can::Lambda1, "Lambda1"}, {can::Lambda2, "Lambda2"}, {can::GIRI, "GIRI"}, {can::TONINJB, "TONINJB"},
        {can::TONINJG, "TONINJG"}, {can::VBATT, "VBATT"}, {can::IX, "IX"}, {can::IY, "IY"},
        {can::ALIMSENS, "ALIMSENS"}, {can::ABILSENS, "ABILSENS"}, {can::QB, "QB"},
        {can::DELTAQBRPMSTIMA, "DELTAQBRPMSTIMA"}, {can::CORREZPERC, "CORREZPERC"}, {can::QIST, "QIST"},
        {can::LAMBDAIN, "LAMBDAIN"}, {can::LAMBDAOUT, "LAMBDAOUT"}, {can::PRESSBENZSTIMATA, "PRESSBENZSTIMATA"},
        {can::STATOCOM, "STATOCOM"}, {can::STATOALIM, "STATOALIM"}, {can::TEMPERATURAH2O, "TEMPERATURAH2O"},
        {can::STATOAUTOMAPPA, "STATOAUTOMAPPA"}, {can::DELTAP, "DELTAP"}, {can::DELTAPTOT, "DELTAPTOT"},
        {can::PRESSBENZINA, "PRESSBENZINA"}, {can::DCINJB, "DCINJB"}, {can::DCINJG, "DCINJG"},
        {can::ANTICIPIATT, "ANTICIPIATT"}, {can::DELTAPORTATA, "DELTAPORTATA"}, {can::TIPO_IMP, "TIPO_IMP"},
        {can::STATOTRANSITORI, "STATOTRANSITORI"}, {can::NUMEROCILINDRI, "NUMEROCILINDRI"},
        {can::STATOMODULAR, "STATOMODULAR"}, {can::DELTAPRESSIONE, "DELTAPRESSIONE"},
        {can::STATOINIETTORI, "STATOINIETTORI"}, {can::LIBERO2BYTES, "LIBERO2BYTES"},
        {can::LIBERO1BYTE, "LIBERO1BYTE"}, {can::CAMPIONI, "CAMPIONI"}, {can::TONVSR, "TONVSR"},
        {can::NUMQUANTI, "NUMQUANTI"}, {can::BENZINAACCUMULATA, "BENZINAACCUMULATA"}};
    QTemporaryDir cartella;
    QFile f(cartella.filePath(QStringLiteral("PROVA.LFG")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[PAR_CANALI]\r\n");
    for (const auto& [id, chiave] : canali)
        f.write(QByteArray(chiave) + ".NOME=" + QByteArray(chiave).left(16) + "\r\n");
    f.close();
    CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
    LinguaCorrente = QStringLiteral("PROVA");
    CaricoTabellaCanali();
    for (const auto& [id, chiave] : canali)
        EXPECT_EQ(NomeCanale(id), QString::fromLatin1(chiave).left(16)) << "id " << id;
}

// The cylinder count as the live block gives it: 1 to 8 are engines, anything
// else is no count.
TEST_F(Tabella, CylinderCountFromOneToEight)
{
    const std::pair<double, double> casi[] = {{0, 0}, {1, 1}, {4, 4}, {6, 6}, {8, 8}, {9, 0}, {255, 0}};
    for (const auto& [grezzo, cilindri] : casi)
        EXPECT_EQ(DecodificoCanale(can::NUMEROCILINDRI, grezzo), cilindri) << "raw " << grezzo;
}

// Each channel the live page offers, in each language and edition: a name of
// its own, a number format, a chart range with marks, and bytes to read it
// from a live block (only the time column is the program's own); a channel
// that can be charted can be read as a value too.
TEST_F(Tabella, EveryOfferedRowIsNamedFormattedAndRead)
{
    const QRegularExpression formato(QStringLiteral("^#0(\\.0+)?$"));
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"})
        for (bool rvm : {false, true}) {
            SCOPED_TRACE(std::string(lingua) + (rvm ? " RVM" : ""));
            LinguaCorrente = QString::fromLatin1(lingua);
            FlagEdizione.RVM = rvm;
            CaricoTabellaCanali();
            std::map<QString, int> nomi;
            for (int id = 0; id < NumeroCanali; ++id) {
                const Canale& r = TabellaCanali[std::size_t(id)];
                if (!r.Graficabile && !r.Visualizzabile)
                    continue;
                SCOPED_TRACE("channel " + std::to_string(id));
                const QString nome = NomeCanale(id);
                EXPECT_FALSE(nome.isEmpty());
                const auto [gia, nuovo] = nomi.emplace(nome, id);
                EXPECT_TRUE(nuovo) << nome.toStdString() << " is also channel " << gia->second;
                EXPECT_TRUE(formato.match(r.Formato).hasMatch()) << r.Formato.toStdString();
                EXPECT_LT(r.Minimo, r.Massimo);
                EXPECT_GE(r.NumeroTacche, 2);
                EXPECT_EQ(r.NumeroByte == 0, id == can::CAMPIONI);
                EXPECT_LE(r.NumeroByte, 2);
                EXPECT_TRUE(r.Visualizzabile || !r.Graficabile);
            }
            EXPECT_GT(nomi.size(), 10u);
        }
    FlagEdizione.RVM = false;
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
        EXPECT_EQ(UnitaCanale(id), QStringLiteral("bar")) << "tenths of a bar, shown with one decimal";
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

// Raw 0xFFFF, which no sensor sends, reads as a signed word for every
// channel of a converting kind, so each page that shows the channel shows -100,
// -0.01 or -273.0, not a value far above the channel's range.
TEST_F(Tabella, AllOnesShowTheSignedReadingOfTheChannelKind)
{
    const std::pair<int, const char*> casi[] = {
        {can::CORREZPERC, "-100"},     {can::DELTAQBRPMSTIMA, "-100"}, {can::DELTAPORTATA, "-100"},
        {can::TONINJB, "-0.01"},       {can::TONINJG, "-0.01"},        {can::TONVSR, "-0.01"},
        {can::TEMPERATURAH2O, "-273.0"}, {can::TEMPGAS, "-273.0"},
    };
    for (const auto& [id, testo] : casi) {
        SCOPED_TRACE(id);
        EXPECT_EQ(TestoSlot(DecodificoCanale(id, 0xFFFF), FormatoCanale(id)).trimmed(), QString::fromLatin1(testo));
    }
}

// A live slot holds 8 characters: a channel at the edge words shows its number
// whole, or with fewer decimals, never cut at the front (the temperatures
// reach 8 digits, the quantity 9 characters with its decimals).
TEST_F(Tabella, EveryChannelAtItsEdgeWordsShowsItsNumberWhole)
{
    const struct {
        int id, grezzo;
        const char* testo;
    } casi[] = {
        {can::TEMPGAS, 0x7FFF, " 1048239"},        {can::TEMPGAS, 0x8000, "-1048849"},
        {can::TEMPGAS, 0x8001, "-1048785"},        {can::TEMPGAS, 0xFFFF, "  -273.0"},
        {can::TEMPERATURAH2O, 0x7FFF, " 1048239"}, {can::TEMPERATURAH2O, 0x8000, "-1048849"},
        {can::TEMPERATURAH2O, 0x8001, "-1048785"}, {can::TEMPERATURAH2O, 0xFFFF, "  -273.0"},
        {17, 0x7FFF, "32767.00"},                  {17, 0x8000, "32768.00"},
        {17, 0x8001, "32769.00"},                  {17, 0xFFFF, "65535.00"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(TestoSlot(DecodificoCanale(c.id, c.grezzo), FormatoCanale(c.id)), QString::fromLatin1(c.testo))
            << "channel " << c.id << ", raw " << c.grezzo;
    for (int id = 0; id < NumeroCanali; ++id)
        for (int grezzo : {0x7FFF, 0x8000, 0x8001, 0xFFFF}) {
            const double v = DecodificoCanale(id, grezzo);
            const QString t = TestoSlot(v, FormatoCanale(id));
            ASSERT_EQ(t.size(), 8) << "channel " << id << ", raw " << grezzo;
            ASSERT_TRUE(TestoNumerico(t)) << "channel " << id << ", raw " << grezzo << ": " << t.toStdString();
            ASSERT_NEAR(ConvertoTestoInNumero(t), v, 0.5) << "channel " << id << ", raw " << grezzo << ": " << t.toStdString();
        }
}

} // namespace
} // namespace gasecu::test
