// The advance map's floating edit box: opened over the pressed cell, a value
// confirmed with Enter goes to the block dragged from it and its rows are
// written; leaving the box drops what was typed.
#include "pages/transients/floating_box.h"
#include "pages/transients/transients_page.h"
#include "pages/transients/transients_params.h"

#include "params/builders.h"
#include "params/codec.h"
#include "params/records.h"
#include "shell/conversions.h"
#include "shell/editions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>

namespace gasecu {

namespace {

Parametro& cella(int r, int c) { return ImmagineParametri.MappaAnticipo[r][c]; }
QString formato(double v, const Parametro& p) { return params::TestoFormato(v, p.Formato); }

} // namespace

void TranRil::costruiscoModifAnt()
{
    TabAnticipi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The box is a child of the table's parent, not of the table, so it lies above the grid as a
    // sibling.
    ModifAnt = CreoCasellaSuCella(TabAnticipi->parentWidget(), "ModifAnt", FlagEdizione.RVM ? 4 : 2, true, this);
    connect(TabAnticipi, &QTableWidget::cellPressed, this, [this](int r, int c) { aproModifAnt(r, c); });
}

void TranRil::aproModifAnt(int riga, int colonna)
{
    // Keeps the indices within the 8 by 16 cells handled here, before they reach the records.
    if (!TabAnticipi->isEnabled() || riga < 0 || riga > 7 || colonna < 0 || colonna > 15)
        return;
    CellaInModifica[0] = riga;
    CellaInModifica[1] = colonna;
    AproCasellaSuCella(ModifAnt, TabAnticipi, TabAnticipi->item(riga, colonna), cella(riga, colonna));
}

// Applies the typed number to the selected range that contains the open cell, or to that cell
// alone if no range does. With cell (2,3) open and rows 1-4, columns 3-5 selected, twelve cells
// get the value. It is checked once, against the limits of the open cell.
void TranRil::ModificoParametriAnticipi()
{
    if (CellaInModifica[0] < 0 || CellaInModifica[1] < 0)
        return;
    const int riga = CellaInModifica[0], colonna = CellaInModifica[1];
    int r0 = riga, r1 = riga, c0 = colonna, c1 = colonna;
    for (const QTableWidgetSelectionRange& s : TabAnticipi->selectedRanges())
        if (s.topRow() <= riga && riga <= s.bottomRow() && s.leftColumn() <= colonna && colonna <= s.rightColumn()) {
            r0 = s.topRow();
            // Keeps the row index inside the eight rows of the map even if the selection reaches
            // further down.
            r1 = std::min(s.bottomRow(), 7);
            c0 = s.leftColumn();
            c1 = s.rightColumn();
        }
    const Parametro& scelta = cella(riga, colonna);
    const QString t = ModifAnt->text().trimmed();
    double v = ConvertoTestoInNumero(t);
    const bool valido = !t.isEmpty() && TestoNumerico(t) && v >= std::min(scelta.Minimo, scelta.Massimo)
                     && v <= std::max(scelta.Minimo, scelta.Massimo);
    // The old state of mostrando_ is put back instead of plain false, so an outer caller that had
    // set it still finds it set.
    const bool prima = mostrando_;
    mostrando_ = true;
    if (valido) {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                Parametro& p = cella(r, c);
                TabAnticipi->item(r, c)->setText(formato(v, p));
                // Read back from the cell's text, so the record holds the number as displayed
                // after formatting.
                p.Valore = ConvertoTestoInNumero(TabAnticipi->item(r, c)->text());
            }
    } else {
        QApplication::beep();
        // A refused entry falls back to the stored value, which then replaces the typed text in
        // the box.
        v = scelta.Valore;
    }
    mostrando_ = prima;
    ModifAnt->setText(formato(v, scelta));
    // Compares with ValoreCopia, not with the values before this entry, so a difference left from
    // earlier also counts, even after a refused entry.
    bool cambiato = false;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            cambiato = cambiato || cella(r, c).Valore != cella(r, c).ValoreCopia;
    // The data check runs only when something differs, and its refusal stops the write. Only r0
    // and r1 are passed: a block over rows 1-4 sends 1 and 4, whatever its columns.
    if (cambiato && ControlloDatiAnticipi(false, false, true))
        PreparoRigheB5Transitori(codicetr::Scrittura, Valori::Correnti, 0, r0, r1, Invio::Avvio);
}

void TranRil::fuoriModifAnt()
{
    // Closing the box can bring a second FocusOut back here; the box is disabled by then, so that
    // call ends at once.
    if (!ModifAnt->isEnabled() || CellaInModifica[0] < 0)
        return;
    ChiudoCasella(ModifAnt);
    // The dragged block shrinks to the current cell, so a later entry doesn't reuse the old range.
    const int r = TabAnticipi->currentRow(), c = TabAnticipi->currentColumn();
    TabAnticipi->clearSelection();
    if (r >= 0 && c >= 0)
        TabAnticipi->setRangeSelected(QTableWidgetSelectionRange(r, c, r, c), true);
    CellaInModifica[0] = CellaInModifica[1] = -1;
}

