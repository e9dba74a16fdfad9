/*
 * Shows the user map tree, the map files of the clicked folder and a destination field, and copies
 * the selected files there. scelgoNodo fills the list and, for an ECU folder alone, sets scelto_
 * and turns Salva on. salvo then gathers the selection into a CopiaDisco, lets CreaDischetto do
 * the work on the same thread and turns its result into one message. albero_.Nodi and elementi_
 * are parallel, and scelto_ indexes the first, so the three have to change together. The folder
 * tree only writes into Destinazione, whose text is what the copy uses.
 */
#include "pages/offline/disk_copy_page.h"

#include "mapfiles/user_maps.h"
#include "pages/offline/disk_copy.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/questions.h"
#include "shell/navigation.h"
#include "shell/folder_tree.h"
#include "shell/ui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace gasecu {

namespace fs = std::filesystem;

namespace {
const QColor BluScuro(0, 0, 128);
QString titolo() { return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")); }
} // namespace

CreaDisco::CreaDisco(QWidget* genitore) : PaginaOffline(Pagina::CreaDisco, genitore)
{
    LabDisco0 = CreoEtichetta(this, QStringLiteral("LabDisco_0"));
    LabDisco0->setText(testo(QStringLiteral("LABDISCO.0")));
    coloro(LabDisco0, BluScuro);
    // what the tree and the list above the destination hold
    for (int i = 1; i <= 2; ++i) {
        QLabel* l = CreoEtichetta(this, QStringLiteral("LabDisco_%1").arg(i));
        l->setText(testo(QStringLiteral("LABDISCO.%1").arg(i)));
        coloro(l, BluScuro);
        (i == 1 ? LabDisco1 : LabDisco2) = l;
    }
    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setAlignment(Qt::AlignCenter);
    QFont grassetto = font();
    grassetto.setBold(true);
    Segnalazione->setFont(grassetto);
    coloro(Segnalazione, Qt::black);
    CreoCartelleMappeUtente();
    // what it does: a copy, not a save
    Salva = tasto("Salva", "COPIA");
    connect(Salva, &QPushButton::clicked, this, &CreaDisco::salvo);

    LMappe = new QTreeWidget(this);
    LMappe->setObjectName(QStringLiteral("LMappe"));
    LMappe->setHeaderHidden(true);
    LMappe->installEventFilter(this);
    connect(LMappe, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { scelgoNodo(i); });
    ListaFile = new QListWidget(this);
    ListaFile->setObjectName(QStringLiteral("ListaFile"));
    ListaFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListaFile->installEventFilter(this);

    Destinazione = new QLineEdit(this);
    Destinazione->setObjectName(QStringLiteral("Destinazione"));
    Destinazione->installEventFilter(this);
    // Return moves on to the next control; it does not start the copy.
    connect(Destinazione, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });

    Treefolder1 = new AlberoCartelle(this, QStringLiteral("Treefolder1"));
    // Connected before the mostro call below, so that a current folder set by it reaches
    // Destinazione as well.
    connect(Treefolder1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        if (i.isValid())
            Destinazione->setText(Treefolder1->percorso(i));
    });
    // the copy goes by default to the medium plugged in, else the home folder
    Treefolder1->mostro(AlberoCartelle::DestinazioneIniziale());

    albero_ = CreoElencoFile(AlberoMappeUtente(), ElencoLoghiMarchi());
    elementi_ = MostroAlberoMappe(LMappe, albero_);
    Salva->setEnabled(false);
    dispongo();
}

// Looks a folder up by its path and returns the tree row at the same index. The comparison is
// lexical and does not ask the disk, so another spelling of the same folder gives nullptr.
QTreeWidgetItem* CreaDisco::nodo(const fs::path& cartella) const
{
    for (std::size_t i = 0; i < albero_.Nodi.size(); ++i)
        if (albero_.Nodi[i].Percorso == cartella)
            return elementi_[i];
    return nullptr;
}

void CreaDisco::scelgoNodo(QTreeWidgetItem* elemento)
{
    // The old choice is dropped first: a null row or an index outside the tree then leaves an
    // empty list, no choice and Salva off.
    scelto_ = -1;
    Salva->setEnabled(false);
    ListaFile->clear();
    const int i = elemento ? elemento->data(0, RuoloIndiceNodo).toInt() : -1;
    if (i < 0 || std::size_t(i) >= albero_.Nodi.size())
        return;
    const NodoAlbero& n = albero_.Nodi[std::size_t(i)];
    QStringList file;
    for (const QString& filtro : FiltroMappeDisco())
        file << ElencoFile(n.Percorso, filtro);
    // The names arrive grouped by filter; sorting brings the two files of a pair together, as in
    // A.FFG, A.MFG, B.FFG.
    file.sort(Qt::CaseInsensitive);
    ListaFile->addItems(file);
    // Root, fuel, brand, model and ECU: only an ECU folder is copied.
    if (n.livello() == 4) {
        // Folders at other levels still have their files listed, but scelto_ stays -1 for them.
        scelto_ = i;
        Salva->setEnabled(true);
    }
}

