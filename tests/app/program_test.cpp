// The whole program from start-up to a live link with the simulated ECU.
#include "program_fixture.h"
#include "home/home_page.h"
#include "shell/menu_state.h"
#include "shell/language.h"
#include "shell/look.h"

#include "link/link_settings.h"
#include "platform/data_folder.h"
#include "platform/files.h"
#include "shell/settings.h"
#include "tests/support/message_answers.h"

#include <QFile>
#include <map>

using namespace gasecu;
using gasecu::test::Programma;
using gasecu::test::RisposteMessaggi;

TEST_F(Programma, DallAvvioAlCollegamentoConLaCentralina)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;

    // The tuning function starts the link.
    QTest::keyClick(home, Qt::Key_F2);
    ASSERT_TRUE(loop.runUntil([] { return CollegamentoAttivo(); }, 5000));
    loop.advance(1000);
    ASSERT_GE(ecu->requests.size(), 5u);
    EXPECT_EQ(ecu->requests[0], (Bytes{0x81}));
    EXPECT_EQ(ecu->requests[1], (Bytes{0x3E}));
    EXPECT_EQ(ecu->requests[2], (Bytes{0x1A, 0x80}));
    EXPECT_EQ(ecu->requests[3], (Bytes{0x10, 0x86, 0x03}));
    // polling goes on at the working rate after the session
    EXPECT_EQ(ecu->requests.back(), (Bytes{0x3E}));
    EXPECT_EQ(line.wire().back().baud, 38400);
    EXPECT_TRUE(finestra->testoStato(FinestraPrincipale::Campo::Segnalazione1).contains("41260001"));
    // the link colours the connection text blue and gives the page back
    EXPECT_EQ(finestra->findChild<QLabel*>("Segnalazione")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(home->isEnabled());
    // the parameter decoders see the identified ECU
    EXPECT_EQ(ConfigurazioneCentralina.TipoCentralina, "QKS");
    EXPECT_EQ(IdentificazioneCentralina.CodiceCentralina.left(8), "41260001");
}

// The home page is drawn before start-up sets the menu's flags: the first
// menu the fitter sees already shows them (each function button's picture,
// caption colour and keys, each option shown), as a later redraw would.
TEST_F(Programma, IlPrimoMenuDellaPaginaInizialeMostraIFlagDelMenu)
{
    StatoMenu = {}; // as in a program just started
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    auto disegno = [this] {
        std::vector<std::string> d;
        auto aggiungo = [&](const QString& immagine, const QString& etichetta) {
            auto* i = home->findChild<ImmagineMenu*>(immagine);
            auto* l = home->findChild<QLabel*>(etichetta);
            if (!i || !l) {
                ADD_FAILURE() << "no " << immagine.toStdString() << " or " << etichetta.toStdString();
                return;
            }
            d.push_back(QStringLiteral("%1: %2 %3 %4 %5 %6")
                            .arg(immagine, i->immagine(), l->text(), l->palette().color(QPalette::WindowText).name())
                            .arg(i->isEnabled())
                            .arg(l->isVisible())
                            .toStdString());
        };
        for (int f = 0; f < 4; ++f)
            aggiungo(QStringLiteral("Funzione_%1").arg(f), QStringLiteral("LabFunzione_%1").arg(f));
        for (int o = 0; o < 14; ++o)
            aggiungo(QStringLiteral("Opzioni_%1").arg(o), QStringLiteral("LabOpzioni_%1").arg(o));
        return d;
    };
    const std::vector<std::string> primo = disegno();
    RidisegnoMenuHome();
    EXPECT_EQ(primo, disegno());
}

