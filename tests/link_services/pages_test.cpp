#include "tests/support/widget_app.h"
#include "recovery_bench.h"

#include "pages/link/link_lost_page.h"
#include "link/link_settings.h"
#include "link/core/prova.h"
#include "pages/link/link_settings_page.h"
#include "platform/files.h"
#include "platform/ini_profile.h"
#include "shell/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <functional>
#include <QTest>
#include <fstream>

using namespace gasecu;
using namespace gasecu::test;

namespace {


QByteArray Leggo(const std::filesystem::path& f)
{
    QFile q(QString::fromStdString(f.string()));
    return q.open(QIODevice::ReadOnly) ? q.readAll() : QByteArray();
}

void ScrivoLingua(const std::filesystem::path& cartella, const QStringList& righe)
{
    std::ofstream f(cartella / "PROVA.LFG", std::ios::binary);
    f << "[OutAgganci]\r\n";
    for (const QString& r : righe)
        f << r.toStdString() << "\r\n";
    LinguaCorrente = QStringLiteral("PROVA");
}

} // namespace

TEST(OutAgganciPagina, AdviceLinesStopAtTheFirstEmptyKey)
{
    struct Caso {
        QStringList righe;
        QString atteso;
    };
    const Caso casi[] = {
        {{"SEGNALAZIONE.0=a", "SEGNALAZIONE.1=b", "SEGNALAZIONE.2=c", "SEGNALAZIONE.3=d"}, "a\r\nb\r\nc\r\nd\r\n"},
        {{"SEGNALAZIONE.0=a", "SEGNALAZIONE.1=b", "SEGNALAZIONE.2=  ", "SEGNALAZIONE.3=d"}, "a\r\nb\r\n"},
        {{"SEGNALAZIONE.1=b"}, ""},
    };
    BancoRecupero b;
    for (const auto& c : casi) {
        ScrivoLingua(CartellaProgramma, c.righe);
        EXPECT_EQ(TestoOutAgganci(), c.atteso);
    }
}

TEST(OutAgganciPagina, OkClosesAtTheNextTickEnablesTheWindowAndZeroesTheCount)
{
    WidgetApp();
    BancoRecupero b;
    MostroOutAgganci();
    auto* p = qobject_cast<OutAgganci*>(RegistroPagine::istanza().pagina(Pagina::OutAgganci));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), BancoRecupero::testo("SEGNALAZIONI", "TITOLO_1"));
    EXPECT_EQ(p->Segnalazione->text(), TestoOutAgganci());
    EXPECT_FALSE(p->Segnalazione->text().isEmpty());
    b.finestra.abilito(false);
    prova::Stato().Tentativi = 30;
    b.loop.advance(50);
    QTest::mouseClick(p->Esci, Qt::LeftButton);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::OutAgganci)); // not from inside the click
    b.loop.advance(200);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::OutAgganci));
    EXPECT_TRUE(b.finestra.abilitata());
    EXPECT_EQ(Tentativi(), 0);
}

// The advice is a dialog: OK is its default button and has the keyboard, and
// each of the keys a fitter tries closes it.
TEST(OutAgganciPagina, TheKeysOnOkCloseIt)
{
    WidgetApp();
    struct Caso {
        const char* nome;
        int tasto;
        Qt::KeyboardModifiers modificatori;
    } casi[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Escape", Qt::Key_Escape, Qt::NoModifier},
        {"Space", Qt::Key_Space, Qt::NoModifier},
        {"Alt+O", Qt::Key_O, Qt::AltModifier},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoRecupero b;
        MostroOutAgganci();
        auto* p = qobject_cast<OutAgganci*>(RegistroPagine::istanza().pagina(Pagina::OutAgganci));
        ASSERT_NE(p, nullptr);
        EXPECT_NE(qobject_cast<QDialog*>(p), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(p));
        EXPECT_TRUE(p->Esci->isDefault());
        EXPECT_EQ(QApplication::focusWidget(), p->Esci);
        QWidget* dove = QApplication::focusWidget() ? QApplication::focusWidget() : p;
        QTest::keyClick(dove, Qt::Key(c.tasto), c.modificatori);
        b.loop.advance(250);
        EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::OutAgganci));
        RegistroPagine::istanza().scarico(Pagina::OutAgganci);
    }
}

