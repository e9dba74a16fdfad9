// What the whole program tells the fitter about the link: the status line
// while a link starts, stops and is down, a home option that needs the ECU
// while there is none, and the link-lost advice after its OK.
#include "program_fixture.h"

#include "pages/ecuinfo/ecu_erase_page.h"
#include "pages/link/link_lost_page.h"
#include "link/request.h"
#include "shell/focus_order.h"
#include "shell/language.h"
#include "tests/support/message_answers.h"
#include "sim/ecu_memory.h"
#include "sim/sim_flash.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

using namespace gasecu;
using gasecu::test::Programma;
using gasecu::test::RisposteMessaggi;

namespace {

QString Testo(const char* chiave)
{
    return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(chiave));
}

bool AvvisoAperto() { return RegistroPagine::istanza().caricata(Pagina::OutAgganci); }

class StatoDelCollegamento : public Programma, public RisposteMessaggi {
protected:
    QString stato() const { return finestra->testoStato(FinestraPrincipale::Campo::Segnalazione); }
    bool sessione() const { return CollegamentoAttivo() && !AttesaSessione(); }
};

} // namespace

// "Connected" stands only while a session is up, with the rate and no empty
// fields; the utilities that stop the link say it is not connected, there
// and back on the home page.
TEST_F(StatoDelCollegamento, LaRigaDiStatoDiceCollegatoSoloASessioneInCorsoENonCollegatoDopoLArresto)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    const QString collegato = Testo("SEGNALAZIONE_6");
    bool primaDellaSessione = false;
    QTest::keyClick(home, Qt::Key_F2);
    ASSERT_TRUE(loop.runUntil(
        [&] {
            if (!sessione() && stato().startsWith(collegato))
                primaDellaSessione = true;
            return sessione() && PossoInviare();
        },
        8000));
    loop.advance(1000);
    EXPECT_FALSE(primaDellaSessione);
    EXPECT_EQ(stato(), collegato + QStringLiteral(" (") + Testo("VELOCITA_COLLEGAMENTO").arg(QStringLiteral("38400"))
                           + QLatin1Char(')'));

    // Utilities, Refresh data: the link stops
    QTest::keyClick(home, Qt::Key_F4);
    QTest::keyClick(home, Qt::Key_F3, Qt::ShiftModifier);
    ASSERT_TRUE(RegistroPagine::istanza().caricata(Pagina::AggModel));
    loop.advance(500);
    EXPECT_EQ(stato(), Testo("NON_COLLEGATO"));
    ChiudoPagina(Pagina::AggModel, false);
    loop.advance(2000);
    ASSERT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
    EXPECT_EQ(stato(), Testo("NON_COLLEGATO"));
}

// An option of the home menu that needs the ECU and stays offered once the
// link has fallen, chosen while the ECU does not answer, says why nothing opens.
TEST_F(StatoDelCollegamento, UnaSceltaCheVuoleLaCentralinaSenzaCollegamentoLoDice)
{
    struct Caso {
        Qt::Key funzione;
        Qt::Key opzione;
        const char* nome;
    };
    const Caso casi[] = {
        {Qt::Key_F2, Qt::Key_F6, "tank level"},
        {Qt::Key_F3, Qt::Key_F1, "ECU information"},
        {Qt::Key_F3, Qt::Key_F3, "live data"},
    };
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QWidget* casa = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(casa, nullptr);
        // the function chosen with the link up, then the ECU goes silent
        ecu->setMute(false);
        QTest::keyClick(casa, c.funzione);
        ASSERT_TRUE(loop.runUntil([this] { return sessione() && PossoInviare(); }, 20000));
        ecu->setMute(true);
        ASSERT_TRUE(loop.runUntil([] { return !CollegamentoAttivo(); }, 10000));
        domande.clear();
        rispondo(0);
        QTest::keyClick(casa, c.opzione, Qt::ShiftModifier);
        loop.runUntil([this] { return !domande.isEmpty(); }, 2000);
        ASSERT_EQ(domande.size(), 1);
        EXPECT_EQ(domande[0], Testo("OPZIONE_SENZA_COLLEGAMENTO"));
        EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
        if (AvvisoAperto())
            qobject_cast<OutAgganci*>(RegistroPagine::istanza().pagina(Pagina::OutAgganci))->Esci->click();
        loop.advance(300);
    }
}

