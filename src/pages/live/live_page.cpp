/*
 * Builds and drives the live data page: value boxes for the shown channels, a chart of up to three
 * plots, an OBD panel, the changeover switch and the recording toolbar. The constructor creates
 * the controls, loads captions and settings, fills the cyclic request list, then starts timers
 * that refresh the boxes on a new sample and run a postponed action. Buttons, menu entries and
 * function keys for a command meet in clickTasto. Traces, shown channels, recording state and
 * request cycle live in globals shared with other modules, so the page resets or reloads them on
 * load. Closing goes through alloScaricamento, which runs once.
 */
#include "pages/live/live_page.h"
#include <QPointer>

#include "ident/configuration.h"
#include "link/frames.h"
#include "link/link_settings.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "live/indicators.h"
#include "live/live_blocks.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "obd/live_panel.h"
#include "obd/pid_table.h"
#include "pages/live/chart_traces.h"
#include "pages/live/displayed_channels.h"
#include "pages/live/live_chart.h"
#include "pages/live/live_recovery.h"
#include "pages/live/live_continuations.h"
#include "params/changeover_switch.h"
#include "platform/ini_profile.h"
#include "platform/services.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/ui.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace gasecu {

namespace {
// A long path loses its middle, not its start: the caption and the file's
// name stay in sight, and the whole text is the tooltip.
void TestoRegistroInVista(QLineEdit* l)
{
    // The text is taken from the tooltip, not from the field: the field may already hold a
    // shortened text, and shortening that again would lose more at each resize.
    const QString testo = l->toolTip();
    QStyleOptionFrame o;
    o.initFrom(l);
    // initFrom fills only the general widget state, so the frame width is set by hand; without it
    // the contents rectangle would be computed as if the field had no frame.
    o.lineWidth = l->hasFrame() ? l->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, l) : 0;
    // the line edit keeps 2 px each side of its contents, and a pixel for the cursor
    const int spazio =
        l->style()->subElementRect(QStyle::SE_LineEditContents, &o, l).marginsRemoved(l->textMargins()).width() - 5;
    // With no room at all the whole text is set, since there is no width to shorten it to. The
    // cursor then goes to the start, so that the field shows the beginning of what it holds.
    l->setText(spazio > 0 ? l->fontMetrics().elidedText(testo, Qt::ElideMiddle, spazio) : testo);
    l->setCursorPosition(0);
}

// The text is fitted again whenever the toolbar gives the field another width.
class TestoRegistroAlRidimensiono : public QObject {
public:
    using QObject::QObject;
    // The cast holds because the filter is installed on LabRegistro alone, a QLineEdit; installing
    // it on another kind of widget would break it.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize)
            TestoRegistroInVista(static_cast<QLineEdit*>(o));
        // False lets the resize go on to the field itself.
        return false;
    }
};

// One name serves both as the page's object name and as the section its captions are read from, so
// changing it changes where every text comes from.
const QString Sezione = QStringLiteral("VisualDati");

QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString testo(const char* chiave) { return testo(QString::fromLatin1(chiave)); }

// A menu caption without its access-key marks.
QString TolgoEcommerciale(QString t) { return t.remove(QLatin1Char('&')); }

// The request list, the chart settings and the display settings are all loaded with this same
// answer, so the three agree on the channels they deal with.
bool pressioneStimata() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::PressioneBenzinaStimata); }

// Indexed by TastoVivo cast to int, so the order must follow the enum. The texts are the actions'
// object names and first captions; the one for Impostazioni is also the pending action that
// eseguoAzionePendente compares, in upper case.
constexpr const char* ChiaviTasti[NumeroTastiVivo] = {"Start_Mem", "Inizio",       "Pausa", "Fine", "Blocca",
                                                      "Sblocca",   "Impostazioni", "Esci",  "Alpha"};

const Colori Normale{colore::Nero, colore::Giallo};
const Colori Allarme{colore::Giallo, colore::Nero};

void Coloro(QLabel* l, Colori c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::Window, ColoreQt(c.sfondo));
    p.setColor(QPalette::WindowText, ColoreQt(c.testo));
    l->setPalette(p);
    // A label does not paint its palette's window colour unless it fills its own background;
    // without this only the text colour would change.
    l->setAutoFillBackground(true);
}

// A channel's value is 99 or more (the duty cycles that make the injection times alarm).
bool AlMassimo(int canale)
{
    // A channel with no value, or with a text that is not a number, counts as not at its maximum,
    // so a duty cycle not yet read raises no alarm. 98.9 gives false, 99 gives true.
    const auto t = ValoreCanale(canale);
    return t && TestoNumerico(*t) && ConvertoTestoInNumero(*t) >= 99;
}

// The link settings' polling period, read again at every close.
void RileggoTempoAcqDati()
{
    const QString t =
        LeggoProfilo(FileCollegamento(), QStringLiteral("5_BAUD"), QStringLiteral("TempoAcqDati"), QStringLiteral("150"));
    // The value is rounded and then clamped before the cast, because converting a double outside
    // the range of int16 is undefined: 40000 becomes 32767. A missing entry gives 150.
    const double v = std::nearbyint(ValoreIniziale(t));
    ImpostoTempoAcquisizione(std::int16_t(std::clamp(v, -32768.0, 32767.0)));
}

} // namespace

