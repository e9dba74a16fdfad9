/*
 * Holds the built-in defaults of the diagnosis codes and additional parameters and uses them to
 * fill the shared tables. InizializzoTabellaDiagnosi writes the code entries first, then assigns
 * map records, links and parameters, and loads the database last so that it can replace the
 * built-in numbers. A code's position in the table also determines its map records and bits, which
 * the load and save of the calibration rely on. The remaining functions look up a code, read the
 * fuel kind from the installation word and tell whether the ECU handles a code.
 */
#include "diagnostics/diagnosis_table.h"

#include "diagnostics/diagnostic_db.h"
#include "shell/language.h"

namespace gasecu {

namespace {

// One code of the table, in index order: whether it has the three options,
// its sampling period (negative: no default, the database's stays) and the
// defaults of its four counters.
struct DefaultCodice {
    const char* codice;
    bool opzioni;
    double campionamento;
    double n1, q1, n2, q2;
};

// Any negative period would do, as the initialisation tests the sign.
constexpr double SenzaCampionamento = -1;

// The order is part of the map format: the index selects the record in each value block and the
// bit in each option record. Moving an entry would attach a code to another code's calibration,
// and would also break the places that use fixed indexes, such as 1 for P1115 and 34 for P1335.
constexpr DefaultCodice DefaultCodici[NumeroCodiciDiagnosi] = {
    {"P1105", false, 200, 20, 11, 20, 11},
    {"P1115", false, 200, 20, 11, 20, 11},
    {"P1120", false, 200, 20, 11, 20, 11},
    {"P1130", false, 200, 20, 11, 20, 11},
    {"P1602", false, 200, 20, 11, 20, 11},
    {"P1150", false, 200, 20, 11, 20, 11},
    {"P1603", false, 200, 20, 11, 20, 11},
    {"P1170", false, 200, 20, 11, 20, 11},
    {"P2531", false, 200, 20, 11, 20, 11},
    {"P1173", false, 200, 20, 11, 20, 11},
    {"P1180", false, 200, 20, 11, 20, 11},
    {"P1190", false, 200, 20, 11, 20, 11},
    {"P1201", true, 200, 10, 7, 10, 7},
    {"P1202", true, 200, 10, 7, 10, 7},
    {"P1203", true, 200, 10, 7, 10, 7},
    {"P1204", true, 200, 10, 7, 10, 7},
    {"P1205", true, 200, 10, 7, 10, 7},
    {"P1206", true, 200, 10, 7, 10, 7},
    {"P1207", true, 200, 10, 7, 10, 7},
    {"P1208", true, 200, 10, 7, 10, 7},
    {"P1230", true, 200, 5, 3, 5, 3},
    {"P1231", true, 200, 20, 11, 20, 11},
    {"P1232", true, 200, 20, 11, 20, 11},
    {"P1461", true, 200, 20, 11, 20, 11},
    {"P1234", true, 200, 20, 11, 20, 11},
    {"P1248", false, 200, 20, 11, 20, 20},
    {"P1263", false, 200, 3, 2, 3, 2},
    {"P1266", false, 200, 3, 2, 3, 2},
    {"P1269", false, 200, 3, 2, 3, 2},
    {"P1272", false, 200, 3, 2, 3, 2},
    {"P1275", false, 200, 3, 2, 3, 2},
    {"P1278", false, 200, 3, 2, 3, 2},
    {"P1281", false, 200, 3, 2, 3, 2},
    {"P1284", false, 200, 3, 2, 3, 2},
    {"P1335", false, 200, 10, 6, 10, 6},
    {"P0190", false, 200, 20, 11, 20, 11},
    {"P1421", false, 200, 20, 11, 20, 11},
    {"P1460", false, SenzaCampionamento, 20, 11, 20, 11},
    {"P1560", true, SenzaCampionamento, 20, 15, 20, 15},
    {"P1608", true, SenzaCampionamento, 20, 11, 20, 11},
    {"P1600", false, SenzaCampionamento, 20, 11, 20, 11},
    {"P1601", false, SenzaCampionamento, 0, 1, 0, 1},
    {"P1604", false, SenzaCampionamento, 20, 11, 20, 11},
    {"P1605", false, SenzaCampionamento, 20, 11, 20, 11},
    {"P1606", false, SenzaCampionamento, 20, 11, 20, 11},
    {"P1649", false, SenzaCampionamento, 20, 11, 20, 11},
    {"P1650", false, SenzaCampionamento, 20, 11, 20, 11},
    {"P1191", false, SenzaCampionamento, 20, 11, 20, 11},
};

// One limit: default, range, whether the code has it.
struct DefaultLimite {
    double predefinito, minimo, massimo;
    bool presente;
};
constexpr DefaultLimite Vuoto{0, -1, -1, false};
constexpr DefaultLimite Si(double p, double mn, double mx) { return {p, mn, mx, true}; }
// Keeps a default although the code does not have the limit. The number still matters, because
// loading the defaults of a code writes every value, present or not.
constexpr DefaultLimite Assente(double p, double mn, double mx) { return {p, mn, mx, false}; }

// Codes whose limits differ from four blank ones: MinPhys, MaxPhys, MinConvmV, MaxConvmV.
struct DefaultLimitiCodice {
    const char* codice;
    DefaultLimite limiti[4];
};

// Codes not listed get four blank limits. The order within a row must match the consecutive
// positions from MinPhys on, since the initialisation pairs them by offset.
constexpr DefaultLimitiCodice DefaultLimiti[] = {
    {"P1105", {Si(0, 0, 65535), Si(65535, 0, 65535), Si(0, 0, 10000), Si(10000, 0, 10000)}},
    {"P1115", {Si(-50, -50, 50), Si(50, -50, 50), Si(0, 0, 10000), Si(10000, 0, 10000)}},
    {"P1120", {Si(-10, -100, 200), Si(113, -100, 200), Vuoto, Assente(9830, -1, -1)}},
    {"P1173", {Vuoto, Vuoto, Si(200, 0, 1000), Assente(0, 0, 10000)}},
    {"P1180", {Si(-50, -50, 50), Si(50, -50, 50), Si(0, 0, 10000), Si(10000, 0, 10000)}},
    {"P1190", {Si(450, 0, 8000), Si(5000, 0, 8000), Si(0, 0, 100000), Si(10000, 0, 10000)}},
    {"P1201", {Si(0, -1, -1), Si(0, -1, -1), Vuoto, Vuoto}},
    {"P1335", {Si(200, 0, 10000), Si(7600, 0, 10000), Vuoto, Vuoto}},
    {"P1460", {Si(0, 0, 5000), Si(1300, 0, 5000), Si(0, 0, 10000), Si(7946, 0, 10000)}},
    {"P1560", {Si(6000, 0, 20000), Si(17500, 0, 20000), Vuoto, Assente(9830, -1, -1)}},
    {"P1608", {Si(819, 0, 65535), Si(1229, 0, 65535), Vuoto, Assente(9830, -1, -1)}},
    {"P1650", {Vuoto, Si(20, 0, 100), Vuoto, Vuoto}},
    {"P1191", {Si(450, 0, 8000), Si(5000, 0, 8000), Si(100, 0, 10000), Si(6000, 0, 10000)}},
};

// The additional parameters 1..34: enable and used marks, whether the build
// gives numbers (otherwise the last build's or database's stay), the default
// for LPG/LIQUID/DINJ and for CNG, the range, the map record.
struct DefaultAggiuntivo {
    bool abilitato, usato, numeri;
    double predefinito, predefinitoCNG, minimo, massimo;
    std::int16_t record;
};
// Leaves numeri false, so the zeros here are not copied: default and range keep whatever they held
// before, while the record is still assigned.
constexpr DefaultAggiuntivo Spento(std::int16_t record) { return {false, false, false, 0, 0, 0, 0, record}; }
constexpr DefaultAggiuntivo Acceso(double p, double mn, double mx, std::int16_t record)
{
    return {true, false, true, p, p, mn, mx, record};
}

// Entry 0 is a filler so that a parameter's number is its index. The record is 896 plus the
// number, for example 916 for parameter 20, except for 31 and 32. Parameter 20 is the one with a
// separate CNG default, and 24 the one marked as used from the start.
constexpr DefaultAggiuntivo DefaultAggiuntivi[NumeroParametriAggiuntivi + 1] = {
    Spento(0),
    Acceso(750, 0, 1000, 897),
    Spento(898),
    Spento(899),
    Spento(900),
    Acceso(30, -50, 200, 901),
    Spento(902),
    Spento(903),
    Spento(904),
    Spento(905),
    Spento(906),
    Spento(907),
    Spento(908),
    Acceso(9830, 0, 10000, 909),
    Acceso(0, 0, 10000, 910),
    Acceso(9000, 0, 10000, 911),
    Spento(912),
    Spento(913),
    Spento(914),
    Acceso(0, 0, 10000, 915),
    {true, false, true, 2200, 3700, 0, 10000, 916},
    Acceso(2000, 0, 10000, 917),
    Acceso(3000, 0, 10000, 918),
    Acceso(10, 0, 100, 919),
    {true, true, true, 200, 200, 0, 1000, 920},
    Acceso(20, 0, 60, 921),
    Acceso(3, 0, 1000, 922),
    Acceso(160, 0, 255, 923),
    Acceso(20, 0, 60, 924),
    Acceso(3, 0, 1000, 925),
    Acceso(144, 0, 255, 926),
    Acceso(0, 0, 50, 928), // 31 and 32 have their records swapped in the ECU's map
    Acceso(30, 0, 50, 927),
    Acceso(100, 0, 10000, 929),
    Acceso(2000, 0, 10000, 930),
};

// Fixed links from codes to additional parameters.
struct LinkAggiuntivi {
    const char* codice;
    // Unused places hold -1, which readers of the slots take as no parameter.
    std::int16_t parametri[3];
};
constexpr LinkAggiuntivi LinkFissi[] = {
    {"P1105", {1, 19, 20}}, {"P1115", {5, -1, -1}},  {"P1173", {24, -1, -1}}, {"P1180", {5, -1, -1}},
    {"P1190", {19, 20, -1}}, {"P1263", {23, 22, -1}}, {"P1266", {23, 22, -1}}, {"P1269", {23, 22, -1}},
    {"P1272", {23, 22, -1}}, {"P1275", {23, 22, -1}}, {"P1278", {23, 22, -1}}, {"P1281", {23, 22, -1}},
    {"P1284", {23, 22, -1}}, {"P1191", {19, 20, -1}},
};

// Before any database load every code starts from this minimum version.
constexpr std::int16_t VersioneMinimaIniziale = 4;

QString testoDfg(const QString& sezione, const char* chiave)
{
    return LeggoTestoLingua(sezione, QString::fromLatin1(chiave), QStringLiteral(".DFG"));
}

} // namespace

// An index outside the table gives an empty text, not a null pointer, so callers can convert the
// result without a test.
const char* CodiceDiagnosi(int indice)
{
    return indice >= 0 && indice < NumeroCodiciDiagnosi ? DefaultCodici[indice].codice : "";
}

// Cuts first and pads afterwards, so the result has exactly the requested length: with width 8,
// "mV" gets six spaces and a text of ten characters loses two.
QString TestoLarghezzaFissa(const QString& testo, int larghezza)
{
    return testo.left(larghezza).leftJustified(larghezza, QLatin1Char(' '));
}

// The order matters. The links are found by Codice, which the first loop sets, and the database
// comes last so that its values win over the ones written here.
bool InizializzoTabellaDiagnosi(QString* errore)
{
    // At -1 no minimum is known, and PannelloModificabile accepts any version from -1 up.
    VersioneMinimaDiagnosi = -1;
    for (int k = 0; k < NumeroCodiciDiagnosi; ++k) {
        VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
        const DefaultCodice& d = DefaultCodici[k];
        v.Buzzer.Previsto = v.Ricommutazione.Previsto = v.SpiaCheck.Previsto = d.opzioni;
        v.Codice = QString::fromLatin1(d.codice);
        v.VersioneMinima = VersioneMinimaIniziale;
        // Every code starts switched off and unavailable, so one that nothing enables later stays
        // out of the list.
        v.Previsto = v.Disponibile = v.Modificabile = v.Abilitato = false;
        v.UnitaConversione = TestoLarghezzaFissa(testoDfg(v.Codice, "U_MISC"), 8);
        v.UnitaMisura = TestoLarghezzaFissa(testoDfg(v.Codice, "U_MIS"), 8);
        v.UnitaTempo = TestoLarghezzaFissa(testoDfg(v.Codice, "U_MIT"), 15);
        // A negative period leaves the present TempoCampionamento alone, so on a repeated
        // initialisation the earlier value survives.
        if (d.campionamento >= 0)
            v.TempoCampionamento = d.campionamento;

        const double contatori[4] = {d.n1, d.q1, d.n2, d.q2};
        const bool p1601 = v.Codice == QLatin1String("P1601");
        const bool p1605 = v.Codice == QLatin1String("P1605");
        for (int t = 0; t < 4; ++t) {
            TaraturaDiagnosi& c = v.Tarature[std::size_t(t)];
            c.Predefinito = contatori[t];
            c.Minimo = 0;
            // P1601 counts to at most 1, in line with its defaults 0, 1, 0, 1; every other code
            // may count to 255. P1605 receives the numbers too, but none of its four counters is
            // marked present.
            c.Massimo = p1601 ? 1 : 255;
            c.Presente = !p1605;
        }
        const DefaultLimitiCodice* limiti = nullptr;
        for (const auto& l : DefaultLimiti)
            if (v.Codice == QLatin1String(l.codice))
                limiti = &l;
        for (int t = 0; t < 4; ++t) {
            // A code without its own row has a null pointer here and takes the blank limit for all
            // four positions.
            const DefaultLimite& l = limiti ? limiti->limiti[t] : Vuoto;
            TaraturaDiagnosi& c = v.Tarature[std::size_t(MinPhys + t)];
            c.Predefinito = l.predefinito;
            c.Minimo = l.minimo;
            c.Massimo = l.massimo;
            c.Presente = l.presente;
        }
    }
    // In the lines below the call stands to the left of && so that it runs even after an earlier
    // step has failed. With the operands swapped, one failure would skip all later steps,
    // including the database.
    bool esito = true;
    esito = AssegnoRecordMappaDiagnosi() && esito;
    esito = AssegnoAggiuntiviDiagnosi() && esito;
    esito = InizializzoParametriAggiuntivi() && esito;
    esito = CaricoTabelleDiagnostica(errore) && esito;
    return esito;
}

// Each value block has one record per code, 48 in all, so the blocks follow each other without
// gaps: N1 starts at 513, Q1 at 561, and the last code of the last block lands on 849 + 47 = 896.
// The map places the conversion limits (705, 753) before the physical ones (801, 849), while the
// table has them the other way round, which is why the bases are not in rising order.
bool AssegnoRecordMappaDiagnosi()
{
    // Value blocks in the order of Tarature: N1, Q1, N2, Q2, MinPhys, MaxPhys, MinConvmV, MaxConvmV.
    constexpr int basi[NumeroTarature] = {513, 561, 609, 657, 801, 849, 705, 753};
    for (int k = 0; k < NumeroCodiciDiagnosi; ++k) {
        VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
        for (int t = 0; t < NumeroTarature; ++t)
            v.Tarature[std::size_t(t)].Record = std::int16_t(basi[t] + k);
        // Each option has three records of sixteen bits. Code 20 has its bit 4 in 485, 488 and
        // 491, the same bit in all three.
        v.Ricommutazione.Record = std::int16_t(484 + k / 16);
        v.Buzzer.Record = std::int16_t(487 + k / 16);
        v.SpiaCheck.Record = std::int16_t(490 + k / 16);
        v.Ricommutazione.Bit = v.Buzzer.Bit = v.SpiaCheck.Bit = std::uint8_t(k % 16);
    }
    return true;
}

bool AssegnoAggiuntiviDiagnosi()
{
    for (VoceDiagnosi& v : TabellaDiagnosi) {
        // Clears all five slots first, so links from an earlier run disappear. The fixed links
        // fill the first three at most; the last two stay empty here.
        v.Aggiuntivi.fill(-1);
        for (const auto& l : LinkFissi)
            if (v.Codice == QLatin1String(l.codice))
                for (std::size_t s = 0; s < 3; ++s)
                    v.Aggiuntivi[s] = l.parametri[s];
    }
    return true;
}

bool InizializzoParametriAggiuntivi()
{
    ParametriAggiuntivi[0].Abilitato = false;
    ParametriAggiuntivi[0].Usato = false;
    for (int n = 1; n <= NumeroParametriAggiuntivi; ++n) {
        ParametroAggiuntivo& p = ParametriAggiuntivi[std::size_t(n)];
        const DefaultAggiuntivo& d = DefaultAggiuntivi[n];
        p.Abilitato = d.abilitato;
        p.Usato = d.usato;
        const QString sezione = QStringLiteral("AGGIUNTIVI_") + QString::number(n);
        p.Nome = TestoLarghezzaFissa(testoDfg(sezione, "NOME"), 40);
        p.UnitaMisura = TestoLarghezzaFissa(testoDfg(sezione, "U_MIS"), 8);
        // Parameters without built-in numbers keep their present defaults and ranges, so a second
        // initialisation does not wipe them.
        if (d.numeri) {
            for (int t = 0; t < 4; ++t) {
                // The position is the fuel kind: CNG takes its own default and the other three
                // share one. The range is the same for all four.
                p.Predefinito[std::size_t(t)] = t == AlimentazioneCNG ? d.predefinitoCNG : d.predefinito;
                p.Minimo[std::size_t(t)] = d.minimo;
                p.Massimo[std::size_t(t)] = d.massimo;
            }
        }
        p.Record = d.record;
    }
    return true;
}

// Several bits may be set together, so the order of the tests decides: 0x14 gives DINJ although
// the liquid bit is set, and 0x06 gives LIQUID although the CNG bit is set. With none of the three
// bits the kind is LPG. The word must be a finite number, since it is cast without a test.
TipoAlimentazione TipoAlimentazioneDaParola(double parola1)
{
    const auto w = static_cast<std::int64_t>(parola1);
    if (w & 0x10)
        return AlimentazioneDinj;
    if (w & 0x04)
        return AlimentazioneLiquid;
    return (w & 0x02) ? AlimentazioneCNG : AlimentazioneLPG;
}

int PuntatoreDiagnosi(const QString& codice)
{
    const QString cercato = codice.trimmed().toUpper();
    // Without this test an empty search text would match the first entry whose code has not been
    // filled in yet.
    if (cercato.isEmpty())
        return -1;
    // Both sides are trimmed and put in upper case, so " p1130" finds index 3. The index doubles
    // as the code's place in the map records.
    for (int k = 0; k < NumeroCodiciDiagnosi; ++k)
        if (TabellaDiagnosi[std::size_t(k)].Codice.trimmed().toUpper() == cercato)
            return k;
    return -1;
}

bool DiagnosiGestita(const VoceDiagnosi& voce, int versioneSoftware)
{
    return voce.Previsto && versioneSoftware >= voce.VersioneMinima;
}

} // namespace gasecu
