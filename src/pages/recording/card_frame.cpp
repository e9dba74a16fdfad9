/*
 * Keeps a list of cards and the boxes of one card in step for the pages that share them. The cards
 * are read into tutte_; typing in the brand or model box narrows that copy into righe, and the
 * list is rebuilt from it so that row n is righe[n]. Picking a row looks up the whole card and
 * fills the boxes. filtroAttivo_ is dropped while the code itself fills or clears boxes, so those
 * changes do not count as typing.
 */
#include "pages/recording/card_frame.h"
#include "shell/typing_limit.h"

#include "shell/language.h"
#include "shell/ui.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace gasecu {

// The widgets are children of the page, not of this object, and the page still has to place them
// in its layout.
CorniceScheda::CorniceScheda(QWidget* pagina, const QString& sezione, bool spunte)
    : QObject(pagina), sezione_(sezione), spunte_(spunte)
{
    ElencoEsi = new QListWidget(pagina);
    ElencoEsi->setObjectName(QStringLiteral("ElencoEsi"));
    // rows are two blank-filled columns: they line up in a fixed-width font
    ElencoEsi->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ElencoEsi->setUniformItemSizes(true); // a long list is laid out without measuring every row
    ElencoEsi->setMinimumWidth(ElencoEsi->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 108);
    QPalette blu = pagina->palette();
    blu.setColor(QPalette::WindowText, QColor(0, 0, 128));
    LabElenco = new QLabel(LeggoTestoLingua(sezione_, QStringLiteral("ELENCO")), pagina);
    LabElenco->setObjectName(QStringLiteral("LabElenco"));
    LabElenco->setPalette(blu);
    LabElenco->setTextFormat(Qt::PlainText);
    Scheda = new QGroupBox(pagina);
    Scheda->setObjectName(QStringLiteral("Scheda"));
    auto* griglia = new QGridLayout(Scheda);
    for (int i = 0; i < CampiScheda; ++i) {
        auto* l = new QLabel(LeggoTestoLingua(sezione_, QStringLiteral("LABSCHEDA.%1").arg(i)), Scheda);
        l->setObjectName(QStringLiteral("LabScheda_%1").arg(i));
        l->setPalette(blu);
        l->setTextFormat(Qt::PlainText);
        auto* e = new QLineEdit(Scheda);
        e->setObjectName(QStringLiteral("Inf_Scheda_%1").arg(i));
        LimiteBattitura::imposto(e, LimitiScheda[std::size_t(i)]);
        // as wide as the column allows, the notes as the longest name
        e->setFixedWidth(e->fontMetrics().averageCharWidth() * (std::min(LimitiScheda[std::size_t(i)], 50) + 3));
        griglia->addWidget(l, i, 0);
        griglia->addWidget(new QLabel(QStringLiteral(": "), Scheda), i, 1);
        griglia->addWidget(e, i, 2, Qt::AlignLeft);
        LabScheda[std::size_t(i)] = l;
        Inf_Scheda[std::size_t(i)] = e;
    }
    for (int i : {CampoMarca, CampoModello})
        connect(Inf_Scheda[std::size_t(i)], &QLineEdit::textChanged, this, [this] {
            if (filtroAttivo_)
                mostro();
        });
    connect(ElencoEsi, &QListWidget::currentRowChanged, this, [this](int r) {
        if (r >= 0)
            scelgo(r);
    });
    // Clicking the row that is already current does not change the row, so with tick boxes the
    // click is followed as well and fills the boxes again.
    if (spunte)
        connect(ElencoEsi, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { scelgo(ElencoEsi->row(it)); });
    aggiornoTitolo();
}

// The layout has no parent yet: the caller must add it to its own, which then owns it.
QLayout* CorniceScheda::elencoConDidascalia() const
{
    auto* l = new QVBoxLayout;
    l->setSpacing(2);
    l->addWidget(LabElenco);
    l->addWidget(ElencoEsi, 1);
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

void CorniceScheda::filtro()
{
    // Read without a filter, so that clearing the search boxes brings the cards back without
    // another read.
    tutte_ = FiltroSchede(QString(), QString());
    mostro();
}

void CorniceScheda::mostro()
{
    // a key typed filters the rows already read: the archive is read again
    // only when it may have changed
    righe = FiltroRighe(tutte_, Inf_Scheda[CampoMarca]->text(), Inf_Scheda[CampoModello]->text());
    ElencoEsi->setUpdatesEnabled(false);
    // With signals on, clear() could report a new current row in the middle of the rebuild and
    // pick a card while list and righe do not match.
    ElencoEsi->blockSignals(true);
    ElencoEsi->clear();
    for (const RigaSchede& r : righe) {
        auto* it = new QListWidgetItem(r.testo());
        if (spunte_) {
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            // Ticks do not outlast a rebuild: typing in a search box unticks every row.
            it->setCheckState(Qt::Unchecked);
        }
        ElencoEsi->addItem(it);
    }
    ElencoEsi->blockSignals(false);
    ElencoEsi->setUpdatesEnabled(true);
}

void CorniceScheda::scelgo(int riga)
{
    if (riga < 0 || riga >= int(righe.size()))
        return;
    const RigaSchede& r = righe[std::size_t(riga)];
    const auto s = CercoScheda(r.marca, r.modello, r.file);
    if (!s)
        return;
    // Filling the brand and model boxes would otherwise run mostro(), narrowing the list to the
    // picked card's brand and model and dropping the ticks.
    filtroAttivo_ = false;
    for (int i = 0; i < CampiScheda; ++i)
        Inf_Scheda[std::size_t(i)]->setText((*s)[std::size_t(i)]);
    filtroAttivo_ = true;
    aggiornoTitolo();
}

// The list keeps its rows; the archive page calls filtro() afterwards to refresh it.
void CorniceScheda::svuoto()
{
    filtroAttivo_ = false;
    for (QLineEdit* e : Inf_Scheda)
        e->clear();
    filtroAttivo_ = true;
    aggiornoTitolo();
}

void CorniceScheda::aggiornoTitolo()
{
    const QString t = LeggoTestoLingua(sezione_, QStringLiteral("SCHEDA"));
    const QString marca = Inf_Scheda[CampoMarca]->text().trimmed(), modello = Inf_Scheda[CampoModello]->text().trimmed();
    // With T as the text, brand A and model B give " T - A B "; with both blank the title is " T
    // ".
    if (marca.isEmpty() && modello.isEmpty())
        Scheda->setTitle(QLatin1Char(' ') + t + QLatin1Char(' '));
    else
        Scheda->setTitle(QLatin1Char(' ') + t + QStringLiteral(" - ") + marca + QLatin1Char(' ') + modello +
                         QLatin1Char(' '));
}

std::vector<RigaSchede> CorniceScheda::spuntate() const
{
    std::vector<RigaSchede> out;
    // Works because row n is righe[n]. Rows made without a tick box count as unticked, so the
    // result is then empty.
    for (int i = 0; i < ElencoEsi->count() && i < int(righe.size()); ++i)
        if (ElencoEsi->item(i)->checkState() == Qt::Checked)
            out.push_back(righe[std::size_t(i)]);
    return out;
}

SchedaVeicolo CorniceScheda::scheda() const
{
    SchedaVeicolo s;
    for (int i = 0; i < CampiScheda; ++i)
        s[std::size_t(i)] = Inf_Scheda[std::size_t(i)]->text();
    return s;
}

void CorniceScheda::disabilito()
{
    ElencoEsi->setEnabled(false);
    Scheda->setEnabled(false);
}

} // namespace gasecu