// After Refresh data has dropped the link, a column and its option typed in
// quick succession: the option waits for the link its column brings up and
// opens then; no key is lost while the window's input is held around the
// link attempts.
class OpzioneMentreSiCollega : public StatoDelCollegamento {
protected:
    // A page of the window's area as the program's are: a box, a button, a
    // destructive button and a command by its shortcut (as the live page's
    // recording menu has them), each counting what reaches it.
    struct PaginaDiProva {
        QWidget* pagina = new QWidget;
        QLineEdit* campo = new QLineEdit(pagina);
        QPushButton* pulsante = new QPushButton(QStringLiteral("Next"), pagina);
        QPushButton* distruttivo = new QPushButton(QStringLiteral("Delete"), pagina);
        QAction* scorciatoia = new QAction(QStringLiteral("Zeta"), pagina);
        int premuto = 0, cancellato = 0, zeta = 0;
        ~PaginaDiProva()
        {
            if (MDISeqF* f = MDISeqF::istanza())
                f->tolgo(pagina);
            delete pagina;
        }
    };
    std::unique_ptr<PaginaDiProva> mostroPaginaDiProva()
    {
        auto p = std::make_unique<PaginaDiProva>();
        p->pagina->setObjectName("PaginaDiProva");
        p->pagina->resize(400, 200);
        p->campo->setGeometry(10, 10, 200, 30);
        p->pulsante->setGeometry(10, 50, 100, 30);
        p->distruttivo->setGeometry(10, 90, 100, 30);
        SegnoControlloDistruttivo(p->distruttivo);
        p->scorciatoia->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F9));
        p->scorciatoia->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        p->pagina->addAction(p->scorciatoia);
        PaginaDiProva* q = p.get();
        QObject::connect(p->pulsante, &QPushButton::clicked, [q] { ++q->premuto; });
        QObject::connect(p->distruttivo, &QPushButton::clicked, [q] { ++q->cancellato; });
        QObject::connect(p->scorciatoia, &QAction::triggered, [q] { ++q->zeta; });
        finestra->inserisco(p->pagina);
        finestra->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
        return p;
    }
    // cornice: the option's key reaches the home page's frame, not a control of it
    void provo(Qt::Key funzione, Qt::Key opzione, Pagina pagina, int ritardo = 700, bool cornice = false)
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([this] { return sessione() && PossoInviare(); }, 20000));
        QTest::keyClick(home, Qt::Key_F4);
        QTest::keyClick(home, Qt::Key_F3, Qt::ShiftModifier);
        ASSERT_TRUE(RegistroPagine::istanza().caricata(Pagina::AggModel));
        ChiudoPagina(Pagina::AggModel, false);
        ASSERT_TRUE(finoA([] { return !CollegamentoAttivo(); }, 3000));
        attendo(500);
        domande.clear();
        rispondo(0); // a box that comes is answered, and kept
        QWidget* casa = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(casa, nullptr);
        QTest::keyClick(casa, funzione);
        attendo(ritardo);
        const bool ancoraGiu = !CollegamentoAttivo();
        QWidget* fuoco = cornice ? RegistroPagine::istanza().pagina(Pagina::SeqFasato)->parentWidget()
                                 : QApplication::focusWidget();
        if (cornice)
            ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(fuoco));
        QTest::keyClick(fuoco ? fuoco : casa, opzione, Qt::ShiftModifier);
        bool detto = false;
        EXPECT_TRUE(finoA(
            [&] {
                detto = detto
                    || finestra->testoStato(FinestraPrincipale::Campo::Segnalazione1) == Testo("OPZIONE_IN_ATTESA");
                return RegistroPagine::istanza().caricata(pagina);
            },
            60000))
            << "pages: " << [] {
                   std::string n;
                   for (int p = 0; p < 200; ++p)
                       if (RegistroPagine::istanza().caricata(Pagina(p)))
                           n += std::to_string(p) + " ";
                   return n;
               }() << " status: " << finestra->testoStato(FinestraPrincipale::Campo::Segnalazione).toStdString()
            << " / " << finestra->testoStato(FinestraPrincipale::Campo::Segnalazione1).toStdString()
            << " questions: " << domande.join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(domande.contains(Testo("OPZIONE_SENZA_COLLEGAMENTO")));
        if (ancoraGiu)
            EXPECT_TRUE(detto) << "the status line says the option waits for the link";
    }
};

