#pragma once
// The fault-code page Diagnostica: the widgets over ControlloDiagnostica.
#include "diagnostics/faults_page.h"
#include "pages/diagnostics/calibration_panel_widget.h"
#include "pages/diagnostics/faults_layout.h"
#include "params/ports.h"
#include "shell/navigation.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class QTextEdit;

namespace gasecu {

// The class is not named as the form: the controller's accessor Diagnostica()
// holds that name; the form's name is its objectName.
class PaginaDiagnostica : public QWidget, public VistaErrori, public PortaParametri, public ScaricamentoPagina {
    Q_OBJECT
public:
    explicit PaginaDiagnostica(QWidget* genitore = nullptr);
    ~PaginaDiagnostica() override;

    QTableWidget* MappaErrori;
    QLabel* LabDia0;
    QLabel* DuePunti;
    QLabel* NErrori;
    QTextEdit* GuidaDiagnosi;
    QTextEdit* ContestoAss;
    QLabel* Segnalazione1;
    QPushButton* Esci;
    QPushButton* Rileggi;
    QPushButton* Cancella;
    QPushButton* Calibrazione;
    QPushButton* MemErrori;
    QPushButton* EsportaCSV;
    QPushButton* BloccoDiagnosi;
    RiquadroCalibrazione* BoxCal;

    // VistaErrori
    void abilitoPagina(bool abilitata) override;
    void abilitoControllo(ControlloErrori c, bool abilitato) override;
    void mostroControllo(ControlloErrori c, bool visibile) override;
    void svuotoGriglia() override;
    void aggiungoRiga(const RigaErrore& riga) override;
    void selezionoRiga(int riga) override;
    void focoGriglia() override;
    void scrivoNumeroErrori(const QString& testo) override;
    void scrivoContesto(const QString& testo) override;
    void scrivoGuida(const QString& testo) override;
    void scrivoSegnalazione1(const QString& testo) override;
    void chiudoRiquadriCalibrazione() override;
    void chiudo(bool salvaMappa) override;

    // PortaParametri
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t idLocale) override;
    void lettureFinite() override;
    void scritturaFinita(int) override {}

    // ScaricamentoPagina: unloaded from outside, the controller lets go of the page.
    void alloScaricamento() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void testiSottoIlPannello(bool abilitati);
    QWidget* controllo(ControlloErrori c) const;
    void dispongo();
    void preparoRiga();
    void adattoSegnalazione1();
    void larghezzeColonne();
    bool tasto(QKeyEvent* e);

    QLabel* sfondo_;
    DisposizioneDiagnostica disposizione_;
    bool scaricando_ = false;
    // The calibration panel closed with the keys in it: they go back to
    // Calibrate as soon as it is enabled again.
    bool tastiACalibrazione_ = false;
};

// Registers the page with the page registry.
void RegistroPaginaDiagnostica();

} // namespace gasecu
