#pragma once
// The lambda-signal deformation page: both deformation maps of the probe
// chosen, its operating cell live, the input and deformed lambda charts, the
// deformation switch and the changeover switch.
#include "link_services/recovery.h"
#include "live/views.h"
#include "params/ports.h"

#include <QWidget>

class QCheckBox;
class QCustomPlot;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace gasecu {

class Deformazione : public QWidget,
                     public PortaParametri,
                     public PortaDeformazione,
                     public PortaStatoCommutatore,
                     public VistaCommutatore,
                     public RecuperoPagina {
    Q_OBJECT
public:
    explicit Deformazione(QWidget* genitore = nullptr);

    QTabWidget* Cartelle = nullptr;
    QTableWidget* MappaAnt = nullptr;
    QTableWidget* MappaRit = nullptr;
    QTableWidget* VettGiriA = nullptr;
    QTableWidget* VettGiriR = nullptr;
    QTableWidget* VettMAPA = nullptr;
    QTableWidget* VettMAPR = nullptr;
    QLabel* LabAnt[3] = {};
    QLabel* DatoAnt[5] = {};
    QLabel* Etichetta[4]; // Label1..Label4: lambda in/out of both probes
    QLabel* StatoRicCiclo = nullptr;
    QLabel* LabStatoRicCiclo = nullptr;
    QCustomPlot* Grafico[2] = {};
    QRadioButton* SondaInMem[3] = {};
    QCheckBox* AbilDef = nullptr;
    QLabel* Commutatore = nullptr;
    QPushButton* Esci = nullptr;
    QLabel* Segnalazione = nullptr;
    QLabel* Assi = nullptr; // what the rows and columns of the maps are

    // Fills the page for probe -1 (none), 0 or 1.
    void visualizzoParametri(int sonda);
    // Moves the operating-cell mark of a map grid.
    void evidenzioCellaMappa(QTableWidget* griglia, int colonna, int riga);
    void sceltaSonda(int n);
    void clickAbilDef();
    void clickCommutatore();
    void esci();
    // The block of a grid: from the anchor cell to the far corner of the selection.
    struct Blocco {
        int riga = -1, colonna = -1, rigaFine = -1, colonnaFine = -1;
        bool valido() const { return riga >= 0 && colonna >= 0; }
    };
    Blocco blocco(const QTableWidget* griglia) const;
    // Confirms the typed block of a map grid: the rows touched are written.
    void confermoBlocco(QTableWidget* griglia, const Blocco& b);

    // PortaParametri
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override;
    void scritturaFinita(int) override {}
    // PortaDeformazione
    void flagBanco(int flag) override;
    void datiPuntoLavoro(const DatiDeformazione& dati) override;
    void evidenzioCella(int colonna, int riga) override;
    void puntoGrafico(int grafico, int profilo, double x, double y) override;
    // PortaStatoCommutatore
    void visualizzoStatoCommutatore() override;
    // VistaCommutatore
    void mostroImmagine(int indice) override;
    // RecuperoPagina
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;
    bool scritturaDiValori(int codiceRichiesta) const override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool tastoMappa(QTableWidget* griglia, QKeyEvent* e);
    void cambioBlocco(QTableWidget* griglia);
    void lascioCella(QTableWidget* griglia, const Blocco& b);
    void mostroCartelle(int flag);
    void agganciAssi(QTableWidget* asse, bool righe);
    bool ant(const QTableWidget* griglia) const { return griglia == MappaAnt; }

    QLabel* sfondo_ = nullptr;
    // Last cell marked in each map grid (column, row).
    int evidenziata_[2][2] = {{0, 0}, {0, 0}};
    // False while a mark moves the grid's current cell elsewhere.
    bool evidenziazioneFatta_[2] = {true, true};
    Blocco ultimoBlocco_[2];
    // The block of each map grid typed into and not yet confirmed: the maps
    // shown again (the re-read once a lost link is back) leave it as typed.
    struct Digitato {
        bool attivo = false;
        Blocco blocco;
        QString testo;
    };
    Digitato digitato_[2];
    int sondaMostrata_ = -1;
    bool impostando_ = false;
    // Set by a confirmed edit and by the exit's change check.
    bool cambiata_ = false;
};

// Registers the deformation page.
void RegistroPaginaDeformazione();

} // namespace gasecu
