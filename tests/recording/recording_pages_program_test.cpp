// The store page, the recording settings dialog and the archive page in the
// whole program, on the real disk and archive file.
#include "tests/app/program_fixture.h"
#include "tests/support/message_answers.h"
#include "tests/platform/temp_folder.h"

#include "live/recording.h"
#include "live/requested_channels.h"
#include "pages/recording/archive_page.h"
#include "pages/recording/card_frame.h"
#include "pages/recording/export_picker.h"
#include "pages/recording/settings_page.h"
#include "pages/recording/store_page.h"
#include "pages/recording/vehicle_cards.h"
#include "platform/database.h"
#include "platform/files.h"
#include "platform/ini_profile.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/program.h"
#include "shell/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <fstream>

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

// The user picks a folder in the export picker, or cancels it (empty).
void ScelgoCartella(const QString& cartella, QString* offerta = nullptr)
{
    // The timer fires on the next turn of the event loop, which is the picker's own modal loop, so
    // this helper has to be called before the action that opens the picker. The folder is captured
    // by copy because this function has returned by then, while offerta has to outlive the dialog.
    QTimer::singleShot(0, [cartella, offerta] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                // Read before the folder is changed, so offerta receives the folder the picker
                // itself started from.
                if (offerta)
                    *offerta = d->directory().absolutePath();
                if (cartella.isEmpty()) {
                    d->reject();
                } else {
                    d->setDirectory(cartella);
                    d->selectFile(cartella);
                    // accept is a protected slot of QFileDialog, so it is reached by name through
                    // the meta-object instead of by a direct call.
                    QMetaObject::invokeMethod(d, "accept");
                }
                // One visible picker is answered per call. If none is visible when the timer fires
                // nothing happens and there is no second try.
                return;
            }
    });
}

// Starts the program with three cards in the archive and lets each test queue its answers to
// message boxes in advance. The archive is closed again at the end of SetUp, so a test that wants
// to look at the cards opens it with AproSchede and closes it afterwards.
class PagineRegistrazione : public Programma, public RisposteMessaggi {
protected:
    void SetUp() override
    {
        avvio(modello("QKS"));
        // A failed ASSERT inside avvio returns from avvio alone, so the failure is checked here
        // before the cards are stored.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(AproSchede());
        // FIAT and Fiat are two spellings of one brand on purpose: the filter tests rely on a
        // typed prefix finding both.
        for (auto [b, m, f] : {std::tuple{"FIAT", "Panda", "P1"}, {"Fiat", "Punto", "P2"}, {"FORD", "Puma", "F1"}})
            ASSERT_TRUE(SalvoScheda(carta(b, m, f)));
        ChiudoSchede();
    }
    static SchedaVeicolo carta(const QString& b, const QString& m, const QString& f)
    {
        SchedaVeicolo s;
        s[CampoMarca] = b;
        s[CampoModello] = m;
        s[CampoFile] = f;
        s[3] = QStringLiteral("188A4000");
        return s;
    }
    // Writes the file without storing a card, so it serves both for the recording of an existing
    // card and for one that no card names. The folders are made first because a stream does not
    // create them. On a case-sensitive disk the spelling has to match the one the card was stored
    // with.
    static fs::path registrazione(const char* b, const char* m, const char* f, const std::string& byte)
    {
        const fs::path p = CartellaDatiArchivio() / b / m / f;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << byte;
        return p;
    }
    // A file that cannot be opened reads as an empty string, so comparing with non-empty content
    // also proves that the file exists. Binary mode keeps line endings as they are on disk.
    static std::string leggo(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The rows are padded into columns, and simplified() squeezes each run of blanks to one, so a
    // row compares as "FIAT Panda".
    static QStringList righe(CorniceScheda* c)
    {
        QStringList l;
        for (int i = 0; i < c->ElencoEsi->count(); ++i)
            l << c->ElencoEsi->item(i)->text().simplified();
        return l;
    }
    QString fileMemor() const
    {
        return LeggoProfilo(FileImpostazioni(), "MEMORIZZAZIONE", "FileMemor", "<none>");
    }
    ArchAcq* aproArchivio()
    {
        // The order matters: F4 leads to the page on which Shift+F10 then chooses the archive. The
        // cast gives null when another page, or none, is registered, so callers assert on the
        // result.
        QTest::keyClick(home, Qt::Key_F4);
        QTest::keyClick(home, Qt::Key_F10, Qt::ShiftModifier);
        return qobject_cast<ArchAcq*>(RegistroPagine::istanza().pagina(Pagina::ArchAcq));
    }
    // What the live page's store action does.
    Memorf* aproMemorf()
    {
        // A known page code is set before the page opens, so a test can see it change while the
        // page is shown and come back to 1 when it closes.
        CodicePagina = 1;
        return qobject_cast<Memorf*>(RegistroPagine::istanza().mostro(Pagina::Memorf));
    }
};

TEST_F(PagineRegistrazione, ArchiveOpensFromTheHomeMenuFiltersAndShowsACard)
{
    ArchAcq* p = aproArchivio();
    ASSERT_NE(p, nullptr) << "the utility function's option 9 opens the page";
    EXPECT_EQ(finestra->windowTitle().contains(LeggoTestoLingua("ArchAcq", "CAPTION")), true);
    EXPECT_EQ(righe(p->cornice), QStringList({"FIAT Panda", "FIAT Punto", "FORD Puma"}));
    // The lower-case prefix matches FIAT and Fiat alike and drops FORD, which leaves two of the
    // three rows.
    QTest::keyClicks(p->cornice->Inf_Scheda[CampoMarca], "fi");
    EXPECT_EQ(righe(p->cornice), QStringList({"FIAT Panda", "FIAT Punto"}));
    // Row 1 counts within the filtered list, so it is the Punto card whose identifier is P2.
    p->cornice->ElencoEsi->setCurrentRow(1);
    EXPECT_EQ(p->cornice->Inf_Scheda[CampoFile]->text(), "P2");
    EXPECT_EQ(p->cornice->Inf_Scheda[3]->text(), "188A4000");
    EXPECT_TRUE(p->cornice->Inf_Scheda[3]->isReadOnly());
    // The title has the brand as the card stores it, Fiat, while the list row shows it upper-cased
    // as FIAT.
    EXPECT_TRUE(p->cornice->Scheda->title().contains("Fiat Punto"));
    QTest::keyClick(p, Qt::Key_Escape);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::ArchAcq));
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
}

