#pragma once
// The current live sample, the sample clock and counter, the chart buffer and
// the recording ring every live block works on.
#include "live/channel_table.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace gasecu {

inline constexpr int NumeroCanaliOBD = 54; // OBD channels 0..53
inline constexpr int NumeroParoleStato = 11;
// A point the chart draws as a gap.
inline constexpr double ValoreMancante = 1.79e308;
// The text of a value the ECU did not deliver.
inline const QString TestoMancante = QStringLiteral("--------");

struct CampioneT {
    std::array<QString, NumeroCanali> ValoreCanale{};     // slot k: entry k of the requested list
    std::array<QString, NumeroCanaliOBD> ValoreOBD{};
    std::array<std::int16_t, NumeroParoleStato> StatoCentralina{};
    std::int32_t NumeroCampione = 0;
    double Tempo = 0;
    // Element 0: seconds between the last two ECU stamps; element 1: the last
    // stamp in seconds; -1 no stamp.
    double DeltaTempo = -1;
};
// 0 the current sample, 1 the one the change tests compare with.
inline std::array<CampioneT, 2> Campione{};

inline std::int32_t ContatoreCampioni = 0; // number of the next sample
inline double TempoCampioni = 0;           // sample clock, seconds
inline bool CampioneNuovo = false;
// -1 idle (no live block awaited), 0 waiting for one, 1 a sample not yet used.
inline std::int16_t StatoCampione = -1;

inline constexpr int TracceGrafico = 10;
inline constexpr int RighePunti = 11; // rows 1..10 hold points
struct BufferGraficoT {
    // [trace][row] = (time, value); row 0 unused.
    std::array<std::array<std::array<double, 2>, RighePunti>, TracceGrafico> PuntiGrafico{};
    std::int16_t IndicePunto = -1;
    std::int16_t PuntiPerInvio = 6;
};
inline BufferGraficoT BufferGrafico;

inline constexpr int SlotRegistrazione = 241;
// The ring's samples are made at their first use: a start that records
// nothing keeps them out of memory.
class SlotRegistrazioneT {
public:
    CampioneT& operator[](std::size_t i) { return dati()[i]; }
    const CampioneT& operator[](std::size_t i) const { return dati()[i]; }

private:
    using Anello = std::array<CampioneT, SlotRegistrazione>;
    Anello& dati() const
    {
        if (!dati_)
            dati_ = std::make_unique<Anello>();
        return *dati_;
    }
    mutable std::unique_ptr<Anello> dati_;
};
// Where the recording stands; the number is the language file's STATOREG index.
enum class StatoRegistrazioneT : std::int16_t { Ferma = 0, InCorso = 1, InPausa = 2 };
struct BufferRegistrazioneT {
    SlotRegistrazioneT Slot;
    std::int16_t IndiceRegistrazione = -1;
    StatoRegistrazioneT StatoRegistrazione = StatoRegistrazioneT::Ferma;
};
inline BufferRegistrazioneT BufferRegistrazione;

// Counter and clock 0, no ECU stamp yet (a new live session).
void AzzeroRegistrazione();
// Every point cleared: time 0 and the gap value, the next sample writes row 2.
void SvuotoBufferGrafico();
// Points per hand-over for a polling period: the samples per second, 1..10.
// A period of 0 or less is the default 150 ms.
int PuntiPerInvioDaPeriodo(int tempoAcqDatiMs);
// The polling period the live clock steps by: 150 ms when the setting is 0 or less.
int PeriodoAcquisizione(int tempoAcqDatiMs);

// A slot text: the value formatted, right-aligned in 8 characters, its last
// 8 kept when longer.
QString TestoSlot(double valore, const QString& formato);

// Reads of the current sample by channel id, for the decoders of other
// subsystems (parameter blocks, pages).
int LarghezzaCanale(int canale);                 // its bytes on the wire; 0 outside the table
QString FormatoCanale(int canale);               // "#0" outside the table
// The text in the channel's slot of sample 0 or 1; nothing when the channel has no slot.
std::optional<QString> ValoreCanale(int canale, int campione = 0);
// Writes the channel's slot; false when it has none.
bool ScrivoValoreCanale(int canale, const QString& testo, int campione = 0);
// The number in a channel's text (0 for no slot or no number).
double NumeroCanale(int canale, int campione = 0);
// Status words 0..6 of the current sample, the previous words 0 and 1 kept.
void ScrivoParoleStato(const int* parole7);
int ParolaStatoPrecedente(int i);
void AzzeroStatoMotorePrecedente();
// The live-sample state idle (page close).
void AzzeroStatoCampione();
// Both samples cleared, no new sample.
void AzzeroCampione();
// The live session as a fresh program holds it: no sample, no points, no ring.
void AzzeroCampioni();

} // namespace gasecu
