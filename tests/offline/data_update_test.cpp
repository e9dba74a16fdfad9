// The data update page AggModel in the whole program: the checks of the
// chosen folder and the copy of the data sets into the program folder.
#include "offline_fixture.h"

#include "pages/offline/data_update.h"
#include "pages/offline/data_update_page.h"
#include "pages/offline/offline_files.h"
#include "platform/file_set.h"
#include "platform/leftovers.h"
#include "shell/editions.h"
#include "../platform/temp_folder.h"
#include "../support/interruptions.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <map>

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

class AggiornamentoDalMenu : public ProgrammaOffline {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cartella.isValid());
        pagina = apro<AggModel>(Pagina::AggModel);
        ASSERT_NE(pagina, nullptr);
        installato = leggo(programma() / "SENSORI" / "SENSORIQKD.MDB");
        ASSERT_GT(installato.size(), 1000) << "the sample database is installed";
    }
    void TearDown() override
    {
        ImpostoLetturaDisco({});
        ProgrammaOffline::TearDown();
    }
    fs::path sorgente() const { return fs::path(cartella.path().toStdString()); }
    // An update of this edition: product list, a language file, a database,
    // a software file, user maps with their raw copies and a text file, an
    // empty folder and a logo.
    void preparo()
    {
        scrivo(sorgente() / "PRODOTTI_QKD.INI", "[RX427002]\r\nSTANDARD=QKS.S19\r\n");
        scrivo(sorgente() / "PROVA.LFG", "[X]\r\nK=v\r\n");
        scrivo(sorgente() / "SENSORI" / "SENSORIQKD.MDB", installato);
        scrivo(sorgente() / "SOFTWARE" / "QKS.S19", "514B53303156313041424300\r\n");
        scrivo(sorgente() / "USER_MAPS" / "LPG" / "A" / "B" / "C" / "m.FFG", "S0 map\r\n");
        scrivo(sorgente() / "USER_MAPS" / "LPG" / "A" / "B" / "C" / "m.MFG", "raw\r\n");
        scrivo(sorgente() / "USER_MAPS" / "LPG" / "A" / "nota.txt", "note\r\n");
        ASSERT_TRUE(createFolders(sorgente() / "USER_MAPS" / "CNG" / "VUOTA"));
        scrivo(sorgente() / "MARK" / "A.BMP", "BM");
    }
    QString aggiorno(const fs::path& da)
    {
        pagina->scelgoCartella(da);
        // by keys, as the fitter does
        pagina->Aggiorna->setFocus();
        QTest::keyClick(pagina->Aggiorna, Qt::Key_Return);
        return pagina->Segnalazione->text();
    }
    static QString testo(const char* chiave) { return LeggoTestoLingua("AggModel", chiave); }
    // The outcome of a run that copied, with the number of files it put in place.
    static QString conAggiornati(QString esito, int file)
    {
        return esito + " " + testo("FILE_AGGIORNATI").replace("xx", QString::number(file));
    }

    QTemporaryDir cartella;
    AggModel* pagina = nullptr;
    QByteArray installato;
};

TEST_F(AggiornamentoDalMenu, CopiaOgniInsiemeDiDatiDellEdizione)
{
    preparo();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(aggiorno(sorgente()), conAggiornati(testo("SEGNALAZIONE.3"), 6));
    EXPECT_EQ(leggo(programma() / "PRODOTTI_QKD.INI"), leggo(sorgente() / "PRODOTTI_QKD.INI"));
    EXPECT_EQ(leggo(programma() / "PROVA.LFG"), "[X]\r\nK=v\r\n");
    EXPECT_EQ(leggo(programma() / "SOFTWARE" / "QKS.S19"), leggo(sorgente() / "SOFTWARE" / "QKS.S19"));
    EXPECT_EQ(leggo(programma() / "USER_MAPS" / "LPG" / "A" / "B" / "C" / "m.FFG"), "S0 map\r\n");
    EXPECT_FALSE(fs::exists(programma() / "USER_MAPS" / "LPG" / "A" / "B" / "C" / "m.MFG"))
        << "raw copies belong to the RVM edition only";
    EXPECT_FALSE(fs::exists(programma() / "USER_MAPS" / "LPG" / "A" / "nota.txt"));
    EXPECT_TRUE(fs::is_directory(programma() / "USER_MAPS" / "CNG" / "VUOTA"));
    EXPECT_EQ(leggo(programma() / "MARK" / "A.BMP"), "BM");
    EXPECT_TRUE(pagina->Aggiorna->isEnabled());
    EXPECT_TRUE(pagina->Esci->isEnabled());
    EXPECT_EQ(pagina->window()->focusWidget(), pagina->Aggiorna) << "the keys come back to the button used";
    for (const char* lavoro : {"ELENCOFILE.TXT", "ELENCO_OR.TXT", "ELENCO_DEST.TXT", "ELENCO_D.TXT", "NOMEFILE.TXT"})
        EXPECT_FALSE(fs::exists(programma() / lavoro)) << lavoro;
}

