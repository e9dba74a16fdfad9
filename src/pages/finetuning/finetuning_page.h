#pragma once
// The fine-tuning page ModiLight: the gas model of block D0 with its two
// correction bars, the live engine values, the OBD fuel trims, the advanced
// panel, the idle calibration frame and the assisted refinement frame.
#include "link_services/recovery.h"
#include "live/live_blocks.h"
#include "live/views.h"
#include "obd/ports.h"
#include "pages/finetuning/idle_calibration.h"
#include "pages/finetuning/refinement.h"
#include "params/ports.h"
#include "platform/serial_port.h"

#include <QWidget>

#include <array>
#include <memory>

class QCustomPlot;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QCheckBox;

namespace gasecu {

class Timer;


class ModiLight : public QWidget,
                  public PortaParametri,
                  public VistaCorrettori,
                  public RecuperoPagina,
                  public VistaCommutatore,
                  public VistaTaraturaMinimo,
                  public PortaBlocchiVivi {
    Q_OBJECT
public:
    explicit ModiLight(QWidget* genitore = nullptr);
    ~ModiLight() override;

    QPushButton* Esci;
    QPushButton* Avanzate;
    QFrame* BoxMolt;
    std::array<QLabel*, 5> DatoTT2{};
    std::array<QProgressBar*, 2> BarraTT2{};
    std::array<QLabel*, 2> TT2Color{};
    std::array<QLabel*, 18> LabTT{};
    std::array<QLabel*, 6> DatoDC{};
    QLineEdit* DatoTOn;
    QPushButton* OKErr;
    std::array<QFrame*, 2> BoxTar{};
    QScrollBar* ModiQD;
    QScrollBar* ModiM;
    std::array<QLabel*, 4> LabB{};
    QPushButton* Aff_Minimo;
    QPushButton* Aff_Facile;
    std::array<QLabel*, 6> DatoM{};
    std::array<QLabel*, 6> Labdc{};
    std::array<QFrame*, 2> Correttori{};
    std::array<QLabel*, 4> LabCorr{};
    std::array<QLabel*, 4> DatoCorrettore{};
    std::array<QLabel*, 4> UMisC{};
    QLabel* Commutatore;
    QLabel* Segnalazione;
    QLabel* SegnalazioneStrategie;
    QCustomPlot* GraficoLambda;
    QCustomPlot* GRAFICOTON;

    // The idle calibration frame.
    QFrame* BoxMinimo;
    QPushButton* TastoStartM;
    QPushButton* TastoStopM;
    QPushButton* TastoChiudiM;
    QLabel* SegnalazioneMinimo;
    std::array<QLabel*, 8> Cilindro{};
    std::array<QLabel*, 8> LabCil{};
    std::array<QLabel*, 2> LabIniettori{};
    QLabel* DatoErrore;

    // The refinement frame.
    QFrame* BoxAffi;
    QPushButton* StartAcq;
    QPushButton* StopAcq;
    QPushButton* Chiudi;
    QPushButton* CancellaG;
    QLabel* lblL1;
    QLabel* lblV1;
    QLabel* lblL2;
    QLabel* lblV2;
    std::array<QLabel*, 2> Legenda{};
    QCheckBox* MAFPresente;
    QCustomPlot* GraficoAffinamento;
    QCustomPlot* GraficoLambdaAff;

    // Events.
    void esci();
    void avanzate();
    void okErr();
    void clickCommutatore();

    // PortaParametri
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override;
    void scritturaFinita(int codiceRichiesta) override;
    // VistaCorrettori: the entry sequence ends on the OBD replies.
    void abilito() override;
    void abilitoCorrettori() override;
    // RecuperoPagina
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;
    // VistaCommutatore
    void mostroImmagine(int indice) override;

    // VistaTaraturaMinimo
    void segnalazioneMinimo(const QString& chiave) override;
    void erroreMinimo(std::optional<double> percento, bool entro) override;
    void mostroModello() override;
    void statoTasti(bool stopOfferto) override;
    // PortaBlocchiVivi: blocks A8 and A9, then the changeover step
    Seguito bloccoVivo(std::uint8_t localId, const Bytes& risposta) override;
    // The idle calibration frame opened and closed.
    void aproMinimo();
    void chiudoMinimo();
    // The refinement frame's buttons and keys.
    void aproAffinamento();
    void startAcq();
    void stopAcq();
    void cancellaG();
    void chiudiAffinamento();
    void memorizzoPuntiBenzina();
    void ripristinoPuntiBenzina();
    // The gas points replotted through the current model; the petrol points from their file.
    void ridisegnoPuntiGas();
    void RidisegnoPuntiBenz();
    bool ridisegnoInAttesa() const;

    // The model's values in the panel and the bars on the corrections.
    void visualizzoModello();
    // The bars set from code: their change handlers write nothing meanwhile.
    void posizionoBarre(int qd, int m);
    // Seconds of the live charts' last point, -1 none.
    double tempoGraficiLive() const { return tempoGrafici_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void costruiscoPannelli();
    void costruiscoMinimo();
    void costruiscoAffinamento();
    void avvioLetture();
    void caricoDaFile();
    void fineIngresso(bool bloccoParametri);
    // Block A8 and A9 of the page.
    Seguito bloccoAcquisizione(const Bytes& r);
    void bloccoTemperature(const Bytes& r);
    void mostroStati();
    void puntoGraficiVivi();
    void cambioModiM(int v);
    void cambioModiQD(int v);
    void scrivoModello();
    void fuocoTONMin();
    void lasciatoTONMin();
    void richiestaRidisegno();
    bool consentoCalibrazioni() const;

    QLabel* sfondo_;
    bool barreAttive_ = true;
    bool impostoBarre_ = false;
    QString testoTONPrecedente_;
    double tempoGrafici_ = -1;
    double massimoGraficoAff_ = 1000;
    MotoreTaraturaMinimo minimo_{*this};
    void raccolgoPunto();
    void svuotoProfilo(int profilo);
    bool salvo(ListaPuntiAff& lista, const char* file);
    void erroreFile(const QString& errore);
    ListaPuntiAff puntiGas_, puntiBenzina_;
    bool acquisizione_ = false;
    double orologioLambda_ = -1;
    IstantaneaAff istantanea_;
    std::unique_ptr<Timer> ridisegno_;
};

// Registers the page.
void RegistroPaginaModiLight();

} // namespace gasecu