TEST_F(PagineRegistrazione, ArchiveWhoseCardsDifferOnlyInCaseNamesThemToTheFitter)
{
    // an archive written by a program that kept no key over brand, model and file
    const fs::path archivio = CartellaProgramma / "ARCHIVI" / "ARCHDATI.MDB";
    {
        auto db = Database::open(archivio, false);
        ASSERT_TRUE(db && db->isOpen());
        // The index has to go before the insert: it keeps the key unique, and fiat / PUNTO / p2
        // equals the stored Fiat / Punto / P2 but for case, so the row would be refused.
        ASSERT_TRUE(db->exec("DROP INDEX DATI_PER_FILE"));
        ASSERT_TRUE(db->exec("INSERT INTO DATI (MARCA, MODELLO, FILE) VALUES ('fiat', 'PUNTO', 'p2')"));
    }
    // Queued before the page opens, since the message comes up without any further action of the
    // test.
    rispondo(0);
    ArchAcq* p = aproArchivio();
    ASSERT_NE(p, nullptr);
    // the answer comes from a real timer: waited for, never slept on
    for (int i = 0; i < 1000 && domande.isEmpty(); ++i) {
        // Each round advances the program's loop and then handles real events for up to 10 ms.
        // With 1000 rounds the wait ends after about ten seconds if no message comes, and the size
        // check below then fails.
        loop.advance(20);
        (void)QTest::qWaitFor([this] { return !domande.isEmpty(); }, 10);
    }
    const QStringList& messaggi = domande;
    ASSERT_EQ(messaggi.size(), 1);
    // Both cards are quoted in their stored spelling, which is what lets the fitter tell them
    // apart.
    EXPECT_TRUE(messaggi[0].contains(QString::fromUtf8("\u201CFiat / Punto / P2\u201D, \u201Cfiat / PUNTO / p2\u201D")))
        << messaggi[0].toStdString();
    // The list stays disabled, so no card can be chosen or ticked while two of them share a key.
    EXPECT_FALSE(p->cornice->ElencoEsi->isEnabled());
    EXPECT_TRUE(fs::exists(archivio)); // left as it was
}

