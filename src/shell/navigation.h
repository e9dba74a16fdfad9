#pragma once
// Which page is open, the page registry and the guided set-up sequence.
#include "shell/pages.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QObject;
class QWidget;

namespace gasecu {

// Code of the open page (0 home, 1 live data, 2 transients, ... 31 diagnostics).
inline std::uint8_t CodicePagina = CodiceDi(Pagina::SeqFasato);

struct StatoProceduraGuidataT {
    bool ProceduraGuidata = false;
    int PassoCorrente = 0;
    int PaginaPasso = 0;
    int NumeroPassi = 0;
    bool AvantiGuidato = false;
};
inline StatoProceduraGuidataT StatoProceduraGuidata;
// The guided set-up's part of the global reset: no set-up under way.
inline void AzzeroProceduraGuidata() { StatoProceduraGuidata = {}; }

// A page with work of its own to do when it is unloaded (the form's Unload)
// implements this: the registry calls it at once, before the next page loads;
// the widget itself is deleted later, from the event loop.
class ScaricamentoPagina {
public:
    virtual ~ScaricamentoPagina() = default;
    virtual void alloScaricamento() = 0;
};

// Pages are made from factories their libraries register by page, so the
// shell never links them. One instance per page is loaded at a time.
class RegistroPagine {
public:
    using Fabbrica = std::function<QWidget*()>;
    static RegistroPagine& istanza();

    // With what a widget does (gasecu_shell_ui, where the pages' libraries find it).
    void registro(Pagina pagina, Fabbrica fabbrica);
    // What the registry does to a page's widget: this library links no widget library.
    struct OperazioniPagina {
        QObject* (*oggetto)(QWidget*);
        void (*mostro)(QWidget*);
        void (*nascondo)(QWidget*);
        void (*eliminoDopo)(QWidget*);
        ScaricamentoPagina* (*scaricamento)(QWidget*);
    };
    void registro(Pagina pagina, Fabbrica fabbrica, const OperazioniPagina& operazioni);
    bool registrata(Pagina pagina) const;
    // Loads the page (the factory runs its load) without showing it; the loaded
    // one when it is loaded already; nullptr when no factory is registered.
    QWidget* carico(Pagina pagina);
    // Loads when needed and shows the page (in the main window when one is there).
    QWidget* mostro(Pagina pagina);
    // Unloads the page: its ScaricamentoPagina runs now, the widget goes later.
    void scarico(Pagina pagina);
    bool caricata(Pagina pagina) const;
    QWidget* pagina(Pagina pagina) const;
    std::vector<Pagina> caricate() const;

    // Tests: unload every page and forget every factory.
    void azzero();

private:
    struct Voce;
    std::vector<Voce>& voci() const;
};

// The main window shows pages inside itself and takes them out again; without
// one a page shows as a window of its own.
class ContenitorePagine {
public:
    virtual ~ContenitorePagine() = default;
    virtual void inserisco(QWidget* pagina) = 0;
    virtual void tolgo(QWidget* pagina) = 0;
};

// Told of every load and unload: src/app installs and removes the ports the
// page implements.
class OsservatorePagine {
public:
    virtual ~OsservatorePagine() = default;
    virtual void caricata(Pagina pagina, QWidget* widget) = 0;
    virtual void scaricata(Pagina pagina, QWidget* widget) = 0;
};

// What page navigation asks of the subsystems above the shell; src/app installs it.
class PortaNavigazione {
public:
    virtual ~PortaNavigazione() = default;
    // Every page close: the sensor database closed, the live sample idle, no
    // changeover command pending, both diagnosis counts -1, the request queues empty.
    virtual void allaChiusuraPagina() = 0;
    // The unsaved-maps and unsaved-diagnostic-calibration flags and the maps read, cleared.
    virtual void azzeroFlagMappe() = 0;
    // The second save of the guided set-up: names filled in and locked.
    virtual void compiloNomiSalvaOwl(QWidget* pagina) = 0;
    // The installation words the guided set-up's steps depend on.
    virtual double sorgenteGiri() const = 0;
    virtual double parolaSensoriImpianto() const = 0;
    virtual double parolaOpzioniImpianto() const = 0;
    // What stands outside the pages in the language just chosen: the live
    // channel names and the status fields.
    virtual void linguaCambiata() = 0;
};

// The save-map page, opened in place of a home-page action (LabMenu, OpzMenu)
// that it carries out itself once the maps are saved or refused.
class PortaSalvaMappa {
public:
    virtual ~PortaSalvaMappa() = default;
    // The function to go on with (0..3, 99 the program's exit, "" none) and the
    // option of that function ("" none).
    virtual void azioneInterrotta(const QString& funzione, const QString& opzione) = 0;
    // The second save of the guided set-up: the names of the base name given
    // (folders and file name of the map saved by the first), locked.
    virtual void compiloNomi(const QString& base) = 0;
};
// Loads the save-map page with the action to carry out, then shows it; false
// when the page cannot be shown.
bool MostroSalvaMappa(const QString& funzione, const QString& opzione);

// Loads and shows the page of the tuning option, then unloads the home page;
// any other option does nothing.
void AproPaginaTaratura(int opzione);
// Programming option: 0 the programming page, 1 the guided set-up, -1 nothing.
void EseguoSceltaOpzioni(int opzione);
// Closes a page and shows the home page, or the next step of the guided set-up
// when paginaSuccessiva is true.
void ChiudoPagina(Pagina pagina, bool paginaSuccessiva);
// The page is open: CodicePagina holds its code.
inline bool PaginaAperta(Pagina p) { return CodicePagina == CodiceDi(p); }

// Page ids of the guided set-up for one installation (0 InizioTunnel ... 9 FineTunnel).
std::vector<int> ElencoPassiTunnel(int passo, double sorgenteGiri, double parolaSensori, double parolaOpzioni);
// How many steps the set-up has for that installation: the length of its list.
int NumeroPassiTunnel(double sorgenteGiri, double parolaSensori, double parolaOpzioni);
// Shows the page of PassoCorrente and unloads the home page.
void MostroPaginaSuccessivaTunnel();

// "xx" -> PassoCorrente + 1 and "yy" -> NumeroPassi, first occurrence each.
QString SostituiscoNumeroPasso(const QString& testo);
// Deletes MAP_VAR.tmp, OWLMAPPA.TMP and OWLDIAGNOSI.TMP and clears the map flags.
void CancelloFileTemporanei();
// Deletes those three files of the program folder, in whatever case they are spelt.
void TolgoFileDiLavoroMappe();
// Index of the first entry that reads as valore, -1 when none.
int CercoValoreInLista(double valore, const QStringList& voci);

} // namespace gasecu
