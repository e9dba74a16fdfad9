/*
 * Holds the operations on the shared sample state: resets of different reach, and text access by
 * channel id. Reads and writes go through SlotCanale, so they depend on the current channel list;
 * changing that list does not clear the samples, and a slot keeps its old text until it is written
 * again.
 */
#include "live/sample.h"

#include "live/requested_channels.h"
#include "shell/conversions.h"
#include "shell/program.h"

namespace gasecu {

void AzzeroRegistrazione()
{
    ContatoreCampioni = 0;
    TempoCampioni = 0;
    Campione[0].DeltaTempo = -1;
    Campione[1].DeltaTempo = -1;
}

void SvuotoBufferGrafico()
{
    for (auto& traccia : BufferGrafico.PuntiGrafico)
        for (auto& punto : traccia)
            punto = {0, ValoreMancante};
    BufferGrafico.IndicePunto = -1;
}

int PuntiPerInvioDaPeriodo(int tempoAcqDatiMs)
{
    // Whole division, then clamped: 150 ms gives 6, 50 ms gives 20 and so 10, 2000 ms gives 0 and
    // so 1.
    const int n = 1000 / PeriodoAcquisizione(tempoAcqDatiMs);
    return n < 1 ? 1 : n > 10 ? 10 : n;
}

QString TestoSlot(double valore, const QString& formato)
{
    const QByteArray f = formato.isEmpty() ? QByteArray("#0") : formato.toLatin1();
    return FormattoInLarghezza(valore, f.constData(), 8, QLatin1Char(SeparatoreDecimale));
}

int LarghezzaCanale(int canale)
{
    return canale >= 0 && canale < NumeroCanali ? TabellaCanali[std::size_t(canale)].NumeroByte : 0;
}

QString FormatoCanale(int canale)
{
    if (canale < 0 || canale >= NumeroCanali || TabellaCanali[std::size_t(canale)].Formato.isEmpty())
        return QStringLiteral("#0");
    return TabellaCanali[std::size_t(canale)].Formato;
}

std::optional<QString> ValoreCanale(int canale, int campione)
{
    const int s = SlotCanale(canale);
    if (s < 0 || campione < 0 || campione > 1)
        return std::nullopt;
    return Campione[std::size_t(campione)].ValoreCanale[std::size_t(s)];
}

bool ScrivoValoreCanale(int canale, const QString& testo, int campione)
{
    const int s = SlotCanale(canale);
    if (s < 0 || campione < 0 || campione > 1)
        return false;
    Campione[std::size_t(campione)].ValoreCanale[std::size_t(s)] = testo;
    return true;
}

double NumeroCanale(int canale, int campione)
{
    const auto t = ValoreCanale(canale, campione);
    return t ? ConvertoTestoInNumero(*t) : 0;
}

void ScrivoParoleStato(const int* parole7)
{
    auto& ora = Campione[0].StatoCentralina;
    auto& prima = Campione[1].StatoCentralina;
    // Copied before the loop overwrites them, or the change tests would compare the new words with
    // themselves.
    prima[0] = ora[0];
    prima[1] = ora[1];
    for (int i = 0; i < 7; ++i)
        ora[std::size_t(i)] = std::int16_t(parole7[i]);
}

int ParolaStatoPrecedente(int i)
{
    // An index out of range reads as 999, the same value AzzeroStatoMotorePrecedente stores.
    return i >= 0 && i < NumeroParoleStato ? Campione[1].StatoCentralina[std::size_t(i)] : 999;
}

void AzzeroStatoMotorePrecedente()
{
    Campione[1].StatoCentralina[0] = 999;
    Campione[1].StatoCentralina[1] = 999;
}

void AzzeroStatoCampione() { StatoCampione = -1; }

void AzzeroCampione()
{
    // The member defaults return DeltaTempo to -1, so the next ECU stamp counts as the first; the
    // status words become 0, not 999.
    Campione = {};
    CampioneNuovo = false;
}

void AzzeroCampioni()
{
    AzzeroCampione();
    ContatoreCampioni = 0;
    TempoCampioni = 0;
    StatoCampione = -1;
    // Unlike SvuotoBufferGrafico, this leaves the points at 0 instead of the gap value and resets
    // PuntiPerInvio to 6.
    BufferGrafico = {};
    BufferRegistrazione = BufferRegistrazioneT{};
}

} // namespace gasecu
