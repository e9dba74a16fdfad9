/*
 * Gives the pages their common look and place: units and colours turned into Qt's, labels and
 * buttons, background pictures, geometry inside the page area, and the button row and keys of the
 * guided set-up. What must outlast a call is kept as properties on the widgets: margineForm and
 * alDisegno for the placing, sfondoCheSegue and sfondoPosto for the backgrounds. Helpers that
 * depend on the main window ask MDISeqF::istanza() each time and return early or fall back when
 * there is none.
 */
#include "shell/ui.h"

#include "shell/language.h"
#include "shell/look.h"
#include "shell/navigation.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QMdiArea>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <utility>
#include <QTime>

#include <vector>

namespace gasecu {

// Adding 720, half the divisor, rounds to the nearest pixel for values from zero up: 100 units are
// 6.67 pixels and give (9600 + 720) / 1440 = 7.
int Twip(int twip) { return (twip * 96 + 720) / 1440; }

QSize DimensioneMinimaFinestra() { return {1024, 749}; }

QColor ColoreQt(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QIcon IconaEdizione() { return QIcon(CaricoImmagine(FileIconaEdizione(), QSize(64, 64))); }

QString UnitaMostrata(const QString& unita)
{
    QString u = unita.trimmed();
    // A unit already in brackets is kept, so "ms" and "[ms]" both come out as "[ms]"; blanks alone
    // give an empty text.
    if (u.startsWith(QLatin1Char('[')) && u.endsWith(QLatin1Char(']')))
        return u;
    return u.isEmpty() ? QString() : QLatin1Char('[') + u + QLatin1Char(']');
}

QString TestoConParentesiUnite(const QString& testo)
{
    QString r;
    r.reserve(testo.size() + 4);
    // Depth of open brackets, round and square counted together. In "a (b c)" the space before the
    // bracket may still break and the one inside may not. A closing bracket with none open is
    // ignored; one never closed holds the rest of the text together.
    int dentro = 0;
    for (const QChar c : testo) {
        if (c == QChar(0x2060))
            continue; // once is enough, however often the text is laid out
        if (c == QLatin1Char('[') || c == QLatin1Char('('))
            ++dentro;
        else if ((c == QLatin1Char(']') || c == QLatin1Char(')')) && dentro > 0)
            --dentro;
        if (dentro > 0 && c == QLatin1Char(' ')) {
            r += QChar(0x00A0); // no-break space
            continue;
        }
        r += c;
        if (dentro > 0 && c == QLatin1Char('/'))
            r += QChar(0x2060); // word joiner: no break after the slash
    }
    return r;
}

QLabel* CreoEtichetta(QWidget* genitore, const QString& nome)
{
    auto* l = new QLabel(genitore);
    l->setObjectName(nome);
    l->setTextFormat(Qt::PlainText);
    return l;
}

void ImpostoColoreSfondo(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ColoreQt(ColoreSfondo));
    w->setPalette(p);
    // A child widget does not paint its palette's Window colour unless this is set.
    w->setAutoFillBackground(true);
}

namespace {

void DisegnoSfondo(QLabel* immagine)
{
    if (immagine->size().isEmpty())
        return;
    // Inside the page area the label shows the part of the area's own picture
    // it covers: a page smaller than the area stands on it without an edge.
    const MDISeqF* f = MDISeqF::istanza();
    QWidget* vista = f ? f->areaPagine()->viewport() : nullptr;
    // mapTo() needs the viewport to be an ancestor of the label, so this is settled before the
    // place is worked out.
    const bool nellArea = vista && !vista->size().isEmpty() && vista->isAncestorOf(immagine);
    const QRect posto = nellArea ? QRect(immagine->mapTo(vista, QPoint(0, 0)), immagine->size()) : QRect();
    // Names the label's place and the viewport's size; a change in either calls for another part
    // of the picture. Outside the page area it is empty.
    const QString chiave = nellArea ? QStringLiteral("%1,%2,%3,%4/%5x%6")
                                          .arg(posto.x())
                                          .arg(posto.y())
                                          .arg(posto.width())
                                          .arg(posto.height())
                                          .arg(vista->width())
                                          .arg(vista->height())
                                    : QString();
    // The picture is kept only when both size and place agree. The size is compared too because
    // every label outside the page area has the same empty key.
    const QPixmap attuale = immagine->pixmap();
    if (!attuale.isNull() && attuale.deviceIndependentSize().toSize() == immagine->size()
        && immagine->property("sfondoPosto").toString() == chiave)
        return;
    immagine->setProperty("sfondoPosto", chiave);
    if (!nellArea) {
        immagine->setPixmap(CaricoImmagine(FileSfondoEdizione(), immagine->size()));
        return;
    }
    const qreal scala = vista->devicePixelRatioF();
    // The picture is asked for at the size of the whole viewport in device pixels, then cut: at
    // scale 1.5 a viewport of 800 x 600 asks for 1200 x 900, and a label of 300 x 200 takes 450 x
    // 300 of it.
    const QPixmap area = CaricoSfondo(FileSfondoEdizione(), (QSizeF(vista->size()) * scala).toSize(), scala);
    if (area.isNull()) {
        immagine->setPixmap(CaricoImmagine(FileSfondoEdizione(), immagine->size()));
        return;
    }
    QPixmap parte = area.copy(QRectF(QPointF(posto.topLeft()) * scala, QSizeF(posto.size()) * scala).toRect());
    // Makes the cut part measure the label's size again in logical pixels, which is what the check
    // above compares at the next call.
    parte.setDevicePixelRatio(scala);
    immagine->setPixmap(parte);
}

// Draws the picture again at each new size of its label: a picture drawn once
// and then stretched is blurred, and the pages set the label's size in their
// own layout, before or after asking for the picture.
class SfondoCheSegue : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The cast holds because ImpostoSfondoFinestra installs this filter on labels only. The
        // event is passed on, so the label still handles its own resize.
        if (e->type() == QEvent::Resize)
            DisegnoSfondo(static_cast<QLabel*>(o));
        return false;
    }
};