VisualDati::VisualDati(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    // a click gives the page its keys; Tab stops only at its controls, which show it
    setFocusPolicy(Qt::ClickFocus);
    ImpostoColoreSfondo(this);
    SfondoPagina(this);

    // The menus come before the buttons: creoTasti disables entries of MenuG and MenuImp, and
    // caricoTesti later copies the buttons' captions from the menu entries.
    creoMenu();
    creoTasti();

    BoxDati = new QGroupBox(this);
    BoxDati->setObjectName(QStringLiteral("BoxDati"));
    BoxDati->installEventFilter(this);
    BoxOBD = new QGroupBox(this);
    BoxOBD->setObjectName(QStringLiteral("BoxOBD"));
    for (QGroupBox* b : {BoxDati, BoxOBD}) {
        ImpostoColoreSfondo(b);
        QPalette p = b->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        b->setPalette(p);
    }
    creoPannelloOBD();
    GraficoDati = new GraficoVivo(this);
    GraficoDati->hide();
    GraficoDati->installEventFilter(this);
    // The press position chooses the chart: graficoSotto gives -1 outside the plot areas, and
    // apriMenuGrafico then opens nothing. A frozen chart has no channel menu, so its traces stay
    // as they are.
    connect(GraficoDati, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
        if (!bloccato_ && (e->buttons() & Qt::RightButton))
            apriMenuGrafico(GraficoDati->graficoSotto(e->pos()));
    });
    Commutatore = CreoEtichetta(this, QStringLiteral("Commutatore"));
    Commutatore->setCursor(Qt::PointingHandCursor);
    Commutatore->setToolTip(QStringLiteral("F5"));
    Commutatore->resize(Twip(1440), Twip(1440));
    Commutatore->installEventFilter(this);

    // ---- the load ----
    CodicePagina = std::uint8_t(CodiceDi(Pagina::VisualDati));
    resize(Twip(15000), Twip(9000));
    PosizionoForm(this, MenuPrinc->sizeHint().height());
    if (Finestra())
        Finestra()->impostoTitolo(testo("CAPTION"));
    caricoTesti();

    azionePendente_.clear();
    AzzeroStatoRegistrazione();
    // The recording shows itself through this page's port, which exists once
    // the page is loaded: right after this load.
    if (EventLoop* loop = servizi().loop)
        loop->post([pagina = QPointer<VisualDati>(this)] {
            // The page may be deleted before the loop runs this, which makes the QPointer null, or
            // closed and still waiting for deletion, which chiusa_ tells. In both cases nothing is
            // shown.
            if (!pagina || pagina->chiusa_)
                return;
            VisualizzoFileRegistrazione();
            VisualizzoStatoRegistrazione(BufferRegistrazione.StatoRegistrazione);
        });
    graficoSelezionato_ = -1;
    BufferGrafico.IndicePunto = -1;
    ImpostoListaPaginaVivo(pressioneStimata());

    ProporzionoImmagineComm(Commutatore);
    MostroImmagineComm(Commutatore, 0);
    // Without a slot for the switch state the switch is disabled. clickCommutatore tests this for
    // F5 as well, which does not pass through the label.
    Commutatore->setEnabled(SlotCanale(can::STATOCOM) >= 0);

    configuroMenuCanaliGraficabili();
    configuroMenuCanaliVisualizzabili();
    SvuotoBufferGrafico();

    // A number of marks encloses one interval fewer: 0 to 30 with 7 marks gives 30 / 6 = 5. With
    // one mark or none the step is 0, which also avoids dividing by zero.
    const Canale& tempo = TabellaCanali[can::CAMPIONI];
    GraficoDati->impostoAsseTempo(tempo.Minimo, tempo.Massimo,
                                  tempo.NumeroTacche > 1 ? (tempo.Massimo - tempo.Minimo) / (tempo.NumeroTacche - 1) : 0,
                                  NomeCanale(can::CAMPIONI) + QStringLiteral(" [") + UnitaCanale(can::CAMPIONI)
                                      + QStringLiteral("]"));

    LeggoImpostazioniGrafici(pressioneStimata());
    // NGrafici counts from 1 and the menu entries from 0, so two charts mark entry 1. The settings
    // must have been read just before.
    for (int i = 0; i < 3; ++i)
        MenuG[std::size_t(i)]->setChecked(i == TracceVivo.NGrafici - 1);
    // The load starts with empty profiles, and -1 names no profile whose points should become a
    // gap.
    impostoGrafici(true, -1);
    LeggoImpostazioniVisualizzazione(pressioneStimata());
    for (int c = 0; c < NumeroCanali; ++c)
        chvisual[std::size_t(c)]->setChecked(Visualizzati.mostrato(c));
    visualizzoCanaliVisualizzati(true, -1);

    // the first live block counts as a change of the switch state
    for (int c : {can::STATOCOM, can::STATOALIM})
        ScrivoValoreCanale(c, QStringLiteral("-1"), 1);

    SvuotoCodaScrittura();
    PosizionoLista(Lista::Lettura, 0);
    CreoTimerRichiestaOBD();
    AvvioOBDLive(0);
    // A damaged EOBD database gives no value at all: the panel says why now,
    // not never (the relay then finds nothing to show).
    AssicuroTabellaPID();
    mostroAvvisoOBD();
    // Entry 0 of the cycle is the live data request. The entries after it are left to the alpha
    // and OBD requests, which commutoAlpha rearranges without touching entry 0.
    ImpostoListaCiclica({CreoTrama(RichiestaLettura(idlocale::DatiVivo))}, TipoRichiesta::Vivo);

    AzzeroRegistrazione();
    BufferGrafico.PuntiPerInvio = std::int16_t(PuntiPerInvioDaPeriodo(Parametri5Baud().TempoAcqDati));
    BufferRegistrazione.StatoRegistrazione = RegistrazioneFerma;
    BufferRegistrazione.IndiceRegistrazione = -1;

    AzzeroRichiestaCommutazione();
    bloccato_ = false;
    CampioneNuovo = false;

    // Without an event loop the timer pointers stay null and the page stands still; this is why
    // clickTasto tests cosaFaccio_ before using it.
    if (EventLoop* loop = servizi().loop) {
        visDati_ = loop->createTimer();
        visDati_->setInterval(150);
        visDati_->setHandler([this] { aggiornoValori(); });
        cosaFaccio_ = loop->createTimer();
        cosaFaccio_->setInterval(100);
        cosaFaccio_->setHandler([this] { eseguoAzionePendente(); });
        ridimensiono_ = loop->createTimer();
        ridimensiono_->setInterval(10);
        // The timer switches itself off before laying out, so it fires once: one more layout about
        // 10 ms after the loop takes over, besides the direct one at the end of the load.
        ridimensiono_->setHandler([this] {
            ridimensiono_->setEnabled(false);
            dispongo();
        });
        visDati_->setEnabled(true);
        cosaFaccio_->setEnabled(true);
        ridimensiono_->setEnabled(true);
    }
    dispongo();

    // The first read request is prepared at once. An index of -1 or an empty first message means
    // there is nothing to ask, and the preparation is skipped.
    if (IndiceLista(Lista::Lettura) != -1 && !VoceInLista(Lista::Lettura, 0).Messaggio.empty())
        PreparoMessaggio(VoceInLista(Lista::Lettura, 0).Messaggio, VoceInLista(Lista::Lettura, 0).Codice, VoceInLista(Lista::Lettura, 0).Timeout,
                         IntervalloDi(TipoRichiesta::Richiesta));
}

VisualDati::~VisualDati()
{
    // Covers a page deleted without passing through chiudo: a running recording is still saved and
    // the OBD timer still destroyed.
    if (!chiusa_)
        alloScaricamento();
}

// ---- controls ---------------------------------------------------------------------

