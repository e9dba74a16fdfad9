// The version page and the wiring-diagram page in the whole program.
#include "offline_fixture.h"

#include "pages/offline/version_page.h"
#include "pages/offline/wiring_page.h"
#include "platform/database.h"
#include "platform/files.h"
#include "shell/editions.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

using PagineOffline = ProgrammaOffline;

// A single running program serves the four pages, because apro starts it only on its first call.
// Each pass must therefore unload its page before the next option is chosen, and the last check of
// the loop confirms that the home page is loaded again.
TEST_F(PagineOffline, OgniPaginaDelleUtilitaSiApreDalMenuESiChiudeConEsc)
{
    for (Pagina p : {Pagina::AggModel, Pagina::VidInfor, Pagina::CreaDisco, Pagina::ArchMappe}) {
        SCOPED_TRACE(NomeForm(p).toStdString());
        QWidget* w = apro<QWidget>(p);
        ASSERT_NE(w, nullptr) << "registered and opened by its utilities option";
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(finestra->windowTitle(), LeggoTestoLingua(NomeForm(p), QStringLiteral("CAPTION")));
        // The Shift press comes first because it needs the page still loaded; the plain Esc after
        // it unloads the page.
        QTest::keyClick(w, Qt::Key_Escape, Qt::ShiftModifier);
        EXPECT_TRUE(RegistroPagine::istanza().caricata(p)) << "Esc with Shift does nothing";
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_FALSE(RegistroPagine::istanza().caricata(p));
        EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato)) << "the home page is back";
    }
}

TEST_F(PagineOffline, LaPaginaDelleVersioniMostraIDatiEIlSoftwareDellElencoProdotti)
{
    // The program is started here and not by apro, so that the files below can be written before
    // the page opens. Setting avviato_ keeps apro from starting it a second time.
    avvio(modello("QKS"));
    avviato_ = true;
    // A product list with sections, comments, a repeated file in another case,
    // a value holding "=", a file that is not there and one naming another folder.
    scrivo(programma() / NomiFileEdizione.NomeFileProdotti.toStdString(),
           "[RX427002]\r\n' comment=X.S19\r\nSTANDARD=QKS01V10.S19\r\nVUOTA=\r\nSENZA UGUALE\r\n"
           "[RX427003]\r\nVERSIONE_1=qks01v10.s19\r\nVERSIONE_2=SREC.S19\r\nVERSIONE_3=MANCA.S19\r\n"
           "VERSIONE_4=../PRODOTTI_QKD.INI\r\nVERSIONE_5=A=B.S19\r\n");
    // The first line holds 24 hex digits, so 12 bytes, from which row 2 below expects QKS01, V10
    // and ABC. SREC.S19 has the S-record line alone, and A=B.S19 has 20 digits, so 10 bytes, one
    // of the lengths that give no id.
    scrivo(programma() / "SOFTWARE" / "QKS01V10.S19", "514B53303156313041424300\r\nS00600004844521B\r\n");
    scrivo(programma() / "SOFTWARE" / "SREC.S19", "S00600004844521B\r\n");
    scrivo(programma() / "SOFTWARE" / "A=B.S19", "31323334353637383930\r\n");

    auto* p = apro<VidInfor>(Pagina::VidInfor);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->VerDati[0]->text(), "SAMPLE 1.00") << "the sample database's version";
    EXPECT_EQ(p->VerDati[1]->text(), "12/01/2026");
    QTableWidget* g = p->ElencoSW;
    // The list names six files but only three get a row: qks01v10.s19 repeats the first name in
    // another case, MANCA.S19 is not in the folder, and the name with ../ points outside it.
    ASSERT_EQ(g->rowCount(), 5) << "header, the version's heading, then one row per file found";
    EXPECT_EQ(g->item(0, 0)->text(), testo("VidInfor", "ELENCOSW.0"));
    EXPECT_EQ(g->columnSpan(0, 1), 3) << "one header cell over the id columns";
    auto riga = [g](int r) {
        return QStringList{g->item(r, 0)->text(), g->item(r, 1)->text(), g->item(r, 2)->text(), g->item(r, 3)->text()};
    };
    // each part of every id is named over its column, the red one in red
    EXPECT_EQ(riga(1), (QStringList{"", testo("VidInfor", "ELENCOSW.3"), testo("VidInfor", "ELENCOSW.2"), testo("VidInfor", "ELENCOSW.4")}));
    // Without this check a missing language text would make both sides of the comparison above
    // empty, and it would still pass.
    EXPECT_FALSE(testo("VidInfor", "ELENCOSW.2").isEmpty());
    EXPECT_EQ(g->item(1, 2)->foreground().color(), QColor(Qt::red));
    for (int c = 1; c < 4; ++c)
        EXPECT_GE(g->columnWidth(c), QFontMetrics(g->item(1, c)->font()).horizontalAdvance(g->item(1, c)->text()))
            << "the heading of column " << c << " shows whole";
    EXPECT_EQ(riga(2), (QStringList{"QKS01V10", "QKS01", "V10", "ABC"}));
    EXPECT_EQ(g->item(2, 2)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(riga(3), (QStringList{"SREC", "", "", ""})) << "an S-record file has no id";
    EXPECT_EQ(riga(4), (QStringList{"A=B", "", "", ""})) << "a 10-character id is not shown";
    // The text file keeps what the table filters out: the repeated, the missing and the outside
    // name are all written, in list order. The comment line, the empty value and the line without
    // "=" are left out. The value is cut at the first "=", so VERSIONE_5=A=B.S19 gives A=B.S19.
    EXPECT_EQ(leggo(programma() / "SOFTWARE" / "ELENCOS19PROD.TXT"),
              "QKS01V10.S19\r\nqks01v10.s19\r\nSREC.S19\r\nMANCA.S19\r\n../PRODOTTI_QKD.INI\r\nA=B.S19\r\n");
}

