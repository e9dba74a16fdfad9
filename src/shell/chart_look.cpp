#include "shell/chart_look.h"

#include "shell/language.h"

#include <QEvent>
#include <QPointer>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gasecu {

namespace {

// As many traces in a row as the chart's width holds.
void Avvolgo(QCPLegend* legenda, int larghezza)
{
    const QFontMetrics fm(legenda->font());
    int largo = 0;
    for (int i = 0; i < legenda->itemCount(); ++i)
        if (auto* v = qobject_cast<QCPPlottableLegendItem*>(legenda->item(i)))
            largo = std::max(largo, fm.horizontalAdvance(v->plottable()->name()) + legenda->iconSize().width()
                                        + legenda->iconTextPadding() + legenda->columnSpacing() + 4);
    const int spazio = larghezza > 100 ? larghezza - 16 : 400;
    const int perRiga = std::max(1, std::min(legenda->itemCount(), largo > 0 ? spazio / largo : 1));
    if (perRiga == legenda->wrap())
        return;
    legenda->setWrap(perRiga);
    legenda->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
}

// Wraps a chart's legends again, and has its marks chosen again, when it changes size.
class Riavvolgo : public QObject {
public:
    explicit Riavvolgo(QCustomPlot* grafico) : QObject(grafico), grafico_(grafico) { setObjectName(Nome); }
    static inline const QString Nome = QStringLiteral("RiavvolgoLegende");
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == grafico_ && e->type() == QEvent::Resize) {
            QCPLayoutGrid* griglia = grafico_->plotLayout();
            for (int r = 0; r < griglia->rowCount(); ++r)
                if (auto* l = qobject_cast<QCPLegend*>(griglia->element(r, 0)))
                    Avvolgo(l, grafico_->width());
            // The marks are chosen before the plot is laid out at its new
            // size: once it is, they are chosen again for the room it has.
            QTimer::singleShot(0, grafico_, [g = grafico_] { g->replot(QCustomPlot::rpQueuedReplot); });
        }
        return false;
    }

private:
    QCustomPlot* grafico_;
};

// A text in lines no wider than larghezza, broken between words; a word
// wider than that stands whole on its own line.
QString Avvolto(const QString& t, const QFontMetrics& fm, int larghezza)
{
    QStringList righe;
    for (const QString& capoverso : t.split(QLatin1Char('\n'))) {
        if (fm.horizontalAdvance(capoverso) <= larghezza) {
            righe << capoverso;
            continue;
        }
        QString riga;
        for (const QString& parola : capoverso.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString prova = riga.isEmpty() ? parola : riga + QLatin1Char(' ') + parola;
            if (!riga.isEmpty() && fm.horizontalAdvance(prova) > larghezza) {
                righe << riga;
                riga = parola;
            } else {
                riga = prova;
            }
        }
        righe << riga;
    }
    return righe.join(QLatin1Char('\n'));
}

// The title in lines no longer than lungo: the name over its unit, else its
// words in as many lines as they need, the unit never split from the last.
QString ACapo(const QString& titolo, const QFontMetrics& fm, int lungo)
{
    if (fm.horizontalAdvance(titolo) <= lungo)
        return titolo;
    const qsizetype u = titolo.lastIndexOf(QStringLiteral(" ["));
    const QString nome = u > 0 ? titolo.left(u) : titolo, unita = u > 0 ? titolo.mid(u + 1) : QString();
    if (!unita.isEmpty() && fm.horizontalAdvance(nome) <= lungo)
        return nome + QLatin1Char('\n') + unita;
    QStringList parole = nome.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!unita.isEmpty() && !parole.isEmpty())
        parole.last() += QLatin1Char(' ') + unita;
    QStringList righe;
    for (const QString& p : parole) {
        if (!righe.isEmpty() && fm.horizontalAdvance(righe.last() + QLatin1Char(' ') + p) <= lungo)
            righe.last() += QLatin1Char(' ') + p;
        else
            righe << p;
    }
    return righe.join(QLatin1Char('\n'));
}