TEST_F(AggiornamentoDalMenu, NonSegueICollegamentiESostituisceIFileDiSolaLettura)
{
    preparo();
    if (HasFatalFailure())
        return;
    // A link to a folder outside the update, and a map that is a link.
    QTemporaryDir fuori;
    const fs::path altrove(fuori.path().toStdString());
    scrivo(altrove / "segreto.FFG", "outside");
    fs::create_directory_symlink(altrove, sorgente() / "USER_MAPS" / "LPG" / "LINK");
    fs::create_symlink(altrove / "segreto.FFG", sorgente() / "USER_MAPS" / "LPG" / "A" / "B" / "C" / "l.FFG");
    scrivo(programma() / "PROVA.LFG", "old");
    fs::last_write_time(programma() / "PROVA.LFG", fs::last_write_time(sorgente() / "PROVA.LFG"));
    fs::permissions(programma() / "PROVA.LFG", fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(aggiorno(sorgente()), conAggiornati(testo("SEGNALAZIONE.3"), 6));
    EXPECT_FALSE(fs::exists(programma() / "USER_MAPS" / "LPG" / "LINK"));
    EXPECT_FALSE(fs::exists(programma() / "USER_MAPS" / "LPG" / "A" / "B" / "C" / "l.FFG"));
    EXPECT_EQ(leggo(programma() / "PROVA.LFG"), "[X]\r\nK=v\r\n") << "equal times do not ask";
    EXPECT_NE(fs::status(programma() / "PROVA.LFG").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(AggiornamentoDalMenu, UnFilePiuRecenteInstallatoSiSostituisceSoloSeLUtenteVuole)
{
    preparo();
    if (HasFatalFailure())
        return;
    scrivo(programma() / "PROVA.LFG", "mine\r\n");
    scrivo(programma() / "SOFTWARE" / "QKS.S19", "mine\r\n");
    const auto poi = fs::last_write_time(sorgente() / "PROVA.LFG") + std::chrono::hours(1);
    fs::last_write_time(programma() / "PROVA.LFG", poi);
    fs::last_write_time(programma() / "SOFTWARE" / "QKS.S19", poi);
    {
        // No keeps the language file and goes on; the newer database is replaced without a question.
        Risposte r;
        r.aggiungo(1);
        r.aggiungo(0);
        // While the run waits for the answer the page cannot be left.
        r.alMessaggio = [this] {
            EXPECT_FALSE(pagina->Esci->isEnabled());
            EXPECT_FALSE(pagina->Aggiorna->isEnabled());
            QTest::keyClick(pagina, Qt::Key_Escape);
            pagina->close();
            EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::AggModel));
        };
        EXPECT_EQ(aggiorno(sorgente()), conAggiornati(testo("SEGNALAZIONE.3"), 5));
        ASSERT_EQ(r.mostrati.size(), 2);
        // each question names its file
        EXPECT_TRUE(r.mostrati[0].contains("PROVA.LFG")) << r.mostrati[0].toStdString();
        EXPECT_TRUE(r.mostrati[1].contains("QKS.S19")) << r.mostrati[1].toStdString();
    }
    EXPECT_EQ(leggo(programma() / "PROVA.LFG"), "mine\r\n");
    EXPECT_EQ(leggo(programma() / "SOFTWARE" / "QKS.S19"), leggo(sorgente() / "SOFTWARE" / "QKS.S19"));

    // Cancel ends the run and installs nothing of it, not even the data
    // sets chosen before the question.
    fs::remove_all(programma() / "USER_MAPS");
    fs::remove_all(programma() / "MARK");
    scrivo(programma() / "PRODOTTI_QKD.INI", "old\r\n");
    fs::last_write_time(programma() / "PRODOTTI_QKD.INI", poi - std::chrono::hours(3));
    fs::last_write_time(programma() / "PROVA.LFG", poi);
    Risposte r;
    r.aggiungo(2);
    EXPECT_EQ(aggiorno(sorgente()), conAggiornati(testo("SEGNALAZIONE.2"), 0));
    EXPECT_EQ(leggo(programma() / "PRODOTTI_QKD.INI"), "old\r\n");
    EXPECT_FALSE(fs::exists(programma() / "USER_MAPS"));
    EXPECT_TRUE(fs::is_empty(CartellaLavoro()));
}

// A Cancel in the middle of the map trees leaves no folder of them behind:
// the trees' folders are made with the set, and the set is dropped.
TEST_F(AggiornamentoDalMenu, UnAnnullaTraLeMappeNonLasciaCartelleVuote)
{
    preparo();
    if (HasFatalFailure())
        return;
    for (const char* marca : {"FIAT", "FORD", "OPEL"})
        for (const char* modello : {"M1", "M2"})
            scrivo(sorgente() / "USER_MAPS" / "LPG" / marca / modello / "x.FFG", "S0 map\r\n");
    // the last tree's map is newer installed: its question comes after every folder of the first trees
    scrivo(programma() / "START_MAPS" / "s.FFG", "mine\r\n");
    scrivo(sorgente() / "START_MAPS" / "s.FFG", "S0 start\r\n");
    fs::last_write_time(programma() / "START_MAPS" / "s.FFG",
                        fs::last_write_time(sorgente() / "START_MAPS" / "s.FFG") + std::chrono::hours(1));
    fs::remove_all(programma() / "USER_MAPS");
    Risposte r;
    r.aggiungo(2);
    EXPECT_EQ(aggiorno(sorgente()), conAggiornati(testo("SEGNALAZIONE.2"), 0));
    ASSERT_EQ(r.mostrati.size(), 1);
    EXPECT_TRUE(r.mostrati[0].contains("s.FFG")) << r.mostrati[0].toStdString();
    EXPECT_FALSE(fs::exists(programma() / "USER_MAPS")) << "folders of the cancelled update were made";
    EXPECT_FALSE(fs::exists(programma() / "PROVA.LFG"));
    EXPECT_EQ(leggo(programma() / "START_MAPS" / "s.FFG"), "mine\r\n");
    EXPECT_TRUE(fs::is_empty(CartellaLavoro()));
}

// A file the disk cannot take stops the update: nothing of it is installed,
// none is counted, and the message names the file and the cause in the
// fitter's words.
TEST_F(AggiornamentoDalMenu, UnDiscoPienoNominaIlFileELaCausaENonInstallaNulla)
{
    preparo();
    if (HasFatalFailure())
        return;
    QString esito;
    {
        FileSizeLimit disco{rlim_t(1024)}; // the small files fit, the database does not
        esito = aggiorno(sorgente());
    }
    const QString causa = LeggoTestoLingua("ERRORI_GENERICI", "ERRORE.61");
    ASSERT_FALSE(causa.isEmpty());
    EXPECT_EQ(esito, conAggiornati(testo("SEGNALAZIONE.11").replace("xx", "SENSORI/SENSORIQKD.MDB: " + causa), 0));
    EXPECT_EQ(leggo(programma() / "SENSORI" / "SENSORIQKD.MDB"), installato);
    EXPECT_FALSE(fs::exists(programma() / "PROVA.LFG"));
    EXPECT_FALSE(fs::exists(programma() / "USER_MAPS" / "LPG" / "A"));
    EXPECT_TRUE(fs::is_empty(CartellaLavoro()));
}

// Return on the question keeps the newer installed file, as No does.
TEST_F(AggiornamentoDalMenu, InvioSullaDomandaLasciaIlFilePiuRecente)
{
    preparo();
    if (HasFatalFailure())
        return;
    scrivo(programma() / "PROVA.LFG", "mine\r\n");
    fs::last_write_time(programma() / "PROVA.LFG", fs::last_write_time(sorgente() / "PROVA.LFG") + std::chrono::hours(1));
    {
        Risposte r;
        r.aggiungo(Risposte::Invio);
        aggiorno(sorgente());
        ASSERT_FALSE(r.mostrati.isEmpty());
        EXPECT_TRUE(r.mostrati[0].contains("PROVA.LFG")) << r.mostrati[0].toStdString();
    }
    EXPECT_EQ(leggo(programma() / "PROVA.LFG"), "mine\r\n");
}

TEST_F(AggiornamentoDalMenu, UnaCopiaCheFallisceLasciaIlDatabaseInstallato)
{
    preparo();
    if (HasFatalFailure())
        return;
    QByteArray nuovo = installato;
    nuovo.append(QByteArray(4096, '\0')); // another database of the same name
    scrivo(sorgente() / "SENSORI" / "SENSORIQKD.MDB", nuovo);
    // The disk fails while the database is read.
    ImpostoLetturaDisco([](const fs::path& f) -> std::optional<QByteArray> {
        if (f.filename() == "SENSORIQKD.MDB")
            return std::nullopt;
        return readFileWhole(f);
    });
    const QString esito = aggiorno(sorgente());
    EXPECT_TRUE(esito.startsWith(testo("SEGNALAZIONE.11").section("xx", 0, 0) + "SENSORI/SENSORIQKD.MDB: "))
        << esito.toStdString();
    EXPECT_TRUE(esito.endsWith(testo("FILE_AGGIORNATI").replace("xx", "0"))) << esito.toStdString();
    EXPECT_EQ(leggo(programma() / "SENSORI" / "SENSORIQKD.MDB"), installato);
    EXPECT_FALSE(fs::exists(programma() / "PROVA.LFG")) << "nothing of a stopped update is installed";
    EXPECT_FALSE(fs::exists(programma() / "SOFTWARE" / "QKS.S19"));
    for (const auto& e : fs::directory_iterator(programma() / "SENSORI"))
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << "no temporary file left: " << e.path();
}

TEST_F(AggiornamentoDalMenu, UnDatabaseDanneggiatoNonVieneInstallato)
{
    preparo();
    if (HasFatalFailure())
        return;
    QByteArray rotto = installato;
    rotto.truncate(rotto.size() / 2);
    rotto.replace(100, 64, QByteArray(64, '\x5A'));
    scrivo(sorgente() / "SENSORI" / "SENSORIQKD.MDB", rotto);
    EXPECT_EQ(aggiorno(sorgente()), conAggiornati(testo("SEGNALAZIONE.9").replace("xx", "SENSORI/SENSORIQKD.MDB"), 0));
    EXPECT_EQ(leggo(programma() / "SENSORI" / "SENSORIQKD.MDB"), installato);
}

// The update's copy alone, on folders of its own: the page (and the threads
// its folder view starts) is not there, so the copy can run in a forked child.
class AggiornamentoInterrotto : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cartella.isValid());
        ASSERT_TRUE(cartellaProgramma.isValid());
        primaCartella_ = CartellaProgramma;
        CartellaProgramma = fs::path(cartellaProgramma.path().toStdString());
        ImpostoNomiFileEdizione();
    }
    void TearDown() override { CartellaProgramma = primaCartella_; }
    fs::path sorgente() const { return fs::path(cartella.path().toStdString()); }
    static fs::path programma() { return CartellaProgramma; }
    static void scrivo(const fs::path& f, const QByteArray& dati)
    {
        ASSERT_TRUE(createFolders(f.parent_path()));
        ASSERT_TRUE(writeFileWhole(f, dati));
    }
    static QByteArray leggo(const fs::path& f) { return readFileWhole(f).value_or("<none>"); }

    QTemporaryDir cartella, cartellaProgramma;
    fs::path primaCartella_;
};