// the option typed while the link is still coming up (0.1 s), and once it is up (1 s)
TEST_F(OpzioneMentreSiCollega, DatiDalVivoSubito) { provo(Qt::Key_F3, Qt::Key_F3, Pagina::VisualDati, 100); }
TEST_F(OpzioneMentreSiCollega, InformazioniCentralinaSubito) { provo(Qt::Key_F3, Qt::Key_F1, Pagina::VisInf, 100); }
TEST_F(OpzioneMentreSiCollega, InformazioniCentralinaDopo) { provo(Qt::Key_F3, Qt::Key_F1, Pagina::VisInf, 1000); }
// the keys on the home page's frame while the page waits for its column
TEST_F(OpzioneMentreSiCollega, InformazioniCentralinaDallaCornice)
{
    provo(Qt::Key_F3, Qt::Key_F1, Pagina::VisInf, 100, true);
}

// A slow ECU: silent when its column is chosen and the option typed, it
// answers some attempts later. The option waits, the status line says so, and
// it opens once the ECU is there; a map read it needs first ends on its page.
struct SceltaLenta {
    const char* nome;
    Qt::Key funzione, opzione;
    Pagina pagina;
};
void PrintTo(const SceltaLenta& s, std::ostream* o) { *o << s.nome; }
class SceltaConCentralinaLenta : public StatoDelCollegamento, public ::testing::WithParamInterface<SceltaLenta> {};

TEST_P(SceltaConCentralinaLenta, SiApreQuandoLaCentralinaRisponde)
{
    const SceltaLenta& k = GetParam();
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    sim::MemoriaEcu memoria; // the maps a tuning or fault page reads first
    memoria.installo(*ecu);
    ecu->setMute(true);
    QTest::keyClick(home, k.funzione);
    attendo(300);
    QWidget* fuoco = QApplication::focusWidget();
    QTest::keyClick(fuoco ? fuoco : home, k.opzione, Qt::ShiftModifier);
    attendo(1000);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(k.pagina));
    EXPECT_EQ(finestra->testoStato(FinestraPrincipale::Campo::Segnalazione1), Testo("OPZIONE_IN_ATTESA"));
    ecu->setMute(false);
    EXPECT_TRUE(finoA([&] { return RegistroPagine::istanza().caricata(k.pagina); }, 30000))
        << "status: " << stato().toStdString() << " / "
        << finestra->testoStato(FinestraPrincipale::Campo::Segnalazione1).toStdString();
}
INSTANTIATE_TEST_SUITE_P(Colonne, SceltaConCentralinaLenta,
                         ::testing::Values(SceltaLenta{"FineTuning", Qt::Key_F2, Qt::Key_F3, Pagina::ModiLight},
                                           SceltaLenta{"FaultCodes", Qt::Key_F3, Qt::Key_F4, Pagina::Diagnostica},
                                           SceltaLenta{"EraseEcu", Qt::Key_F4, Qt::Key_F2, Pagina::CancECU},
                                           SceltaLenta{"SaveMap", Qt::Key_F4, Qt::Key_F1, Pagina::UpLoad}),
                         [](const ::testing::TestParamInfo<SceltaLenta>& i) { return std::string(i.param.nome); });

