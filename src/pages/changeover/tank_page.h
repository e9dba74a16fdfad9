#pragma once
// The tank-level page Serbatoio: the empty and full sensor values, the five
// level thresholds, the sensor type and the default sets; every accepted
// change is written at once as a whole B6 block.
#include "link_services/recovery.h"
#include "params/ports.h"
#include "params/write_queue.h"

#include <QWidget>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace gasecu {

class Serbatoio : public QWidget, public PortaParametri, public RecuperoPagina {
public:
    explicit Serbatoio(QWidget* genitore = nullptr);

    QFrame* BoxSerbatoio;
    QLineEdit* Livello[7];
    QLineEdit *Zero, *Cento;
    QLabel* LabS[9];
    QLabel* LabS1[6];
    QPushButton* Acquisizione[2];
    QPushButton* Predefiniti[3];
    QPushButton* UniTar[2];
    QGroupBox* BoxSens;
    QRadioButton* SceltaSens[3];
    QLineEdit* DatoTempo;
    QLabel* LabSerb[1];
    QLabel* DuePunti[1];
    QPushButton* Esci;

    void clickAcquisizione(int i);
    void clickPredefiniti(int k);
    void clickUniTar(int k);
    void clickEsci();
    void sceltaSensore(int k);
    // The values within their rules; the first faulty one is marked and, unless
    // `avviso` is false, told.
    bool controlloDati(bool avviso = true);
    int modo() const { return modo_; }
    bool scritturaEseguita() const { return scritturaEseguita_; }

    // PortaParametri
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override { visualizzo(); }
    void scritturaFinita(int) override {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void visualizzo();
    void mostroSoglie();
    void mostroPredefinito();
    void lascioLivello(int i);
    void lascioTempo();
    // 3B B6 with the current values (0, after the checks) or those as read (1).
    void mando(Valori valori, int codice);
    void rosso(QWidget* campo, bool r);
    void marco(QWidget* campo, const char* perche);
    bool avvisando_ = false;
    bool muto_ = false; // a check that marks without telling

    int modo_ = 0;
    QString testoPrecedente_;
    int passoIniziale_ = 0;
    bool scritturaEseguita_ = false;
    bool impostando_ = false;
    QLabel* sfondo_;
};

} // namespace gasecu