TEST_F(PagineRegistrazione, ArchiveDeletesTheTickedCardsWithTheirFiles)
{
    const fs::path punto = registrazione("Fiat", "Punto", "P2.ACQ", "punto");
    const fs::path panda = registrazione("FIAT", "Panda", "P1.ACQ", "panda");
    ArchAcq* p = aproArchivio();
    ASSERT_NE(p, nullptr);
    // nothing ticked: the Delete key only says so
    rispondo(0);
    // The key is pressed inside the brand box, so this also shows that Delete reaches the page
    // from a text field.
    QTest::keyClick(p->cornice->Inf_Scheda[CampoMarca], Qt::Key_Delete);
    EXPECT_TRUE(fs::exists(punto));
    // The rows are sorted by brand and model, so row 1 is Fiat Punto, whose recording is the file
    // punto.
    p->cornice->ElencoEsi->item(1)->setCheckState(Qt::Checked);
    rispondo(1); // No
    p->Cancella->click();
    EXPECT_TRUE(fs::exists(punto));
    // Both answers are queued at once because the click does not return until the question and the
    // closing message have been dealt with.
    rispondo({0, 0}); // Yes, then the "deleted" message once the delete is over
    p->Cancella->click();
    EXPECT_FALSE(fs::exists(punto));
    // Two steps up from P2.ACQ is the folder Fiat. The Panda recording is in FIAT, a separate
    // folder on a case-sensitive disk, which is why it can stay while this one goes.
    EXPECT_FALSE(fs::exists(punto.parent_path().parent_path())) << "the emptied brand folder goes";
    EXPECT_TRUE(fs::exists(panda));
    EXPECT_EQ(righe(p->cornice), QStringList({"FIAT Panda", "FORD Puma"}));
    EXPECT_TRUE(p->isEnabled()) << "the page takes input again once the delete is over";
    EXPECT_TRUE(p->BarraCancellazione->isHidden());
}

// One ticked card is asked about in the singular, never "the 1 ticked cards".
TEST_F(PagineRegistrazione, OneTickedCardIsAskedAboutInTheSingular)
{
    const fs::path panda = registrazione("FIAT", "Panda", "P1.ACQ", "panda");
    ArchAcq* p = aproArchivio();
    ASSERT_NE(p, nullptr);
    p->cornice->ElencoEsi->item(0)->setCheckState(Qt::Checked);
    // Created before the click, because the click blocks inside the question. It presses Return on
    // it and keeps the text in testi for the checks that follow.
    InvioSullaDomanda invio;
    p->Cancella->click();
    ASSERT_EQ(invio.testi.size(), 1);
    EXPECT_TRUE(invio.testi[0].startsWith(LeggoTestoLingua("ArchAcq", "CANCELLO_SCHEDA"))) << invio.testi[0].toStdString();
    EXPECT_TRUE(invio.testi[0].contains("Panda")) << invio.testi[0].toStdString();
    // Return took the default answer, and the unchanged content shows that this default keeps the
    // recording.
    EXPECT_EQ(leggo(panda), "panda");
}

