#pragma once
#include <functional>

namespace gasecu {

// What the identification needs of subsystems built later; no-ops until set.
struct AgganciIdentificazioneT {
    std::function<void()> InizializzoTabellaDiagnosi; // diagnostics
    std::function<void()> TornoAllaPaginaIniziale;    // unload the shown page, show SeqFasato
    std::function<void()> MostroLogo;                 // the edition's logo on the home page
};
inline AgganciIdentificazioneT AgganciIdentificazione;

} // namespace gasecu
