// The map archive page ArchMappe in the whole program, on the user maps of a
// temporary data folder.
#include "offline_fixture.h"
#include "tests/support/message_answers.h"

#include "pages/offline/map_archive_page.h"
#include "pages/offline/offline_files.h"
#include "shell/disk_fault.h"

#include <cerrno>

#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

class ArchivioMappe : public ProgrammaOffline {
protected:
    void SetUp() override
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        avviato_ = true;
        // USER_MAPS/LPG/A/M1/E1 with one map of each kind, a raw copy and a
        // text file; brand B with an empty model M1 and a map x in M/E.
        for (const char* f : {"x.FFG", "y.FJX", "z.F3K", "x.MFG", "nota.txt"})
            scrivo(e1() / f, QByteArray("map ") + f);
        ASSERT_TRUE(createFolders(lpg() / "B" / "M1"));
        scrivo(lpg() / "B" / "M" / "E" / "x.FFG", "other");
        pagina = apro<ArchMappe>(Pagina::ArchMappe);
        ASSERT_NE(pagina, nullptr);
    }
    static fs::path lpg() { return programma() / "USER_MAPS" / "LPG"; }
    static fs::path e1() { return lpg() / "A" / "M1" / "E1"; }
    void scelgo(const fs::path& cartella)
    {
        QTreeWidgetItem* n = pagina->nodo(cartella);
        ASSERT_NE(n, nullptr) << cartella;
        pagina->LMappe->setCurrentItem(n);
        pagina->clickCartella(n);
    }
    void scelgoFile(const QString& nome)
    {
        QTreeWidgetItem* f = pagina->file(nome);
        ASSERT_NE(f, nullptr) << nome.toStdString();
        pagina->clickFile(f);
    }
    QStringList file() const
    {
        QStringList r;
        for (int i = 0; i < pagina->ListaFile->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = pagina->ListaFile->topLevelItem(i);
            r << it->text(0) + ":" + it->data(0, ArchMappe::RuoloChiave).toString();
        }
        return r;
    }
    // The user types a label into the open editor and presses Enter.
    static void digito(QTreeWidget* vista, const QString& t)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QLineEdit* editor = nullptr;
        for (auto* e : vista->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr) << "the label is open for editing";
        editor->setText(t);
        QTest::keyClick(editor, Qt::Key_Return);
        // The commit and the page's handling of it come from the event loop.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QString testo(const char* chiave) { return LeggoTestoLingua("ArchMappe", chiave); }

    ArchMappe* pagina = nullptr;
};

TEST_F(ArchivioMappe, ElencaSoloIFileDiMappaDellaCartella)
{
    scelgo(e1());
    EXPECT_EQ(file(), (QStringList{"x:FFG1", "y:FJX2", "z:F3K3"}));
    scelgo(lpg() / "A" / "M1");
    EXPECT_TRUE(file().isEmpty()) << "a folder with subfolders lists nothing";
}

TEST_F(ArchivioMappe, LaNuovaCartellaPrendeIlNomeDelLivelloEPoiIlSuffisso)
{
    const QString marca = testo("LIVELLI_1"), modello = testo("LIVELLI_2");
    scelgo(lpg());
    pagina->creo();
    ASSERT_TRUE(fs::is_directory(lpg() / marca.toStdString()));
    EXPECT_EQ(pagina->percorsoCartella(), lpg() / marca.toStdString()) << "the new folder is selected";
    // What the user types names it.
    digito(pagina->LMappe, "FIAT");
    EXPECT_TRUE(fs::is_directory(lpg() / "FIAT"));
    EXPECT_FALSE(fs::exists(lpg() / marca.toStdString()));

    scelgo(lpg() / "FIAT");
    pagina->creo();
    pagina->fineModificaCartella(true, {});
    scelgo(lpg() / "FIAT");
    pagina->creo();
    EXPECT_TRUE(fs::is_directory(lpg() / "FIAT" / modello.toStdString()));
    EXPECT_TRUE(fs::is_directory(lpg() / "FIAT" / (modello + "_1").toStdString()));

    // Below an ECU folder nothing is made.
    scelgo(e1());
    pagina->creo();
    EXPECT_EQ(std::distance(fs::directory_iterator(e1()), fs::directory_iterator()), 5);
}