// Keeps a page's background label over the whole page, under the rest.
class SfondoSottoLaPagina : public QObject {
public:
    SfondoSottoLaPagina(QWidget* pagina, QLabel* sfondo) : QObject(pagina), sfondo_(sfondo) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
            // The parent is the page given to the constructor. The new geometry brings the label a
            // Resize of its own, at which SfondoCheSegue draws the picture again.
            sfondo_->setGeometry(0, 0, static_cast<QWidget*>(parent())->width(), static_cast<QWidget*>(parent())->height());
            sfondo_->lower();
        }
        return false;
    }

private:
    QLabel* sfondo_;
};

} // namespace

QLabel* SfondoPagina(QWidget* pagina)
{
    QLabel* sfondo = CreoEtichetta(pagina, QStringLiteral("SfondoFinestre"));
    ImpostoSfondoFinestra(sfondo);
    sfondo->setGeometry(pagina->rect());
    sfondo->lower();
    pagina->installEventFilter(new SfondoSottoLaPagina(pagina, sfondo));
    return sfondo;
}

void ImpostoSfondoFinestra(QLabel* immagine)
{
    if (!immagine)
        return;
    immagine->setScaledContents(true);
    // The property marks a label that has its filter, so repeated calls do not add more;
    // PosizionoForm also knows the backgrounds by it.
    if (!immagine->property("sfondoCheSegue").toBool()) {
        immagine->installEventFilter(new SfondoCheSegue(immagine));
        immagine->setProperty("sfondoCheSegue", true);
    }
    DisegnoSfondo(immagine);
}

void MostroImmagineComm(QLabel* immagine, int indice)
{
    if (!immagine)
        return;
    immagine->setScaledContents(true);
    // Drawn for the label's size at this moment. No filter follows it, so a later resize only
    // stretches the picture until the next call.
    immagine->setPixmap(CaricoImmagine(FileImmagineComm(indice), immagine->size()));
}

void ProporzionoImmagineComm(QWidget* immagine)
{
    if (!immagine)
        return;
    const QPixmap m = CaricoImmagine(FileImmagineComm(0));
    if (m.isNull() || m.width() == 0)
        return;
    // The width stays and the height follows picture 0, whichever is shown later. Multiplying
    // comes before the integer division: 300 wide with a 400 x 200 picture gives 300 * 200 / 400 =
    // 150.
    immagine->resize(immagine->width(), immagine->width() * m.height() / m.width());
}

