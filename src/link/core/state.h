#pragma once
// The link's own state, its types alone. The one instance of each has internal
// linkage in the link core (src/link/core.cpp); the link's tests reach it
// through their door (link/core/prova.h), which only their build of the
// core defines.
#include "link/scheduler.h"
#include "platform/serial_port.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace gasecu {

// Largest receive buffer kept; older bytes go first.
inline constexpr std::size_t MassimoBufferRicezione = 4096;

// The link state.
struct StatoCollegamentoT {
    bool CollegamentoAttivo = false;
    bool PossoInviare = false;
    Bytes BufferRicezione;
    // The frame last written, until its echo is back.
    Bytes EcoAttesa;
    // The frame last written, echoed or not.
    Bytes UltimaTrama;
    // Why the port last failed to open, in the system's words; empty once it opens.
    std::string ErrorePorta;
    SerialPort::Fault GuastoPorta = SerialPort::Fault::None;
    int FaseCollegamento = -1; // 1 after a fast init, 0 after a 5-baud init
    bool IdentificazioneInAttesa = false;
    bool IdentificazioneRicevuta = false;
    int Tentativi = 0;
    // An attempt is under way that has not yet reached an identified session.
    bool AttesaSessione = false;
    int RipetizioniRisultati = 0;
    // The serial port (Comunic); it replaces the port settings record and handle.
    std::unique_ptr<SerialPort> StatoPorta;
    double VelocitaLavoro = 0;
    // The fitter closed the link-lost page: the open page is his again, link
    // or not, until a session is up.
    bool PerditaConfermata = false;
    // The request code of a relink a process asked for itself, -1 none (see Seguito::Riaggancio).
    int CodiceRiaggancio = -1;
};

// Polling list: entries already framed with CreoTrama; an empty one ends the cycle.
struct ListaCiclicaT {
    std::array<Bytes, VociListaCiclica> Messaggio{};
    int Intervallo = 0; // ms
    int Timeout = 0;    // ms
    int Indice = -1;
};

} // namespace gasecu
