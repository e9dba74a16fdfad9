#include "tests/layout/layout_check.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <qcustomplot.h>

#include <cmath>

namespace gasecu::test {

namespace {

// Smallest point size a caption may be drawn in and still be read at a glance.
constexpr double PuntiMinimi = 7.0;

QString SenzaAcceleratore(QString t)
{
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

QString Nome(const QWidget* w)
{
    QString n = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (const QWidget* p = w->parentWidget(); p && !p->isWindow() && !p->objectName().isEmpty())
        n = p->objectName() + QLatin1Char('/') + n;
    return n;
}

// Widgets whose inside is drawn by Qt itself: checked as one piece.
bool Composto(const QWidget* w)
{
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w)
        || qobject_cast<const QProgressBar*>(w) || qobject_cast<const QTabBar*>(w)
        || w->inherits("QCustomPlot");
}

QSize Ingombro(const QFontMetrics& fm, const QString& testo, int flag = 0, int larghezza = 0)
{
    return fm.boundingRect(QRect(0, 0, larghezza, 100000), Qt::AlignLeft | Qt::AlignTop | flag, testo).size();
}

void Stretto(QStringList& d, const QWidget* w, const QString& testo, QSize serve, QSize ha)
{
    d << QStringLiteral("%1 \"%2\" needs %3x%4 px, has %5x%6")
             .arg(Nome(w), testo)
             .arg(serve.width())
             .arg(serve.height())
             .arg(ha.width())
             .arg(ha.height());
}

void ControlloTesto(const QWidget* w, QStringList& d)
{
    const QString testo = TestoMostrato(w);
    if (testo.isEmpty())
        return;
    if (testo.contains(QChar(0x2026)))
        d << QStringLiteral("%1 \"%2\" is cut short").arg(Nome(w), testo);
    if (w->font().pointSizeF() > 0 && w->font().pointSizeF() < PuntiMinimi)
        d << QStringLiteral("%1 \"%2\" is drawn at %3 pt").arg(Nome(w), testo).arg(w->font().pointSizeF());
    const QFontMetrics fm = w->fontMetrics();

    if (const auto* c = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox o;
        o.initFrom(c);
        o.editable = c->isEditable();
        o.frame = c->hasFrame();
        o.currentText = c->currentText();
        const QRect r = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
        // any of its choices may be the one shown: the widest must fit
        QString piuLargo = testo;
        QSize serve = Ingombro(fm, testo);
        for (int i = 0; i < c->count(); ++i)
            if (const QSize s = Ingombro(fm, c->itemText(i)); s.width() > serve.width()) {
                serve = s;
                piuLargo = c->itemText(i);
            }
        if (serve.width() > r.width() || serve.height() > r.height() + 1)
            Stretto(d, w, piuLargo, serve, r.size());
        return;
    }
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        int rientro = l->indent();
        if (rientro < 0 && l->frameWidth() > 0)
            rientro = fm.horizontalAdvance(QLatin1Char('x')) / 2;
        if (rientro > 0 && (l->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
            cr.setWidth(cr.width() - rientro);
        const QSize serve = l->wordWrap() ? Ingombro(fm, testo, Qt::TextWordWrap, cr.width()) : Ingombro(fm, testo);
        if (serve.width() > cr.width() || serve.height() > cr.height() + 1)
            Stretto(d, w, testo, serve, cr.size());
        return;
    }
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
        QStyleOptionGroupBox o;
        o.initFrom(g);
        o.text = g->title();
        o.lineWidth = 1;
        o.textAlignment = g->alignment();
        o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable())
            o.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect r = g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
        if (r.left() < 0 || r.right() > g->rect().right())
            Stretto(d, w, testo, r.size(), QSize(g->width() - std::max(r.left(), 0), r.height()));
        return;
    }
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        o.icon = b->icon();
        o.iconSize = b->iconSize();
        QStyle::SubElement parte = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(b))
            parte = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<const QRadioButton*>(b))
            parte = QStyle::SE_RadioButtonContents;
        QRect cr = b->style()->subElementRect(parte, &o, b);
        if (qobject_cast<const QToolButton*>(b))
            cr = b->rect().adjusted(2, 2, -2, -2);
        if (parte == QStyle::SE_PushButtonContents && !b->icon().isNull())
            cr.setWidth(cr.width() - b->iconSize().width() - 4);
        const QSize serve = Ingombro(fm, testo);
        if (serve.width() > cr.width() || serve.height() > std::min(cr.height(), b->height()) + 1)
            Stretto(d, w, testo, serve, cr.size());
    }
}

