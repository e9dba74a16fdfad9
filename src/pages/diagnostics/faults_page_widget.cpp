/*
 * Shows the ECU's fault codes in a table with a guide text, a context text and a row of buttons,
 * and passes cell moves, clicks and Escape to the controller reached through Diagnostica(). The
 * controller answers through the VistaErrori methods, which fill the table, write the texts and
 * enable or hide the buttons. Geometry is worked out in window units in disposizione_: preparoRiga
 * first measures the button row, then DispongoDiagnostica fills in the rectangles, and Pixel
 * converts them. The flag scaricando_ is shared by the destructor, alloScaricamento and chiudo, so
 * that the controller is released once and a closing page is not closed again.
 */
#include "pages/diagnostics/faults_page_widget.h"
#include "pages/diagnostics/faults_recovery.h"
#include "pages/diagnostics/faults_continuations.h"
#include "link/wire.h"

#include "diagnostics/calibration_availability.h"
#include "shell/editions.h"
#include "shell/focus_order.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/ui.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

namespace gasecu {

namespace {

const QString Sezione = QStringLiteral("Diagnostica");

QString dfg(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave, QStringLiteral(".DFG")); }
QString tasti(const char* chiave) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); }

// Window units to pixels at 96 dots per inch.
QRect Pixel(const QRectF& r)
{
    // Position and size are rounded separately, so 1695 by 495 units gives 113 by 33 pixels
    // wherever the rectangle lies.
    return QRect(qRound(r.left() / 15.0), qRound(r.top() / 15.0), qRound(r.width() / 15.0), qRound(r.height() / 15.0));
}

void Colore(QWidget* w, QPalette::ColorRole ruolo, const QColor& c)
{
    // The widget's own palette is copied first, so the other colour roles keep their values.
    QPalette p = w->palette();
    p.setColor(ruolo, c);
    w->setPalette(p);
}

} // namespace

