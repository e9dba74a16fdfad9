#pragma once
// The changeover page Commutazione: the 26 rows of block C3 and, on VSR-capable
// ECUs, the gas-shortage compensation of block D3; every accepted edit is
// written at once, and leaving keeps the changes in the map image or writes
// back the values read at entry.
#include "link_services/recovery.h"
#include "live/views.h"
#include "pages/changeover/changeover_table.h"
#include "params/ports.h"
#include "params/write_queue.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace gasecu {

namespace commutazione {
class ImmagineCliccabile;
}

class Commutazione : public QWidget,
                     public PortaParametri,
                     public PortaStatoCommutatore,
                     public VistaCommutatore,
                     public RecuperoPagina {
public:
    explicit Commutazione(QWidget* genitore = nullptr);

    QGroupBox* BoxCom[3];
    QGroupBox* BoxMacchina[2];
    QGroupBox *BoxBG, *BoxRicomm, *BoxCommPotenza, *fraCompensazione, *BoxSvpBG, *BoxSvpGB;
    QLineEdit* DatoComm[RigheCommutazione];
    QLabel* LabComm[29];
    QLabel* MisComm[25];
    QLabel* MisGiriPotenza = nullptr; // the unit of the high-power return's minimum engine speed
    QSlider *sldTempoBG, *sldPercBG, *sldTempoGB, *sldPercGB;
    QLabel* EstremiSlider[8]; // lblSvpMin/MaxTmp/PercBG/GB
    QCheckBox *chkLedRedMezzoLitro, *chkLedRedSempre, *chkCompGas;
    QLineEdit* DatoVSR[1];
    QPushButton *Esci, *Avanzate, *TastoOKR, *TastoAnnullaR;
    commutazione::ImmagineCliccabile* Commutatore;

    // The user's events.
    void clickEsci();
    void clickAvanzate();
    void clickOK();
    void clickAnnulla();
    void clickCommutatore();

    // Validation; mostra may switch views to bring the faulty field into sight.
    bool controlloDati(bool mostra);
    // Mode 0 against the last-sent copies, 1 against the values as read.
    bool controlloModifiche(int modo) const;
    bool avanzata() const { return avanzata_; }

    // PortaParametri
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override;
    void scritturaFinita(int) override {}
    // PortaStatoCommutatore
    void visualizzoStatoCommutatore() override;
    // VistaCommutatore
    void mostroImmagine(int indice) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void visualizzo(bool conScrittura);
    void visualizzoAvanzate(bool avanzata);
    void regolaSovrapposizione();
    void lascioCampo(int riga);
    void lascioCompensazione();
    // The box with the keys, typed into and not yet entered, taken into the
    // table now, not written: the exit's answer decides what goes to the ECU.
    void entroCampoInCorso();
    bool scrivoIlNonScritto(int codice);
    void slider(int riga, int valore);
    void led(int bit, bool spuntata);
    void compensazione(bool spuntata);
    void scrivo(int codice, Valori valori);
    bool righeInVistaAvanzata(int riga) const;
    QSlider* sliderDi(int riga) const;
    void rosso(QLineEdit* campo, bool r);
    void rifiutoOK(QLineEdit* campo, const QString& perche);
    void avviso(const QString& perche);
    // The refusal of the last check told, the keys on the box it marked.
    void avvisoRifiuto();

    bool vsr_ = false;
    bool avanzata_ = false;
    bool uscitaInCorso_ = false;
    bool soloValore_ = false; // a box left takes its value into the table and writes nothing
    bool impostando_ = false;
    bool avvisando_ = false;
    QString rifiuto_; // why the last check refused, for the box just left
    QLineEdit* marcato_ = nullptr; // the box that refusal names
    QLabel* sfondo_;
};

} // namespace gasecu