void VisualDati::creoMenu()
{
    BarraMenu = new QMenuBar(this);
    BarraMenu->setObjectName(QStringLiteral("MenuP"));
    // Keeps the bar inside the page on platforms that would otherwise move it to the system's menu
    // bar; dispongo reckons with its height above the toolbar.
    BarraMenu->setNativeMenuBar(false);
    const char* nomi[4] = {"MenuFile", "MenuReg", "MenuG", "MenuImp"};
    for (int i = 0; i < 4; ++i) {
        MenuP[std::size_t(i)] = BarraMenu->addMenu(QString());
        MenuP[std::size_t(i)]->setObjectName(QString::fromLatin1(nomi[i]));
    }
    // Actions are tied to triggered, which comes from the user's choice and not from setChecked.
    // The code can therefore set the marks again at any time without running the command behind
    // them.
    auto voce = [this](QMenu* m, const QString& nome, std::function<void()> azione) {
        QAction* a = m->addAction(QString());
        a->setObjectName(nome);
        connect(a, &QAction::triggered, this, [azione = std::move(azione)] { azione(); });
        return a;
    };
    MenuFile[0] = voce(MenuP[0], QStringLiteral("MenuFile_0"), [this] { clickTasto(TastoVivo::Start_Mem); });
    MenuFile[1] = MenuP[0]->addSeparator();
    MenuFile[2] = voce(MenuP[0], QStringLiteral("MenuFile_2"), [this] { clickTasto(TastoVivo::Esci); });
    MenuReg[0] = voce(MenuP[1], QStringLiteral("MenuReg_0"), [this] { clickTasto(TastoVivo::Inizio); });
    MenuReg[1] = voce(MenuP[1], QStringLiteral("MenuReg_1"), [this] { clickTasto(TastoVivo::Pausa); });
    MenuReg[2] = voce(MenuP[1], QStringLiteral("MenuReg_2"), [this] { clickTasto(TastoVivo::Fine); });
    const QKeySequence scorciatoie[3] = {QKeySequence(Qt::SHIFT | Qt::Key_F2), QKeySequence(Qt::SHIFT | Qt::Key_F5),
                                         QKeySequence(Qt::SHIFT | Qt::Key_F9)};
    // Adding the action to the page as well makes the page the shortcut's context: it works while
    // the page or one of its children has the focus. tastoFunzione lets keys with Shift through,
    // so Shift+F2 is not also taken as F2.
    for (int i = 0; i < 3; ++i) {
        MenuReg[std::size_t(i)]->setShortcut(scorciatoie[i]);
        MenuReg[std::size_t(i)]->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(MenuReg[std::size_t(i)]);
    }
    MenuReg[1]->setVisible(false);
    // one, two or three charts: one excludes the others, so the menu draws them as options
    auto* numeroGrafici = new QActionGroup(this);
    numeroGrafici->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (int i = 0; i < 3; ++i) {
        MenuG[std::size_t(i)] =
            voce(MenuP[2], QStringLiteral("MenuG_%1").arg(i), [this, i] { clickNumeroGrafici(i + 1); });
        MenuG[std::size_t(i)]->setCheckable(true);
        numeroGrafici->addAction(MenuG[std::size_t(i)]);
    }
    // The separators take an index of their own, here 3 and in MenuFile 1; caricoTesti skips these
    // when it sets the captions.
    MenuG[3] = MenuP[2]->addSeparator();
    MenuG[4] = voce(MenuP[2], QStringLiteral("MenuG_4"), [this] { clickTasto(TastoVivo::Blocca); });
    MenuG[5] = voce(MenuP[2], QStringLiteral("MenuG_5"), [this] { clickTasto(TastoVivo::Sblocca); });
    MenuImp[0] = voce(MenuP[3], QStringLiteral("MenuImp_0"), [this] { clickTasto(TastoVivo::Impostazioni); });
    MenuP[3]->menuAction()->setVisible(FlagEdizione.RVM);
    MenuP[3]->menuAction()->setEnabled(FlagEdizione.RVM);

    CanaliGraficabili = new QMenu(this);
    CanaliGraficabili->setObjectName(QStringLiteral("CanaliGraficabili"));
    CanaliVisualizzabili = new QMenu(this);
    CanaliVisualizzabili->setObjectName(QStringLiteral("CanaliVisualizzabili"));
    // Every channel gets an entry in both menus, at the index of its own number, so that no lookup
    // is needed later. The entries that the current configuration does not offer are hidden by the
    // two configuro methods.
    for (int c = 0; c < NumeroCanali; ++c) {
        QAction* g = CanaliGraficabili->addAction(QString());
        g->setObjectName(QStringLiteral("chgrafico_%1").arg(c));
        g->setCheckable(true);
        connect(g, &QAction::triggered, this, [this, c] {
            // The chart is the one apriMenuGrafico opened the menu for. Before any opening, and
            // after each handled choice, it is -1, which clickCanaleGrafico ignores.
            const int grafico = graficoSelezionato_;
            clickCanaleGrafico(grafico, c);
        });
        chgrafico[std::size_t(c)] = g;
        QAction* v = CanaliVisualizzabili->addAction(QString());
        v->setObjectName(QStringLiteral("chvisual_%1").arg(c));
        v->setCheckable(true);
        connect(v, &QAction::triggered, this, [this, c] { clickCanaleVisualizzato(c); });
        chvisual[std::size_t(c)] = v;
    }
}

void VisualDati::creoTasti()
{
    MenuPrinc = new QToolBar(this);
    MenuPrinc->setObjectName(QStringLiteral("MenuPrinc"));
    MenuPrinc->setToolButtonStyle(Qt::ToolButtonTextOnly);
    MenuPrinc->installEventFilter(this);
    for (int i = 0; i < NumeroTastiVivo; ++i) {
        const auto t = TastoVivo(i);
        QAction* a = MenuPrinc->addAction(QString::fromLatin1(ChiaviTasti[i]));
        a->setObjectName(QString::fromLatin1(ChiaviTasti[i]));
        if (t == TastoVivo::Alpha)
            a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, t] { clickTasto(t); });
        tasti_[std::size_t(i)] = a;
    }
    txtAlpha = new QLineEdit(MenuPrinc);
    txtAlpha->setObjectName(QStringLiteral("txtAlpha"));
    txtAlpha->setReadOnly(true);
    txtAlpha->setAlignment(Qt::AlignCenter);
    QFont f = txtAlpha->font();
    f.setBold(true);
    f.setPointSize(12);
    txtAlpha->setFont(f);
    txtAlpha->setFixedWidth(Twip(1200));
    // A widget in a toolbar is shown and hidden through the action addWidget returns, not by
    // itself. The action gets a name so that it can be found again, here and in commutoAlpha.
    MenuPrinc->addWidget(txtAlpha)->setObjectName(QStringLiteral("txtAlphaVoce"));
    LabRegistro = new QLineEdit(MenuPrinc);
    LabRegistro->setObjectName(QStringLiteral("LabRegistro"));
    LabRegistro->setReadOnly(true);
    LabRegistro->setFocusPolicy(Qt::NoFocus);
    QPalette p = LabRegistro->palette();
    p.setColor(QPalette::Text, Qt::red);
    p.setColor(QPalette::Base, Qt::white);
    LabRegistro->setPalette(p);
    QFont g = LabRegistro->font();
    g.setBold(true);
    LabRegistro->setFont(g);
    LabRegistro->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    MenuPrinc->addWidget(LabRegistro);
    // The filter is a child of the field it watches, so both are deleted together.
    LabRegistro->installEventFilter(new TestoRegistroAlRidimensiono(LabRegistro));
    txtAlpha->installEventFilter(this);

    // The recording's commands are shown by its state once the page is up;
    // the chart starts running.
    tasto(TastoVivo::Pausa)->setVisible(false);
    tasto(TastoVivo::Sblocca)->setVisible(false);
    tasto(TastoVivo::Sblocca)->setEnabled(false);
    // the chart menu offers what the button row offers: release only a frozen chart
    MenuG[5]->setEnabled(false);
    MenuImp[0]->setEnabled(false);
    // Without FlagEdizione.RVM both commands stay hidden and disabled. With it, Impostazioni still
    // starts disabled and waits for AbilitoImpostazioni, called when the recording's commands are
    // shown.
    for (TastoVivo t : {TastoVivo::Impostazioni, TastoVivo::Alpha}) {
        tasto(t)->setVisible(FlagEdizione.RVM);
        if (!FlagEdizione.RVM)
            tasto(t)->setEnabled(false);
    }
    tasto(TastoVivo::Impostazioni)->setEnabled(false);
    for (QAction* a : MenuPrinc->actions())
        if (a->objectName() == QLatin1String("txtAlphaVoce"))
            a->setVisible(false);
    // Tab reaches the bar's commands too, marked as they are reached; Return or Space presses one
    for (QAction* a : tasti_)
        if (QWidget* b = MenuPrinc->widgetForAction(a))
            b->setFocusPolicy(Qt::TabFocus);
}