// The advice with the port's own reason fits the label in every shipped
// language, and the button stays below it inside the page.
TEST(OutAgganciPagina, AdviceFitsItsLabelInEveryShippedLanguage)
{
    WidgetApp();
    BancoRecupero b;
    const QByteArray d = qgetenv("GASECU_DATA_DIR");
    CartellaProgramma = std::filesystem::path(d.isEmpty() ? std::string("data") : d.toStdString());
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        SCOPED_TRACE(lingua);
        LinguaCorrente = QString::fromLatin1(lingua);
        prova::Stato().ErrorePorta = "/dev/ttyUSB0: Permission error while locking the device";
        OutAgganci p;
        ASSERT_FALSE(p.Segnalazione->text().isEmpty());
        EXPECT_GE(p.Segnalazione->height(), p.Segnalazione->heightForWidth(p.Segnalazione->width()));
        EXPECT_GT(p.Esci->y(), p.Segnalazione->geometry().bottom());
        EXPECT_LE(p.Esci->geometry().bottom(), p.height());
        // a list: every line from the left, so that the numbers line up, in the usual weight
        EXPECT_TRUE(p.Segnalazione->alignment() & Qt::AlignLeft);
        EXPECT_FALSE(p.Segnalazione->alignment() & Qt::AlignHCenter);
        EXPECT_FALSE(p.Segnalazione->font().bold());
    }
    prova::Stato().ErrorePorta.clear();
    LinguaCorrente.clear();
}

// A port's common fault reads in the fitter's language, the system's own
// (English) words only as detail after it.
TEST(OutAgganciPagina, APortsFaultIsSaidInTheLanguageChosen)
{
    BancoRecupero b;
    const QByteArray d = qgetenv("GASECU_DATA_DIR");
    CartellaProgramma = std::filesystem::path(d.isEmpty() ? std::string("data") : d.toStdString());
    const std::pair<SerialPort::Fault, const char*> guasti[] = {
        {SerialPort::Fault::NotFound, "PORTA_NON_TROVATA"},
        {SerialPort::Fault::NoPermission, "PORTA_PERMESSO"},
        {SerialPort::Fault::Busy, "PORTA_OCCUPATA"},
        {SerialPort::Fault::Removed, "PORTA_RIMOSSA"},
    };
    const std::string sistema = "/dev/ttyUSB0: Permission error while locking the device";
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        LinguaCorrente = QString::fromLatin1(lingua);
        for (const auto& [guasto, chiave] : guasti) {
            SCOPED_TRACE(std::string(lingua) + " " + chiave);
            prova::Stato().ErrorePorta = sistema;
            prova::Stato().GuastoPorta = guasto;
            const QString proprio = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QLatin1String(chiave));
            ASSERT_FALSE(proprio.trimmed().isEmpty());
            const QString t = TestoOutAgganci();
            EXPECT_TRUE(t.contains(proprio));
            EXPECT_LT(t.indexOf(proprio), t.indexOf(QString::fromStdString(sistema)));
        }
    }
    prova::Stato().ErrorePorta.clear();
    prova::Stato().GuastoPorta = SerialPort::Fault::None;
    LinguaCorrente.clear();
}

// The link started on a silent ECU, the advice shown at the idle limit (3).
static void AvvioMutoFinoAllAvviso(BancoRecupero& b)
{
    b.programma.paginaPersa = [] { MostroOutAgganci(); };
    prova::Parametri5Baud().Distanza_TP = 5000;
    b.ecu->setMute(true);
    b.avvio();
    ASSERT_TRUE(b.loop.runUntil([] { return RegistroPagine::istanza().caricata(Pagina::OutAgganci); }, 10000));
}