// An update stopped by kill -9 at every step and at random moments: after the
// next start the program folder holds every old file or every new one.
TEST_F(AggiornamentoInterrotto, UnAggiornamentoInterrottoNonMescolaVecchiENuovi)
{
    // a file of a folder, one of a subfolder, one of a tree
    const char* nomi[] = {"PROVA.LFG", "SOFTWARE/QKS.S19", "USER_MAPS/LPG/A/B/C/m.FFG"};
    for (const char* n : nomi)
        scrivo(sorgente() / n, QByteArray("new ") + n);
    auto installati = [&] {
        std::map<std::string, QByteArray> m;
        for (const char* n : nomi)
            m[n] = leggo(programma() / n);
        return m;
    };
    auto prepara = [&] {
        ClearWorkFolder(CartellaLavoro());
        for (const char* n : nomi) {
            fs::remove(programma() / n);
            scrivo(programma() / n, QByteArray("old ") + n);
            fs::last_write_time(programma() / n, fs::last_write_time(sorgente() / n) - std::chrono::hours(1));
        }
    };
    prepara();
    const auto vecchi = installati();
    std::map<std::string, QByteArray> nuovi;
    for (const char* n : nomi)
        nuovi[n] = leggo(sorgente() / n);
    struct SempreSi : VistaAggiornamento {
        void copiando(const QString&) override {}
        Risposta sostituiscoPiuRecente(const QString&) override { return Risposta::Si; }
    };
    auto aggiorna = [&] {
        SempreSi vista;
        AggiornamentoDati a(sorgente(), programma(), vista);
        if (a.eseguo() != "SEGNALAZIONE.3")
            ::_exit(3);
    };
    auto controlla = [&](const Interruzione& i) {
        FinishInterruptedSets(CartellaLavoro());
        ClearWorkFolder(CartellaLavoro());
        removeLeftovers(programma());
        const auto ora = installati();
        EXPECT_TRUE(ora == vecchi || ora == nuovi) << "old and new files mixed";
        if (i.finita) {
            EXPECT_EQ(ora, nuovi);
        }
    };
    Interruzioni prova(prepara, aggiorna, controlla);
    EXPECT_GE(prova.aOgniPasso(), 4);
    prova.aCaso(3);
}