TEST_F(PagineOffline, SenzaElencoProdottiEDataLaPaginaMostraCampiVuoti)
{
    avvio(modello("QKS"));
    avviato_ = true;
    {
        // A version that is null and a date that is no date.
        auto db = Database::open(programma() / "SENSORI" / "SENSORIQKD.MDB", false);
        // db lives only in this block, so it goes out of scope before the page is opened on the
        // same data.
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("UPDATE INFORMAZIONI SET Ver_Dati = NULL, Data_Agg = 'none'"));
    }
    // no product list: the shipped sample one goes
    if (const auto ini = findEntryNoCase(programma(), NomiFileEdizione.NomeFileProdotti))
        fs::remove(*ini);
    auto* p = apro<VidInfor>(Pagina::VidInfor);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->VerDati[0]->text(), "");
    EXPECT_EQ(p->VerDati[1]->text(), "");
    // Two rows remain, the header and the id headings under it; file rows would start at row 2.
    EXPECT_EQ(p->ElencoSW->rowCount(), 2) << "the header alone";
    EXPECT_TRUE(fs::is_directory(programma() / "SOFTWARE"));
}

// Stands for the desktop: the URLs it was asked to open.
class Scrivania : public QObject {
    Q_OBJECT
public:
    QList<QUrl> aperti;
public slots:
    // Qt calls this slot by the name given to setUrlHandler, through the meta-object. It must stay
    // a slot taking a QUrl under that name, and the class needs the moc include at the end of the
    // file.
    void apro(const QUrl& u) { aperti << u; }
};

