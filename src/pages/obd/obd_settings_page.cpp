/*
 * Builds the OBD settings page in code and keeps it as a thin layer over the logic of
 * obd/settings_page.h. User choices go down as calls such as SceltaTipoComOBD and ImpostoMemory6;
 * the logic answers through the VistaParOBD overrides, and several of these copy the shared record
 * VideataParOBD into the widgets. The flag impostando_ is raised while code changes a selection,
 * so the choice handlers ignore it. One set of widgets serves both the normal page and the guided
 * set-up: resizeEvent picks the row of buttons by ProceduraGuidata. A lost or refused request
 * comes back through dopoTimeout and dopoRifiuto.
 */
#include "pages/obd/obd_settings_page.h"

#include "obd/obd_state.h"
#include "obd/settings_page.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/page_centre.h"
#include "shell/navigation.h"
#include "shell/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QRadioButton>

#include <algorithm>

namespace gasecu {

namespace {

// The same string names the section of the language texts and the page's object name.
const QString Sezione = QStringLiteral("T_ParOBD");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }

const QColor BluScuro(0, 0, 128);

// Sets both text roles, so one helper serves labels, check boxes and radio buttons, whichever role
// the style paints their text with.
void ColoreTesto(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

// Makes a titled box whose caption label is named after the box plus "_Caption". resizeEvent finds
// the caption again by that name, so the two must stay in step.
QFrame* Riquadro(QWidget* genitore, const char* nome, const QString& titolo, QFont font)
{
    auto* f = new QFrame(genitore);
    f->setObjectName(QString::fromLatin1(nome));
    f->setFrameShape(QFrame::StyledPanel);
    ImpostoColoreSfondo(f);
    // A Qt child cannot be used while its parent is disabled, so the whole box stays dead until
    // abilitoParametri, abilitoMemory6 or aggiorno enables it.
    f->setEnabled(false);
    auto* t = CreoEtichetta(f, QString::fromLatin1(nome) + QStringLiteral("_Caption"));
    font.setBold(true);
    t->setFont(font);
    t->setText(titolo);
    t->setGeometry(Twip(120), Twip(60), Twip(5000), Twip(285));
    ColoreTesto(t, Qt::black);
    return f;
}

} // namespace

T_ParOBD::T_ParOBD(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    // The title is set only when there is a main window, so the page can also be built without
    // one.
    if (Finestra())
        Finestra()->impostoTitolo(StatoProceduraGuidata.ProceduraGuidata
                                      ? SostituiscoNumeroPasso(testo(QStringLiteral("CAPTION.1")))
                                      : testo(QStringLiteral("CAPTION.0")));
    QFont grassetto = font();
    grassetto.setBold(true);

    BoxParOBD = Riquadro(this, "BoxParOBD", testo(QStringLiteral("BOXPAROBD.CAPTION")), font());
    BoxParOBD->setGeometry(Twip(360), Twip(840), Twip(7215), Twip(6375));
    BoxM6 = Riquadro(this, "BoxM6", testo(QStringLiteral("BOXM6.CAPTION")), font());
    BoxM6->setGeometry(Twip(7680), Twip(840), Twip(3975), Twip(6375));

    // Captions of the requested list, the default list, the type set and the type found.
    const int posLab[4][2] = {{240, 1260}, {3720, 1260}, {240, 420}, {3720, 420}};
    // Captions 0 and 1 stand at 1260 over the two lists, which begin at 1530; captions 2 and 3
    // stand at 420 over the type list and the found type, which begin at 690.
    for (int n = 0; n < 4; ++n) {
        LabOBD[n] = CreoEtichetta(BoxParOBD, QStringLiteral("LabOBD_%1").arg(n));
        LabOBD[n]->setText(testo(QStringLiteral("LABOBD.%1").arg(n)));
        LabOBD[n]->setGeometry(Twip(posLab[n][0]), Twip(posLab[n][1]), Twip(3255), Twip(255));
        ColoreTesto(LabOBD[n], BluScuro);
    }

    ComImpostata = new QComboBox(BoxParOBD);
    ComImpostata->setObjectName(QStringLiteral("ComImpostata"));
    for (int i = 0; i < 3; ++i)
        ComImpostata->addItem(LeggoTestoLingua(QStringLiteral("TIPOCOMOBD"), QStringLiteral("COMUNICOBD.%1").arg(i)));
    // No type is selected until the logic supplies one through impostoTipo.
    ComImpostata->setCurrentIndex(-1);
    ComImpostata->setGeometry(Twip(240), Twip(690), Twip(3255), Twip(315));
    // activated comes from the user only: showing a stored type never writes it.
    connect(ComImpostata, &QComboBox::activated, this, [this](int i) {
        if (impostando_ || i < 0 || !ComImpostata->isEnabled())
            return;
        SceltaTipoComOBD(i);
    });

    ComTrovata = CreoEtichetta(BoxParOBD, QStringLiteral("ComTrovata"));
    ComTrovata->setFrameShape(QFrame::Box);
    // Two lines: the found texts are long in some languages.
    ComTrovata->setWordWrap(true);
    // The box ends at 690 + 495 = 1185, just above the list caption at 1260; a taller one would
    // cover it.
    ComTrovata->setGeometry(Twip(3720), Twip(690), Twip(3255), Twip(495));

    ElencoPIDRichiesti = new QListWidget(BoxParOBD);
    ElencoPIDRichiesti->setObjectName(QStringLiteral("ElencoPIDRichiesti"));
    ElencoPIDRichiesti->setGeometry(Twip(240), Twip(1530), Twip(3255), Twip(4620));
    ElencoPIDDefault = new QListWidget(BoxParOBD);
    ElencoPIDDefault->setObjectName(QStringLiteral("ElencoPIDDefault"));
    // This list is 600 shorter than its neighbour to leave room for the button below: it ends at
    // 5550, the button runs from 5655 to 6150, and the left list also ends at 1530 + 4620 = 6150.
    ElencoPIDDefault->setGeometry(Twip(3720), Twip(1530), Twip(3255), Twip(4020));

    AbilDefault = new QPushButton(BoxParOBD);
    AbilDefault->setObjectName(QStringLiteral("AbilDefault"));
    AbilDefault->setText(testo(QStringLiteral("ABILDEFAULT.CAPTION")));
    AbilDefault->setGeometry(Twip(3720), Twip(5655), Twip(3255), Twip(495));
    // The default list is applied first, because the requested list is then refilled from
    // VideataParOBD and would otherwise show the old entries.
    connect(AbilDefault, &QPushButton::clicked, this, [this] {
        ApplicoElencoDefault();
        ElencoPIDRichiesti->clear();
        ElencoPIDRichiesti->addItems(VideataParOBD.pidRichiesti);
    });

    AbilM6 = new QCheckBox(BoxM6);
    AbilM6->setObjectName(QStringLiteral("AbilM6"));
    AbilM6->setText(testo(QStringLiteral("ABILM6.CAPTION")));
    AbilM6->setGeometry(Twip(240), Twip(480), Twip(3495), Twip(315));
    ColoreTesto(AbilM6, BluScuro);
    // After the choice is passed on, the box is redrawn from VideataParOBD, so what stays on
    // screen is the state the logic holds and not the raw click.
    connect(AbilM6, &QCheckBox::clicked, this, [this](bool spuntato) {
        if (impostando_)
            return;
        ImpostoMemory6(spuntato);
        mostroMemory6();
    });

    BoxAbil = new QFrame(BoxM6);
    BoxAbil->setObjectName(QStringLiteral("BoxAbil"));
    ImpostoColoreSfondo(BoxAbil);
    BoxAbil->setGeometry(Twip(240), Twip(960), Twip(3495), Twip(1080));
    // Hidden and disabled until mostroMemory6 finds quandoVisibile set.
    BoxAbil->hide();
    BoxAbil->setEnabled(false);
    for (int n = 0; n < 2; ++n) {
        QuandoAbil[n] = new QRadioButton(BoxAbil);
        QuandoAbil[n]->setObjectName(QStringLiteral("QuandoAbil_%1").arg(n));
        QuandoAbil[n]->setText(testo(QStringLiteral("QUANDOABIL.%1").arg(n)));
        QuandoAbil[n]->setGeometry(Twip(120), Twip(120 + 480 * n), Twip(3255), Twip(315));
        ColoreTesto(QuandoAbil[n], BluScuro);
        // The index n is captured by value, since the loop variable is gone when the click comes.
        connect(QuandoAbil[n], &QRadioButton::clicked, this, [this, n] {
            if (!impostando_ && QuandoAbil[n]->isChecked())
                SceltaQuandoAbil(n);
        });
    }

    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setWordWrap(true);
    Segnalazione->setFont(grassetto);
    Segnalazione->setGeometry(Twip(600), Twip(7440), Twip(10800), Twip(495));
    ColoreTesto(Segnalazione, Qt::black);

    // Captures the bold font by reference, which holds because the lambda is used only inside this
    // constructor.
    auto tasto = [&](const char* nome, const char* chiave, const char* suggerimento, void (T_ParOBD::*azione)()) {
        QPushButton* b = CreoTastoPagina(this, nome, chiave, suggerimento, grassetto);
        connect(b, &QPushButton::clicked, this, azione);
        return b;
    };
    // Esci and EsciTar share caption and key but run different exits; resizeEvent shows one of
    // them at a time.
    Esci = tasto("Esci", "ESCI", "ESC", &T_ParOBD::esci);
    EsciTar = tasto("EsciTar", "ESCI", "ESC", &T_ParOBD::esciGuidata);
    AvantiTar = tasto("AvantiTar", "AVANTI", "PgUp", &T_ParOBD::avanti);
    IndietroTar = tasto("IndietroTar", "INDIETRO", "PgDn", &T_ParOBD::indietro);
    // Page Up, Page Down and Escape are the page's, whichever control has the focus.
    TastiPrimaDeiControlli(this, [this](QKeyEvent* e) {
        return TastoPaginaGuidata(e->key(), e->modifiers(), {Esci, EsciTar, AvantiTar, IndietroTar}, StatoProceduraGuidata.ProceduraGuidata);
    });

    resize(Twip(12000), Twip(9630));
    PosizionoFormAlDisegno(this);
    // Started last, when every widget pointer is set, because the logic reaches the page through
    // overrides that use them without a null check.
    AvvioParOBD();
}

// ---- events ---------------------------------------------------------------------

void T_ParOBD::focoDopoControllo(int esito)
{
    // Moves the focus to the control the failed check is about. Valido moves nothing, which covers
    // a page that stays open for some other reason.
    switch (EsitoControlloOBD(esito)) {
    case EsitoControlloOBD::OpzioneNonValida:
        AbilM6->setFocus();
        break;
    case EsitoControlloOBD::TipoNonValido:
        ComImpostata->setFocus();
        break;
    case EsitoControlloOBD::Valido:
        break;
    }
}

void T_ParOBD::esci()
{
    // Starts as Valido, so the focus stays put if the page remains and no check result was
    // written.
    EsitoControlloOBD c = EsitoControlloOBD::Valido;
    if (EsciParOBD(&c) == EsitoUscitaOBD::Resta)
        focoDopoControllo(int(c));
}

void T_ParOBD::avanti()
{
    EsitoControlloOBD c = EsitoControlloOBD::Valido;
    if (AvantiParOBD(&c) == EsitoUscitaOBD::Resta)
        focoDopoControllo(int(c));
}

// Going back, like the guided exit below, reads no check result and so never moves the focus.
void T_ParOBD::indietro() { IndietroParOBD(); }

void T_ParOBD::esciGuidata() { EsciGuidataParOBD(); }

void T_ParOBD::keyPressEvent(QKeyEvent* e)
{
    // A key the page does not use goes on to QWidget, so its normal handling is kept.
    if (!TastoPaginaGuidata(e->key(), e->modifiers(), {Esci, EsciTar, AvantiTar, IndietroTar}, StatoProceduraGuidata.ProceduraGuidata))
        QWidget::keyPressEvent(e);
}

void T_ParOBD::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int W = width(), H = height();
    const bool guidata = StatoProceduraGuidata.ProceduraGuidata;
    // Esci is the anchor of the row and is placed even when hidden, since the guided buttons take
    // their positions from it. The top is 1.2 button heights above the bottom edge, which leaves a
    // margin of 0.2.
    Esci->move(W / 2 - Esci->width() / 2, H - int(1.2 * Esci->height()));
    Esci->setVisible(!guidata);
    Esci->setEnabled(!guidata);
    EsciTar->move(Esci->pos());
    IndietroTar->move(Esci->x() - int(1.2 * Esci->width()), Esci->y());
    // a step's row reads Back, Exit, Next: Tab the same way
    QWidget::setTabOrder(IndietroTar, EsciTar);
    QWidget::setTabOrder(EsciTar, AvantiTar);
    AvantiTar->move(Esci->x() + int(1.2 * Esci->width()), Esci->y());
    for (QPushButton* b : {EsciTar, IndietroTar, AvantiTar}) {
        b->setVisible(guidata);
        b->setEnabled(guidata);
    }
    // Centres the two boxes as one block. With W 1200 and widths 720 and 400, the first starts at
    // 600 - 560 = 40 and the second at 760, ending at 1160.
    BoxParOBD->move(W / 2 - (BoxM6->width() + BoxParOBD->width()) / 2, int(0.05 * H));
    BoxM6->move(BoxParOBD->x() + BoxParOBD->width(), BoxParOBD->y());
    for (QFrame* box : {BoxParOBD, BoxM6})
        if (auto* t = box->findChild<QLabel*>(box->objectName() + QStringLiteral("_Caption"), Qt::FindDirectChildrenOnly))
            t->resize(box->width() - 2 * t->x(), t->height()); // the title within its box
    // the message under the boxes, all as one block above the row
    Segnalazione->setGeometry(int(0.05 * W), BoxParOBD->y() + std::max(BoxParOBD->height(), BoxM6->height()) + Twip(100),
                              int(0.9 * W), Segnalazione->height());
    // Runs after the boxes and the message have their places, as it moves the three together above
    // the button row.
    CentroInAltezza({BoxParOBD, BoxM6, Segnalazione}, Esci->y());
    sfondo_->setGeometry(0, 0, W, H);
    ImpostoSfondoFinestra(sfondo_);
    // The background covers the whole page, so it must lie beneath the other widgets.
    sfondo_->lower();
}

