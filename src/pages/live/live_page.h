#pragma once
// The live data page VisualDati: value boxes, stacked charts, the changeover
// switch and the toolbar, over the live block the page puts in the cycle.
#include "link_services/recovery.h"
#include "live/channel_table.h"
#include "live/sample.h"
#include "live/recording.h"
#include "live/views.h"
#include "obd/ports.h"
#include "params/ports.h"
#include "shell/navigation.h"

#include <QWidget>

#include <array>
#include <memory>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolBar;

namespace gasecu {

class GraficoVivo;
class Timer;

// The toolbar's buttons, by their keys.
enum class TastoVivo { Start_Mem, Inizio, Pausa, Fine, Blocca, Sblocca, Impostazioni, Esci, Alpha };
inline constexpr int NumeroTastiVivo = 9;

class VisualDati : public QWidget,
                   public VistaPaginaVivo,
                   public VistaCommutatore,
                   public PortaParametri,
                   public VistaOBDLive,
                   public RecuperoPagina,
                   public VistaRegistrazione,
                   public ScaricamentoPagina {
    Q_OBJECT
public:
    explicit VisualDati(QWidget* genitore = nullptr);
    ~VisualDati() override;

    QToolBar* MenuPrinc;
    QMenuBar* BarraMenu;
    std::array<QMenu*, 4> MenuP{};
    QMenu* CanaliGraficabili;
    QMenu* CanaliVisualizzabili;
    std::array<QAction*, NumeroCanali> chgrafico{};
    std::array<QAction*, NumeroCanali> chvisual{};
    std::array<QAction*, 3> MenuFile{};
    std::array<QAction*, 3> MenuReg{};
    std::array<QAction*, 6> MenuG{};
    std::array<QAction*, 1> MenuImp{};
    QLineEdit* txtAlpha;
    QLineEdit* LabRegistro;
    QGroupBox* BoxDati;
    QGroupBox* BoxOBD = nullptr;
    std::array<QLabel*, NumeroCanali> LabMot{};
    std::array<QLabel*, NumeroCanali> DatiMot{};
    GraficoVivo* GraficoDati;
    QLabel* Commutatore;
    // The OBD panel: one name and one value per OBD channel shown.
    std::array<QLabel*, NumeroCanaliOBD> LabOBD{};
    std::array<QLabel*, NumeroCanaliOBD> DatiOBD{};
    QPushButton* BloccoDatiOBD = nullptr;
    QFrame* Separatore;
    QLabel* ComImpostata;
    QLabel* ComTrovata;
    // Why the panel holds no value when the EOBD database could not give any.
    QLabel* AvvisoOBD = nullptr;
    QMenu* OBDVisualizzabili = nullptr;
    std::array<QAction*, NumeroCanaliOBD> chvisualOBD{};
    QAction* chsep;
    std::array<QAction*, NumeroCanaliOBD> chgraficoOBD{};

    QAction* tasto(TastoVivo t) const { return tasti_[std::size_t(t)]; }
    // Runs a toolbar command as its button does (menus and keys come here too).
    void clickTasto(TastoVivo t);
    // The chart count menu: n charts (1..3).
    void clickNumeroGrafici(int n);
    // The chart channel menu on chart grafico (1..3) and the display menu.
    void clickCanaleGrafico(int grafico, int canale);
    void clickCanaleVisualizzato(int canale);
    // The OBD panel's display menu and the chart menu's OBD items (channel 0..53).
    void clickCanaleVisualizzatoOBD(int canale);
    void clickCanaleGraficoOBD(int grafico, int canale);
    void clickBloccoDatiOBD();
    void clickCommutatore();
    // The one-shot layout (after the load and when a dialog over the page closes).
    void dispongo();
    // The value boxes' refresh (every 150 ms).
    void aggiornoValori();
    // The deferred toolbar action (every 100 ms).
    void eseguoAzionePendente();
    int numeroImmagineCommutatore() const { return immagine_; }

    // Each enables the recording's buttons and menu items.
    void AbilitoMemorizzazione(bool abilitata);  // Start_Mem
    void AbilitoImpostazioni(bool abilitata);    // Impostazioni (the RVM edition only)

    // VistaPaginaVivo
    void mostroAlpha(const QString& testo, Colori colori) override;
    int canaleTraccia(int traccia) const override;
    bool graficoBloccato() const override { return bloccato_; }
    std::pair<double, double> scalaTempo() const override;
    void impostoScalaTempo(double minimo, double massimo) override;
    void aggiungoPunti(int profilo, const PuntiGrafico& punti) override;
    void ridisegno() override;
    void salvoCampioniRegistrati() override;
    // VistaRegistrazione
    void mostroTitoloRegistrazione(const QString& titolo) override;
    void mostroComandiRegistrazione(const ComandiRegistrazione& comandi) override;
    void mostroFileRegistrazione(const QString& testo, bool errore) override;
    // VistaCommutatore
    void mostroImmagine(int indice) override;
    // PortaParametri
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override {}
    void scritturaFinita(int) override {}
    // VistaOBDLive: the OBD relay's replies give the page back and read the Alpha button.
    void abilito() override;
    bool alpha() const override;
    void mostroComunicazione(const QString& impostata, const QString& trovata) override;
    void mostroComunicazioneTrovata(const QString& trovata) override;
    void abilitoPannello(bool abilitato) override;
    void configuroMenuVisualizzabili() override;
    void configuroMenuGraficabili(bool costruisci, bool spunta) override;
    void disegnoPannello() override;
    void visualizzoValori() override;
    // RecuperoPagina
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;
    // ScaricamentoPagina
    void alloScaricamento() override;

signals:
    // A recording button was clicked (Start_Mem, Inizio, Pausa, Fine).
    void comandoRegistrazione(gasecu::TastoVivo tasto);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QLabel* casellaValore(QWidget* riquadro, const QString& nome);
    void creoMenu();
    void creoTasti();
    void caricoTesti();
    void configuroMenuCanaliGraficabili();
    void configuroMenuCanaliVisualizzabili();
    void impostoGrafici(bool cancello, int profiloMod);
    void segnoCanaliGraficati(int grafico);
    void visualizzoCanaliVisualizzati(bool aggiungo, int chi);
    void creoBox(int canale);
    void toglioBox(int canale);
    double altezzaRigaDati(int n) const;
    void commutoAlpha(bool premuto);
    void chiudo();
    bool tastoFunzione(QKeyEvent* e);
    void apriMenuGrafico(int grafico);
    void creoPannelloOBD();
    void posizionoEtichetteOBD();
    void mostroAvvisoOBD();
    void creoRigaOBD(int canale);

    std::array<QAction*, NumeroTastiVivo> tasti_{};
    std::unique_ptr<Timer> visDati_, cosaFaccio_, ridimensiono_;
    QString azionePendente_;
    int graficoSelezionato_ = -1;
    bool bloccato_ = false;
    bool chiusa_ = false;
    int immagine_ = 0;
};

// Sizes a name label to its text, on two lines when the text is wider than the frame, so that
// no name is cut at the frame's edges; in `punti` points when given, as the other names of its frame.
void AdattoEtichetta(QLabel* etichetta, int larghezza, double punti = 0);
// The smallest type the names of a frame take to fit it: what still reads at a glance.
inline constexpr double PuntiMinimiNomi = 7.0;

// Registers the page and its recovery rows.
void RegistroPaginaVisualDati();

} // namespace gasecu