TEST_F(ArchivioMappe, UnNomeCheEsisteOEsceDallAlberoERifiutato)
{
    struct Caso {
        const char* nome;
        const char* chiave;
    };
    for (const Caso& c : {Caso{"B", "SEGNALAZIONE1.1"}, Caso{"b", "SEGNALAZIONE1.1"}, Caso{"..", "SEGNALAZIONE1.9"},
                          Caso{"../../X", "SEGNALAZIONE1.9"}, Caso{"C/D", "SEGNALAZIONE1.9"},
                          Caso{"C\\D", "SEGNALAZIONE1.9"}}) {
        SCOPED_TRACE(c.nome);
        scelgo(lpg() / "A");
        Risposte r;
        pagina->rinomino(0);
        digito(pagina->LMappe, QString::fromLatin1(c.nome));
        EXPECT_EQ(r.mostrati, QStringList{testo(c.chiave)});
        EXPECT_EQ(pagina->nodo(lpg() / "A")->text(0), "A") << "the node keeps its name";
        EXPECT_TRUE(fs::exists(e1() / "x.FFG"));
        EXPECT_EQ(std::distance(fs::directory_iterator(lpg()), fs::directory_iterator()), 2);
    }
    // The rename of a file keeps its extension.
    scrivo(e1() / "v.FFG", "v");
    scelgo(e1());
    scelgoFile("x");
    Risposte r;
    pagina->rinomino(1);
    digito(pagina->ListaFile, "v");
    EXPECT_EQ(r.mostrati, QStringList{testo("SEGNALAZIONE1.8")});
    EXPECT_EQ(leggo(e1() / "v.FFG"), "v");
    scelgoFile("x");
    pagina->rinomino(1);
    digito(pagina->ListaFile, " W2 ");
    EXPECT_TRUE(fs::exists(e1() / "W2.FFG"));
    EXPECT_FALSE(fs::exists(e1() / "x.FFG"));
    EXPECT_TRUE(fs::exists(e1() / "x.MFG")) << "other files are not touched";
}

// A rename the disk refuses names the folder it was to become and the cause
// the system gave, in the fitter's words, instead of one text for all.
TEST_F(ArchivioMappe, UnaRinominaRifiutataDalDiscoNeDiceLaCausa)
{
    const QString lungo(300, QLatin1Char('N'));
    scelgo(lpg() / "A");
    Risposte r;
    pagina->rinomino(0);
    digito(pagina->LMappe, lungo);
    ASSERT_EQ(r.mostrati.size(), 1);
    EXPECT_EQ(r.mostrati[0], testo("ERRORE_DISCO").arg(TestoDaPercorso(lpg() / lungo.toStdString()),
                                                       LeggoTestoLingua("ERRORI_GENERICI", "ERRORE.75")));
    EXPECT_EQ(pagina->nodo(lpg() / "A")->text(0), "A");
    EXPECT_TRUE(fs::exists(e1() / "x.FFG"));
}

