#include "pages/offline/map_archive_page.h"

#include "mapfiles/user_maps.h"
#include "pages/offline/offline_files.h"
#include "platform/files.h"
#include "shell/disk_fault.h"
#include "shell/focus_order.h"
#include "shell/file_utils.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/questions.h"

#include <cerrno>
#include "shell/ui.h"

#include <QFile>
#include <QAbstractItemDelegate>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include <vector>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

// The map files the archive lists and handles, with their pictures.
const QStringList EstensioniArchivio{QStringLiteral(".FFG"), QStringLiteral(".FJX"), QStringLiteral(".F3K")};

QString titolo() { return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")); }

bool esiste(const fs::path& p) { return TrovoFile(p, AttributoCartella); }

QIcon iconaFile(int immagine)
{
    static const QColor colori[] = {QColor(0, 0, 160), QColor(0, 128, 0), QColor(160, 0, 0)};
    QPixmap p(16, 16);
    p.fill(colori[std::clamp(immagine - 1, 0, 2)]);
    return QIcon(p);
}

// A folder or file name typed by the user: one component of the characters a
// map name may hold; the result must stay in its folder.
std::optional<fs::path> nomeNuovo(const fs::path& cartella, const QString& nome)
{
    if (!NomeMappaValido(nome))
        return std::nullopt;
    return childPath(cartella, nome);
}

// A modal progress window over the page for a long copy or delete: the window
// keeps answering (repaint, Esc or Cancel on the progress) while the page's
// own controls wait.
class FinestraAvanzamento {
public:
    FinestraAvanzamento(QWidget* pagina, const QString& testo, bool annullabile) : dialogo_(pagina)
    {
        dialogo_.setObjectName(QStringLiteral("Avanzamento"));
        dialogo_.setWindowTitle(titolo());
        dialogo_.setLabelText(testo);
        dialogo_.setWindowModality(Qt::ApplicationModal);
        dialogo_.setMinimumDuration(300);
        dialogo_.setAutoClose(false);
        dialogo_.setAutoReset(false);
        if (annullabile)
            dialogo_.setCancelButtonText(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("ANNULLA")));
        else
            dialogo_.setCancelButton(nullptr);
        dialogo_.setValue(0);
    }
    bool avanzo(int fatti, int totale)
    {
        if (dialogo_.maximum() != totale)
            dialogo_.setMaximum(std::max(totale, 1));
        dialogo_.setValue(fatti);
        // Repaint and timers while the dialog is not shown yet; once shown it
        // takes every key and click itself.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return !dialogo_.wasCanceled();
    }

private:
    QProgressDialog dialogo_;
};

// A text with "XXX" standing for a name and "NN" for a number.
QString conNome(QString t, const QString& nome, int numero = -1)
{
    // the number first, so that a name holding "NN" stays as it is
    if (numero >= 0)
        t.replace(QStringLiteral("NN"), QString::number(numero));
    const qsizetype x = t.indexOf(QStringLiteral("XXX"));
    return x < 0 ? t : t.left(x) + nome + t.mid(x + 3);
}

} // namespace

