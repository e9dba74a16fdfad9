/*
 * Gives the offline pages their common frame: title, background, exit button and a single way out.
 * Derived pages build their controls on top and place them in dispongo, which resizeEvent calls
 * after fitting the background. Exit button, Esc and window close all end in esco, where uscita_
 * lets the closing run once. MostroAlberoMappe stands apart and turns a node list into tree items
 * that keep their node's index.
 */
#include "pages/offline/offline_page.h"

#include "mapfiles/map_tree.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/ui.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace gasecu {

std::vector<QTreeWidgetItem*> MostroAlberoMappe(QTreeWidget* vista, const AlberoMappe& albero)
{
    // Clearing and refilling would otherwise emit the view's selection signals while the items are
    // half built.
    const QSignalBlocker blocco(vista);
    vista->clear();
    std::vector<QTreeWidgetItem*> elementi(albero.Nodi.size(), nullptr);
    for (std::size_t i = 0; i < albero.Nodi.size(); ++i) {
        // A parent index that is negative or not below i gives a root item, so elementi is never
        // read at a place not yet filled.
        const NodoAlbero& n = albero.Nodi[i];
        // Parents come before their children in the node list.
        QTreeWidgetItem* su = n.Genitore >= 0 && std::size_t(n.Genitore) < i ? elementi[std::size_t(n.Genitore)] : nullptr;
        auto* e = su ? new QTreeWidgetItem(su) : new QTreeWidgetItem(vista);
        e->setText(0, TestoNodoMostrato(n));
        e->setData(0, RuoloIndiceNodo, int(i));
        if (!n.Logo.empty())
            e->setIcon(0, QIcon(CaricoImmagine(n.Logo, QSize(24, 24))));
        elementi[i] = e;
        if (!su)
            e->setExpanded(true);
    }
    return elementi;
}

PaginaOffline::PaginaOffline(Pagina pagina, QWidget* genitore) : QWidget(genitore), pagina_(pagina)
{
    setObjectName(NomeForm(pagina));
    ImpostoColoreSfondo(this);
    setWindowIcon(IconaEdizione());
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
    const QString titolo = testo(QStringLiteral("CAPTION"));
    setWindowTitle(titolo);
    if (Finestra())
        Finestra()->impostoTitolo(titolo);
    Esci = tasto("Esci", "ESCI");
    Esci->setToolTip(QStringLiteral("ESC"));
    connect(Esci, &QPushButton::clicked, this, &PaginaOffline::esco);
    resize(Twip(11520), Twip(8000));
    PosizionoForm(this, 0);
}

QString PaginaOffline::testo(const QString& chiave) const { return LeggoTestoLingua(NomeForm(pagina_), chiave); }

void PaginaOffline::esco()
{
    if (uscita_)
        return;
    // Set before ChiudoPagina, so a close event arriving from then on is accepted and a second
    // call returns at once.
    uscita_ = true;
    ChiudoPagina(pagina_, false);
}

QPushButton* PaginaOffline::tasto(const char* nome, const char* chiave)
{
    auto* b = new QPushButton(this);
    // Qt draws "&&" as one "&": the caption "A&B" is stored as "A&&B" and shown as "A&B".
    b->setObjectName(QString::fromLatin1(nome));
    // A caption from a file is shown as it is: a single "&" is no shortcut mark.
    b->setText(LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)).replace(QLatin1Char('&'),
                                                                                               QStringLiteral("&&")));
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    // Wide enough for the caption in any language.
    b->resize(std::max(Twip(1695), b->sizeHint().width() + Twip(120)), Twip(495));
    return b;
}

int PaginaOffline::dispongoTasti(QPushButton* secondo)
{
    const int bw = Esci->width(), bh = Esci->height();
    // The top lies 1.2 button heights above the bottom edge: height 500 and button 40 give 500 -
    // 48 = 452. A very low window gives 0.
    const int alto = std::max(0, height() - int(1.2 * bh));
    Esci->move((width() - bw) / 2, alto);
    Esci->setVisible(true);
    if (secondo) {
        secondo->move(Esci->x() + int(1.2 * bw), alto);
        secondo->setVisible(true);
    }
    return alto;
}

void PaginaOffline::coloro(QWidget* w, const QColor& colore)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colore);
    w->setPalette(p);
}

void PaginaOffline::attesa(bool a)
{
    if (Finestra())
        Finestra()->cursoreAttesa(a);
}

void PaginaOffline::keyPressEvent(QKeyEvent* e)
{
    if (tastoPagina(e))
        return;
    const bool modificatori = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (e->key() == Qt::Key_Escape && !modificatori) {
        // While Esci is disabled, Esc is swallowed without closing the page; Esc with Shift, Ctrl
        // or Alt goes on to QWidget.
        if (Esci->isEnabled())
            esco();
        return;
    }
    QWidget::keyPressEvent(e);
}

void PaginaOffline::closeEvent(QCloseEvent* e)
{
    if (uscita_) {
        e->accept();
        return;
    }
    // The window's own close is refused and turned into esco, which does nothing more here while
    // Esci is disabled.
    e->ignore();
    if (Esci->isEnabled())
        esco();
}

void PaginaOffline::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    sfondo_->setGeometry(0, 0, width(), height());
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
    dispongo();
}

} // namespace gasecu