void VisualDati::caricoTesti()
{
    for (int i = 0; i < 4; ++i)
        MenuP[std::size_t(i)]->setTitle(testo(QStringLiteral("MENUP.%1").arg(i)));
    for (int i : {0, 2})
        MenuFile[std::size_t(i)]->setText(testo(QStringLiteral("MENUFILE.%1").arg(i)));
    for (int i = 0; i < 3; ++i)
        MenuReg[std::size_t(i)]->setText(testo(QStringLiteral("MENUREG.%1").arg(i)));
    for (int i : {0, 1, 2, 4, 5})
        MenuG[std::size_t(i)]->setText(testo(QStringLiteral("MENUG.%1").arg(i)));
    MenuImp[0]->setText(testo("MENUIMP.0"));

    // Button captions and tooltips come from the menu entries, so the menu texts must be set
    // first. F1 stands for both start and pause, and F3 for both freeze and release: tastoFunzione
    // runs whichever of the pair is enabled.
    auto suggerimento = [this](TastoVivo t, const QString& prefisso, QAction* voce) {
        tasto(t)->setToolTip(prefisso + TolgoEcommerciale(voce->text()));
        tasto(t)->setText(TolgoEcommerciale(voce->text()));
    };
    const QString f1 = QStringLiteral("F1 - "), f2 = QStringLiteral("F2 - "), f3 = QStringLiteral("F3 - ");
    suggerimento(TastoVivo::Start_Mem, QString(), MenuFile[0]);
    suggerimento(TastoVivo::Inizio, f1, MenuReg[0]);
    suggerimento(TastoVivo::Pausa, f1, MenuReg[1]);
    suggerimento(TastoVivo::Fine, f2, MenuReg[2]);
    suggerimento(TastoVivo::Blocca, f3, MenuG[4]);
    suggerimento(TastoVivo::Sblocca, f3, MenuG[5]);
    suggerimento(TastoVivo::Impostazioni, QString(), MenuP[3]->menuAction());
    suggerimento(TastoVivo::Esci, QString(), MenuFile[2]);
    tasto(TastoVivo::Alpha)->setText(testo("ALPHA.CAPTION"));
    tasto(TastoVivo::Alpha)->setToolTip(testo("ALPHA.TOOLTIPTEXT"));

    BoxDati->setTitle(testo("BOXDATI.CAPTION"));
    BoxDati->setToolTip(testo("BOXDATI.TOOLTIPTEXT"));
    BoxOBD->setTitle(testo("BOXOBD.CAPTION"));
    BoxOBD->setToolTip(testo("BOXOBD.TOOLTIPTEXT"));
}

void VisualDati::configuroMenuCanaliGraficabili()
{
    for (int c = 0; c < NumeroCanali; ++c) {
        QAction* a = chgrafico[std::size_t(c)];
        a->setText(NomeCanale(c));
        // A channel is offered only when it has a slot in the current list and its table entry
        // allows it in a chart. An entry not offered is both hidden and disabled.
        const bool offerto = SlotCanale(c) >= 0 && TabellaCanali[std::size_t(c)].Graficabile;
        a->setVisible(offerto);
        a->setEnabled(offerto);
    }
}

void VisualDati::configuroMenuCanaliVisualizzabili()
{
    for (int c = 0; c < NumeroCanali; ++c) {
        QAction* a = chvisual[std::size_t(c)];
        a->setText(NomeCanale(c));
        const bool offerto = SlotCanale(c) >= 0 && TabellaCanali[std::size_t(c)].Visualizzabile;
        a->setVisible(offerto);
        a->setEnabled(offerto);
    }
}

// ---- charts -------------------------------------------------------------------------

void VisualDati::impostoGrafici(bool cancello, int profiloMod)
{
    // The profile number passed on counts from 1; -1 lies outside 1..10, so no profile has its
    // points replaced by a gap.
    GraficoDati->imposto(ImpostoTracce(), cancello, profiloMod);
}

void VisualDati::segnoCanaliGraficati(int grafico)
{
    // Both menus are cleared first, then the traces of this one chart are marked. The same channel
    // may be drawn in another chart, so marks from the last opened chart must not stay.
    for (QAction* a : chgrafico)
        a->setChecked(false);
    for (QAction* a : chgraficoOBD)
        a->setChecked(false);
    for (const ProfiloGrafico& p : TracceVivo.ProfiliGrafico) {
        if (p.NumeroGrafico != grafico)
            continue;
        // A trace's channel number tells which menu it belongs to: below NumeroCanali it is an
        // index into the gas channels, from PrimoIdOBD on an OBD channel. PrimoIdOBD + 3 marks
        // chgraficoOBD[3]; a number in neither range marks nothing.
        if (p.Canale >= 0 && p.Canale < NumeroCanali)
            chgrafico[std::size_t(p.Canale)]->setChecked(true);
        else if (p.Canale >= PrimoIdOBD && p.Canale < PrimoIdOBD + NumeroCanaliOBD)
            chgraficoOBD[std::size_t(p.Canale - PrimoIdOBD)]->setChecked(true);
    }
}

void VisualDati::apriMenuGrafico(int grafico)
{
    if (grafico < 1)
        return;
    graficoSelezionato_ = grafico;
    segnoCanaliGraficati(grafico);
    const QRect r = GraficoDati->rettangoloGrafico(grafico);
    CanaliGraficabili->popup(GraficoDati->mapToGlobal(r.topLeft()));
}

void VisualDati::clickNumeroGrafici(int n)
{
    const int prima = TracceVivo.NGrafici;
    bool cancello = false;
    // By the time of the click the menu has already moved its mark. When the change is refused the
    // mark goes back: with two charts before, prima - 1 = 1 marks the second entry again.
    if (!CambioNumeroGrafici(n, cancello)) {
        for (int i = 0; i < 3; ++i)
            MenuG[std::size_t(i)]->setChecked(i == prima - 1);
        return;
    }
    for (int i = 0; i < 3; ++i)
        MenuG[std::size_t(i)]->setChecked(i == n - 1);
    // cancello is filled by CambioNumeroGrafici. When it asks for the profiles to be emptied, the
    // points waiting in the chart buffer must go as well, or they would be added to a chart just
    // cleared.
    impostoGrafici(cancello, -1);
    if (cancello)
        SvuotoBufferGrafico();
}

void VisualDati::clickCanaleGrafico(int grafico, int canale)
{
    // Without a chosen chart, or with a frozen one, the choice does nothing. The mark the menu has
    // just changed is set right by segnoCanaliGraficati at the next opening.
    if (bloccato_ || grafico == -1)
        return;
    graficoSelezionato_ = grafico;
    segnoCanaliGraficati(grafico);
    bool disegnato = false;
    // The same entry adds or removes, depending on whether this chart already draws the channel.
    // Both conditions count: a channel drawn only in chart 1 is added when chosen from the menu of
    // chart 2.
    for (const ProfiloGrafico& p : TracceVivo.ProfiliGrafico)
        disegnato = disegnato || (p.Canale == canale && p.NumeroGrafico == grafico);
    // OBD traces are not kept in the settings
    const bool memorizzo = canale < PrimoIdOBD;
    if (!disegnato) {
        // Adding a trace empties every profile and the waiting points, so all traces start again
        // together. If the trace is refused, nothing is redrawn or lost.
        if (AggiungoTraccia(grafico, canale, memorizzo)) {
            impostoGrafici(true, -1);
            SvuotoBufferGrafico();
        }
    } else if (const auto tolto = TolgoTraccia(grafico, canale, memorizzo)) {
        // A removal keeps the points of the other traces; only the profile returned by
        // TolgoTraccia has its points replaced by a gap. The chart count is read again for the
        // menu's mark.
        for (int i = 0; i < 3; ++i)
            MenuG[std::size_t(i)]->setChecked(i == TracceVivo.NGrafici - 1);
        impostoGrafici(false, *tolto);
    }
    graficoSelezionato_ = -1;
}

