/*
 * Lets the user pick a folder, by typing it or in a folder tree, and exports the fault report into
 * it. The text field DirEsporta holds the one destination that counts: a move in the tree writes
 * into it, and esporto reads nothing else. Typing in the field does not move the tree. The
 * constructor fixes sizes and starting places, and resizeEvent then centres the controls for the
 * real size of the page.
 */
#include "pages/diagnostics/report_export_page.h"

#include "diagnostics/fault_report.h"
#include "link/status.h"
#include "shell/focus_order.h"
#include "shell/page_centre.h"
#include "shell/program.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/folder_tree.h"
#include "shell/ui.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace gasecu {

namespace {
const QString Sezione = QStringLiteral("EsportaReport");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
} // namespace

EsportaReport::EsportaReport(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    // The title is set only if there is a main window; the page can be built without one.
    if (Finestra())
        Finestra()->impostoTitolo(testo(QStringLiteral("CAPTION")));
    QFont grassetto = font();
    grassetto.setBold(true);

    LabSF0 = CreoEtichetta(this, QStringLiteral("LabSF_0"));
    LabSF0->setText(testo(QStringLiteral("LABSF.0")));
    LabSF0->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for the caption in any language; the pass keeps it right of the box.
    LabSF0->setGeometry(Twip(240), Twip(240), std::max(Twip(1575), LabSF0->sizeHint().width()), Twip(255));
    // in the navy of every other page's captions
    QPalette p = LabSF0->palette();
    // The palette is a copy, so it has no effect until setPalette gives it back to the label.
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    LabSF0->setPalette(p);

    DirEsporta = new QLineEdit(this);
    DirEsporta->setObjectName(QStringLiteral("DirEsporta"));
    DirEsporta->setGeometry(Twip(1920), Twip(240), Twip(8295), Twip(285));
    // out of the program: by default to the medium plugged in, else the home folder
    const QString destinazione = AlberoCartelle::DestinazioneIniziale();
    DirEsporta->setText(destinazione);
    // Routes the field's keys and focus changes through eventFilter, which trims the path and
    // handles Return.
    DirEsporta->installEventFilter(this);

    DirectoryOrigine = new AlberoCartelle(this, QStringLiteral("DirectoryOrigine"));
    DirectoryOrigine->setGeometry(Twip(1920), Twip(720), Twip(8295), Twip(3495));
    // Shown before the signal below is connected, so the tree's first selection does not rewrite
    // the path just put in the field.
    DirectoryOrigine->mostro(destinazione);
    // The connection is to the selection model the tree has now. Giving the tree another model
    // would replace that object, and its moves would no longer reach the field.
    connect(DirectoryOrigine->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) {
                // With no current folder the index is invalid, and the field keeps its last path.
                if (i.isValid())
                    DirEsporta->setText(DirectoryOrigine->percorso(i));
            });

    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setWordWrap(true);
    Segnalazione->setFont(grassetto);
    Segnalazione->setGeometry(Twip(120), Twip(4560), Twip(10215), Twip(615));
    p = Segnalazione->palette();
    p.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Segnalazione->setPalette(p);

    // The left position is only a starting value, as resizeEvent places both buttons again. The
    // bold font is copied, so the size of 9.75 points stays with the buttons.
    auto tasto = [&](const char* nome, const char* chiave, int sinistra) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)));
        QFont f = grassetto;
        f.setPointSizeF(9.75);
        b->setFont(f);
        b->setGeometry(Twip(sinistra), Twip(5520), Twip(1695), Twip(495));
        return b;
    };
    Esporta = tasto("Esporta", "ESPORTA", 3000);
    AnnullaNF = tasto("AnnullaNF", "ESCI", 5640);
    connect(Esporta, &QPushButton::clicked, this, &EsportaReport::esporto);
    connect(AnnullaNF, &QPushButton::clicked, this, &EsportaReport::annullo);

    resize(Twip(10455), Twip(6240));
    PosizionoFormAlDisegno(this);
}

