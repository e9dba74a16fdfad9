/*
 * Holds the built-in description of the channels and loads it into TabellaCanali, the shared table
 * that names, units and formats are read from. Language texts and edition-dependent visibility are
 * copied at load time, so a change of either shows only after CaricoTabellaCanali runs again.
 * Codecs are not copied: decoding looks them up in the constant rows and doesn't depend on the
 * load. ImpostoFormatoPressioneBenzina overwrites two loaded entries, so it has to come after a
 * load, which would undo it.
 */
#include "live/channel_table.h"

#include "shell/editions.h"
#include "shell/language.h"

namespace gasecu {

namespace {

// SoloRVM is settled by mostra() from the edition flag during the load.
enum class Mostra : std::uint8_t { No, Si, SoloRVM };

// One line of the table as the program ships it.
struct Riga {
    // Index into TabellaCanali. Rows are found by this id and not by their position, because the
    // numbering has gaps.
    int id;
    const char* chiave;     // key in section PAR_CANALI; nullptr for a literal or blank name
    const char* letterale;  // a name no language gives (none left but blanks)
    // When false, the unit stays empty and the language file is not asked for one.
    bool unita;             // the key has a unit text
    // Goes to NumeroByte; idValidi() stops the build above 2, and CAMPIONI has 0.
    std::uint8_t byte;
    const char* formato;
    // The minimum must lie below the maximum, or the build stops.
    double minimo, massimo;
    std::int16_t tacche;
    std::uint8_t scalaFissa;
    std::uint8_t r, g, b;
    std::uint8_t stile, spessore;
    std::int16_t punti;
    Mostra grafico, valore;
    // Reached through CodecCanale(); the loaded Canale gets no copy, so a change here acts on
    // decoding directly.
    params::Codec codec;
};

// The ends of the signed 32-bit range, for rows that set no narrower limits.
constexpr double Min32 = -2147483648.0;
constexpr double Max32 = 2147483647.0;
using enum Mostra;
using enum params::Codec;

// Each id must stand here once: of two rows with the same id, riga() would take the first while
// the load would keep the last, mixing the codec of one with the name of the other.
constexpr Riga Righe[] = {
    {0, "P1", nullptr, true, 2, "#0", 0, 4000, 9, 0, 0, 0, 128, 1, 1, 0, Si, Si, ConSegno16},
    {1, "MAP", nullptr, true, 2, "#0", 0, 4000, 9, 0, 255, 0, 255, 1, 1, 0, Si, Si, ConSegno16},
    {2, "TEMPGAS", nullptr, true, 2, "#0.0", -40, 130, 18, 0, 0, 0, 255, 3, 1, 0, Si, Si, Gradi},
    {3, "LIVELLOGAS", nullptr, true, 2, "#0", 0, 1000, 11, 0, 0, 255, 0, 1, 1, 0, Si, Si, Grezzo},
    {4, "Lambda1", nullptr, true, 2, "#0", 0, 5000, 11, 0, 255, 0, 0, 1, 1, 0, Si, Si, ConSegno16},
    {5, "Lambda2", nullptr, true, 2, "#0", 0, 5000, 11, 0, 0, 128, 255, 1, 1, 1, Si, Si, ConSegno16},
    {6, "GIRI", nullptr, true, 2, "#0", 0, 7000, 11, 0, 0, 0, 0, 1, 2, 0, Si, Si, Grezzo},
    {7, "TONINJB", nullptr, true, 2, "#0.00", 0, 24, 9, 1, 255, 128, 0, 1, 1, 0, Si, Si, Tick},
    {8, "TONINJG", nullptr, true, 2, "#0.00", 0, 24, 9, 1, 0, 128, 0, 1, 1, 0, Si, Si, Tick},
    {9, "VBATT", nullptr, true, 2, "#0", 0, 20000, 7, 1, 243, 255, 0, 1, 1, 0, Si, Si, Grezzo},
    {10, "IX", nullptr, false, 2, "#0", 0, 16, 16, 1, 255, 255, 255, 1, 1, 0, No, No, Grezzo},
    {11, "IY", nullptr, false, 2, "#0", 0, 16, 16, 1, 255, 255, 255, 1, 1, 0, No, No, Grezzo},
    {12, "ALIMSENS", nullptr, true, 2, "#0", 0, 6000, 11, 1, 255, 255, 0, 1, 1, 0, Si, Si, Alimentazione},
    {13, "ABILSENS", nullptr, false, 2, "#0", 0, 255, 7, 1, 255, 255, 255, 1, 1, 0, No, No, Grezzo},
    {14, "QB", nullptr, false, 2, "#0", 0, 1024, 9, 0, 128, 128, 128, 1, 1, 0, Si, Si, Quanti},
    {15, "DELTAQBRPMSTIMA", nullptr, true, 2, "#0", 0, 200, 11, 1, 255, 255, 255, 1, 1, 0, No, No, Percentuale},
    {16, "CORREZPERC", nullptr, true, 2, "#0", -100, 100, 11, 1, 88, 88, 88, 1, 1, 0, Si, Si, Percentuale},
    {17, "QIST", nullptr, false, 2, "#0.000", Min32, Max32, 10, 1, 255, 255, 255, 1, 1, 0, No, No, Grezzo},
    {18, "LAMBDAIN", nullptr, true, 2, "#0", 0, 100, 10, 1, 255, 0, 0, 1, 1, 0, No, No, ConSegno16},
    {19, "LAMBDAOUT", nullptr, true, 2, "#0", 0, 100, 10, 1, 0, 0, 0, 1, 1, 0, No, No, Grezzo},
    {20, "PRESSBENZSTIMATA", nullptr, true, 2, "#0", 2000, 5000, 10, 1, 255, 128, 128, 1, 1, 0, Si, Si, PressioneBenzina},
    {21, "STATOCOM", nullptr, false, 1, "#0", 0, 100, 10, 1, 255, 255, 255, 1, 1, 0, No, Si, Grezzo},
    {22, "STATOALIM", nullptr, false, 1, "#0", 0, 200, 10, 0, 94, 0, 94, 1, 2, 0, Si, Si, Grezzo},
    {23, "TEMPERATURAH2O", nullptr, true, 2, "#0.0", 0, 100, 11, 0, 0, 255, 255, 1, 1, 0, Si, Si, Gradi},
    {24, "STATOAUTOMAPPA", nullptr, false, 1, "#0", 0, 255, 10, 1, 255, 255, 255, 1, 1, 0, No, No, Grezzo},
    {25, "DELTAP", nullptr, true, 2, "#0", 0, 4000, 10, 0, 0, 0, 255, 1, 1, 0, Si, Si, Grezzo},
    {26, "DELTAPTOT", nullptr, true, 2, "#0", 0, 4000, 10, 0, 88, 88, 88, 1, 1, 0, Si, Si, Percentuale},
    {27, "PRESSBENZINA", nullptr, true, 2, "#0", 2000, 5000, 10, 0, 128, 0, 0, 1, 1, 0, Si, Si, PressioneBenzina},
    {28, "DCINJB", nullptr, true, 2, "#0.0", 0, 150, 7, 1, 255, 128, 0, 3, 1, 0, Si, Si, Grezzo},
    {29, "DCINJG", nullptr, true, 2, "#0.0", 0, 150, 7, 1, 0, 128, 0, 3, 1, 0, Si, Si, Grezzo},
    {30, "ANTICIPIATT", nullptr, false, 1, "#0", 0, 255, 10, 1, 255, 255, 255, 1, 1, 0, No, No, Grezzo},
    {31, "DELTAPORTATA", nullptr, true, 2, "#0", -100, 100, 11, 1, 178, 0, 255, 1, 1, 0, Si, Si, Percentuale},
    {32, "TIPO_IMP", nullptr, false, 1, "#0", 0, 16, 16, 1, 255, 255, 255, 1, 1, 0, No, No, Grezzo},
    {33, nullptr, nullptr, false, 2, "#0", Min32, Max32, 10, 1, 255, 255, 255, 1, 1, 0, No, No, ConSegno16},
    {34, nullptr, nullptr, false, 2, "#0", 0, 100, 10, 1, 255, 255, 255, 1, 1, 0, No, No, ConSegno16},
    {35, "STATOTRANSITORI", nullptr, false, 1, "#0", 0, 255, 10, 1, 255, 255, 255, 1, 1, 0, No, Si, Grezzo},
    {36, "NUMEROCILINDRI", nullptr, false, 1, "#0", 0, 10, 10, 1, 255, 255, 255, 1, 1, 0, No, No, Cilindri},
    {37, "STATOMODULAR", nullptr, false, 1, "#0", 0, 10, 10, 1, 255, 255, 255, 1, 1, 0, No, No, Grezzo},
    {40, nullptr, nullptr, false, 2, "#0", 0, 4000, 9, 0, 255, 255, 255, 1, 1, 0, No, No, ConSegno16},
    {45, "DELTAPRESSIONE", nullptr, true, 2, "#0", 0, 4000, 11, 0, 255, 255, 255, 1, 1, 0, No, No, ConSegno16},
    {46, "STATOINIETTORI", nullptr, false, 1, "#0", 0, 10, 10, 1, 255, 255, 255, 1, 1, 0, No, No, Grezzo},
    {47, "LIBERO2BYTES", nullptr, false, 2, "#0", 0, 10, 10, 0, 90, 150, 255, 1, 1, 0, SoloRVM, SoloRVM, Grezzo},
    {48, "LIBERO1BYTE", nullptr, false, 1, "#0", 0, 10, 10, 1, 255, 255, 255, 1, 1, 0, No, No, Grezzo},
    {49, "CAMPIONI", nullptr, true, 0, "#0", 0, 30, 7, 1, 255, 255, 255, 1, 1, 0, No, Si, Grezzo},
    {50, "TONVSR", nullptr, true, 2, "#0.00", 0, 24, 9, 1, 0, 128, 0, 1, 1, 0, No, No, Tick},
    {51, "NUMQUANTI", nullptr, false, 2, "#0", 0, 65535, 9, 1, 0, 128, 0, 1, 1, 0, No, No, Grezzo},
    {52, "BENZINAACCUMULATA", nullptr, false, 2, "#0", 0, 65535, 9, 1, 0, 128, 0, 1, 1, 0, No, No, Grezzo},
};

// Ids 0 to 52 are 53 numbers, and the six left out bring them to 47; a row added or removed has to
// change this count too.
static_assert(std::size(Righe) == 47, "every channel but 38, 39 and 41 to 44 is loaded");

// Runs at compile time, so a row whose id falls outside the table, or whose width, range or tick
// count breaks the limits, never reaches the load, which indexes by id without a test.
constexpr bool idValidi()
{
    for (const Riga& r : Righe)
        if (r.id < 0 || r.id >= NumeroCanali || r.byte > 2 || !(r.minimo < r.massimo) || r.tacche < 7)
            return false;
    return true;
}
static_assert(idValidi());

// The suffix picks the text of a channel: GIRI with ".NOME" asks section PAR_CANALI for GIRI.NOME.
QString testo(const char* chiave, const char* suffisso)
{
    return LeggoTestoLingua(QStringLiteral("PAR_CANALI"), QString::fromLatin1(chiave) + QLatin1String(suffisso));
}

// Left-aligned in 20 characters, cut to the first 20.
QString campoNome(const QString& s) { return s.leftJustified(20, QLatin1Char(' '), true); }

bool mostra(Mostra m) { return m == Si || (m == SoloRVM && FlagEdizione.RVM); }

// Gives nullptr for an id without a row, such as 38 or 42, so callers must test the result.
const Riga* riga(int id)
{
    for (const Riga& r : Righe)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Follows the same rule as the load (no key or no unit flag gives an empty text), so that the
// petrol pressure channels can get their usual unit back without a full reload.
QString unitaPredefinita(int id)
{
    const Riga* r = riga(id);
    return r && r->chiave && r->unita ? testo(r->chiave, ".UM") : QString();
}

} // namespace

void CaricoTabellaCanali()
{
    for (const Riga& r : Righe) {
        // Entries whose id has no row are not touched and keep what they held.
        Canale& c = TabellaCanali[std::size_t(r.id)];
        if (r.chiave) {
            c.Nome = campoNome(testo(r.chiave, ".NOME"));
            c.Unita = r.unita ? testo(r.chiave, ".UM") : QString();
        } else {
            // A row without key or literal gets a name of 20 blanks, which NomeCanale() cuts down
            // to an empty text.
            c.Nome = campoNome(r.letterale ? QString::fromLatin1(r.letterale) : QString());
            c.Unita.clear();
        }
        c.SecondoTitolo = 0;
        c.ScalaFissa = r.scalaFissa;
        c.Minimo = r.minimo;
        c.Massimo = r.massimo;
        // Red is the lowest byte and blue the highest: the 255, 0, 255 of MAP becomes 255 + 65536
        // * 255 = 16711935.
        c.Colore = std::int32_t(r.r) + 256 * std::int32_t(r.g) + 65536 * std::int32_t(r.b);
        c.StileTraccia = r.stile;
        c.SpessoreTraccia = r.spessore;
        c.PuntiTraccia = r.punti;
        c.StilePunti = 1;
        c.NumeroTacche = r.tacche;
        c.Graficabile = mostra(r.grafico);
        c.Visualizzabile = mostra(r.valore);
        c.Formato = QString::fromLatin1(r.formato);
        c.NumeroByte = r.byte;
    }
}

params::Codec CodecCanale(int id)
{
    const Riga* r = riga(id);
    // An id without a row is decoded as Grezzo instead of failing.
    return r ? r->codec : params::Codec::Grezzo;
}

double DecodificoCanale(int id, double grezzo, bool decimi) { return params::Decodifico(CodecCanale(id), grezzo, decimi); }

void ImpostoFormatoPressioneBenzina(bool decimale)
{
    // The measured and the estimated pressure change together, so both read in the same unit. Only
    // format and unit are set here; the values follow the decimi argument given to
    // DecodificoCanale(), and the two choices have to agree.
    for (int id : {can::PRESSBENZINA, can::PRESSBENZSTIMATA}) {
        Canale& c = TabellaCanali[std::size_t(id)];
        c.Formato = decimale ? QStringLiteral("#0.0") : QStringLiteral("#0");
        c.Unita = decimale ? LeggoTestoLingua(QStringLiteral("UNITA_MISURA"), QStringLiteral("UNITA_8"))
                           : unitaPredefinita(id);
    }
}

QString NomeCanale(int id)
{
    if (id < 0 || id >= NumeroCanali)
        return {};
    QString n = TabellaCanali[std::size_t(id)].Nome;
    // Removes the padding added at load but keeps leading blanks, whereas UnitaCanale() trims both
    // ends.
    while (n.endsWith(QLatin1Char(' ')))
        n.chop(1);
    return n;
}

QString UnitaCanale(int id)
{
    // An id outside the table gives an empty text, as in NomeCanale(), so callers need no range
    // test of their own.
    return id < 0 || id >= NumeroCanali ? QString() : TabellaCanali[std::size_t(id)].Unita.trimmed();
}

} // namespace gasecu
