#pragma once
// The status fields of the main window as the link writes them, and the texts
// it shows there.
#include "shell/host.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace gasecu {

// Status-field colours, red in the low byte.
inline constexpr std::uint32_t ColoreNero = 0x000000;
inline constexpr std::uint32_t ColoreBlu = 0xFF0000;
inline constexpr std::uint32_t ColoreRosso = 0x0000FF;
inline constexpr std::uint32_t ColoreBianco = 0xFFFFFF;
inline constexpr std::uint32_t ColoreBluScuro = 0x800000; // navy
inline constexpr std::uint32_t ColoreGiallo = 0x00FFFF;

// Writes a status field of the main window (when one is installed).
void ScrivoStato(FinestraPrincipale::Campo campo, const QString& testo);
// Sets its colours through the link's port.
void ColoroStato(FinestraPrincipale::Campo campo, std::uint32_t testo, std::uint32_t sfondo = ColoreBianco);
QString TestoStato(FinestraPrincipale::Campo campo);
// A status text made from the language files: written now, and made again by
// RiscrivoStatiNellaLingua while the field still shows it.
void ScrivoStatoNellaLingua(FinestraPrincipale::Campo campo, std::function<QString()> testo);
// After a language change: every status field that shows a text made from the
// language files shows it in the language now chosen.
void RiscrivoStatiNellaLingua();
// A note the connection's status text keeps after it (a step the ECU refused),
// over every poll that writes it again, until it is set empty.
void NotaConnessione(const QString& nota);
QString NotaConnessione();
void AbilitoPaginaAttiva(bool abilitata);
void AbilitoFinestra(bool abilitata);
void CursoreAttesa(bool attesa);
bool FormCaricata(Pagina pagina);
void ScaricoForm(Pagina pagina);
// Text of key in section "SEGNALAZIONI".
QString TestoSegnalazione(const QString& chiave);
// Why the serial port did not open, for the fitter; empty when it did.
QString TestoErrorePorta();
// The same in a few words, for the status line (the link-lost page says the rest).
QString TestoErrorePortaBreve();

} // namespace gasecu