// A paste or a rename the disk cannot carry out names the file or folder and
// the cause, in the fitter's words, instead of one text for every failure;
// nothing changes in the tree.
TEST_F(ArchivioMappe, UnIncollaOUnaRinominaFallitiNeNominanoIlFileELaCausa)
{
    const QString lungo(300, QLatin1Char('N'));
    const fs::path b = lpg() / "B";
    const struct Caso {
        const char* nome;
        std::function<void()> faccio;
        fs::path nominato;
        int causa;
        fs::path assente; // what the failure did not make
        fs::path scelta;  // chosen in the tree afterwards, which shows the disk as it is
    } casi[] = {
        {"a folder pasted after it was removed",
         [&] {
             scelgo(b / "M");
             pagina->copio(0);
             fs::remove_all(b / "M");
             scelgo(lpg() / "A");
             pagina->incollo(0);
         },
         b / "M", ENOENT, lpg() / "A" / "M", lpg() / "A"},
        {"a map pasted after it was removed",
         [&] {
             scelgo(e1());
             scelgoFile("z");
             pagina->copio(1);
             fs::remove(e1() / "z.F3K");
             scelgo(b / "M1");
             pagina->incollo(1);
         },
         e1() / "z.F3K", ENOENT, b / "M1" / "z.F3K", b / "M1"},
        {"a map renamed to a name the disk refuses",
         [&] {
             scelgo(e1());
             scelgoFile("x");
             pagina->rinomino(1);
             digito(pagina->ListaFile, lungo);
         },
         e1() / "x.FFG", ENAMETOOLONG, e1() / (lungo.toStdString() + ".FFG"), e1()},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        pagina->EscoIncolla(0);
        pagina->EscoIncolla(1);
        Risposte r;
        c.faccio();
        if (HasFatalFailure())
            return;
        EXPECT_EQ(r.mostrati, QStringList{testo("ERRORE_DISCO").arg(TestoDaPercorso(c.nominato), TestoCausaDisco(c.causa))});
        std::error_code ec;
        EXPECT_FALSE(fs::exists(c.assente, ec));
        EXPECT_EQ(pagina->percorsoCartella(), c.scelta);
        EXPECT_EQ(pagina->LMappe->currentItem(), pagina->nodo(c.scelta));
    }
    EXPECT_EQ(pagina->nodo(lpg() / "B" / "M"), nullptr) << "the folder removed is gone from the tree";
    EXPECT_TRUE(pagina->Incolla[0]->isHidden()) << "with its source gone, nothing is left to paste";
    EXPECT_TRUE(fs::exists(e1() / "x.FFG"));
}

// A pasted folder, and each folder below it, has its source's mode: the
// program's work folder, where the copy is made, is its own alone.
TEST_F(ArchivioMappe, LaCartellaIncollataHaIPermessiDellOrigine)
{
    using P = fs::perms;
    const P marca = P::owner_all | P::group_read | P::group_exec, modello = P::owner_all | P::group_all,
            centralina = P::owner_all | P::others_read | P::others_exec;
    fs::permissions(lpg() / "A", marca);
    fs::permissions(lpg() / "A" / "M1", modello);
    fs::permissions(e1(), centralina);
    scelgo(lpg() / "A");
    pagina->copio(0);
    scelgo(programma() / "USER_MAPS" / "CNG");
    Risposte r;
    pagina->incollo(0);
    ASSERT_EQ(r.mostrati.size(), 1);
    const fs::path copia = programma() / "USER_MAPS" / "CNG" / "A";
    ASSERT_TRUE(fs::exists(copia / "M1" / "E1" / "x.FFG")) << r.mostrati[0].toStdString();
    auto modo = [](const fs::path& p) { return fs::status(p).permissions() & P::mask; };
    EXPECT_EQ(modo(copia), marca);
    EXPECT_EQ(modo(copia / "M1"), modello);
    EXPECT_EQ(modo(copia / "M1" / "E1"), centralina);
}

