// The disk copy page CreaDisco in the whole program.
#include "offline_fixture.h"

#include "pages/offline/disk_copy_page.h"
#include "shell/folder_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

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
    pagina->Treefolder1->mostro(QString::fromStdString(destinazione().string()));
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

// The folder tree shows the fitter's places by their names, the home first,
// never the file system's root, a hidden folder nor the data folder; the
// destination starts at the medium plugged in, else the home, chosen in the tree.
TEST_F(CopiaSuDisco, LAlberoDelleCartelleMostraILuoghiDelTecnicoPerNome)
{
    AlberoCartelle* albero = pagina->Treefolder1;
    if (!albero->isVisible())
        pagina->show();
    ASSERT_TRUE(albero->isVisible());
    const QAbstractItemModel* m = albero->model();
    ASSERT_GE(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, 0).data().toString(), LeggoTestoLingua("AlberoCartelle", "CASA"));
    EXPECT_EQ(albero->percorso(m->index(0, 0)), AlberoCartelle::CartellaIniziale());
    EXPECT_TRUE(albero->isExpanded(m->index(0, 0)) || m->rowCount(m->index(0, 0)) == 0);
    const QString dati = QDir(QString::fromStdString(programma().string())).absolutePath();
    // every row read so far: a name, not a path; no hidden folder; not the data folder
    std::function<void(const QModelIndex&)> righe = [&](const QModelIndex& genitore) {
        for (int r = 0; r < m->rowCount(genitore); ++r) {
            const QModelIndex i = m->index(r, 0, genitore);
            const QString c = albero->percorso(i);
            if (c.isEmpty())
                continue; // a row not read yet
            SCOPED_TRACE(c.toStdString());
            EXPECT_FALSE(i.data().toString().contains(QLatin1Char('/')));
            EXPECT_FALSE(QFileInfo(c).fileName().startsWith(QLatin1Char('.')));
            EXPECT_NE(QDir(c).absolutePath(), dati);
            EXPECT_FALSE(QDir(c).isRoot());
            righe(i);
        }
    };
    righe(QModelIndex());
    EXPECT_FALSE(pagina->Destinazione->text().isEmpty());
    EXPECT_EQ(pagina->Destinazione->text(), AlberoCartelle::DestinazioneIniziale());
    EXPECT_EQ(albero->percorso(albero->currentIndex()), pagina->Destinazione->text());
}

// A folder chosen outside the fitter's places is shown as a place of its own,
// by its path, and becomes the destination.
TEST_F(CopiaSuDisco, UnaCartellaFuoriDaiLuoghiDelTecnicoSiMostraComeLuogo)
{
    AlberoCartelle* albero = pagina->Treefolder1;
    const QString fuori = QString::fromStdString((destinazione() / "dentro").string());
    ASSERT_TRUE(QDir().mkpath(fuori));
    if (fuori.startsWith(AlberoCartelle::CartellaIniziale() + QLatin1Char('/')))
        GTEST_SKIP() << "the temporary folder lies in the home";
    albero->mostro(fuori);
    EXPECT_EQ(albero->percorso(albero->currentIndex()), fuori);
    EXPECT_EQ(pagina->Destinazione->text(), fuori);
    QModelIndex cima = albero->currentIndex();
    while (cima.parent().isValid())
        cima = cima.parent();
    EXPECT_EQ(cima.data().toString(), QDir::toNativeSeparators(albero->percorso(cima)));
    EXPECT_TRUE(fuori.startsWith(albero->percorso(cima)));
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
