/*
 * Turns the data bytes of a PID into the value text of its channel, and takes in the PIDs that
 * decide how others are scaled or placed. ConvertoValorePID finds the PID's row in FormulePID,
 * works out the channel and stores the formatted result in TabellaCanaliOBD.
 * LeggoParametriSpecialiOBD has to run before it for correct results: it sets the full-scale
 * globals the formulas multiply by and gives the O2 PIDs their channels.
 */
#include "obd/pid_values.h"

#include "link/frames.h"
#include "shell/conversions.h"
#include "shell/program.h"

namespace gasecu {

namespace {

// Maps 0..255 to 0..100 percent: 128 gives about 50.2.
double Percento(int, double a, double) { return a * 100 / 255; }
double Temperatura(int, double a, double) { return a - 40; }
double Correttore(int, double a, double) { return CalcoloCorrettoreOBD(a); }
double Diretto(int, double a, double) { return a; }
double Parola(int, double a, double b) { return 256 * a + b; }
// The full scale is the one last taken from PID 0x4F: with RapportoMassimo 2, the word 0x8000
// gives 2 * 32768 / 65535, about 1.0.
double Rapporto(int, double a, double b) { return RapportoMassimo * (256 * a + b) / 65535; }

} // namespace

// The ranges do not overlap, so a PID matches at most one row. The arguments are doubles, so
// divisions keep their fraction: PID 0x0C with bytes 0x1A and 0xF9 gives 6905 / 4 = 1726.25.
const FormulaPID FormulePID[] = {
    {0x01, 0x01, 53, 1, Diretto},
    {0x03, 0x03, 0, 1, [](int, double a, double) { return double(int(a) & 0x1F); }},
    {0x04, 0x04, 1, 1, Percento},
    {0x05, 0x05, 2, 1, Temperatura},
    {0x06, 0x06, 3, 1, Correttore},
    {0x07, 0x07, 4, 1, Correttore},
    {0x08, 0x08, 5, 1, Correttore},
    {0x09, 0x09, 6, 1, Correttore},
    {0x0A, 0x0A, 7, 1, [](int, double a, double) { return FattorePressioneCarburante * a; }},
    {0x0B, 0x0B, 8, 1, [](int, double a, double) { return PressioneMAPMassima * a * 10 / 255; }},
    {0x0C, 0x0C, 9, 2, [](int, double a, double b) { return (256 * a + b) / 4; }},
    {0x0D, 0x0D, 10, 1, Diretto},
    {0x0E, 0x0E, 27, 1, [](int, double a, double) { return (a - 128) / 2; }},
    {0x0F, 0x0F, 11, 1, Temperatura},
    {0x10, 0x10, 12, 2, [](int, double a, double b) { return PortataMAFMassima * (256 * a + b) * 10 / 65535; }},
    {0x14, 0x1B, -1, 1, [](int, double a, double) { return a * 0.005; }},
    {0x1F, 0x1F, 28, 2, Parola},
    {0x21, 0x21, 29, 2, Parola},
    {0x22, 0x23, 7, 2, [](int, double a, double b) { return FattorePressioneCarburante * (256 * a + b); }},
    {0x24, 0x2B, -1, 2, Rapporto},
    {0x2C, 0x2C, 30, 1, Percento},
    {0x2D, 0x2D, 31, 1, [](int, double a, double) { return (a - 128) * 100 / 128; }},
    {0x2E, 0x2E, 32, 1, Percento},
    {0x2F, 0x2F, 33, 1, Percento},
    {0x30, 0x30, 34, 1, Diretto},
    {0x31, 0x31, 35, 2, Parola},
    // Vapour pressures are signed 16-bit words, two's complement.
    {0x32, 0x32, 36, 2, [](int, double a, double b) { return ConvertoInConSegno16(256 * a + b) / 4; }},
    {0x33, 0x33, 25, 1, Diretto},
    {0x34, 0x3B, -1, 2, Rapporto},
    {0x3C, 0x3C, 37, 2, [](int, double a, double b) { return (256 * a + b) / 10 - 40; }},
    {0x3D, 0x3D, 38, 2, [](int, double a, double b) { return (256 * a + b) / 10 - 40; }},
    {0x3E, 0x3E, 39, 2, [](int, double a, double b) { return (256 * a + b) / 10 - 40; }},
    {0x3F, 0x3F, 40, 2, [](int, double a, double b) { return (256 * a + b) / 10 - 40; }},
    {0x43, 0x43, 41, 2, [](int, double a, double b) { return (256 * a + b) * 100 / 255; }},
    {0x44, 0x44, 26, 2, Rapporto},
    {0x45, 0x45, 42, 1, Percento},
    {0x46, 0x46, 43, 1, Temperatura},
    {0x4C, 0x4C, 44, 1, Percento},
    {0x4D, 0x4D, 45, 2, Parola},
    {0x4E, 0x4E, 46, 2, Parola},
    {0x53, 0x53, 47, 2, [](int, double a, double b) { return (256 * a + b) / 200; }},
    {0x54, 0x54, 48, 2, [](int, double a, double b) { return ConvertoInConSegno16(256 * a + b); }},
    {0x55, 0x55, 49, 1, Correttore},
    {0x56, 0x56, 50, 1, Correttore},
    {0x57, 0x57, 51, 1, Correttore},
    {0x58, 0x58, 52, 1, Correttore},
    {0x59, 0x59, 7, 2, [](int, double a, double b) { return FattorePressioneCarburante * (256 * a + b); }},
};
const std::size_t NumeroFormulePID = std::size(FormulePID);

const FormulaPID* FormulaDelPID(int pid)
{
    for (const auto& f : FormulePID)
        if (pid >= f.primo && pid <= f.ultimo)
            return &f;
    // Reached by PIDs in the gaps between the rows, such as 0x13, 0x1D, 0x4F and 0x50, which
    // LeggoParametriSpecialiOBD handles instead.
    return nullptr;
}

// 128 is the neutral point: 0 gives -100, 128 gives 0 and 255 about 99.2.
double CalcoloCorrettoreOBD(double x) { return (x - 128) * 100 / 128; }

QString TestoValoreOBD(double valore, const QString& formato)
{
    // The byte array needs a name of its own because constData points into it and must stay valid
    // during the call.
    const QByteArray f = formato.toLatin1();
    return FormattoInLarghezza(valore, f.constData(), 8, QLatin1Char(SeparatoreDecimale));
}

void ConvertoValorePID(int pid, const Bytes& dati)
{
    const FormulaPID* f = FormulaDelPID(pid);
    if (!f)
        return;
    // A fixed channel in the row wins; -1 asks the table, whose entry PosizioniSensoriO2 may have
    // changed.
    const int canale = f->canale >= 0 ? f->canale : CanalePID(pid);
    if (canale < 0 || canale >= NumeroCanaliOBD)
        return;
    const double a = ByteRisposta(dati, 1);
    // Byte B is touched only for rows that use it, so a one-byte PID does not fail on one-byte
    // data.
    const double b = f->byteUsati >= 2 ? ByteRisposta(dati, 2) : 0;
    auto& k = TabellaCanaliOBD[std::size_t(canale)];
    k.Valore = TestoValoreOBD(f->valore(pid, a, b), k.Formato);
}

namespace {
// Channel of O2 sensor k+1 by the PID that says where the sensors are.
constexpr std::int8_t CanaliO2Banchi2[8] = {13, 14, 15, 16, 17, 18, 19, 20}; // PID 0x13
// The same bit can mean another channel: bit 2 is channel 15 under PID 0x13 and channel 17 under
// 0x1D.
constexpr std::int8_t CanaliO2Banchi4[8] = {13, 14, 17, 18, 21, 22, 23, 24}; // PID 0x1D

void PosizioniSensoriO2(int pid, std::uint8_t a)
{
    const std::int8_t* canali = pid == 0x13 ? CanaliO2Banchi2 : CanaliO2Banchi4;
    for (int k = 0; k < 8; ++k) {
        // A clear bit leaves its channel alone; ApplicoBitmapSupporto has already marked the O2
        // channels absent.
        if (!((a >> k) & 1))
            continue;
        auto& c = TabellaCanaliOBD[std::size_t(canali[k])];
        // Three PIDs can carry the same sensor. For k = 2 they are 0x36, 0x26 and 0x16, and the
        // first supported one in that order is used.
        const int candidati[3] = {0x34 + k, 0x24 + k, 0x14 + k};
        int trovato = 0;
        for (int p : candidati)
            if (PIDSupportato(p)) {
                trovato = p;
                break;
            }
        c.Formato = QStringLiteral("#0.000");
        if (trovato) {
            c.PID = std::uint8_t(trovato);
            c.Presente = -1;
            // Sensors k = 0 and 1 have fixed channels 13 and 14 in AssegnazioniFissePID; from k =
            // 2 the channel depends on the arrangement and is set here.
            if (k >= 2)
                TabellaPID[std::size_t(trovato)].CanaleOBD = canali[k];
        } else {
            c.Presente = 0;
            c.Visualizzato = 0;
            c.PID = 0;
            // Takes back channels given by an earlier reply, so ConvertoValorePID ignores these
            // PIDs.
            if (k >= 2)
                for (int p : candidati)
                    TabellaPID[std::size_t(p)].CanaleOBD = -1;
        }
    }
}
} // namespace

void LeggoParametriSpecialiOBD(int pid, const Bytes& dati)
{
    switch (pid) {
    case 0x4F: {
        const std::uint8_t a = ByteRisposta(dati, 1);
        const std::uint8_t d = ByteRisposta(dati, 4);
        // A zero byte keeps the scale in use; taken over, it would turn the values multiplied by
        // it into 0.
        if (a != 0)
            RapportoMassimo = a;
        // The byte is kept raw, as the row of PID 0x0B applies the factor 10: d = 25 and a = 102
        // give 25 * 102 * 10 / 255 = 100.
        if (d != 0)
            PressioneMAPMassima = d;
        break;
    }
    case 0x50:
        if (const std::uint8_t a = ByteRisposta(dati, 1); a != 0)
            PortataMAFMassima = a;
        break;
    case 0x13:
    case 0x1D:
        PosizioniSensoriO2(pid, ByteRisposta(dati, 1));
        break;
    default:
        break;
    }
}

} // namespace gasecu
