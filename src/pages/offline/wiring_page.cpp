/*
 * Lets the user pick a folder in a tree, then a PDF in it, and opens that with the desktop's
 * viewer. A click or Enter on the tree goes through scelgoNodo, which sets cartellaScelta_ and
 * refills the list; a double click in the list copies the name to NomeSchema. visualizzo joins the
 * two, so it needs both choices made, in that order. albero_ and elementi_ run in parallel: the
 * same index means the same node.
 */
#include "pages/offline/wiring_page.h"

#include "pages/offline/offline_files.h"
#include "platform/files.h"
#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/ui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

namespace gasecu {

namespace fs = std::filesystem;

namespace {
const QColor BluScuro(0, 0, 128);
} // namespace

SchemiEl::SchemiEl(QWidget* genitore) : PaginaOffline(Pagina::SchemiEl, genitore)
{
    LabSchemi = CreoEtichetta(this, QStringLiteral("LabSchemi"));
    LabSchemi->setText(testo(QStringLiteral("LABSCHEMI.0")));
    coloro(LabSchemi, BluScuro);
    LabCartelle = CreoEtichetta(this, QStringLiteral("LabCartelle"));
    LabCartelle->setText(testo(QStringLiteral("LABSCHEMI.1")));
    coloro(LabCartelle, BluScuro);
    Visualizza = tasto("Visualizza", "VISUALIZZA");
    connect(Visualizza, &QPushButton::clicked, this, &SchemiEl::visualizzo);

    const fs::path mappe = resolveNoCase(CartellaProgramma, {NomiFileEdizione.CartellaMappe});
    CreoCartella(resolveNoCase(mappe, {QStringLiteral("CNG")}));
    CreoCartella(resolveNoCase(CartellaProgramma, {QStringLiteral("SOFTWARE")}));
    CreoCartella(resolveNoCase(mappe, {QStringLiteral("LPG")}));

    NomeSchema = CreoEtichetta(this, QStringLiteral("NomeSchema"));
    NomeSchema->setFrameShape(QFrame::Box);
    ListaSchemi = new QListWidget(this);
    ListaSchemi->setObjectName(QStringLiteral("ListaSchemi"));
    // A single click only selects a row; the name that visualizzo uses changes on a double click.
    connect(ListaSchemi, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* i) { NomeSchema->setText(i ? i->text() : QString()); });
    Segnalazione1 = CreoEtichetta(this, QStringLiteral("Segnalazione1"));
    Segnalazione1->setAlignment(Qt::AlignCenter);
    coloro(Segnalazione1, Qt::black);

    LMappe = new QTreeWidget(this);
    LMappe->setObjectName(QStringLiteral("LMappe"));
    LMappe->setHeaderHidden(true);
    // The filter lets Enter choose the current node, as a click does.
    LMappe->installEventFilter(this);
    connect(LMappe, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { scelgoNodo(i); });
    albero_ = CreoElencoFile(AlberoSchemiElettrici(), ElencoLoghiMarchi());
    // Both must be renewed together, because nodo and scelgoNodo carry an index from one to the
    // other.
    elementi_ = MostroAlberoMappe(LMappe, albero_);
    dispongo();
}

QTreeWidgetItem* SchemiEl::nodo(const fs::path& cartella) const
{
    // Paths are compared as written, without resolving links or case; a folder outside the tree
    // gives a null pointer.
    for (std::size_t i = 0; i < albero_.Nodi.size(); ++i)
        if (albero_.Nodi[i].Percorso == cartella)
            return elementi_[i];
    return nullptr;
}

