#pragma once
// The lambda-probe page T_Lambda: the two upstream probes' options, limits and
// thresholds, and the probe calibration driven by the live block.
#include "link_services/recovery.h"
#include "live/views.h"
#include "pages/lambda/lambda_calibration.h"
#include "params/ports.h"
#include "shell/navigation.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QCPLegend;
class QCustomPlot;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace gasecu {

class CampoValore;

class T_Lambda : public QWidget,
                 public PortaParametri,
                 public RecuperoPagina,
                 public VistaSondaLambda,
                 public ScaricamentoPagina,
                 private lambda::VistaTaraturaLambda {
    Q_OBJECT
public:
    explicit T_Lambda(QWidget* genitore = nullptr);

    // Option arrays of a probe frame, in frame order 4p + k.
    enum Opzione { DirInv = 0, CorrTens = 1, Emulazione = 2, Differenziale = 3 };
    static constexpr int BitOpzione[4] = {0x08, 0x01, 0x04, 0x02};

    QGroupBox* BoxSonda;
    std::array<QGroupBox*, 8> BoxS{};
    std::array<std::array<std::array<QRadioButton*, 2>, 4>, 2> OpzioniPre{}; // [probe][option][index]
    std::array<QFrame*, 2> AbilSensLambda{};
    std::array<std::array<QRadioButton*, 2>, 2> AbilSensPrecat{}; // [probe][index]
    std::array<QCheckBox*, 2> AbilDiagnosi{};
    std::array<QPushButton*, 2> Sonda{};
    QGroupBox* BoxInfLambda;
    CampoValore* SogliaLH;
    CampoValore* SogliaLL;
    std::array<CampoValore*, 2> LambdaM{};
    std::array<QLabel*, 4> LTarLambda{};
    QFrame* BoxLambda;
    QCustomPlot* GraficoLambda;
    QCPLegend* legendaLambda_ = nullptr;
    QLabel* NomeLambda;
    std::array<QLabel*, 2> LabTarLambda{};
    std::array<QLabel*, 2> DatiTarLambda{};
    QLabel* InformoS;
    QPushButton* IniTarLambda;
    QPushButton* AvantiLambda;
    QPushButton* AnnullaLambda;
    QLabel* Msg_Lambda;
    QPushButton* Esci;
    QPushButton* EsciTar;
    QPushButton* AvantiTar;
    QPushButton* IndietroTar;

    // Fills both probes' controls from the image and shows probe sel.
    void VisualizzoParametriLambda(int sel);
    // Shows probe i (0, 1; 2 the third position, which has no controls).
    void sondaClick(int i);
    // The guided set-up's choice of the probe shown.
    bool EnableTaratura();
    // The guided exit's check: a fitted probe must have its use chosen.
    bool ControlloDati();

    // The buttons' events.
    void esci();
    void esciGuidata();
    void avanti();
    void indietro();
    void iniTaratura();
    void avantiTaratura();
    void annulloTaratura();
    void opzioneClick(int p, int opzione, int indice);
    void abilitazioneClick(int p, int indice);
    // Probe p's diagnosis box: a clear the diagnostic table does not allow is undone.
    void diagnosiClick(int p);

    const lambda::TaraturaLambda& taratura() const { return taratura_; }

    // PortaParametri / RecuperoPagina
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override;
    void scritturaFinita(int) override {}
    // a typed limit or threshold goes to the ECU on the way out
    ScritturaModifiche scritturaModifiche() const override { return ScritturaModifiche::AllUscita; }
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;

    // VistaSondaLambda: the live block's feed.
    void mostroDato(int etichetta, const QString& testo) override;
    int sondaInTaratura() const override;
    double verificoSonda(int modo) override;
    std::pair<double, double> scalaTempo() const override;
    // A run cut short by the page's close ends with it.
    void alloScaricamento() override;
    void impostoScalaTempo(double minimo, double massimo) override;
    void aggiungoPunto(double tempo, double valore) override;
    void ridisegno() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // lambda::VistaTaraturaLambda
    void avviso(const QString& chiave) override;
    void messaggio(const QString& chiave) override;
    void soglie(double inferiore, double superiore) override;
    void scalaValori(double minimo, double massimo) override;
    void fine() override;

    void mostroValori(int p);
    void testiSonda(int i);
    void mostroOpzioniSonda(int p, bool ok);
    void nascondoSonda(int p);
    void valoreLasciato(CampoValore* box);
    // scrivi: the block goes out; soloCambiata: only when the enabling changed (a click)
    void abilitazione(int p, int indice, bool scrivi, bool soloCambiata = false);
    void bottoniUscita(bool abilitati);
    // The run's buttons stand in each other's place: the keys on the one that
    // goes pass to the first shown of `dopo`.
    bool tastiSullaTaratura() const;
    void tastiA(bool passo, std::initializer_list<QWidget*> dopo);
    void preparoGrafico();
    void tracciaSonda(int canale, bool formatoCanale);
    void sbloccoDopoTaratura(int p);
    bool guidata() const;
    bool scrivo() const; // the ECU is there to take the block
    void scrivoBlocco(int codice);

    QLabel* sfondo_;
    lambda::TaraturaLambda taratura_{*this};
    int passoIngresso_ = 0;
    // The probe block has been read since the page opened: before that the image
    // holds the map file's values, which the page's own fill does not send.
    bool letto_ = false;
};

// Registers the page.
void RegistroPaginaT_Lambda();

} // namespace gasecu