TEST_F(PagineOffline, LoSchemaElettricoSceltoVaAlVisualizzatoreDelDesktop)
{
    avvio(modello("QKS"));
    avviato_ = true;
    const fs::path foglia = programma() / "VTR_MAPS" / "CNG" / "MARCA" / "MODELLO";
    scrivo(foglia / "schema.pdf", "%PDF-1.4\n");
    // This file really exists one level above the leaf folder, so when nothing opens below, the
    // reason is the chosen folder and not a missing file.
    scrivo(programma() / "VTR_MAPS" / "CNG" / "MARCA" / "fuori.pdf", "%PDF-1.4\n");
    Scrivania scrivania;
    // The handler holds for the whole process: from here file URLs go to scrivania and not to a
    // viewer, until the test unsets it at its end.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &scrivania, "apro");
    RegistroPagine::istanza().mostro(Pagina::SchemiEl);
    auto* p = qobject_cast<SchemiEl*>(RegistroPagine::istanza().pagina(Pagina::SchemiEl));
    ASSERT_NE(p, nullptr);

    // A folder with subfolders chooses nothing: the button does nothing.
    QTreeWidgetItem* marca = p->nodo(programma() / "VTR_MAPS" / "CNG" / "MARCA");
    ASSERT_NE(marca, nullptr);
    emit p->LMappe->itemClicked(marca, 0);
    p->NomeSchema->setText("fuori.pdf");
    p->Visualizza->click();
    EXPECT_TRUE(scrivania.aperti.isEmpty());

    QTreeWidgetItem* modello = p->nodo(foglia);
    ASSERT_NE(modello, nullptr);
    emit p->LMappe->itemClicked(modello, 0);
    ASSERT_EQ(p->ListaSchemi->count(), 1);
    // Choosing a folder clears the name typed earlier, so fuori.pdf cannot be carried over into
    // the new folder.
    EXPECT_EQ(p->NomeSchema->text(), "");
    emit p->ListaSchemi->itemDoubleClicked(p->ListaSchemi->item(0));
    EXPECT_EQ(p->NomeSchema->text(), "schema.pdf");
    p->Visualizza->click();
    ASSERT_EQ(scrivania.aperti.size(), 1);
    EXPECT_EQ(fs::path(scrivania.aperti[0].toLocalFile().toStdString()), foglia / "schema.pdf");

    // The file went away meanwhile: a message, nothing opened.
    fs::remove(foglia / "schema.pdf");
    // The name is still in its field from the double click, so this click asks for a file that was
    // there a moment ago. The count stays at 1, from the first opening.
    p->Visualizza->click();
    EXPECT_EQ(scrivania.aperti.size(), 1);
    EXPECT_EQ(p->Segnalazione1->text(), testo("SchemiEl", "SEGNALAZIONE1.1"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST_F(PagineOffline, LoSchemaDiEsempioSpeditoSiApre)
{
    avvio(modello("QKS"));
    avviato_ = true;
    Scrivania scrivania;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &scrivania, "apro");
    RegistroPagine::istanza().mostro(Pagina::SchemiEl);
    auto* p = qobject_cast<SchemiEl*>(RegistroPagine::istanza().pagina(Pagina::SchemiEl));
    ASSERT_NE(p, nullptr);
    const fs::path esempio = programma() / "VTR_MAPS" / "CNG" / "SAMPLE";
    QTreeWidgetItem* n = p->nodo(esempio);
    ASSERT_NE(n, nullptr) << "the sample folder is installed with the program";
    emit p->LMappe->itemClicked(n, 0);
    // The sample folder must list exactly one diagram, since the double click below takes item 0
    // without looking at its name.
    ASSERT_EQ(p->ListaSchemi->count(), 1);
    emit p->ListaSchemi->itemDoubleClicked(p->ListaSchemi->item(0));
    p->Visualizza->click();
    ASSERT_EQ(scrivania.aperti.size(), 1);
    const fs::path aperto(scrivania.aperti[0].toLocalFile().toStdString());
    EXPECT_EQ(aperto, esempio / "SAMPLE_WIRING_DIAGRAM.pdf");
    // The path comes back from the URL the page built, so reading it also shows that the URL leads
    // to a real file with a PDF header.
    EXPECT_TRUE(leggo(aperto).startsWith("%PDF-"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

} // namespace
} // namespace gasecu::test

#include "pages_program_test.moc"