ArchMappe::ArchMappe(QWidget* genitore) : PaginaOffline(Pagina::ArchMappe, genitore)
{
    CreoCartelleMappeUtente();
    radice_ = resolveNoCase(CartellaProgramma, {CartellaMappeUtente});
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::number(i);
        Rinomina[std::size_t(i)] = tasto(qPrintable(QStringLiteral("Rinomina_") + n), "RINOMINA");
        Cancella[std::size_t(i)] = tasto(qPrintable(QStringLiteral("Cancella_") + n), "CANCELLA");
        Copia[std::size_t(i)] = tasto(qPrintable(QStringLiteral("Copia_") + n), "COPIA");
        Incolla[std::size_t(i)] = tasto(qPrintable(QStringLiteral("Incolla_") + n), "INCOLLA");
        connect(Rinomina[std::size_t(i)], &QPushButton::clicked, this, [this, i] { rinomino(i); });
        connect(Cancella[std::size_t(i)], &QPushButton::clicked, this, [this, i] { cancello(i); });
        connect(Copia[std::size_t(i)], &QPushButton::clicked, this, [this, i] { copio(i); });
        connect(Incolla[std::size_t(i)], &QPushButton::clicked, this, [this, i] { incollo(i); });
    }
    Crea = tasto("Crea", "CREA");
    connect(Crea, &QPushButton::clicked, this, &ArchMappe::creo);

    for (QTreeWidget** v : {&LMappe, &ListaFile}) {
        *v = new QTreeWidget(this);
        (*v)->setHeaderHidden(true);
        (*v)->setEditTriggers(QAbstractItemView::NoEditTriggers);
        (*v)->installEventFilter(this);
    }
    LMappe->setObjectName(QStringLiteral("LMappe"));
    ListaFile->setObjectName(QStringLiteral("ListaFile"));
    for (int i = 0; i < 2; ++i) {
        QLabel* l = CreoEtichetta(this, QStringLiteral("LabArch_%1").arg(i));
        l->setText(testo(QStringLiteral("LABARCH.%1").arg(i)));
        coloro(l, QColor(0, 0, 128));
        (i == 0 ? LabArch0 : LabArch1) = l;
    }
    ListaFile->setRootIsDecorated(false);
    connect(LMappe, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { clickCartella(i); });
    connect(ListaFile, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { clickFile(i); });
    // The row the arrows move to shows selected, so it is the one chosen:
    // Delete, Rename and Copy act on what the fitter sees.
    connect(LMappe, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* i) {
        if (!inModifica_ && i && i->data(0, RuoloIndiceNodo).toInt() != IndiceNodo)
            clickCartella(i);
    });
    connect(ListaFile, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* i) {
        if (!inModifica_ && i != IndiceFile)
            clickFile(i);
    });
    // A label edit ends when its editor closes: Enter brings the new text,
    // Esc drops it. It is handled once the editor has gone, since the
    // handling may fill the views again.
    for (QTreeWidget* v : {LMappe, ListaFile}) {
        connect(v->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
                [this, v](QWidget* editor, QAbstractItemDelegate::EndEditHint suggerimento) {
                    auto* riga = qobject_cast<QLineEdit*>(editor);
                    if (!inModifica_ || !riga)
                        return;
                    const bool annulla = suggerimento == QAbstractItemDelegate::RevertModelCache;
                    QMetaObject::invokeMethod(
                        this,
                        [this, v, annulla, t = riga->text()] {
                            if (v == LMappe)
                                fineModificaCartella(annulla, t);
                            else
                                fineModificaFile(annulla, t);
                        },
                        Qt::QueuedConnection);
                });
    }

    // The folder set first; the file set and both paste buttons hidden.
    for (int i = 0; i < 2; ++i)
        mostro(Incolla[std::size_t(i)], false);
    for (QPushButton* b : {Rinomina[1], Cancella[1], Copia[1]})
        mostro(b, false);
    riempioAlbero();
    dispongo();
}

void ArchMappe::mostro(QPushButton* b, bool visibile)
{
    b->setVisible(visibile);
    b->setEnabled(visibile);
}

void ArchMappe::riempioAlbero()
{
    albero_ = CreoElencoFile(AlberoMappeUtente(), ElencoLoghiMarchi());
    elementi_ = MostroAlberoMappe(LMappe, albero_);
    inModifica_ = nullptr;
}

void ArchMappe::rileggoAlbero(fs::path scelta)
{
    riempioAlbero();
    ListaFile->clear();
    IndiceFile = nullptr;
    NomeFileScelto.clear();
    PercorsoCartella.clear();
    IndiceNodo = IndiceCartella = -1;
    if (QTreeWidgetItem* n = scelta.empty() ? nullptr : nodo(scelta)) {
        LMappe->setCurrentItem(n);
        LMappe->scrollToItem(n);
        clickCartella(n);
    }
}

const NodoAlbero* ArchMappe::nodoDi(int indice) const
{
    return indice >= 0 && std::size_t(indice) < albero_.Nodi.size() ? &albero_.Nodi[std::size_t(indice)] : nullptr;
}

