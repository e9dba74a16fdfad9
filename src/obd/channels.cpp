/*
 * Fills and marks the shared table of OBD channels, TabellaCanaliOBD, from a constant table of
 * settings with the same index. AzzeroCanaliOBD gives each channel its starting PID, from which
 * CaricoTestiCanaliOBD then derives the language keys for names and units. SegnoCanaliOBDUsati
 * marks the channels whose PIDs were read, and PreparoElencoPIDRichiesti turns those marks, or the
 * user's selection, into a list of PIDs. Readers get the table through the one SorgenteOBD object
 * at the end.
 */
#include "obd/channels.h"

#include "shell/language.h"

namespace gasecu {

namespace {
using I = ImpostazioneCanaleOBD;
constexpr I O2Chiaro{0, "#0.000", 255, 0, 0};
constexpr I O2Scuro{0, "#0.000", 128, 0, 0};
constexpr I Trim(std::uint8_t pid, int r, int g, int b) { return {pid, "#0.0", std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), 1, 4000, 9, 1, 2}; }
constexpr I Nero(std::uint8_t pid, const char* f) { return {pid, f, 0, 0, 0}; }
} // namespace

// The row's position is the channel number, and other code here counts on it: channels 3 to 6 are
// the trims, 7 and 13 to 20 get a substitute PID for their texts. A row inserted in the middle
// would shift these. A pid of 0 means that the row names no PID of its own.
const ImpostazioneCanaleOBD ImpostazioniCanaliOBD[NumeroCanaliOBD] = {
    {0x03, "#0", 128, 0, 0, 0, 4000, 9, 1, 2, false},
    {0x04, "#0.0", 255, 128, 192, 0, 100, 6, 1, 1},
    {0x05, "#0", 0, 255, 255},
    Trim(0x06, 128, 128, 64),
    Trim(0x07, 0, 128, 128),
    Trim(0x08, 128, 128, 64),
    Trim(0x09, 0, 128, 128),
    {0x00, "#0", 255, 128, 64, 0, 4000, 9, 1, 3},
    {0x0B, "#0", 255, 0, 255},
    {0x0C, "#0", 0, 0, 0},
    {0x0D, "#0", 159, 0, 159, 0, 4000, 9, 1, 1},
    {0x0F, "#0", 0, 128, 255, 0, 4000, 9, 1, 1},
    {0x10, "#0.00", 255, 0, 255, 0, 4000, 9, 3, 2},
    O2Chiaro, O2Scuro, O2Chiaro, O2Scuro, O2Chiaro, O2Scuro, // 13..18
    O2Chiaro, O2Scuro, O2Chiaro, O2Scuro, O2Chiaro, O2Scuro, // 19..24
    {0x33, "#0", 243, 255, 0},
    {0x44, "#0.000", 128, 0, 0},
    Nero(0x0E, "#0.0"),
    Nero(0x1F, "#0"),
    Nero(0x21, "#0"),
    {0x2C, "#0.0", 255, 128, 64},
    {0x2D, "#0.0", 159, 0, 159},
    {0x2E, "#0.0", 128, 128, 64},
    Nero(0x2F, "#0.0"),
    Nero(0x30, "#0"),
    Nero(0x31, "#0"),
    Nero(0x32, "#0.0"),
    {0x3C, "#0", 255, 128, 0, 0, 4000, 9, 1, 2},
    {0x3D, "#0", 255, 128, 0, 0, 4000, 9, 1, 2},
    {0x3E, "#0", 255, 128, 0, 0, 4000, 9, 3, 2},
    {0x3F, "#0", 255, 128, 0, 0, 4000, 9, 3, 2},
    Nero(0x43, "#0.0"),
    Nero(0x45, "#0.0"),
    Nero(0x46, "#0"),
    Nero(0x4C, "#0.0"),
    Nero(0x4D, "#0"),
    Nero(0x4E, "#0"),
    Nero(0x53, "#0.000"),
    Nero(0x54, "#0"),
    Nero(0x55, "#0.0"),
    Nero(0x56, "#0.0"),
    Nero(0x57, "#0.0"),
    Nero(0x58, "#0.0"),
    {0x01, "#0", 0, 128, 255, 0, 255, 9, 1, 1, false},
};