// ---- VistaParOBD ----------------------------------------------------------------

void T_ParOBD::impostoTipo(int indice)
{
    impostando_ = true;
    // An index outside the list clears the selection: with three entries, 3 gives -1.
    ComImpostata->setCurrentIndex(indice >= 0 && indice < ComImpostata->count() ? indice : -1);
    impostando_ = false;
}

void T_ParOBD::mostroMemory6()
{
    // A quandoAbil that is neither 0 nor 1 leaves both radio buttons unchecked. The flag is
    // dropped at the end and not restored to its earlier value, so this and impostoTipo must not
    // be nested.
    const auto& v = VideataParOBD;
    impostando_ = true;
    AbilM6->setChecked(v.m6Spuntato);
    BoxAbil->setVisible(v.quandoVisibile);
    BoxAbil->setEnabled(v.quandoVisibile);
    // Both unchecked when Memory 6 is off: the exclusive group would keep one.
    for (QRadioButton* r : QuandoAbil)
        r->setAutoExclusive(false);
    for (int n = 0; n < 2; ++n)
        QuandoAbil[n]->setChecked(v.quandoAbil == n);
    for (QRadioButton* r : QuandoAbil)
        r->setAutoExclusive(true);
    impostando_ = false;
}

void T_ParOBD::abilito() { AbilitoConservandoFuoco(this, true); }

