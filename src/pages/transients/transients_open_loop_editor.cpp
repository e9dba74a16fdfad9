// The open-loop grid's floating edit box: a value typed over a cell goes to
// every selected cell with Enter, and is written once the box is left.
#include "pages/transients/floating_box.h"
#include "pages/transients/open_loop_chart.h"
#include "pages/transients/transients_page.h"
#include "pages/transients/transients_params.h"

#include "params/builders.h"
#include "params/codec.h"
#include "params/records.h"
#include "shell/conversions.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>

namespace gasecu {

namespace {

Parametro& campo(int colonna) { return ImmagineParametri.CurvaOL[colonna]; }
QString formato(double v, const Parametro& p) { return params::TestoFormato(v, p.Formato); }

} // namespace

void TranRil::costruiscoParametroOL()
{
    ParamOL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ParametroOL = CreoCasellaSuCella(ParamOL->parentWidget(), "ParametroOL", 4, false, this);
    connect(ParamOL, &QTableWidget::cellClicked, this, [this](int riga, int colonna) { aproParametroOL(riga, colonna); });
}

void TranRil::aproParametroOL(int riga, int colonna)
{
    // Row 1 holds the corrections and is the one row that can be edited; row 0 shows the engine
    // speeds. A column outside 0 to 15 is ignored too.
    if (!ParamOL->isEnabled() || riga != 1 || colonna < 0 || colonna > 15)
        return;
    CellaOL[0] = riga;
    CellaOL[1] = colonna;
    for (int c = 0; c < ParamOL->columnCount(); ++c) {
        ParamOL->item(riga, c)->setBackground(QBrush());
        ParamOL->item(riga, c)->setForeground(QBrush());
    }
    const QPalette p = ParamOL->palette();
    ParamOL->item(riga, colonna)->setBackground(p.color(QPalette::Highlight));
    ParamOL->item(riga, colonna)->setForeground(p.color(QPalette::HighlightedText));
    AproCasellaSuCella(ParametroOL, ParamOL, ParamOL->item(riga, colonna), campo(colonna));
}

// Gives the columns of the selected range that contains the edited cell, or that cell's own column
// twice when no range does. With columns 3 to 6 selected and column 5 edited it returns 3 and 6.
std::pair<int, int> TranRil::colonneSelezioneOL() const
{
    int c0 = CellaOL[1], c1 = CellaOL[1];
    for (const QTableWidgetSelectionRange& s : ParamOL->selectedRanges())
        if (s.leftColumn() <= CellaOL[1] && CellaOL[1] <= s.rightColumn()) {
            c0 = s.leftColumn();
            c1 = s.rightColumn();
        }
    return {c0, c1};
}

void TranRil::ModificoParametriOL()
{
    const QString t = ParametroOL->text().trimmed();
    if (CellaOL[0] < 0 || CellaOL[1] < 0 || t.isEmpty() || !TestoNumerico(t))
        return;
    const Parametro& r = campo(CellaOL[1]);
    // The two limits are sorted first because std::clamp needs the lower one before the higher.
    const double v = std::clamp(ConvertoTestoInNumero(t), std::min(r.Minimo, r.Massimo), std::max(r.Minimo, r.Massimo));
    ParametroOL->setText(formato(v, r));
    const auto [c0, c1] = colonneSelezioneOL();
    // With the flag up, cellaModificata ignores the setText calls below; the former state is put
    // back afterwards, in case the flag was already raised.
    const bool prima = mostrando_;
    mostrando_ = true;
    for (int c = c0; c <= c1; ++c) {
        // The value is read back from the formatted text, so what is stored is what the cell
        // shows.
        campo(c).Valore = ConvertoTestoInNumero(ParametroOL->text());
        ParamOL->item(1, c)->setText(ParametroOL->text());
    }
    mostrando_ = prima;
    GraficoLambda->caricoCurve();
}

void TranRil::fuoriParametroOL()
{
    // CellaOL at -1 means no cell is being edited, so a focus loss after TolgoSelezioneCelle
    // writes nothing.
    if (!ParametroOL->isEnabled() || CellaOL[1] < 0)
        return;
    ChiudoCasella(ParametroOL);
    const auto [c0, c1] = colonneSelezioneOL();
    bool cambiato = false;
    // One column that differs from ValoreCopia is enough to write the block.
    for (int c = c0; c <= c1; ++c)
        cambiato = cambiato || campo(c).Valore != campo(c).ValoreCopia;
    if (cambiato && ControlloDatiOL())
        PreparoBloccoDB(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
}

void TranRil::TolgoSelezioneCelle()
{
    CellaOL[0] = CellaOL[1] = -1;
    // currentRow is -1 while no cell is current, and row 0 is then cleared instead.
    const int riga = std::max(0, ParamOL->currentRow());
    for (int c = 0; c < ParamOL->columnCount(); ++c)
        if (QTableWidgetItem* it = ParamOL->item(riga, c)) {
            it->setBackground(QBrush());
            it->setForeground(QBrush());
        }
}

void TranRil::chiudoParametroOL() { ChiudoCasella(ParametroOL); }

bool TranRil::filtroParametroOL(QEvent* e)
{
    if (e->type() == QEvent::FocusOut) {
        // Returning false lets the box finish its own handling of the focus loss.
        fuoriParametroOL();
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Shift) {
        if (AbilStrOL->isChecked())
            GraficoLambda->cancello();
        return true;
    }
    // The callback stores the value in the cells first and then leaves the box, which compares and
    // writes them.
    return TastoCifre(ParametroOL, k, [&] {
        ModificoParametriOL();
        fuoriParametroOL();
    });
}

} // namespace gasecu