// The controls are built first, then laid out, and the controller gets the page last, when
// everything it can reach through VistaErrori exists.
PaginaDiagnostica::PaginaDiagnostica(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    if (Finestra())
        Finestra()->impostoTitolo(dfg(QStringLiteral("CAPTION")));

    QFont grassetto = font();
    grassetto.setBold(true);
    const QColor blu(0, 0, 128);

    // The columns are code, name, type and state, in the order aggiungoRiga fills them. Rows come
    // only from the controller.
    MappaErrori = new QTableWidget(0, 4, this);
    MappaErrori->setObjectName(QStringLiteral("MappaErrori"));
    QStringList testata;
    for (int c = 0; c < 4; ++c)
        testata << dfg(QStringLiteral("MAPPAERRORI.") + QString::number(c));
    MappaErrori->setHorizontalHeaderLabels(testata);
    MappaErrori->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // the state column takes what the others leave: no blank strip on the right
    MappaErrori->horizontalHeader()->setStretchLastSection(true);
    MappaErrori->verticalHeader()->hide();
    MappaErrori->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the buttons; the arrows move among the codes.
    MappaErrori->setTabKeyNavigation(false);
    MappaErrori->setSelectionMode(QAbstractItemView::SingleSelection);
    MappaErrori->setSelectionBehavior(QAbstractItemView::SelectItems);
    MappaErrori->installEventFilter(this);
    // Emptying the table reports row -1, which is dropped here. The controller counts rows from 1,
    // so the table's row 0 goes to it as 1.
    connect(MappaErrori, &QTableWidget::currentCellChanged, this, [](int riga, int, int, int) {
        if (riga >= 0)
            Diagnostica().cambioCella(riga + 1);
    });

    auto etichetta = [&](const char* nome, const QString& testo, const QColor& colore) {
        QLabel* l = CreoEtichetta(this, QString::fromLatin1(nome));
        l->setText(testo);
        Colore(l, QPalette::WindowText, colore);
        return l;
    };
    LabDia0 = etichetta("LabDia_0", dfg(QStringLiteral("LABDIA.0")), blu);
    DuePunti = etichetta("DuePunti_20", QStringLiteral(": "), blu);
    NErrori = etichetta("NErrori", QString(), Qt::black);
    Segnalazione1 = etichetta("Segnalazione1", QString(), Qt::black);
    Segnalazione1->setWordWrap(true);
    Segnalazione1->setAlignment(Qt::AlignCenter);

    auto testo = [&](const char* nome) {
        auto* t = new QTextEdit(this);
        t->setObjectName(QString::fromLatin1(nome));
        t->setReadOnly(true);
        t->setAcceptRichText(false);
        t->installEventFilter(this);
        return t;
    };
    GuidaDiagnosi = testo("GuidaDiagnosi");
    ContestoAss = testo("ContestoAss");

    // The action is a pointer to a controller method, captured by value because the connection
    // outlives this constructor. A null action makes no connection: Calibrazione opens the panel
    // instead and is connected further down.
    auto tasto = [&](const char* nome, const char* chiave, void (ControlloDiagnostica::*azione)()) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(tasti(chiave));
        b->setFont(grassetto);
        b->installEventFilter(this);
        if (azione)
            connect(b, &QPushButton::clicked, this, [azione] { (Diagnostica().*azione)(); });
        return b;
    };
    Esci = tasto("Esci", "ESCI", &ControlloDiagnostica::esco);
    Rileggi = tasto("Rileggi", "RILEGGI", &ControlloDiagnostica::rileggo);
    Cancella = tasto("Cancella", "CANCELLA", &ControlloDiagnostica::cancello);
    Calibrazione = tasto("Calibrazione", "TARATURA", nullptr);
    MemErrori = tasto("MemErrori", "REPORT", &ControlloDiagnostica::report);
    EsportaCSV = tasto("cmdExportCSV", "EXPORTCSV", &ControlloDiagnostica::esportoCSV);
    BloccoDiagnosi = tasto("cmdBloccoDiagnosi", "BLOCCODIAG", &ControlloDiagnostica::bloccoDiagnosi);

    // the codes read are cleared in the ECU
    SegnoControlloDistruttivo(Cancella);

    BoxCal = new RiquadroCalibrazione(this);
    // Qt runs the slots of one signal in the order they were connected, so the panel opens before
    // the two texts are disabled.
    connect(Calibrazione, &QPushButton::clicked, BoxCal, &RiquadroCalibrazione::apro);
    // The two texts lie under the panel: while it is up they take no Tab.
    connect(Calibrazione, &QPushButton::clicked, this, [this] { testiSottoIlPannello(false); });

    // Qt holds back the resize event of a widget that is not shown yet, so dispongo is called by
    // hand to have the geometry ready before the controller starts.
    resize(Twip(14010), Twip(8595));
    PosizionoForm(this, 0);
    dispongo();
    Diagnostica().apro(*this);
}

PaginaDiagnostica::~PaginaDiagnostica()
{
    // Deleted without an unload: the controller must not keep the page.
    if (!scaricando_) {
        // Set before esco, so that a call to chiudo coming back from the controller returns at
        // once. The child widgets are still alive here, since Qt deletes them in the base
        // destructor.
        scaricando_ = true;
        Diagnostica().esco();
    }
}

QWidget* PaginaDiagnostica::controllo(ControlloErrori c) const
{
    // A new ControlloErrori value needs its case here; until then it yields a null pointer, which
    // both callers take as nothing to do.
    switch (c) {
    case ControlloErrori::Griglia: return MappaErrori;
    case ControlloErrori::Rileggi: return Rileggi;
    case ControlloErrori::MemErrori: return MemErrori;
    case ControlloErrori::Cancella: return Cancella;
    case ControlloErrori::Esci: return Esci;
    case ControlloErrori::Calibrazione: return Calibrazione;
    case ControlloErrori::BloccoDiagnosi: return BloccoDiagnosi;
    case ControlloErrori::EsportaCSV: return EsportaCSV;
    }
    return nullptr;
}

// ---- VistaErrori ---------------------------------------------------------------

void PaginaDiagnostica::abilitoPagina(bool abilitata) { setEnabled(abilitata); }

