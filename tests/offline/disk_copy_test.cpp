// The disk copy page CreaDisco in the whole program.
#include "offline_fixture.h"

#include "pages/offline/disk_copy_page.h"
#include "shell/folder_tree.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

class CopiaSuDisco : public ProgrammaOffline {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(disco.isValid());
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        avviato_ = true;
        scrivo(ecu() / "uno.FFG", "S0 uno\r\nS2 data\r\n");
        scrivo(ecu() / "uno.MFG", QByteArray(32000, '0'));
        scrivo(ecu() / "due.FFG", "S0 due\r\n");
        scrivo(ecu() / "nota.txt", "not a map");
        pagina = apro<CreaDisco>(Pagina::CreaDisco);
        ASSERT_NE(pagina, nullptr);
    }
    static std::vector<const char*> relativo() { return {"USER_MAPS", "LPG", "FIAT", "PUNTO", "QKS1"}; }
    static fs::path sotto(fs::path base)
    {
        for (const char* c : relativo())
            base /= c;
        return base;
    }
    static fs::path ecu() { return sotto(programma()); }
    fs::path destinazione() const { return fs::path(disco.path().toStdString()); }
    void scelgo(const fs::path& cartella)
    {
        QTreeWidgetItem* n = pagina->nodo(cartella);
        ASSERT_NE(n, nullptr) << cartella;
        emit pagina->LMappe->itemClicked(n, 0);
    }
    void seleziono(const QStringList& nomi)
    {
        for (int i = 0; i < pagina->ListaFile->count(); ++i)
            pagina->ListaFile->item(i)->setSelected(nomi.contains(pagina->ListaFile->item(i)->text()));
    }
    static QString testo(const char* chiave) { return LeggoTestoLingua("CreaDisco", chiave); }

    QTemporaryDir disco;
    CreaDisco* pagina = nullptr;
};

TEST_F(CopiaSuDisco, CopiaIFileSceltiNelleStesseCartelleRelative)
{
    scelgo(ecu().parent_path());
    EXPECT_FALSE(pagina->Salva->isEnabled()) << "a model folder is not copied";
    scelgo(ecu());
    ASSERT_TRUE(pagina->Salva->isEnabled());
    QStringList elenco;
    for (int i = 0; i < pagina->ListaFile->count(); ++i)
        elenco << pagina->ListaFile->item(i)->text();
    EXPECT_EQ(elenco, (QStringList{"due.FFG", "uno.FFG", "uno.MFG"})) << "map files only";
    seleziono({"uno.FFG", "uno.MFG"});
    // The folder picked in the folder tree becomes the destination.
    auto* cartelle = qobject_cast<QFileSystemModel*>(pagina->Treefolder1->model());
    ASSERT_NE(cartelle, nullptr);
    pagina->Treefolder1->setCurrentIndex(cartelle->index(QString::fromStdString(destinazione().string())));
    EXPECT_EQ(fs::path(pagina->Destinazione->text().toStdString()), destinazione());
    // A trailing separator makes no difference.
    pagina->Destinazione->setText(pagina->Destinazione->text() + "/");
    Risposte r;
    pagina->Salva->click();
    EXPECT_EQ(r.mostrati, QStringList{testo("SEGNALAZIONE.2")});
    const fs::path copia = sotto(destinazione());
    EXPECT_EQ(leggo(copia / "uno.FFG"), leggo(ecu() / "uno.FFG"));
    EXPECT_EQ(leggo(copia / "uno.MFG"), leggo(ecu() / "uno.MFG"));
    EXPECT_FALSE(fs::exists(copia / "due.FFG")) << "not selected";
    EXPECT_TRUE(pagina->isEnabled());
}