TEST_F(Programma, UnaCentralinaDiUnAltroMarchioChiudeLaPaginaSenzaSessione)
{
    sim::EcuModel m = modello("QKS");
    m.tester = "QU STD3.06";
    avvio(m);
    if (HasFatalFailure())
        return;
    QTest::keyClick(home, Qt::Key_F2);
    // a page of its own is open when the ECU answers
    RegistroPagine::istanza().mostro(Pagina::Par5Baud);
    CodicePagina = 5;
    ASSERT_TRUE(loop.runUntil([this] { return ecu->requests.size() >= 3; }, 5000));
    loop.advance(3000);

    for (const Bytes& r : ecu->requests)
        EXPECT_NE(r.front(), 0x10) << "no session for a refused ECU";
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
}

TEST_F(Programma, UnAvvioTieneLeLettereDiUnFileDiImpostazioniDallaCodificaMista)
{
    // UTF-8 with one stray Windows-1252 byte, as an editor on another system may leave it.
    const std::filesystem::path cartella = std::filesystem::path(dati.path().toStdString()) / "gasecu";
    std::filesystem::create_directories(cartella);
    const QByteArray prima = "[DITTA]\r\nNome=Societ\xC3\xA0\r\nNota=\x96\r\n[ULTIMI_PERCORSI]\r\nSALVAONLINE=/old\r\n";
    {
        QFile f(QString::fromStdString((cartella / "CORVANEQKD.INI").string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(prima);
    }
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    QFile f(QString::fromStdString((cartella / "CORVANEQKD.INI").string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray dopo = f.readAll();
    EXPECT_TRUE(dopo.startsWith("[DITTA]\r\nNome=Societ\xC3\xA0\r\nNota=\x96\r\n[ULTIMI_PERCORSI]\r\nSALVAONLINE=\r\n"))
        << dopo.left(120).toStdString();
}

TEST_F(Programma, UnPrimoAvvioScriveOgniFileUnaVoltaSola)
{
    std::map<std::filesystem::path, int> scritture;
    setFileWriteWatcher([&](const std::filesystem::path& f) { ++scritture[f]; });
    avvio(modello("QKS"));
    loop.advance(2000); // the home page settles, the link starts trying
    setFileWriteWatcher({});
    if (HasFatalFailure())
        return;
    for (const auto& [file, volte] : scritture)
        EXPECT_EQ(volte, 1) << file;
    EXPECT_EQ(scritture.count(FileImpostazioni()), 1u);
    EXPECT_EQ(scritture.count(FileCollegamento()), 1u);
}

// A first start copies what it reads before its window (texts, brand marks)
// and leaves the pictures, databases, maps and programs for once the window is
// drawn: the window shows the shipped pictures meanwhile, and every copy is
// there afterwards.
TEST_F(Programma, UnPrimoAvvioCopiaIDatiNonLettiDopoLaFinestra)
{
    std::function<void()> rimasto;
    dopoPrimoDisegno = [&](std::function<void()> lavoro) { rimasto = std::move(lavoro); };
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    const std::filesystem::path cartella = std::filesystem::path(dati.path().toStdString()) / "gasecu";
    const std::filesystem::path spedita = GASECU_SHARE_DIR;
    EXPECT_TRUE(std::filesystem::exists(cartella / "ENGLISH.LFG"));
    EXPECT_TRUE(std::filesystem::exists(cartella / "MARK"));
    EXPECT_FALSE(std::filesystem::exists(cartella / "pictures"));
    EXPECT_FALSE(std::filesystem::exists(cartella / "SENSORI"));
    EXPECT_EQ(FileSfondoEdizione().parent_path(), spedita / "pictures");
    ASSERT_TRUE(rimasto);
    rimasto();
    EXPECT_EQ(FileSfondoEdizione().parent_path(), cartella / "pictures");
    for (const auto& e : std::filesystem::recursive_directory_iterator(spedita)) {
        if (!e.is_regular_file())
            continue;
        const auto relativo = std::filesystem::relative(e.path(), spedita);
        if (relativo == ShippedHistoryName) // the hashes stay with the shipped data
            EXPECT_FALSE(std::filesystem::exists(cartella / relativo));
        else
            EXPECT_TRUE(std::filesystem::exists(cartella / relativo)) << relativo;
    }
}

TEST_F(Programma, UnFileDiImpostazioniDanneggiatoTieneLeChiaviLeggibiliEDiceDoveStaLaCopia)
{
    const std::filesystem::path cartella = std::filesystem::path(dati.path().toStdString()) / "gasecu";
    std::filesystem::create_directories(cartella);
    const QByteArray danneggiato("[SERIALE]\r\nPORTA=/dev/ttyUSB0\r\n[GRAFICI]\r\nNGrafici=3\x00\x00\r\nCanaleP1=4\r\n", 68);
    {
        QFile f(QString::fromStdString((cartella / "CORVANEQKD.INI").string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(danneggiato);
    }
    RisposteMessaggi risposte;
    risposte.rispondo(0);
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    const auto copia = cartella / "CORVANEQKD.INI.BAD";
    ASSERT_EQ(risposte.domande.size(), 1);
    EXPECT_TRUE(risposte.domande[0].endsWith(QString::fromStdString(copia.string()))) << risposte.domande[0].toStdString();
    QFile c(QString::fromStdString(copia.string()));
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), danneggiato);
    EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "SERIALE", "PORTA", "missing"), "/dev/ttyUSB0");
    EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "GRAFICI", "CanaleP1", "missing"), "4");
    EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "GRAFICI", "NGrafici", "missing"), "missing");
}

