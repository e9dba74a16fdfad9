#pragma once
// The fault-code page without its widgets: load, the request chains under codes
// 700 to 704 and 900/901, the buttons, the grid selection, the reply handlers of
// 58, 57 and 54, and the exit. The page implements VistaErrori and hands its
// events to ControlloDiagnostica; the handlers reach the page only while it is open.
#include "diagnostics/fault_report.h"
#include "link/request.h"
#include "link/request_codes.h"
#include "link_services/recovery.h"
#include "platform/serial_port.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace gasecu {

inline constexpr int CodicePaginaDiagnostica = 31;

namespace codice_diagnostica {
inline constexpr int Lettura = 700;        // 21 C5, then 18 00 FF 00
inline constexpr int Contesto = 701;       // 17 of one code, shown
inline constexpr int Cancellazione = 702;  // 14 FF 00
inline constexpr int ContestoReport = 703; // 17 of one code, in the report
inline constexpr int Blocco = 704;         // 18 and 14 of the diagnosis lock
inline constexpr int Seme = codicecollegamento::UpLoad;                 // 27 01 of the diagnosis lock
inline constexpr int Chiave = codicecollegamento::ChiaveBloccoDiagnosi; // 27 02
} // namespace codice_diagnostica

enum class ControlloErrori { Griglia, Rileggi, MemErrori, Cancella, Esci, Calibrazione, BloccoDiagnosi, EsportaCSV };

struct RigaErrore {
    QString codice, nome, tipo, stato;
    std::uint32_t sfondoStato = 0xFFFFFF; // 0x00BBGGRR
    std::uint32_t testoStato = 0x000000;
};

// What the handlers and buttons change on the page.
class VistaErrori {
public:
    virtual ~VistaErrori() = default;
    virtual void abilitoPagina(bool abilitata) = 0;
    virtual void abilitoControllo(ControlloErrori c, bool abilitato) = 0;
    virtual void mostroControllo(ControlloErrori c, bool visibile) = 0;
    // The grid back to its header row; a row at its end.
    virtual void svuotoGriglia() = 0;
    virtual void aggiungoRiga(const RigaErrore& riga) = 0;
    // The current cell and the selection become row riga, column 0.
    virtual void selezionoRiga(int riga) = 0;
    virtual void focoGriglia() = 0;
    virtual void scrivoNumeroErrori(const QString& testo) = 0;
    virtual void scrivoContesto(const QString& testo) = 0;  // ContestoAss
    virtual void scrivoGuida(const QString& testo) = 0;     // GuidaDiagnosi
    virtual void scrivoSegnalazione1(const QString& testo) = 0;
    // The calibration frames hidden and disabled.
    virtual void chiudoRiquadriCalibrazione() = 0;
    // The page goes: the home page comes back and, when salvaMappa, the
    // save-map page opens over it (the home page disabled).
    virtual void chiudo(bool salvaMappa) = 0;
};

class ControlloDiagnostica : public RecuperoPagina {
public:
    // Load and exit of the page.
    void apro(VistaErrori& vista);
    void esco();
    bool aperta() const { return vista_ != nullptr; }

    // Events of the page.
    void rileggo();                 // Rileggi
    void report();                  // MemErrori
    void cancello();                // Cancella, after a Yes
    void bloccoDiagnosi();          // cmdBloccoDiagnosi
    void esportoCSV();              // cmdExportCSV
    void cambioCella(int riga);     // RowColChange of the grid, with the current row
    void focoGriglia(int riga);     // GotFocus of the grid
    void tasto(int codice, bool modificatori); // KeyDown: Escape leaves
    // The calibration panel opens over the page (the rest of the page locked)
    // and closes back to it, reading the fault codes again.
    void aproCalibrazione();
    void chiudoCalibrazione();

    // Reply handlers (data from the service id on): what follows for the request.
    Seguito rispostaLista(const Bytes& dati);
    Seguito rispostaContesto(const Bytes& dati);
    Seguito rispostaCancellazione(const Bytes& dati);

    // The link's page recovery.
    void abilito(bool abilitata) override;
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;

    // State the other parts of the page read.
    int versioneSoftware() const { return versioneSoftware_; }
    bool tabellaValida() const { return tabellaValida_; }
    // The calibration was loaded from the map image and may be edited.
    bool calibrazioneCaricata() const { return calibrazioneCaricata_; }
    bool modoReport() const { return modoReport_; }
    const std::vector<RigaErrore>& righe() const { return righe_; }
    QString numeroErrori() const { return numeroErrori_; }

    // Start-up and test reset.
    void azzero();

private:
    void abilitoControllo(ControlloErrori c, bool a);
    void svuotoGriglia();
    Seguito fineCatena(bool pagina = true);
    Seguito chiedoContesto(int indice, int codice, int timeoutMs);
    Seguito fineBlocco();
    void abilitoBlocco();
    bool calibrazioneAbilitata() const;
    QString testoFineReport() const;
    void erroreReport();
    void chiudoReport();
    void reportInterrotto();

    VistaErrori* vista_ = nullptr;
    int versioneSoftware_ = 0;
    bool tabellaValida_ = false;
    bool calibrazioneCaricata_ = false;
    bool cancellaAbilitata_ = false;
    bool cancellaPrimaDellaCalibrazione_ = false;
    bool modoReport_ = false;
    int indiceReport_ = 0;
    ReportErrori report_;
    bool selezioneInCorso_ = false;
    bool grigliaAbilitata_ = true;
    bool esciAbilitato_ = true;
    // The grid takes the keys when the read ends; not after the calibration
    // panel, whose keys go back to Calibrate.
    bool fuocoAllaGriglia_ = true;
    std::vector<RigaErrore> righe_;
    QString numeroErrori_;
};

// The one page controller.
ControlloDiagnostica& Diagnostica();

// Reply handlers as the dispatcher calls them.
Seguito GestiscoRispostaLetturaErrori(const Bytes& dati);
Seguito InterpretoContestoErrore(const Bytes& dati);
Seguito InterpretoCancellazioneErrori(const Bytes& dati);
// Registers the three with the link's reply registry. Idempotent.
void RegistroGestoriErrori();

} // namespace gasecu