QTreeWidgetItem* ArchMappe::nodo(const fs::path& cartella) const
{
    for (std::size_t i = 0; i < albero_.Nodi.size(); ++i)
        if (albero_.Nodi[i].Percorso == cartella)
            return elementi_[i];
    return nullptr;
}

QTreeWidgetItem* ArchMappe::file(const QString& nome) const
{
    for (int i = 0; i < ListaFile->topLevelItemCount(); ++i)
        if (ListaFile->topLevelItem(i)->text(0) == nome)
            return ListaFile->topLevelItem(i);
    return nullptr;
}

int ArchMappe::messaggio(const QString& chiave, int stile)
{
    return MostroMessaggio(testo(chiave), stile, titolo(), 0);
}

void ArchMappe::erroreDisco(const fs::path& file, int causa)
{
    MostroMessaggio(testo(QStringLiteral("ERRORE_DISCO")).arg(TestoDaPercorso(file), TestoCausaDisco(causa)), stile::Avviso, titolo(), 0);
}

void ArchMappe::insiemeCartelle()
{
    if (!Rinomina[0]->isHidden() || !Incolla[1]->isHidden())
        return;
    for (QPushButton* b : {Rinomina[0], Cancella[0], Crea, Copia[0]})
        mostro(b, true);
    for (QPushButton* b : {Incolla[0], Rinomina[1], Cancella[1], Copia[1], Incolla[1]})
        mostro(b, false);
}

void ArchMappe::insiemeFile()
{
    if (!Rinomina[1]->isHidden())
        return;
    for (QPushButton* b : {Rinomina[1], Cancella[1], Copia[1]})
        mostro(b, true);
    for (QPushButton* b : {Incolla[1], Rinomina[0], Cancella[0], Copia[0], Incolla[0], Crea})
        mostro(b, false);
}

void ArchMappe::modificaManuale()
{
    if (inModifica_) {
        const QSignalBlocker b1(LMappe), b2(ListaFile);
        inModifica_->setFlags(inModifica_->flags() & ~Qt::ItemIsEditable);
    }
    inModifica_ = nullptr;
}

void ArchMappe::avvioModifica(QTreeWidget* vista, QTreeWidgetItem* elemento)
{
    modificaManuale();
    if (!elemento)
        return;
    {
        const QSignalBlocker b(vista);
        elemento->setFlags(elemento->flags() | Qt::ItemIsEditable);
    }
    inModifica_ = elemento;
    testoPrima_ = elemento->text(0);
    vista->setCurrentItem(elemento);
    vista->editItem(elemento, 0);
}

void ArchMappe::clickCartella(QTreeWidgetItem* elemento)
{
    IndiceCartella = IndiceNodo = -1;
    PercorsoCartella.clear();
    NomeFileScelto.clear();
    modificaManuale();
    ListaFile->clear();
    IndiceFile = nullptr;
    const int i = elemento ? elemento->data(0, RuoloIndiceNodo).toInt() : -1;
    const NodoAlbero* n = nodoDi(i);
    // the choice is now in the tree: the folder buttons act on it
    insiemeCartelle();
    if (!n)
        return;
    PercorsoCartella = n->Percorso;
    if (n->Genitore < 0)
        return;
    IndiceNodo = i;
    // Brand level or deeper: the folder that rename, delete and copy act on.
    if (n->livello() >= 2) {
        IndiceCartella = i;
        if (n->Figli.empty())
            ElencoFile(n->Percorso);
    }
}

void ArchMappe::clickFile(QTreeWidgetItem* elemento)
{
    modificaManuale();
    IndiceFile = elemento;
    NomeFileScelto = elemento ? elemento->data(0, RuoloNomeFile).toString() : QString();
    if (elemento)
        insiemeFile();
}