// The folder tree opens at the fitter's home, in sight and not chosen, and
// does not offer the kernel's or the system's own folders.
TEST_F(CopiaSuDisco, LAlberoDelleCartelleSiApreNellaCasaDelTecnico)
{
    AlberoCartelle* albero = pagina->Treefolder1;
    if (!albero->isVisible())
        pagina->show();
    ASSERT_TRUE(albero->isVisible());
    auto* cartelle = qobject_cast<QFileSystemModel*>(albero->model());
    ASSERT_NE(cartelle, nullptr);
    const QModelIndex casa = cartelle->index(AlberoCartelle::CartellaIniziale());
    // the kernel's and the system's own folders
    QList<QModelIndex> sistema;
    for (const char* c : {"/proc", "/sys", "/usr", "/var", "/etc"})
        sistema << cartelle->index(QString::fromLatin1(c));
    // a folder of someone else's beside the way to the data folder (the disk's, a temporary one)
    const QString dati = QString::fromStdString(programma().string()), altro = disco.path();
    if (!altro.startsWith(QDir::homePath() + QLatin1Char('/')) && !dati.startsWith(altro + QLatin1Char('/'))
        && !altro.startsWith(dati + QLatin1Char('/')))
        sistema << cartelle->index(altro);
    ASSERT_TRUE(casa.isValid() && sistema[0].isValid() && sistema[1].isValid() && sistema[2].isValid());
    const auto inVista = [&] {
        return albero->viewport()->rect().intersects(albero->visualRect(cartelle->index(AlberoCartelle::CartellaIniziale())));
    };
    const auto nascoste = [&] {
        for (const QModelIndex& i : sistema)
            if (i.isValid() && !albero->isRowHidden(i.row(), i.parent()))
                return false;
        return true;
    };
    for (QDeadlineTimer t(60000); !(inVista() && nascoste()) && !t.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(nascoste());
    EXPECT_TRUE(inVista());
    for (QModelIndex p = casa.parent(); p.isValid(); p = p.parent())
        EXPECT_TRUE(albero->isExpanded(p));
    for (QModelIndex p = casa; p.isValid(); p = p.parent())
        EXPECT_FALSE(albero->isRowHidden(p.row(), p.parent())) << cartelle->filePath(p).toStdString();
    EXPECT_FALSE(albero->currentIndex().isValid());
    EXPECT_TRUE(pagina->Destinazione->text().isEmpty());
}

TEST_F(CopiaSuDisco, UnFileGiaSullaDestinazioneSiCopiaSoloSeLUtenteVuole)
{
    const fs::path copia = sotto(destinazione());
    scrivo(copia / "uno.FFG", "theirs");
    scelgo(ecu());
    seleziono({"uno.FFG", "due.FFG"});
    pagina->Destinazione->setText(QString::fromStdString(destinazione().string()));
    // No, and Return on the question, keep it; the question names the file.
    for (int risposta : {1, Risposte::Invio}) {
        SCOPED_TRACE(risposta);
        fs::remove(copia / "due.FFG");
        Risposte r;
        r.aggiungo(risposta);
        pagina->Salva->click();
        // The end says what went and that the kept file was left.
        EXPECT_EQ(r.mostrati, (QStringList{testo("SOSTITUISCO_FILE").replace("XXX", "uno.FFG"),
                                           testo("SEGNALAZIONE.8").arg(1).arg(2)}));
        EXPECT_EQ(leggo(copia / "uno.FFG"), "theirs");
        EXPECT_EQ(leggo(copia / "due.FFG"), leggo(ecu() / "due.FFG"));
    }
    // Only the kept file chosen: nothing was copied, and it says so.
    seleziono({"uno.FFG"});
    {
        Risposte r;
        r.aggiungo(1);
        pagina->Salva->click();
        EXPECT_EQ(r.mostrati, (QStringList{testo("SOSTITUISCO_FILE").replace("XXX", "uno.FFG"), testo("SEGNALAZIONE.9")}));
        EXPECT_EQ(leggo(copia / "uno.FFG"), "theirs");
    }
    // Yes replaces it, and then every chosen file was copied.
    Risposte si;
    si.aggiungo(0);
    pagina->Salva->click();
    EXPECT_EQ(si.mostrati, (QStringList{testo("SOSTITUISCO_FILE").replace("XXX", "uno.FFG"), testo("SEGNALAZIONE.2")}));
    EXPECT_EQ(leggo(copia / "uno.FFG"), leggo(ecu() / "uno.FFG"));
}

TEST_F(CopiaSuDisco, UnaDestinazioneNelleMappeDelProgrammaERifiutata)
{
    scelgo(ecu());
    seleziono({"uno.FFG"});
    const QByteArray prima = leggo(ecu() / "uno.FFG");
    for (const fs::path& d : {programma(), programma() / "USER_MAPS" / "LPG", programma() / "USER_MAPS" / ".." / ""}) {
        SCOPED_TRACE(d.string());
        pagina->Destinazione->setText(QString::fromStdString(d.string()));
        Risposte r;
        pagina->Salva->click();
        EXPECT_EQ(r.mostrati, QStringList{testo("SEGNALAZIONE.7")});
        EXPECT_EQ(leggo(ecu() / "uno.FFG"), prima);
    }
    EXPECT_FALSE(fs::exists(programma() / "USER_MAPS" / "LPG" / "USER_MAPS"));
}

TEST_F(CopiaSuDisco, NienteDaCopiareONienteSceltoLoDice)
{
    scelgo(ecu());
    pagina->Destinazione->setText(QString::fromStdString(destinazione().string()));
    {
        Risposte r;
        pagina->Salva->click();
        EXPECT_EQ(r.mostrati, QStringList{testo("SEGNALAZIONE.1")});
    }
    seleziono({"uno.FFG"});
    pagina->Destinazione->setText("  ");
    Risposte r;
    pagina->Salva->click();
    EXPECT_TRUE(r.mostrati.isEmpty()) << "an empty destination does nothing";
    // A destination that cannot be made.
    scrivo(destinazione() / "file", "x");
    pagina->Destinazione->setText(QString::fromStdString((destinazione() / "file").string()));
    pagina->Salva->click();
    EXPECT_EQ(r.mostrati, QStringList{testo("SEGNALAZIONE.3").arg(0).arg(1)});
}

} // namespace
} // namespace gasecu::test