int VisualDati::canaleTraccia(int traccia) const
{
    // Here the index counts from 0, unlike the chart's profiles, which count from 1. Outside the
    // range the answer is -1, as for no channel.
    return traccia >= 0 && traccia < MassimoProfili ? TracceVivo.ProfiliGrafico[std::size_t(traccia)].Canale : -1;
}

std::pair<double, double> VisualDati::scalaTempo() const { return GraficoDati->scalaTempo(); }
void VisualDati::impostoScalaTempo(double minimo, double massimo) { GraficoDati->impostoScalaTempo(minimo, massimo); }
void VisualDati::aggiungoPunti(int profilo, const PuntiGrafico& punti) { GraficoDati->aggiungoPunti(profilo, punti); }
void VisualDati::ridisegno() { GraficoDati->ridisegno(); }

// A value box, the same for the gas and the OBD channels.
QLabel* VisualDati::casellaValore(QWidget* riquadro, const QString& nome)
{
    QLabel* dati = CreoEtichetta(riquadro, nome);
        dati->setAlignment(Qt::AlignCenter);
        dati->setFrameShape(QFrame::Box);
        QFont f = dati->font();
        f.setBold(true);
        f.setPointSizeF(9.75);
        dati->setFont(f);
        dati->resize(Twip(1335), Twip(285));
        dati->installEventFilter(this);
    return dati;
}

void VisualDati::salvoCampioniRegistrati()
{
    SalvoCampioniRegistrati();
}

// ---- recording ----------------------------------------------------------------------------

void VisualDati::mostroTitoloRegistrazione(const QString& titolo)
{
    if (Finestra())
        Finestra()->impostoTitolo(titolo);
}

void VisualDati::mostroComandiRegistrazione(const ComandiRegistrazione& c)
{
    // A command is enabled only when it is also visible. The function keys test only whether a
    // button is enabled, so a hidden but enabled start would take F1 away from pause.
    auto applico = [](QAction* a, const ComandiRegistrazione::Comando& k) {
        a->setVisible(k.visibile);
        a->setEnabled(k.visibile && k.abilitato);
        a->setCheckable(true);
        a->setChecked(k.premuto);
    };
    applico(tasto(TastoVivo::Inizio), c.Inizio);
    applico(tasto(TastoVivo::Pausa), c.Pausa);
    applico(tasto(TastoVivo::Fine), c.Fine);
    applico(MenuReg[0], c.MenuInizio);
    applico(MenuReg[1], c.MenuPausa);
    applico(MenuReg[2], c.MenuFine);
    AbilitoMemorizzazione(c.Memorizza);
    // the settings of a recording are changed only while it is stopped
    AbilitoImpostazioni(c.Memorizza);
}

void VisualDati::mostroFileRegistrazione(const QString& testo, bool errore)
{
    // The tooltip is set first because TestoRegistroInVista reads the text from it; in the other
    // order the field would show the previous file.
    LabRegistro->setToolTip(testo);
    TestoRegistroInVista(LabRegistro);
    QPalette p = LabRegistro->palette();
    p.setColor(QPalette::Text, Qt::red);
    p.setColor(QPalette::Base, errore ? QColor(255, 220, 220) : QColor(Qt::white));
    LabRegistro->setPalette(p);
}

// ---- value boxes ----------------------------------------------------------------------

void VisualDati::creoBox(int c)
{
    auto& lab = LabMot[std::size_t(c)];
    auto& dati = DatiMot[std::size_t(c)];
    // A box that already exists is kept, so the call may be repeated for the same channel; only
    // its tooltips are set again.
    if (!lab) {
        lab = CreoEtichetta(BoxDati, QStringLiteral("LabMot_%1").arg(c));
        QFont f = lab->font();
        f.setBold(true);
        lab->setFont(f);
        QPalette p = lab->palette();
        p.setColor(QPalette::WindowText, ColoreQt(0x800000));
        lab->setPalette(p);
        lab->installEventFilter(this);
    }
    if (!dati) {
        dati = casellaValore(BoxDati, QStringLiteral("DatiMot_%1").arg(c));
    }
    lab->setToolTip(BoxDati->toolTip());
    dati->setToolTip(BoxDati->toolTip());
}

void VisualDati::toglioBox(int c)
{
    auto& lab = LabMot[std::size_t(c)];
    auto& dati = DatiMot[std::size_t(c)];
    // Box 0 is kept even when channel 0 is not shown, because altezzaRigaDati measures the height
    // of a name on it.
    if (c == 0) {
        // the form's own element: hidden, never removed
        for (QLabel* l : {lab, dati})
            if (l) {
                l->hide();
                l->setEnabled(false);
            }
        return;
    }
    // The pointers are cleared after the deletion: aggiornoValori, eventFilter and the layout take
    // a null entry as a channel without a box, and creoBox builds it anew when needed.
    delete lab;
    delete dati;
    lab = nullptr;
    dati = nullptr;
}

double VisualDati::altezzaRigaDati(int n) const
{
    const double altezzaDati = Twip(285);
    const double altezzaLab = LabMot[0] ? LabMot[0]->sizeHint().height() : QFontMetrics(font()).height();
    // The distance between the tops of two rows when n rows fill 92% of the frame; n rows have n -
    // 1 steps, so n must be at least 2. With a frame of 600, a value box of 19, a name of 13 and n
    // = 15: (552 - 6) / 14 = 39.
    return (0.92 * BoxDati->height() - (altezzaDati - altezzaLab)) / double(n - 1);
}