TEST_F(ArchivioMappe, LaCartellaSiIncollaSoloUnLivelloSotto)
{
    struct Caso {
        const char* copiata;     // below LPG
        const char* destinazione; // below USER_MAPS
        const char* chiave;       // message, empty: pasted
        bool restaIncolla;
    };
    const Caso casi[] = {
        {"A/M1", "LPG", "SEGNALAZIONE1.5", true},      // a model on a fuel folder
        {"A/M1", "LPG/B", "SEGNALAZIONE1.7", false},   // B has a model M1
        {"A/M1/E1", "LPG/B/M1", "", false},            // an ECU folder into a model
        {"A", "CNG", "", false},                       // a brand into the other fuel
        {"A", "LPG", "SEGNALAZIONE1.6", false},        // the brand is there
        {"A", "LPG/B", "SEGNALAZIONE1.4", true},       // a brand on a brand
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.copiata) + " -> " + c.destinazione);
        pagina->EscoIncolla(0);
        scelgo(lpg() / c.copiata);
        pagina->copio(0);
        ASSERT_FALSE(pagina->Incolla[0]->isHidden());
        scelgo(programma() / "USER_MAPS" / c.destinazione);
        Risposte r;
        pagina->incollo(0);
        const fs::path dove = programma() / "USER_MAPS" / c.destinazione / fs::path(c.copiata).filename();
        // A paste done says so, naming the folder and its maps.
        const QString fatto = testo("INCOLLA_FATTO")
                                  .replace("NN", "3")
                                  .replace("XXX", QString::fromStdString(dove.lexically_relative(programma()).string()));
        EXPECT_EQ(r.mostrati, *c.chiave ? QStringList{testo(c.chiave)} : QStringList{fatto});
        EXPECT_EQ(!pagina->Incolla[0]->isHidden(), c.restaIncolla);
        if (!*c.chiave) {
            ASSERT_TRUE(pagina->nodo(dove)) << "the tree is read again";
            // the pasted folder is the one chosen, and the keys are on it
            EXPECT_EQ(pagina->percorsoCartella(), dove);
            EXPECT_EQ(pagina->LMappe->currentItem(), pagina->nodo(dove));
            EXPECT_EQ(pagina->window()->focusWidget(), pagina->LMappe);
        }
    }
    EXPECT_EQ(leggo(lpg() / "B" / "M1" / "E1" / "x.FFG"), "map x.FFG");
    EXPECT_EQ(leggo(programma() / "USER_MAPS" / "CNG" / "A" / "M1" / "E1" / "nota.txt"), "map nota.txt");
}

TEST_F(ArchivioMappe, IlFileIncollatoNellaSuaCartellaPrendeUnNumeroAltroveChiedePrimaDiSostituire)
{
    scelgo(e1());
    scelgoFile("x");
    pagina->copio(1);
    pagina->incollo(1);
    EXPECT_EQ(pagina->file("x_1"), pagina->ListaFile->currentItem()) << "the new file is chosen";
    scelgoFile("x");
    pagina->copio(1);
    pagina->incollo(1);
    EXPECT_EQ(leggo(e1() / "x_1.FFG"), "map x.FFG");
    EXPECT_EQ(leggo(e1() / "x_2.FFG"), "map x.FFG");
    EXPECT_EQ(file(), (QStringList{"x:FFG1", "y:FJX2", "z:F3K3", "x_1:FFG2", "x_2:FFG3"}));

    // Into B/M/E, which has its own x.FFG.
    const fs::path altra = lpg() / "B" / "M" / "E";
    scelgo(e1());
    scelgoFile("x");
    pagina->copio(1);
    scelgo(altra);
    {
        Risposte r;
        r.aggiungo(1);
        pagina->incollo(1);
        EXPECT_EQ(r.mostrati, QStringList{testo("SOSTITUISCO_FILE").replace("XXX", "USER_MAPS/LPG/B/M/E/x.FFG")});
    }
    EXPECT_EQ(leggo(altra / "x.FFG"), "other") << "No copies nothing";
    EXPECT_TRUE(pagina->Incolla[1]->isHidden()) << "the paste mode ends";
    Risposte r;
    r.aggiungo(0);
    pagina->incollo(1);
    EXPECT_EQ(leggo(altra / "x.FFG"), "map x.FFG") << "Yes overwrites it";
    EXPECT_EQ(file(), QStringList{"x:FFG1"}) << "no second node";
}

