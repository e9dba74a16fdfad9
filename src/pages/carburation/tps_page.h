#pragma once
// The carburation calibration page T_TPS: the gas model's parameters, the
// three settings of the automatic mapping, and what the mapping shows (its
// engine runs once per live block, automapping.h).
#include "link_services/recovery.h"
#include "live/live_blocks.h"
#include "obd/ports.h"
#include "pages/carburation/automapping.h"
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

class T_TPS : public QWidget,
              public PortaParametri,
              public RecuperoPagina,
              public VistaOBDAutomappatura,
              public PortaBlocchiVivi,
              private VistaAutomappatura {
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

    const StatoAutomappatura& statoAutomappatura() const { return automappatura_.stato(); }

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

    // VistaOBDAutomappatura (the OBD step of the mapping)
    void abilito() override;
    void fineFaseOBD() override;

    // PortaBlocchiVivi: blocks A8 and A9
    Seguito bloccoVivo(std::uint8_t localId, const Bytes& risposta) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void costruiscoControlli();
    void InizializzoGraficoTPS();
    void aggiungoPuntiGrafico();
    void disegnoSoglie(double mapBassa, double mapAlta, double tempoBassa, double tempoAlta);
    Seguito bloccoAcquisizione(const Bytes& r);
    Seguito bloccoTemperature(const Bytes& r);
    void mostroLettureVive();
    void mostroCondizioniGas();
    void scrivoUscita(Valori valori);
    void impostoTarget(QScrollBar* barra, double valore);
    // The advanced panel covers the page: what lies under it is disabled, then given back.
    void coproSottoAvanzate(bool coperti);
    // Closes the advanced panel, the page as it was under it.
    void chiudoAvanzate();

    // VistaAutomappatura
    ImpostazioniAutomappatura impostazioni() const override;
    double tempoGrafico() const override { return TempoGrafico; }
    void avviata() override;
    void chiusa() override;
    void ripristinata() override;
    void conclusa(bool interrotta) override;
    void messaggio(const QString& testo) override;
    void avviso(const QString& testo) override;
    void datoDebug(int riga, const QString& testo) override;
    void mostroParametri() override { VisualizzoParametriTPS(); }
    void mostroValore(ValoreModello valore) override;
    void iniettori(bool mostrati) override { VisualizzoIniettoriTPS(mostrati); }
    void errore(std::optional<double> percento, bool entro) override;
    void soglie(double mapBassa, double mapAlta, double tempoBassa, double tempoAlta) override
    {
        disegnoSoglie(mapBassa, mapAlta, tempoBassa, tempoAlta);
    }
    void accelerateChieste() override;
    void accelerata(int conteggio, double piccoMAP, double piccoTempo) override;
    void accelerateFatte() override;
    void fineAccelerate() override;
    void domandaMAP(bool accensione) override;
    void chiedoProseguo() override;

    QLabel* sfondo_;
    std::array<double, 3> copiaImpostazioni_{};
    std::vector<QPointer<QWidget>> coperti_;
    int passoIngresso_ = 0;
    bool avantiBloccato_ = true;
    bool impostando_ = false;
    // The Advanced box's left-column captions, widened together to their words.
    std::vector<QLabel*> didascalieSinistra_;
    // Those of the RVM edition's three model boxes (M, Q, M.A.P. 0).
    std::vector<QLabel*> didascalieModello_;
    Automappatura automappatura_{*this};
};

// Registers the page (its live blocks register while it is loaded).
void RegistroPaginaT_TPS();

} // namespace gasecu