// Return on a question that deletes cards or recordings keeps them; the
// question names what would go.
TEST_F(PagineRegistrazione, ReturnOnEachDeletingQuestionKeepsTheCardsAndRecordings)
{
    const fs::path punto = registrazione("Fiat", "Punto", "P2.ACQ", "punto");
    const fs::path panda = registrazione("FIAT", "Panda", "P1.ACQ", "panda");
    const fs::path orfana = registrazione("Opel", "Astra", "O1.ACQ", "orphan");
    // One way of reaching a deleting question: premo drives the page up to it and closes the page,
    // and nominati holds the pieces of text the question has to contain.
    struct Caso {
        const char* nome;
        std::function<void()> premo;
        QStringList nominati;
    };
    const Caso casi[] = {
        {"delete the ticked cards",
         [&] {
             ArchAcq* p = aproArchivio();
             ASSERT_NE(p, nullptr);
             p->cornice->ElencoEsi->item(0)->setCheckState(Qt::Checked);
             p->cornice->ElencoEsi->item(1)->setCheckState(Qt::Checked);
             p->Cancella->click();
             // The page is closed so that the next case starts from the same place. The question
             // was answered with its default, so nothing was deleted before this point.
             p->Esci->click();
         },
         {"2", "Panda", "Punto"}},
        {"replace a card and its recording",
         [&] {
             Memorf* p = aproMemorf();
             ASSERT_NE(p, nullptr);
             for (auto [i, t] : {std::pair{CampoMarca, "FIAT"}, {CampoModello, "Panda"}, {CampoFile, "P1"}})
             {
                 // Typing adds to what a box already holds, so each box is emptied first.
                 p->cornice->Inf_Scheda[std::size_t(i)]->clear();
                 QTest::keyClicks(p->cornice->Inf_Scheda[std::size_t(i)], t);
             }
             p->Memorizza->click();
             p->Esci->click();
         },
         {"FIAT / Panda / P1"}},
        {"delete a recording without a card",
         [&] {
             Memorf* p = aproMemorf();
             ASSERT_NE(p, nullptr);
             // The identifier is typed as o1 while the file is O1.ACQ: the page has to upper-case
             // it to notice the recording in the way.
             for (auto [i, t] : {std::pair{CampoMarca, "Opel"}, {CampoModello, "Astra"}, {CampoFile, "o1"}})
             {
                 p->cornice->Inf_Scheda[std::size_t(i)]->clear();
                 QTest::keyClicks(p->cornice->Inf_Scheda[std::size_t(i)], t);
             }
             p->Memorizza->click();
             p->Esci->click();
         },
         {QString::fromStdString(orfana.string())}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        {
            InvioSullaDomanda invio;
            c.premo();
            // An ASSERT that fails inside premo leaves the lambda and not the test, so the failure
            // is picked up here.
            if (HasFatalFailure())
                return;
            ASSERT_EQ(invio.testi.size(), 1) << "nothing went, nothing more was said";
            for (const QString& n : c.nominati)
                EXPECT_TRUE(invio.testi[0].contains(n)) << invio.testi[0].toStdString() << " lacks " << n.toStdString();
        }
        EXPECT_EQ(leggo(punto), "punto");
        EXPECT_EQ(leggo(panda), "panda");
        EXPECT_EQ(leggo(orfana), "orphan");
        // Opened just for the lookup and closed again, so the page of the next case finds the
        // archive as SetUp left it.
        ASSERT_TRUE(AproSchede());
        EXPECT_TRUE(CercoScheda("FIAT", "Panda", "P1"));
        EXPECT_TRUE(CercoScheda("Fiat", "Punto", "P2"));
        ChiudoSchede();
    }
}

// With no card listed, Delete says there is nothing to delete, not to tick one.
TEST_F(PagineRegistrazione, ArchiveWithNoCardListedSaysThereIsNothingToDelete)
{
    ArchAcq* p = aproArchivio();
    ASSERT_NE(p, nullptr);
    QTest::keyClicks(p->cornice->Inf_Scheda[CampoMarca], "ZZZ");
    ASSERT_EQ(p->cornice->ElencoEsi->count(), 0);
    rispondo(0);
    p->Cancella->click();
    // The whole list is compared, so this also proves that no second message followed.
    EXPECT_EQ(domande, QStringList{LeggoTestoLingua("ArchAcq", "NESSUNA_SCHEDA")});
}

TEST_F(PagineRegistrazione, ArchiveExportsThroughThePickerAndRefusesItsOwnFolder)
{
    // The carriage return is there to show that the export copies bytes and does not convert line
    // endings.
    const fs::path panda = registrazione("FIAT", "Panda", "P1.ACQ", "panda\r\n");
    ArchAcq* p = aproArchivio();
    ASSERT_NE(p, nullptr);
    p->cornice->ElencoEsi->item(0)->setCheckState(Qt::Checked);
    // into a model folder of the archive: refused, the recording intact
    ScelgoCartella(QString::fromStdString(panda.parent_path().string()));
    // F1 starts the same export as the Esporta button used further down.
    QTest::keyClick(p, Qt::Key_F1);
    EXPECT_EQ(p->Segnalazione->text(), LeggoTestoLingua("EsportaFile", "SEGNALAZIONE.4"));
    EXPECT_EQ(leggo(panda), "panda\r\n");
    // to a folder outside it
    const fs::path fuori = fs::path(dati.path().toStdString()) / "usb";
    fs::create_directories(fuori);
    QString offerta;
    ScelgoCartella(QString::fromStdString(fuori.string()), &offerta);
    p->Esporta->click();
    EXPECT_EQ(p->Segnalazione->text(), LeggoTestoLingua("EsportaFile", "SEGNALAZIONE.0"));
    EXPECT_EQ(leggo(fuori / "P1.ACQ"), "panda\r\n");
    EXPECT_TRUE(p->isEnabled());
    // the next export starts from that folder; a cancel leaves everything
    ScelgoCartella(QString(), &offerta);
    p->Esporta->click();
    // The picker started from the folder of the last successful export, not from the archive
    // folder refused before it.
    EXPECT_EQ(offerta, QString::fromStdString(fuori.string()));
    EXPECT_TRUE(PercorsoEsportazione.isEmpty());
    // a disk that cannot take the copy: the earlier one stays and the cause is told
    ASSERT_TRUE(writeFileWhole(fuori / "P1.ACQ", "earlier"));
    ScelgoCartella(QString::fromStdString(fuori.string()));
    {
        // The recording "panda\r\n" is 7 bytes and the limit is 6, so the copy fails on its last
        // byte. The block keeps the limit to this one export.
        FileSizeLimit disco{6};
        p->Esporta->click();
    }
    const QString pieno = LeggoTestoLingua("ERRORI_GENERICI", "ERRORE.61");
    // Without this check a missing language text would equal an empty notice and the comparison
    // below would prove nothing.
    ASSERT_FALSE(pieno.isEmpty());
    EXPECT_EQ(p->Segnalazione->text(), pieno);
    EXPECT_EQ(leggo(fuori / "P1.ACQ"), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator(fuori), fs::directory_iterator()), 1) << "no temporary left";
    EXPECT_TRUE(p->isEnabled());
}

