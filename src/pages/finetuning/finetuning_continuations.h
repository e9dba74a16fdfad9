#pragma once
#include "obd/replies.h"
#include "params/write_queue.h"
#include "platform/serial_port.h"

namespace gasecu {

// Request codes of the fine-tuning page.
namespace codicemodilight {
inline constexpr int Lettura = codiceobd::ModiLight; // C0, CD and D0, and the write of C0's working copy
inline constexpr int Scrittura = 281;
inline constexpr int Chiusura = 282;  // write, then the page closes
} // namespace codicemodilight

// Request codes of the idle calibration's writes.
namespace codiceminimo {
inline constexpr int Finestra = 284, Modo = 285, Arresto = 287, Modello = 289;
}

// The idle calibration's step. A step that writes waits for the
// acknowledgement, which moves it on by one.
enum class PassoTaraturaMinimo : int {
    Nessuno = -1, // no calibration runs
    Avvio = 1, AttesaModoMinimo = 2,                  // the ECU's idle mode on (CE 80)
    MediaBenzina = 3, AttesaModelloMedia = 4,         // 10 s on petrol, the model moved to them
    RitardoIniettori = 5, AttesaRitardoIniettori = 6, // every injector, delay 15
    PassoAGas = 7, AttesaGas = 8,                     // CE 81
    InizioFinestre = 9, Finestra = 10, AttesaOffset = 11, Tolleranza = 12,
    AttesaPuntoMinimo = 20, ControlloZero = 21,
    AttesaModelloRuotato = 30, PausaRuotato = 31,     // the line turned, 5 s to settle
    SecondaFinestra = 40, AttesaSecondoOffset = 41, SecondaTolleranza = 42,
    AttesaSecondoPuntoMinimo = 50, SecondoPuntoMinimoScritto = 51,
    RitardoLetto = 60, AttesaRitardoLetto = 61,       // the injectors' delay as read given back
    RitornoBenzina = 62, AttesaBenzina = 63, BenzinaScritta = 64, // CE 01
    Fine = 100,
    PendenzaImpossibile = 110, // no slope from the petrol means: stopped as by the fitter
};
PassoTaraturaMinimo Successivo(PassoTaraturaMinimo p);

// What the fine-tuning page shares with its rows: the idle calibration's step
// and the gas time at the idle point (1/1024 ms) as the model gives it and without the
// idle correction, worked out from each D0 read.
struct StatoAffinamentoT {
    PassoTaraturaMinimo Passo = PassoTaraturaMinimo::Nessuno;
    double QDMinModello = 0, QDMinCorretto = 0;
};
inline StatoAffinamentoT StatoAffinamento;
// Its part of the global reset.
void AzzeroStatoAffinamento();

// 3B C0 of the three fields of C0 (the working copy, or the values as read).
Bytes RichiestaC0(Valori valori);

// What follows the fine-tuning page's blocks and writes.
void RegistroSeguitiModiLight();

} // namespace gasecu