// The exit question holds the keys on No, however the fitter asks it (Escape
// on the home page, Return on Exit, Exit's letter with Alt): Return there
// keeps the program running, the home page shown with the keys where they were.
TEST_F(Programma, InvioSullaDomandaDiUscitaNonChiudeIlProgramma)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    QApplication::setActiveWindow(finestra.get());
    auto* uscita = home->findChild<QWidget*>(QStringLiteral("Uscita"));
    auto* programmazione = home->findChild<QWidget*>(QStringLiteral("Funzione_0"));
    auto* etichetta = home->findChild<QLabel*>(QStringLiteral("LabUscita"));
    ASSERT_TRUE(uscita && programmazione && etichetta);
    const QString lettera = etichetta->property("Tag").toString();
    ASSERT_EQ(lettera.size(), 1);
    const Qt::Key accelera = Qt::Key(Qt::Key_A + (lettera.at(0).toUpper().unicode() - u'A'));
    struct Caso {
        const char* nome;
        QWidget* dove; // the control with the keys (none: as they stand)
        Qt::Key tasto;
        Qt::KeyboardModifiers modificatori;
    };
    for (const Caso& c : {Caso{"Escape", programmazione, Qt::Key_Escape, Qt::NoModifier},
                          Caso{"Return on Exit", uscita, Qt::Key_Return, Qt::NoModifier},
                          Caso{"Exit's letter", nullptr, accelera, Qt::AltModifier}}) {
        SCOPED_TRACE(c.nome);
        if (c.dove)
            c.dove->setFocus(Qt::TabFocusReason);
        QWidget* prima = home->window()->focusWidget();
        ASSERT_TRUE(prima && prima != home && home->isAncestorOf(prima));
        {
            gasecu::test::InvioSullaDomanda invio;
            QTest::keyClick(prima, c.tasto, c.modificatori);
            EXPECT_EQ(invio.testi, QStringList{LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_50"))});
        }
        EXPECT_TRUE(finestra->isVisible()) << "Return on the exit question ends the program";
        ASSERT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
        EXPECT_EQ(RegistroPagine::istanza().pagina(Pagina::SeqFasato), home);
        EXPECT_EQ(home->window()->focusWidget(), prima)
            << "the keys go back to " << prima->objectName().toStdString() << ", not to "
            << (home->window()->focusWidget() ? home->window()->focusWidget()->objectName().toStdString() : "nothing");
    }
}