void PosizionoForm(QWidget* pagina, int margine)
{
    MDISeqF* f = MDISeqF::istanza();
    if (!pagina || !f)
        return;
    // kept so that the page follows the page area when the window changes size
    pagina->setProperty("margineForm", margine);
    // inside the page area: its top-left is the window's, above the status panel
    int larghezza = f->BoxMessaggi()->width() - Twip(80);
    int altezza = f->areaPagine()->height() - Twip(100) - Twip(margine);
    QPoint angolo(0, 0);
    if (pagina->property("alDisegno").toBool()) {
        // A page drawn by hand keeps the room the smallest window gives it, in
        // the middle of a larger area: its controls and its bottom row together,
        // as drawn, not spread to the area's corners.
        const QSize minimo = DimensioneMinimaFinestra();
        // Takes off what the window has beyond its smallest size. With a window and panel 1400
        // wide, larghezza is 1395 and the excess 376, so l is 1019 and the page starts at (1400 -
        // 1019) / 2 = 190 in an area as wide.
        const int l = larghezza - std::max(0, f->width() - minimo.width());
        const int a = altezza - std::max(0, f->height() - minimo.height());
        const QSize area = f->areaPagine()->size();
        // Width and height are judged apart: a window larger in one direction only is centred in
        // that one and keeps the corner in the other.
        if (l > 0 && l < larghezza) {
            larghezza = l;
            angolo.setX((area.width() - l) / 2);
        }
        if (a > 0 && a < altezza) {
            altezza = a;
            angolo.setY((area.height() - a) / 2);
        }
    }
    // Once a page stands in a frame, the frame is what moves; a page without a parent is moved
    // itself.
    QWidget* cornice = pagina->parentWidget() ? pagina->parentWidget() : pagina;
    cornice->move(angolo);
    // Comes before the backgrounds are drawn, since they read their place from it. A move alone
    // sends no Resize, so the filters would not notice it.
    cornice->resize(std::max(larghezza, 1), std::max(altezza, 1));
    // the background shows the area's picture at the page's new place
    for (QLabel* l : pagina->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->property("sfondoCheSegue").toBool())
            DisegnoSfondo(l);
}

void PosizionoFormAlDisegno(QWidget* pagina)
{
    if (!pagina)
        return;
    // Stays on the page, so a later plain PosizionoForm keeps the hand-drawn room.
    pagina->setProperty("alDisegno", true);
    PosizionoForm(pagina, 0);
}

void PosizionoFormPasso(QWidget* pagina, bool passoGuidato)
{
    if (!pagina)
        return;
    // Written both ways, so a page that was a guided step spreads again when opened outside the
    // set-up.
    pagina->setProperty("alDisegno", passoGuidato);
    PosizionoForm(pagina, 0);
}

int InizioMarchio(const QWidget* w, int alto, int basso)
{
    MDISeqF* f = MDISeqF::istanza();
    QWidget* vista = f ? f->areaPagine()->viewport() : nullptr;
    if (!w || !vista || !vista->isAncestorOf(w) || vista->size().isEmpty())
        return w ? w->width() : 0;
    const QRectF m = PostoMarchioSfondo();
    // The mark's place is in fractions of the viewport. With x at 0.7 of 1000 pixels and w
    // starting at 100, the mark begins at 600 in w's coordinates, and the result is 596 after the
    // gap of Twip(60), 4 pixels.
    const QPoint in = w->mapFrom(vista, QPoint(int(m.x() * vista->width()), int(m.y() * vista->height())));
    const int altoMarchio = in.y(), bassoMarchio = in.y() + int(std::ceil(m.height() * vista->height()));
    // Touching the mark's top or bottom edge counts as meeting it.
    if (basso < altoMarchio || alto > bassoMarchio || in.x() >= w->width())
        return w->width();
    // Zero means the mark begins at or before w's left edge, with no room beside it.
    return std::max(0, in.x() - Twip(60));
}

int FondoSopraMarchio(const QWidget* w, int sinistra, int destra, int basso)
{
    MDISeqF* f = MDISeqF::istanza();
    QWidget* vista = f ? f->areaPagine()->viewport() : nullptr;
    if (!w || !vista || !vista->isAncestorOf(w) || vista->size().isEmpty())
        return basso;
    const QRectF m = PostoMarchioSfondo();
    const QPoint in = w->mapFrom(vista, QPoint(int(m.x() * vista->width()), int(m.y() * vista->height())));
    const int destraMarchio = in.x() + int(std::ceil(m.width() * vista->width()));
    // The control's top is not known here, so anything in the mark's columns that reaches its top
    // is held above it: basso 400 with the mark at 300 gives 296.
    if (basso < in.y() || destra <= in.x() || sinistra >= destraMarchio)
        return basso;
    return std::max(0, in.y() - Twip(60));
}