void PaginaDiagnostica::abilitoControllo(ControlloErrori c, bool abilitato)
{
    if (QWidget* w = controllo(c))
        w->setEnabled(abilitato);
    // The first call about Calibrazione uses up the flag set by chiudoRiquadriCalibrazione,
    // whether it enables or disables the button. The keys move there only if the button is enabled
    // and on screen.
    if (c == ControlloErrori::Calibrazione && tastiACalibrazione_) {
        tastiACalibrazione_ = false;
        if (abilitato && Calibrazione->isVisible())
            Calibrazione->setFocus(Qt::OtherFocusReason);
    }
}

void PaginaDiagnostica::mostroControllo(ControlloErrori c, bool visibile)
{
    QWidget* w = controllo(c);
    // Leaves when the control is already as asked: hidden with visibile false, or not hidden with
    // visibile true. isHidden is used rather than isVisible because the latter is also false for a
    // shown button while the page itself is not on screen.
    if (!w || w->isHidden() != visibile)
        return;
    w->setVisible(visibile);
    // Only a control in the band two button heights deep at the bottom belongs to the row; the
    // table, for one, lies higher and needs no new layout.
    if (w->y() < height() - Twip(495) * 2)
        return;
    // a button of the row shown or hidden: the row closes up about its middle again
    DisposizioneDiagnostica& d = disposizione_;
    preparoRiga();
    DispongoDiagnostica(width() * 15.0, height() * 15.0, d);
    // Only the buttons are moved. A full dispongo would also enable Esci and Rileggi and disable
    // Cancella, overriding the states the controller has set.
    for (const auto& [b, r] : std::initializer_list<std::pair<QWidget*, const QRectF*>>{
             {Esci, &d.Esci}, {Rileggi, &d.Rileggi}, {Cancella, &d.Cancella}, {BloccoDiagnosi, &d.BloccoDiagnosi},
             {Calibrazione, &d.Calibrazione}, {MemErrori, &d.MemErrori}, {EsportaCSV, &d.EsportaCSV}})
        b->setGeometry(Pixel(*r));
}

// The row: the buttons shown, each as wide as its words need, and its end
// left of the edition's mark.
void PaginaDiagnostica::preparoRiga()
{
    // Must run before DispongoDiagnostica, which works on the widths, the flags and the limits
    // stored here. NellaRiga is indexed by position in riga, so changing the order of the entries
    // changes which button each flag refers to.
    DisposizioneDiagnostica& d = disposizione_;
    const std::pair<QPushButton*, QRectF*> riga[] = {{Rileggi, &d.Rileggi},           {Cancella, &d.Cancella},
                                                      {BloccoDiagnosi, &d.BloccoDiagnosi}, {Calibrazione, &d.Calibrazione},
                                                      {MemErrori, &d.MemErrori},       {EsportaCSV, &d.EsportaCSV}};
    // The row starts 1.2 button heights above the bottom edge. The limits found in pixels are
    // multiplied by 15 to match the window units of the layout.
    const int altoRiga = height() - int(1.2 * Twip(495));
    d.FineRiga = 15.0 * InizioMarchio(this, altoRiga, altoRiga + Twip(495));
    d.FondoCal = 15.0 * FondoSopraMarchio(this, 0, width(), height());
    // a smaller margin about the words where the usual one would take the row onto the mark
    for (double margine : {240.0, 120.0}) {
        // The sum starts with Esci, which has a fixed width and is not in riga. Each button shown
        // adds its own width and a gap of a tenth of Esci's.
        double larga = d.Esci.width();
        for (std::size_t i = 0; i < std::size(riga); ++i) {
            auto [b, r] = riga[i];
            d.NellaRiga[i] = !b->isHidden();
            // For a label 80 pixels wide this gives 1200 + 240 = 1440 units, or 1320 at the
            // smaller margin; one of 60 pixels would come to 1140 and is raised to 1200. Hidden
            // buttons get a width too but do not count in the sum.
            r->setWidth(std::max(1200.0, 15.0 * b->sizeHint().width() + margine));
            if (d.NellaRiga[i])
                larga += r->width() + 0.1 * d.Esci.width();
        }
        // If the row is still too long at the second margin, the loop ends and the widths of that
        // margin stand.
        if (larga <= d.FineRiga)
            break;
    }
}