TEST(OutAgganciPagina, OpensAtTheIdleLimitAndClosesWhenTheLinkComesBack)
{
    WidgetApp();
    BancoRecupero b;
    AvvioMutoFinoAllAvviso(b);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(b.finestra.abilitata());
    // while the advice waits, the count stands still
    const int tentativi = Tentativi();
    b.loop.advance(20000);
    EXPECT_EQ(Tentativi(), tentativi);
    b.ecu->setMute(false);
    ASSERT_TRUE(b.connesso(5000));
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::OutAgganci));
    EXPECT_TRUE(b.finestra.abilitata());
    EXPECT_EQ(Tentativi(), 0);
}

// Closed by the fitter, the advice stays closed while the link stays down on
// the function he is on; it opens again once a session has been up and the
// link falls again.
TEST(OutAgganciPagina, ClosedItOpensAgainOnlyAfterASession)
{
    WidgetApp();
    BancoRecupero b;
    AvvioMutoFinoAllAvviso(b);
    if (HasFatalFailure())
        return;
    auto aperto = [] { return RegistroPagine::istanza().caricata(Pagina::OutAgganci); };
    auto chiudo = [&] {
        auto* p = qobject_cast<OutAgganci*>(RegistroPagine::istanza().pagina(Pagina::OutAgganci));
        ASSERT_NE(p, nullptr);
        QTest::mouseClick(p->Esci, Qt::LeftButton);
        ASSERT_TRUE(b.loop.runUntil([&] { return !aperto(); }, 1000));
    };
    chiudo();
    if (HasFatalFailure())
        return;
    b.loop.advance(60000);
    EXPECT_FALSE(aperto()) << "the advice the fitter closed opens again at once";
    b.ecu->setMute(false);
    ASSERT_TRUE(b.connesso(20000));
    b.ecu->setMute(true);
    EXPECT_TRUE(b.loop.runUntil(aperto, 60000)) << "the link fell again after a session: no advice";
}

