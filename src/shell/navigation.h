#pragma once
// Which page is open, the page registry and the guided set-up sequence.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace gasecu {

// Code of the open page (0 home, 1 live data, 2 transients, ... 31 diagnostics).
inline std::uint8_t CodicePagina = 0;

struct StatoProceduraGuidataT {
    bool ProceduraGuidata = false;
    int PassoCorrente = 0;
    int PaginaPasso = 0;
    int NumeroPassi = 0;
    bool AvantiGuidato = false;
};
inline StatoProceduraGuidataT StatoProceduraGuidata;

// A page with work of its own to do when it is unloaded (the form's Unload)
// implements this: the registry calls it at once, before the next page loads;
// the widget itself is deleted later, from the event loop.
class ScaricamentoPagina {
public:
    virtual ~ScaricamentoPagina() = default;
    virtual void alloScaricamento() = 0;
};

// Pages are made by name (the form name, "SeqFasato", "T_Impianto", ...) from
// factories their libraries register, so the shell never links them. Names are
// matched without regard to case. One instance per name is loaded at a time.
class RegistroPagine {
public:
    using Fabbrica = std::function<QWidget*()>;
    static RegistroPagine& istanza();

    void registro(const QString& nome, Fabbrica fabbrica);
    bool registrata(const QString& nome) const;
    // Loads the page (the factory runs its load) without showing it; the loaded
    // one when it is loaded already; nullptr when no factory is registered.
    QWidget* carico(const QString& nome);
    // Loads when needed and shows the page (in the main window when one is there).
    QWidget* mostro(const QString& nome);
    // Unloads the page: its ScaricamentoPagina runs now, the widget goes later.
    void scarico(const QString& nome);
    bool caricata(const QString& nome) const;
    QWidget* pagina(const QString& nome) const;
    QStringList caricate() const;

    // The main window shows pages inside itself and takes them out again.
    void impostoContenitore(std::function<void(QWidget*)> inserisco, std::function<void(QWidget*)> tolgo);
    // Tests: unload every page and forget every factory and the container.
    void azzero();

private:
    struct Voce;
    std::vector<Voce>& voci() const;
};

// What page navigation needs of the later subsystems; each is installed by its
// owner and does nothing until then.
struct ServiziNavigazione {
    std::function<void()> ChiudoDatabaseSensori;
    std::function<void()> AzzeroStatoCampione;          // live sample state idle
    std::function<void()> AzzeroComandoCommutatore;     // no changeover command pending
    std::function<void()> AzzeroConteggioErroriDiagnosi; // both counts -1
    std::function<void()> AzzeroCodaMessaggi;
    std::function<void()> AzzeroFlagMappe;              // unsaved maps, unsaved diagnostic calibration, MappeLette
    std::function<void(QWidget*)> CompiloNomiSalvaOwl;  // names of the second save, locked
    std::function<double()> SorgenteGiri;
    std::function<double()> ParolaSensoriImpianto;
    std::function<double()> ParolaOpzioniImpianto;
    std::function<void()> CaricoTabellaCanali;          // live channel names in the new language
};
inline ServiziNavigazione ServiziPagine;

// Tuning option of the home menu -> form name ("" for none).
QString PaginaOpzioneTaratura(int opzione);
// Loads and shows the page of the tuning option, then unloads the home page;
// any other option does nothing.
void AproPaginaTaratura(int opzione);
// Programming option: 0 the programming page, 1 the guided set-up, -1 nothing.
void EseguoSceltaOpzioni(int opzione);
// Closes a page and shows the home page, or the next step of the guided set-up
// when paginaSuccessiva is true.
void ChiudoPagina(const QString& nomePagina, bool paginaSuccessiva);

// Page ids of the guided set-up for one installation (0 InizioTunnel ... 9 FineTunnel).
std::vector<int> ElencoPassiTunnel(int passo, double sorgenteGiri, double parolaSensori, double parolaOpzioni);
QString PaginaPassoTunnel(int idPagina);
// Shows the page of PassoCorrente and unloads the home page.
void MostroPaginaSuccessivaTunnel();

// "xx" -> PassoCorrente + 1 and "yy" -> NumeroPassi, first occurrence each.
QString SostituiscoNumeroPasso(const QString& testo);
// Deletes MAP_VAR.tmp, OWLMAPPA.TMP and OWLDIAGNOSI.TMP and clears the map flags.
void CancelloFileTemporanei();
// Index of the first entry that reads as valore, -1 when none.
int CercoValoreInLista(double valore, const QStringList& voci);

} // namespace gasecu
