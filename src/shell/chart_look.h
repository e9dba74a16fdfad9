#pragma once
// What every chart of the program shows the same way: an axis title that
// carries its unit, marks on round values labelled with the decimals their
// step needs, and a legend over each plot area naming its traces.
#include <QString>
#include <QStringList>

#include <vector>

#include <qcustomplot.h>

namespace gasecu {

// "Name [unit]", or the name alone when it has no unit.
QString TitoloConUnita(const QString& nome, const QString& unita);

// The title of a value scale: "Name [unit]" for one trace; for several of
// one unit, the words their names share ("Inj. time [ms]" for the petrol and
// the gas time), else their names in turn ("P1, M.A.P. [mbar]").
QString TitoloScala(const QStringList& nomi, const QString& unita);

// A lambda probe's signal is drawn on the 0 to 1 V a narrow-band probe gives
// on every chart, so that one signal reads alike wherever it shows; a higher
// value (a wide-band probe) widens the scale a volt at a time, up to massimo.
inline constexpr double ScalaSondaMv = 1000;
void ScalaSonda(QCPAxis* asse, double minimo, double massimo);

// Traces of one scale lying on one another (P1 and M.A.P. at rest): a line
// at the foot of their plot area says which lies on which while they do, so
// that one line is not read as one trace. LegendaSopra sets it up.
void SegnoTracceSovrapposte(QCustomPlot* grafico);

// The contrast of two colours, from 1 (the same) to 21 (black on white).
double Contrasto(const QColor& a, const QColor& b);
// The colour darkened, its hue kept, until a line of it stands out on a
// white plot at 3:1 at least.
QColor ColoreSuBianco(const QColor& colore);
// Two lines a glance tells apart: hues well apart, or light against dark.
bool ColoriDistinti(const QColor& a, const QColor& b);
// The colours of traces drawn to one scale, in order: each keeps its own,
// readable on white, when it is told apart from those before it; else it
// takes the first of the program's trace colours that is.
std::vector<QColor> ColoriDiUnaScala(const std::vector<QColor>& voluti);

// What an empty plot area says: while none of its traces holds a point in
// sight, motivo stands in its middle (why nothing is drawn, what draws it).
// An empty text says nothing.
void MotivoSenzaTracce(QCustomPlot* grafico, QCPAxisRect* area, const QString& motivo);
// The same for one trace among others drawn (a scale of its own that would
// stand empty): the text keeps to the area's top left corner.
void MotivoSenzaPunti(QCPGraph* traccia, const QString& motivo);

// Marks on 1, 2 or 5 times a power of ten, the one nearest to the step asked
// (0: about five marks over the range), never so close that their labels run
// into each other on the axis; labelled with the decimals the step needs, so
// a 0..24 ms scale reads 0, 5, 10 ... and not 0.00, 3.00 ...
class TacchetteTonde : public QCPAxisTicker {
public:
    explicit TacchetteTonde(const QCPAxis* asse, double passo = 0) : asse_(asse), passo_(passo) {}
    // The round step used for a range, given the room the axis has.
    double passoTondo(const QCPRange& r) const;

protected:
    double getTickStep(const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    const QCPAxis* asse_;
    double passo_;
    double usato_ = 1;
};
// Gives the axis round marks (passo as TacchetteTonde takes it).
void ImpostoTacchetteTonde(QCPAxis* asse, double passo = 0);

// The pen of a trace, the ordine-th (from 0) drawn to its scale: traces of
// one scale may coincide (P1 and MAP at rest), so each one drawn over another
// is dashed, the colour under it shows between the dashes, and the legend's
// sample says which line is which; the colour is told apart by
// ColoriDiUnaScala.
QPen PennaTraccia(const QColor& colore, int spessore, std::size_t ordine);

// A legend in a row of its own above the plot area (the plot's layout holds
// the area at riga, column 0), listing the given traces in one or more rows:
// it never covers the lines it names.
QCPLegend* LegendaSopra(QCustomPlot* grafico, QCPAxisRect* area, const QList<QCPAbstractPlottable*>& tracce);

// One trace of a chart with a single plot area.
struct TracciaGrafico {
    QString nome, unita;
    QColor colore;
    int spessore = 1;
    double minimo = 0, massimo = 1; // its fixed range
    bool sonda = false;             // a lambda probe's signal: ScalaSonda
};
// Sets up a chart of one plot area: a graph per trace, in order (graph(i) is
// trace i); the traces of one unit share one value axis, the first unit on
// the left and the next on the right, each titled with its traces' names and
// unit and ranged over all of them; round marks; the legend above the plot.
void ImpostoTracceGrafico(QCustomPlot* grafico, const std::vector<TracciaGrafico>& tracce);

} // namespace gasecu