TEST_F(PagineRegistrazione, StoreFilesTheCardAndChoosesTheNextRecordingFile)
{
    Memorf* p = aproMemorf();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CodicePagina, 6);
    auto& box = p->cornice->Inf_Scheda;
    QTest::keyClicks(box[CampoMarca], "Fiat/.");
    // The brand becomes a folder name, so the slash and the full stop are dropped as they are
    // typed. Box 7 is free text and keeps its slash, comma and stop.
    EXPECT_EQ(box[CampoMarca]->text(), "Fiat") << "no separators or full stops in a folder name";
    QTest::keyClicks(box[CampoModello], "Stilo");
    EXPECT_TRUE(righe(p->cornice).isEmpty());
    QTest::keyClicks(box[7], "A/C, 1.6");
    EXPECT_EQ(box[7]->text(), "A/C, 1.6");
    // Cleared so that the comparison below sees the messages of this click alone.
    domande.clear();
    rispondo(0);
    p->Memorizza->click(); // no identifier: told which box is empty
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::Memorf));
    // Label 8 belongs to the identifier, the one required box still empty at this point.
    EXPECT_EQ(domande, QStringList{LeggoTestoLingua("Memorf", "CAMPO_VUOTO").arg(LeggoTestoLingua("Memorf", "LABSCHEDA.8"))});
    QTest::keyClicks(box[CampoFile], "ab12cd");
    p->Memorizza->click();
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::Memorf));
    EXPECT_EQ(CodicePagina, 1);
    // The identifier typed as ab12cd is filed upper-cased, while the brand and model folders keep
    // the spelling typed.
    const fs::path atteso = CartellaDatiArchivio() / "Fiat" / "Stilo" / "AB12CD.ACQ";
    EXPECT_EQ(fileMemor(), QString::fromStdString(atteso.string()));
    EXPECT_EQ(PercorsoRegistrazione, QString::fromStdString(atteso.string()));
    EXPECT_TRUE(fs::is_directory(atteso.parent_path()));
    ASSERT_TRUE(AproSchede());
    EXPECT_EQ((*CercoScheda("FIAT", "stilo", "AB12CD"))[7], "A/C, 1.6");
    ChiudoSchede();

    // the same key again: asked first; No keeps the recording
    std::ofstream(atteso) << "recorded";
    // The first page has closed, so p is fetched anew. box refers into that first page and is not
    // used from here on.
    p = aproMemorf();
    // the window has the keys since the notice: the identifier box may hold a proposal
    for (auto [i, t] : {std::pair{CampoMarca, "fiat"}, {CampoModello, "STILO"}, {CampoFile, "AB12CD"}}) {
        p->cornice->Inf_Scheda[std::size_t(i)]->clear();
        QTest::keyClicks(p->cornice->Inf_Scheda[std::size_t(i)], t);
    }
    // After No the page stays open with the focus on the identifier, the box the user has to
    // change to avoid the clash.
    rispondo(1);
    p->Memorizza->click();
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::Memorf));
    EXPECT_EQ(leggo(atteso), "recorded");
    EXPECT_EQ(p->window()->focusWidget(), p->cornice->Inf_Scheda[CampoFile]);
    rispondo(0);
    p->Memorizza->click();
    EXPECT_FALSE(fs::exists(atteso)) << "Yes replaces the card and its recording";
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::Memorf));
}