void ArchMappe::ElencoFile(const fs::path& cartella)
{
    const QSignalBlocker b(ListaFile);
    ListaFile->clear();
    IndiceFile = nullptr;
    int contatore = 1;
    for (int e = 0; e < EstensioniArchivio.size(); ++e) {
        for (const QString& f : gasecu::ElencoFile(cartella, QLatin1Char('*') + EstensioniArchivio[e])) {
            auto* it = new QTreeWidgetItem(ListaFile);
            it->setText(0, f.left(f.size() - 4));
            it->setData(0, RuoloNomeFile, f);
            it->setData(0, RuoloChiave, EstensioniArchivio[e].mid(1) + QString::number(contatore++));
            it->setIcon(0, iconaFile(e + 1));
        }
    }
    // No row is current until the fitter picks one: Tab into the list would
    // otherwise make the first map current and so chosen.
    ListaFile->setCurrentItem(nullptr);
}

void ArchMappe::creo()
{
    const NodoAlbero* n = nodoDi(IndiceNodo);
    if (!n)
        return;
    const int livello = n->livello(); // 1 fuel, 2 brand, 3 model, 4 ECU folder
    if (livello > 3)
        return;
    const QString base = testo(QStringLiteral("LIVELLI_") + QString::number(livello));
    QString nome = base;
    for (int j = 1; esiste(PercorsoCartella / PercorsoDaTesto(nome)); ++j)
        nome = base + QLatin1Char('_') + QString::number(j);
    const auto nuova = nomeNuovo(PercorsoCartella, nome);
    if (!nuova || !createFolders(*nuova))
        return;
    riempioAlbero();
    QTreeWidgetItem* e = nodo(*nuova);
    if (!e)
        return;
    LMappe->setCurrentItem(e);
    LMappe->scrollToItem(e);
    clickCartella(e);
    // What the user types names the new folder.
    avvioModifica(LMappe, e);
}

void ArchMappe::rinomino(int i)
{
    if (i == 0 && IndiceCartella >= 0)
        avvioModifica(LMappe, elementi_[std::size_t(IndiceCartella)]);
    else if (i == 1 && !NomeFileScelto.trimmed().isEmpty() && IndiceFile)
        avvioModifica(ListaFile, IndiceFile);
    else
        nienteScelto(i);
}

// A button pressed with nothing to act on says what to choose first.
void ArchMappe::nienteScelto(int i)
{
    // the keys stay on the button pressed: moving them into a list would swap the button set
    messaggio(i == 0 ? QStringLiteral("SCEGLI_CARTELLA") : QStringLiteral("SCEGLI_FILE"));
}

void ArchMappe::fineModificaCartella(bool annulla, const QString& nuovo)
{
    QTreeWidgetItem* e = inModifica_;
    const QString prima = testoPrima_;
    modificaManuale();
    auto ripristino = [&] {
        if (e) {
            const QSignalBlocker b(LMappe);
            e->setText(0, prima);
        }
    };
    const QString t = nuovo.trimmed();
    std::error_code ec;
    if (annulla || t.isEmpty() || PercorsoCartella.empty() || !fs::is_directory(PercorsoCartella, ec)) {
        ripristino();
        return;
    }
    if (t == NomeDaPercorso(PercorsoCartella)) {
        ripristino();
        return;
    }
    const auto destinazione = nomeNuovo(PercorsoCartella.parent_path(), t);
    if (!destinazione) {
        messaggio(QStringLiteral("SEGNALAZIONE1.9"));
        ripristino();
        return;
    }
    if (esiste(*destinazione)) {
        messaggio(QStringLiteral("SEGNALAZIONE1.1"));
        ripristino();
        return;
    }
    fs::rename(PercorsoCartella, *destinazione, ec);
    if (ec) {
        erroreDisco(*destinazione, ec.value());
        ripristino();
        return;
    }
    // The node and every folder below it have new paths: the tree is read again.
    riempioAlbero();
    PercorsoCartella = *destinazione;
    if (QTreeWidgetItem* n = nodo(*destinazione)) {
        LMappe->setCurrentItem(n);
        LMappe->scrollToItem(n);
        IndiceCartella = IndiceNodo = n->data(0, RuoloIndiceNodo).toInt();
    } else {
        IndiceCartella = IndiceNodo = -1;
    }
}

