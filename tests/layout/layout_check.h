#pragma once
// Walks the visible widgets of a page and says what a fitter would see as
// badly laid out: a caption wider or taller than its room, a text cut short
// with an ellipsis, a widget that sticks out of its parent, two visible
// siblings on top of each other.
#include <QString>
#include <QList>
#include <QSet>
#include <QStringList>

#include <vector>

class QCustomPlot;
class QCPGraph;
class QWidget;

namespace gasecu::test {

// One line per fault, naming the widget (objectName, else its class) and its text.
QStringList DifettiImpaginazione(const QWidget* radice);

// Tab pressed round the page from its first control on the screen: one line
// per fault where Tab goes back up the page, or leftwards along a row (the
// fitter reads top to bottom, each row left to right), or never reaches a
// control that takes it. Controls whose heights overlap stand in one row; a
// group (a box, a panel, a card) is read whole where it stands.
// Needs the page's window active.
QStringList DifettiOrdineTab(QWidget* pagina);

// Empty when Tab from da on to a goes on as the fitter reads (the same
// rule), else the fault in one line.
QString TabControMano(const QWidget* da, const QWidget* a);

// The page's controls that Tab may stop at, in the order they stand on it.
QList<QWidget*> ControlliInOrdineDiLettura(QWidget* pagina);

// The page's bottom row, as every page draws it: the buttons standing level
// with its Exit button, each as tall as Exit and bold as Exit is, Exit at
// the left end (a guided step's row: Back, Exit, Next), Tab going along
// them left to right. One line per fault; none
// for a page without an Exit button in sight.
QStringList DifettiRigaInBasso(QWidget* pagina);

// Above that row the page's controls stand as one block in the middle of the
// room between the page's top and the row, not bunched under its top with a
// wide band of bare background down to the row; on a page drawn by hand for
// the smallest window (PosizionoFormAlDisegno) the row stands where every
// such page has it, 0.2 of its height above the page's bottom, and Exit has
// the page buttons' size. One line per
// fault; none for a page without an Exit button in sight.
QStringList DifettiControlliSopraLaRiga(QWidget* pagina);

// Makes DejaVu Sans 9 the application's font, so that the widths measured are
// the same on every machine; false when the font is not installed.
bool FissoCarattere();

// The pixels of its plot area that a trace changes: the chart drawn with it
// and without it.
int SegnoTraccia(QCustomPlot* grafico, QCPGraph* traccia);

// The text a widget shows, with access-letter marks taken out.
QString TestoMostrato(const QWidget* w);

// A value box whose value has a unit shows it: the box itself, the caption
// on its left, the label on its right or the caption over or under it
// carries "[unit]". Empty when it does (or the box is not shown), else the
// fault in one line.
QString UnitaNonMostrata(const QWidget* box, const QString& unita);

// A box, list or tree says what it holds: a caption right above it or on its
// left in its row, headers naming its columns, or the caption of the box right
// above it that it fills (a folder tree under its path). Empty when it does
// (or it is not shown), else the fault in one line.
QString DidascaliaMancante(const QWidget* box);

// The units of what a page shows (captions, a grid's headers): each once
// and in brackets, "[ms]": no "[mbar] [mbar]", no bare unit ("°C" beside a
// box), none after the name ("Inj. 1 ms", "Maximum error % :"). unita are
// the language's unit texts. One line per fault.
QStringList DifettiUnita(const QWidget* radice, const QSet<QString>& unita);

// Captions, options and values in bold: one line each. Every page draws
// them in the normal weight; only its buttons' row and frames' titles are
// bold.
QStringList DifettiGrassetto(const QWidget* radice);

// One "key=text" of a language file, its section as written.
struct VoceLingua {
    QString sezione, chiave, testo;
};
// Every "key=text" of a language file, read line by line, apart from the
// program's reader; a text in double quotes without them.
std::vector<VoceLingua> VociFile(const QString& percorso);

} // namespace gasecu::test