void VisualDati::visualizzoCanaliVisualizzati(bool aggiungo, int chi)
{
    // Box 0 is created and hidden at once, so that the row height is measured on a real name label
    // even when channel 0 is not among those shown.
    if (!LabMot[0]) {
        creoBox(0);
        toglioBox(0);
    }
    const double r = altezzaRigaDati(MassimoVisualizzati);
    std::vector<std::pair<QLabel*, QLabel*>> righe;
    for (int b = 0; b < NumeroCanali; ++b) {
        if (!Visualizzati.mostrato(b))
            continue;
        // With aggiungo the boxes are created, for one channel or, when chi is -1, for all those
        // shown. A layout after a resize passes false and moves only what already exists, so the
        // values stay in sight.
        if (aggiungo && (chi == -1 || chi == b))
            creoBox(b);
        QLabel* lab = LabMot[std::size_t(b)];
        QLabel* dati = DatiMot[std::size_t(b)];
        if (!lab || !dati)
            continue;
        QString didascalia = NomeCanale(b);
        if (const QString u = UnitaCanale(b); !u.isEmpty())
            didascalia += QStringLiteral(" [") + u + QStringLiteral("]");
        lab->setText(didascalia);
        // a new box starts empty, in the normal colours; the others keep their value
        if (aggiungo && (chi == -1 || chi == b)) {
            dati->clear();
            Coloro(dati, Normale);
        }
        for (QLabel* l : {lab, dati}) {
            l->setEnabled(true);
            l->show();
        }
        righe.emplace_back(lab, dati);
    }
    if (righe.empty())
        return;

    // Rows at the pitch of fifteen; a name on two lines pushes the rows below
    // down, keeping the gap a row of one line leaves. Fifteen rows that would
    // run past the frame close up to their own heights, then every name takes
    // a smaller type alike, down to what still reads at a glance.
    const int w = BoxDati->width();
    const double cima = 0.025 * BoxDati->height();
    const int fondo = BoxDati->height() - 2;
    // Places every row and returns the bottom of the last one, which the caller compares with the
    // frame. The labels are really moved at each trial, so the last trial made is the layout that
    // remains.
    auto dispongo = [&](double punti, bool strette) {
        double alte = 0;
        for (const auto& [lab, dati] : righe) {
            AdattoEtichetta(lab, w, punti);
            alte += lab->height() + dati->height();
        }
        // The gap between rows, never under 2 pixels. Closed up, the free height is shared among
        // the rows; otherwise it is what one row leaves of the pitch: with a pitch of 39, a name
        // of 13 and a box of 19, it is 7.
        const double spazio = strette ? std::max(2.0, (fondo - cima - alte) / double(righe.size()))
                                      : std::max(2.0, r - QFontMetrics(righe.front().first->font()).height() - Twip(285));
        double y = cima;
        int sotto = 0;
        for (const auto& [lab, dati] : righe) {
            lab->move(w / 2 - lab->width() / 2, int(y));
            dati->move(w / 2 - dati->width() / 2, lab->y() + lab->height());
            sotto = dati->y() + dati->height();
            // With that pitch of 39 and gap of 7, a row at 15 with a one-line name ends at 47 and
            // the next starts at max(54, 54) = 54. A two-line name of 26 ends the row at 60, and
            // the next starts at max(54, 67) = 67.
            y = strette ? sotto + spazio : std::max(y + r, sotto + spazio);
        }
        return sotto;
    };
    // A font set in pixels reports a point size of -1; 9 points are then the starting size.
    const double pieni = font().pointSizeF() > 0 ? font().pointSizeF() : 9;
    if (righe.size() > std::size_t(MassimoVisualizzati)) {
        dispongo(pieni, false); // marks beyond the frame's fifteen run past its bottom
        return;
    }
    // Each size is tried first at the normal pitch and then closed up, and the test stops at the
    // first that fits, leaving it in place. If none does, the loop ends before going below
    // PuntiMinimiNomi, and the closed-up rows at the last size stay.
    for (double punti = pieni;; punti -= 0.25)
        if (dispongo(punti, false) <= fondo || dispongo(punti, true) <= fondo || punti - 0.25 < PuntiMinimiNomi)
            break;
}

void VisualDati::clickCanaleVisualizzato(int c)
{
    if (c < 0 || c >= NumeroCanali)
        return;
    if (Visualizzati.mostrato(c)) {
        // Hiding can be refused, and then the box stays. When it succeeds, the remaining boxes are
        // laid out again without being emptied.
        if (NascondoCanaleVisualizzato(c)) {
            toglioBox(c);
            visualizzoCanaliVisualizzati(false, -1);
        }
    } else if (MostroCanaleVisualizzato(c)) {
        visualizzoCanaliVisualizzati(true, c);
    }
    // The menu has already turned its mark over at the click, so it is set again from what is
    // really shown; after a refused change this puts the old mark back.
    chvisual[std::size_t(c)]->setChecked(Visualizzati.mostrato(c));
}

void VisualDati::aggiornoValori()
{
    // The timer runs every 150 ms, but the boxes are touched only after a new sample. The flag is
    // lowered before the values are read, so the same sample is not shown twice.
    if (!CampioneNuovo)
        return;
    CampioneNuovo = false;
    for (int i = 0; i < VociCanaliRichiesti; ++i) {
        // The list may hold empty entries or numbers that are not gas channels; these have no box
        // here and would index outside the arrays.
        const int id = ListaCanaliRichiesti[std::size_t(i)].IdCanale;
        if (id < 0 || id >= NumeroCanali)
            continue;
        QLabel* box = DatiMot[std::size_t(id)];
        const bool mostrato = box && chvisual[std::size_t(id)]->isChecked() && Visualizzati.mostrato(id);
        if (mostrato) {
            const auto t = ValoreCanale(id);
            const QString valore = t.value_or(QString());
            const bool numero = t && TestoNumerico(valore);
            const double v = numero ? ConvertoTestoInNumero(valore) : 0;
            // Only the lowest bit of the switch state chooses the text: 2 gives STATO.0, 3 gives
            // STATO.1. The box's colours are not changed here.
            if (id == can::STATOCOM) {
                box->setText(numero ? LeggoTestoLingua(QStringLiteral("COMMUTATORE"),
                                                       (std::int64_t(std::nearbyint(v)) & 1) ? QStringLiteral("STATO.1")
                                                                                              : QStringLiteral("STATO.0"))
                                    : TestoMancante);
            } else if (!numero) {
                // Without a number the box also goes back to the normal colours, or an earlier
                // alarm would stay behind a value that is no longer there.
                box->setText(TestoMancante);
                Coloro(box, Normale);
            } else {
                box->setText(id == can::STATOALIM ? TestoStatoAlimentazione(valore) : valore);
                // An injection time is coloured by the duty cycle of its own fuel, not by its own
                // value: TONINJB alarms when DCINJB is 99 or more. TEMPGAS alarms below zero, so
                // -1 does and 0 does not. Channels not listed keep the colours given when the box
                // was filled.
                switch (id) {
                case can::TEMPGAS: Coloro(box, v < 0 ? Allarme : Normale); break;
                case can::TONINJB: Coloro(box, AlMassimo(can::DCINJB) ? Allarme : Normale); break;
                case can::TONINJG: Coloro(box, AlMassimo(can::DCINJG) ? Allarme : Normale); break;
                case can::DCINJB:
                case can::DCINJG: Coloro(box, v >= 99 ? Allarme : Normale); break;
                case can::CORREZPERC:
                case can::DELTAPORTATA: Coloro(box, ColoroEtichettaSegno(valore)); break;
                case can::STATOALIM: Coloro(box, ColoroCellaValore(v, Normale)); break;
                default: break;
                }
            }
        }
        // Outside the test on the box, so that the switch follows the state even when its channel
        // is not among the values shown.
        if (id == can::STATOCOM)
            AggiornoCommutatore(*this);
    }
}

void VisualDati::mostroImmagine(int indice)
{
    immagine_ = indice;
    MostroImmagineComm(Commutatore, indice);
}

void VisualDati::clickCommutatore()
{
    if (Commutatore->isEnabled())
        ChiedoCommutazione();
}

// ---- toolbar -------------------------------------------------------------------------

