#pragma once
// The upload page UpLoad: the user-map tree and the name fields of the map
// being saved. What it does with them is the controller's (mapfiles/upload.h);
// the page shows its decisions and passes it what the link reports.
#include "widgets/map_name_fields.h"
#include "mapfiles/upload.h"
#include "params/ports.h"
#include "shell/navigation.h"

#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace gasecu {

class UpLoad : public QWidget,
               public AlberoECampiMappa,
               public VistaUpLoad,
               public PortaProgrammazione,
               public ScaricamentoPagina {
    Q_OBJECT
public:
    explicit UpLoad(QWidget* genitore = nullptr);
    ~UpLoad() override;

    std::array<QLabel*, 5> LabSF{};
    QLabel* LabListaBLN1 = nullptr; // what the list beside the names holds
    QPushButton *Salva, *Esci;
    QProgressBar* BarraPercentuale;
    QLabel* Segnalazione1;

    ControlloreUpLoad& controllore() { return controllore_; }

    // VistaUpLoad
    void mostroAlbero(const AlberoMappe& albero) override;
    void selezionoNodo(int indice) override;
    void mostroCampi(const CampiUpLoad& campi) override;
    void segnalazione(const QString& testo) override;
    void barra(bool visibile, bool abilitata, int valore, int massimo) override;
    void abilito(bool abilitata) override;
    void fuoco(Fuoco dove) override;
    void fuocoScelta(std::optional<CampoMappa> campo) override { fuocoSceltaMappa(campo); }
    void beep() override;
    bool confermo(const QString& testo, const QString& titolo) override;

    // PortaProgrammazione
    void segnalazione(CampoPagina campo, const QString& chiave) override;
    void progresso(int valore, int massimo) override;
    void mappaLetta() override;

    void alloScaricamento() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void dispongo();

    ControlloreUpLoad controllore_;
    QLabel* sfondo_ = nullptr;
    bool chiusa_ = false;
};

void RegistroPaginaUpLoad();

} // namespace gasecu
