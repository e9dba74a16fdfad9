#pragma once
// The OBD relay's state: the PID table, the three PID lists, the OBD channels,
// the full-scale values of the conversions and the relay's settings. It lives
// for the whole run; AzzeroStatoOBD is its reset.
#include "live/sample.h" // NumeroCanaliOBD: the sample carries the OBD values
#include "params/records.h"

#include <QString>
#include <array>
#include <cstdint>

namespace gasecu {

inline constexpr int PIDMassimo = 0x5A;      // the table covers PIDs 0x00..0x5A
inline constexpr int VociElencoPID = 16;     // a PID list holds at most 16 PIDs
inline constexpr int LunghezzaNomeCanale = 50;
inline constexpr int LunghezzaUnitaCanale = 10;
inline const QString ValoreVuotoOBD = QStringLiteral("--------");

struct RecordPID {
    std::int16_t Gestito = 0;    // -1 handled by the program
    std::int16_t Supportato = 0; // Gestito when the car reports it supported
    std::int16_t CanaleOBD = -1; // channel showing it, -1 none
    std::int16_t ReqDefault = 0; // -1 in the default request list
};
inline std::array<RecordPID, PIDMassimo + 1> TabellaPID{};

// A PID outside 1..0x5A is not in the table: never supported, never on a channel.
inline bool PIDInTabella(int pid) { return pid >= 1 && pid <= PIDMassimo; }
inline bool PIDSupportato(int pid) { return PIDInTabella(pid) && TabellaPID[std::size_t(pid)].Supportato != 0; }
inline int CanalePID(int pid) { return PIDInTabella(pid) ? TabellaPID[std::size_t(pid)].CanaleOBD : -1; }

// 16 PID bytes (0 beyond the count) and the count.
struct ElencoPIDT {
    std::array<std::uint8_t, VociElencoPID> PID{};
    std::int16_t Numero = 0;

    void azzero()
    {
        PID.fill(0);
        Numero = 0;
    }
    // Appends when there is room; false when the list is full.
    bool aggiungo(std::uint8_t pid)
    {
        if (Numero < 0)
            Numero = 0;
        if (Numero >= VociElencoPID)
            return false;
        PID[std::size_t(Numero)] = pid;
        ++Numero;
        return true;
    }
    // The count as an index bound: 0..16.
    int usati() const { return Numero < 0 ? 0 : Numero > VociElencoPID ? VociElencoPID : Numero; }
    bool contiene(std::uint8_t pid) const
    {
        for (int i = 0; i < usati(); ++i)
            if (PID[std::size_t(i)] == pid)
                return true;
        return false;
    }
};
inline ElencoPIDT ElencoPIDLetti;  // as the ECU (or the map image) reports it
inline ElencoPIDT ElencoPIDInUso;  // the working list, in the order of the value slots
inline ElencoPIDT ElencoPIDNuovo;  // being prepared for the next write

struct RecordCanaleOBD {
    std::int16_t Presente = 0;
    QString Nome;    // 50 characters
    QString Tooltip;
    QString Unita;   // 10 characters
    std::uint8_t PID = 0;
    std::uint8_t SecondaScala = 0;
    std::int32_t Colore = 0; // RGB, red in the low byte
    std::uint8_t ScalaFissa = 0;
    std::int16_t DivisioniScala = 9;
    std::int16_t Visualizzato = 0;
    std::int16_t Selezionato = 0;
    double MinimoScala = 0;
    double MassimoScala = 4000;
    std::uint8_t ParametroTraccia1 = 3;
    std::uint8_t ParametroTraccia2 = 1;
    std::int16_t Graficabile = -1;
    QString Formato = QStringLiteral("#0");
    QString Valore = ValoreVuotoOBD;
};
inline std::array<RecordCanaleOBD, NumeroCanaliOBD> TabellaCanaliOBD{};
inline std::int16_t NumeroCanaliOBDUsati = 0;
// The most channels the live page lets the user choose at once (8 once it opened).
inline std::uint8_t MassimoPIDSelezionabili = 0;

// Full-scale values and the fuel-pressure factor of the conversions.
inline double RapportoMassimo = 1.999;
inline double PressioneMAPMassima = 25.5;
inline double PortataMAFMassima = 65.535;
inline double FattorePressioneCarburante = 3.0;

// Where the live pages' OBD relay stands.
enum class FaseOBD : std::int16_t {
    Ferma = -1,       // nothing under way
    AttesaStato = 1,  // waiting for a usable OBD status
    PIDSpeciali = 2,  // the special PIDs being read
    Valori = 10,      // the chosen PIDs' values coming
};
inline FaseOBD StatoOBD = FaseOBD::Ferma;
// 1 while the 21 DC the status timer put in the cycle awaits its reply.
inline std::int16_t RichiestaDCInCiclo = -1;
// Bits 1, 2, 4, 8: the fuel-trim PIDs of channels 3..6 are in ElencoPIDInUso.
inline std::int16_t TrimInElenco = 0;
// Set while the user has stopped the value requests of the live page.
inline bool BloccoOBD = false;

// The list the relay wrote to the ECU for a moment (the special PIDs, or the
// fitter's list with the fuel trims the fine-tuning page reads), and the
// list the fitter chose that it stands in for. Until a real list is written
// back, a read that gives the temporary list means the fitter's (the link may
// drop between the two writes).
struct ElencoSospesoT {
    bool attivo = false;
    ElencoPIDT temporaneo;
    ElencoPIDT delTecnico;
};
inline ElencoSospesoT ElencoSospeso;

// The relay's settings. TipoComOBD holds -1 for a type read outside {0, 15, 16};
// the byte as read is kept beside it so a restoring write gives the ECU back
// exactly what it had.
inline Parametro ParametroOBDUnByte()
{
    Parametro p;
    p.impostoDescrittore(QStringLiteral("#0"), 1);
    return p;
}
inline Parametro TipoComOBD = ParametroOBDUnByte();
inline Parametro OpzioneOBD = ParametroOBDUnByte();
inline std::uint8_t TipoComOBDGrezzo = 0;
inline std::uint8_t TipoComTrovato = 0;
// Record 190 of the map image as found when the settings page opened.
inline std::int16_t FlagOBDFile = 0;

// The OBD flag word: first byte of block C0 (map record 190).
inline Parametro& FlagOBDMappa() { return ImmagineParametri.ParametriC0[1]; }
// The fourth word of block C5 (map record 164).
inline Parametro& ConfigurazioneSensoriOBD() { return ImmagineParametri.ParametriC5[4]; }

// A communication found on the car's line that the relay can use.
inline bool ComunicazioneUsabile(int tipo) { return tipo == 1 || tipo == 2 || tipo == 3 || (tipo >= 6 && tipo <= 9); }

// Start-up reset of the whole state (lists, channels, settings, states).
void AzzeroStatoOBD();

} // namespace gasecu