void VisualDati::clickTasto(TastoVivo t)
{
    switch (t) {
    case TastoVivo::Start_Mem:
        // the store page opens over this one
        if (RegistroPagine::istanza().mostro(Pagina::Memorf))
            setEnabled(false);
        // The signal follows the action, so whoever receives it finds the new state already in
        // place. Here it is sent even when the store page could not be opened.
        emit comandoRegistrazione(t);
        return;
    case TastoVivo::Inizio:
        InizioRegistrazione();
        emit comandoRegistrazione(t);
        return;
    case TastoVivo::Pausa:
        PausaRegistrazione();
        emit comandoRegistrazione(t);
        return;
    case TastoVivo::Fine:
        FineRegistrazione();
        emit comandoRegistrazione(t);
        return;
    // Freeze and release change places as a pair, visible and enabled together, because F3 runs
    // the one that is enabled. bloccato_ holds the channel menu closed until the release.
    case TastoVivo::Blocca:
        tasto(TastoVivo::Blocca)->setVisible(false);
        tasto(TastoVivo::Blocca)->setEnabled(false);
        tasto(TastoVivo::Sblocca)->setVisible(true);
        tasto(TastoVivo::Sblocca)->setEnabled(true);
        MenuG[4]->setEnabled(false);
        MenuG[5]->setEnabled(true);
        GraficoDati->blocco(true);
        bloccato_ = true;
        return;
    case TastoVivo::Sblocca:
        tasto(TastoVivo::Sblocca)->setVisible(false);
        tasto(TastoVivo::Sblocca)->setEnabled(false);
        tasto(TastoVivo::Blocca)->setVisible(true);
        tasto(TastoVivo::Blocca)->setEnabled(true);
        MenuG[4]->setEnabled(true);
        MenuG[5]->setEnabled(false);
        GraficoDati->blocco(false);
        bloccato_ = false;
        // What the chart buffer holds at the release is dropped, so the drawing goes on with
        // points gathered from now on.
        SvuotoBufferGrafico();
        return;
    case TastoVivo::Alpha:
        commutoAlpha(tasto(TastoVivo::Alpha)->isChecked());
        return;
    // The timer stops and the waiting action is forgotten before closing, so that no settings
    // dialog can open over a page on its way out.
    case TastoVivo::Esci:
        if (cosaFaccio_)
            cosaFaccio_->setEnabled(false);
        azionePendente_.clear();
        chiudo();
        return;
    // The dialog is not opened here: the request is only noted, and eseguoAzionePendente opens it
    // when the link allows. While one action waits, further presses change nothing.
    case TastoVivo::Impostazioni:
        if (azionePendente_.trimmed().isEmpty())
            azionePendente_ = QString::fromLatin1(ChiaviTasti[int(t)]);
        return;
    }
}

void VisualDati::commutoAlpha(bool premuto)
{
    QAction* voce = nullptr;
    for (QAction* a : MenuPrinc->actions())
        if (a->objectName() == QLatin1String("txtAlphaVoce"))
            voce = a;
    if (premuto) {
        if (voce)
            voce->setVisible(true);
        const Bytes alpha = CreoTrama(RichiestaLettura(idlocale::Alpha, {0x70, 0x09, 0x04}));
        // The alpha request takes the first free place behind the live data. With entry 1 empty
        // the cycle becomes live, alpha; with an OBD request in entry 1 it becomes live, OBD,
        // alpha.
        if (VoceCiclica(1).empty()) {
            ImpostoVoceCiclica(1, alpha);
            ImpostoVoceCiclica(2, {});
        } else {
            ImpostoVoceCiclica(2, alpha);
        }
        ImpostoVoceCiclica(3, {});
    } else {
        if (voce)
            voce->setVisible(false);
        // Entry 2 tells how the cycle stood. Empty: entry 1 was the alpha request and is cleared.
        // An OBD request: it replaces alpha in entry 1. Anything else is the alpha request itself,
        // and clearing entry 2 is enough. The size is tested before byte 4 is read.
        const Bytes seconda = VoceCiclica(2);
        if (seconda.empty())
            ImpostoVoceCiclica(1, {});
        else if (seconda.size() > 4 && (seconda[4] == 0xDF || seconda[4] == 0xDC))
            ImpostoVoceCiclica(1, seconda); // an OBD request moves up over the alpha request
        ImpostoVoceCiclica(2, {});
        ImpostoVoceCiclica(3, {});
    }
    // the cycle must not stand on the entry just emptied: it would send nothing
    // and wait for the time-out
    const int i = IndiceCiclico();
    if (i < 0 || i >= VociListaCiclica || VoceCiclica(i).empty())
        RiavvioCiclo();
}

void VisualDati::mostroAlpha(const QString& t, Colori c)
{
    txtAlpha->setText(t);
    QPalette p = txtAlpha->palette();
    p.setColor(QPalette::Base, ColoreQt(c.sfondo));
    p.setColor(QPalette::Text, ColoreQt(c.testo));
    txtAlpha->setPalette(p);
}

void VisualDati::eseguoAzionePendente()
{
    // While the window is disabled or the link cannot send, the action keeps waiting and is tried
    // again 100 ms later.
    if ((Finestra() && !Finestra()->abilitata()) || !PossoInviare())
        return;
    const QString azione = azionePendente_.trimmed().toUpper();
    // Once taken, the action is gone whatever happens next: if a recording is not stopped at that
    // moment, the request is dropped and not repeated later.
    azionePendente_.clear();
    if (azione != QLatin1String("IMPOSTAZIONI") || BufferRegistrazione.StatoRegistrazione != RegistrazioneFerma)
        return;
    // the settings dialog opens over this page
    if (RegistroPagine::istanza().mostro(Pagina::ImpReg))
        setEnabled(false);
}

void VisualDati::AbilitoMemorizzazione(bool abilitata)
{
    tasto(TastoVivo::Start_Mem)->setEnabled(abilitata);
    MenuFile[0]->setEnabled(abilitata);
}

void VisualDati::AbilitoImpostazioni(bool abilitata)
{
    tasto(TastoVivo::Impostazioni)->setEnabled(abilitata && FlagEdizione.RVM);
    MenuImp[0]->setEnabled(abilitata && FlagEdizione.RVM);
}

// ---- ports -----------------------------------------------------------------------------

void VisualDati::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

void VisualDati::abilito()
{
    // the page of the current page code: this one or a dialog over it; the
    // card and the recording settings have no port of their own, and are the
    // page in front when open
    if (PortaParametri* p = PortePagina<PortaParametri>::aperta(CodicePagina))
        p->abilito(true);
    else
        AbilitoPaginaAttiva(true);
}

bool VisualDati::alpha() const { return tasto(TastoVivo::Alpha)->isChecked(); }

bool VisualDati::dopoTimeout(int)
{
    // The alpha field is emptied, but its button keeps its state, and the cycle is restored
    // according to it. The OBD exchange goes back to its resting phase whatever it was doing.
    txtAlpha->clear();
    mostroAlpha(QString(), {colore::Bianco, colore::Nero});
    RipristinoCicloVivo(tasto(TastoVivo::Alpha)->isChecked());
    RichiestaDCInCiclo = -1;
    StatoOBD = FaseOBD::Ferma;
    return false;
}

bool VisualDati::dopoRifiuto(int, bool)
{
    // Unlike a time-out, a refusal leaves the alpha field and the cycle as they are. An OBD
    // exchange already in Valori or PIDSpeciali keeps its phase; any other phase goes back to
    // Ferma.
    RichiestaDCInCiclo = -1;
    if (StatoOBD != FaseOBD::Valori && StatoOBD != FaseOBD::PIDSpeciali)
        StatoOBD = FaseOBD::Ferma;
    return false;
}

// ---- close --------------------------------------------------------------------------------

void VisualDati::alloScaricamento()
{
    if (chiusa_)
        return;
    // Set before the rest, so that a second call, from the destructor or from chiudo, returns at
    // once and the recording is not saved twice.
    chiusa_ = true;
    // the timers belong to the loop, which may end before the widget is deleted
    visDati_.reset();
    cosaFaccio_.reset();
    ridimensiono_.reset();
    RileggoTempoAcqDati();
    // The timers are already gone here, so no refresh or pending action can run while the samples
    // are being saved.
    if (BufferRegistrazione.StatoRegistrazione == RegistrazioneInCorso)
        salvoCampioniRegistrati();
    FermoOBDLive();
    DistruggoTimerRichiestaOBD();
}

void VisualDati::chiudo()
{
    if (chiusa_)
        return;
    // The unloading comes before the page is handed to ChiudoPagina; the destructor then finds
    // chiusa_ set and does nothing more.
    alloScaricamento();
    ChiudoPagina(Pagina::VisualDati, false);
}