// Removes the rows and their items but keeps the headings, which are set once in the constructor.
void PaginaDiagnostica::svuotoGriglia() { MappaErrori->setRowCount(0); }

void PaginaDiagnostica::aggiungoRiga(const RigaErrore& r)
{
    // The count before the insertion is the index of the new last row.
    const int n = MappaErrori->rowCount();
    MappaErrori->insertRow(n);
    const QString celle[] = {r.codice, r.nome, r.tipo, r.stato};
    for (int c = 0; c < 4; ++c)
        MappaErrori->setItem(n, c, new QTableWidgetItem(celle[c]));
    // The table owns the items from setItem on, so the state cell is fetched back from it to be
    // coloured.
    QTableWidgetItem* stato = MappaErrori->item(n, 3);
    stato->setBackground(ColoreQt(r.sfondoStato));
    stato->setForeground(ColoreQt(r.testoStato));
}

void PaginaDiagnostica::selezionoRiga(int riga)
{
    // Rows are counted from 1 here, and a number outside the list is ignored. Moving the current
    // cell fires currentCellChanged, so selecting row 3 sets index 2 and the controller gets
    // cambioCella(3); if that cell is already current, no signal follows.
    if (riga >= 1 && riga <= MappaErrori->rowCount())
        MappaErrori->setCurrentCell(riga - 1, 0);
}

void PaginaDiagnostica::focoGriglia()
{
    // setFocus without a reason counts as OtherFocusReason, which eventFilter lets pass without
    // asking the controller for a context.
    if (MappaErrori->isEnabled() && MappaErrori->isVisible())
        MappaErrori->setFocus();
}

void PaginaDiagnostica::scrivoNumeroErrori(const QString& t) { NErrori->setText(t); }
void PaginaDiagnostica::scrivoContesto(const QString& t) { ContestoAss->setPlainText(t); }
void PaginaDiagnostica::scrivoGuida(const QString& t) { GuidaDiagnosi->setPlainText(t); }
void PaginaDiagnostica::scrivoSegnalazione1(const QString& t)
{
    // The text goes in before the fitting, which measures the label with its new content.
    Segnalazione1->setText(t);
    adattoSegnalazione1();
}

// A long message (a damaged database named with its fault and what to do) is
// drawn smaller rather than cut at the top and the bottom of its strip.
void PaginaDiagnostica::adattoSegnalazione1()
{
    // Each fitting starts again from the page's own size, so a short message after a long one
    // returns to full size. A font set in pixels reports a point size of -1, and 9 is used
    // instead.
    QFont f = Segnalazione1->font();
    const double pieni = font().pointSizeF() > 0 ? font().pointSizeF() : 9;
    for (double punti = pieni;; punti -= 0.5) {
        f.setPointSizeF(punti);
        Segnalazione1->setFont(f);
        // From 9 points the sizes tried are 9, 8.5, 8 and so on down to 6, which is accepted even
        // if the text still does not fit.
        if (punti <= 6 || Segnalazione1->heightForWidth(Segnalazione1->width()) <= Segnalazione1->height())
            break;
    }
}

void PaginaDiagnostica::chiudoRiquadriCalibrazione()
{
    // Qt would pass the keys along the chain, to the page's frame
    const QWidget* f = window() ? window()->focusWidget() : nullptr;
    // Read before chiudoTutto, because hiding the panel takes the focus out of it and the answer
    // would be lost. abilitoControllo uses the flag later.
    tastiACalibrazione_ = BoxCal->isVisible() && f && BoxCal->isAncestorOf(f);
    BoxCal->chiudoTutto();
    testiSottoIlPannello(true);
}

void PaginaDiagnostica::testiSottoIlPannello(bool abilitati)
{
    GuidaDiagnosi->setEnabled(abilitati);
    ContestoAss->setEnabled(abilitati);
}

