#pragma once
#include <QColor>
#include <QString>

#include "shell/pages.h"

namespace gasecu {

// What the home page needs of subsystems that are built elsewhere (map files,
// identification, navigation, the pages it opens, the global resets). The
// default forwards to what is there and keeps the map-file flags itself; tests
// install their own to record the calls.
class ServiziHome {
public:
    virtual ~ServiziHome() = default;

    // Map files: file mode and maps read into the map image.
    // (Held by the map files: ModoFile and MappeLette.)
    virtual bool modoFile() const;
    virtual void impostoModoFile(bool attivo);
    virtual bool mappeLette() const;
    virtual void impostoMappeLette(bool lette);
    // The save-map page SalvaOWL with its menu and option codes, over the disabled
    // home page. The pages over the home page return whether they were shown.
    virtual bool mostroSalvaOWL(const QString& codiceMenu, const QString& codiceOpzione);
    // The map-read page LeggoOwl (request byte 1), over the disabled home page.
    virtual bool mostroLeggoOwl();
    // Deletes the work files of the map image and clears the unsaved flags and MappeLette.
    virtual void cancelloFileTemporanei();

    // Identification and configuration of the connected ECU.
    virtual QString codiceCentralina() const;
    virtual QString codiceSoftware() const;
    virtual bool lockHard() const;
    // Variator software chosen on the RPM-signal page and not yet programmed.
    virtual QString swVariatoreScelto() const;

    // Navigation.
    virtual void impostoCodicePagina(int codice);
    // Opens a full page by form name; the home page is unloaded.
    virtual void mostroPagina(Pagina pagina);
    // Whether this program has the page at all.
    virtual bool paginaCostruita(Pagina pagina) const;
    // Opens a page over the disabled home page (the about page).
    virtual bool mostroPaginaSopra(Pagina pagina);
    virtual void aproPaginaTaratura(int opzione);
    virtual void eseguoSceltaOpzioni(int opzione);
    // ProceduraGuidata True, PassoCorrente 0, first page of the guided set-up.
    virtual void avvioProceduraGuidata();

    // Link settings file into the link's settings (without the inter-message pause).
    virtual void leggoParametriCinqueBaud();

    // Program end: trace closed, home page and main window unloaded.
    virtual void terminoProgramma();

    // Standard system message boxes with Yes/No (No holding the keys) and OK.
    virtual bool domandaSiNo(const QString& testo, const QString& titolo);
    virtual void informazione(const QString& testo, const QString& titolo);

    // Edition switch of the NXQ selector; the global resets forward to the
    // start-up's (ServiziAvvio).
    virtual void chiudoPorta();
    virtual void impostoAspettoEdizione(); // ColoreSfondo, window icon and background
    virtual void inizializzoVariabiliGlobali();
    virtual void inizializzoTabellaPID();
    virtual QColor coloreSfondo() const;
};

ServiziHome& Servizi();
// Installs the services (tests); nullptr gives the default back. Not owned.
void ImpostoServiziHome(ServiziHome* servizi);

} // namespace gasecu