TEST_F(ArchivioMappe, LaCancellazioneChiedeConfermaETogliETuttoIlContenuto)
{
    // The question names the folder and the maps that go with it.
    const QString domanda = testo("CANCELLA_CARTELLA").replace("NN", "3").replace("XXX", "USER_MAPS/LPG/A");
    scelgo(lpg() / "A");
    {
        Risposte r;
        r.aggiungo(1);
        QTest::keyClick(pagina->LMappe, Qt::Key_Delete);
        EXPECT_EQ(r.mostrati, QStringList{domanda});
    }
    EXPECT_TRUE(fs::exists(e1() / "x.FFG")) << "No keeps it";
    // the folder stays chosen, as the tree shows it: Delete asks again
    EXPECT_EQ(pagina->LMappe->currentItem(), pagina->nodo(lpg() / "A"));
    Risposte r;
    r.aggiungo(0);
    QTest::keyClick(pagina->LMappe, Qt::Key_Delete);
    EXPECT_EQ(r.mostrati, (QStringList{domanda, testo("SEGNALAZIONE1.2")}));
    EXPECT_TRUE(!fs::exists(CartellaLavoro()) || fs::is_empty(CartellaLavoro()))
        << "what was deleted does not stay in the work folder";
    EXPECT_FALSE(fs::exists(lpg() / "A"));
    EXPECT_EQ(pagina->nodo(lpg() / "A"), nullptr);

    // The fuel folders and the top node are not deleted: the fitter is told what to choose.
    scelgo(lpg());
    QTest::keyClick(pagina->LMappe, Qt::Key_Delete);
    EXPECT_TRUE(fs::is_directory(lpg()));
    EXPECT_EQ(r.mostrati.back(), testo("SCEGLI_CARTELLA"));
}

// The row the arrows reach is the one chosen: Delete asks about it, never
// "choose one first" while it shows selected.
TEST_F(ArchivioMappe, LeFrecceScelgonoLaRigaCheMostrano)
{
    scelgo(lpg() / "A");
    pagina->LMappe->expandAll();
    pagina->LMappe->setFocus();
    QTest::keyClick(pagina->LMappe, Qt::Key_Down);
    ASSERT_EQ(pagina->LMappe->currentItem(), pagina->nodo(lpg() / "A" / "M1"));
    {
        Risposte r;
        r.aggiungo(1);
        QTest::keyClick(pagina->LMappe, Qt::Key_Delete);
        EXPECT_EQ(r.mostrati, QStringList{testo("CANCELLA_CARTELLA").replace("NN", "3").replace("XXX", "USER_MAPS/LPG/A/M1")});
    }
    // the map list the same way
    scelgo(e1());
    ASSERT_GE(pagina->ListaFile->topLevelItemCount(), 2);
    pagina->ListaFile->setFocus();
    pagina->ListaFile->setCurrentItem(pagina->ListaFile->topLevelItem(0));
    QTest::keyClick(pagina->ListaFile, Qt::Key_Down);
    QTreeWidgetItem* secondo = pagina->ListaFile->topLevelItem(1);
    ASSERT_EQ(pagina->ListaFile->currentItem(), secondo);
    Risposte r;
    r.aggiungo(1);
    QTest::keyClick(pagina->ListaFile, Qt::Key_Delete);
    ASSERT_EQ(r.mostrati.size(), 1);
    EXPECT_TRUE(r.mostrati[0].contains(secondo->data(0, ArchMappe::RuoloNomeFile).toString())) << r.mostrati[0].toStdString();
    EXPECT_NE(r.mostrati[0], testo("SCEGLI_FILE"));
}