// The keys typed while the window's input is held (a link attempt, a pause
// of the link's chain) are given in their order once it is back; Return held
// back never presses a destructive button that has the keys by then.
TEST_F(OpzioneMentreSiCollega, ITastiTrattenutiArrivanoDopo)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    QTest::keyClick(home, Qt::Key_F3);
    ASSERT_TRUE(finoA([this] { return sessione() && PossoInviare(); }, 20000));
    attendo(300);
    for (const bool pausa : {false, true}) {
        SCOPED_TRACE(pausa ? "a pause of the chain" : "a link attempt");
        if (pausa)
            finestra->attesaCollegamento(true);
        else
            finestra->abilito(false);
        QTest::keyClick(RegistroPagine::istanza().pagina(Pagina::SeqFasato), Qt::Key_F1, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::VisInf)) << "held while the input is held";
        if (pausa)
            finestra->attesaCollegamento(false);
        else
            finestra->abilito(true);
        EXPECT_TRUE(finoA([] { return RegistroPagine::istanza().caricata(Pagina::VisInf); }, 5000));
        ChiudoPagina(Pagina::VisInf, false);
        attendo(500);
    }
    // the page in front disabled by the link (a session starting): the key that
    // reached the window is kept until the page is back
    QWidget* casa = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
    ASSERT_NE(casa, nullptr);
    casa->setEnabled(false);
    QTest::keyClick(finestra.get(), Qt::Key_F1, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::VisInf));
    casa->setEnabled(true);
    casa->setFocus();
    EXPECT_TRUE(finoA([] { return RegistroPagine::istanza().caricata(Pagina::VisInf); }, 5000));
    ChiudoPagina(Pagina::VisInf, false);
    attendo(500);
    // a destructive control with the keys when they come: Return does not press it
    QPushButton distruttivo(finestra.get());
    int premuto = 0;
    QObject::connect(&distruttivo, &QPushButton::clicked, [&] { ++premuto; });
    SegnoControlloDistruttivo(&distruttivo);
    distruttivo.show();
    finestra->abilito(false);
    QTest::keyClick(RegistroPagine::istanza().pagina(Pagina::SeqFasato), Qt::Key_Return);
    distruttivo.setFocus();
    finestra->abilito(true);
    attendo(100);
    EXPECT_EQ(premuto, 0);
}