bool TranRil::filtroModifAnt(QEvent* e)
{
    if (e->type() == QEvent::FocusOut) {
        fuoriModifAnt();
        // Answers false so that the line edit still handles its own loss of focus.
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    return TastoCifre(ModifAnt, static_cast<QKeyEvent*>(e), [&] {
        ModificoParametriAnticipi(); // the box stays open
    });
}

} // namespace gasecu

namespace gasecu {

namespace {

// Breakpoint k of block D2: 0-15 engine speed, 16-23 MAP.
Parametro& punto(int k) { return ImmagineParametri.D2[k]; }

} // namespace

void TranRil::costruiscoModificaAssi()
{
    QLineEdit** caselle[2] = {&ModifGiri, &ModifMAP};
    QTableWidget* griglie[2] = {VettoreGiri, VettoreMAP};
    const char* nomi[2] = {"ModifGiri", "ModifMAP"};
    for (int a = 0; a < 2; ++a) {
        QTableWidget* g = griglie[a];
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        *caselle[a] = CreoCasellaSuCella(g->parentWidget(), nomi[a], 4, true, this);
        // The engine-speed grid is one row, so the column is the index; the MAP grid is one
        // column, so the row is. The axis number is captured by value because the loop variable is
        // gone when the signal fires.
        connect(g, &QTableWidget::cellPressed, this, [this, a](int r, int c) { aproModificaAsse(a, a == 0 ? c : r); });
    }
}

void TranRil::aproModificaAsse(int asse, int indice)
{
    QTableWidget* g = asse == 0 ? VettoreGiri : VettoreMAP;
    QLineEdit* box = asse == 0 ? ModifGiri : ModifMAP;
    if (!g->isEnabled() || indice < 0 || indice > (asse == 0 ? 15 : 7))
        return;
    // Must be set before Enter or a loss of focus, as both handlers find the breakpoint through
    // it.
    PuntoInModifica[asse] = indice;
    QTableWidgetItem* it = asse == 0 ? g->item(0, indice) : g->item(indice, 0);
    g->clearSelection();
    it->setSelected(true);
    AproCasellaSuCella(box, g, it, punto(asse == 0 ? indice : 16 + indice));
}

// Checks and stores one breakpoint without writing it; fuoriModificaAsse does the write.
void TranRil::ModificoParametriAsse(int asse)
{
    const int i = PuntoInModifica[asse];
    if (i < 0)
        return;
    QLineEdit* box = asse == 0 ? ModifGiri : ModifMAP;
    // Both axes share one block: MAP index 3 is k = 19 and is compared with 18 and 20. The ends
    // have their own cases, so engine speed 15 is never compared with MAP 16.
    const int primo = asse == 0 ? 0 : 16, ultimo = asse == 0 ? 15 : 23, k = primo + i;
    Parametro& p = punto(k);
    const QString t = box->text().trimmed();
    const double v = ConvertoTestoInNumero(t);
    // The breakpoints stay strictly increasing, the ends within their range.
    bool valido = !t.isEmpty() && TestoNumerico(t);
    // Neighbours are excluded: between 1500 and 2500, 1500 is refused and 1501 accepted.
    if (valido && k == primo)
        valido = v >= p.Minimo && v < punto(k + 1).Valore;
    else if (valido && k == ultimo)
        valido = v > punto(k - 1).Valore && v <= p.Massimo;
    else if (valido)
        valido = v > punto(k - 1).Valore && v < punto(k + 1).Valore;
    const double risultato = valido ? v : p.Valore;
    if (!valido)
        QApplication::beep();
    box->setText(formato(risultato, p));
    QTableWidget* g = asse == 0 ? VettoreGiri : VettoreMAP;
    const bool prima = mostrando_;
    mostrando_ = true;
    (asse == 0 ? g->item(0, i) : g->item(i, 0))->setText(box->text());
    mostrando_ = prima;
    p.Valore = risultato;
}

// Closes the box and writes the block if the stored breakpoint differs from its copy and the data
// check agrees. Text not confirmed with Enter is never read, so it is lost.
void TranRil::fuoriModificaAsse(int asse)
{
    QLineEdit* box = asse == 0 ? ModifGiri : ModifMAP;
    const int i = PuntoInModifica[asse];
    if (!box->isEnabled() || i < 0)
        return;
    ChiudoCasella(box);
    // Cleared before the check and the write; i keeps the index for the record lookup below.
    PuntoInModifica[asse] = -1;
    const Parametro& p = punto(asse == 0 ? i : 16 + i);
    if (p.Valore != p.ValoreCopia && ControlloDatiAnticipi(false, true, false))
        PreparoBloccoD2(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
}

bool TranRil::filtroModificaAsse(int asse, QEvent* e)
{
    QLineEdit* box = asse == 0 ? ModifGiri : ModifMAP;
    if (e->type() == QEvent::FocusOut) {
        fuoriModificaAsse(asse);
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    return TastoCifre(box, static_cast<QKeyEvent*>(e), [&] {
        // The value must be stored first, because leaving resets the index this step needs. The
        // FocusOut that closing may cause finds the box disabled, so one Enter doesn't write
        // twice.
        ModificoParametriAsse(asse);
        fuoriModificaAsse(asse);
    });
}

} // namespace gasecu