void CentroNellAreaPagine(QWidget* pagina)
{
    MDISeqF* f = MDISeqF::istanza();
    if (!pagina || !f)
        return;
    const QSize area = f->areaPagine()->size();
    if (pagina->isWindow()) {
        // a window of its own: over the page area, in screen coordinates
        const QPoint centro = f->areaPagine()->mapToGlobal(QPoint(area.width() / 2, area.height() / 2));
        // Never above or left of the screen's origin, so that a window larger than the area keeps
        // its title within reach.
        pagina->move(std::max(0, centro.x() - pagina->width() / 2), std::max(0, centro.y() - pagina->height() / 2));
        return;
    }
    QWidget* cornice = pagina->parentWidget() ? pagina->parentWidget() : pagina;
    // Only the position changes. A frame larger than the area starts at its corner, so its top
    // left stays in view.
    cornice->move(std::max(0, (area.width() - cornice->width()) / 2), std::max(0, (area.height() - cornice->height()) / 2));
}

bool ImpostoDataConTimedatectl(const QDate& data, QString* errore)
{
    // set-time takes date and time together, so the present time is sent along to leave the clock
    // as it was.
    const QString quando = data.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    QProcess p;
    // No shell is involved: the date and time, with the space between them, reach the command as
    // one argument.
    p.start(QStringLiteral("timedatectl"), {QStringLiteral("set-time"), quando});
    if (!p.waitForStarted(5000)) {
        if (errore)
            *errore = p.errorString();
        return false;
    }
    p.waitForFinished(30000);
    // Both are looked at, since the exit code means something only after a normal exit. The reason
    // given is what the command wrote to its error output.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (errore)
            *errore = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

QPushButton* CreoTastoPagina(QWidget* genitore, const char* nome, const char* chiave, const char* suggerimento,
                             QFont carattere)
{
    auto* b = new QPushButton(genitore);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)));
    b->setToolTip(QString::fromLatin1(suggerimento));
    // Only the size is set here; family and weight come with the font passed in.
    carattere.setPointSizeF(9.75);
    b->setFont(carattere);
    b->setGeometry(0, 0, Twip(1695), Twip(495));
    b->hide();
    return b;
}

void CaratterePulsantePagina(QPushButton* pulsante)
{
    if (!pulsante)
        return;
    QFont f = pulsante->font();
    f.setBold(true);
    f.setPointSizeF(9.75);
    pulsante->setFont(f);
}

void DispongoTastiGuidati(QWidget* pagina, QPushButton* esci, QPushButton* indietro, QPushButton* esciTar,
                          QPushButton* avanti)
{
    const int bw = Twip(1695), bh = Twip(495);
    // On a page of 1000 x 700 the buttons are 113 x 33: x is 500 - 56 = 444, y is 700 - 39 = 661
    // and the step 135, so Back stands at 309 and Next at 579. The page must have its final size
    // by now.
    const int x = pagina->width() / 2 - bw / 2, y = pagina->height() - int(1.2 * bh), passo = int(1.2 * bw);
    const std::pair<QPushButton*, int> posti[] = {{esci, x}, {esciTar, x}, {indietro, x - passo}, {avanti, x + passo}};
    for (const auto& [b, sinistra] : posti)
        if (b)
            b->setGeometry(sinistra, y, bw, bh);
}

void MisuraTastoAvanzate(QPushButton* pulsante)
{
    if (!pulsante)
        return;
    CaratterePulsantePagina(pulsante);
    // A fixed size keeps a layout from stretching the button.
    pulsante->setFixedSize(Twip(1695), Twip(495));
}

bool TastoPaginaGuidata(int tasto, Qt::KeyboardModifiers modificatori, const BottoniGuidati& b, bool guidata)
{
    // The keypad modifier is not among these, so the keypad's own Page Up and Page Down count as
    // well.
    if (modificatori & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    const auto premo = [](QPushButton* p) {
        // A button hidden with its page does not count as visible either, so it cannot be pressed
        // by key.
        if (p && p->isVisible() && p->isEnabled()) {
            p->click();
            return true;
        }
        return false;
    };
    switch (tasto) {
    case Qt::Key_Escape:
        // The second exit is tried only when the first could not be pressed, so one Escape clicks
        // at most one of them.
        if (!premo(b.esci))
            premo(b.esciTar);
        return true;
    case Qt::Key_PageUp:
        if (guidata)
            premo(b.avanti);
        // True even when nothing was pressed, outside the set-up or with the button disabled, so
        // the caller still counts the key as one of the page's.
        return true;
    case Qt::Key_PageDown:
        if (guidata)
            premo(b.indietro);
        return true;
    default:
        return false;
    }
}

} // namespace gasecu