// The keys typed while the link's chain pauses (the P3 between two messages,
// an ECU's restart outside a process), on a page of a box, a shortcut and a
// destructive button: each case types during a real pause of the link and
// looks once it is over.
TEST_F(OpzioneMentreSiCollega, ITastiDiUnaPausaVeraArrivanoComeBattuti)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    QTest::keyClick(home, Qt::Key_F3);
    ASSERT_TRUE(finoA([this] { return sessione() && PossoInviare(); }, 20000));
    attendo(300);
    const auto p = mostroPaginaDiProva();
    if (HasFailure())
        return;
    QLineEdit* campo = p->campo;
    int& zeta = p->zeta;
    int& cancellato = p->cancellato;
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_F9, Qt::ShiftModifier);
    ASSERT_EQ(std::exchange(zeta, 0), 1) << "the shortcut outside a pause";
    struct Tasto {
        Qt::Key tasto;
        Qt::KeyboardModifiers mod = Qt::NoModifier;
        bool ripetuto = false; // a key held down repeats by itself
        bool comeX = false;    // the repeat as the X server sends it: a release and a press at one time, unmarked
    };
    struct Caso {
        const char* nome;
        std::vector<Tasto> tasti;
        bool distruttivoDopo; // the destructive button has the keys once the pause ends
        QString testo;        // the box's text after
        int zeta, cancellato;
    };
    auto parola = [](const char* p) {
        std::vector<Tasto> t;
        for (const char* c = p; *c; ++c)
            t.push_back({Qt::Key(Qt::Key_A + (*c - 'a'))});
        return t;
    };
    const Caso casi[] = {
        {"every letter of a word, in order", parola("pressionegas"), false, "pressionegas", 0, 0},
        {"a key held down is one press", {{Qt::Key_X}, {Qt::Key_X, {}, true}, {Qt::Key_X, {}, true}}, false, "x", 0, 0},
        {"a key held down, its repeats unmarked",
         {{Qt::Key_X}, {Qt::Key_X, {}, false, true}, {Qt::Key_X, {}, false, true}}, false, "x", 0, 0},
        {"a shortcut, once", {{Qt::Key_F9, Qt::ShiftModifier}}, false, "", 1, 0},
        {"Space meant for the box", {{Qt::Key_Space}}, true, "", 0, 0},
        {"Return meant for the box", {{Qt::Key_Return}}, true, "", 0, 0},
    };
    quint64 quando = 1000; // the window system's time of the keys sent with one
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        campo->clear();
        campo->setFocus();
        zeta = cancellato = 0;
        EseguoSeguito(Seguito::Pausa(1, [] { return Seguito::Fine(); }));
        ASSERT_TRUE(PausaInCorso());
        for (const Tasto& t : c.tasti) {
            const QString testo = t.tasto == Qt::Key_Space ? QStringLiteral(" ")
                : t.tasto >= Qt::Key_A && t.tasto <= Qt::Key_Z && !(t.mod & Qt::AltModifier)
                ? QString(QChar('a' + (t.tasto - Qt::Key_A)))
                : QString();
            QWidget* f = QApplication::focusWidget() ? QApplication::focusWidget() : finestra.get();
            if (t.comeX) {
                quando += 40;
                QKeyEvent su(QEvent::KeyRelease, t.tasto, t.mod, testo);
                su.setTimestamp(quando);
                QApplication::sendEvent(f, &su);
                QKeyEvent giu(QEvent::KeyPress, t.tasto, t.mod, testo);
                giu.setTimestamp(quando);
                QApplication::sendEvent(f, &giu);
            } else if (t.ripetuto) {
                QKeyEvent p(QEvent::KeyPress, t.tasto, t.mod, testo, true);
                QApplication::sendEvent(f, &p);
            } else {
                QTest::keyClick(f, t.tasto, t.mod);
            }
        }
        attendo(200);
        EXPECT_TRUE(PausaInCorso());
        EXPECT_TRUE(campo->text().isEmpty()) << "given during the pause: " << campo->text().toStdString();
        EXPECT_EQ(zeta, 0) << "the shortcut acted during the pause";
        if (c.distruttivoDopo)
            p->distruttivo->setFocus();
        ASSERT_TRUE(finoA([] { return !PausaInCorso(); }, 5000));
        attendo(200);
        EXPECT_EQ(campo->text(), c.testo);
        EXPECT_EQ(zeta, c.zeta);
        EXPECT_EQ(cancellato, c.cancellato);
    }
}

// A click made while the window's input is held: during a link attempt (the
// ECU silent, the attempts one after the other) it presses nothing, then or
// later, as on the window the attempt disables, while a key typed before it
// still comes once the attempt is over; during a pause of the link's chain it
// presses the button it was made on once the pause ends, after the keys typed
// before it. A pause that starts while an attempt greys the window (a step
// run then, a disk wait's end) does not make such a click count.
TEST_F(OpzioneMentreSiCollega, UnClicDuranteUnTentativoNonPremeNullaDaUnaPausaArrivaDopo)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    ecu->setMute(true);
    QTest::keyClick(home, Qt::Key_F2);
    const auto p = mostroPaginaDiProva();
    if (HasFailure())
        return;
    struct Caso {
        const char* nome;
        bool tentativo, pausa;
        int premuto; // the button's presses once the input is back
    };
    const Caso casi[] = {
        {"a link attempt", true, false, 0},
        {"a pause of the link's chain begun during a link attempt", true, true, 0},
        {"a pause of the link's chain", false, true, 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.tentativo)
            ASSERT_TRUE(finoA([this] { return !finestra->abilitata(); }, 3000));
        if (c.pausa && !c.tentativo) {
            ecu->setMute(false);
            ASSERT_TRUE(finoA([this] { return sessione() && PossoInviare(); }, 20000));
        }
        // with no session there is no request for its end to close
        if (c.pausa)
            EseguoSeguito(Seguito::Pausa(1, [&c] { return c.tentativo ? Seguito::Nessuno() : Seguito::Fine(); }));
        const auto tenuto = [this, &c] { return (c.pausa && PausaInCorso()) || (c.tentativo && !finestra->abilitata()); };
        const auto tuttoTenuto = [this, &c] { return (!c.pausa || PausaInCorso()) && (!c.tentativo || !finestra->abilitata()); };
        ASSERT_TRUE(finoA(tuttoTenuto, 3000));
        p->campo->clear();
        p->campo->setFocus();
        p->premuto = 0;
        QTest::keyClick(p->campo, Qt::Key_X);
        QTest::mouseClick(p->pulsante, Qt::LeftButton);
        QCoreApplication::processEvents();
        ASSERT_TRUE(tuttoTenuto()) << "the hold is over before the click is made";
        EXPECT_EQ(p->premuto, 0) << "pressed while the input is held";
        EXPECT_TRUE(p->campo->text().isEmpty());
        ASSERT_TRUE(finoA([&] { return !tenuto(); }, 5000));
        attendo(200);
        EXPECT_EQ(p->premuto, c.premuto);
        EXPECT_EQ(p->campo->text(), QStringLiteral("x"));
    }
}