void ArchMappe::fineModificaFile(bool annulla, const QString& nuovo)
{
    QTreeWidgetItem* e = inModifica_;
    const QString prima = testoPrima_;
    modificaManuale();
    auto ripristino = [&] {
        if (e) {
            const QSignalBlocker b(ListaFile);
            e->setText(0, prima);
        }
    };
    const QString t = nuovo.trimmed();
    const fs::path vecchio = PercorsoCartella / PercorsoDaTesto(NomeFileScelto);
    if (annulla || t.isEmpty() || NomeFileScelto.trimmed().isEmpty() || !FileRegolare(vecchio)) {
        ripristino();
        return;
    }
    // The extension stays whatever the user typed.
    const QString estensione = NomeFileScelto.right(4);
    if (t + estensione == NomeFileScelto) {
        ripristino();
        return;
    }
    const auto destinazione = NomeMappaValido(t) ? childPath(PercorsoCartella, t + estensione) : std::nullopt;
    if (!destinazione) {
        messaggio(QStringLiteral("SEGNALAZIONE1.9"));
        ripristino();
        return;
    }
    if (esiste(*destinazione)) {
        messaggio(QStringLiteral("SEGNALAZIONE1.8"));
        ripristino();
        return;
    }
    std::error_code ec;
    fs::rename(vecchio, *destinazione, ec);
    if (ec) {
        erroreDisco(vecchio, ec.value());
        ripristino();
        return;
    }
    NomeFileScelto = t + estensione;
    if (e) {
        const QSignalBlocker b(ListaFile);
        e->setText(0, t);
        e->setData(0, RuoloNomeFile, NomeFileScelto);
    }
}

void ArchMappe::cancello(int i)
{
    if (i == 0) {
        std::error_code ec;
        if (IndiceCartella < 0 || PercorsoCartella.empty() || !fs::is_directory(PercorsoCartella, ec)) {
            IndiceCartella = -1;
            nienteScelto(0);
            return;
        }
        if (domandoCancellazioneCartella()) {
            if (cancelloCartella()) {
                riempioAlbero();
                ListaFile->clear();
                IndiceFile = nullptr;
                PercorsoCartella.clear();
                IndiceNodo = -1;
                IndiceCartella = -1;
                messaggio(QStringLiteral("SEGNALAZIONE1.2"));
            } else {
                messaggio(QStringLiteral("SEGNALAZIONE1.3"));
            }
        }
        // refused or failed: the folder the tree still shows chosen stays the one acted on
        return;
    }
    if (!IndiceFile || PercorsoCartella.empty() || NomeFileScelto.trimmed().isEmpty()) {
        nienteScelto(1);
        return;
    }
    const fs::path f = PercorsoCartella / PercorsoDaTesto(NomeFileScelto);
    if (!ConfermoDistruzione(TestoConNome(testo(QStringLiteral("CANCELLA_FILE")), nomeMostrato(f))))
        return;
    std::error_code ec;
    if (FileRegolare(f) && !fs::remove(f, ec)) {
        messaggio(QStringLiteral("SEGNALAZIONE1.3"));
        return;
    }
    delete IndiceFile;
    IndiceFile = nullptr;
    NomeFileScelto.clear();
    messaggio(QStringLiteral("SEGNALAZIONE1.2"));
}

// The folder as the fitter knows it: its path below the user maps.
QString ArchMappe::nomeMostrato(const fs::path& cartella) const
{
    const fs::path rel = cartella.lexically_relative(radice_.parent_path());
    return TestoDaPercorso(rel.empty() ? cartella : rel);
}

// Deleting a whole folder destroys every map under it: the question names the
// folder and how many maps it holds, and No is what Return answers.
bool ArchMappe::domandoCancellazioneCartella()
{
    const int mappe = ContoFile(PercorsoCartella, EstensioniArchivio);
    // one map has its own wording: no "(1 maps)"
    return ConfermoDistruzione(conNome(testo(mappe == 1 ? QStringLiteral("CANCELLA_CARTELLA_UNA") : QStringLiteral("CANCELLA_CARTELLA")),
                                       nomeMostrato(PercorsoCartella), mappe));
}

