// The calibration table as the build leaves it without a diagnostic database:
// the factory defaults, limits, records and links every later step starts from.
#include "calibration_fixture.h"

namespace gasecu::test {
namespace {

class TabellaTest : public CalibrazioneTest {};

// The false result means only that no database was found, not that the build failed: the codes and
// defaults are filled in all the same, and the other tests of this fixture rely on that.
TEST_F(TabellaTest, SenzaDatabaseRestanoIPredefinitiEIlRisultatoEFalso)
{
    EXPECT_FALSE(InizializzoTabellaDiagnosi());
    EXPECT_EQ(VersioneMinimaDiagnosi, -1);
    // Without a database no code has any of these four flags set, so it is the database that turns
    // codes on. The five-character check covers the whole table, not just the two entries named
    // below.
    for (const VoceDiagnosi& v : TabellaDiagnosi) {
        EXPECT_FALSE(v.Previsto || v.Disponibile || v.Modificabile || v.Abilitato) << v.Codice.toStdString();
        EXPECT_EQ(v.Codice.size(), 5);
    }
    EXPECT_EQ(TabellaDiagnosi[0].Codice, "P1105");
    EXPECT_EQ(TabellaDiagnosi[47].Codice, "P1191");
    // Additional parameters are counted from 1, so the loop leaves element 0 out and includes
    // NumeroParametriAggiuntivi itself. Number 24 is the one parameter in use before a database
    // says otherwise.
    for (int n = 1; n <= NumeroParametriAggiuntivi; ++n)
        EXPECT_EQ(ParametriAggiuntivi[std::size_t(n)].Usato, n == 24) << n;
}

// Unit texts have a fixed width: short ones are padded with blanks and long ones are cut. "mV"
// becomes 8 characters, the time unit stops at 15 in the middle of a word, and a parameter name is
// filled to 40.
TEST_F(TabellaTest, TestiDelleUnitaAllaLoroLarghezza)
{
    InizializzoTabellaDiagnosi();
    const VoceDiagnosi& v = TabellaDiagnosi[0];
    EXPECT_EQ(v.UnitaConversione, "mV      ");
    EXPECT_EQ(v.UnitaMisura, "kPa     ");
    EXPECT_EQ(v.UnitaTempo, "seconds of engi");
    EXPECT_EQ(TabellaDiagnosi[1].UnitaMisura, QString(8, ' ')); // no section: blank, no error
    EXPECT_EQ(ParametriAggiuntivi[19].Nome, QString("Minimum MAP voltage").leftJustified(40));
    EXPECT_EQ(ParametriAggiuntivi[19].UnitaMisura, "mV      ");
}

// One calibration of one code with the values the build must give it. The field taratura is the
// index into Tarature, and a limit pair of -1 and -1 is compared literally like any other pair.
struct CasoValore {
    const char* codice;
    int taratura;
    double predefinito, minimo, massimo;
    bool presente;
};

class ValoriPredefiniti : public TabellaTest, public ::testing::WithParamInterface<CasoValore> {};

TEST_P(ValoriPredefiniti, DellaTabellaCostruita)
{
    InizializzoTabellaDiagnosi();
    const CasoValore& c = GetParam();
    // The lookup answers -1 for an unknown code, and cast to size_t that would index far outside
    // the table, so the test has to stop here rather than go on.
    const int k = PuntatoreDiagnosi(c.codice);
    ASSERT_GE(k, 0);
    const TaraturaDiagnosi& t = TabellaDiagnosi[std::size_t(k)].Tarature[std::size_t(c.taratura)];
    EXPECT_EQ(t.Predefinito, c.predefinito);
    EXPECT_EQ(t.Minimo, c.minimo);
    EXPECT_EQ(t.Massimo, c.massimo);
    // Presente is independent of the numbers: N1 of P1605 has a default of 20 and limits 0 to 255
    // and still is not present.
    EXPECT_EQ(t.Presente, c.presente);
}

// Limits of -1 do not mark a missing calibration either: MinPhys has them on P1201, where it is
// present, and on P1202, where it is not.
INSTANTIATE_TEST_SUITE_P(Casi, ValoriPredefiniti,
                         ::testing::Values(CasoValore{"P1105", N1, 20, 0, 255, true}, CasoValore{"P1201", Q1, 7, 0, 255, true},
                                           CasoValore{"P1230", N2, 5, 0, 255, true}, CasoValore{"P1248", Q2, 20, 0, 255, true},
                                           CasoValore{"P1263", N1, 3, 0, 255, true}, CasoValore{"P1335", Q1, 6, 0, 255, true},
                                           CasoValore{"P1560", Q2, 15, 0, 255, true}, CasoValore{"P1601", N1, 0, 0, 1, true},
                                           CasoValore{"P1601", Q2, 1, 0, 1, true}, CasoValore{"P1605", N1, 20, 0, 255, false},
                                           CasoValore{"P1105", MaxPhys, 65535, 0, 65535, true},
                                           CasoValore{"P1120", MaxConvmV, 9830, -1, -1, false},
                                           CasoValore{"P1120", MinConvmV, 0, -1, -1, false},
                                           CasoValore{"P1173", MaxConvmV, 0, 0, 10000, false},
                                           CasoValore{"P1190", MinConvmV, 0, 0, 100000, true},
                                           CasoValore{"P1201", MinPhys, 0, -1, -1, true},
                                           CasoValore{"P1202", MinPhys, 0, -1, -1, false},
                                           CasoValore{"P1650", MaxPhys, 20, 0, 100, true},
                                           CasoValore{"P1650", MinPhys, 0, -1, -1, false},
                                           CasoValore{"P1191", MinConvmV, 100, 0, 10000, true},
                                           CasoValore{"P2531", MaxPhys, 0, -1, -1, false}));

TEST_F(TabellaTest, OpzioniPrevisteSoloPerIQuindiciCodici)
{
    InizializzoTabellaDiagnosi();
    const QStringList conOpzioni{"P1201", "P1202", "P1203", "P1204", "P1205", "P1206", "P1207", "P1208",
                                 "P1230", "P1231", "P1232", "P1461", "P1234", "P1560", "P1608"};
    // The walk covers the whole table, so a code that gains an option by mistake fails just as one
    // that loses it. The three options are expected on exactly the same codes.
    for (const VoceDiagnosi& v : TabellaDiagnosi) {
        const bool atteso = conOpzioni.contains(v.Codice);
        EXPECT_EQ(v.Buzzer.Previsto, atteso) << v.Codice.toStdString();
        EXPECT_EQ(v.Ricommutazione.Previsto, atteso);
        EXPECT_EQ(v.SpiaCheck.Previsto, atteso);
    }
}

// Expected record numbers for the code at one table index. The field recordOpzione is the record
// of Ricommutazione; those of the other two options are derived from it in the test.
struct CasoRecord {
    int indice;
    int recordN1, recordMaxPhys, recordMinConv, recordOpzione, bit;
};

class RecordDeiCodici : public TabellaTest, public ::testing::WithParamInterface<CasoRecord> {};

TEST_P(RecordDeiCodici, NumeriEBit)
{
    InizializzoTabellaDiagnosi();
    const CasoRecord& c = GetParam();
    const VoceDiagnosi& v = TabellaDiagnosi[std::size_t(c.indice)];
    EXPECT_EQ(v.Tarature[N1].Record, c.recordN1);
    EXPECT_EQ(v.Tarature[MaxPhys].Record, c.recordMaxPhys);
    EXPECT_EQ(v.Tarature[MinConvmV].Record, c.recordMinConv);
    // An option takes three records, each holding one bit for 16 codes. Index 47 gives 484 + 47 /
    // 16 = 486 and bit 47 % 16 = 15; its Buzzer is then in record 489 and its SpiaCheck in 492.
    EXPECT_EQ(v.Ricommutazione.Record, c.recordOpzione);
    EXPECT_EQ(v.Buzzer.Record, c.recordOpzione + 3);
    EXPECT_EQ(v.SpiaCheck.Record, c.recordOpzione + 6);
    EXPECT_EQ(v.Buzzer.Bit, c.bit);
}

// The indexes sit on both sides of the first 16-code boundary and at the end of the table.
// Calibration records grow by one per code instead: N1 is 513 + index, so 47 gives 560.
INSTANTIATE_TEST_SUITE_P(Casi, RecordDeiCodici,
                         ::testing::Values(CasoRecord{0, 513, 849, 705, 484, 0}, CasoRecord{15, 528, 864, 720, 484, 15},
                                           CasoRecord{16, 529, 865, 721, 485, 0}, CasoRecord{47, 560, 896, 752, 486, 15}));

// Expected defaults, limits and record of additional parameter n. There is no field for the liquid
// and Dinj fuels because both must equal the lpg value.
struct CasoAggiuntivo {
    int n;
    bool abilitato;
    double lpg, cng, minimo, massimo;
    int record;
};

class Aggiuntivi : public TabellaTest, public ::testing::WithParamInterface<CasoAggiuntivo> {};

TEST_P(Aggiuntivi, PredefinitiPerAlimentazioneERecord)
{
    InizializzoTabellaDiagnosi();
    const CasoAggiuntivo& c = GetParam();
    const ParametroAggiuntivo& p = ParametriAggiuntivi[std::size_t(c.n)];
    EXPECT_EQ(p.Abilitato, c.abilitato);
    EXPECT_EQ(p.Record, c.record);
    // For a disabled parameter only the flag and the record are checked; the zeros in its case are
    // fillers that are never compared.
    if (!c.abilitato)
        return;
    EXPECT_EQ(p.Predefinito[AlimentazioneLPG], c.lpg);
    EXPECT_EQ(p.Predefinito[AlimentazioneCNG], c.cng);
    EXPECT_EQ(p.Predefinito[AlimentazioneLiquid], c.lpg);
    EXPECT_EQ(p.Predefinito[AlimentazioneDinj], c.lpg);
    // The case holds one limit pair for all fuels, so the minimum is sampled on one fuel and the
    // maximum on another.
    EXPECT_EQ(p.Minimo[AlimentazioneCNG], c.minimo);
    EXPECT_EQ(p.Massimo[AlimentazioneDinj], c.massimo);
}

// The record is 896 + n, as in 1 to 897 and 30 to 926, except that 31 and 32 are swapped: 31 has
// 928 and 32 has 927. Parameter 20 is the case where the CNG default differs, 3700 against 2200.
INSTANTIATE_TEST_SUITE_P(Casi, Aggiuntivi,
                         ::testing::Values(CasoAggiuntivo{1, true, 750, 750, 0, 1000, 897}, CasoAggiuntivo{2, false, 0, 0, 0, 0, 898},
                                           CasoAggiuntivo{5, true, 30, 30, -50, 200, 901},
                                           CasoAggiuntivo{12, false, 0, 0, 0, 0, 908},
                                           CasoAggiuntivo{17, false, 0, 0, 0, 0, 913},
                                           CasoAggiuntivo{20, true, 2200, 3700, 0, 10000, 916},
                                           CasoAggiuntivo{22, true, 3000, 3000, 0, 10000, 918},
                                           CasoAggiuntivo{23, true, 10, 10, 0, 100, 919},
                                           CasoAggiuntivo{24, true, 200, 200, 0, 1000, 920},
                                           CasoAggiuntivo{28, true, 20, 20, 0, 60, 924},
                                           CasoAggiuntivo{30, true, 144, 144, 0, 255, 926},
                                           CasoAggiuntivo{31, true, 0, 0, 0, 50, 928},
                                           CasoAggiuntivo{32, true, 30, 30, 0, 50, 927},
                                           CasoAggiuntivo{33, true, 100, 100, 0, 10000, 929}));

TEST_F(TabellaTest, CollegamentiFissiAiParametri)
{
    InizializzoTabellaDiagnosi();
    using A = std::array<std::int16_t, 5>;
    // The links are numbers of additional parameters, with -1 filling the unused places at the
    // end. Their order counts: P1263 lists 23 before 22.
    EXPECT_EQ(TabellaDiagnosi[0].Aggiuntivi, (A{1, 19, 20, -1, -1}));
    EXPECT_EQ(TabellaDiagnosi[std::size_t(PuntatoreDiagnosi("P1263"))].Aggiuntivi, (A{23, 22, -1, -1, -1}));
    EXPECT_EQ(TabellaDiagnosi[std::size_t(PuntatoreDiagnosi("P1173"))].Aggiuntivi, (A{24, -1, -1, -1, -1}));
    EXPECT_EQ(TabellaDiagnosi[std::size_t(PuntatoreDiagnosi("P1120"))].Aggiuntivi, (A{-1, -1, -1, -1, -1}));
}

TEST_F(TabellaTest, DueCostruzioniDanoLaStessaTabella)
{
    InizializzoTabellaDiagnosi();
    const auto prima = TabellaDiagnosi;
    // The second build runs over what the first one left, so links added again or values
    // accumulated instead of reset would show up as a difference.
    InizializzoTabellaDiagnosi();
    for (int k = 0; k < NumeroCodiciDiagnosi; ++k) {
        EXPECT_EQ(TabellaDiagnosi[std::size_t(k)].Aggiuntivi, prima[std::size_t(k)].Aggiuntivi);
        EXPECT_EQ(TabellaDiagnosi[std::size_t(k)].TempoCampionamento, prima[std::size_t(k)].TempoCampionamento);
        for (int t = 0; t < NumeroTarature; ++t)
            EXPECT_EQ(TabellaDiagnosi[std::size_t(k)].Tarature[std::size_t(t)].Predefinito,
                      prima[std::size_t(k)].Tarature[std::size_t(t)].Predefinito);
    }
}

TEST(TipoAlimentazione, DallaParolaUnoDiC5)
{
    // When several bits are set the higher one decides: 0x14 and 0x13 both contain 0x10 and give
    // Dinj, and 0x06 gives liquid although 0x02 alone is CNG. With none of these bits the answer
    // is LPG, even for 0.
    const std::pair<double, TipoAlimentazione> casi[] = {
        {0x14, AlimentazioneDinj}, {0x06, AlimentazioneLiquid}, {0x02, AlimentazioneCNG},
        {0x01, AlimentazioneLPG},  {0x00, AlimentazioneLPG},    {0x13, AlimentazioneDinj},
    };
    for (const auto& [parola, atteso] : casi)
        EXPECT_EQ(TipoAlimentazioneDaParola(parola), atteso) << parola;
}

TEST_F(TabellaTest, PuntatoreSenzaSpaziEMaiuscole)
{
    InizializzoTabellaDiagnosi();
    // Blanks around the code and its case are ignored. Unknown and empty codes both give -1, which
    // callers must test before using the result as an index.
    EXPECT_EQ(PuntatoreDiagnosi(" p1105 "), 0);
    EXPECT_EQ(PuntatoreDiagnosi("P1191"), 47);
    EXPECT_EQ(PuntatoreDiagnosi("P9999"), -1);
    EXPECT_EQ(PuntatoreDiagnosi(""), -1);
}

} // namespace
} // namespace gasecu::test