TEST_F(PagineRegistrazione, StoreAsksBeforeDeletingARecordingWithoutCard)
{
    const fs::path orfana = registrazione("Opel", "Astra", "O1.ACQ", "orphan");
    Memorf* p = aproMemorf();
    ASSERT_NE(p, nullptr);
    for (auto [i, t] : {std::pair{CampoMarca, "Opel"}, {CampoModello, "Astra"}, {CampoFile, "o1"}})
        QTest::keyClicks(p->cornice->Inf_Scheda[std::size_t(i)], t);
    // No leaves the orphan on disk, and the recording file setting is not written either.
    rispondo(1);
    p->Memorizza->click();
    EXPECT_EQ(leggo(orfana), "orphan");
    EXPECT_EQ(fileMemor(), "<none>");
    QTest::keyClick(p, Qt::Key_Escape);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::Memorf));
    EXPECT_EQ(fileMemor(), "<none>") << "Esc leaves the recording file as it was";
}

TEST_F(PagineRegistrazione, SettingsListTheChannelsAndSavingForgetsTheFile)
{
    ImpostoListaPaginaVivo(false);
    ASSERT_TRUE(ScrivoProfilo(FileImpostazioni(), "MEMORIZZAZIONE", "FileMemor",
                              QString::fromStdString((CartellaProgramma / "X.ACQ").string())));
    VisualizzoFileRegistrazione();
    // Checked beforehand, since the test ends by expecting this path to be empty.
    ASSERT_FALSE(PercorsoRegistrazione.isEmpty());
    CodicePagina = 1;
    const bool rvm = FlagEdizione.RVM;
    // Set before the page is shown, because the option's visibility depends on it. The flag is
    // global, so its earlier value is put back at the end.
    FlagEdizione.RVM = false;
    auto* p = qobject_cast<ImpReg*>(RegistroPagine::istanza().mostro(Pagina::ImpReg));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CodicePagina, 16);
    for (int r = 0; r < ImpReg::Righe; ++r) {
        ASSERT_EQ(p->Elenco[std::size_t(r)]->count(), 1) << "23 channels fill both columns: " << r;
        const int id = p->Elenco[std::size_t(r)]->currentData().toInt();
        EXPECT_TRUE(id != can::ABILSENS && id != can::TIPO_IMP && id != IdConteggioErrori && id != IdTempoCentralina);
        EXPECT_TRUE(p->Memorizzato[std::size_t(r)]->isChecked());
        EXPECT_FALSE(p->Memorizzato[std::size_t(r)]->isEnabled());
    }
    EXPECT_FALSE(p->DisMem->isVisibleTo(p)) << "the option is the RVM edition's";
    // Escape with Shift held does not close the page.
    QTest::keyClick(p, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::ImpReg));
    p->Salva->click();
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::ImpReg));
    EXPECT_EQ(CodicePagina, 1);
    EXPECT_EQ(fileMemor(), "");
    EXPECT_TRUE(PercorsoRegistrazione.isEmpty());
    EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "CANALI_A0", QString("Mem%1").arg(can::GIRI), "x"), "1");
    EXPECT_FALSE(EscludoPrecedenti);

    // the RVM edition offers the option that drops the samples before a start
    FlagEdizione.RVM = true;
    p = qobject_cast<ImpReg*>(RegistroPagine::istanza().mostro(Pagina::ImpReg));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->DisMem->isVisibleTo(p));
    p->DisMem->setChecked(true);
    p->Salva->click();
    // Put back before the last check, so that a failure there cannot leave the edition changed for
    // later tests.
    FlagEdizione.RVM = rvm;
    EXPECT_TRUE(EscludoPrecedenti);
}

} // namespace
} // namespace gasecu::test