bool ArchMappe::cancelloCartella()
{
    if (!DentroAlbero(PercorsoCartella, radice_) || PercorsoCartella == radice_)
        return false;
    FinestraAvanzamento avanzamento(this, conNome(testo(QStringLiteral("CANCELLAZIONE_IN_CORSO")),
                                                  nomeMostrato(PercorsoCartella)),
                                    false);
    return CancelloCartellaIntera(PercorsoCartella, CartellaLavoro(),
                                  [&](int fatti, int totale) { return avanzamento.avanzo(fatti, totale); });
}

void ArchMappe::copio(int i)
{
    if (i == 0) {
        const NodoAlbero* n = nodoDi(IndiceCartella);
        if (!n) {
            nienteScelto(0);
            return;
        }
        PercorsoCopia = PercorsoCartella;
        livelloCopia_ = n->livello();
        mostro(Incolla[0], true);
        mostro(Copia[0], false);
        Rinomina[0]->setEnabled(false);
        Cancella[0]->setEnabled(false);
        LMappe->setFocus();
        return;
    }
    if (NomeFileScelto.isEmpty() || PercorsoCartella.empty()) {
        nienteScelto(1);
        return;
    }
    PercorsoCopia = PercorsoCartella;
    NomeFileCopia = NomeFileScelto.trimmed();
    mostro(Incolla[1], true);
    mostro(Copia[1], false);
    Rinomina[1]->setEnabled(false);
    Cancella[1]->setEnabled(false);
    ListaFile->setFocus();
}

void ArchMappe::EscoIncolla(int i)
{
    const std::size_t k = std::size_t(i);
    mostro(Copia[k], true);
    mostro(Incolla[k], false);
    Rinomina[k]->setEnabled(true);
    Cancella[k]->setEnabled(true);
    if (!inModifica_)
        (i == 0 ? LMappe : ListaFile)->setFocus();
}

void ArchMappe::incollo(int i)
{
    CreoCartelleMappeUtente();
    if (i == 0)
        incolloCartella();
    else
        incolloFile();
}

void ArchMappe::incolloCartella()
{
    const NodoAlbero* destinazione = nodoDi(IndiceNodo);
    if (!destinazione || PercorsoCopia.empty() || PercorsoCartella.empty())
        return;
    // A brand goes into a fuel folder, a model into a brand, an ECU folder into a model.
    const bool marca = livelloCopia_ == 2;
    if (livelloCopia_ != destinazione->livello() + 1) {
        messaggio(marca ? QStringLiteral("SEGNALAZIONE1.4") : QStringLiteral("SEGNALAZIONE1.5"));
        return;
    }
    const fs::path bersaglio = PercorsoCartella / PercorsoCopia.filename();
    if (esiste(bersaglio)) {
        messaggio(marca ? QStringLiteral("SEGNALAZIONE1.6") : QStringLiteral("SEGNALAZIONE1.7"));
        EscoIncolla(0);
        return;
    }
    if (!DentroAlbero(bersaglio, radice_)) {
        messaggio(QStringLiteral("SEGNALAZIONE1.10"));
        return;
    }
    // Made apart and put in place once whole: a copy stopped at any moment
    // leaves nothing in the tree.
    const QString nome = nomeMostrato(bersaglio);
    EsitoCopiaCartella esito;
    fs::path fileErrore;
    int causa = 0;
    {
        FinestraAvanzamento avanzamento(this, conNome(testo(QStringLiteral("INCOLLA_IN_CORSO")), nome), true);
        esito = CopioCartellaIntera(
            PercorsoCopia, bersaglio, CartellaLavoro(),
            [&](int fatti, int totale) { return avanzamento.avanzo(fatti, totale); }, nullptr, &fileErrore, &causa);
    }
    if (esito == EsitoCopiaCartella::Annullata) {
        messaggio(QStringLiteral("INCOLLA_ANNULLATO"));
        return;
    }
    if (esito == EsitoCopiaCartella::Errore) {
        // The tree shows the disk as it is now; with its source gone there is
        // nothing left to paste.
        std::error_code ec;
        const bool origine = fs::is_directory(PercorsoCopia, ec);
        rileggoAlbero(PercorsoCartella);
        if (!origine) {
            PercorsoCopia.clear();
            EscoIncolla(0);
        }
        if (causa)
            erroreDisco(fileErrore, causa);
        else
            messaggio(QStringLiteral("SEGNALAZIONE1.10"));
        return;
    }
    // the pasted folder chosen, with the keys on it
    rileggoAlbero(bersaglio);
    PercorsoCopia.clear();
    EscoIncolla(0);
    // Told once the tree shows the new folder.
    MostroMessaggio(conNome(testo(QStringLiteral("INCOLLA_FATTO")), nome, ContoFile(bersaglio, EstensioniArchivio)), stile::Informazione,
                    titolo(), 0);
}

