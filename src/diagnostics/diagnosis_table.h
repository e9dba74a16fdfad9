#pragma once
// The diagnostic calibration table: for each of the 48 fault codes the ECU can
// diagnose, whether it runs, what it does on the fault and how it detects it,
// plus the 34 additional diagnostic parameters. Built from the defaults below,
// the diagnostic database and the installation; loaded from and saved to the
// map image.
#include <QString>

#include <array>
#include <cstdint>

namespace gasecu {

inline constexpr int NumeroCodiciDiagnosi = 48;
inline constexpr int NumeroParametriAggiuntivi = 34; // entries 1..34; entry 0 is never used

// Indexes of the calibration values of a code (the database column names).
enum IndiceTaratura : int { N1 = 0, Q1, N2, Q2, MinPhys, MaxPhys, MinConvmV, MaxConvmV };
inline constexpr int NumeroTarature = 8;

// Fuel kind that selects the defaults and limits of the additional parameters.
enum TipoAlimentazione : int { AlimentazioneLPG = 0, AlimentazioneCNG = 1, AlimentazioneLiquid = 2, AlimentazioneDinj = 3 };

// Width of a calibration value text: right-aligned whole number.
inline constexpr int LarghezzaValoreTaratura = 8;

// Three copies of a bit: edited, as read from the map image, as at load (for
// the enable bit: as in the reference copy of the map image).
struct BitDiagnosi {
    std::uint8_t Valore = 0;
    std::uint8_t ValoreLetto = 0;
    std::uint8_t ValoreRiferimento = 0;
};

struct OpzioneDiagnosi : BitDiagnosi {
    bool Previsto = false;
    std::int16_t Record = 0;
    std::uint8_t Bit = 0;
};

struct TaraturaDiagnosi {
    QString Valore;            // 8 characters, right-aligned
    QString ValoreLetto;
    QString ValoreRiferimento;
    // The stored (raw) record value behind ValoreLetto: an unedited value is
    // written back as this, so conversions that do not round-trip never drift
    // a value nobody touched.
    double GrezzoLetto = 0;
    double Minimo = 0;
    double Massimo = 0;        // Minimo == Massimo: no range, never tested
    double Predefinito = 0;
    bool Presente = false;
    std::int16_t Record = 0;

    bool haIntervallo() const { return Minimo != Massimo; }
};

struct VoceDiagnosi {
    QString Codice; // 5 characters, also the section of the fault-text file
    std::int16_t VersioneMinima = 0;
    QString UnitaMisura;      // 8
    QString UnitaConversione; // 8
    QString UnitaTempo;       // 15
    bool Previsto = false;
    bool Disponibile = false;
    bool Modificabile = false;
    bool Abilitato = false;
    BitDiagnosi Abilitazione;
    OpzioneDiagnosi Buzzer;
    OpzioneDiagnosi Ricommutazione;
    OpzioneDiagnosi SpiaCheck;
    double TempoCampionamento = 0; // ms
    std::array<TaraturaDiagnosi, NumeroTarature> Tarature{};
    std::array<std::int16_t, 5> Aggiuntivi{-1, -1, -1, -1, -1};
};

struct ParametroAggiuntivo {
    QString Nome;        // 40
    QString UnitaMisura; // 8
    bool Abilitato = false;
    bool Usato = false;
    double Valore = 0;
    double ValoreLetto = 0;
    double ValoreRiferimento = 0;
    double GrezzoLetto = 0; // stored record value behind ValoreLetto
    std::array<double, 4> Predefinito{};
    std::array<double, 4> Minimo{};
    std::array<double, 4> Massimo{};
    std::int16_t Record = 0;
};

inline std::array<VoceDiagnosi, NumeroCodiciDiagnosi> TabellaDiagnosi{};
inline std::array<ParametroAggiuntivo, NumeroParametriAggiuntivi + 1> ParametriAggiuntivi{};
// Lowest minimum version among the codes the diagnostic database gave at the
// last load; -1 when it gave none.
inline std::int16_t VersioneMinimaDiagnosi = -1;
// The diagnosis table's part of the global reset: no code, no added
// parameter, no database loaded.
inline void AzzeroTabellaDiagnosi()
{
    TabellaDiagnosi = {};
    ParametriAggiuntivi = {};
    VersioneMinimaDiagnosi = -1;
}

// The fixed code order: index 0 "P1105" ... index 47 "P1191".
const char* CodiceDiagnosi(int indice);

// Builds the table: codes, unit texts, defaults and limits, then record
// numbers, fixed links, additional-parameter defaults and the database, each
// run whatever the previous returned. True when all succeeded.
// errore: as CaricoTabelleDiagnostica gives it.
bool InizializzoTabellaDiagnosi(QString* errore = nullptr);
bool AssegnoRecordMappaDiagnosi();
bool AssegnoAggiuntiviDiagnosi();
bool InizializzoParametriAggiuntivi();

// Fuel kind from C5 word 1: bit 4 DINJ, else bit 2 LIQUID, else bit 1 (CNG/LPG).
TipoAlimentazione TipoAlimentazioneDaParola(double parola1);

// Index of a code (trimmed, any case), -1 when not in the table.
int PuntatoreDiagnosi(const QString& codice);

// A code counts for the connected ECU when it is foreseen and the ECU's
// software version reaches the code's minimum.
bool DiagnosiGestita(const VoceDiagnosi& voce, int versioneSoftware);

// Text fitted to a fixed width: cut, or blanks on the right.
QString TestoLarghezzaFissa(const QString& testo, int larghezza);

} // namespace gasecu
