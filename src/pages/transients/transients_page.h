#pragma once
// The transients and releases page TranRil: return to petrol (C9), cold start
// (D7), transients (D8), open loop (DB) and spark advance (D1, D2, B5 rows).
#include "link_services/recovery.h"
#include "live/live_blocks.h"
#include "live/views.h"
#include "obd/ports.h"
#include "platform/serial_port.h"
#include "params/ports.h"

#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QTableWidget;
class QCustomPlot;

namespace gasecu {

struct Parametro;
class GraficoOpenLoop;

class TranRil : public QWidget,
                public PortaParametri,
                public RecuperoPagina,
                public VistaTransitori,
                public VistaCommutatore,
                public PortaBlocchiVivi {
    Q_OBJECT
public:
    explicit TranRil(QWidget* genitore = nullptr);
    ~TranRil() override;

    QTabWidget* Cartelle = nullptr;
    // Tab 0: return to petrol.
    QGroupBox* BoxRM = nullptr;
    QGroupBox* BOXMC = nullptr;
    QGroupBox* BoxSmag = nullptr;
    QFrame* AltroCO = nullptr;
    QLineEdit* DatoRComm[8] = {};
    QLabel* LabComm[8] = {};
    QLineEdit* DatoRC[2] = {};
    QSlider* X_Film_Tipin_CO = nullptr;
    QSlider* Tau_Film_Tipin_CO = nullptr;
    QPushButton* AvanzateCO = nullptr;
    QPushButton* AnnullaAltroCo = nullptr;
    // Tab 1: cold start.
    QLineEdit* DatoFreddo[3] = {};
    QLabel* LabFreddo[3] = {};
    QLineEdit* DatoF[2] = {};
    QLabel* LabDatiFreddo[2] = {};
    QSlider* X_Film_TipIN = nullptr;
    QSlider* X_Film_TipOUT = nullptr;
    // Tab 2: transients.
    QLineEdit* DatoTR[7] = {};
    QLabel* LabDatoTR[7] = {};
    QSlider* X_Film_MAP_Tra = nullptr;
    QSlider* Tau_Film_MAP_Tra = nullptr;
    QSlider* X_Film_MAP_Ril = nullptr;
    QSlider* Tau_Film_MAP_Ril = nullptr;
    QSlider* PercWinDP = nullptr;
    QSlider* DelayGasInj = nullptr;
    QFrame* TransAltro = nullptr;
    QPushButton* AvanzateTra = nullptr;
    QPushButton* AnnullaAltro = nullptr;
    // Tab 3: open loop.
    QCheckBox* AbilStrOL = nullptr;
    QCheckBox* AbilTAria = nullptr;
    QLabel* SegnalaTAria = nullptr;
    QTableWidget* ParamOL = nullptr;
    QLineEdit* DatoOL[1] = {};
    QLabel* LabOL[3] = {};
    QPushButton* VisParametri = nullptr;
    QPushButton* HideParametri = nullptr;
    GraficoOpenLoop* GraficoLambda = nullptr;
    QPushButton* CancellaGraf = nullptr;
    // The edit box floated over the open-loop cell being edited (CellaOL).
    QLineEdit* ParametroOL = nullptr;
    int CellaOL[2] = {-1, -1};
    // RVM: the lowest MAP of the samples drawn on the open-loop chart.
    QCheckBox* chkMapMinOL = nullptr;
    QLineEdit* txtMapMinOl = nullptr;
    QLabel* lblMapMinOL = nullptr;
    // The open-loop steps: +1, +5, -1, -5 on the selected cells.
    QPushButton* AddPerc[4] = {};
    static constexpr int PassiOL[4] = {1, 5, -1, -5};
    // Tab 4: spark advance.
    QGroupBox* VarInterno = nullptr;
    QLineEdit* DatoAnticipi[2] = {};
    QLabel* LabAnticipi[2] = {};
    QCheckBox* AttivaVar = nullptr;
    QCheckBox* TipoMappa = nullptr;
    QTableWidget* VettoreGiri = nullptr;
    QTableWidget* VettoreMAP = nullptr;
    QTableWidget* TabAnticipi = nullptr;
    // The edit box floated over the advance-map cell being edited.
    QLineEdit* ModifAnt = nullptr;
    int CellaInModifica[2] = {-1, -1};
    // The boxes over the breakpoint being edited: engine speed, MAP (-1 none).
    QLineEdit* ModifGiri = nullptr;
    QLineEdit* ModifMAP = nullptr;
    int PuntoInModifica[2] = {-1, -1};
    // Buttons.
    QPushButton* Esci = nullptr;
    QPushButton* SalvaConf = nullptr;
    QPushButton* Ripristina = nullptr;
    QLabel* Segnalazione1 = nullptr;
    // The live values of the page's block, on the tabs that use them.
    QLabel* DatoA5[22] = {};
    QLabel* DatoM[2];    // petrol and gas injection times
    QLabel* TempH2O[2] = {};
    QLabel* DatoSmagr = nullptr;
    QLabel* Cilindro[8]; // one per injector: green driven, red not
    QLabel* LabCil[8] = {};
    QLabel* CmdVariatore = nullptr;
    QLabel* FrecciaOL;   // under the open-loop column of the engine speed
    QLabel* Commutatore = nullptr;
    QCustomPlot* Grafico = nullptr; // lambda 1 against time
    QLabel* SegnaLambda;     // over it: probe 1 not fitted
    QCustomPlot* GraficoTON; // petrol and gas injection times against time

    // The page's procedures.
    void esci();
    void VisualizzoParametriTranRil();
    bool ControlloDatiRitorno();
    bool ControlloDatiFreddo();
    bool ControlloDatiTransitori();
    bool ControlloDatiOL();
    bool ControlloDatiAnticipi(bool d1, bool d2, bool mappa);
    void SalvaCondizione(int scheda);
    void RipristinaCondizione(int scheda);

    // PortaParametri
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override;
    void scritturaFinita(int) override {}

    // RecuperoPagina
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;

    // VistaTransitori
    void ariaDaOBD(int stato, bool controlliAbilitati) override;
    // VistaCommutatore
    void mostroImmagine(int indice) override;

    // PortaBlocchiVivi: the page's live block (61 A3)
    Seguito bloccoVivo(std::uint8_t localId, const Bytes& risposta) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The charts' row ends left of the edition's mark where lambda 1's chart reaches over it.
    void graficiFuoriMarchio();
    void costruiscoRitorno(QWidget* scheda);
    void costruiscoFreddo(QWidget* scheda);
    void costruiscoTransitori(QWidget* scheda);
    void costruiscoOpenLoop(QWidget* scheda);
    void costruiscoAnticipi(QWidget* scheda);
    QSlider* cursore(QWidget* genitore, const char* nome, int minimo, int massimo, int passo, int pagina);
    QLineEdit* casella(QWidget* genitore, const QString& nome, QLineEdit** traccia = nullptr);

    // Text boxes: the value at focus and what their focus-out does.
    void fuoriCasella(QLineEdit* c, Qt::FocusReason perche);
    // The record a box shows, where it has one of its own (not a slider's).
    const Parametro* parametroDi(const QLineEdit* c) const;
    void dentroCasella(QLineEdit* c);
    bool tastoCasella(QLineEdit* c, QKeyEvent* e);

    // Slider changes (the position set by the user or by the display).
    void cambioCursore(QSlider* s);
    void impostoCursore(QSlider* s, int posizione);
    void mostroPercentualiFreddo();
    void costruiscoVivi(QWidget* const* schede, QBoxLayout* principale);
    void mostroCursoreAnticipi(int primaRiga, int ultimaRiga, int primaColonna, int ultimaColonna);
    void mostroMotiviSonda(bool sonda1);
    void mostroFrecciaOL(double giri);
    void puntoTempo(QCustomPlot* g, int traccia, double t, double y);
    void passoOL(int passo);
    void clickCommutatore();
    // The open-loop grid's edit box.
    void costruiscoParametroOL();
    void aproParametroOL(int riga, int colonna);
    std::pair<int, int> colonneSelezioneOL() const;
    void ModificoParametriOL();
    void fuoriParametroOL();
    void TolgoSelezioneCelle();
    void chiudoParametroOL();
    bool filtroParametroOL(QEvent* e);
    // The advance map's edit box.
    void costruiscoModifAnt();
    void aproModifAnt(int riga, int colonna);
    void ModificoParametriAnticipi();
    void fuoriModifAnt();
    bool filtroModifAnt(QEvent* e);
    // The axis boxes: 0 engine speed, 1 MAP.
    void costruiscoModificaAssi();
    void aproModificaAsse(int asse, int indice);
    void ModificoParametriAsse(int asse);
    void fuoriModificaAsse(int asse);
    bool filtroModificaAsse(int asse, QEvent* e);

    void apriAltroCO(bool apri);
    void apriAltroTra(bool apri);
    void mostroGrigliaOL();
    void mostroAnticipi();
    void attivaVar();
    void cellaModificata(QTableWidget* g, int riga, int colonna);

    bool controlloCasella(QLineEdit* c, const Parametro& p, int scheda);
    void segnaloErrore(QWidget* w, int scheda);
    bool uscitaAnticipi() const;

    double valoreAlFuoco_ = 0;
    QString testoAlFuoco_; // what the box showed when it took the keys: a refused text gives it back
    bool mostrando_ = false;
    bool chiusa_ = false;
    // The Advanced panels the fitter opened (tab 0, 2, 3): Escape closes those
    // first; one the edition shows from the start is part of the page.
    bool apertoAMano_[4] = {};
    bool avvisando_ = false; // a refusal's message is on screen
    bool uscendo_ = false;   // the exit question is open, or No is giving back the entry values
    int statoAria_ = 0;
    QBoxLayout* rigaGrafici_ = nullptr; // the two charts and the switch between them
};

// Registers the page.
void RegistroPaginaTranRil();

} // namespace gasecu
