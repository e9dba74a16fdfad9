#pragma once
// The OBD settings page T_ParOBD: the widgets over the relay's settings logic
// (obd/settings_page.h). The relay's replies reach it through VistaParOBD.
#include "link_services/recovery.h"
#include "obd/ports.h"
#include "params/ports.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace gasecu {

class T_ParOBD : public QWidget, public VistaParOBD, public PortaParametri, public RecuperoPagina {
    Q_OBJECT
public:
    explicit T_ParOBD(QWidget* genitore = nullptr);

    QFrame* BoxParOBD;
    QComboBox* ComImpostata;
    QLabel* ComTrovata;
    QListWidget* ElencoPIDRichiesti;
    QListWidget* ElencoPIDDefault;
    QPushButton* AbilDefault;
    QLabel* LabOBD[4];
    QFrame* BoxM6;
    QCheckBox* AbilM6;
    QFrame* BoxAbil;
    QRadioButton* QuandoAbil[2];
    QPushButton* Esci;
    QPushButton* EsciTar;
    QPushButton* AvantiTar;
    QPushButton* IndietroTar;
    QLabel* Segnalazione;

    // The buttons' events.
    void esci();
    void avanti();
    void indietro();
    void esciGuidata();

    // VistaParOBD
    void abilito() override;
    void mostroComunicazione(int indiceImpostata, const QString& trovata) override;
    void abilitoTipo(bool abilitato) override;
    void scrivoSegnalazione(const QString& testo) override;
    void abilitoParametri(bool abilitato) override;
    void abilitoElenchi(bool abilitato) override;
    void abilitoMemory6(bool abilitato) override;
    void aggiorno() override;
    void chiudo(bool guidata) override;

    // PortaParametri: the relay's replies drive this page; only the form's
    // enabled state comes this way.
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override {}
    void scritturaFinita(int) override {}

    // RecuperoPagina
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Sets the list's selection without running its choice.
    void impostoTipo(int indice);
    void mostroMemory6();
    void focoDopoControllo(int esito);

    QLabel* sfondo_;
    bool impostando_ = false;
};

// Registers the page and its recovery rows.
void RegistroPaginaT_ParOBD();

} // namespace gasecu