void EsportaReport::esporto()
{
    // A path of spaces alone counts as empty: the user gets a message and the page is left before
    // anything is disabled.
    const QString destinazione = DirEsporta->text().trimmed();
    if (destinazione.isEmpty()) {
        Segnalazione->setText(LeggoTestoLingua(QStringLiteral("EsportaReport"), QStringLiteral("SEGNALAZIONE.5")));
        return;
    }
    // While the page is disabled neither a click nor F1 can start a second export. From here on
    // there is no early return, so the page and the cursor are both given back below.
    AbilitoConservandoFuoco(this, false);
    CursoreAttesa(true);
    Segnalazione->setText(TestoInizioEsportazione());
    // The message shows before the copy starts.
    Segnalazione->repaint();
    const EsitoEsportazione e = EsportoReport(destinazione);
    // The red line is for what went wrong; a copy made is told in a notice.
    const bool fatto = e.tipo == EsitoEsportazione::Fatto;
    // Three outcomes: Fatto clears the line, Nulla leaves the starting message standing, and any
    // other shows its own text.
    if (e.tipo != EsitoEsportazione::Nulla)
        Segnalazione->setText(fatto ? QString() : e.testo());
    CursoreAttesa(false);
    AbilitoConservandoFuoco(this, true);
    // The notice comes after the cursor and the page are restored, so the user does not read it
    // under a waiting cursor.
    if (fatto) {
        constexpr int OkInformazione = 64;
        MostroMessaggio(e.testo(), OkInformazione,
                        LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
    }
}

void EsportaReport::annullo() { ChiudoPagina(Pagina::EsportaReport, false); }

void EsportaReport::keyPressEvent(QKeyEvent* e)
{
    // F1 and Escape act only without Shift, Ctrl or Alt, and only while their button is enabled.
    // That test also fails when the whole page is disabled, so both keys are dead during an
    // export.
    const bool modificatori = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (!modificatori && e->key() == Qt::Key_F1 && Esporta->isEnabled())
        esporto();
    else if (!modificatori && e->key() == Qt::Key_Escape && AnnullaNF->isEnabled())
        annullo();
    else
        QWidget::keyPressEvent(e);
}

bool EsportaReport::eventFilter(QObject* o, QEvent* e)
{
    if (o == DirEsporta) {
        // Trimmed on entering and on leaving, so spaces around a typed path do not stay in view.
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
            DirEsporta->setText(DirEsporta->text().trimmed());
        // Only typed keys pass here. The tree writes with setText, so a folder with a full stop in
        // its name can still be chosen there.
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // A folder name here takes no commas or full stops.
            if (k->text() == QLatin1String(",") || k->text() == QLatin1String("."))
                return true;
            // Return moves to the next control in the tab order and is consumed, so it does not
            // start the export.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

void EsportaReport::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int W = width(), H = height();
    // The field is the reference for the rest: the label and the tree take their horizontal place
    // from it, so it is moved first.
    DirEsporta->move(W / 2 - DirEsporta->width() / 2, DirEsporta->y());
    // The extra 5 per cent is the gap to the field: a label 105 pixels wide starts 110 pixels to
    // its left, leaving 5.
    LabSF0->move(DirEsporta->x() - int(1.05 * LabSF0->width()), LabSF0->y());
    DirectoryOrigine->move(DirEsporta->x(), DirectoryOrigine->y());
    // Exit first, where every page with one action has it, and the action after it
    AnnullaNF->move((W - AnnullaNF->width()) / 2, H - int(1.2 * AnnullaNF->height()));
    AnnullaNF->setVisible(true);
    AnnullaNF->setEnabled(true);
    // Placed from Exit's new position, so it must follow that move. At a width of 113 pixels the
    // offset is 135, which leaves a gap of 22.
    Esporta->move(AnnullaNF->x() + int(1.2 * AnnullaNF->width()), AnnullaNF->y());
    // the message under the folders, all as one block above the row
    Segnalazione->setGeometry(int(0.1 * W), DirectoryOrigine->y() + DirectoryOrigine->height() + Twip(100), int(0.8 * W),
                              Segnalazione->height());
    // Runs once the message has its place under the tree and Exit its height, since the block is
    // centred in the space above the button row.
    CentroInAltezza({LabSF0, DirEsporta, DirectoryOrigine, Segnalazione}, AnnullaNF->y());
    sfondo_->setGeometry(0, 0, W, H);
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
    CentroControlliPagina(this, {AnnullaNF, Esporta, Segnalazione});
    // Tab along the controls as they now stand, the bottom row left to right
    TabInOrdineDelloSchermo(this);
}

void RegistroPaginaEsportaReport()
{
    // Only the function that builds the page is stored; the page itself is made when the registry
    // calls it.
    RegistroPagine::istanza().registro(Pagina::EsportaReport, [] { return new EsportaReport; });
}

} // namespace gasecu