// Tab passes through the map list on its way to the bottom row: Delete and
// Rename reached so act on what the fitter chose last, folder or map, the
// buttons in sight are that one's, and the question names it.
TEST_F(ArchivioMappe, TabVersoITastiLasciaLaSceltaComE)
{
    QApplication::setActiveWindow(pagina->window());
    pagina->LMappe->expandAll();
    auto fuoco = [] { return QApplication::focusWidget(); };
    // Tab (or Shift+Tab) until the visible button of that caption has the keys; the stops on the way
    auto tabFino = [&](const char* chiave, bool indietro = false) {
        const QString testo = LeggoTestoLingua("TASTI", chiave).remove(QLatin1Char('&'));
        QStringList fermate;
        for (int i = 0; i < 20 && fuoco(); ++i) {
            auto* b = qobject_cast<QPushButton*>(fuoco());
            if (b && QString(b->text()).remove(QLatin1Char('&')) == testo)
                break;
            QTest::keyClick(fuoco(), Qt::Key_Tab, indietro ? Qt::ShiftModifier : Qt::NoModifier);
            fermate << (fuoco() ? fuoco()->objectName() : QString());
        }
        return fermate;
    };
    // the ECU folder chosen by the arrows, then Tab through the list to Delete
    scelgo(lpg() / "A" / "M1");
    pagina->LMappe->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(pagina->LMappe, Qt::Key_Down);
    ASSERT_EQ(pagina->LMappe->currentItem(), pagina->nodo(e1()));
    EXPECT_TRUE(tabFino("CANCELLA").contains("ListaFile")) << "Tab passes through the map list";
    ASSERT_EQ(fuoco(), pagina->Cancella[0]) << "Delete of the folder has the keys";
    EXPECT_TRUE(pagina->Crea->isVisible()) << "the folder buttons stay in sight";
    {
        Risposte r;
        r.aggiungo(1);
        QTest::keyClick(fuoco(), Qt::Key_Space);
        EXPECT_EQ(r.mostrati, QStringList{testo("CANCELLA_CARTELLA").replace("NN", "3").replace("XXX", "USER_MAPS/LPG/A/M1/E1")});
    }
    EXPECT_TRUE(fs::exists(e1() / "x.FFG"));
    QApplication::setActiveWindow(pagina->window()); // the question gave the window back
    ASSERT_EQ(fuoco(), pagina->Cancella[0]);
    // Rename the same way opens the folder's name, not a map's
    tabFino("RINOMINA", true);
    ASSERT_EQ(fuoco(), pagina->Rinomina[0]);
    QTest::keyClick(fuoco(), Qt::Key_Space);
    QLineEdit* editor = nullptr;
    for (auto* e : pagina->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr) << "Rename opens a name for editing";
    EXPECT_TRUE(pagina->LMappe->isAncestorOf(editor)) << "the name opened is not in the tree";
    EXPECT_EQ(editor->text().toStdString(), "E1");
    QTest::keyClick(editor, Qt::Key_Escape);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // a map chosen by the arrows in the list, then Shift+Tab back over the tree and on to Delete
    pagina->ListaFile->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(pagina->ListaFile->currentItem(), nullptr) << "Tab into the list makes no map current, so chooses none";
    QTest::keyClick(pagina->ListaFile, Qt::Key_Down);
    ASSERT_EQ(pagina->ListaFile->currentItem(), pagina->ListaFile->topLevelItem(0));
    QTest::keyClick(pagina->ListaFile, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(fuoco(), pagina->LMappe);
    tabFino("CANCELLA");
    ASSERT_EQ(fuoco(), pagina->Cancella[1]) << "Delete of the map has the keys";
    EXPECT_FALSE(pagina->Crea->isVisible()) << "the map buttons stay in sight";
    Risposte r;
    r.aggiungo(1);
    QTest::keyClick(fuoco(), Qt::Key_Space);
    ASSERT_EQ(r.mostrati.size(), 1);
    EXPECT_TRUE(r.mostrati[0].startsWith(testo("CANCELLA_FILE").left(testo("CANCELLA_FILE").indexOf("XXX"))))
        << r.mostrati[0].toStdString();
    EXPECT_TRUE(r.mostrati[0].contains("x.FFG")) << r.mostrati[0].toStdString();
    EXPECT_TRUE(fs::exists(e1() / "x.FFG"));
}

// A folder with one map is asked about in the singular, one with none or
// many in the plural with the count.
TEST_F(ArchivioMappe, LaDomandaContaLeMappeAlSingolareEAlPlurale)
{
    struct { fs::path cartella; const char* chiave; const char* nome; int mappe; } casi[] = {
        {lpg() / "B", "CANCELLA_CARTELLA_UNA", "USER_MAPS/LPG/B", 1},
        {lpg() / "B" / "M1", "CANCELLA_CARTELLA", "USER_MAPS/LPG/B/M1", 0},
        {lpg() / "A", "CANCELLA_CARTELLA", "USER_MAPS/LPG/A", 3},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        scelgo(c.cartella);
        Risposte r;
        r.aggiungo(1);
        QTest::keyClick(pagina->LMappe, Qt::Key_Delete);
        EXPECT_EQ(r.mostrati, QStringList{testo(c.chiave).replace("NN", QString::number(c.mappe)).replace("XXX", c.nome)});
        EXPECT_TRUE(fs::exists(c.cartella));
    }
    EXPECT_FALSE(testo("CANCELLA_CARTELLA_UNA").contains("maps"));
}

// Return on a question that deletes or replaces answers No: the folder or
// the map stays as it was, and the question names it.
TEST_F(ArchivioMappe, InvioSulleDomandeCheCancellanoOSostituisconoRispondeNo)
{
    const fs::path altra = lpg() / "B" / "M" / "E";
    struct Caso {
        const char* nome;
        std::function<void()> preparo; // what the fitter chose before the key
        std::function<void()> premo;
        QString nominato;
    };
    const Caso casi[] = {
        {"delete a brand folder", [&] { scelgo(lpg() / "A"); },
         [&] { QTest::keyClick(pagina->LMappe, Qt::Key_Delete); }, "USER_MAPS/LPG/A"},
        {"delete a map file",
         [&] {
             scelgo(e1());
             scelgoFile("x");
         },
         [&] { pagina->cancello(1); }, "USER_MAPS/LPG/A/M1/E1/x.FFG"},
        {"paste a map over another",
         [&] {
             scelgo(e1());
             scelgoFile("x");
             pagina->copio(1);
             scelgo(altra);
         },
         [&] { pagina->incollo(1); }, "USER_MAPS/LPG/B/M/E/x.FFG"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        c.preparo();
        if (HasFatalFailure())
            return;
        {
            InvioSullaDomanda invio;
            c.premo();
            ASSERT_EQ(invio.testi.size(), 1) << "nothing was changed, nothing more was said";
            EXPECT_TRUE(invio.testi[0].contains(c.nominato)) << invio.testi[0].toStdString();
            EXPECT_EQ(invio.titoli[0], LeggoTestoLingua("SEGNALAZIONI", "TITOLO_2"));
        }
        EXPECT_EQ(leggo(e1() / "x.FFG"), "map x.FFG");
        EXPECT_EQ(leggo(altra / "x.FFG"), "other");
        EXPECT_NE(pagina->nodo(lpg() / "A"), nullptr);
        pagina->EscoIncolla(1);
    }
}

// A paste shows its progress and stops on Cancel, leaving nothing behind.
TEST_F(ArchivioMappe, LIncollaSiPuoAnnullareENonLasciaNulla)
{
    for (int f = 0; f < 40; ++f)
        scrivo(e1() / ("n" + std::to_string(f) + ".FFG"), "map");
    scelgo(lpg() / "A");
    pagina->copio(0);
    scelgo(programma() / "USER_MAPS" / "CNG");
    QPointer<QProgressDialog> vista;
    QTimer annullo;
    annullo.setInterval(0);
    QObject::connect(&annullo, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w)) {
                vista = d;
                d->cancel();
            }
    });
    annullo.start();
    Risposte r;
    pagina->incollo(0);
    annullo.stop();
    EXPECT_TRUE(vista.isNull()) << "the progress window goes with the paste";
    EXPECT_EQ(r.mostrati, QStringList{testo("INCOLLA_ANNULLATO")});
    EXPECT_FALSE(fs::exists(programma() / "USER_MAPS" / "CNG" / "A"));
    EXPECT_TRUE(!fs::exists(CartellaLavoro()) || fs::is_empty(CartellaLavoro()));
    EXPECT_FALSE(pagina->Incolla[0]->isHidden()) << "the paste can be tried again";
}

TEST_F(ArchivioMappe, EscLasciaLIncollaPoiChiudeLaPagina)
{
    scelgo(lpg() / "A");
    QTest::keyClick(pagina->LMappe, Qt::Key_C, Qt::ControlModifier);
    ASSERT_FALSE(pagina->Incolla[0]->isHidden());
    QTest::keyClick(pagina->LMappe, Qt::Key_Escape);
    EXPECT_TRUE(pagina->Incolla[0]->isHidden());
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::ArchMappe));
    QTest::keyClick(pagina->LMappe, Qt::Key_Escape);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::ArchMappe));
}

} // namespace
} // namespace gasecu::test
