#pragma once
// The petrol/gas changeover switch that every page showing its picture shares:
// the command a click asks for, and the actuator test's injector lock, which
// outlives that page and changes the picture on the others.

namespace gasecu {

// The changeover command: asked by a page's switch, sent by the page's next
// live or status block (3B CE), cleared by its acknowledgement, a page's load
// or close, or a recovery.
enum class ComandoCommutazione { Nessuno = -1, Chiesto = 0, Inviato = 1 };
// The request code of the command the live data block sends for the live pages.
inline constexpr int CodiceCommutazioneVivo = 1300;

ComandoCommutazione StatoComandoCommutazione();
// A page's switch was clicked: the next live block sends the command (ignored
// while one is under way).
void ChiedoCommutazione();
// The block that may send it: true, and the command marked sent, when one was asked.
bool PrendoCommutazioneChiesta();
// No changeover command pending (acknowledgement, page load or close, time-out, refusal).
void AzzeroRichiestaCommutazione();

// The actuator test's "keep the injector setting" box; cleared when every
// injector is on again.
bool IniettoriTrattenuti();
void TrattengoIniettori(bool trattenuti);

// The switch's part of the global reset: no command, injectors not held.
void AzzeroCommutatore();

} // namespace gasecu