void T_ParOBD::mostroComunicazione(int indiceImpostata, const QString& trovata)
{
    impostoTipo(indiceImpostata);
    ComTrovata->setText(TestoConParentesiUnite(trovata));
}

void T_ParOBD::abilitoTipo(bool abilitato) { ComImpostata->setEnabled(abilitato); }

void T_ParOBD::scrivoSegnalazione(const QString& t) { Segnalazione->setText(t); }

void T_ParOBD::abilitoParametri(bool abilitato) { BoxParOBD->setEnabled(abilitato); }

void T_ParOBD::abilitoElenchi(bool abilitato)
{
    // These three are children of BoxParOBD, so enabling them has no visible effect until the box
    // itself is enabled.
    AbilDefault->setEnabled(abilitato);
    ElencoPIDRichiesti->setEnabled(abilitato);
    ElencoPIDDefault->setEnabled(abilitato);
}

void T_ParOBD::abilitoMemory6(bool abilitato) { BoxM6->setEnabled(abilitato); }

void T_ParOBD::aggiorno()
{
    // Redraws from VideataParOBD and can be repeated, since the lists are emptied before they are
    // filled. The found type, the message and the enabled state of the type list are not touched;
    // they arrive by their own calls.
    const auto& v = VideataParOBD;
    impostoTipo(v.indiceTipo);
    ElencoPIDRichiesti->clear();
    ElencoPIDRichiesti->addItems(v.pidRichiesti);
    ElencoPIDDefault->clear();
    ElencoPIDDefault->addItems(v.pidDefault);
    BoxParOBD->setEnabled(v.parametriAbilitati);
    abilitoElenchi(v.elenchiAbilitati);
    mostroMemory6();
    BoxM6->setEnabled(v.m6Abilitato);
}

void T_ParOBD::chiudo(bool guidata) { ChiudoPagina(Pagina::T_ParOBD, guidata); }

void T_ParOBD::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

// ---- RecuperoPagina -------------------------------------------------------------

bool T_ParOBD::dopoTimeout(int codiceRichiesta)
{
    // Timeout and refusal share one recovery; the second argument tells them apart, false here and
    // true in dopoRifiuto.
    RecuperoParOBD(codiceRichiesta, false);
    return false;
}

bool T_ParOBD::dopoRifiuto(int codiceRichiesta, bool)
{
    RecuperoParOBD(codiceRichiesta, true);
    return false;
}

} // namespace gasecu