TEST(Par5BaudControllo, FirstRefusedValueInCheckOrder)
{
    ValoriPar5Baud base;
    base.porta = "1";
    base.baud = 3;
    base.box = {"91", "55", " 250", "E9", "  60", "8F", "  60", " 300", " 250", " 500", " 400", "   0", " 150"};
    using E = EsitoPar5Baud;
    struct Caso {
        const char* nome;
        std::function<void(ValoriPar5Baud&)> cambio;
        E::Campo campo;
        int box;
        bool avanzate;
    };
    const Caso casi[] = {
        {"defaults", [](auto&) {}, E::Nessuno, -1, false},
        {"port empty", [](auto& v) { v.porta = " "; }, E::Porta, -1, false},
        {"port 0", [](auto& v) { v.porta = "0"; }, E::Porta, -1, false},
        {"port 00", [](auto& v) { v.porta = "00"; }, E::Porta, -1, false},
        {"no baud", [](auto& v) { v.baud = -1; }, E::Baud, -1, false},
        {"empty box 4", [](auto& v) { v.box[4] = "  "; }, E::Box, 4, true},
        {"empty box 12", [](auto& v) { v.box[12] = ""; }, E::Box, 12, false},
        {"TP 800 / 800", [](auto& v) { v.box[9] = "800"; v.box[10] = "800"; }, E::Nessuno, -1, false},
        {"TP time-out 801", [](auto& v) { v.box[9] = "900"; v.box[10] = "801"; }, E::Box, 10, true},
        {"TP time-out above its interval", [](auto& v) { v.box[9] = "400"; v.box[10] = "500"; }, E::Box, 9, true},
        {"pause 500", [](auto& v) { v.box[11] = "500"; }, E::Nessuno, -1, false},
        {"pause 501", [](auto& v) { v.box[11] = "501"; }, E::Box, 11, false},
        {"live period 50", [](auto& v) { v.box[12] = "50"; }, E::Nessuno, -1, false},
        {"live period 1000", [](auto& v) { v.box[12] = "1000"; }, E::Nessuno, -1, false},
        {"live period 49", [](auto& v) { v.box[12] = "49"; }, E::Box, 12, false},
        {"live period 1001", [](auto& v) { v.box[12] = "1001"; }, E::Box, 12, false},
        {"TP interval and time-out 0", [](auto& v) { v.box[9] = "0"; v.box[10] = "0"; }, E::Box, 9, true},
        {"sync time 0", [](auto& v) { v.box[2] = "0"; }, E::Box, 2, true},
        {"address 00 is an address", [](auto& v) { v.box[0] = "00"; }, E::Nessuno, -1, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ValoriPar5Baud v = base;
        c.cambio(v);
        const E e = ControlloPar5Baud(v);
        EXPECT_EQ(e.campo, c.campo);
        EXPECT_EQ(e.box, c.box);
        EXPECT_EQ(e.avanzate, c.avanzate);
    }
}

TEST(Par5BaudControllo, ListLookupAndBoxFormats)
{
    EXPECT_EQ(TrovoInLista(" 19200 ", VociBaud, 0, -1), 2);
    EXPECT_EQ(TrovoInLista("57600", VociBaud, 0, -1), -1);
    EXPECT_EQ(TrovoInLista("9600", VociBaud, 1, -1), -1);
    EXPECT_EQ(TrovoInLista("9600", VociBaud, 9, 7), 7);
    EXPECT_EQ(FormattoBoxPar5Baud(3, "b"), "0B");
    EXPECT_EQ(FormattoBoxPar5Baud(0, " 7 "), "07");
    EXPECT_EQ(FormattoBoxPar5Baud(4, "60"), "  60");
    Parametri5BaudT r;
    r.Code_adresse = 0x07;
    r.MsgSuccessivi = 0.02f;
    const auto t = TestiPar5Baud(r);
    EXPECT_EQ(t[0], "07");
    EXPECT_EQ(t[11], "  20");
    EXPECT_EQ(t[9], " 500");
}

class Par5BaudPagina : public ::testing::Test {
protected:
    void SetUp() override
    {
        WidgetApp();
        banco = std::make_unique<BancoRecupero>("");
        RegistroPaginaPar5Baud();
        ScrivoProfilo(FileImpostazioni(), "SERIALE", "PORTA", "COM3");
        ScrivoProfilo(FileImpostazioni(), "SERIALE", "BAUDRATE", "19200");
        Parametri5BaudT r;
        LeggoParametriCinqueBaud(r, true); // the file with its defaults
        ScrivoProfilo(FileCollegamento(), "5_BAUD", "MsgSuccessivi", "20");
    }
    void TearDown() override { banco.reset(); }
    Par5Baud* apro() { return qobject_cast<Par5Baud*>(RegistroPagine::istanza().carico(Pagina::Par5Baud)); }
    QString chiave(const char* k) { return LeggoProfilo(FileCollegamento(), "5_BAUD", k, "?"); }
    std::unique_ptr<BancoRecupero> banco;
};

TEST_F(Par5BaudPagina, LoadShowsBothFilesAndSaveWritesThemBack)
{
    Par5Baud* p = apro();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->txtSeriale->text(), "3");
    EXPECT_EQ(p->Baud->currentText(), "19200");
    EXPECT_EQ(p->Parametri5B[0]->text(), "91");
    EXPECT_EQ(p->Parametri5B[11]->text(), "  20");
    EXPECT_TRUE(p->TipoAgg->isChecked());
    EXPECT_EQ(banco->finestra.titolo(), BancoRecupero::testo("PAR5BAUD", "CAPTION"));
    p->txtSeriale->setText("07");
    p->Parametri5B[9]->setText(" 800");
    p->TipoAgg->setChecked(false);
    p->Salva->click();
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
    EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "SERIALE", "PORTA", ""), "COM7");
    EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "SERIALE", "BAUDRATE", ""), "19200");
    EXPECT_EQ(chiave("Distanza_TP"), "800");
    EXPECT_EQ(chiave("Tipo_Agg"), "0");
    EXPECT_EQ(chiave("MsgSuccessivi"), "20");
    EXPECT_EQ(chiave("Code_adresse"), "91");
}

