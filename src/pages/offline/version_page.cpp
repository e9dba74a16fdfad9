/*
 * Shows the sensor data's version and date above a grid of the software files. The constructor
 * builds the controls, reads the data once and fills the grid through mostroSoftware; later
 * resizes only run dispongo, which reads nothing again. The grid has two heading rows, and
 * dispongo measures the second of them to size the id columns.
 */
#include "pages/offline/version_page.h"

#include "pages/offline/version_info.h"
#include "shell/navigation.h"
#include "shell/ui.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace gasecu {

namespace {
const QColor BluScuro(0, 0, 128);
} // namespace

VidInfor::VidInfor(QWidget* genitore) : PaginaOffline(Pagina::VidInfor, genitore)
{
    BoxSW = new QGroupBox(this);
    BoxSW->setObjectName(QStringLiteral("BoxSW"));
    BoxSW->setTitle(testo(QStringLiteral("BOXSW.CAPTION")));
    ImpostoColoreSfondo(BoxSW);
    coloro(BoxSW, Qt::black);
    for (int i = 0; i < 2; ++i) {
        QLabel* l = CreoEtichetta(BoxSW, QStringLiteral("LabInfor_%1").arg(i));
        l->setText(testo(QStringLiteral("LABINFOR.") + QString::number(i)));
        coloro(l, BluScuro);
        LabInfor[std::size_t(i)] = l;
        auto* v = new QLineEdit(BoxSW);
        v->setObjectName(QStringLiteral("VerDati_%1").arg(i));
        v->setReadOnly(true);
        VerDati[std::size_t(i)] = v;
    }
    ElencoSW = new QTableWidget(BoxSW);
    ElencoSW->setObjectName(QStringLiteral("ElencoSW"));
    ElencoSW->setColumnCount(4);
    ElencoSW->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for Exit; the arrows go along its rows
    ElencoSW->setTabKeyNavigation(false);
    ElencoSW->horizontalHeader()->hide();
    ElencoSW->verticalHeader()->hide();
    ImpostoColoreSfondo(ElencoSW);

    const VersioneDati v = VisInfVerDati();
    VerDati[0]->setText(v.versione);
    VerDati[1]->setText(v.data);
    // Must come before dispongo, which takes the column widths from the headings set here.
    mostroSoftware();
    dispongo();
}

void VidInfor::mostroSoftware()
{
    // Goes back to one row without merged cells, so the table can be filled again from the start.
    ElencoSW->clearSpans();
    ElencoSW->setRowCount(1);
    // The table owns the item once it is set; the pointer returned serves only to add font or
    // colour.
    auto cella = [this](int riga, int colonna, const QString& t, Qt::Alignment a) {
        auto* c = new QTableWidgetItem(t);
        c->setTextAlignment(a | Qt::AlignVCenter);
        ElencoSW->setItem(riga, colonna, c);
        return c;
    };
    // The header is row 0, its three id columns one merged cell; the files follow it.
    QFont grassetto = ElencoSW->font();
    grassetto.setBold(true);
    cella(0, 0, testo(QStringLiteral("ELENCOSW.0")), Qt::AlignHCenter)->setFont(grassetto);
    // The three cells get the same text, but the span below shows just that of column 1.
    for (int c = 1; c < 4; ++c)
        cella(0, c, testo(QStringLiteral("ELENCOSW.1")), Qt::AlignHCenter)->setFont(grassetto);
    ElencoSW->setSpan(0, 1, 1, 3);
    // the row under the header names the part in red: the software's version
    // and each part of the identification has its name: the name, the version, the sub-version
    ElencoSW->insertRow(1);
    // This cell lies under the name heading, which the later span stretches over rows 0 and 1;
    // that span needs row 1 to exist.
    cella(1, 0, QString(), Qt::AlignHCenter);
    cella(1, 1, testo(QStringLiteral("ELENCOSW.3")), Qt::AlignHCenter)->setFont(grassetto);
    auto* versione = cella(1, 2, testo(QStringLiteral("ELENCOSW.2")), Qt::AlignHCenter);
    versione->setFont(grassetto);
    versione->setForeground(Qt::red);
    cella(1, 3, testo(QStringLiteral("ELENCOSW.4")), Qt::AlignHCenter)->setFont(grassetto);
    ElencoSW->setSpan(0, 0, 2, 1);
    for (const RigaSoftware& r : ListaSoftware()) {
        // The row count is the index of the new last row, so the first file lands in row 2, below
        // both headings.
        const int riga = ElencoSW->rowCount();
        ElencoSW->insertRow(riga);
        cella(riga, 0, r.nome, Qt::AlignLeft);
        cella(riga, 1, r.id1, Qt::AlignLeft);
        cella(riga, 2, r.id2, Qt::AlignHCenter)->setForeground(Qt::red);
        cella(riga, 3, r.id3, Qt::AlignHCenter);
    }
}

void VidInfor::dispongo()
{
    const int alto = dispongoTasti(nullptr);
    // Esc and the window's close work only while Esci is enabled.
    Esci->setEnabled(true);
    const int boxTop = Twip(120);
    // The box keeps 120 twips free on either side and stops growing at 9000 twips, centred from
    // there on.
    const int boxW = std::min(width() - Twip(240), Twip(9000));
    const int boxH = std::max(Twip(1500), alto - 2 * boxTop);
    BoxSW->setGeometry((width() - boxW) / 2, boxTop, boxW, boxH);
    const int x = Twip(240), rh = Twip(315);
    int y = Twip(360);
    int etW = Twip(2200);
    // The label column widens to the longest caption, so a long translation pushes the fields
    // right instead of being cut.
    for (QLabel* l : LabInfor)
        etW = std::max(etW, l->sizeHint().width() + Twip(60));
    // The two rows start at 360 and 780 twips; y leaves the loop at about 1200, and the grid
    // begins 120 below that.
    for (int i = 0; i < 2; ++i, y += Twip(420)) {
        LabInfor[std::size_t(i)]->setGeometry(x, y, etW, rh);
        VerDati[std::size_t(i)]->setGeometry(x + etW, y, Twip(2400), rh);
    }
    const int gridTop = y + Twip(120);
    const int gridW = boxW - 2 * x;
    ElencoSW->setGeometry(x, gridTop, gridW, std::max(Twip(600), boxH - gridTop - Twip(120)));
    // the id's columns as wide as their headings need
    QFont grassetto = ElencoSW->font();
    grassetto.setBold(true);
    // Measured in bold, as the headings are drawn; without a heading item the minimum alone
    // counts.
    const auto colonna = [&](int c, int minimo) {
        const QTableWidgetItem* titolo = ElencoSW->item(1, c);
        return std::max(minimo, titolo ? QFontMetrics(grassetto).horizontalAdvance(titolo->text()) + Twip(150) : 0);
    };
    const int c1 = colonna(1, Twip(1200)), c2 = colonna(2, Twip(550)), c3 = colonna(3, Twip(550));
    // The name column takes 93% of what the id columns leave: with a grid of 600 and id columns of
    // 200 in total, about 372.
    ElencoSW->setColumnWidth(0, std::max(Twip(600), int(0.93 * (gridW - c1 - c2 - c3))));
    ElencoSW->setColumnWidth(1, c1);
    ElencoSW->setColumnWidth(2, c2);
    ElencoSW->setColumnWidth(3, c3);
}

void RegistroPaginaVidInfor()
{
    // Only the factory is stored here; the page, and with it the database reading, comes when the
    // factory is called.
    RegistroPagine::istanza().registro(Pagina::VidInfor, [] { return new VidInfor; });
}

} // namespace gasecu
