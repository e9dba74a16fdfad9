#pragma once
// The RPM-signal page T_Giri: the signal source, the injection type and
// advance, the live engine speed and injection times, the automatic RPM
// calibration and the RPM parameter box.
#include "link_services/recovery.h"
#include "live/live_blocks.h"
#include "pages/rpm/rpm_calibration.h"
#include "pages/rpm/rpm_types.h"
#include "params/ports.h"
#include "platform/serial_port.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

namespace gasecu {

class CasellaNumerica;

class T_Giri : public QWidget,
               public PortaParametri,
               public PortaGiri,
               public RecuperoPagina,
               public PortaBlocchiVivi,
               private VistaTaraturaGiri {
    Q_OBJECT
public:
    explicit T_Giri(QWidget* genitore = nullptr);
    ~T_Giri() override;

    QFrame* BoxGiri;
    QFrame* BoxAbil;
    QFrame* BoxIniezione;
    QRadioButton* AbilSensGiri[3];
    QRadioButton* CorvaneSemi[2];
    QCheckBox* IncrocioInj;
    QPushButton* Avanzate;
    QLabel* Sequenza;
    QLabel* Segnalazione;
    QLabel* LabTarGiri[10];
    QLabel* DatiTarGiri[10];
    QPushButton* Esci;
    QPushButton* EsciTar;
    QPushButton* AvantiTar;
    QPushButton* IndietroTar;
    // The calibration frame and its three panels.
    QFrame* BoxTaratura;
    QFrame* BoxTGiri[3];
    QLabel* MsgGiri;
    QLabel* SegnalazioneGiri[2];
    QLabel* GiriUC;
    QLabel* TipoSRPM;
    QLabel* Msg_Giri;
    QPushButton* TastoOKGiri[3];
    QPushButton* TastoEsciGiri[3];
    QPushButton* TastoTarGiri;
    QComboBox* TipoSegnaleGiri;
    CasellaNumerica* DatiTarRPM[8] = {};
    QLabel* LParGiri[11];
    QComboBox* PercSafTON;
    QComboBox* PercWinDP;
    QComboBox* PercWinTON;
    QComboBox* cmbConfFonica;
    QComboBox* cmbSWVariatore;
    QLabel* lblVerEcuTap;

    // Exit and the guided set-up buttons.
    void esci();
    void avanti();
    void indietro();
    void esciGuidata();

    // The parameter image on the page.
    void VisualizzoParametriGiri();
    bool ControlloDati();
    void CheckRPMSignal();
    void AbilitoSegnaleGiri(int sorgente);
    // mode 0 starts the automatic calibration, 1 opens the parameter box.
    void GestiscoTaraturaGiri(int modo);
    void VisualizzoDatiTarGiri();
    bool ControlloDati_Giri();
    void SelezionaSwVariatore();

    // Live block 61 A4.
    void bloccoGiri(const Bytes& risposta);
    const TaraturaGiri& taratura() const { return taratura_; }
    const std::vector<TipoSegnale>& tipi() const { return taratura_.tipi(); }
    int tipoRilevato() const { return taratura_.tipoRilevato(); }
    QString swVariatore() const { return swVariatore_; }
    const std::array<int, 8>& ordineAccensione() const { return ordine_; }

    // PortaParametri
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t idLocale) override;
    void lettureFinite() override;
    void scritturaFinita(int codiceRichiesta) override;
    // PortaGiri
    QStringList voci(ListaGiri lista) const override;
    void selezionoVoce(ListaGiri lista, int indice) override;
    // RecuperoPagina
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;
    bool scritturaDiValori(int codiceRichiesta) const override;
    // PortaBlocchiVivi: block A4
    Seguito bloccoVivo(std::uint8_t localId, const Bytes& risposta) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void costruiscoTaratura();
    void impostoSorgente(int sorgente);   // silent
    void impostoIniezione(int i);         // silent
    void azzeroSorgenti();                // silent
    void nascondoNessunSegnale();
    void sceltaIniezione(int i);
    void sceltaAnticipo();
    void sceltaConfFonica(int i);
    void sceltaTipoSegnale(int i);
    void mostroPannello(int pannello);
    void bloccoComandi();
    void okRiquadro();
    void annulloRiquadro();
    void ridoTasti(QWidget* altrimenti);
    void ripristinoDopoErrore(int codice);
    QComboBox* lista(ListaGiri l) const;

    // VistaTaraturaGiri
    void attesa() override;
    void motore(bool avviato) override;
    void conteggioAvviato() override;
    void conteggioLetto(const QString& conteggio) override;
    void tipoTrovato(const QString& nome, bool confermabile) override;
    void rifiuto(int pannello, const QString& chiave) override;
    void chiusa() override;
    void annullata() override;

    QLabel* sfondo_;
    int passoIngresso_ = 0;
    std::array<int, 8> ordine_{-1, -1, -1, -1, -1, -1, -1, -1};
    QString swVariatore_;
    bool impostando_ = false;
    // the control that started the calibration or opened the box: it has the keys back
    QPointer<QWidget> avvio_;
    TaraturaGiri taratura_{*this};
};

// Registers the page, its live block and its recovery rows.
void RegistroPaginaT_Giri();

} // namespace gasecu