namespace {
bool PIDSensoreO2(int p)
{
    // Three blocks of eight PIDs, the standard's oxygen sensor data in its different forms.
    return (p >= 0x14 && p <= 0x1B) || (p >= 0x24 && p <= 0x2B) || (p >= 0x34 && p <= 0x3B);
}
QString Esadecimale(int p) { return QStringLiteral("%1").arg(p, 2, 16, QLatin1Char('0')).toUpper(); }
QString Adatto(const QString& t, int n) { return t.left(n).leftJustified(n, QLatin1Char(' ')); }

// The PID whose texts describe a channel. When the table holds 0, channel 7 borrows 0x0A and
// channels 13 to 20 borrow 0x14 to 0x1B, so channel 15 gives 0x14 + 15 - 13 = 0x16. Another
// channel still at 0 keeps 0, and its key becomes "00". The channel must be within the table, as
// nothing checks it here.
int PIDTestoCanale(int canale)
{
    int p = TabellaCanaliOBD[std::size_t(canale)].PID;
    if (p == 0) {
        if (canale == 7)
            p = 0x0A;
        else if (canale >= 13 && canale <= 20)
            p = 0x14 + canale - 13;
    }
    return p;
}
} // namespace

// Empties names, units and values and puts the PIDs back to those of the constant table. The
// user's selection (Selezionato) is left as it is, and so are formats, colours and scales, which
// CaricoTestiCanaliOBD sets.
void AzzeroCanaliOBD()
{
    for (int c = 0; c < NumeroCanaliOBD; ++c) {
        auto& k = TabellaCanaliOBD[std::size_t(c)];
        k.Presente = 0;
        k.Nome = QString(LunghezzaNomeCanale, QLatin1Char(' '));
        k.Tooltip.clear();
        k.Unita = QString(LunghezzaUnitaCanale, QLatin1Char(' '));
        k.Visualizzato = 0;
        k.Valore = ValoreVuotoOBD;
        k.PID = ImpostazioniCanaliOBD[c].pid;
    }
    NumeroCanaliOBDUsati = 0;
    RapportoMassimo = 1.999;
    PressioneMAPMassima = 25.5;
    PortataMAFMassima = 65.535;
    FattorePressioneCarburante = 3.0;
}

QString ChiaveTestoCanaleOBD(int canale)
{
    const int p = PIDTestoCanale(canale);
    QString chiave = Esadecimale(p);
    // PIDs 0x13 and 0x1D describe two different layouts of the oxygen sensors, so the same sensor
    // needs a different text under each: 0x14 gives "14_1D" when 0x1D is supported, otherwise
    // "14_13". The support table must therefore be filled before the texts are loaded.
    if (PIDSensoreO2(p))
        chiave += TabellaPID[0x1D].Supportato != 0 ? QStringLiteral("_1D") : QStringLiteral("_13");
    return chiave;
}

void CaricoTestiCanaliOBD()
{
    const QString sezione = QStringLiteral("PARAMETRIOBD");
    for (int c = 0; c < NumeroCanaliOBD; ++c) {
        auto& k = TabellaCanaliOBD[std::size_t(c)];
        const QString esa = Esadecimale(PIDTestoCanale(c));
        const QString chiave = ChiaveTestoCanaleOBD(c);
        k.Nome = Adatto(LeggoTestoLingua(sezione, chiave + QStringLiteral(".NOME")), LunghezzaNomeCanale);
        k.Tooltip = LeggoTestoLingua(sezione, chiave + QStringLiteral(".TOOLTIPTEXT"));
        if (!k.Nome.trimmed().isEmpty()) {
            // The unit's key has no layout suffix: "14.UM" serves both "14_13.NOME" and
            // "14_1D.NOME".
            k.Unita = Adatto(LeggoTestoLingua(sezione, esa + QStringLiteral(".UM")), LunghezzaUnitaCanale);
        } else {
            // A channel without a name in the language file shows its PID in hex, with a blank
            // unit.
            k.Nome = Adatto(esa, LunghezzaNomeCanale);
            k.Unita = QString(LunghezzaUnitaCanale, QLatin1Char(' '));
        }
        const auto& s = ImpostazioniCanaliOBD[c];
        k.Formato = QString::fromLatin1(s.formato);
        k.Colore = ColoreRGB(s.rosso, s.verde, s.blu);
        k.SecondaScala = s.secondaScala;
        k.ScalaFissa = 0;
        k.MinimoScala = 0;
        k.MassimoScala = s.massimoScala;
        k.DivisioniScala = s.divisioniScala;
        k.ParametroTraccia1 = s.traccia1;
        k.ParametroTraccia2 = s.traccia2;
        k.Graficabile = s.graficabile ? -1 : 0;
    }
}