TEST_F(AggiornamentoDalMenu, CartelleCheNonSonoUnAggiornamentoSonoRifiutate)
{
    EXPECT_EQ(aggiorno(programma()), testo("SEGNALAZIONE.0")) << "the program folder itself";
    EXPECT_EQ(aggiorno(programma().parent_path()), testo("SEGNALAZIONE.0")) << "a folder the program folder lies in";
    scrivo(sorgente() / "MARK" / "A.BMP", "BM");
    EXPECT_EQ(aggiorno(sorgente()), testo("SEGNALAZIONE.1")) << "logos alone are no data set";
    scrivo(sorgente() / "SENSORI" / "ALTRO.MDB", installato);
    EXPECT_EQ(aggiorno(sorgente()), testo("SEGNALAZIONE.1"));
    scrivo(sorgente() / "PROVA.LFG", "x");
    scrivo(sorgente() / "SENSORI" / "SENSORI.MDB", installato);
    EXPECT_EQ(aggiorno(sorgente()), testo("SEGNALAZIONE.7")) << "another product line's database";
    EXPECT_FALSE(fs::exists(programma() / "PROVA.LFG")) << "nothing copied";
    EXPECT_FALSE(fs::exists(programma() / "MARK" / "A.BMP"));
}

// The foreign data check, one folder a case.
struct CasoEstranei {
    const char* nome;
    std::vector<const char*> file;
    std::vector<const char*> cartelle;
    bool estranei;
};