// While a page's process runs (an erase, through the ECU's restart and the
// new link after it), each key the fitter presses and each click is refused
// with one beep: a key held down beeps once, not at each of its repeats,
// also where the X server's repeats come unmarked.
TEST_F(OpzioneMentreSiCollega, UnTastoTenutoDuranteUnProcessoSuonaUnaVolta)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    const auto flash = sim::InstallFlash(*ecu, "QKS");
    QTest::keyClick(home, Qt::Key_F3);
    ASSERT_TRUE(finoA([this] { return sessione() && PossoInviare(); }, 20000));
    QTest::keyClick(home, Qt::Key_F4);
    QTest::keyClick(home, Qt::Key_F2, Qt::ShiftModifier);
    QPointer<CancECU> pagina(qobject_cast<CancECU*>(RegistroPagine::istanza().pagina(Pagina::CancECU)));
    ASSERT_TRUE(pagina) << "the utilities' second option opens the erase page";
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    int bip = 0;
    struct Ascolto {
        explicit Ascolto(int& n) { AscoltoBip([&n] { ++n; }); }
        ~Ascolto() { AscoltoBip({}); }
    } ascolto(bip);
    pagina->Cancella->click();
    ASSERT_TRUE(finoA([&] { return ProcessoInCorso(pagina); }, 5000)) << "the erase starts";
    const auto dove = [this] { return finestra->focusWidget() ? finestra->focusWidget() : finestra.get(); };
    // As the X server sends a key held down: its repeats come as a release and
    // a press at one time, which Qt marks as repeats only when both have come
    // in together (segnati), often not.
    quint64 quando = 1000;
    const auto tenuto = [&](Qt::Key k, int ripetizioni, bool segnati = true) {
        const auto mando = [&](QEvent::Type t, bool ripetuto) {
            QKeyEvent e(t, k, Qt::NoModifier, QString(), ripetuto);
            e.setTimestamp(quando);
            QApplication::sendEvent(dove(), &e);
        };
        mando(QEvent::KeyPress, false);
        for (int i = 0; i < ripetizioni; ++i) {
            quando += 40;
            mando(QEvent::KeyRelease, segnati);
            mando(QEvent::KeyPress, segnati);
        }
        quando += 40;
        mando(QEvent::KeyRelease, false);
        quando += 200;
    };
    struct Caso {
        const char* nome;
        std::function<void()> fatto;
        int bip;
    };
    const Caso casi[] = {
        {"Escape pressed", [&] { tenuto(Qt::Key_Escape, 0); }, 1},
        {"Escape held down", [&] { tenuto(Qt::Key_Escape, 8); }, 1},
        {"Escape held down, its repeats unmarked", [&] { tenuto(Qt::Key_Escape, 8, false); }, 1},
        {"Return held down", [&] { tenuto(Qt::Key_Return, 8); }, 1},
        {"Tab pressed twice", [&] { tenuto(Qt::Key_Tab, 0); tenuto(Qt::Key_Tab, 0); }, 2},
        {"a click on Delete", [&] { QTest::mouseClick(pagina->Cancella, Qt::LeftButton); }, 1},
        // as the X server's double click comes: its second press as a double click
        {"a double click on Delete",
         [&] {
             QTest::mouseClick(pagina->Cancella, Qt::LeftButton);
             const QPointF p = QRectF(pagina->Cancella->rect()).center();
             QMouseEvent doppio(QEvent::MouseButtonDblClick, p, pagina->Cancella->mapToGlobal(p), Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(pagina->Cancella, &doppio);
             QTest::mouseRelease(pagina->Cancella, Qt::LeftButton);
         },
         2},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(pagina && ProcessoInCorso(pagina)) << "the erase ended before the fitter's keys";
        bip = 0;
        c.fatto();
        QCoreApplication::processEvents();
        EXPECT_EQ(bip, c.bip);
        attendo(100);
    }
    ASSERT_TRUE(finoA([&] { return !pagina || !ProcessoInCorso(pagina); }, 300000));
    attendo(1000);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::CancECU)) << "a key refused acted later";
    EXPECT_EQ(flash->erases.size(), 1u) << "erased once";
}

