// The home page driven offscreen: layout of the option column, clicks, keys,
// check marks, the exit, file mode and the NXQ edition switch.
#include "home_fixture.h"
#include "link/core/prova.h"
#include "platform/ini_profile.h"
#include "home/home_page.h"
#include "link/status.h"
#include "shell/look.h"

#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

namespace gasecu::test {
namespace {

class PaginaHomeTest : public HomeTest {
protected:
    void TearDown() override
    {
        pagina.reset();
        HomeTest::TearDown();
    }
    void apro()
    {
        pagina = std::make_unique<SeqFasato>();
        pagina->resize(1024, 700);
        pagina->show();
        loop.advance(20); // the layout step
    }
    // Connected, with every option, in an active window (only there does a
    // hidden button hand the keys on), on the utilities function.
    bool aproAttivaSuiServizi()
    {
        TuttoAbilitato();
        prova::Stato().CollegamentoAttivo = true;
        apro();
        pagina->activateWindow();
        if (!QTest::qWaitForWindowActive(pagina.get()))
            return false;
        tasto(Qt::Key_F4);
        return true;
    }
    template <class T = QWidget>
    T* c(const QString& nome)
    {
        T* w = pagina->findChild<T*>(nome);
        EXPECT_NE(w, nullptr) << nome.toStdString();
        return w;
    }
    QWidget* opz(int i) { return c(QStringLiteral("Opzioni_%1").arg(i)); }
    QLabel* labOpz(int i) { return c<QLabel>(QStringLiteral("LabOpzioni_%1").arg(i)); }
    void clic(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    void muovo(QWidget* w)
    {
        const QPointF p = w->rect().center();
        QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    void tasto(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(pagina.get(), k, m); }
    QString immagine(const QString& nome) { return static_cast<ImmagineMenu*>(c(nome))->immagine(); }
    // Options shown in the left and in the right column.
    std::pair<int, int> colonne()
    {
        int sx = 0, dx = 0;
        for (int i = 0; i < 14; ++i) {
            if (!opz(i)->isVisible())
                continue;
            (opz(i)->geometry().center().x() < pagina->width() / 2 ? sx : dx)++;
        }
        return {sx, dx};
    }

    std::unique_ptr<SeqFasato> pagina;
};

TEST_F(PaginaHomeTest, IlCaricamentoPreparaTitoloVersioneETesterPresent)
{
    prova::Parametri5Baud().Distanza_TP = 700;
    apro();
    EXPECT_EQ(finestra->titolo(), LeggoTestoLingua("MDISEQF", "CAPTION"));
    EXPECT_EQ(c<QLabel>("Versione")->text(), "Version 3.06 ");
    EXPECT_EQ(prova::ListaCiclica().Messaggio[0], (Bytes{0x81, 0x91, 0xF1, 0x3E, 0x41}));
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[1].empty());
    EXPECT_EQ(prova::ListaCiclica().Intervallo, 700);
    EXPECT_TRUE(PossoInviare());
    EXPECT_TRUE(finestra->abilitata());
    EXPECT_EQ(c<QLabel>("LabFunzione_1")->text(), "&Tuning"); // shown as typed
    EXPECT_EQ(SeqFasato::tag(c("LabFunzione_1")), "T");
    EXPECT_TRUE(c("LogoFG")->isVisible());
    // the NXQ edition's selector: not made at all in another edition
    const QWidget* nxq = pagina->findChild<QWidget*>("fraNXQ");
    EXPECT_TRUE(!nxq || !nxq->isVisible());
    clic(c("LogoFG")); // the about page over the disabled home page
    EXPECT_EQ(s.pagineSopra, QStringList{"Infor"});
    EXPECT_FALSE(pagina->isEnabled());
}

// The home page loads as the page shown closes to it: the request that page
// left (its code, its time-out counting, the send tick held) ends there, so
// the home's polling starts free and no answer or time-out is the closed page's.
TEST_F(PaginaHomeTest, IlCaricamentoFinisceLaRichiestaDellaPaginaChiusa)
{
    prova::Stato().CollegamentoAttivo = true;
    EseguoSeguito(Seguito::Fermo());
    EseguoSeguito(Seguito::Recupero(700)); // the closed page's request, its time-out counting
    ASSERT_EQ(CodiceRichiesta, 700);
    ASSERT_TRUE(TimeoutAttivo());
    ASSERT_FALSE(PossoInviare());
    apro();
    EXPECT_EQ(CodiceRichiesta, -1) << "the closed page's code left in flight";
    EXPECT_FALSE(TimeoutAttivo()) << "the closed page's time-out left counting";
    EXPECT_TRUE(PossoInviare()) << "the send tick held";
    EXPECT_EQ(prova::ListaCiclica().Messaggio[0], (Bytes{0x81, 0x91, 0xF1, 0x3E, 0x41}));
}

// The home page shown after a time-out or a stop: the red time-out text in
// the status line gives way to "Not connected" in black; with a session still
// up the line is cleared for the next answer to say "Connected" again.
TEST_F(PaginaHomeTest, LaRigaDiStatoNonTieneIlTestoDelTimeout)
{
    const QString timeout = LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_7");
    const QString nonCollegato = LeggoTestoLingua("SEGNALAZIONI", "NON_COLLEGATO");
    ASSERT_FALSE(timeout.isEmpty());
    ASSERT_FALSE(nonCollegato.isEmpty());
    const struct {
        const char* nome;
        bool attivo, attesaSessione;
        QString testo;
    } casi[] = {
        {"the link down", false, false, nonCollegato},
        {"an attempt short of its session", true, true, nonCollegato},
        {"a session up", true, false, QString()},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        pagina.reset();
        ColoroStato(FinestraPrincipale::Campo::Segnalazione, ColoreRosso);
        finestra->scrivoStato(FinestraPrincipale::Campo::Segnalazione, timeout);
        prova::Stato().CollegamentoAttivo = c.attivo;
        prova::Stato().AttesaSessione = c.attesaSessione;
        apro();
        EXPECT_EQ(finestra->testoStato(FinestraPrincipale::Campo::Segnalazione), c.testo);
        if (!c.testo.isEmpty()) {
            EXPECT_EQ(finestra->coloriStato[FinestraPrincipale::Campo::Segnalazione].testo, ColoreNero);
        }
    }
    prova::Stato().AttesaSessione = false;
}

// Laid out before it is first seen (no second paint of the whole window at
// start); once seen, a resize is laid out once, after the resizes stop.
TEST_F(PaginaHomeTest, SiDisponePrimaDiEssereVistaPoiRaccoglieIRidimensionamenti)
{
    pagina = std::make_unique<SeqFasato>();
    pagina->resize(1024, 700);
    pagina->show();
    EXPECT_EQ(c("Funzione_0")->y(), 700 - 77);

    (void)pagina->grab(); // painted once
    pagina->resize(1024, 600);
    pagina->resize(1024, 650);
    EXPECT_EQ(c("Funzione_0")->y(), 700 - 77);
    loop.advance(20);
    EXPECT_EQ(c("Funzione_0")->y(), 650 - 77);
}

TEST_F(PaginaHomeTest, OgniFunzioneMostraLeSueOpzioniSecondoLaDivisione)
{
    TuttoAbilitato();
    prova::Stato().CollegamentoAttivo = true; // no link start
    apro();
    const struct {
        int funzione;
        int nascosta; // tuning option hidden, -1 none
        std::pair<int, int> attese;
    } casi[] = {{1, -1, {7, 6}}, {1, 4, {6, 6}}, {0, -1, {1, 1}}, {2, -1, {2, 2}}, {3, -1, {5, 5}}};
    for (const auto& k : casi) {
        TuttoAbilitato();
        if (k.nascosta >= 0)
            StatoMenu.Funzioni[1].Opzioni[k.nascosta].Visibile = false;
        StatoMenu.FunzioneCorrente = -1;
        clic(c(QStringLiteral("LabFunzione_%1").arg(k.funzione)));
        EXPECT_EQ(StatoMenu.FunzioneCorrente, k.funzione);
        EXPECT_EQ(colonne(), k.attese) << "function " << k.funzione;
        EXPECT_EQ(immagine(QStringLiteral("Funzione_%1").arg(k.funzione)), "TastoMainDown_VTR");
    }
    // captions and accelerator tags of the shown options
    EXPECT_EQ(labOpz(3)->text(), "&Language");
    EXPECT_EQ(SeqFasato::tag(labOpz(3)), "L");
    // every shown option lies above the function bar and inside the page
    for (int i = 0; i < 10; ++i) {
        EXPECT_LT(opz(i)->geometry().bottom(), c("Funzione_0")->y()) << i;
        EXPECT_GE(opz(i)->y(), 0) << i;
    }
}

TEST_F(PaginaHomeTest, OpzioneDisabilitataNonSiScegliConMouseNeTastiera)
{
    TuttoAbilitato();
    prova::Stato().CollegamentoAttivo = true;
    StatoMenu.Funzioni[2].Opzioni[2].Abilitata = false; // live data
    apro();
    tasto(Qt::Key_F3); // diagnostics
    ASSERT_EQ(StatoMenu.FunzioneCorrente, 2);
    EXPECT_EQ(immagine("Opzioni_2"), "TastoSecondarioDisable_VTR");
    clic(labOpz(2));
    clic(opz(2));
    tasto(Qt::Key_L, Qt::AltModifier);
    tasto(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_TRUE(s.pagine.isEmpty());

    StatoMenu.Funzioni[2].Opzioni[2].Abilitata = true;
    tasto(Qt::Key_L, Qt::AltModifier);
    tasto(Qt::Key_F3, Qt::ShiftModifier);
    clic(labOpz(2));
    EXPECT_EQ(s.pagine, QStringList({"VisualDati", "VisualDati", "VisualDati"}));
    EXPECT_EQ(StatoMenu.OpzioneCorrente, 2);
}

// The menu drawn again as the link comes up (the identification redraws it)
// leaves the keys on the option the fitter pressed, not on Exit, so the next
// Return opens what was meant.
TEST_F(PaginaHomeTest, IlMenuRidisegnatoLasciaITastiSullOpzionePremuta)
{
    ASSERT_TRUE(aproAttivaSuiServizi());
    ASSERT_EQ(StatoMenu.FunzioneCorrente, 3);
    for (QWidget* w : {opz(0), c("Funzione_3")}) {
        SCOPED_TRACE(w->objectName().toStdString());
        ASSERT_TRUE(w->isVisible());
        w->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(pagina->focusWidget(), w);
        RidisegnoMenuHome();
        EXPECT_EQ(pagina->focusWidget(), w) << "the keys moved to " << (pagina->focusWidget() ? pagina->focusWidget()->objectName().toStdString() : "nothing");
    }
}

// The keys start on a menu button, so the page shows where Return goes, and
// choosing a function puts them on it: the chosen one and the focus are one mark.
TEST_F(PaginaHomeTest, ITastiStannoSulTastoSceltoDelMenu)
{
    TuttoAbilitato();
    prova::Stato().CollegamentoAttivo = true;
    apro();
    QCoreApplication::processEvents();
    EXPECT_EQ(pagina->focusWidget(), c("Funzione_0")) << "at start";
    for (auto [k, nome] : {std::pair{Qt::Key_F3, "Funzione_2"}, std::pair{Qt::Key_F4, "Funzione_3"}}) {
        SCOPED_TRACE(nome);
        tasto(k);
        EXPECT_EQ(pagina->focusWidget(), c(nome));
    }
    // About has a key way in: the logo, reached by Tab, opens it with Return
    QWidget* logo = nullptr;
    for (const char* n : {"LogoFG", "LogoHLK", "LogoVestol", "LogoQU"})
        if (c(n)->isVisible())
            logo = c(n);
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->focusPolicy() & Qt::TabFocus);
    logo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(logo, Qt::Key_Return);
    EXPECT_EQ(s.pagineSopra, QStringList{"Infor"});
}

// With the keys on Exit or on an option the chosen function drops its
// pressed frame: the page never shows two marks at once.
TEST_F(PaginaHomeTest, LaFunzioneSceltaELeChiaviSonoUnSoloSegno)
{
    ASSERT_TRUE(aproAttivaSuiServizi());
    ASSERT_EQ(pagina->focusWidget(), c("Funzione_3"));
    EXPECT_EQ(immagine("Funzione_3"), "TastoMainDown_VTR");
    const struct {
        const char* tasto;
        const char* attesa;
    } casi[] = {{"Uscita", "TastoMain_VTR"},
                {"Opzioni_0", "TastoMain_VTR"},
                {"Funzione_3", "TastoMainDown_VTR"},
                {"Funzione_0", "TastoMain_VTR"}};
    for (const auto& k : casi) {
        SCOPED_TRACE(k.tasto);
        c(k.tasto)->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(pagina->focusWidget(), c(k.tasto));
        EXPECT_EQ(immagine("Funzione_3").toStdString(), k.attesa);
        // the menu drawn again keeps to the same rule
        RidisegnoMenuHome();
        EXPECT_EQ(immagine("Funzione_3").toStdString(), k.attesa) << "after a redraw";
    }
}

TEST_F(PaginaHomeTest, AcceleratoreDiUnaFunzioneDisabilitataNonProvaLeOpzioni)
{
    TuttoAbilitato();
    prova::Stato().CollegamentoAttivo = true;
    apro();
    tasto(Qt::Key_F3);
    // "&Diagnostics" is D; make an option answer to D too
    StatoMenu.Funzioni[2].Abilitata = false;
    TastiFunzioneAttivi[2] = false;
    pagina->DisegnoBarraFunzioni();
    StatoMenu.Funzioni[2].Abilitata = true;
    StatoMenu.FunzioneCorrente = 2;
    pagina->CreoMenuOpzioni();
    labOpz(0)->setProperty("Tag", "D");
    tasto(Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(s.pagine.isEmpty());
    tasto(Qt::Key_F3); // the image is disabled: F3 does nothing either
    EXPECT_TRUE(s.pagine.isEmpty());
    tasto(Qt::Key_F9, Qt::ShiftModifier); // no option 8 in diagnostics
    s.rispostaSi = true;
    tasto(Qt::Key_X, Qt::AltModifier); // E&xit, asked first as Escape is
    EXPECT_EQ(s.fine, 1);
}

// Each option's access letter, in every language and with every option shown
// (RVM), opens that option: no function letter takes it first, no other
// option of its menu shares it.
TEST_F(PaginaHomeTest, LeLettereDAccessoDelleOpzioniNonSiScontrano)
{
    const std::filesystem::path dati(qgetenv("GASECU_DATA_DIR").toStdString());
    for (const char* lingua : {"ITALIANO", "ESPANOL"})
        std::filesystem::copy_file(dati / (std::string(lingua) + ".LFG"), cartella / (std::string(lingua) + ".LFG"));
    FlagEdizione.RVM = true;
    prova::Stato().CollegamentoAttivo = true;
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        SCOPED_TRACE(lingua);
        LinguaCorrente = QString::fromLatin1(lingua);
        TuttoAbilitato();
        apro();
        QMap<QString, QString> funzioni;
        for (int f = 0; f < 4; ++f)
            funzioni[SeqFasato::tag(c(QStringLiteral("LabFunzione_%1").arg(f)))] = QStringLiteral("function %1").arg(f);
        funzioni[SeqFasato::tag(c(QStringLiteral("LabUscita")))] = QStringLiteral("exit");
        for (int f = 0; f < 4; ++f) {
            clic(c(QStringLiteral("LabFunzione_%1").arg(f)));
            ASSERT_EQ(StatoMenu.FunzioneCorrente, f);
            QMap<QString, int> viste;
            for (int i = 0; i < 14; ++i) {
                if (!labOpz(i)->isVisible())
                    continue;
                const QString lettera = SeqFasato::tag(labOpz(i));
                const std::string testo = labOpz(i)->text().toStdString();
                EXPECT_FALSE(lettera.isEmpty()) << testo;
                EXPECT_FALSE(funzioni.contains(lettera)) << testo << ": Alt+" << lettera.toStdString() << " opens "
                                                         << funzioni.value(lettera).toStdString();
                EXPECT_FALSE(viste.contains(lettera)) << testo << " and option " << viste.value(lettera) << " share "
                                                      << lettera.toStdString();
                viste[lettera] = i;
            }
        }
        pagina.reset();
    }
}

TEST_F(PaginaHomeTest, SpuntaAccantoAllePagineModificate)
{
    TuttoAbilitato();
    prova::Stato().CollegamentoAttivo = true;
    StatoMenu.PagineModificate[3] = true;
    StatoMenu.PagineModificate[6] = true;
    StatoMenu.Funzioni[1].Opzioni[6].Visibile = false;
    apro();
    tasto(Qt::Key_F2);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(c(QStringLiteral("Spunto_%1").arg(i))->isVisible(), i == 3) << i;
    const QRect spunto = c("Spunto_3")->geometry(), tasto3 = opz(3)->geometry();
    EXPECT_EQ(spunto.right() + 1, tasto3.left());
    EXPECT_NEAR(spunto.center().y(), tasto3.center().y(), 1);
    tasto(Qt::Key_F4); // utilities never show one
    for (int i = 0; i < 14; ++i)
        EXPECT_FALSE(c(QStringLiteral("Spunto_%1").arg(i))->isVisible()) << i;
}

TEST_F(PaginaHomeTest, LUscitaChiedeDiSalvareQuandoUnaMappaECambiata)
{
    TuttoAbilitato();
    prova::Stato().CollegamentoAttivo = true;
    apro();
    tasto(Qt::Key_F2);
    StatoMenu.OpzioneCorrente = 4;
    StatoMenu.MappeDaSalvare = true;
    clic(c("LabUscita"));
    EXPECT_EQ(s.salvataggi, (std::vector<ServiziRegistrati::Salva>{{"99", ""}}));
    EXPECT_EQ(StatoMenu.OpzioneCorrente, -1);
    EXPECT_FALSE(pagina->isEnabled());
    EXPECT_EQ(s.fine, 0);

    // the diagnostic calibration counts too; in utilities or file mode the program just ends
    pagina->setEnabled(true);
    s.salvataggi.clear();
    StatoMenu.MappeDaSalvare = false;
    StatoMenu.DiagnosiModificata = true;
    tasto(Qt::Key_F3);
    clic(c("Uscita"));
    EXPECT_EQ(s.salvataggi.size(), 1u);
    pagina->setEnabled(true);
    s.impostoModoFile(true);
    clic(c("Uscita"));
    EXPECT_EQ(s.fine, 1);
    s.impostoModoFile(false);
    StatoMenu.MappeDaSalvare = true;
    pagina->setEnabled(true);
    StatoMenu.FunzioneCorrente = 3;
    clic(c("Uscita"));
    EXPECT_EQ(s.fine, 2);
}

// Every key that reaches Exit asks first, as Escape does: a Return meant for
// an option never ends the program. Only a click ends it at once.
TEST_F(PaginaHomeTest, EscChiedeConfermaPrimaDiUscire)
{
    apro();
    const QString lettera = pagina->findChild<QLabel*>("LabUscita")->property("Tag").toString();
    ASSERT_EQ(lettera.size(), 1);
    const Qt::Key accelera = Qt::Key(Qt::Key_A + (lettera.at(0).toUpper().unicode() - u'A'));
    struct Caso {
        const char* nome;
        std::function<void()> premo;
    } casi[] = {
        {"Escape", [this] { tasto(Qt::Key_Escape); }},
        {"Return on Exit", [this] { c("Uscita")->setFocus(); QTest::keyClick(c("Uscita"), Qt::Key_Return); }},
        {"Space on Exit", [this] { c("Uscita")->setFocus(); QTest::keyClick(c("Uscita"), Qt::Key_Space); }},
        {"Alt and Exit's letter", [this, accelera] { tasto(accelera, Qt::AltModifier); }},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        s.domande.clear();
        s.fine = 0;
        s.rispostaSi = false;
        k.premo();
        EXPECT_EQ(s.domande, QStringList{LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_50")});
        EXPECT_EQ(s.fine, 0);
        s.rispostaSi = true;
        k.premo();
        EXPECT_EQ(s.fine, 1);
    }
}

TEST_F(PaginaHomeTest, LaFunzioneAvviaIlCollegamentoConTesterPresentOgni100ms)
{
    TuttoAbilitato();
    prova::Parametri5Baud().Tempo_TP = 444;
    apro();
    s.impostoMappeLette(true);
    prova::Stato().Tentativi = 3;
    tasto(Qt::Key_F2);
    EXPECT_EQ(prova::ListaCiclica().Intervallo, 100);
    EXPECT_EQ(prova::ListaCiclica().Timeout, 444);
    EXPECT_EQ(IndiceLista(Lista::Lettura), -1);
    EXPECT_EQ(Tentativi(), 0);
    EXPECT_FALSE(s.mappeLette());
    ASSERT_TRUE(prova::InvioMessaggio());
    EXPECT_TRUE(prova::InvioMessaggio()->isEnabled());
    EXPECT_EQ(prova::InvioMessaggio()->interval(), 50);

    // utilities: no link start; in file mode functions only build the file column
    prova::InvioMessaggio()->setEnabled(false);
    tasto(Qt::Key_F4);
    EXPECT_FALSE(prova::InvioMessaggio()->isEnabled());
    s.impostoModoFile(true);
    tasto(Qt::Key_F1);
    EXPECT_FALSE(prova::InvioMessaggio()->isEnabled());

    // the home page loaded again keeps the link alive at Distanza_TP
    pagina.reset();
    apro();
    EXPECT_EQ(prova::ListaCiclica().Intervallo, Parametri5Baud().Distanza_TP);
}

TEST_F(PaginaHomeTest, CambioFunzioneConMappeNonSalvate)
{
    TuttoAbilitato();
    prova::Stato().CollegamentoAttivo = true;
    apro();
    tasto(Qt::Key_F1);
    EXPECT_EQ(s.cancellazioni, 1); // maps not read: work files go
    StatoMenu.MappeDaSalvare = true;
    tasto(Qt::Key_F1); // already current: no offer
    EXPECT_TRUE(s.salvataggi.empty());
    tasto(Qt::Key_F2); // tuning is not guarded
    EXPECT_TRUE(s.salvataggi.empty());
    tasto(Qt::Key_F1);
    EXPECT_EQ(s.salvataggi, (std::vector<ServiziRegistrati::Salva>{{"0", ""}}));
    EXPECT_EQ(StatoMenu.FunzioneCorrente, 1);

    // a pending variator software guards tuning and turns option clicks into function 0
    pagina->setEnabled(true);
    s.salvataggi.clear();
    StatoMenu.MappeDaSalvare = false;
    s.variatore = "VAR1";
    s.impostoMappeLette(true);
    clic(labOpz(0));
    EXPECT_EQ(StatoMenu.FunzioneCorrente, 0);
    EXPECT_TRUE(s.tarature.empty());
}

TEST_F(PaginaHomeTest, OpzioniDiTaraturaOffertaDiSalvataggio)
{
    const struct {
        std::vector<int> segni;
        int opzione;
        bool lockHard, rvm;
        const char* atteso; // "apro", "salva"
    } casi[] = {
        {{9}, 9, false, false, "apro"},  {{9}, 3, false, false, "salva"}, {{1}, 1, false, false, "apro"},
        {{0}, 1, false, false, "salva"}, {{2}, 5, false, false, "salva"}, {{0, 5}, 3, false, false, "apro"},
        {{2}, 5, true, false, "apro"},   {{2}, 5, true, true, "salva"},   {{}, 12, false, false, "apro"},
    };
    TuttoAbilitato();
    prova::Stato().CollegamentoAttivo = true;
    apro();
    tasto(Qt::Key_F2);
    for (const auto& k : casi) {
        s.salvataggi.clear();
        s.tarature.clear();
        pagina->setEnabled(true);
        StatoMenu.PagineModificate.fill(false);
        for (int m : k.segni)
            StatoMenu.PagineModificate[m] = true;
        s.bloccoHard = k.lockHard;
        FlagEdizione.RVM = k.rvm;
        s.impostoMappeLette(true);
        pagina->clickOpzione(k.opzione);
        EXPECT_EQ(StatoMenu.OpzioneCorrente, k.opzione);
        if (std::string(k.atteso) == "apro") {
            EXPECT_EQ(s.tarature, std::vector<int>{k.opzione}) << k.opzione;
            EXPECT_TRUE(s.salvataggi.empty()) << k.opzione;
        } else {
            EXPECT_TRUE(s.tarature.empty()) << k.opzione;
            EXPECT_EQ(s.salvataggi, (std::vector<ServiziRegistrati::Salva>{{"1", QString::number(k.opzione)}}));
        }
    }
    // maps not read: the map-read page first, whatever the marks
    s.tarature.clear();
    pagina->setEnabled(true);
    s.impostoMappeLette(false);
    pagina->clickOpzione(3);
    EXPECT_EQ(s.lettureMappa, 1);
    EXPECT_TRUE(s.tarature.empty());
    EXPECT_FALSE(pagina->isEnabled());
    // link down: nothing
    pagina->setEnabled(true);
    prova::Stato().CollegamentoAttivo = false;
    pagina->clickOpzione(0);
    EXPECT_EQ(s.lettureMappa, 1);
}

TEST_F(PaginaHomeTest, OpzioniDiProgrammazioneDiagnosiEUtilita)
{
    TuttoAbilitato();
    apro();
    pagina->clickOpzione(0); // no function selected
    prova::Stato().CollegamentoAttivo = true;
    tasto(Qt::Key_F1);
    pagina->clickOpzione(0);
    EXPECT_EQ(s.scelte, std::vector<int>{0});
    prova::Stato().IdentificazioneInAttesa = true;
    pagina->clickOpzione(1);
    EXPECT_EQ(s.guidate, 0);
    prova::Stato().IdentificazioneInAttesa = false;
    pagina->clickOpzione(1);
    EXPECT_EQ(s.guidate, 1);

    tasto(Qt::Key_F3);
    StatoMenu.MappeDaSalvare = true;
    pagina->clickOpzione(1);
    // the offer is told the actuator test was asked for, to open it once answered
    EXPECT_EQ(s.salvataggi, (std::vector<ServiziRegistrati::Salva>{{"2", "1"}}));
    StatoMenu.MappeDaSalvare = false;
    pagina->setEnabled(true);
    s.software = "   ";
    pagina->clickOpzione(3); // no software code: nothing
    s.software = "SW1";
    pagina->clickOpzione(3);
    EXPECT_EQ(s.lettureMappa, 1);
    s.impostoMappeLette(true);
    pagina->setEnabled(true);
    pagina->clickOpzione(3);
    pagina->clickOpzione(0);
    EXPECT_EQ(s.pagine, QStringList({"Diagnostica", "VisInf"}));

    s.pagine.clear();
    tasto(Qt::Key_F4);
    pagina->clickOpzione(0);
    pagina->clickOpzione(4);
    EXPECT_EQ(s.pagine, QStringList({"UpLoad", "Par5Baud"}));
    // utilities 0 with the link down starts it at Distanza_TP
    prova::Stato().CollegamentoAttivo = false;
    prova::InvioMessaggio()->setEnabled(false);
    s.impostoMappeLette(true);
    pagina->clickOpzione(1);
    EXPECT_EQ(prova::ListaCiclica().Intervallo, Parametri5Baud().Distanza_TP);
    EXPECT_TRUE(prova::InvioMessaggio()->isEnabled());
    EXPECT_TRUE(s.mappeLette());
    EXPECT_EQ(s.pagine.size(), 2);

    // an option whose page this program lacks neither stops the link nor opens anything
    prova::Stato().CollegamentoAttivo = true;
    prova::InvioMessaggio()->setEnabled(true);
    s.nonCostruite = {Pagina::CreaDisco};
    pagina->setEnabled(true);
    pagina->clickOpzione(6);
    EXPECT_TRUE(prova::InvioMessaggio()->isEnabled());
    EXPECT_TRUE(CollegamentoAttivo());
    EXPECT_EQ(s.pagine.size(), 2);
    s.nonCostruite.clear();
    pagina->clickOpzione(6);
    EXPECT_FALSE(prova::InvioMessaggio()->isEnabled());
    EXPECT_EQ(s.pagine.back(), QStringLiteral("CreaDisco"));
}

TEST_F(PaginaHomeTest, PassaggioDelMouseDipingeGliStati)
{
    TuttoAbilitato();
    StatoMenu.Funzioni[3].Abilitata = false;
    prova::Stato().CollegamentoAttivo = true;
    apro();
    muovo(c("LabFunzione_0"));
    EXPECT_EQ(immagine("Funzione_0"), "TastoMainSel_VTR");
    EXPECT_EQ(c("LabFunzione_0")->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(immagine("Funzione_3"), "TastoMainDisable_VTR");
    muovo(c("LabFunzione_3"));
    EXPECT_EQ(immagine("Funzione_3"), "TastoMainDisable_VTR");
    EXPECT_EQ(immagine("Funzione_0"), "TastoMain_VTR");
    muovo(c("Uscita"));
    EXPECT_EQ(immagine("Uscita"), "TastoMainSel_VTR");
    tasto(Qt::Key_F2);
    muovo(labOpz(5));
    EXPECT_EQ(immagine("Opzioni_5"), "TastoSecondarioSel_VTR");
    EXPECT_EQ(immagine("Uscita"), "TastoMain_VTR");
    muovo(c("SfondoFinestre"));
    EXPECT_EQ(immagine("Opzioni_5"), "TastoSecondario_VTR");
}

TEST_F(PaginaHomeTest, CtrlF5LasciaIlModoFile)
{
    TuttoAbilitato();
    s.impostoModoFile(true);
    FlagEdizione.RVM = false;
    apro();
    EXPECT_EQ(finestra->titolo(), LeggoTestoLingua("MDISEQF", "CAPTIONOFF"));
    tasto(Qt::Key_F2); // the file-mode column
    EXPECT_EQ(StatoMenu.FunzioneCorrente, 1);
    int mostrate = 0;
    for (int i = 0; i < 14; ++i)
        mostrate += opz(i)->isVisible() ? 1 : 0;
    EXPECT_EQ(mostrate, 12); // option 11 only with WN or RVM, 13 has no text
    EXPECT_LT(opz(1)->y(), opz(0)->y()); // a single stack growing upwards
    EXPECT_EQ(opz(0)->x(), opz(1)->x());
    StatoMenu.PagineModificate[2] = true;
    tasto(Qt::Key_F5, Qt::ControlModifier);
    EXPECT_FALSE(s.modoFile());
    EXPECT_EQ(s.informazioni, QStringList{LeggoTestoLingua("SeqFasato", "MODALITA.0")});
    EXPECT_EQ(finestra->titolo(), LeggoTestoLingua("MDISEQF", "CAPTION"));
    EXPECT_EQ(StatoMenu.FunzioneCorrente, -1);
    EXPECT_FALSE(StatoMenu.PagineModificate[2]);
    EXPECT_TRUE(c("Funzione_0")->isEnabled());
    tasto(Qt::Key_F5, Qt::ControlModifier); // outside file mode: nothing
    EXPECT_EQ(s.informazioni.size(), 1);
}

TEST_F(PaginaHomeTest, SelettoreNXQCambiaEdizione)
{
    FlagEdizione.NXQ = true;
    TuttoAbilitato();
    prova::Stato().CollegamentoAttivo = true;
    apro();
    EXPECT_TRUE(c("fraNXQ")->isVisible());
    EXPECT_TRUE(c<QRadioButton>("optVer_0")->isChecked());
    EXPECT_TRUE(c<QRadioButton>("optEcu_3")->isChecked());
    EXPECT_EQ(c<QLineEdit>("txtCom_2")->text(), "3");
    EXPECT_EQ(c<QRadioButton>("optEcu_0")->text(), "F&&G"); // the ampersand shown as such
    tasto(Qt::Key_F2);
    c<QRadioButton>("optVer_7")->setChecked(true); // VESTOL
    c<QRadioButton>("optEcu_1")->setChecked(true);
    c<QPushButton>("cmdApplicaNXQ")->click();
    EXPECT_TRUE(FlagEdizione.VESTOL);
    EXPECT_TRUE(FlagEdizione.NXQ);
    EXPECT_EQ(ColoreSfondo, Rgb(171, 234, 252));
    EXPECT_EQ(ParametriNXQ.VersioneScelta, 7);
    EXPECT_EQ(ParametriNXQ.CentralinaScelta, 1);
    EXPECT_EQ(finestra->titolo(), LeggoTestoLingua("MDISEQF", "CAPTIONVESTOL"));
    EXPECT_EQ(StatoMenu.FunzioneCorrente, -1);
    EXPECT_FALSE(CollegamentoAttivo());
    loop.advance(20);
    EXPECT_TRUE(c("LogoVestol")->isVisible());
    EXPECT_FALSE(c("LogoFG")->isVisible());
    EXPECT_EQ(immagine("Funzione_0"), "TastoMain_Vestol");
    for (int i = 0; i < 14; ++i)
        EXPECT_FALSE(opz(i)->isVisible());

    // a COM box emptied with space and left shows the stored port again and writes nothing
    QLineEdit* com = c<QLineEdit>("txtCom_2");
    auto lascio = [&] {
        QFocusEvent e(QEvent::FocusOut);
        QCoreApplication::sendEvent(com, &e);
    };
    QTest::keyClicks(com, "1x ");
    EXPECT_EQ(com->text(), "");
    lascio();
    EXPECT_EQ(com->text(), "3");
    EXPECT_FALSE(std::filesystem::exists(FileNXQ()));
    com->clear();
    QTest::keyClicks(com, "1a2");
    EXPECT_EQ(com->text(), "12");
    lascio();
    EXPECT_EQ(ParametriNXQ.Voci[2].PortaCom, 12);
    EXPECT_EQ(LeggoProfilo(FileNXQ(), "NXQ", "MY07", ""), "12");
}

} // namespace
} // namespace gasecu::test
