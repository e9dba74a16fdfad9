#pragma once
// The ECU programming page TaraturaA: a map of the map tree (with its ECU
// software, and on QKA ECUs a variator software) or the newest loader kernel
// is programmed into the ECU. Buttons only ask for an action; the page's
// 150 ms timer carries it out when the link allows, after its checks.
#include "link_services/recovery.h"
#include "mapfiles/map_tree.h"
#include "reprogram/programming.h"
#include "shell/menu_opening.h"
#include "shell/navigation.h"

#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace gasecu {

class Timer;

inline constexpr int CodicePaginaTaraturaA = 20;

class TaraturaA : public QWidget, public OsservatoreProgrammazione, public RecuperoPagina,
                  public ScaricamentoPagina, public PortaAperturaDalMenu {
    Q_OBJECT
public:
    // Actions the timer carries out.
    enum Azione { Nessuna = -1, ProgrammoMappa = 1, ProgrammoCaricatore = 10, EsciPagina = 99 };

    explicit TaraturaA(QWidget* genitore = nullptr);
    ~TaraturaA() override;

    QGroupBox* BoxProg0;
    QTreeWidget* LMappe;
    QLabel* lblMappature;
    // what the map column's boxes hold
    QLabel *lblMappaScelta, *lblListaBLN, *lblSoftware, *lblElencoSw;
    QCheckBox* P_Software;
    QLineEdit* NomeBLN;
    QListWidget* ListaBLN;
    QCheckBox* ProgCentralina;
    QLineEdit* NomeBLNSw;
    QListWidget* ElencoSw;
    QPushButton* Avanzate;
    std::array<QLabel*, 3> Versione{};
    QCheckBox* chkSwVariatore;
    QComboBox* cmbSWVariatore;
    QPushButton *Programma, *AggCaricatore;
    QGroupBox* BoxProg1;
    QLabel* SegnalazioneCar;
    QPushButton *ProgrammaC, *AnnullaCar;
    QListWidget* CosaProgrammo;
    QLabel* Segnalazione1;
    QProgressBar* BarraPercentuale;
    QPushButton* Esci;

    int azioneRichiesta() const { return azione_; }
    const QString& percorsoMappe() const { return percorsoMappe_; }
    const AlberoMappe& albero() const { return albero_; }

    // A node of the tree chosen (index in the tree's node list).
    void clickNodo(int indice);
    // The map of the file list chosen (double click or Enter).
    void sceltaMappa();
    // The software list's choice (double click or Enter).
    void sceltaSoftware();
    // The loader box: the newest kernel looked for and offered.
    void aggiornoCaricatore();
    void annulloCaricatore();
    // One tick of the programming timer.
    void cosaFaccio();

    // OsservatoreProgrammazione
    void testoStato(TipoProcesso tipo, const QString& testo) override;
    void avanzamento(TipoProcesso tipo, int percento, bool visibile) override;
    void fine(TipoProcesso tipo, EsitoProcesso esito) override;
    void cancellazioneNonEseguita(TipoProcesso tipo, const Bytes& risposta) override;
    Seguito proseguoPagina(int codicePagina) override;
    // What the page does once the session is up and its request ended.
    void dopoSessione();

    // RecuperoPagina
    void abilito(bool abilitata) override;
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;
    Seguito dopoReset(int codiceRichiesta) override;

    void alloScaricamento() override;
    // Opened from the home menu: the map tree takes the keys when it can.
    void apertaDalMenu() override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void chiedo(int azione);
    void caricoAlbero();
    void mostroAlbero();
    void elencoMappe(const std::filesystem::path& cartella);
    void mostroVersione(const QString& fileSoftware);
    void dispongoVersione();
    void caricoListaSwVariatore();
    bool controlloSwVariatore() const;
    void chiudoElencoSw();
    void impostoQuieto(QCheckBox* c, bool valore);
    void segnalo(const QString& testo, bool beep = true);
    // the loader is in and checked: the panel says so, and cannot program it again with one key
    void caricatoreScritto();
    void barraSpenta();
    bool inRiavvio() const;
    void programmoMappa();
    void programmoCaricatore();
    void esco();
    void dispongo();
    std::filesystem::path fileMappa() const;

    std::unique_ptr<Timer> timer_;
    int azione_ = Nessuna;
    // a refusal reset the ECU: once it is back, the page says what it holds
    bool resetDopoRifiuto_ = false;
    // ... and the step refused was the erase
    bool rifiutoCancellazione_ = false;
    // a loader update ran under the open panel: its words outlive the panel
    bool paroleCaricatore_ = false;
    // held for the ECU's restart at the end of a programming: given back once it is over
    bool trattenuta_ = false;
    QString percorsoMappe_, cartellaRadice_;
    std::filesystem::path cartellaLista_;
    AlberoMappe albero_;
    std::vector<QTreeWidgetItem*> elementi_;
    std::array<QString, 3> identificazione_; // ECU code, serial, its suffix at page load
    QLabel* sfondo_ = nullptr;
};

void RegistroPaginaTaraturaA();

} // namespace gasecu