// A scale's title longer than its axis goes on more lines, its name over its
// unit, rather than run past the plot: a short inset's scale is named too.
class TitoliACapo : public QObject {
public:
    explicit TitoliACapo(QCustomPlot* grafico) : QObject(grafico), grafico_(grafico)
    {
        setObjectName(Nome);
        connect(grafico, &QCustomPlot::beforeReplot, this, &TitoliACapo::aggiorno);
    }
    static inline const QString Nome = QStringLiteral("TitoliACapo");

private:
    void aggiorno()
    {
        bool cambiato = false;
        for (QCPAxisRect* area : grafico_->axisRects())
            for (QCPAxis* a : area->axes()) {
                const QString titolo = a->label();
                if (!a->visible() || titolo.isEmpty())
                    continue;
                QString intero = titolo;
                intero.replace(QLatin1Char('\n'), QLatin1Char(' '));
                // the room of the plot as last laid out; none yet (hidden, not laid out): one line
                const int lungo = a->orientation() == Qt::Vertical ? area->rect().height() : area->rect().width();
                const QString voluto = lungo >= 40 ? ACapo(intero, QFontMetrics(a->labelFont()), lungo) : intero;
                if (voluto != titolo) {
                    a->setLabel(voluto);
                    cambiato = true;
                }
            }
        // laid out with the new titles, the plot's room is measured again
        if (cambiato)
            QTimer::singleShot(0, grafico_, [g = grafico_] { g->replot(QCustomPlot::rpQueuedReplot); });
    }
    QCustomPlot* grafico_;
};

void SeguoDimensione(QCustomPlot* grafico)
{
    if (grafico && !grafico->findChild<QObject*>(Riavvolgo::Nome, Qt::FindDirectChildrenOnly))
        grafico->installEventFilter(new Riavvolgo(grafico));
    if (grafico && !grafico->findChild<QObject*>(TitoliACapo::Nome, Qt::FindDirectChildrenOnly))
        new TitoliACapo(grafico);
}

} // namespace

QString TitoloConUnita(const QString& nome, const QString& unita)
{
    const QString u = unita.trimmed();
    return u.isEmpty() ? nome.trimmed() : nome.trimmed() + QStringLiteral(" [") + u + QLatin1Char(']');
}