void ArchMappe::incolloFile()
{
    if (PercorsoCopia.empty() || NomeFileCopia.trimmed().isEmpty() || PercorsoCartella.empty())
        return;
    const fs::path sorgente = PercorsoCopia / PercorsoDaTesto(NomeFileCopia);
    if (!FileRegolare(sorgente)) {
        // gone (or no longer a map file) since it was copied: told, with why
        std::error_code ec;
        const auto tipo = fs::symlink_status(sorgente, ec).type();
        erroreDisco(sorgente, ec ? ec.value() : tipo == fs::file_type::not_found ? ENOENT : EINVAL);
        return;
    }
    const QString base = NomeFileCopia.left(NomeFileCopia.size() - 4);
    const QString estensione = NomeFileCopia.right(4);
    std::error_code ec;
    QString testoNodo, nomeNodo;
    if (fs::equivalent(PercorsoCopia, PercorsoCartella, ec)) {
        int n = 1;
        while (esiste(PercorsoCartella / PercorsoDaTesto(base + QLatin1Char('_') + QString::number(n) + estensione)))
            ++n;
        testoNodo = base + QLatin1Char('_') + QString::number(n);
    } else {
        const fs::path bersaglio = PercorsoCartella / PercorsoDaTesto(NomeFileCopia);
        if (esiste(bersaglio)) {
            if (ConfermoDistruzione(TestoConNome(testo(QStringLiteral("SOSTITUISCO_FILE")), nomeMostrato(bersaglio)))) {
                // The map there is replaced only once the copy is whole.
                const fs::path reale = findEntryNoCase(PercorsoCartella, NomeFileCopia).value_or(bersaglio);
                errno = 0;
                if (!CopioFileSicuro(sorgente, reale))
                    erroreDisco(reale, errno);
            }
            EscoIncolla(1);
            return;
        }
        testoNodo = base;
    }
    nomeNodo = testoNodo + estensione;
    const auto bersaglio = childPath(PercorsoCartella, nomeNodo);
    if (!bersaglio) {
        messaggio(QStringLiteral("SEGNALAZIONE1.10"));
        return;
    }
    errno = 0;
    if (!CopioFileSicuro(sorgente, *bersaglio)) {
        erroreDisco(*bersaglio, errno);
        return;
    }
    const QString tipo = NomeFileCopia.right(3).toUpper();
    int m = 1;
    auto chiavePresa = [this](const QString& k) {
        for (int r = 0; r < ListaFile->topLevelItemCount(); ++r)
            if (ListaFile->topLevelItem(r)->data(0, RuoloChiave).toString() == k)
                return true;
        return false;
    };
    while (chiavePresa(tipo + QString::number(m)))
        ++m;
    QTreeWidgetItem* it;
    {
        const QSignalBlocker b(ListaFile);
        it = new QTreeWidgetItem(ListaFile);
        it->setText(0, testoNodo);
        it->setData(0, RuoloNomeFile, nomeNodo);
        it->setData(0, RuoloChiave, tipo + QString::number(m));
        it->setIcon(0, iconaFile(tipo == QLatin1String("FJX") ? 2 : tipo == QLatin1String("F3K") ? 3 : 1));
    }
    ListaFile->setCurrentItem(it);
    clickFile(it);
    EscoIncolla(1);
}