class ControlloDatiEstranei : public ::testing::TestWithParam<CasoEstranei> {};

TEST_P(ControlloDatiEstranei, RiconosceIDatiDiAltriProdotti)
{
    const CasoEstranei& c = GetParam();
    ImpostoNomiFileEdizione(); // the default edition: maps folder VTR_MAPS
    QTemporaryDir d;
    const fs::path s(d.path().toStdString());
    for (const char* f : c.file) {
        ASSERT_TRUE(createFolders((s / f).parent_path()));
        ASSERT_TRUE(writeFileWhole(s / f, "x"));
    }
    for (const char* f : c.cartelle)
        ASSERT_TRUE(createFolders(s / f));
    EXPECT_EQ(ControlloInversione(s), std::optional<bool>(c.estranei));
}

INSTANTIATE_TEST_SUITE_P(
    Gruppi, ControlloDatiEstranei,
    ::testing::Values(
        CasoEstranei{"ProprioEdizione",
                     {"PRODOTTI_QKD.INI", "ENGLISH.LFG", "ENGLISH.DFG", "SENSORI/SENSORIQKD.MDB", "SENSORI.MDB"},
                     {"VTR_MAPS/LPG/A", "USER_MAPS", "START_MAPS", "MARK"},
                     false},
        CasoEstranei{"GruppoAElencoProdotti", {"prodotti_brisk.ini"}, {}, true},
        CasoEstranei{"GruppoAEstensione", {"TESTI.L62"}, {}, true},
        CasoEstranei{"GruppoBDatabase", {"sensori/SensoriDJX.mdb"}, {}, true},
        CasoEstranei{"GruppoCAvvio", {}, {"VTR_MAPS/LPG/START"}, true},
        CasoEstranei{"GruppoDAltraEdizioneVuota", {}, {"QU_MAPS/ALTRO"}, false},
        CasoEstranei{"GruppoDAltraEdizione", {}, {"kithlk_maps/CNG"}, true},
        CasoEstranei{"GruppoDUnFileBasta", {"OPV/LPG"}, {}, true},
        CasoEstranei{"GruppoE", {}, {"TORVA_MAPS"}, true}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(ControlloDatiEstranei, UnaCartellaCheNonSiPuoLeggereRifiutaLAggiornamento)
{
    EXPECT_EQ(ControlloInversione("/nonexistent/update"), std::nullopt);
}

} // namespace
} // namespace gasecu::test