namespace {

// The words every name begins with, or else those every name ends with
// ("Petrol inj. time", "Gas inj. time": "inj. time"); empty when none.
QString ParoleComuni(const QStringList& nomi)
{
    std::vector<QStringList> parole;
    for (const QString& n : nomi)
        parole.push_back(n.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    auto comuni = [&parole](bool dallaFine) {
        QStringList c;
        for (qsizetype i = 0;; ++i) {
            QString p;
            for (const QStringList& n : parole) {
                if (i >= n.size())
                    return c;
                const QString q = dallaFine ? n[n.size() - 1 - i] : n[i];
                if (!p.isEmpty() && q.compare(p, Qt::CaseInsensitive) != 0)
                    return c;
                p = q;
            }
            dallaFine ? c.prepend(p) : c.append(p);
        }
    };
    static const QRegularExpression parola(QStringLiteral("\\p{L}{2,}"));
    for (const bool dallaFine : {false, true}) {
        QStringList c = comuni(dallaFine);
        // a name of its own ("probe 1" and "probe 2": "probe"), never a lone link word
        while (!c.isEmpty() && !parola.match(c.join(QLatin1Char(' '))).hasMatch())
            dallaFine ? c.removeFirst() : c.removeLast();
        if (!c.isEmpty() && c.join(QLatin1Char(' ')).size() >= 3)
            return c.join(QLatin1Char(' '));
    }
    return {};
}

} // namespace

QString TitoloScala(const QStringList& nomi, const QString& unita)
{
    QStringList diversi;
    for (const QString& n : nomi)
        if (!n.trimmed().isEmpty() && !diversi.contains(n.trimmed()))
            diversi << n.trimmed();
    if (diversi.size() <= 1)
        return TitoloConUnita(diversi.join(QString()), unita);
    // several traces of one unit: what they have in common names the scale,
    // else their names in turn, as the legend gives them
    QString nome = ParoleComuni(diversi);
    if (nome.isEmpty())
        nome = diversi.join(QStringLiteral(", "));
    else
        nome[0] = nome[0].toUpper();
    return TitoloConUnita(nome, unita);
}

namespace {

double Lineare(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

double Luminanza(const QColor& c)
{
    return 0.2126 * Lineare(c.redF()) + 0.7152 * Lineare(c.greenF()) + 0.0722 * Lineare(c.blueF());
}

// CIE L*a*b* of an sRGB colour (D65): lightness, and the hue and chroma the eye sorts lines by.
struct Lab {
    double l, a, b;
};
Lab InLab(const QColor& c)
{
    const double r = Lineare(c.redF()), g = Lineare(c.greenF()), b = Lineare(c.blueF());
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// The program's trace colours, each readable on white, their hues spread.
const QColor ColoriTracce[] = {QColor(0, 0, 200),   QColor(210, 0, 0),   QColor(0, 130, 0),
                               QColor(0, 0, 0),     QColor(0, 120, 140), QColor(200, 0, 120),
                               QColor(120, 120, 0), QColor(180, 90, 0),  QColor(140, 0, 180)};

} // namespace

double Contrasto(const QColor& a, const QColor& b)
{
    const double x = Luminanza(a), y = Luminanza(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor ColoreSuBianco(const QColor& colore)
{
    QColor c = colore.toRgb();
    c.setAlpha(255);
    for (int i = 0; i < 40 && Contrasto(c, Qt::white) < 3.0; ++i)
        c = QColor::fromRgbF(float(c.redF() * 0.92), float(c.greenF() * 0.92), float(c.blueF() * 0.92));
    return c;
}

bool ColoriDistinti(const QColor& a, const QColor& b)
{
    const Lab x = InLab(a), y = InLab(b);
    const double cx = std::hypot(x.a, x.b), cy = std::hypot(y.a, y.b);
    // a grey, black or a pale colour is told by its lightness
    if (cx < 20 || cy < 20)
        return std::abs(x.l - y.l) >= 30;
    double angolo = std::abs(std::atan2(x.b, x.a) - std::atan2(y.b, y.a)) * 180 / std::numbers::pi;
    if (angolo > 180)
        angolo = 360 - angolo;
    // two hues near each other read as one colour, dark or light: a navy
    // line under a magenta one looks like a single purple trace
    return angolo >= 40;
}

std::vector<QColor> ColoriDiUnaScala(const std::vector<QColor>& voluti)
{
    std::vector<QColor> scelti;
    auto libero = [&scelti](const QColor& c) {
        return std::all_of(scelti.begin(), scelti.end(), [&c](const QColor& s) { return ColoriDistinti(c, s); });
    };
    for (const QColor& v : voluti) {
        QColor c = ColoreSuBianco(v);
        if (!libero(c)) {
            const auto altro = std::find_if(std::begin(ColoriTracce), std::end(ColoriTracce), libero);
            // more traces than colours: the dashes tell the rest
            c = altro != std::end(ColoriTracce) ? *altro : ColoriTracce[scelti.size() % std::size(ColoriTracce)];
        }
        scelti.push_back(c);
    }
    return scelti;
}

namespace {

// Shows the reason over an empty plot area and hides it once a trace of the
// area has a point in sight, at each replot.
class MotivoVuoto : public QObject {
public:
    MotivoVuoto(QCustomPlot* grafico, QCPAxisRect* area, const QString& motivo, QCPGraph* traccia = nullptr)
        : QObject(grafico), grafico_(grafico), area_(area), traccia_(traccia)
    {
        setObjectName(QStringLiteral("MotivoSenzaTracce"));
        testo_ = new QCPItemText(grafico);
        testo_->setClipToAxisRect(true);
        testo_->setClipAxisRect(area);
        testo_->position->setType(QCPItemPosition::ptAxisRectRatio);
        testo_->position->setAxisRect(area);
        // one trace's reason keeps to a corner, clear of the traces drawn
        testo_->position->setCoords(traccia ? 0.02 : 0.5, traccia ? 0.03 : 0.5);
        testo_->setPositionAlignment(traccia ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter);
        testo_->setTextAlignment(Qt::AlignCenter);
        testo_->setColor(Qt::black);
        testo_->setBrush(QBrush(Qt::white));
        testo_->setPadding(QMargins(6, 3, 6, 3));
        imposto(motivo);
        connect(grafico, &QCustomPlot::beforeReplot, this, &MotivoVuoto::aggiorno);
    }
    QCPAxisRect* area() const { return area_; }
    QCPGraph* traccia() const { return traccia_; }
    void imposto(const QString& motivo)
    {
        motivo_ = motivo;
        if (testo_)
            testo_->setText(motivo);
        aggiorno();
    }

private:
    void aggiorno()
    {
        if (!area_) {
            // its plot area is gone (the chart laid out anew): so is the text
            if (testo_)
                grafico_->removeItem(testo_);
            testo_ = nullptr;
            disconnect(grafico_, nullptr, this, nullptr);
            deleteLater();
            return;
        }
        bool disegnato = false;
        for (int i = 0; i < grafico_->graphCount() && !disegnato; ++i) {
            const QCPGraph* g = grafico_->graph(i);
            if (!g->visible() || g->keyAxis()->axisRect() != area_ || (traccia_ && g != traccia_))
                continue;
            const QCPRange tempo = g->keyAxis()->range();
            for (const QCPGraphData& p : *g->data())
                if (std::isfinite(p.value) && tempo.contains(p.key)) {
                    disegnato = true;
                    break;
                }
        }
        testo_->setVisible(!disegnato && !motivo_.trimmed().isEmpty());
        if (testo_->visible()) {
            const int largo = traccia_ ? area_->width() / 2 : area_->width() - 16;
            testo_->setText(largo < 40 ? motivo_ : Avvolto(motivo_, QFontMetrics(testo_->font()), largo));
        }
    }
    QCustomPlot* grafico_;
    QPointer<QCPAxisRect> area_;
    QPointer<QCPGraph> traccia_; // null: any trace of the area
    QCPItemText* testo_ = nullptr;
    QString motivo_;
};

} // namespace

void MotivoSenzaTracce(QCustomPlot* grafico, QCPAxisRect* area, const QString& motivo)
{
    if (!grafico || !area)
        return;
    for (QObject* o : grafico->findChildren<QObject*>(Qt::FindDirectChildrenOnly))
        if (auto* m = dynamic_cast<MotivoVuoto*>(o); m && m->area() == area && !m->traccia()) {
            m->imposto(motivo);
            return;
        }
    new MotivoVuoto(grafico, area, motivo);
}

void MotivoSenzaPunti(QCPGraph* traccia, const QString& motivo)
{
    if (!traccia || !traccia->keyAxis())
        return;
    QCustomPlot* grafico = traccia->parentPlot();
    for (QObject* o : grafico->findChildren<QObject*>(Qt::FindDirectChildrenOnly))
        if (auto* m = dynamic_cast<MotivoVuoto*>(o); m && m->traccia() == traccia) {
            m->imposto(motivo);
            return;
        }
    new MotivoVuoto(grafico, traccia->keyAxis()->axisRect(), motivo, traccia);
}

namespace {

// Widens a probe's scale a volt at a time as a higher value comes in sight.
class AllargoSonda : public QObject {
public:
    AllargoSonda(QCPAxis* asse, double massimo) : QObject(asse->parentPlot()), asse_(asse), massimo_(massimo)
    {
        connect(asse->parentPlot(), &QCustomPlot::beforeReplot, this, &AllargoSonda::aggiorno);
    }
    QCPAxis* asse() const { return asse_; }
    void imposto(double massimo) { massimo_ = massimo; }

private:
    void aggiorno()
    {
        if (!asse_) {
            disconnect();
            deleteLater();
            return;
        }
        const double alto = asse_->range().upper;
        if (alto >= massimo_)
            return;
        double piu = alto;
        QCustomPlot* g = asse_->parentPlot();
        for (int i = 0; i < g->graphCount(); ++i) {
            const QCPGraph* t = g->graph(i);
            if (t->valueAxis() != asse_ || !t->visible())
                continue;
            const QCPRange tempo = t->keyAxis()->range();
            for (auto p = t->data()->findBegin(tempo.lower, false), fine = t->data()->findEnd(tempo.upper, false); p != fine; ++p)
                if (std::isfinite(p->value))
                    piu = std::max(piu, p->value);
        }
        if (piu > alto)
            asse_->setRangeUpper(std::min(massimo_, (std::floor(piu / ScalaSondaMv) + 1) * ScalaSondaMv));
    }
    QPointer<QCPAxis> asse_;
    double massimo_;
};

QString SenzaUnita(const QString& nome)
{
    static const QRegularExpression unita(QStringLiteral("\\s*\\[[^\\]]*\\]\\s*$"));
    return QString(nome).remove(unita).trimmed();
}

// Two traces of one scale on the same pixels over a stretch of the time in
// sight (P1 on M.A.P. until the changeover), not where they merely cross,
// nor where both lie beyond the scale and are drawn nowhere.
bool Sovrapposte(const QCPGraph* sotto, const QCPGraph* sopra)
{
    const QCPAxis* y = sopra->valueAxis();
    const QCPRange scala = y->range();
    const QCPRange tempo = sopra->keyAxis()->range();
    const double vicino = tempo.size() / 200;
    // the shortest stretch read as one line: a twentieth of the time shown
    const double tratto = tempo.size() / 20;
    auto da = sopra->data()->findBegin(tempo.lower, false);
    const auto a = sopra->data()->findEnd(tempo.upper, false);
    const auto n = a - da;
    if (n < 5)
        return false;
    const auto passo = std::max<decltype(n)>(1, n / 300);
    int confrontati = 0;
    double inizio = 0;
    for (; da < a; da += passo) {
        auto q = sotto->data()->findBegin(da->key, false);
        if (q != sotto->data()->constBegin() && (q == sotto->data()->constEnd() || q->key - da->key > da->key - (q - 1)->key))
            --q;
        const bool insieme = std::isfinite(da->value) && scala.contains(da->value) && q != sotto->data()->constEnd()
            && std::abs(q->key - da->key) <= vicino && std::isfinite(q->value) && scala.contains(q->value)
            && std::abs(y->coordToPixel(q->value) - y->coordToPixel(da->value)) <= 1.5;
        if (!insieme) {
            confrontati = 0;
            continue;
        }
        if (confrontati++ == 0)
            inizio = da->key;
        if (confrontati >= 5 && da->key - inizio >= tratto)
            return true;
    }
    return false;
}

// The line at the foot of each plot area naming the traces that lie on others.
class SegnoSovrapposte : public QObject {
public:
    explicit SegnoSovrapposte(QCustomPlot* grafico) : QObject(grafico), grafico_(grafico)
    {
        setObjectName(Nome);
        // once laid out: the lines wrap to the area's width of this replot
        connect(grafico, &QCustomPlot::afterLayout, this, &SegnoSovrapposte::aggiorno);
    }
    static inline const QString Nome = QStringLiteral("TracceSovrapposte");

private:
    struct Segno {
        QPointer<QCPAxisRect> area;
        QCPItemText* testo;
    };
    void aggiorno()
    {
        const QList<QCPAxisRect*> aree = grafico_->axisRects();
        // the texts of plot areas gone with the chart laid out anew
        for (auto it = segni_.begin(); it != segni_.end();) {
            if (!it->area || !aree.contains(it->area.data())) {
                if (grafico_->hasItem(it->testo))
                    grafico_->removeItem(it->testo);
                it = segni_.erase(it);
            } else {
                ++it;
            }
        }
        for (QCPAxisRect* area : aree) {
            std::vector<const QCPGraph*> tracce;
            for (int i = 0; i < grafico_->graphCount(); ++i) {
                const QCPGraph* t = grafico_->graph(i);
                if (t->visible() && t->keyAxis()->axisRect() == area && !t->name().trimmed().isEmpty() && !t->data()->isEmpty())
                    tracce.push_back(t);
            }
            QStringList righe;
            for (std::size_t j = 1; j < tracce.size(); ++j)
                for (std::size_t i = 0; i < j; ++i)
                    if (tracce[i]->valueAxis() == tracce[j]->valueAxis() && Sovrapposte(tracce[i], tracce[j])) {
                        righe << LeggoTestoLingua(QStringLiteral("GRAFICI"), QStringLiteral("SOVRAPPOSTE"))
                                     .replace(QStringLiteral("%1"), SenzaUnita(tracce[j]->name()))
                                     .replace(QStringLiteral("%2"), SenzaUnita(tracce[i]->name()));
                        break;
                    }
            auto s = std::find_if(segni_.begin(), segni_.end(), [area](const Segno& x) { return x.area == area; });
            if (s != segni_.end() && !grafico_->hasItem(s->testo)) {
                segni_.erase(s); // the page cleared the chart's items
                s = segni_.end();
            }
            if (righe.isEmpty()) {
                if (s != segni_.end())
                    s->testo->setVisible(false);
                continue;
            }
            if (s == segni_.end()) {
                auto* t = new QCPItemText(grafico_);
                t->setObjectName(Nome);
                // under the traces: its box must not hide what was drawn at the foot
                t->setLayer(QStringLiteral("grid"));
                t->setClipToAxisRect(true);
                t->setClipAxisRect(area);
                t->position->setType(QCPItemPosition::ptAxisRectRatio);
                t->position->setAxisRect(area);
                t->position->setCoords(0.98, 0.97);
                t->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
                t->setTextAlignment(Qt::AlignRight);
                t->setColor(Qt::black);
                t->setBrush(QBrush(Qt::white));
                t->setPadding(QMargins(6, 2, 6, 2));
                segni_.push_back({area, t});
                s = segni_.end() - 1;
            }
            QCPItemText* t = s->testo;
            // from the area's left edge to the text's anchor, less the box's padding
            const int largo =
                int(t->position->pixelPosition().x()) - area->left() - t->padding().left() - t->padding().right();
            t->setText(Avvolto(righe.join(QLatin1Char('\n')), QFontMetrics(t->font()), largo));
            t->setVisible(true);
        }
    }
    QCustomPlot* grafico_;
    std::vector<Segno> segni_;
};

} // namespace

void ScalaSonda(QCPAxis* asse, double minimo, double massimo)
{
    if (!asse)
        return;
    const double alto = std::min(massimo, ScalaSondaMv);
    asse->setRange(minimo, alto > minimo ? alto : minimo + 1);
    for (QObject* o : asse->parentPlot()->findChildren<QObject*>(Qt::FindDirectChildrenOnly))
        if (auto* a = dynamic_cast<AllargoSonda*>(o); a && a->asse() == asse) {
            a->imposto(massimo);
            return;
        }
    new AllargoSonda(asse, massimo);
}

void SegnoTracceSovrapposte(QCustomPlot* grafico)
{
    if (grafico && !grafico->findChild<QObject*>(SegnoSovrapposte::Nome, Qt::FindDirectChildrenOnly))
        new SegnoSovrapposte(grafico);
}

double TacchetteTonde::passoTondo(const QCPRange& r) const
{
    const double ampiezza = r.size();
    if (!(ampiezza > 0) || !std::isfinite(ampiezza))
        return 1;
    double voluto = passo_ > 0 ? passo_ : ampiezza / 5;
    double minimo = 0;
    if (asse_ && asse_->axisRect()) {
        const bool verticale = asse_->orientation() == Qt::Vertical;
        const int lungo = verticale ? asse_->axisRect()->height() : asse_->axisRect()->width();
        const QFontMetrics fm(asse_->tickLabelFont());
        // a label and a half between two marks
        const double largo = std::max(fm.horizontalAdvance(QString::number(std::round(r.lower), 'f', 0)),
                                      fm.horizontalAdvance(QString::number(std::round(r.upper), 'f', 0)));
        const double spazio = verticale ? 1.5 * fm.height() : largo + 2.0 * fm.averageCharWidth();
        // a plot not laid out yet says nothing of its room
        if (lungo >= 40)
            minimo = ampiezza * spazio / lungo;
    }
    voluto = std::max(voluto, minimo);
    const double decade = std::pow(10.0, std::floor(std::log10(voluto)));
    double scelto = 0, distanza = 0;
    for (double d : {decade / 10, decade, decade * 10})
        for (double m : {1.0, 2.0, 5.0}) {
            const double c = m * d;
            if (c < minimo * (1 - 1e-9))
                continue;
            const double lontano = std::abs(std::log(c / voluto));
            if (scelto == 0 || lontano < distanza) {
                scelto = c;
                distanza = lontano;
            }
        }
    return scelto > 0 ? scelto : decade * 10;
}

double TacchetteTonde::getTickStep(const QCPRange& range)
{
    usato_ = passoTondo(range);
    return usato_;
}

QString TacchetteTonde::getTickLabel(double tick, const QLocale& locale, QChar, int)
{
    const int decimali = std::max(0, int(-std::floor(std::log10(usato_) + 1e-9)));
    if (std::abs(tick) < usato_ * 1e-6)
        tick = 0; // no "-0"
    return locale.toString(tick, 'f', decimali);
}

void ImpostoTacchetteTonde(QCPAxis* asse, double passo)
{
    asse->setTicker(QSharedPointer<TacchetteTonde>::create(asse, passo));
    SeguoDimensione(asse->parentPlot());
}

QCPLegend* LegendaSopra(QCustomPlot* grafico, QCPAxisRect* area, const QList<QCPAbstractPlottable*>& tracce)
{
    QCPLayoutGrid* griglia = grafico->plotLayout();
    int riga = -1;
    for (int r = 0; r < griglia->rowCount() && riga < 0; ++r)
        if (griglia->element(r, 0) == area)
            riga = r;
    if (riga < 0)
        return nullptr;
    griglia->insertRow(riga);
    auto* legenda = new QCPLegend;
    griglia->addElement(riga, 0, legenda);
    // as high as its rows, the rest to the plot
    griglia->setRowStretchFactor(riga, 0.001);
    legenda->setLayer(QStringLiteral("legend"));
    legenda->setBorderPen(Qt::NoPen);
    legenda->setBrush(Qt::NoBrush);
    legenda->setMargins(QMargins(4, 1, 4, 1));
    legenda->setRowSpacing(0);
    legenda->setColumnSpacing(10);
    legenda->setIconSize(20, 10);
    QFont f = grafico->font();
    legenda->setFont(f);
    legenda->setSelectedFont(f);
    legenda->setFillOrder(QCPLayoutGrid::foColumnsFirst, false);
    for (QCPAbstractPlottable* t : tracce)
        t->addToLegend(legenda);
    Avvolgo(legenda, grafico->width());
    SeguoDimensione(grafico);
    SegnoTracceSovrapposte(grafico);
    return legenda;
}

QPen PennaTraccia(const QColor& colore, int spessore, std::size_t ordine)
{
    static constexpr Qt::PenStyle Tratti[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    QPen penna(colore, std::max(1, spessore));
    penna.setStyle(Tratti[ordine % std::size(Tratti)]);
    return penna;
}

void ImpostoTracceGrafico(QCustomPlot* g, const std::vector<TracciaGrafico>& tracce)
{
    g->clearGraphs();
    QCPAxis* assi[2] = {g->yAxis, g->yAxis2};
    QString unita[2];
    int usati = 0;
    QStringList nomi[2];
    std::vector<int> asseTraccia;
    for (const TracciaGrafico& t : tracce) {
        int a = -1;
        for (int i = 0; i < usati; ++i)
            if (!t.unita.trimmed().isEmpty() && unita[i] == t.unita.trimmed())
                a = i;
        if (a < 0)
            a = usati < 2 ? usati++ : 1;
        if (nomi[a].isEmpty()) {
            unita[a] = t.unita.trimmed();
            assi[a]->setRange(t.minimo, t.massimo > t.minimo ? t.massimo : t.minimo + 1);
        } else {
            const QCPRange r = assi[a]->range();
            assi[a]->setRange(std::min(r.lower, t.minimo), std::max(r.upper, t.massimo));
        }
        nomi[a] << t.nome.trimmed();
        asseTraccia.push_back(a);
        QCPGraph* serie = g->addGraph(g->xAxis, assi[a]);
        serie->setName(TitoloConUnita(t.nome, t.unita));
    }
    // the traces of one scale in colours told apart
    for (int a = 0; a < usati; ++a) {
        std::vector<QColor> voluti;
        for (std::size_t i = 0; i < tracce.size(); ++i)
            if (asseTraccia[i] == a)
                voluti.push_back(tracce[i].colore);
        const std::vector<QColor> colori = ColoriDiUnaScala(voluti);
        std::size_t k = 0;
        for (std::size_t i = 0; i < tracce.size(); ++i)
            if (asseTraccia[i] == a) {
                g->graph(int(i))->setPen(PennaTraccia(colori[k], tracce[i].spessore, k));
                ++k;
            }
    }
    for (int a = 0; a < 2; ++a) {
        QCPAxis* y = assi[a];
        y->setVisible(a < usati);
        if (a >= usati)
            continue;
        y->setLabel(TitoloScala(nomi[a], unita[a]));
        bool sonda = false;
        for (std::size_t i = 0; i < tracce.size(); ++i)
            sonda = sonda || (asseTraccia[i] == a && tracce[i].sonda);
        if (sonda)
            ScalaSonda(y, y->range().lower, y->range().upper);
        // one trace: its colour names it; several: the legend does
        QColor colore = Qt::black;
        for (std::size_t i = 0; i < tracce.size(); ++i)
            if (asseTraccia[i] == a && nomi[a].size() == 1)
                colore = g->graph(int(i))->pen().color();
        y->setLabelColor(colore);
        y->setTickLabelColor(colore);
        ImpostoTacchetteTonde(y);
    }
    ImpostoTacchetteTonde(g->xAxis);
    QList<QCPAbstractPlottable*> elenco;
    for (int i = 0; i < g->graphCount(); ++i) {
        g->graph(i)->removeFromLegend();
        elenco << g->graph(i);
    }
    bool haLegenda = false;
    for (int r = 0; r < g->plotLayout()->rowCount(); ++r)
        if (auto* l = qobject_cast<QCPLegend*>(g->plotLayout()->element(r, 0))) {
            haLegenda = true;
            l->clearItems();
            for (QCPAbstractPlottable* t : elenco)
                t->addToLegend(l);
            Avvolgo(l, g->width());
        }
    if (!haLegenda)
        LegendaSopra(g, g->axisRect(), elenco);
    g->replot();
}

} // namespace gasecu
