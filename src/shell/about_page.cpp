/*
 * Builds the about page, with the edition's icon and title, the program version, a description and
 * the company text, and handles its closing. The OK button, the Escape and Enter keys and the
 * window's close event all end in chiudo, which acts once, enables the SeqFasato page again,
 * returns the focus and then disposes of this page. The widget that had the focus when the page
 * opened is kept in apritore_, taken in the constructor or, failing that, at the show event.
 */
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/look.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QShowEvent>
#include <QMdiArea>

namespace gasecu {

namespace {
// Language key for the running edition: the base plus the suffix of the first flag set, so the
// order of the tests decides when several are. With DIAGV1, "CAPTION" becomes "CAPTIONDIAGNOSTIC";
// with none of the four it stays "CAPTION".
QString chiaveEdizione(const char* base)
{
    QString b = QLatin1String(base);
    if (FlagEdizione.DIAGV1)
        return b + QStringLiteral("DIAGNOSTIC");
    if (FlagEdizione.KITHLK)
        return b + QStringLiteral("HLK");
    if (FlagEdizione.VESTOL)
        return b + QStringLiteral("VESTOL");
    if (FlagEdizione.QU)
        return b + QStringLiteral("QU");
    return b;
}
void blu(QLabel* l)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(p);
}
} // namespace

Infor::Infor(QWidget* genitore) : QWidget(genitore)
{
    const QString sez = QStringLiteral("Infor");
    setObjectName(sez);
    // made as it opens: what has the keys now is what opened it
    apritore_ = QApplication::focusWidget();
    // Comes before sfondo_ exists, although resizeEvent uses it: Qt holds back the resize event of
    // a widget not yet shown until it is about to appear.
    setFixedSize(Twip(6480), Twip(3975));
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    sfondo_->lower();
    ImpostoColoreSfondo(this);

    const QPixmap logo = CaricoImmagine(FileIconaEdizione(), QSize(Twip(840), Twip(840)));
    auto* icona = CreoEtichetta(this, QStringLiteral("PicIcon"));
    icona->setGeometry(Twip(360), Twip(240), Twip(840), Twip(840));
    icona->setScaledContents(true);
    icona->setPixmap(logo);
    setWindowIcon(QIcon(logo));

    setWindowTitle(LeggoTestoLingua(sez, chiaveEdizione("CAPTION")));
    auto* titolo = CreoEtichetta(this, QStringLiteral("lblTitle"));
    titolo->setGeometry(Twip(1440), Twip(240), Twip(3885), Twip(480));
    QFont fb = titolo->font();
    fb.setBold(true);
    titolo->setFont(fb);
    titolo->setWordWrap(true);
    titolo->setText(LeggoTestoLingua(sez, chiaveEdizione("LBLTITLE")));

    auto* versione = CreoEtichetta(this, QStringLiteral("lblVersion"));
    versione->setGeometry(Twip(1440), Twip(780), Twip(3885), Twip(225));
    versione->setText(LeggoTestoLingua(sez, QStringLiteral("LBLVERSION")) + QLatin1Char(' ') + VersioneProgramma());
    blu(versione);

    auto* descrizione = CreoEtichetta(this, QStringLiteral("lblDescription"));
    // Ends at 1125 + 990 = 2115 twips, just short of the line at 2160; a taller box would run over
    // it.
    descrizione->setGeometry(Twip(1440), Twip(1125), Twip(3885), Twip(990)); // above the line
    descrizione->setWordWrap(true);
    descrizione->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // in the language chosen; the build's own words where the language has none
    const QString inLingua = LeggoTestoLingua(sez, QStringLiteral("LBLDESCRIZIONE"));
    descrizione->setText(inLingua.isEmpty() ? DescrizioneFile() : inLingua);
    blu(descrizione);

    auto* linea = new QFrame(this);
    linea->setObjectName(QStringLiteral("Line1"));
    linea->setFrameShape(QFrame::HLine);
    linea->setFrameShadow(QFrame::Sunken);
    linea->setGeometry(Twip(100), Twip(2160), Twip(6280), 3);

    auto* azienda = CreoEtichetta(this, QStringLiteral("lblDisclaimer"));
    azienda->setGeometry(Twip(240), Twip(2400), Twip(4695), Twip(1545));
    azienda->setFont(fb);
    azienda->setWordWrap(true);
    azienda->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The text marks its line breaks with '#'. The replacement works in place, hence the QString
    // made here.
    azienda->setText(QString(TestoAzienda()).replace(QLatin1Char('#'), QLatin1Char('\n')));
    blu(azienda);

    auto* ok = new QPushButton(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("OK")), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setGeometry(Twip(5040), Twip(2400), Twip(1260), Twip(480));
    ok->setToolTip(LeggoTestoLingua(sez, QStringLiteral("CMDOK.TOOLTIPTEXT")));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &Infor::chiudo);
    // the page sees Escape and Enter before its button
    TastiPrimaDeiControlli(this, [this](QKeyEvent* e) {
        // Only Shift, Ctrl and Alt are ruled out. The keypad's Enter carries Qt's keypad modifier,
        // which must not stop it from closing the page.
        if ((e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            && (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
            chiudo();
            return true;
        }
        return false;
    });
}

void Infor::chiudo()
{
    if (chiusa_)
        return;
    // Set before anything else, so that a close event or a second key arriving during the steps
    // below returns at once.
    chiusa_ = true;
    if (QWidget* home = RegistroPagine::istanza().pagina(Pagina::SeqFasato)) {
        // Comes before the focus is given back: Qt reports a child of a disabled widget as
        // disabled too, so the isEnabled() test on apritore_ would fail.
        AbilitoConservandoFuoco(home, true);
        // never the bare page, which shows no mark
        if (apritore_ && home->isAncestorOf(apritore_) && apritore_->isVisible() && apritore_->isEnabled())
            apritore_->setFocus(Qt::OtherFocusReason);
        else
            DoFuocoAllaPagina(home);
    }
    // The registry unloads the page only if its entry is this very object. Otherwise the page
    // deletes itself, through deleteLater because chiudo runs inside its own event handlers.
    if (RegistroPagine::istanza().pagina(Pagina::Infor) == this)
        RegistroPagine::istanza().scarico(Pagina::Infor);
    else
        deleteLater();
}

void Infor::keyPressEvent(QKeyEvent* e)
{
    // The same keys as in the constructor's handler, for those that reach the page itself; chiusa_
    // makes a second call harmless.
    if ((e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
        chiudo();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Infor::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The label takes the page's new size before its background is set, then goes back beneath the
    // other controls.
    sfondo_->setGeometry(0, 0, width(), height());
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
    CentroNellAreaPagine(this);
}

void Infor::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Used when no widget had the application's focus at construction: a window remembers its
    // focus widget even while inactive. One inside this page is refused, since it could not take
    // the focus back after the page closes.
    QWidget* f = window() ? window()->focusWidget() : nullptr;
    if (!apritore_ && f && !isAncestorOf(f))
        apritore_ = f;
}

void Infor::closeEvent(QCloseEvent* e)
{
    // Closing the window takes the same path as OK, so the SeqFasato page is enabled again here
    // too.
    chiudo();
    e->accept();
}

} // namespace gasecu
