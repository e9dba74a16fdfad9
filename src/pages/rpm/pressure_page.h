#pragma once
// The two-point sensor calibration pages T_MAP and T_PressBenz: one page built
// from its sensor's description; the two differ in data only.
#include "link_services/recovery.h"
#include "live/live_blocks.h"
#include "pages/rpm/sensor_calibration.h"
#include "params/ports.h"
#include "platform/serial_port.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace gasecu {

class CasellaNumerica;

class PaginaTaraturaSensore : public QWidget, public PortaParametri, public RecuperoPagina, public PortaBlocchiVivi {
    Q_OBJECT
public:
    PaginaTaraturaSensore(Sensore sensore, QWidget* genitore);

    QFrame* BoxMinimo;
    QFrame* BoxSpento;
    QLabel* DatoEl[2];
    CasellaNumerica* DatoFis[2];
    QPushButton* Acquisisci[2];
    QLabel* Segnalazione_Minimo;
    QLabel* Segnalazione_Spento;
    QLabel* Segnalazione;
    QLabel* Titolo = nullptr; // which calibration this is, also without a window title
    QLabel* LabTar;   // LabTarMAP(0) / LabTarPBenz(0)
    QLabel* DatiTar;  // DatiTarMAP(0) / DatiTarPressBenz(0)
    QLabel* Lab[4];   // LabMAP / LabPBenz
    QLabel* Mis[4];
    QLabel* Legenda[2];
    QPushButton* Esci;
    QPushButton* EsciTar;
    QPushButton* AvantiTar;
    QPushButton* IndietroTar;

    Sensore sensore() const { return s_; }
    void esci();
    void avanti();
    void indietro();
    void esciGuidata();
    void acquisisco(int punto);
    void VisualizzoTaratura();
    bool ControlloDati();
    // Live block 61 C7.
    void bloccoTaratura(const Bytes& risposta);

    // PortaParametri
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override;
    void scritturaFinita(int) override {}
    // the points go to the ECU as one calibration on the way out
    ScritturaModifiche scritturaModifiche() const override { return ScritturaModifiche::AllUscita; }
    // RecuperoPagina
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;
    // PortaBlocchiVivi: block C7
    Seguito bloccoVivo(std::uint8_t localId, const Bytes& risposta) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QString testo(const QString& chiave) const;
    QString formatoFisico() const;
    void segnoPunto(QLabel* punto, bool rosso);
    void lascioFisico(int punto);
    QLabel* messaggioPunto(int punto) const { return punto == 0 ? Segnalazione_Minimo : Segnalazione_Spento; }
    void ridoUso();

    Sensore s_;
    QString sezione_;
    QLabel* sfondo_;
    int passoIngresso_ = 0;
    int tipoComOBD_ = 0;
    int statoAlimentazione_ = 0;
    bool aperta_ = false; // its first read is in
};

class T_MAP : public PaginaTaraturaSensore {
    Q_OBJECT
public:
    explicit T_MAP(QWidget* genitore = nullptr) : PaginaTaraturaSensore(Sensore::MAP, genitore) {}
};

class T_PressBenz : public PaginaTaraturaSensore {
    Q_OBJECT
public:
    explicit T_PressBenz(QWidget* genitore = nullptr) : PaginaTaraturaSensore(Sensore::PressBenz, genitore) {}
};

// Registers both pages and their live block.
void RegistroPagineTaraturaSensori();

} // namespace gasecu