void PaginaDiagnostica::chiudo(bool salvaMappa)
{
    if (scaricando_)
        return;
    // Nothing after this call touches the page's members, only the parameter and the registry, so
    // the rest does not depend on the page still existing.
    ChiudoPagina(Pagina::Diagnostica, false);
    if (!salvaMappa)
        return;
    // The save-map page comes back here (diagnostics, fault codes) once done.
    if (MostroSalvaMappa(QStringLiteral("2"), QStringLiteral("3")))
        if (QWidget* home = RegistroPagine::istanza().pagina(Pagina::SeqFasato))
            home->setEnabled(false);
}

// ---- PortaParametri ------------------------------------------------------------

void PaginaDiagnostica::abilito(bool abilitata) { setEnabled(abilitata); }

void PaginaDiagnostica::bloccoMemorizzato(std::uint8_t idLocale)
{
    // The codes the installation can diagnose follow the configuration just read.
    if (idLocale == idlocale::BloccoC5)
        AggiornoDiagnosiDaImpianto();
}

void PaginaDiagnostica::lettureFinite() { setEnabled(true); }

void PaginaDiagnostica::alloScaricamento()
{
    if (scaricando_)
        return;
    // Also tells the destructor that the controller has already been released, so esco is not
    // called a second time from there.
    scaricando_ = true;
    Diagnostica().esco();
}

// ---- keys and layout -------------------------------------------------------------

bool PaginaDiagnostica::tasto(QKeyEvent* e)
{
    // Returns true when the key has been dealt with. Any key but Escape is left to the control or
    // to Qt.
    if (e->key() != Qt::Key_Escape)
        return false;
    const bool modificatori = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // the calibration panel over the page: Escape closes its open view by the
    // view's Cancel, or by its OK where that is the view's only button (a view
    // that only shows), and then the panel by its OK, which asks before it
    // drops what the fitter changed
    if (!modificatori && BoxCal->isVisible()) {
        // Gives the button that closes a view, or null when that view is not open, so that the
        // search goes on to the next one.
        auto chiusura = [](QWidget* vista, QPushButton* annulla, QPushButton* ok) -> QPushButton* {
            return vista->isVisible() ? (annulla->isVisible() ? annulla : ok) : nullptr;
        };
        // The views are tried before the panel, so one Escape closes one level: first BoxDati,
        // then BoxAggiuntivi, then the panel itself.
        QPushButton* b = chiusura(BoxCal->BoxDati, BoxCal->BoxDati->TastoAnnulla, BoxCal->BoxDati->TastoOK);
        if (!b)
            b = chiusura(BoxCal->BoxAggiuntivi, BoxCal->BoxAggiuntivi->TastoAnnullaA, BoxCal->BoxAggiuntivi->TastoOKA);
        if (!b)
            b = BoxCal->TastoOK1;
        if (b->isVisible() && b->isEnabled())
            b->click();
        // The key is consumed even when the button could not be pressed, otherwise Escape would
        // act on the page beneath the open panel.
        return true;
    }
    // 27 is the character code of Escape. With Shift, Ctrl or Alt held the panel is skipped, and
    // the controller is told that a modifier was down.
    Diagnostica().tasto(27, modificatori);
    return true;
}

void PaginaDiagnostica::keyPressEvent(QKeyEvent* e)
{
    // Serves keys that come to the page itself or rise from a child without the filter. An Escape
    // taken by eventFilter does not arrive here.
    if (!tasto(e))
        QWidget::keyPressEvent(e);
}

bool PaginaDiagnostica::eventFilter(QObject* o, QEvent* e)
{
    // The page sees the keys before its controls do.
    if (e->type() == QEvent::KeyPress && tasto(static_cast<QKeyEvent*>(e)))
        return true;
    // Only the user's move into the grid asks a context: the focus coming back
    // when the page is enabled again would ask one after every reply, for ever.
    if (o == MappaErrori && e->type() == QEvent::FocusIn) {
        // With no current cell currentRow() is -1, so the controller receives 0 instead of a row
        // number.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        if (r == Qt::MouseFocusReason || r == Qt::TabFocusReason || r == Qt::BacktabFocusReason
            || r == Qt::ShortcutFocusReason)
            Diagnostica().focoGriglia(MappaErrori->currentRow() + 1);
    }
    return QWidget::eventFilter(o, e);
}

void PaginaDiagnostica::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    dispongo();
}

