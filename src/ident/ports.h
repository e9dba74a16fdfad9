#pragma once

namespace gasecu {

// What the identification asks of the subsystems above it; src/app installs it
// (Porta<PortaIdentificazione>).
class PortaIdentificazione {
public:
    virtual ~PortaIdentificazione() = default;
    // The fault-code table of the diagnostics for the ECU just identified.
    virtual void inizializzoTabellaDiagnosi() = 0;
    // The shown page unloaded and the home page shown.
    virtual void tornoAllaPaginaIniziale() = 0;
    // The edition's logo on the home page.
    virtual void mostroLogo() = 0;
    // The home menu repainted (function bar and option column).
    virtual void ridisegnoMenu() = 0;
    // The two petrol-pressure live channels shown with one decimal (DJX) or as by default.
    virtual void impostoCanaliPressioneBenzina(bool decimale) = 0;
};

} // namespace gasecu