// While the advice shows, the status line says "Not connected". After its OK
// the advice stays closed while the fitter keeps his function,
// however long the ECU stays silent; choosing a function asks again.
TEST_F(StatoDelCollegamento, DopoLOkLAvvisoNonTornaFinchéNonSiSceglieDiNuovo)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    ecu->setMute(true);
    QTest::keyClick(home, Qt::Key_F2);
    ASSERT_TRUE(loop.runUntil(AvvisoAperto, 30000));
    auto* avviso = qobject_cast<OutAgganci*>(RegistroPagine::istanza().pagina(Pagina::OutAgganci));
    ASSERT_NE(avviso, nullptr);
    // while the advice shows, the status line says the program is not connected
    for (int i = 0; i < 10; ++i) {
        loop.advance(500);
        EXPECT_TRUE(stato().startsWith(Testo("NON_COLLEGATO"))) << stato().toStdString();
    }
    avviso->Esci->click();
    ASSERT_TRUE(loop.runUntil([] { return !AvvisoAperto(); }, 1000));
    const int tentativi = ecu->fastWakeups;

    EXPECT_FALSE(loop.runUntil(AvvisoAperto, 60000));
    EXPECT_GT(ecu->fastWakeups, tentativi + 10) << "the link keeps trying behind it";
    EXPECT_TRUE(finestra->isEnabled());

    // the fitter chooses a function again
    QTest::keyClick(RegistroPagine::istanza().pagina(Pagina::SeqFasato), Qt::Key_F3);
    EXPECT_TRUE(loop.runUntil(AvvisoAperto, 30000));
}

// A device the user may not open is told as such on the link-lost page, with
// how to mend it, in the language the fitter chose.
TEST_F(StatoDelCollegamento, UnaPortaCheLUtenteNonPuoAprireLoDiceSullAvviso)
{
    line.setOpenFails(true, SerialPort::Fault::NoPermission);
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    const Qt::Key funzioni[] = {Qt::Key_F2, Qt::Key_F3, Qt::Key_F2};
    const char* lingue[] = {"ENGLISH", "ITALIANO", "ESPANOL"};
    const QString scelta = LinguaCorrente;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lingue[i]);
        LinguaCorrente = QLatin1String(lingue[i]);
        const QString permesso = Testo("PORTA_PERMESSO");
        ASSERT_FALSE(permesso.isEmpty());
        QTest::keyClick(RegistroPagine::istanza().pagina(Pagina::SeqFasato), funzioni[i]);
        ASSERT_TRUE(loop.runUntil(AvvisoAperto, 30000));
        auto* avviso = qobject_cast<OutAgganci*>(RegistroPagine::istanza().pagina(Pagina::OutAgganci));
        ASSERT_NE(avviso, nullptr);
        // the label may carry break points inside long words
        const QString mostrato = avviso->Segnalazione->text().remove(QChar(0x200B));
        EXPECT_TRUE(mostrato.contains(permesso)) << mostrato.toStdString();
        EXPECT_TRUE(mostrato.contains(QStringLiteral("Permission denied"))) << mostrato.toStdString();
        avviso->Esci->click();
        ASSERT_TRUE(loop.runUntil([] { return !AvvisoAperto(); }, 1000));
    }
    LinguaCorrente = scelta;
}