// The link-lost advice the fitter closed opens again once he saves new link
// settings (they may mend the link); leaving them as they were, or a save the
// page refuses, keeps it closed.
TEST_F(Par5BaudPagina, SavedSettingsLetTheLinkLostAdviceOpenAgain)
{
    const struct {
        const char* nome;
        std::function<void(Par5Baud*)> faccio;
        bool taciuto;
    } casi[] = {
        {"saved", [](Par5Baud* p) { p->Salva->click(); }, false},
        {"left unsaved", [](Par5Baud* p) { p->Esci->click(); }, true},
        {"a save refused", [](Par5Baud* p) {
             p->Parametri5B[0]->setText("");
             p->Salva->click();
             RegistroPagine::istanza().scarico(Pagina::Par5Baud);
         }, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        TacioAvvisoPerdita();
        Par5Baud* p = apro();
        ASSERT_NE(p, nullptr);
        c.faccio(p);
        EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
        EXPECT_EQ(AvvisoPerditaTaciuto(), c.taciuto);
    }
    RiprendoAvvisoPerdita();
}

TEST_F(Par5BaudPagina, ADevicePathIsShownAndKept)
{
    ScrivoProfilo(FileImpostazioni(), "SERIALE", "PORTA", "/dev/ttyUSB0");
    Par5Baud* p = apro();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Dispositivo->currentText(), "/dev/ttyUSB0");
    EXPECT_TRUE(p->txtSeriale->text().isEmpty());
    p->Baud->setCurrentText("38400");
    p->Salva->click();
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
    EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "SERIALE", "PORTA", ""), "/dev/ttyUSB0");
    EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "SERIALE", "BAUDRATE", ""), "38400");
}

// The port is chosen from what the system lists, typed as any device path,
// or given as a COM number; what was chosen is written back as it stands.
TEST_F(Par5BaudPagina, ThePortChosenOrTypedIsWrittenBackExactly)
{
    {
        Par5Baud* p = apro();
        ASSERT_NE(p, nullptr);
        QStringList voci;
        for (int i = 0; i < p->Dispositivo->count(); ++i)
            voci << p->Dispositivo->itemText(i);
        for (const QSerialPortInfo& i : QSerialPortInfo::availablePorts())
            EXPECT_TRUE(voci.contains(i.systemLocation())) << i.systemLocation().toStdString();
        EXPECT_TRUE(p->Dispositivo->isEditable());
        RegistroPagine::istanza().scarico(Pagina::Par5Baud);
    }
    struct Caso {
        const char* nome;
        const char* prima; // PORTA before
        std::function<void(Par5Baud*)> scelgo;
        const char* atteso; // PORTA after; nullptr: refused, nothing written
    } casi[] = {
        {"a device path typed over a COM number", "COM3",
         [](Par5Baud* p) {
             p->Dispositivo->setFocus();
             QTest::keyClicks(p->Dispositivo->lineEdit(), "/dev/ttyACM3");
         },
         "/dev/ttyACM3"},
        {"a COM number typed over a device path", "/dev/ttyUSB0",
         [](Par5Baud* p) {
             p->txtSeriale->setFocus();
             QTest::keyClicks(p->txtSeriale, "12");
         },
         "COM12"},
        {"a listed port chosen", "COM3",
         [](Par5Baud* p) {
             if (p->Dispositivo->count() < 2)
                 p->Dispositivo->addItem("/dev/ttyS4"); // a system without serial ports
             p->Dispositivo->setCurrentIndex(1);
         },
         nullptr},
        {"a name that is neither", "COM3",
         [](Par5Baud* p) {
             p->Dispositivo->setFocus();
             QTest::keyClicks(p->Dispositivo->lineEdit(), "ttyUSB0");
         },
         nullptr},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ScrivoProfilo(FileImpostazioni(), "SERIALE", "PORTA", c.prima);
        const QByteArray a = Leggo(FileImpostazioni());
        Par5Baud* p = apro();
        ASSERT_NE(p, nullptr);
        p->show();
        c.scelgo(p);
        const QString scelto = p->Dispositivo->currentText();
        p->Salva->click();
        if (c.atteso) {
            EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
            EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "SERIALE", "PORTA", ""), c.atteso);
        } else if (scelto.startsWith('/')) {
            EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
            EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "SERIALE", "PORTA", ""), scelto);
        } else {
            EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
            EXPECT_EQ(Leggo(FileImpostazioni()), a);
            RegistroPagine::istanza().scarico(Pagina::Par5Baud);
        }
    }
}

