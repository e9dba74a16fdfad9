#pragma once
// The carburation calibration page T_TPS: the gas model's parameters, the
// three settings of the automatic mapping, and the mapping itself (its step
// machine runs once per live block, automapping.cpp).
#include "link_services/recovery.h"
#include "live/live_blocks.h"
#include "obd/ports.h"
#include "pages/carburation/automapping_log.h"
#include "pages/carburation/tps_continuations.h"
#include "params/ports.h"
#include "params/write_queue.h"
#include "platform/serial_port.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <vector>

class QCustomPlot;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;

namespace gasecu {

// The automatic mapping's state between passes.
struct StatoAutomappatura {
    // Request codes of the mapping.
    static constexpr int Offset = codicetps::Offset, Scrittura = codicetps::Scrittura, Riarmo = codicetps::Riarmo,
                         Ripristino = codicetps::Ripristino, StatoOBD = codicetps::StatoOBD,
                         Modello = codicetps::Modello;
    double inizioPasso = -1, inizioAvviso = -1, inizioFase = -1, inizioTolleranza = -1;
    double sogliaMAPBassa = -1, sogliaMAPAlta = -1, sogliaTempoBassa = -1, sogliaTempoAlta = -1;
    int contoPicchiMAP = 0, contoPicchiTempo = 0;
    std::array<double, 3> picchiMAP{}, picchiTempo{};
    double correzionePressione = 1;
    double tempoGasPicco = 0;
    // Reference window: sums, then means.
    double mappaRif = 0, contoMappaRif = 0, tempoRif = 0, contoTempoRif = 0;
    double pendenza = 0;
    double sommaModello = 0, sommaErrore = 0, contoErrore = 0, sommaFase = 0, contoFase = 0;
    bool timeoutFase = false;
    int indicePosizione = 0;
    std::array<bool, 5> timeoutPosizione{};
    // Values when the mapping started (M and Q: of the first estimate once made).
    double copiaM = 0, copiaQ = 0, copiaTOnMinGas = 0, copiaTOnMinCutOff = 0;
    RigheAutomappatura righe;
};

class T_TPS : public QWidget,
              public PortaParametri,
              public RecuperoPagina,
              public VistaAutomappatura,
              public PortaBlocchiVivi {
    Q_OBJECT
public:
    explicit T_TPS(QWidget* genitore = nullptr);
    ~T_TPS() override;

    QFrame* BoxCal;
    QCustomPlot* GraficoTPS;
    QFrame* BoxIniettori;
    std::array<QFrame*, 8> Cilindro{};
    std::array<QLabel*, 8> LabCil{};
    QFrame* Boxdebug;
    std::array<QLabel*, 10> DatoDebug{};
    QFrame* Box3A;
    QLabel* Lab3Accelerate;
    QFrame* TreAccelerate;
    QPushButton* Avanzate;
    QPushButton* IniTarTPS;
    QPushButton* OkProseguo;
    QPushButton* AnnullaTPS;
    QLabel* Msg_TPS;
    QLabel* Informo;
    QFrame* BoxMolt;
    std::array<QLineEdit*, 3> DatoCal{};
    std::array<QLabel*, 4> DatoCalMappa{};
    QLabel* DatoCalMAP;
    QLabel* DatoCalTON;
    QScrollBar* ErrMax;
    QScrollBar* CorrezIniziale;
    QScrollBar* PercErr;
    QLabel* DatoErrMax;
    QLabel* PortataIni;
    QLabel* LabPerc;
    QPushButton* OKErr;
    QPushButton* AnnullaErr;
    // Live conditions for gas: pressure difference, changeover, mapping state,
    // gas temperature, feed state; time since ignition and water temperature.
    std::array<QLabel*, 5> DatoTT2{};
    std::array<QProgressBar*, 2> BarraTT2{};
    std::array<QLabel*, 2> TT2Color{};
    QFrame* BoxMAP;
    QLabel* SegnalazioneMAP;
    QPushButton* TastoOKMAP;
    QPushButton* TastoAnnullaMAP;
    std::array<QLabel*, 7> DatiTPS{};
    std::array<QLabel*, 8> LabDati{};
    std::array<QLabel*, 2> MisAuto{};
    QPushButton* Esci;
    QPushButton* EsciTar;
    QPushButton* AvantiTar;
    QPushButton* IndietroTar;

    // Settings of the mapping (percent).
    double ErroreMassimo = 5;
    double CorrezioneIniziale = 0;
    double PercentualeErrore = 0;
    // The chart's time, s (-1: the next live block starts it at 0).
    double TempoGrafico = -1;

    // The buttons' events.
    void esci();
    void esciGuidata();
    void avanti();
    void indietro();
    void avanzate();
    void okErr();
    void annullaErr();
    void iniTarTPS();
    void okProseguo();
    void tastoOKMAP();

    // The mapping (automapping.cpp).
    void AvvioAutomappatura();
    void EseguoAutomappatura();
    void TerminoAutomappatura(bool ripristino);
    const StatoAutomappatura& statoAutomappatura() const { return am_; }

    // The page's parameters shown; the injector shapes placed.
    void VisualizzoParametriTPS();
    void VisualizzoIniettoriTPS(bool mostra);
    // -Q / M as "#0.000", dashes when M is 0.
    static QString FormattoRapportoOffsetGuadagno();

    // PortaParametri
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override;
    void scritturaFinita(int codiceRichiesta) override;

    // RecuperoPagina
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;

    // VistaAutomappatura (the OBD step of the mapping)
    void abilito() override;
    void fineFaseOBD() override;

    // PortaBlocchiVivi: blocks A8 and A9
    FineBlocco bloccoVivo(std::uint8_t localId, const Bytes& risposta) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void costruiscoControlli();
    void InizializzoGraficoTPS();
    void aggiungoPuntiGrafico();
    void disegnoSoglie();
    FineBlocco bloccoAcquisizione(const Bytes& r);
    FineBlocco bloccoTemperature(const Bytes& r);
    void mostroLettureVive();
    void mostroCondizioniGas();
    void scrivoUscita(Valori valori);
    void messaggio(const QString& testo);
    void impostoTarget(QScrollBar* barra, double valore);
    bool recuperoMappatura(int codice);
    // The advanced panel covers the page: what lies under it is disabled, then given back.
    void coproSottoAvanzate(bool coperti);
    // Closes the advanced panel, the page as it was under it.
    void chiudoAvanzate();

    // Steps of the machine (automapping.cpp).
    void passiPreparazione(double n, double p, double t, double c38, double c39, double c40, int sMap);
    void passiCorrezione(double p, double tQB, int sMap, int sAlim);
    void passiFine();
    bool attesaMinimo(double finestra, bool primo, double n);
    void avvisoNonMinimo();
    void rilevoAccelerata(double n, double p, double t, double c38, double c39);
    void primaStima();
    bool finestraRiferimento(double p, double tQB, int sMap);
    void finestraCorrezione(int fase, double p, double tQB, int sAlim);
    bool fineTurno(double limite);
    void risultatoFase();
    void controlloIntercetta();
    void accodoRiga(double tQB);
    void interrompoPerDivisione();
    void statoFinale();

    QLabel* sfondo_;
    StatoAutomappatura am_;
    std::array<double, 3> copiaImpostazioni_{};
    std::vector<QPointer<QWidget>> coperti_;
    int passoIngresso_ = 0;
    bool avantiBloccato_ = true;
    bool impostando_ = false;
};

// Registers the page (its live blocks register while it is loaded).
void RegistroPaginaT_TPS();

} // namespace gasecu