void SegnoCanaliOBDUsati()
{
    for (auto& k : TabellaCanaliOBD)
        k.Visualizzato = 0;
    ElencoPIDInUso.azzero();
    NumeroCanaliOBDUsati = 0;
    for (int i = 0; i < ElencoPIDLetti.usati(); ++i) {
        const std::uint8_t pid = ElencoPIDLetti.PID[std::size_t(i)];
        const int c = CanalePID(pid);
        // A PID that is unsupported or has no channel is left out of both the count and the list.
        if (!PIDSupportato(pid) || c < 0)
            continue;
        TabellaCanaliOBD[std::size_t(c)].Visualizzato = -1;
        ++NumeroCanaliOBDUsati;
        ElencoPIDInUso.aggiungo(pid);
    }
}

// With flag -1 the new list is built from the selected channels; with another value the list in
// use is rebuilt from the displayed ones, so SegnoCanaliOBDUsati must have marked them first.
// Values are emptied for the whole table, so no old reading remains beside the new list.
void PreparoElencoPIDRichiesti(int flag)
{
    for (auto& k : TabellaCanaliOBD)
        k.Valore = ValoreVuotoOBD;
    ElencoPIDT& elenco = flag == -1 ? ElencoPIDNuovo : ElencoPIDInUso;
    elenco.azzero();
    const int massimo = std::min<int>(MassimoPIDSelezionabili, VociElencoPID);
    // Channels are taken in table order until the smaller of the two limits is reached; later ones
    // are dropped without notice.
    for (int c = 0; c < NumeroCanaliOBD && elenco.Numero < massimo; ++c) {
        const auto& k = TabellaCanaliOBD[std::size_t(c)];
        if ((flag == -1 ? k.Selezionato : k.Visualizzato) != 0)
            elenco.aggiungo(k.PID);
    }
}

namespace {
// Reads the table afresh at each call and stores nothing, so changes show at once. A channel
// number outside the table gives an empty value or text, or the plain format "#0", instead of an
// access out of bounds.
class SorgenteTabellaOBD final : public SorgenteOBD {
public:
    QString valore(int canale) const override { return fuori(canale) ? ValoreVuotoOBD : k(canale).Valore; }
    QString formato(int canale) const override { return fuori(canale) ? QStringLiteral("#0") : k(canale).Formato; }
    QString nome(int canale) const override { return fuori(canale) ? QString() : k(canale).Nome; }
    QString unita(int canale) const override { return fuori(canale) ? QString() : k(canale).Unita; }
    // TrimInElenco's bits 0..3 stand for channels 3..6, as the A8 decoder reads them.
    int correttoriRichiesti() const override { return TrimInElenco & 0x0F; }

private:
    static bool fuori(int canale) { return canale < 0 || canale >= NumeroCanaliOBD; }
    static const RecordCanaleOBD& k(int canale) { return TabellaCanaliOBD[std::size_t(canale)]; }
};
} // namespace

SorgenteOBD& SorgenteCanaliOBD()
{
    // Created on first use and kept until the program ends, so callers may hold the reference.
    static SorgenteTabellaOBD sorgente;
    return sorgente;
}

} // namespace gasecu