// A port the page refuses is marked with the reason; a device path saved that
// does not exist now is said so, and one that exists goes without a word.
TEST_F(Par5BaudPagina, APortIsRefusedWithItsReasonAndAMissingDeviceIsTold)
{
    const QString motivo = BancoRecupero::testo("PAR5BAUD", "SEGNALAZIONE.1");
    struct Caso {
        const char* nome;
        const char* dispositivo; // typed in the device box; nullptr: the COM box
        const char* com;
        QWidget* (*marcato)(Par5Baud*);
    } rifiutati[] = {
        {"a device name without its path", "ttyUSB9", "", [](Par5Baud* p) -> QWidget* { return p->Dispositivo->lineEdit(); }},
        {"COM 0", nullptr, "0", [](Par5Baud* p) -> QWidget* { return p->txtSeriale; }},
        {"no port at all", nullptr, "", [](Par5Baud* p) -> QWidget* { return p->txtSeriale; }},
    };
    for (const Caso& c : rifiutati) {
        SCOPED_TRACE(c.nome);
        const QByteArray a = Leggo(FileImpostazioni());
        Par5Baud* p = apro();
        ASSERT_NE(p, nullptr);
        p->show();
        p->txtSeriale->setText(c.com);
        if (c.dispositivo) {
            p->Dispositivo->setFocus();
            p->Dispositivo->lineEdit()->clear();
            QTest::keyClicks(p->Dispositivo->lineEdit(), c.dispositivo);
        }
        p->Salva->click();
        EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
        EXPECT_EQ(p->Segnalazione->text(), motivo);
        EXPECT_EQ(c.marcato(p)->palette().color(QPalette::Base), QColor(255, 0, 0));
        EXPECT_EQ(Leggo(FileImpostazioni()), a);
        RegistroPagine::istanza().scarico(Pagina::Par5Baud);
    }
    EXPECT_TRUE(banco->finestra.messaggi.empty());

    QTemporaryDir cartella;
    const QString presente = cartella.path() + "/ttyUSB0", assente = cartella.path() + "/ttyUSB7";
    ASSERT_TRUE(writeFileWhole(std::filesystem::path(presente.toStdString()), QByteArray()));
    for (const QString& porta : {presente, assente}) {
        SCOPED_TRACE(porta.toStdString());
        banco->finestra.messaggi.clear();
        Par5Baud* p = apro();
        ASSERT_NE(p, nullptr);
        p->show();
        p->Dispositivo->setFocus();
        p->Dispositivo->lineEdit()->clear();
        QTest::keyClicks(p->Dispositivo->lineEdit(), porta);
        p->Salva->click();
        EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
        EXPECT_EQ(LeggoProfilo(FileImpostazioni(), "SERIALE", "PORTA", ""), porta);
        if (porta == presente) {
            EXPECT_TRUE(banco->finestra.messaggi.empty());
        } else {
            ASSERT_EQ(banco->finestra.messaggi.size(), 1u);
            EXPECT_EQ(banco->finestra.messaggi[0].testo, BancoRecupero::testo("PAR5BAUD", "SEGNALAZIONE.2").arg(porta));
        }
    }
}

TEST_F(Par5BaudPagina, ExitWritesNothing)
{
    const QByteArray a = Leggo(FileImpostazioni()), c = Leggo(FileCollegamento());
    Par5Baud* p = apro();
    p->txtSeriale->setText("12");
    p->Parametri5B[12]->setText("300");
    p->Esci->click();
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
    EXPECT_EQ(Leggo(FileImpostazioni()), a);
    EXPECT_EQ(Leggo(FileCollegamento()), c);
}