bool ArchMappe::tastoPagina(QKeyEvent* e)
{
    const auto mod = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    auto attivo = [](QPushButton* b) { return !b->isHidden() && b->isEnabled(); };
    if (mod == Qt::ControlModifier && e->key() == Qt::Key_C) {
        if (attivo(Copia[0]))
            copio(0);
        else if (attivo(Copia[1]))
            copio(1);
        return true;
    }
    if (mod == Qt::ControlModifier && e->key() == Qt::Key_V) {
        if (attivo(Incolla[0]))
            incollo(0);
        else if (attivo(Incolla[1]))
            incollo(1);
        return true;
    }
    if (mod == Qt::NoModifier && e->key() == Qt::Key_Delete) {
        if (attivo(Cancella[0]))
            cancello(0);
        else if (attivo(Cancella[1]))
            cancello(1);
        return true;
    }
    if (mod == Qt::NoModifier && e->key() == Qt::Key_Escape) {
        if (attivo(Incolla[0]))
            EscoIncolla(0);
        else if (attivo(Incolla[1]))
            EscoIncolla(1);
        else if (Esci->isEnabled())
            esco();
        return true;
    }
    return false;
}

bool ArchMappe::eventFilter(QObject* o, QEvent* e)
{
    if (o == LMappe || o == ListaFile) {
        if (e->type() == QEvent::FocusIn) {
            // Tab passing through a view chooses nothing: the buttons stay on
            // what the fitter chose last, folder or map, and act on it.
            const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
            if (r != Qt::TabFocusReason && r != Qt::BacktabFocusReason && r != Qt::ActiveWindowFocusReason) {
                if (o == LMappe)
                    insiemeCartelle();
                else
                    insiemeFile();
            }
        } else if (e->type() == QEvent::KeyPress && !inModifica_) {
            // (the keys of a label being edited are the editor's, even
            // those it passes on)
            auto* k = static_cast<QKeyEvent*>(e);
            if (tastoPagina(k))
                return true;
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                if (o == LMappe)
                    clickCartella(LMappe->currentItem());
                else
                    clickFile(ListaFile->currentItem());
                return true;
            }
        }
    }
    return PaginaOffline::eventFilter(o, e);
}

void ArchMappe::dispongo()
{
    const int w = width();
    const int alto = dispongoTasti(nullptr);
    Esci->setEnabled(true);
    const int bw = Esci->width(), bh = Esci->height();
    // each under its caption, the list ending above the edition's mark
    const int rh = Twip(300), y = Twip(120) + rh;
    const int alberoH = std::max(Twip(1000), alto - int(0.2 * bh) - y);
    LabArch0->setGeometry(Twip(120), Twip(120), int(0.61 * w), rh);
    LabArch1->setGeometry(int(0.65 * w), Twip(120), int(0.33 * w), rh);
    LMappe->setGeometry(Twip(120), y, int(0.61 * w), alberoH);
    const int xLista = int(0.65 * w), wLista = int(0.33 * w);
    const int fondoLista = FondoSopraMarchio(this, xLista, xLista + wLista, y + alberoH);
    ListaFile->setGeometry(xLista, y, wLista, std::max(Twip(1000), fondoLista - y));
    // One row along the bottom as on every page, Exit at its left end, then
    // the tree's and the list's buttons (each set in its own place), centred
    // and clear of the edition's mark.
    const int spazio = int(0.2 * bw);
    const std::vector<std::vector<QPushButton*>> posti{{Esci},       {Rinomina[0], Rinomina[1]}, {Cancella[0], Cancella[1]},
                                                      {Crea},       {Copia[0], Copia[1], Incolla[0], Incolla[1]}};
    int largo = -spazio;
    for (const auto& p : posti)
        largo += spazio + p.front()->width();
    const int fine = InizioMarchio(this, alto, alto + bh) - spazio;
    int x = std::max(Twip(120), std::min((w - largo) / 2, fine - largo));
    for (const auto& p : posti) {
        for (QPushButton* b : p)
            b->move(x, alto);
        x += p.front()->width() + spazio;
    }
    // Tab along the controls as they now stand, the bottom row left to right
    TabInOrdineDelloSchermo(this);
}

void RegistroPaginaArchMappe()
{
    RegistroPagine::istanza().registro(Pagina::ArchMappe, [] { return new ArchMappe; });
}

} // namespace gasecu
