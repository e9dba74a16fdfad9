#pragma once
// The shell's windows and the look helpers every page uses.
#include "shell/host.h"
#include "shell/navigation.h"
#include "shell/pictures.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <deque>
#include <vector>

class QAbstractButton;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;
class QFrame;

namespace gasecu {

// A box of its own over the main window: a title and a close box, no minimise
// (a modal box minimised hides the whole program behind it) and no maximise.
// The close box is what makes Qt tell the window manager the allowed
// functions at all; without it every function is allowed.
inline constexpr Qt::WindowFlags FinestraRiquadro =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
// Every box of the program (Qt's own message and file boxes too) keeps to a
// title and a close box also under a window manager that gives any dialog
// minimise and maximise whatever it asks for (window_manager.cpp). Installed
// with the focus guard.
void InstalloTipoRiquadri();

// Form units (1/1440 inch) to pixels at 96 dots per inch.
int Twip(int twip);
// The smallest inside of the main window: a 1024 x 768 screen maximised
// under a window manager's title bar. Every page is laid out to fit it.
QSize DimensioneMinimaFinestra();
QColor ColoreQt(std::uint32_t colore); // red in the low byte
QIcon IconaEdizione();
// A label shows text from a file or the ECU as it is: no markup, "&" literal.
QLabel* CreoEtichetta(QWidget* genitore, const QString& nome);
// The text with what stands in brackets held on one line when it wraps: a
// unit ("[giri/min]") or a "(type 3)" goes to the next line whole, never split.
QString TestoConParentesiUnite(const QString& testo);
// A unit as a label beside a value box shows it: "[ms]"; nothing for no unit.
QString UnitaMostrata(const QString& unita);
// Back colour ColoreSfondo on a page or frame.
void ImpostoColoreSfondo(QWidget* w);
// The edition's background on a page's full-page label, drawn again whenever
// the label changes size.
void ImpostoSfondoFinestra(QLabel* immagine);
// For a page laid out by layouts: its background label SfondoFinestre with
// that picture, over the whole page and under its controls at every size.
QLabel* SfondoPagina(QWidget* pagina);
void MostroImmagineComm(QLabel* immagine, int indice);
void ProporzionoImmagineComm(QWidget* immagine);
// Places a page at the top left of the main window's page area, as wide as
// the status panel less 80 units and as high as the room above it less 100
// units and the margin.
void PosizionoForm(QWidget* pagina, int margine);
// The same for a page whose controls are drawn by hand for the smallest
// window: at that room, centred in a larger page area, its bottom row with it.
void PosizionoFormAlDisegno(QWidget* pagina);
// A page that spreads over its area (PosizionoForm) except as a step of the
// guided set-up, where it takes the room of the steps drawn by hand
// (PosizionoFormAlDisegno), so that the step's row stands where every step has it.
void PosizionoFormPasso(QWidget* pagina, bool passoGuidato);
// A page shown over another (about, link lost) stands centred in the page area.
void CentroNellAreaPagine(QWidget* pagina);
// Where the edition's mark on the page area's picture begins, as an x in w's
// coordinates, for controls w places between alto and basso (its own y): a
// control ending left of it leaves the mark whole. w's width when the mark
// does not lie at that height or w is not in the page area.
int InizioMarchio(const QWidget* w, int alto, int basso);
// How far down, at most to basso (w's y), a control w places between
// sinistra and destra (its own x) may reach and leave the mark whole: basso
// where the mark does not lie under it, else just above the mark's top.
int FondoSopraMarchio(const QWidget* w, int sinistra, int destra, int basso);
// The keyboard is never lost inside the program: whenever a page or a window
// is enabled again (by any setEnabled), the control that had the focus takes
// it back, or the page's first enabled control when that one is disabled or
// hidden; after any dialog the window below is activated again, also without
// a window manager. Installed once for the whole application (the main window
// does it).
void InstalloGuardiaFuoco();
// Disables or enables a window or page, noting first the control that holds
// the keyboard also when no window is active.
void AbilitoConservandoFuoco(QWidget* w, bool abilitata);
// A process a page runs, from the fitter's press to the words of its end:
// the page is greyed at once and stays so through every restart and relink
// the process asks for (no one else's enabling gives it back, only a lost
// link the fitter has been told of), and what is typed or clicked on it
// meanwhile is refused aloud and never given to it later.
void InizioProcessoPagina(QWidget* pagina);
// The end: the page enabled again, the keys where they were.
void FineProcessoPagina(QWidget* pagina);
bool ProcessoInCorso(const QWidget* pagina);
// The beep the window gives for input it refuses (a key or a click during a
// page's process, keys past what it keeps). A test hears it through
// AscoltoBip, which is called at each beep from then on (empty: none).
void Bip();
void AscoltoBip(std::function<void()> ascolto);
// A page just shown takes the keyboard unless one of its controls has it.
void DoFuocoAllaPagina(QWidget* pagina);
// The step of a page has moved to `controllo`: it takes the keyboard unless
// another usable control of its page has it, one of `oltre` (a control the
// step has gone past, or the page's exit) excepted.
void DoFuocoAlPasso(QWidget* controllo, std::initializer_list<QWidget*> oltre = {});
// True when `controllo` holds its window's keys, also with no window active.
// A page asks it before hiding or disabling a control for another that takes
// its place (Start for Stop), and gives the keys to that one afterwards: Qt
// would pass them along the chain to whatever comes next, or to nothing.
bool TieneITasti(const QWidget* controllo);

// One option of a choice set silently from what the ECU sent: keys resting on
// another option of it go to the one chosen, where Space changes nothing.
void TastiSullaScelta(std::initializer_list<QAbstractButton*> opzioni);

// The keys of a page of the guided set-up, without modifiers: Escape presses
// the shown, enabled one of Esci and EsciTar; Page Up and Page Down press
// forward and back while the set-up runs. True when the key was one of them.
struct BottoniGuidati {
    QPushButton* esci;
    QPushButton* esciTar;
    QPushButton* avanti;
    QPushButton* indietro;
};
bool TastoPaginaGuidata(int tasto, Qt::KeyboardModifiers modificatori, const BottoniGuidati& b, bool guidata);
// The page looks at each key press before the control that has the focus,
// whichever it is (a list, a numeric box, an edit box): a key for which
// `tasto` returns true is the page's alone and no control acts on it.
void TastiPrimaDeiControlli(QWidget* pagina, std::function<bool(QKeyEvent*)> tasto);
// True for a repeat of a key held down. The X server sends each repeat as a
// release and a press at one time, and Qt marks the pair as a repeat only
// when both have come in together: a press at the very time of the same
// key's release is a repeat too. The releases are noted by the focus guard
// and by the window's input hold, whichever sees them first.
bool TastoRipetuto(const QKeyEvent* e);
void NotoRilascio(const QKeyEvent* e);
// Return or keypad Enter on a page's focused, enabled button presses it, as
// in a dialog (a page button is no dialog's, so Qt leaves it to Space alone).
// True when the key pressed one; for a page's `tasto` above.
bool InvioPremeIlPulsante(QWidget* pagina, QKeyEvent* e);
// The same for a page of the guided set-up with the keys above.
void TastiGuidatiPrimaDeiControlli(QWidget* pagina, BottoniGuidati b, std::function<bool()> guidata);
// One of those buttons (or a page's like it): its caption the [TASTI] key, its
// key named in the tooltip, the page's bold font at 9.75 pt, hidden until placed.
QPushButton* CreoTastoPagina(QWidget* genitore, const char* nome, const char* chiave, const char* suggerimento,
                             QFont carattere);
// The type of those buttons, for a page button made another way: bold, 9.75 pt.
void CaratterePulsantePagina(QPushButton* pulsante);
// The row of a page of the guided set-up, at one place on every step: Exit
// (the page's own, esci, and the step's, esciTar) in the middle of the page's
// width, Back on its left and Next on its right 1.2 widths apart, all in the
// page buttons' size, their top 1.2 heights above the page's bottom. A button
// may be null. Called last in the page's layout.
void DispongoTastiGuidati(QWidget* pagina, QPushButton* esci, QPushButton* indietro, QPushButton* esciTar,
                          QPushButton* avanti);
// An "Advanced" button: one size and type on every page, those of the page buttons.
void MisuraTastoAvanzate(QPushButton* pulsante);

// Sets the computer's date (the time stays); false with a reason when the
// system refuses. Without one installed (Porta<ImpostatoreData>) the date page
// uses timedatectl; tests install their own, the system being outside the program.
class ImpostatoreData {
public:
    virtual ~ImpostatoreData() = default;
    virtual bool imposto(const QDate& data, QString* errore) = 0;
};
bool ImpostoDataConTimedatectl(const QDate& data, QString* errore);

// The program's message box.
class MsgBox1 : public QDialog {
    Q_OBJECT
public:
    MsgBox1(const QString& testo, int stile, const QString& titolo, int tastoPredefinito, QWidget* genitore = nullptr);
    int EsitoMessaggio = EsitoNessuno;
    // Shows a fresh box modally and returns its result.
    static int mostro(const QString& testo, int stile, const QString& titolo, int tastoPredefinito);
    // Closes every open box (the callers get 99).
    static void chiudoTutte();
    static bool aperta();
    std::vector<QPushButton*> tasti; // the visible buttons, left to right

protected:
    void closeEvent(QCloseEvent* e) override;
};

// The system-date page.
class Calendario : public QDialog {
    Q_OBJECT
public:
    explicit Calendario(const QDate& dataToCheck, const QDate& oggi, QWidget* genitore = nullptr);
    QDate DataToCheck;
    int Tasto_Premuto = 5;
    bool ControlloDataInserita();

private:
    bool ControlloDataNonAnteriore(int g, int m, int a) const;
    void ColoroCampiData(bool valida);
    void conferma();
    QLineEdit* giorno_;
    QLineEdit* mese_;
    QLineEdit* anno_;
    QPushButton* conferma_;
    bool pronto_ = false;
};
// Start-up's date page: modal, returns Tasto_Premuto.
int MostroCalendario(const QDate& dataBuild, const QDate& oggi);

// The splash page of the VESTOL and QU editions.
class PaginaInizio : public QWidget {
    Q_OBJECT
public:
    explicit PaginaInizio(QWidget* genitore = nullptr);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QLabel* InizioQU;
    QLabel* InizioVestol;
};

// The about page.
class Infor : public QWidget {
    Q_OBJECT
public:
    explicit Infor(QWidget* genitore = nullptr);
    void chiudo();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QLabel* sfondo_;
    bool chiusa_ = false;
    // the control that had the keys when the page opened (the logo), given them back
    QPointer<QWidget> apritore_;
};

// The language page.
class SceltaLingua : public QWidget {
    Q_OBJECT
public:
    explicit SceltaLingua(QWidget* genitore = nullptr);
    void scegli();
    void esci();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QListWidget* elenco_;
    QLabel* etichetta_;
    QPushButton* scegli_;
    QPushButton* esci_;
    QLabel* sfondo_;
    bool chiusa_ = false;
};

// A text in at most `righe` lines of `larghezza` pixels, broken only between
// words and never inside a short aside in brackets; whole, or ending with an
// ellipsis after the last word that fits.
struct RigheStato {
    QStringList righe;
    bool intero = true;
};
RigheStato InRighe(const QFontMetrics& fm, const QString& testo, int larghezza, int righe);

// A field of the status panel: a text longer than the field goes on to a
// second line, broken between words, so a long message is read whole and
// never widens the main window past the screen. Only a text longer than two
// lines (none the program writes, in any shipped language) ends, after a whole
// word, with an ellipsis, and is shown whole in the tooltip.
class EtichettaStato : public QLabel {
public:
    explicit EtichettaStato(QWidget* genitore);
    void impostoTesto(const QString& testo);
    const QString& testoIntero() const { return intero_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void mostro();
    QString intero_;
};

// The main window: the page area and the status panel BoxMessaggi.
class MDISeqF : public QMainWindow, public FinestraPrincipale, public ContenitorePagine {
    Q_OBJECT
public:
    explicit MDISeqF(QWidget* genitore = nullptr);
    ~MDISeqF() override;
    static MDISeqF* istanza();