void CreaDisco::salvo()
{
    if (ListaFile->count() == 0) {
        MostroMessaggio(testo(QStringLiteral("SEGNALAZIONE.0")), stile::Informazione, titolo());
        return;
    }
    const QString d = Destinazione->text().trimmed();
    if (d.isEmpty())
        return;
    CopiaDisco c;
    for (int r = 0; r < ListaFile->count(); ++r)
        if (ListaFile->item(r)->isSelected())
            c.file << ListaFile->item(r)->text();
    if (c.file.isEmpty()) {
        MostroMessaggio(testo(QStringLiteral("SEGNALAZIONE.1")), stile::Informazione, titolo());
        return;
    }
    // Files can be selected with no ECU folder chosen: the list is also filled for other levels,
    // and dispongo clears the choice without clearing the list.
    if (scelto_ < 0)
        return;
    const NodoAlbero& n = albero_.Nodi[std::size_t(scelto_)];
    c.destinazione = DestinazioneDisco(d);
    c.cartellaEcu = n.Percorso;
    c.componenti = n.Componenti;
    c.copiando = [this](const QString& f) {
        // Upper case is applied after the name is put in, so the file name is shown in capitals
        // too.
        Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.5")).replace(QStringLiteral("xx"), f).toUpper());
        // repaint() draws at once; an ordinary update would wait for the event loop, which does
        // not run while CreaDischetto is copying.
        Segnalazione->repaint();
    };
    c.sostituisco = [this](const QString& file) {
        // The wait state is lifted while the question is open and set again before the copy goes
        // on.
        attesa(false);
        const bool si = ConfermoDistruzione(TestoConNome(testo(QStringLiteral("SOSTITUISCO_FILE")), file));
        attesa(true);
        return si;
    };
    AbilitoConservandoFuoco(this, false);
    attesa(true);
    const RisultatoCopiaDisco e = CreaDischetto(c);
    attesa(false);
    Segnalazione->clear();
    AbilitoConservandoFuoco(this, true);
    const int scelti = int(c.file.size());
    QString detto;
    // Failure is tested before the counts, because a copy that fails on its first file also has
    // copiati 0 and would read as "all kept". With 5 files chosen, 2 kept and 3 written, the last
    // branch reports 3 of 5; a failure after 3 written reports the same numbers with
    // SEGNALAZIONE.3.
    if (e.esito == EsitoCopiaDisco::NellaSorgente)
        detto = testo(QStringLiteral("SEGNALAZIONE.7"));
    else if (e.esito == EsitoCopiaDisco::Fallita)
        detto = testo(QStringLiteral("SEGNALAZIONE.3")).arg(e.copiati).arg(scelti);
    else if (e.copiati == scelti)
        detto = testo(QStringLiteral("SEGNALAZIONE.2"));
    else if (e.copiati == 0)
        detto = testo(QStringLiteral("SEGNALAZIONE.9"));
    else
        // The files the fitter chose to keep on the destination are left as they were.
        detto = testo(QStringLiteral("SEGNALAZIONE.8")).arg(e.copiati).arg(scelti);
    MostroMessaggio(detto, stile::Informazione, titolo());
}

// Return or Enter in the map tree chooses the current row as a click does, and in the file list
// passes the focus on. Both are consumed here, so the views do not see the key.
bool CreaDisco::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (o == LMappe) {
                scelgoNodo(LMappe->currentItem());
                return true;
            }
            if (o == ListaFile) {
                focusNextChild();
                return true;
            }
        }
    } else if (o == Destinazione && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        // Trimmed on entering and on leaving the field; the event is not consumed and goes on to
        // the base class.
        Destinazione->setText(Destinazione->text().trimmed());
    }
    return PaginaOffline::eventFilter(o, e);
}

void CreaDisco::dispongo()
{
    const int w = width();
    const int alto = dispongoTasti(Salva);
    Esci->setEnabled(true);
    // A new layout wants a new folder choice before a copy.
    Salva->setEnabled(false);
    scelto_ = -1;
    const int x = Twip(120), rh = Twip(300);
    const int segnH = Twip(600);
    Segnalazione->setGeometry(x, alto - segnH - int(0.2 * Esci->height()), std::max(1, w - 3 * x), segnH);
    // The map tree gets 45 % of the height above the message, less its caption, and at least 1200
    // twips. With the message at y 6240 that is 0.45 * 6000 - 300 = 2400.
    const int alberoH = std::max(Twip(1200), int(0.45 * (Segnalazione->y() - Twip(240))) - rh);
    LabDisco1->setGeometry(x, Twip(120), int(0.61 * w), rh);
    LabDisco2->setGeometry(int(0.65 * w), Twip(120), int(0.33 * w), rh);
    LMappe->setGeometry(x, Twip(120) + rh, int(0.61 * w), alberoH);
    ListaFile->setGeometry(int(0.65 * w), LMappe->y(), int(0.33 * w), alberoH);
    int y = LMappe->y() + alberoH + Twip(120);
    LabDisco0->setGeometry(x, y, LMappe->width(), rh);
    y += rh + Twip(60);
    // Reaches from the left margin to the right edge of the file list, so the list must have its
    // geometry already.
    Destinazione->setGeometry(x, y, ListaFile->geometry().right() - x, rh);
    y += rh + Twip(120);
    // Takes what is left above the message, at least 600 twips. In the example of 2400 for the map
    // tree, y has reached 3720 here and 6240 - 3720 - 120 = 2400 remain.
    Treefolder1->setGeometry(x, y, LMappe->width(), std::max(Twip(600), Segnalazione->y() - y - Twip(120)));
}

void RegistroPaginaCreaDisco()
{
    // Registers a factory: the page is built when the registry calls it, not at registration.
    RegistroPagine::istanza().registro(Pagina::CreaDisco, [] { return new CreaDisco; });
}

} // namespace gasecu
