#pragma once
// The VSR strategy page: the strategy's switches, thresholds, axes and
// petrol-share table, its live block and the changeover switch.
#include "link/services/recovery.h"
#include "live/views.h"
#include "params/ports.h"
#include "platform/serial_port.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace gasecu {

class PagVSR : public QWidget,
               public PortaParametri,
               public PortaStatoCommutatore,
               public VistaCommutatore,
               public RecuperoPagina {
    Q_OBJECT
public:
    explicit PagVSR(QWidget* genitore = nullptr);

    QFrame* BoxVSR;
    QCheckBox* AttivaVSR;
    QCheckBox* chkVSRTonFisso;
    QCheckBox* chkSmoothOff;
    QCheckBox* chkCompGas;
    QLineEdit* DatoVSR[3];
    QLabel* LabVSR[11];
    QTableWidget* VettoreGiri;
    QTableWidget* VettoreMAP;
    QTableWidget* TabPercPetrol;
    QFrame* BoxVSRSempl;
    QLineEdit* DatoVSRSempl[4];
    QLabel* DatoVisVSR[12];
    QLabel* LabDatoVSR[12];
    QLabel* Commutatore;
    QPushButton* cmdEraseQBVSR;
    QPushButton* Esci;

    // Fills the controls from the parameter image.
    void visualizzoParametri();
    // The D3 values (and the table) within their limits; the first faulty field is marked.
    bool controlloDati(bool d3, bool tabella);
    void clickOpzione(QCheckBox* box, int bit);
    void clickCommutatore();
    void esci();
    // One live block 61 AA while the page is open.
    void bloccoVivo(const Bytes& r);

    // PortaParametri
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override { visualizzoParametri(); }
    void scritturaFinita(int) override {}
    void visualizzoStatoCommutatore() override;
    void mostroImmagine(int indice) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostroTabella();
    // Paints the ECU's working cell of the table red, the previous one plain again.
    void evidenzioCellaLavoro();
    void abilitoStrategia(bool attiva);
    void lascioCampo(int i);

    double valoreIniziale_ = 0;
    bool impostando_ = false;
};

// The reply 61 AA: given to the VSR page while it is open; otherwise it only
// lets the next request go.
void DecodificoDatiVSR(const Bytes& r);

// Registers the VSR page and its live-block handler.
void RegistroPaginaPagVSR();

} // namespace gasecu