// Inside a chart: a plot area to draw in, axis titles no longer than their
// axis, tick labels that do not run into each other.
void ControlloGrafico(const QCustomPlot* cg, QStringList& d)
{
    auto* c = const_cast<QCustomPlot*>(cg);
    c->replot(QCustomPlot::rpImmediateRefresh); // lays the chart out at its size
    for (QCPAxisRect* ar : c->axisRects()) {
        if (!ar->visible())
            continue;
        const QRect r = ar->rect();
        if (r.width() < 40 || r.height() < 30) {
            d << QStringLiteral("%1: its plot area is %2x%3 px").arg(Nome(cg)).arg(r.width()).arg(r.height());
            continue;
        }
        for (QCPAxis* a : ar->axes()) {
            if (!a->visible())
                continue;
            const bool verticale = a->orientation() == Qt::Vertical;
            const int lunghezza = verticale ? r.height() : r.width();
            if (!a->label().isEmpty()) {
                const int serve = QFontMetrics(a->labelFont()).horizontalAdvance(a->label());
                if (serve > lunghezza)
                    d << QStringLiteral("%1 axis title \"%2\" needs %3 px, has %4")
                             .arg(Nome(cg), a->label())
                             .arg(serve)
                             .arg(lunghezza);
            }
            if (!a->tickLabels())
                continue;
            const QFontMetrics fm(a->tickLabelFont());
            const QVector<double> tacche = a->tickVector();
            const QVector<QString> testi = a->tickVectorLabels();
            double prima = 0;
            QString testoPrima;
            bool una = false;
            for (int i = 0; i < tacche.size() && i < testi.size(); ++i) {
                if (!a->range().contains(tacche[i]) || testi[i].isEmpty())
                    continue;
                const double p = a->coordToPixel(tacche[i]);
                if (una) {
                    const double serve = verticale ? fm.height()
                                                   : (fm.horizontalAdvance(testoPrima) + fm.horizontalAdvance(testi[i])) / 2.0;
                    if (std::abs(p - prima) < serve) {
                        d << QStringLiteral("%1 tick labels \"%2\" and \"%3\" run into each other")
                                 .arg(Nome(cg), testoPrima, testi[i]);
                        break;
                    }
                }
                prima = p;
                testoPrima = testi[i];
                una = true;
            }
        }
    }
}

// What may lie under another widget: a picture, an empty frame or an empty
// label that holds the other whole and is drawn first.
bool Sfondo(const QWidget* sotto, const QWidget* sopra)
{
    return TestoMostrato(sotto).isEmpty() && sotto->geometry().contains(sopra->geometry());
}

void Visito(const QWidget* w, QStringList& d)
{
    ControlloTesto(w, d);
    if (const auto* c = qobject_cast<const QCustomPlot*>(w))
        ControlloGrafico(c, d);
    if (Composto(w))
        return;
    std::vector<const QWidget*> figli;
    for (const QObject* o : w->children()) {
        const auto* f = qobject_cast<const QWidget*>(o);
        if (!f || f->isWindow() || !f->isVisible() || f->width() <= 0 || f->height() <= 0)
            continue;
        figli.push_back(f);
    }
    for (std::size_t i = 0; i < figli.size(); ++i) {
        const QWidget* f = figli[i];
        if (!w->rect().contains(f->geometry()))
            d << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 lies outside %7 (%8x%9)")
                     .arg(Nome(f), TestoMostrato(f))
                     .arg(f->x())
                     .arg(f->y())
                     .arg(f->width())
                     .arg(f->height())
                     .arg(Nome(w))
                     .arg(w->width())
                     .arg(w->height());
        for (std::size_t j = i + 1; j < figli.size(); ++j) {
            const QWidget* g = figli[j]; // drawn after f, so over it
            const QRect in = f->geometry().intersected(g->geometry());
            if (in.width() <= 1 || in.height() <= 1 || Sfondo(f, g))
                continue;
            d << QStringLiteral("%1 \"%2\" and %3 \"%4\" overlap by %5x%6 px")
                     .arg(Nome(f), TestoMostrato(f), Nome(g), TestoMostrato(g))
                     .arg(in.width())
                     .arg(in.height());
        }
        Visito(f, d);
    }
}

} // namespace

bool FissoCarattere()
{
    QFont f(QStringLiteral("DejaVu Sans"), 9);
    QApplication::setFont(f);
    return QFontInfo(f).family() == QStringLiteral("DejaVu Sans");
}

QString TestoMostrato(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        const bool ricco =
            l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        return ricco ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
    }
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return SenzaAcceleratore(g->title());
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return SenzaAcceleratore(b->text());
    return {};
}

QStringList DifettiImpaginazione(const QWidget* radice)
{
    QStringList d;
    if (radice && radice->isVisible())
        Visito(radice, d);
    return d;
}

} // namespace gasecu::test