void VisualDati::closeEvent(QCloseEvent* e)
{
    // closing the main window closes the page as its exit does
    if (!chiusa_)
        clickTasto(TastoVivo::Esci);
    e->accept();
}

// ---- keys, mouse and layout ---------------------------------------------------------------

bool VisualDati::tastoFunzione(QKeyEvent* e)
{
    // Combinations with Shift, Ctrl or Alt are left alone, since the recording menu has Shift+F2,
    // Shift+F5 and Shift+F9 for itself.
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    auto attivo = [this](TastoVivo t) { return tasto(t)->isEnabled(); };
    switch (e->key()) {
    case Qt::Key_F1:
        // F1 starts when start is enabled, otherwise pauses. The key counts as handled even when
        // neither is possible, so it goes no further.
        if (attivo(TastoVivo::Inizio))
            clickTasto(TastoVivo::Inizio);
        else if (attivo(TastoVivo::Pausa))
            clickTasto(TastoVivo::Pausa);
        return true;
    case Qt::Key_F2:
        if (attivo(TastoVivo::Fine))
            clickTasto(TastoVivo::Fine);
        return true;
    case Qt::Key_F3:
        if (attivo(TastoVivo::Blocca))
            clickTasto(TastoVivo::Blocca);
        else if (attivo(TastoVivo::Sblocca))
            clickTasto(TastoVivo::Sblocca);
        return true;
    case Qt::Key_F5:
        clickCommutatore();
        return true;
    case Qt::Key_Escape:
        clickTasto(TastoVivo::Esci);
        return true;
    default:
        return false;
    }
}

void VisualDati::keyPressEvent(QKeyEvent* e)
{
    if (!tastoFunzione(e))
        QWidget::keyPressEvent(e);
}

bool VisualDati::eventFilter(QObject* o, QEvent* e)
{
    // Keys pressed in the watched children come through here before the child sees them, so the
    // function keys work wherever the focus is among them; keys pressed on the page itself arrive
    // in keyPressEvent.
    if (e->type() == QEvent::KeyPress && tastoFunzione(static_cast<QKeyEvent*>(e)))
        return true;
    // The menu key, or Shift+F10, on the OBD panel opens its channel menu as a right click does.
    const auto* k = e->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(e) : nullptr;
    const bool menu = e->type() == QEvent::ContextMenu
        || (k && k->key() == Qt::Key_Menu && k->modifiers() == Qt::NoModifier)
        || (k && k->key() == Qt::Key_F10 && k->modifiers() == Qt::ShiftModifier);
    // On the OBD panel the request for a menu is always consumed, even when the channel menu is
    // missing or disabled and nothing opens.
    if (menu && o->isWidgetType() && (o == BoxOBD || o == BloccoDatiOBD)) {
        if (OBDVisualizzabili && OBDVisualizzabili->isEnabled())
            OBDVisualizzabili->popup(mapToGlobal(QPoint(BoxOBD->x() + BoxOBD->width(), BoxOBD->y())));
        return true;
    }
    if (e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (o == Commutatore && m->button() == Qt::LeftButton) {
            clickCommutatore();
            return true;
        }
        // The arrays hold null for channels without a box, and a null never equals the object that
        // received the event. A right click on a name or a value thus counts as one on the frame.
        const bool box = o == BoxDati
            || std::find(LabMot.begin(), LabMot.end(), o) != LabMot.end()
            || std::find(DatiMot.begin(), DatiMot.end(), o) != DatiMot.end();
        if (box && m->button() == Qt::RightButton) {
            CanaliVisualizzabili->popup(mapToGlobal(QPoint(BoxDati->x() + BoxDati->width(), BoxDati->y())));
            return true;
        }
        const bool obd = o == BoxOBD || std::find(LabOBD.begin(), LabOBD.end(), o) != LabOBD.end()
            || std::find(DatiOBD.begin(), DatiOBD.end(), o) != DatiOBD.end();
        if (obd && m->button() == Qt::RightButton) {
            if (OBDVisualizzabili->isEnabled())
                OBDVisualizzabili->popup(mapToGlobal(QPoint(BoxOBD->x() + BoxOBD->width(), BoxOBD->y())));
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void VisualDati::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    dispongo();
}

void VisualDati::dispongo()
{
    // The order matters, since each step uses the previous ones: the bars give the top, the value
    // frame gives the bottom, the switch is placed against that bottom, the OBD frame ends at the
    // switch, and the chart takes the width left between the two frames.
    const int barra = BarraMenu->sizeHint().height();
    BarraMenu->setGeometry(0, 0, width(), barra);
    const int alto = barra + MenuPrinc->sizeHint().height();
    MenuPrinc->setGeometry(0, barra, width(), alto - barra);
    const int margine = Twip(150);
    // The frame takes 13% of the width, 130 pixels of 1000. A page lower than its bars would give
    // a negative height, which is brought to 0, as for the other areas.
    BoxDati->setGeometry(0, alto, int(0.13 * width()), std::max(0, height() - alto - margine));
    const int fondo = BoxDati->y() + BoxDati->height();
    // the car's captions are long: room for most of them on one line
    const int largo = std::max(BoxDati->width(), Twip(3000));
    const int sinistraOBD = width() - largo - margine;
    // the switch centred under the OBD frame, above the edition's mark where the mark lies there
    const int x = sinistraOBD + (largo - Commutatore->width()) / 2;
    Commutatore->move(x, FondoSopraMarchio(this, x, x + Commutatore->width(), fondo) - Commutatore->height());
    BoxOBD->setGeometry(sinistraOBD, alto, largo, std::max(0, Commutatore->y() - alto));
    posizionoEtichetteOBD();
    // the charts end at the OBD frame, or left of the edition's mark where it reaches further left
    const int fineGrafico = std::min(BoxOBD->x(), InizioMarchio(this, alto, fondo));
    GraficoDati->setGeometry(BoxDati->x() + BoxDati->width(), alto,
                             std::max(0, fineGrafico - (BoxDati->x() + BoxDati->width())), BoxDati->height());
    GraficoDati->show();
    // The rows depend on the frame's new size. With false no box is created or emptied, so the
    // values shown survive the resize.
    visualizzoCanaliVisualizzati(false, -1);
}

void AdattoEtichetta(QLabel* l, int larghezza, double punti)
{
    // The font is set only when the size really differs; a size of 0 or less leaves it as it is.
    if (punti > 0 && l->font().pointSizeF() != punti) {
        QFont f = l->font();
        f.setPointSizeF(punti);
        l->setFont(f);
    }
    // Wrapping is switched off first so that adjustSize measures the name on one line; a label
    // wrapped at an earlier, narrower width would otherwise not return to a single line.
    l->setWordWrap(false);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->adjustSize();
    // a name wider than the frame goes on to a second line, in the same type as the others
    if (larghezza > 2 && l->width() > larghezza - 2) {
        // In a frame of 130 a name of up to 128 pixels stays on one line; one of 140 is set to a
        // width of 128 and takes the height that width needs.
        l->setText(TestoConParentesiUnite(l->text()));
        l->setWordWrap(true);
        l->resize(larghezza - 2, l->heightForWidth(larghezza - 2));
    }
}

void RegistroPaginaVisualDati()
{
    // Only the way to build the page is registered here; the page itself is created when the
    // registry calls the function. Its recovery and the follow-up of its writes are registered
    // along with it.
    RegistroPagine::istanza().registro(Pagina::VisualDati, [] { return new VisualDati; });
    RegistroRecuperoVisualDati();
    RegistroSeguitiVisualDati();
}

} // namespace gasecu
