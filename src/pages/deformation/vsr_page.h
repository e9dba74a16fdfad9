#pragma once
// The VSR strategy page: the strategy's switches, thresholds, axes and
// petrol-share table, its live block and the changeover switch.
#include "link/request.h"
#include "link_services/recovery.h"
#include "live/live_blocks.h"
#include "live/views.h"
#include "params/ports.h"
#include "platform/serial_port.h"

#include <QWidget>

class QCheckBox;
class QCustomPlot;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace gasecu {
struct Parametro;
}

namespace gasecu {

class PagVSR : public QWidget,
               public PortaParametri,
               public PortaStatoCommutatore,
               public VistaCommutatore,
               public RecuperoPagina,
               public PortaBlocchiVivi {
    Q_OBJECT
public:
    explicit PagVSR(QWidget* genitore = nullptr);

    QFrame* BoxVSR = nullptr;
    QCheckBox* AttivaVSR = nullptr;
    QCheckBox* chkVSRTonFisso = nullptr;
    QCheckBox* chkSmoothOff = nullptr;
    QCheckBox* chkCompGas = nullptr;
    QLineEdit* DatoVSR[3] = {};
    QLabel* LabVSR[11] = {};
    QTableWidget* VettoreGiri = nullptr;
    QTableWidget* VettoreMAP = nullptr;
    QTableWidget* TabPercPetrol = nullptr;
    QLabel* LabA[2] = {};
    // The floating edit boxes of the table and of the two axes.
    QLineEdit* ModifVSR = nullptr;
    QLineEdit* ModifGiri = nullptr;
    QLineEdit* ModifMAP = nullptr;
    QFrame* BoxVSRSempl = nullptr;
    QLineEdit* DatoVSRSempl[4] = {};
    QLabel* DatoVisVSR[12] = {};
    QLabel* LabDatoVSR[12] = {};
    QLabel* MisVSR;          // unit of the minimum TON
    QLabel* MisDatoVSR[16]{}; // units: live values 0..9, DCInjGMax (10), petrol added (11), simplified fields (12..15); none where there is no unit
    QWidget* AccantoMisDatoVSR[16]{}; // the box each unit follows
    QLabel* Cilindro[8]; // injector lamps
    QLabel* LabCil[8] = {};
    QLabel* LabInj = nullptr;
    QLabel* Commutatore = nullptr;
    QPushButton* cmdEraseQBVSR = nullptr;
    QLabel* Segnalazione; // outcome of the erase
    QCustomPlot* GraficoLambda = nullptr;
    QCustomPlot* GraficoDC = nullptr;
    QPushButton* Esci = nullptr;

    // The table range being edited: anchor cell and far corner; -1 none.
    struct Selezione {
        int riga = -1, colonna = -1, rigaFine = -1, colonnaFine = -1;
    };
    Selezione SelezioneTabella;
    int ColonnaGiri = -1; // RPM point being edited
    int RigaMAP = -1;     // MAP point being edited

    // Fills the controls from the parameter image.
    void visualizzoParametri();
    // The D3 values (and the table) within their limits; the first faulty field is marked.
    bool controlloDati(bool d3, bool tabella);
    void clickOpzione(QCheckBox* box, int bit);
    void clickCommutatore();
    void esci();
    // Erase of the petrol quantities the ECU learned for the strategy (asks first).
    void cancelloQuantita();

    // Table and axes: entering a grid opens its edit box over the current cell.
    void entroTabella();
    void entroAsse(QTableWidget* asse);
    // Enter in the boxes: the typed value goes to the range, resp. the point.
    void ModificoParametriVSR();
    // Leaving a box closes it; an axis point changed is then written with D3.
    void lascioModifVSR();
    void lascioModifAsse(QLineEdit* box);
    // Enter in a simplified field: both axes and the table rebuilt from the
    // four values and written (D3, then the four rows). False, with the
    // faulty fields red, when a value is out of range or gives no rising axes.
    bool ImpostoVSRSemplificato();
    // PortaBlocchiVivi: one live block 61 AA while the page is open (its
    // reply handler takes the changeover step).
    Seguito bloccoVivo(std::uint8_t localId, const Bytes& r) override;

    // PortaParametri
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override { visualizzoParametri(); }
    void scritturaFinita(int codice) override;
    void visualizzoStatoCommutatore() override;
    void mostroImmagine(int indice) override;
    // RecuperoPagina
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostroTabella();
    // Paints the ECU's working cell of the table red, the previous one plain again.
    void evidenzioCellaLavoro();
    void mostroIniettori();
    void abilitoStrategia(bool attiva);
    void lascioCampo(int i);
    void lascioCampoSemplificato(int i);
    bool controlloSemplificato();
    void fuoriIntervallo(const QString& valore, const Parametro& p, double massimo);
    // A box's value out of its range: marked red and told, the keys on it.
    void rifiutoIntervallo(QLineEdit* campo, const Parametro& p, double massimo);
    // A box left holding no number: what it held comes back, with the reason.
    void rifiutoNonNumero(QLineEdit* campo, const Parametro& p);
    void modificoAsse(bool giri);
    void puntoGrafico(QCustomPlot* g, int profilo, double y);
    void mostroSondeUsate();
    // The box's grid goes on to the cell so many rows and columns further
    // (an arrow), its box opened there as a click there opens it.
    void spostoCella(QLineEdit* box, int righeDopo, int colonneDopo);
    // The control Tab (or Shift+Tab) reaches from a grid, its edit boxes left out.
    QWidget* fermataAccanto(QWidget* griglia, bool avanti) const;

    double tempoGrafico_ = -1; // the charts' time, s; -1: the next block starts it at 0
    int sondeMostrate_ = -1; // the probes the lambda chart was last set up for
    bool impostando_ = false;
    bool chiudendoBox_ = false; // a box being closed hands the focus on: no box opens then
    bool cancellazione_ = false; // the erase is in flight
    bool aMano_ = false; // a cell or an axis point set by hand since the page opened or was last rebuilt
};

// The reply 61 AA: given to the VSR page while it is open; otherwise it only
// lets the next request go.
Seguito DecodificoDatiVSR(const Bytes& r);

// Registers the VSR page and its live-block handler.
void RegistroPaginaPagVSR();

} // namespace gasecu
