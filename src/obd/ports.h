#pragma once
// What the OBD replies change on the pages that take part in the relay. A page
// implements its view; src/app puts it in VisteOBD while the page is loaded. An
// unloaded page is simply not there, and the replies then change only the
// relay's own state. Every call has a do-nothing default.
#include <QString>

namespace gasecu {

// The live pages (live data 1, acquisition 6, recording settings 16): the OBD
// panel of the live data page.
class VistaOBDLive {
public:
    virtual ~VistaOBDLive() = default;
    // The page of the current page code enabled again after a request.
    virtual void abilito() {}
    // Labels of the communication type set in the ECU and found on the car.
    virtual void mostroComunicazione(const QString& /*impostata*/, const QString& /*trovata*/) {}
    virtual void mostroComunicazioneTrovata(const QString& /*trovata*/) {}
    virtual void abilitoPannello(bool /*abilitato*/) {}
    // The display menu from the channels present.
    virtual void configuroMenuVisualizzabili() {}
    // The chart menu's OBD items: hidden (costruisci false), or offered for the
    // present, displayed, chartable channels (checked when charted and spunta).
    virtual void configuroMenuGraficabili(bool /*costruisci*/, bool /*spunta*/) {}
    // Lays the panel out for the channels in use.
    virtual void disegnoPannello() {}
    // Shows the value texts of the channels in use.
    virtual void visualizzoValori() {}
    // The toolbar's Alpha button is down.
    virtual bool alpha() const { return false; }
};

// The OBD settings page (18).
class VistaParOBD {
public:
    virtual ~VistaParOBD() = default;
    virtual void abilito() {}
    // The communication type list's selection (0, 1, 2 or -1) and the found label.
    virtual void mostroComunicazione(int /*indiceImpostata*/, const QString& /*trovata*/) {}
    virtual void abilitoTipo(bool /*abilitato*/) {}
    virtual void scrivoSegnalazione(const QString& /*testo*/) {}
    virtual void abilitoParametri(bool /*abilitato*/) {}
    // The default button and both PID lists.
    virtual void abilitoElenchi(bool /*abilitato*/) {}
    // The Memory 6 frame.
    virtual void abilitoMemory6(bool /*abilitato*/) {}
    // Fills every control from the values read (AggiornoVideataParOBD).
    virtual void aggiorno() {}
    // Closes the page: to the next set-up page when guidata, else home.
    virtual void chiudo(bool /*guidata*/) {}
};

// The transients page (2): whether its intake-air temperature can come from OBD.
class VistaTransitori {
public:
    virtual ~VistaTransitori() = default;
    // AriaDaOBD 0 or 1, and whether its intake-air controls are enabled.
    virtual void ariaDaOBD(int /*stato*/, bool /*controlliAbilitati*/) {}
};

// The carburation page (15): the OBD step of the automatic mapping.
class VistaOBDAutomappatura {
public:
    virtual ~VistaOBDAutomappatura() = default;
    virtual void abilito() {}
    // The OBD step is over: the mapping goes to its closing steps.
    virtual void fineFaseOBD() {}
};

// The lambda-correction page (19): its fuel-trim correctors.
class VistaCorrettori {
public:
    virtual ~VistaCorrettori() = default;
    // The page and its frames enabled.
    virtual void abilito() {}
    // Enables the corrector of each fuel-trim PID in the list in use.
    virtual void abilitoCorrettori() {}
};

// The identification page (22): its OBD switch-off.
class VistaIdentificazioneOBD {
public:
    virtual ~VistaIdentificazioneOBD() = default;
    virtual void abilito() {}
    // Closes the page towards the home page.
    virtual void chiudo() {}
};

struct VisteOBDT {
    VistaOBDLive* live = nullptr;
    VistaParOBD* parametri = nullptr;
    VistaTransitori* transitori = nullptr;
    VistaOBDAutomappatura* automappatura = nullptr;
    VistaCorrettori* correttori = nullptr;
    VistaIdentificazioneOBD* identificazione = nullptr;
};
inline VisteOBDT VisteOBD;

} // namespace gasecu
