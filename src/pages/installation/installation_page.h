#pragma once
// The installation page T_Impianto: what is fitted to the vehicle and how the
// gas ECU is wired, with its limits, injector and electrical-values boxes.
#include "live/live_blocks.h"
#include "params/ports.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gasecu {

class T_Impianto : public QWidget, public PortaParametri, public PortaBlocchiVivi {
    Q_OBJECT
public:
    explicit T_Impianto(QWidget* genitore = nullptr);

    QFrame* BoxImpianto;
    QLabel* LTarImpianto[23];
    QLabel* GPLMetano;
    QComboBox* TurboAsp;
    QComboBox* CorvaneSemi;
    QComboBox* NCilindri;
    QComboBox* ListaIniettori;
    QLineEdit* Cilindrata;
    QLabel* UMis[2];
    QComboBox* ListaSensMAP;
    QComboBox* ListaSensAcqua;
    QComboBox* ListaCommutatori;
    QComboBox* Pressostato;
    QComboBox* SegnaleLambda1;
    QComboBox* SegnaleLambda2;
    QComboBox* ListaGiri;
    QComboBox* PressBenzina;
    QComboBox* PWMPompa;
    QComboBox* ComunicOBD;
    QComboBox* SensoriP1TGAS;
    QComboBox* Debimetro;
    QComboBox* cmbConfBobine;
    QComboBox* cmbNBobine;
    QComboBox* cmbConfFonica;
    QComboBox* cmbSCam;
    QCheckBox* ChkStartStop;
    QLabel* Segnalazione;
    QPushButton* Esci;
    QPushButton* EsciTar;
    QPushButton* AvantiTar;
    QPushButton* IndietroTar;
    QPushButton* AvanzateImpianto;
    QPushButton* AvanzateIniettore;
    QPushButton* TastoTarature;

    QFrame* BoxLimiti;
    QLineEdit* LimGiri[16];
    QLineEdit* LimMAP[16];
    QLabel* LabLM[2];
    QPushButton* OKLimiti;
    QPushButton* AnnullaLimiti;

    QFrame* BoxPInj;
    QLineEdit* ParInj[22];
    QLabel* LabInj[22];
    QLabel* MisInj[22];
    QLabel* EspInj;
    QPushButton* OkIniettore;
    QPushButton* AnnullaIniettore;

    QFrame* BoxTarature;
    QLabel* LTarature[5];
    QLabel* DatoTar[5];
    QPushButton* TastoOKTar;

    // Shows the installation parameters in the controls (the read list's end too).
    void VisualizzoParametriImpianto();
    // The buttons' events.
    void esci();
    void esciGuidata();
    void avanti();
    void indietro();
    void aproLimiti();
    void chiudoLimiti();
    void confermoLimiti();
    void aproIniettore();
    void chiudoIniettore();
    void confermoIniettore();
    // Linear fill of the inner limit boxes of one axis between its first and last.
    void CalcoloLimGiri();
    void CalcoloLimMAP();
    // Page mode (true) or box mode with box 0 limits, 1 injector, 2 electrical values.
    void StatoAbilVideata(bool abilita, int riquadro);
    // The page's controls under an open box (false) or back with it closed.
    void abilitoSottoRiquadro(bool abilita);
    bool ControlloDati();
    bool ControlloDati_ProcGuidata();

    // The engine-state block 61 A6: the electrical readings and the lock the
    // ECU sets while the engine runs.
    void bloccoImpianto(const Bytes& r);

    // PortaParametri
    void abilito(bool abilitata) override;
    // C5 read: the sensor database's data of its P1-TGAS sensor.
    void bloccoMemorizzato(std::uint8_t idLocale) override;
    void lettureFinite() override;
    void scritturaFinita(int) override {}
    // every edit goes to the ECU with the page's closing write
    ScritturaModifiche scritturaModifiche() const override { return ScritturaModifiche::AllUscita; }
    // PortaBlocchiVivi: block A6
    Seguito bloccoVivo(std::uint8_t localId, const Bytes& risposta) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void dispongoColonne();
    void dispongoLimiti();
    void dispongoBlocco();

    void carico();
    void applicoProceduraGuidata();
    void impostoQuieto(QComboBox* lista, int indice);
    void mostroRiga(int riga, QWidget* controllo, bool visibile);
    bool inAvanti() const;
    void sceltaLista(QComboBox* lista, int indice);
    void sceltaTurbo(int indice);
    void sceltaSensoreP1TGAS(int indice);
    void sceltaSensoreAcqua(int indice);
    void sceltaIniettore(int indice);
    void esceCilindrata();
    void esceLimite(QLineEdit* box, const QString& formato);
    void esceIniettore(int k);
    // The range of injector box k in the units it shows.
    struct LimitiBox {
        double minimo, massimo;
        QString formato;
    };
    LimitiBox limitiIniettore(int k) const;
    // Marks injector box k refused and says its range.
    void rifiutoIniettore(int k);
    void segnaloErrore(QWidget* w, bool rosso);
    bool controlliCoerenza(bool guidata);
    void salvoEScrivo(bool guidata, bool azzeroDiagnosi, bool ricalcolo);
    void posizionoRiquadro(QFrame* box);

    QLabel* sfondo_;
    int passoIngresso_ = 0;
    bool iniettoreAccettato_ = false;
    bool impostando_ = false;
    QString testoRifiutoIniettore_; // the range message, cleared with the box
    // the box the guided set-up asked to fill, and what it said: gone once filled
    QWidget* sceltaChiesta_ = nullptr;
    QString testoSceltaChiesta_;
    void sceltaFatta(QWidget* w);
    void applicoBlocco(bool bloccata);
    // What the lock greys, or gives back once the engine stops.
    void abilitoPerBlocco(bool bloccata);
    bool pwmPompaUsabile() const;
};

// Registers the page.
void RegistroPaginaT_Impianto();

} // namespace gasecu
