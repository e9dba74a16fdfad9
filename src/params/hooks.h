#pragma once
#include "platform/serial_port.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace gasecu {

// What the parameter decoders, the acknowledgement handler and the builders ask
// of the rest of the program: ECU identity, guided set-up, menu state and the
// pages. Every call has a do-nothing default; the program installs the real
// one, tests a recorder. Pages and controls are named as the forms are
// ("TranRil", "Ripristina").
class PaginaParametri {
public:
    virtual ~PaginaParametri() = default;

    // ECU identity and configuration.
    virtual QString tipoCentralina() const { return {}; } // "QKS", "C31MY07", ...
    virtual int versioneSoftware() const { return 0; }
    virtual int sparkAdv() const { return 0; }
    virtual QString codiceCentralina() const { return {}; } // first 8 characters
    virtual double costanteIndirizzo(int /*n 1..6*/) const { return 0; }
    // Programming dates of the identification (A: bytes 61-64, B: 81-84), "dd/mm/yyyy".
    virtual QString dataProgrammazioneA() const { return {}; }
    virtual void impostoDateProgrammazione(const QString& /*a*/, const QString& /*b*/) {}

    // Shell state.
    virtual bool modoFile() const { return false; }
    virtual int funzioneMenu() const { return -1; } // 1 tuning, 2 diagnostics
    virtual int opzioneMenu() const { return -1; }
    virtual bool paginaCambiata(const QString& /*form*/) const { return false; }

    // Window and pages.
    virtual void cursoreNormale() {}
    virtual void mostroConnessione() {} // Segnalazione blue, with the connection text
    virtual void abilito(const QString& /*form*/, bool /*on*/) {}
    virtual void abilitoControllo(const QString& /*form*/, const QString& /*controllo*/, bool /*on*/) {}
    virtual void scrivoTesto(const QString& /*form*/, const QString& /*controllo*/, const QString& /*testo*/) {}
    virtual bool controlloAbilitato(const QString& /*form*/, const QString& /*controllo*/) const { return false; }
    virtual bool controlloSpuntato(const QString& /*form*/, const QString& /*controllo*/) const { return false; }
    // VisualizzoParametri<form>: fills the page from the records (sonda for the probe pages).
    virtual void visualizzo(const QString& /*form*/, int /*sonda*/ = -1) {}
    // Other named procedures of pages and subsystems ("ApplicoProceduraGuidata",
    // "EnableTaratura", "CheckRPMSignal", "TerminoAutomappatura", ...), with one argument.
    virtual void chiamo(const QString& /*procedura*/, int /*argomento*/ = 0) {}
    virtual void chiudoPagina(const QString& /*form*/, bool /*successiva*/) {}
    virtual void scaricoPagina(const QString& /*form*/) {}
    virtual void progresso(const QString& /*form*/, const QString& /*barra*/, int /*valore*/, int /*massimo*/) {}
    virtual void aggiornoSegnalazioneDiagnosi(const Bytes& /*dati*/) {}
    virtual void prendoDatiSensoriP1TGAS(int /*codice*/) {}

    // Lists of the RPM-signal page: entries' texts (empty: the list is missing).
    virtual QStringList vociLista(const QString& /*form*/, const QString& /*lista*/) const { return {}; }
    virtual void selezionoVoce(const QString& /*form*/, const QString& /*lista*/, int /*indice*/) {}
    virtual int opzioneScelta(const QString& /*form*/, const QString& /*opzioni*/) const { return 0; }

    // Live channels of the current sample (STATOALIM 22, STATOCOM 21, ...).
    virtual int larghezzaCanale(int canale) const;
    virtual QString formatoCanale(int /*canale*/) const { return QStringLiteral("#0"); }
    virtual std::optional<QString> valoreCanale(int /*canale*/, int /*campione*/ = 0) const { return std::nullopt; }
    virtual bool scrivoValoreCanale(int /*canale*/, const QString& /*testo*/, int /*campione*/ = 0) { return false; }
    virtual bool controlloCambioStato() const { return false; }
    virtual void visualizzoStatoCommutatore(const QString& /*form*/) {}
    virtual void mostroImmagineCommutatore(const QString& /*form*/, int /*immagine*/) {}
    // Status words 0..6 of the current sample (999: not carried) and of the previous one.
    virtual void scrivoParoleStato(const int* /*parole7*/) {}
    virtual int parolaStatoPrecedente(int /*i*/) const { return 999; }
    virtual void azzeroStatoMotorePrecedente() {}
    // Actuator test page: cylinder i on (green) or off (red).
    virtual void mostroCilindro(int /*i*/, bool /*acceso*/, bool /*c31*/) {}
    virtual void mostroIniettori(int /*numero*/, bool /*c31*/) {}
    virtual std::pair<int, int> limitiRitardo() const { return {3, 30}; }
    // Deformation page: a chart point (grafico 0 Grafico, 1 Grafico1; a y of
    // 1.79e308 hides the point), the operating-point cell of both maps.
    virtual void puntoGrafico(int /*grafico*/, int /*profilo*/, double /*x*/, double /*y*/) {}
    virtual void evidenzioCella(int /*colonna*/, int /*riga*/) {}
    virtual void mostroRitardo(int /*ritardo*/) {}
};

// The one installed; never null (a do-nothing default when none is).
PaginaParametri& Pagine();
void ImpostoPagine(PaginaParametri* pagine);

// Live channel numbers used here.
namespace canale {
inline constexpr int MAP = 1, GIRI = 6, TONINJB = 7, IX = 10, IY = 11, LAMBDAIN = 18, LAMBDAOUT = 19,
                     STATOCOM = 21, STATOALIM = 22;
}

// Page state the decoders read or set (owned by the pages that show it).
inline int SondaSelezionata = -1;  // deformation page
inline int SondaPaginaLambda = 0;  // lambda-probe page
inline double TempoGrafico = -1;   // deformation page's chart time, s
inline double CorrezioneInizialeAutomappatura = 0;
inline bool AvvioAutomappaturaGuidata = false;
inline double QDMinModello = 0, QDMinCorretto = 0;
inline int CorrezioniModello[2] = {0, 0}; // 0: ModiQD, 1: ModiM
inline int MantengoIniettori = 0;         // actuator test: 1 keeps the injector setting

} // namespace gasecu