void SchemiEl::scelgoNodo(QTreeWidgetItem* elemento)
{
    // The name belonged to the folder chosen before and must not be joined to the new one.
    NomeSchema->clear();
    const int i = elemento ? elemento->data(0, RuoloIndiceNodo).toInt() : -1;
    cartellaScelta_.clear();
    if (i >= 0 && std::size_t(i) < albero_.Nodi.size()) {
        const NodoAlbero& n = albero_.Nodi[std::size_t(i)];
        // Only a node with a parent and no children counts as a choice; a root does not, even when
        // it has no children.
        if (n.Genitore >= 0 && n.Figli.empty())
            cartellaScelta_ = n.Percorso;
    }
    // Without a choice the program folder's PDFs are listed, but cartellaScelta_ stays empty, so
    // visualizzo opens none of them.
    elenco(cartellaScelta_.empty() ? CartellaProgramma : cartellaScelta_);
}

void SchemiEl::elenco(const fs::path& cartella)
{
    ListaSchemi->clear();
    ListaSchemi->addItems(ElencoFile(cartella, QStringLiteral("*.pdf")));
}

void SchemiEl::visualizzo()
{
    Segnalazione1->clear();
    const QString nome = NomeSchema->text().trimmed();
    if (nome.isEmpty() || cartellaScelta_.empty())
        return;
    const fs::path schema = cartellaScelta_ / PercorsoDaTesto(nome);
    // The list is a snapshot, so the file may have gone since; the user then gets a beep and a
    // message.
    if (!TrovoFile(schema, AttributoNormale)) {
        QApplication::beep();
        Segnalazione1->setText(testo(QStringLiteral("SEGNALAZIONE1.1")));
        return;
    }
    // The desktop's viewer for PDF files; no command line is built here.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(TestoDaPercorso(schema)))) {
        QApplication::beep();
        Segnalazione1->setText(testo(QStringLiteral("SEGNALAZIONE1.2")));
    }
}

bool SchemiEl::eventFilter(QObject* o, QEvent* e)
{
    if (o == LMappe && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            scelgoNodo(LMappe->currentItem());
            // Taking the key here keeps it from the tree's own handling; other keys go on as
            // usual.
            return true;
        }
    }
    return PaginaOffline::eventFilter(o, e);
}

void SchemiEl::dispongo()
{
    const int w = width(), h = height();
    const int alto = dispongoTasti(Visualizza);
    Esci->setEnabled(true);
    Visualizza->setEnabled(true);
    const int x = Twip(120), rh = Twip(300);
    // The message line sits above the buttons, with a gap of a fifth of the button height.
    Segnalazione1->setGeometry(x, alto - rh - int(0.2 * Esci->height()), std::max(1, w - 3 * x), rh);
    LabCartelle->setGeometry(x, Twip(120), std::max(1, w - 2 * x), rh);
    // Label and tree together take 28% of the height: at 1000 pixels with a label of 20, the tree
    // gets 260. It never falls below 600 twips.
    LMappe->setGeometry(x, Twip(120) + rh, std::max(1, w - 2 * x), std::max(Twip(600), int(0.28 * h) - rh));
    // The lower part starts at 35% of the height, or 120 twips under the tree when its minimum
    // height pushes it further down.
    const int top = std::max(LMappe->geometry().bottom() + Twip(120), int(0.35 * h));
    LabSchemi->setGeometry(x, top, Twip(2000), rh);
    const int destra = LMappe->geometry().right();
    NomeSchema->setGeometry(x + Twip(2100), top, std::max(1, destra - x - Twip(2100)), rh);
    const int listaTop = top + int(1.5 * rh);
    // down to the message line, or to just above the edition's mark
    const int fondo = FondoSopraMarchio(this, NomeSchema->x(), NomeSchema->x() + NomeSchema->width(),
                                        Segnalazione1->y() - int(0.5 * rh));
    // When little height is left, the list keeps at least 300 twips, even if it then reaches past
    // fondo.
    ListaSchemi->setGeometry(NomeSchema->x(), listaTop, NomeSchema->width(), std::max(Twip(300), fondo - listaTop));
}

void RegistroPaginaSchemiEl()
{
    // The page is built, and its folders created, only when this factory is called.
    RegistroPagine::istanza().registro(Pagina::SchemiEl, [] { return new SchemiEl; });
}

} // namespace gasecu