void PaginaDiagnostica::dispongo()
{
    sfondo_->setGeometry(0, 0, width(), height());
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
    DisposizioneDiagnostica& d = disposizione_;
    // The order matters: the row is measured, the rectangles are computed from it, and only then
    // are the widgets placed.
    preparoRiga();
    DispongoDiagnostica(width() * 15.0, height() * 15.0, d);
    const std::pair<QWidget*, const QRectF*> posti[] = {
        {Esci, &d.Esci},
        {Rileggi, &d.Rileggi},
        {Cancella, &d.Cancella},
        {Calibrazione, &d.Calibrazione},
        {MemErrori, &d.MemErrori},
        {EsportaCSV, &d.EsportaCSV},
        {BloccoDiagnosi, &d.BloccoDiagnosi},
        {Segnalazione1, &d.Segnalazione1},
        {MappaErrori, &d.MappaErrori},
        {GuidaDiagnosi, &d.GuidaDiagnosi},
        {ContestoAss, &d.ContestoAss},
        {LabDia0, &d.LabDia0},
        {DuePunti, &d.DuePunti},
        {NErrori, &d.NErrori},
        {BoxCal, &d.BoxCal},
    };
    for (const auto& [w, r] : posti)
        w->setGeometry(Pixel(*r));
    // Has to follow the placing, since the font is fitted to the label's new width and height.
    adattoSegnalazione1();
    const std::pair<QWidget*, const QRectF*> pannello[] = {
        {BoxCal->LabCal0, &d.LabCal0},
        {BoxCal->CalibraErrori, &d.CalibraErrori},
        {BoxCal->AbilitoDisabilito[0], &d.AbilitoDisabilito0},
        {BoxCal->AbilitoDisabilito[1], &d.AbilitoDisabilito1},
        {BoxCal->Avanzate, &d.Avanzate},
        {BoxCal->PAggiuntivi, &d.PAggiuntivi},
        {BoxCal->TastoOK1, &d.TastoOK1},
        {BoxCal->TastoAnnulla1, &d.TastoAnnulla1},
        {BoxCal->Segnalazione, &d.Segnalazione},
        {BoxCal->BoxDati, &d.BoxDati},
        {BoxCal->BoxAggiuntivi, &d.BoxAggiuntivi},
        {BoxCal->BoxDati->PicDis, &d.PicDis},
    };
    for (const auto& [w, r] : pannello)
        w->setGeometry(Pixel(*r));
    // Each pass gives Esci and Rileggi back and leaves Cancella off until a list is read.
    Esci->setVisible(true);
    Esci->setEnabled(true);
    Rileggi->setVisible(true);
    Rileggi->setEnabled(true);
    Cancella->setVisible(true);
    Cancella->setEnabled(false);
    // Needs the table's new width, so it also comes after the placing.
    larghezzeColonne();
    TabInOrdineDelloSchermo(
        {MappaErrori, GuidaDiagnosi, ContestoAss, Esci, Rileggi, Cancella, Calibrazione, MemErrori, EsportaCSV, BloccoDiagnosi});
}

void PaginaDiagnostica::larghezzeColonne()
{
    const int w = MappaErrori->viewport()->width() > 0 ? MappaErrori->width() - 4 : 0;
    // The shares add up to 0.96 and the last column stretches over the rest. Of 1000 pixels the
    // first three get 170, 250 and 270 and the state about 310; with KAIRO set the type column is
    // hidden and the state gets about 580.
    const double quote[] = {0.17, 0.25, FlagEdizione.KAIRO ? 0.0 : 0.27, 0.27};
    for (int c = 0; c < 4; ++c)
        MappaErrori->setColumnWidth(c, int(w * quote[c]));
    MappaErrori->setColumnHidden(2, FlagEdizione.KAIRO);
}

void RegistroPaginaDiagnostica()
{
    // The registry receives a function that builds the page, so no widget is created at
    // registration.
    RegistroPagine::istanza().registro(Pagina::Diagnostica, [] { return new PaginaDiagnostica; });
    RegistroRecuperoDiagnostica();
    RegistroSeguitiDiagnostica();
}

} // namespace gasecu