    // The program's own end (the home page's exit); the window menu cannot close it.
    void chiudoProgramma();
    QFrame* BoxMessaggi() const { return box_; }
    QMdiArea* areaPagine() const { return area_; }
    void ImpostoIconaMDI();
    // Shown maximised, as the program starts, also where no window manager
    // maximises it.
    void mostroMassimizzata();
    void ImpostoSfondoMDI();

    void scrivoStato(Campo campo, const QString& testo) override;
    QString testoStato(Campo campo) const override;
    void coloroStato(Campo campo, std::uint32_t testo, std::uint32_t sfondo) override;
    void abilito(bool abilitata) override;
    bool abilitata() const override;
    void impostoTitolo(const QString& titolo) override;
    void cursoreAttesa(bool attesa) override;
    int mostroMessaggio(const QString& testo, int stile, const QString& titolo, int tastoPredefinito) override;
    void scaricoForm(Pagina pagina) override;
    bool formCaricata(Pagina pagina) const override;
    void attesaCollegamento(bool inAttesa) override;
    void inserisco(QWidget* pagina) override;
    void tolgo(QWidget* pagina) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    EtichettaStato* etichetta(Campo c) const;
    void limitoAlloSchermo();
    void dentroLoSchermo();
    QElapsedTimer ripristinata_; // since the window was un-maximised
    QTimer guardaRipristino_;
    QMdiArea* area_;
    QFrame* box_;
    EtichettaStato* segnalazione_;
    EtichettaStato* segnalazione1_;
    EtichettaStato* segnalazioneDiagnosi_;
    bool chiusuraProgramma_ = false;
    bool attesa_ = false;
    // the page frames in the order they were last shown
    std::vector<QPointer<QMdiSubWindow>> mostrate_;
    // The keys typed while the window's input is held, for when it is given back.
    // A key is given again as typed, to what has the keys then; a click during
    // a pause of the link, to the control it was made on (a busy wait once
    // left it queued the same way).
    struct TastoTrattenuto {
        int tasto = 0;
        Qt::KeyboardModifiers modificatori;
        QString testo;
        QPointer<QObject> verso;
        std::shared_ptr<QEvent> clic;
    };
    struct BloccoInput : QObject {
        QWidget* finestra = nullptr;
        bool attivo = false; // around a link attempt
        bool attesa = false; // a pause of the link's chain
        bool restituendo = false; // the kept keys going in now
        QPointer<QWidget> lasciatoDalClic; // the control a click held back took the keys from
        MDISeqF* mdi = nullptr;
        std::deque<TastoTrattenuto> tasti;
        bool trattiene() const { return attivo || attesa; }
        bool eventFilter(QObject* o, QEvent* e) override;
    } blocco_;
    void restituiscoTasti();
    // The page in front is disabled (the link waits for it).
    bool paginaInAttesa() const;
    // The page in front runs a process of its own.
    bool processoDavanti() const;
    bool restituzioneInCoda_ = false;
};

// Registers the shell's own pages (Infor, SceltaLingua) with the page registry.
void RegistroPagineShell();

} // namespace gasecu