TEST_F(Par5BaudPagina, RefusedBoxOpensTheAdvancedFrameAndNothingIsWritten)
{
    const QByteArray c = Leggo(FileCollegamento());
    Par5Baud* p = apro();
    p->show();
    p->Avanzate->click();
    p->Parametri5B[4]->clear();
    p->TastoOK->click();
    EXPECT_FALSE(p->BoxAvanzate->isVisible());
    p->Salva->click();
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
    EXPECT_TRUE(p->BoxAvanzate->isVisible());
    EXPECT_FALSE(p->Esci->isEnabled());
    EXPECT_EQ(p->Parametri5B[4]->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(Leggo(FileCollegamento()), c);
    // closing does nothing while the frame is open; Escape is the frame's Cancel
    EXPECT_FALSE(p->close());
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
    QTest::keyClick(p, Qt::Key_Escape);
    EXPECT_FALSE(p->BoxAvanzate->isVisible());
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::Par5Baud)) << "Escape closes the frame, not the page";
    EXPECT_EQ(Leggo(FileCollegamento()), c);
}

TEST_F(Par5BaudPagina, CancelRestoresTheValuesReadAtLoad)
{
    Par5Baud* p = apro();
    p->Avanzate->click();
    ScrivoProfilo(FileCollegamento(), "5_BAUD", "Code_adresse", "33");
    p->Parametri5B[0]->setText("44");
    p->Parametri5B[11]->setText("100");
    p->Annulla->click();
    EXPECT_EQ(p->Parametri5B[0]->text(), "91");
    EXPECT_EQ(p->Parametri5B[11]->text(), "100"); // outside the advanced frame: kept
    EXPECT_TRUE(p->Esci->isEnabled());
}

TEST_F(Par5BaudPagina, KeysAllowedByBox)
{
    Par5Baud* p = apro();
    p->show();
    p->Avanzate->click();
    struct Caso {
        int box;
        const char* tasti;
        const char* atteso; // once left
    };
    const Caso casi[] = {{3, "b", "0B"}, {4, "b7", "   7"}, {0, "x1", "01"}, {2, "12", "  12"}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.box);
        QLineEdit* e = p->Parametri5B[std::size_t(c.box)];
        e->setFocus();
        QTest::keyClick(e, Qt::Key_Space); // empties the box
        EXPECT_TRUE(e->text().isEmpty());
        QTest::keyClicks(e, c.tasti);
        p->Parametri5B[10]->setFocus();
        QApplication::processEvents();
        e->setFocus();
        p->TastoOK->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(e->text(), c.atteso);
    }
}

// A device path the settings cannot hold whole would be read back as another
// port: it is refused with its reason, nothing is written, the page stays.
TEST_F(Par5BaudPagina, APortTooLongToKeepIsRefusedAndNothingWritten)
{
    Par5Baud* p = apro();
    ASSERT_NE(p, nullptr);
    const std::string prima = [] {
        QFile f(QString::fromStdString(FileImpostazioni().string()));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }();
    const QString lunga = "/dev/serial/by-path/" + QString(235, 'x');
    p->Dispositivo->setCurrentText(lunga);
    p->Salva->click();
    ASSERT_EQ(banco->finestra.messaggi.size(), 1u);
    EXPECT_EQ(banco->finestra.messaggi[0].testo, TestoValoreTroppoLungo("PORTA", lunga));
    EXPECT_TRUE(banco->finestra.messaggi[0].testo.contains("255")) << banco->finestra.messaggi[0].testo.toStdString();
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
    QFile f(QString::fromStdString(FileImpostazioni().string()));
    EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string(), prima);
}

TEST_F(Par5BaudPagina, AFailedWriteIsReportedAndThePageStays)
{
    Par5Baud* p = apro();
    // the settings file's name is taken by a folder: nothing can be written there
    std::filesystem::remove(FileImpostazioni());
    std::filesystem::create_directory(FileImpostazioni());
    p->Salva->click();
    ASSERT_EQ(banco->finestra.messaggi.size(), 1u);
    EXPECT_EQ(banco->finestra.messaggi[0].testo, BancoRecupero::testo("SEGNALAZIONI", "ERRORE_SCRITTURA_INI"));
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::Par5Baud));
}
