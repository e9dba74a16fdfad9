#pragma once
// The save-map page SalvaOWL: the user-map tree and the name fields of the map
// being saved, the buttons to save and program, refuse or leave, and the
// buttons that carry out the interrupted action. What it does with them is the
// controller's (save_map.h); the page shows its decisions and passes it what
// the link reports.
#include "widgets/map_name_fields.h"
#include "link_services/recovery.h"
#include "pages/savemap/save_map.h"
#include "params/ports.h"
#include "shell/navigation.h"

#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace gasecu {

class SalvaOWL : public QWidget,
                 public AlberoECampiMappa,
                 public VistaSalvaOWL,
                 public PortaParametri,
                 public PortaProgrammazione,
                 public RecuperoPagina,
                 public PortaSalvaMappa,
                 public ScaricamentoPagina {
    Q_OBJECT
public:
    explicit SalvaOWL(QWidget* genitore = nullptr);
    ~SalvaOWL() override;

    std::array<QLabel*, 4> LabSF{};
    std::array<QLabel*, 4> DuePunti{};
    QLabel* LabListaBLN1 = nullptr; // what the list beside the names holds
    QLabel* LabAlbero = nullptr;    // and the tree above them
    QPushButton *SalvaF, *NoF, *EsciF, *Esci, *TastoOK, *AvantiTar, *IndietroTar;
    QCheckBox* CancellaErrori;
    QProgressBar* BarraPercentuale;
    QLabel *Segnalazione, *Segnalazione1;
    QLabel *LabMenu, *OpzMenu;

    ControlloreSalvaOWL& controllore() { return controllore_; }

    // VistaSalvaOWL
    void mostroAlbero(const AlberoMappe& albero) override;
    void selezionoNodo(int indice) override;
    void mostroCampi(const CampiMappa& campi) override;
    void abilitoScelta(bool abilitata, bool bloccoLista) override;
    void segnalazione(Riga riga, const QString& testo) override;
    void tasto(Tasto tasto, bool abilitato, bool visibile) override;
    void barra(bool visibile, bool abilitata, int valore) override;
    void abilito(bool abilitata) override; // also PortaParametri and RecuperoPagina
    void inizioProcesso() override;
    void fineProcesso() override;
    void fuoco(Fuoco dove) override;
    void fuocoScelta(std::optional<CampoMappa> campo) override { fuocoSceltaMappa(campo); }
    void beep() override;
    bool confermo(const QString& testo, const QString& titolo) override;
    bool confermoSostituzione(const QString& testo) override;
    void informo(const QString& testo, const QString& titolo) override;
    void didascalia(const QString& testo, bool finestraPrincipale) override;
    void mostroCancellaErrori(bool visibile) override;
    bool cancellaErrori() const override;
    void ridisegnoOra() override { repaint(); }

    // PortaParametri
    void bloccoMemorizzato(std::uint8_t idLocale) override;
    void lettureFinite() override {}
    void scritturaFinita(int) override {}

    // PortaProgrammazione
    void segnalazione(CampoPagina campo, const QString& chiave) override;
    void progresso(int valore, int massimo) override;
    void mappaLetta() override {}

    // RecuperoPagina
    bool dopoTimeout(int codiceRichiesta) override { return controllore_.dopoTimeout(codiceRichiesta); }
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override
    {
        return controllore_.dopoRifiuto(codiceRichiesta, senzaReset);
    }
    Seguito dopoReset(int codiceRichiesta) override { return controllore_.dopoReset(codiceRichiesta); }
    int codiceMenu() const override { return controllore_.codiceMenu(); }

    // PortaSalvaMappa
    void azioneInterrotta(const QString& funzione, const QString& opzione) override;
    void compiloNomi(const QString& base) override { controllore_.compiloNomi(base); }

    void alloScaricamento() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QPushButton* pulsante(const QString& nome, const QString& chiave);
    QPushButton* pulsanteDi(Tasto t) const;
    bool tastoPagina(int tasto, Qt::KeyboardModifiers modificatori);
    void dispongo();

    ControlloreSalvaOWL controllore_;
    QLabel* sfondo_ = nullptr;
    bool chiusa_ = false;
};

void RegistroPaginaSalvaOWL();

} // namespace gasecu
