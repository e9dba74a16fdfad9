/*
 * Lets the user run one ECU output at a time and edit the injector mask and changeover delay, then
 * puts the ECU back before the page closes. Buttons and check boxes only queue requests; the
 * replies come back through rispostaAttuatori for tests and through the port methods for
 * injectors, delay and images. The enabled state of StartStop[0] doubles as the flag that no test
 * is running, and several methods depend on it. Selection, mask and delay, both current and as
 * read, live in the shared MascheraIniettori record. Leaving is deferred: clickEsci sets
 * AzionePagina to 99, and the timer-driven cosaFaccio acts on it once a request may be sent.
 */
#include "pages/changeover/actuator_test_page.h"

#include "ident/configuration.h"
#include "ident/diagnosis.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "live/sample.h"
#include "pages/changeover/changeover_continuations.h"
#include "pages/changeover/injector_mask.h"
#include "pages/changeover/page_common.h"
#include "params/changeover_switch.h"
#include "params/flow.h"
#include "params/records.h"
#include "params/write_queue.h"
#include "platform/services.h"
#include "shell/focus_order.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/page_centre.h"
#include "shell/navigation.h"
#include "shell/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace gasecu {

using namespace commutazione;
using namespace params;

namespace {

const QString Sezione = QStringLiteral("TestAttuatori");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString tasto(const char* chiave) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); }

bool c31() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::IniettoriC31MY07); }
bool collegato() { return CollegamentoAttivo(); }
auto& maschera() { return MascheraIniettori; }
int statoCentralina() { return Campione[0].StatoCentralina[0]; }

// Tests 16..23 (the modular outputs) need the ECU in state 1, the others in state 0.
bool modulare(int i) { return i >= 16 && i <= 23; }

// The four-injector panel draws which lamps each check box drives: the first
// box injectors 1 and 4, the second 2 and 3.
class PannelloC31 : public QFrame {
public:
    explicit PannelloC31(QWidget* genitore) : QFrame(genitore) {}
    // Fewer than three injectors draw no lines, because neither check box then has a partner lamp
    // to reach; update() schedules the repaint with the new count.
    void impostoIniettori(int n)
    {
        n_ = n;
        update();
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QFrame::paintEvent(e);
        QPainter p(this);
        p.setPen(QPen(BluScuro, 2));
        // from under the check box down to a rail, along it, and up to the partner's lamp
        auto coppia = [&](int casella, int compagno, int binario) {
            // The 540 offset is the centre of a lamp or check box column: lamps start at 420 +
            // 1500 * i and are 240 wide, so column 3 is centred on 5040. Moving those widgets in
            // the constructor means changing these numbers too. The heights 1180 and 620 start
            // just below the box (900 + 255) and end just below the lamp (360 + 240).
            const int xc = Twip(540 + 1500 * casella);
            const int xp = Twip(540 + 1500 * compagno);
            const int y = Twip(binario);
            p.drawLine(xc, Twip(1180), xc, y);
            p.drawLine(xc, y, xp, y);
            p.drawLine(xp, y, xp, Twip(620));
        };
        // Column 1 pairs with 2 from three injectors up, column 0 with 3 only from four. The rails
        // sit at different heights, 1350 and 1500, so the outer pair's line does not run over the
        // inner one.
        if (n_ >= 3)
            coppia(1, 2, 1350);
        if (n_ >= 4)
            coppia(0, 3, 1500);
    }

private:
    int n_ = 0;
};

} // namespace

// Builds both injector panels whatever the ECU family and leaves the choice to
// impostoTestAttuatori. Injector controls start hidden and disabled until mostroIniettori is told
// how many there are. Requests are queued last, when the widgets their replies update exist and
// the shared values have been reset.
TestAttuatori::TestAttuatori(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    if (Finestra())
        Finestra()->impostoTitolo(testo(QStringLiteral("CAPTION")));
    QFont grassetto = font();
    grassetto.setBold(true);

    for (int n = 0; n < 2; ++n) {
        BoxAttuatori[n] = new QGroupBox(this);
        BoxAttuatori[n]->setObjectName(QStringLiteral("BoxAttuatori_%1").arg(n));
        BoxAttuatori[n]->setTitle(testo(QStringLiteral("BOXATTUATORI.%1").arg(n)));
        ImpostoColoreSfondo(BoxAttuatori[n]);
    }
    BoxAttuatori[0]->resize(Twip(12600), Twip(2700));
    BoxAttuatori[1]->resize(Twip(12600), Twip(3300));

    // Eight-injector panel.
    IniettoriQKD = new QFrame(BoxAttuatori[0]);
    IniettoriQKD->setObjectName(QStringLiteral("IniettoriQKD"));
    IniettoriQKD->setGeometry(Twip(120), Twip(300), Twip(7000), Twip(2280));
    ImpostoColoreSfondo(IniettoriQKD);
    for (int i = 0; i < 10; ++i) {
        // Label 8 captions the delay bar, which both panels share, so it belongs to the group box;
        // inside IniettoriQKD it would vanish whenever the four-injector panel is shown.
        QWidget* genitoreLab = i == 8 ? static_cast<QWidget*>(BoxAttuatori[0]) : IniettoriQKD;
        LabInj[i] = CreoEtichetta(genitoreLab, QStringLiteral("LabInj_%1").arg(i));
        LabInj[i]->setText(testo(QStringLiteral("LABINJ.%1").arg(i)));
        ColoreTesto(LabInj[i], BluScuro);
    }
    for (int i = 0; i < 8; ++i) {
        const int x = Twip(120 + 800 * i);
        LabInj[i]->setGeometry(x, Twip(60), Twip(780), Twip(255));
        LabInj[i]->hide();
        Cilindro[i] = CreoEtichetta(IniettoriQKD, QStringLiteral("Cilindro_%1").arg(i));
        Cilindro[i]->setGeometry(x + Twip(200), Twip(360), Twip(240), Twip(240));
        Cilindro[i]->hide();
        Iniettore[i] = new QCheckBox(IniettoriQKD);
        Iniettore[i]->setObjectName(QStringLiteral("Iniettore_%1").arg(i));
        Iniettore[i]->setGeometry(x + Twip(200), Twip(720), Twip(400), Twip(255));
        Iniettore[i]->hide();
        Iniettore[i]->setEnabled(false);
        connect(Iniettore[i], &QCheckBox::clicked, this, [this, i](bool spuntata) {
            if (impostando_)
                return;
            // An unread mask is -1, which has all bits set, so it counts as 0 before one bit is
            // changed. Ticking box 2 on mask 0x03 gives 0x03 | 0x04 = 0x07; unticking it gives
            // 0x03 again.
            const int m = maschera().Maschera < 0 ? 0 : maschera().Maschera;
            modificoMaschera(spuntata ? m | (1 << i) : m & ~(1 << i));
        });
    }
    InjectorConfLock = new QCheckBox(IniettoriQKD);
    InjectorConfLock->setObjectName(QStringLiteral("InjectorConfLock"));
    InjectorConfLock->setGeometry(Twip(120), Twip(1200), Twip(300), Twip(255));
    LabInj[9]->setGeometry(Twip(480), Twip(1200), Twip(6400), Twip(255));
    connect(InjectorConfLock, &QCheckBox::clicked, this,
            [this](bool spuntata) { TrattengoIniettori(spuntata); });

    // Four-injector panel of the C31MY07.
    IniettoriC31MY07 = new PannelloC31(BoxAttuatori[0]);
    IniettoriC31MY07->setObjectName(QStringLiteral("IniettoriC31MY07"));
    IniettoriC31MY07->setGeometry(IniettoriQKD->geometry());
    ImpostoColoreSfondo(IniettoriC31MY07);
    for (int i = 0; i < 4; ++i) {
        LabInjC31[i] = CreoEtichetta(IniettoriC31MY07, QStringLiteral("LabInjC31_%1").arg(i));
        LabInjC31[i]->setText(testo(QStringLiteral("LABINJ.%1").arg(i)));
        LabInjC31[i]->setGeometry(Twip(120 + 1500 * i), Twip(60), Twip(1400), Twip(255));
        LabInjC31[i]->hide();
        ColoreTesto(LabInjC31[i], BluScuro);
        CilindroC31[i] = CreoEtichetta(IniettoriC31MY07, QStringLiteral("CilindroC31_%1").arg(i));
        CilindroC31[i]->setGeometry(Twip(420 + 1500 * i), Twip(360), Twip(240), Twip(240));
        CilindroC31[i]->hide();
    }
    for (int j = 0; j < 2; ++j) {
        IniettoreC31[j] = new QCheckBox(IniettoriC31MY07);
        IniettoreC31[j]->setObjectName(QStringLiteral("IniettoreC31_%1").arg(j));
        IniettoreC31[j]->setGeometry(Twip(420 + 1500 * j), Twip(900), Twip(400), Twip(255));
        IniettoreC31[j]->hide();
        IniettoreC31[j]->setEnabled(false);
        connect(IniettoreC31[j], &QCheckBox::clicked, this, [this, j](bool spuntata) {
            if (impostando_)
                return;
            const int m = maschera().Maschera < 0 ? 0 : maschera().Maschera;
            modificoMaschera(MascheraCoppiaC31(m, j, spuntata, maschera().NumeroIniettori));
        });
    }

    LabInj[8]->setGeometry(Twip(7300), Twip(300), Twip(5200), Twip(255));
    ValRitardo = new QScrollBar(Qt::Horizontal, BoxAttuatori[0]);
    ValRitardo->setObjectName(QStringLiteral("ValRitardo"));
    ValRitardo->setRange(1, 30);
    ValRitardo->setPageStep(5);
    ValRitardo->setGeometry(Twip(7300), Twip(600), Twip(3000), Twip(255));
    ValRitardo->setEnabled(false);
    ValRit = CreoEtichetta(BoxAttuatori[0], QStringLiteral("ValRit"));
    ValRit->setGeometry(Twip(10400), Twip(600), Twip(500), Twip(255));
    // valueChanged also fires for setValue, unlike the clicked signal of the check boxes, so
    // impostando_ is what separates a delay shown by mostroRitardo from one the user chose. The
    // number beside the bar follows the user even when nothing can be sent.
    connect(ValRitardo, &QScrollBar::valueChanged, this, [this](int v) {
        if (impostando_)
            return;
        ValRit->setText(QString::number(v));
        if (!ValRitardo->isEnabled() || !collegato())
            return;
        // Mask and delay travel in the same request, so a new delay is sent by passing the mask
        // through unchanged.
        maschera().Ritardo = v;
        modificoMaschera(maschera().Maschera);
    });

    Commutatore = new ImmagineCliccabile(BoxAttuatori[0]);
    Commutatore->setObjectName(QStringLiteral("Commutatore"));
    Commutatore->setToolTip(QStringLiteral("F5"));
    Commutatore->setGeometry(Twip(8600), Twip(1000), Twip(1400), Twip(1400));
    Commutatore->setScaledContents(true);
    Commutatore->click = [this] { clickCommutatore(); };
    ProporzionoImmagineComm(Commutatore);
    MostroImmagineComm(Commutatore, 0);

    // The tests, in three columns.
    for (int i = 0; i < NumeroTestAttuatori; ++i) {
        TestAttua[i] = new QRadioButton(BoxAttuatori[1]);
        TestAttua[i]->setObjectName(QStringLiteral("TestAttua_%1").arg(i));
        TestAttua[i]->setText(testo(QStringLiteral("TESTATTUA.%1").arg(i)));
        // An auto-exclusive radio button cannot be unticked by clicking it again. The page needs
        // that to clear the choice, so seleziono keeps at most one button ticked instead.
        TestAttua[i]->setAutoExclusive(false);
        // Ten tests to a column: test 26 goes to column 2, row 6, that is x = 120 + 7000 = 7120
        // and y = 300 + 1620 = 1920 twips.
        TestAttua[i]->setGeometry(Twip(120 + 3500 * (i / 10)), Twip(300 + 270 * (i % 10)), Twip(3450), Twip(255));
        ColoreTesto(TestAttua[i], BluScuro);
        connect(TestAttua[i], &QRadioButton::clicked, this, [this, i] { clickTest(i); });
    }
    for (int j = 0; j < 2; ++j) {
        StartStop[j] = new QPushButton(BoxAttuatori[1]);
        StartStop[j]->setObjectName(QStringLiteral("StartStop_%1").arg(j));
        StartStop[j]->setText(tasto(j == 0 ? "TASTOSTART.0" : "TASTOSTOP.0"));
        StartStop[j]->setToolTip(j == 0 ? QStringLiteral("F1") : QStringLiteral("F2"));
        StartStop[j]->setGeometry(Twip(10800), Twip(600 + 600 * j), Twip(1695), Twip(495));
        connect(StartStop[j], &QPushButton::clicked, this, [this, j] { clickStartStop(j); });
    }
    StartStop[1]->setEnabled(false);
    StatoComm = CreoEtichetta(BoxAttuatori[1], QStringLiteral("StatoComm"));
    StatoComm->setGeometry(Twip(10800), Twip(2000), Twip(1700), Twip(255));

    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setWordWrap(true);
    Segnalazione->setFont(grassetto);
    Segnalazione->resize(BoxAttuatori[0]->width(), Twip(495));

    Esci = new QPushButton(this);
    Esci->setObjectName(QStringLiteral("Esci"));
    Esci->setText(tasto("ESCI"));
    Esci->setToolTip(QStringLiteral("ESC"));
    Esci->setFont(grassetto);
    Esci->resize(Twip(1695), Twip(495));
    Esci->hide();
    connect(Esci, &QPushButton::clicked, this, [this] { clickEsci(); });

    // The page's own state, then its requests.
    impostando_ = true;
    InjectorConfLock->setChecked(IniettoriTrattenuti());
    impostando_ = false;
    CodicePagina = CodiceDi(Pagina::TestAttuatori);
    resize(Twip(12000), Twip(9630));
    PosizionoFormAlDisegno(this);
    impostoTestAttuatori();
    AzionePagina = -1;
    // -1 marks a value not read yet; mandoTestAttuatori refuses to write one. The reset has to
    // come before the read is queued, or values left by an earlier opening of the page could be
    // taken for this ECU's.
    maschera().Maschera = maschera().Ritardo = maschera().MascheraLetta = maschera().RitardoLetto = -1;
    maschera().TestScelto = -1;
    // Until a status sample replaces it, this 0 lets the ordinary tests start and holds back the
    // modular ones, which need state 1.
    Campione[0].StatoCentralina[0] = 0;
    Campione[1].StatoCentralina[0] = Campione[1].StatoCentralina[1] = -1;
    AzzeroRichiestaCommutazione();
    SvuotoLista();
    CodaRichieste(Lista::Lettura).metto(RichiestaLettura(idlocale::MascheraIniettori), codicetest::Lettura).chiudo();
    PosizionoLista(Lista::Lettura, 0);
    // The cycle begins with the status request alone at entry 0; entry 1 is filled with the
    // running test's request when a start is confirmed, and emptied after a stop.
    ImpostoListaCiclica({TramaStato()}, TipoRichiesta::InterrogazioneAlTP);
    ImpostoIntervalloInvio(TipoRichiesta::Richiesta);
    if (servizi().loop) {
        cosaFaccio_ = servizi().loop->createTimer();
        cosaFaccio_->setInterval(150);
        cosaFaccio_->setHandler([this] { cosaFaccio(); });
        cosaFaccio_->setEnabled(true);
    }
}

// The timer's handler captures this, so it is switched off before the members go.
TestAttuatori::~TestAttuatori()
{
    if (cosaFaccio_)
        cosaFaccio_->setEnabled(false);
}

// Shows the panel and the tests that depend on the family alone. Tests 8..23 belong to single
// injectors and stay hidden here; mostroIniettori later reveals those that apply, so calling this
// method again would hide them until the next such call.
void TestAttuatori::impostoTestAttuatori()
{
    const bool t = c31();
    IniettoriQKD->setVisible(!t);
    IniettoriQKD->setEnabled(!t);
    IniettoriC31MY07->setVisible(t);
    IniettoriC31MY07->setEnabled(t);
    for (int i = 0; i < NumeroTestAttuatori; ++i) {
        bool on = true;
        if (i == 1 || i == 24)
            on = !t;
        else if (i >= 8 && i <= 23)
            on = false;
        TestAttua[i]->setVisible(on);
        TestAttua[i]->setEnabled(on);
    }
    // In the DIAG edition test 1 stays in view but cannot be chosen, and on the C31 family it is
    // already hidden. This must follow the loop, which enables every test it shows.
    TestAttua[1]->setEnabled(TestAttua[1]->isVisible() && !FlagEdizione.DIAG);
}

// ---- tests ----------------------------------------------------------------------

void TestAttuatori::seleziono(int i)
{
    for (int k = 0; k < NumeroTestAttuatori; ++k)
        TestAttua[k]->setChecked(k == i);
}

// The button has already toggled when this runs. With no test running, a second click on the
// chosen test therefore finds it unticked and stores -1, so nothing is selected.
void TestAttuatori::clickTest(int i)
{
    if (StartStop[0]->isEnabled()) {
        Segnalazione->clear();
        seleziono(TestAttua[i]->isChecked() ? i : -1);
        maschera().TestScelto = TestAttua[i]->isChecked() ? i : -1;
        return;
    }
    // A test runs: the selection stays on it.
    if (maschera().TestScelto >= 0)
        seleziono(maschera().TestScelto);
}

// Needs a selected test: identifiers on the wire start at 1, so test 26 is started with the bytes
// 0x30, 0x1B, 0x07 and stopped with 0x30, 0x1B, 0x00. The identifier is kept in ttInviato_ so that
// rispostaAttuatori can match the reply.
void TestAttuatori::mettoTest(CodaRichieste& coda, bool avvio, int codice)
{
    ttInviato_ = maschera().TestScelto + 1;
    coda.metto({sid::InputOutputControlByLocalIdentifier, std::uint8_t(ttInviato_), std::uint8_t(avvio ? 0x07 : 0x00)}, codice);
}

void TestAttuatori::clickStartStop(int j)
{
    const int t = maschera().TestScelto;
    if (t < 0 || t >= NumeroTestAttuatori || !collegato())
        return;
    // Only a start depends on the ECU state; a stop is sent in any state, so a running test can
    // still be ended after the state has changed.
    if (j == 0 && statoCentralina() != (modulare(t) ? 1 : 0)) {
        QApplication::beep();
        Segnalazione->setText(testo(modulare(t) ? QStringLiteral("SEGNALAZIONE.2") : QStringLiteral("SEGNALAZIONE.0")));
        return;
    }
    Segnalazione->clear();
    CodaRichieste coda;
    const bool avvio = j == 0;
    mettoTest(coda, avvio, avvio ? codicetest::Avvio : codicetest::Arresto);
    coda.avvio();
}

// Reads the reply as identifier in r[1], control byte in r[2] (0x00 stopped, 0x07 active) and
// state in r[3], hence the minimum of four bytes. What follows depends on the code of the request
// being answered: a stop, a stop on the way out, a start, or another reply with 0x07. The buttons
// change here and not at the click, so they show what the ECU confirmed.
Seguito TestAttuatori::rispostaAttuatori(const Bytes& r)
{
    // A reply for another test, or cut short, changes nothing: the time-out recovers.
    if (r.size() < 4 || r[1] != ttInviato_ || (r[2] != 0x00 && r[2] != 0x07))
        return Seguito::Nessuno();
    const int codice = CodiceRichiesta;
    QPointer<TestAttuatori> io(this);
    // The continuations can run after the page has been destroyed, so they hold a QPointer, which
    // then reads as null, instead of this. The wait cursor and the write list are still released
    // in that case.
    auto fine = [io] {
        CursoreAttesa(false);
        FineLista(Lista::Scrittura);
        if (io)
            io->abilito(true);
    };
    if (r[2] == 0x00) {
        AzzeroIndicatoreDiagnosi();
        // On the way out, cosaFaccio may have queued the mask restore behind this stop. The next
        // write entry is therefore asked for first, and the closing is attached to the end of that
        // chain, so the page does not close ahead of the restore.
        if (codice == codicetest::Chiusura) {
            return Seguito::DopoP3([fine] {
                return Seguito::Prossima(Lista::Scrittura, Seguito::Fine().poi([fine] {
                    fine();
                    ChiudoPagina(Pagina::TestAttuatori, false);
                }));
            });
        }
        fine();
        // Rebuilt from the buttons: the test just stopped is normally still ticked, so it stays
        // selected and can be started again at once.
        maschera().TestScelto = -1;
        for (int k = 0; k < NumeroTestAttuatori; ++k)
            if (TestAttua[k]->isChecked())
                maschera().TestScelto = k;
        Segnalazione->clear();
        StartStop[0]->setEnabled(true);
        StartStop[1]->setEnabled(false);
        BoxAttuatori[0]->setEnabled(true);
        StatoComm->clear();
        return Seguito::DopoP3([] {
            ImpostoVoceCiclica(1, {});
            RiavvioCiclo();
            return Seguito::Fine();
        });
    }
    fine();
    if (codice == codicetest::Avvio) {
        StartStop[0]->setEnabled(false);
        StartStop[1]->setEnabled(true);
        // Mask and delay are locked while a test runs, since an edit would go through
        // modificoMaschera and drop the selection that the stop request is built from.
        BoxAttuatori[0]->setEnabled(false);
        // Copied by value because the continuation may outlive the page, and ttInviato_ with it.
        const auto test = std::uint8_t(ttInviato_);
        return Seguito::DopoP3([io, test] {
            RiavvioCiclo();
            ImpostoVoceCiclica(1, CreoTrama(Bytes{sid::InputOutputControlByLocalIdentifier, test, 0x01}));
            ImpostoVoceCiclica(2, {});
            if (io)
                io->Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.1")));
            return Seguito::Fine();
        });
    }
    MostroConnessione();
    // Only test 26 has a state to show, taken from the lowest bit of r[3]: 0x03 & 1 = 1 selects
    // the text STATO.1.
    if (maschera().TestScelto == 26)
        StatoComm->setText(LeggoTestoLingua(QStringLiteral("COMMUTATORE"), QStringLiteral("STATO.%1").arg(r[3] & 1)));
    else
        StatoComm->clear();
    return Seguito::Fine();
}

// ---- mask and delay -----------------------------------------------------------------

void TestAttuatori::modificoMaschera(int nuovaMaschera)
{
    if (!collegato())
        return;
    seleziono(-1);
    maschera().TestScelto = -1;
    Segnalazione->clear();
    maschera().Maschera = nuovaMaschera;
    mandoTestAttuatori(Valori::Correnti, codicetest::Scrittura, CodaRichieste());
}

// The queue comes in by value and may already hold a request, such as the stop from cosaFaccio;
// the mask is added behind it, so the stop goes out first.
void TestAttuatori::mandoTestAttuatori(Valori valori, int codice, CodaRichieste coda)
{
    const bool letti = valori == Valori::Letti;
    const int m = letti ? maschera().MascheraLetta : maschera().Maschera;
    const int d = letti ? maschera().RitardoLetto : maschera().Ritardo;
    // A value still at -1 was never read, so there is nothing valid to send. The page closes
    // instead, and any request already in coda is dropped without being started.
    if (m < 0 || d < 0) {
        AzionePagina = -1;
        ChiudoPagina(Pagina::TestAttuatori, false);
        return;
    }
    coda.metto(RichiestaCD(m, d), codice).avvio();
}

// ---- changeover and exit ------------------------------------------------------------

void TestAttuatori::clickCommutatore()
{
    ChiedoCommutazione();
}

// Runs every 150 ms and does nothing until an exit is asked for. It also waits while the line is
// busy or the window is disabled, leaving AzionePagina at 99 so that the next tick tries again.
void TestAttuatori::cosaFaccio()
{
    if (AzionePagina != 99 || !PossoInviare() || !window()->isEnabled())
        return;
    // Cleared before anything is queued, so that later ticks do not queue the closing requests a
    // second time while the replies are awaited.
    AzionePagina = -1;
    const bool inCorso = !StartStop[0]->isEnabled();
    if (collegato() && inCorso && maschera().TestScelto >= 0) {
        // The running test is stopped first, whatever else is to be restored.
        CodaRichieste coda;
        mettoTest(coda, false, codicetest::Chiusura);
        // Checked here because mandoTestAttuatori would close the page on an unread value and lose
        // the stop held in coda; without both values the stop is sent alone.
        if (maschera().MascheraLetta >= 0 && maschera().RitardoLetto >= 0) {
            mandoTestAttuatori(Valori::Letti, codicetest::Chiusura, coda);
            return;
        }
        coda.avvio();
        return;
    }
    // With no test running, the values read at entry are written back unless the user ticked the
    // hold box, in which case the edited mask stays in the ECU and the page just closes.
    if (collegato() && !inCorso && !IniettoriTrattenuti()) {
        mandoTestAttuatori(Valori::Letti, codicetest::Chiusura, CodaRichieste());
        return;
    }
    ChiudoPagina(Pagina::TestAttuatori, false);
}

// ---- keys and layout ----------------------------------------------------------------

void TestAttuatori::keyPressEvent(QKeyEvent* e)
{
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_F1:
        if (StartStop[0]->isEnabled())
            clickStartStop(0);
        return;
    case Qt::Key_F2:
        if (StartStop[1]->isEnabled())
            clickStartStop(1);
        return;
    case Qt::Key_F5:
        if (Commutatore->isEnabled())
            clickCommutatore();
        return;
    case Qt::Key_Escape:
        if (Esci->isEnabled())
            clickEsci();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

// Order matters: the second box is placed from the first, the message line from the second, and
// CentroInAltezza then needs Exit's final position as the lower limit. Exit stays hidden until the
// first pass here.
void TestAttuatori::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int W = width(), H = height();
    sfondo_->setGeometry(0, 0, W, H);
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
    Esci->move(W / 2 - Esci->width() / 2, H - int(1.2 * Esci->height()));
    Esci->setVisible(true);
    Esci->setEnabled(true);
    BoxAttuatori[0]->move(W / 2 - BoxAttuatori[0]->width() / 2, Twip(120));
    BoxAttuatori[1]->move(BoxAttuatori[0]->x(), BoxAttuatori[0]->geometry().bottom() + Twip(50));
    Segnalazione->setGeometry(BoxAttuatori[0]->x(), BoxAttuatori[1]->geometry().bottom() + Twip(50),
                              BoxAttuatori[0]->width(), Segnalazione->height());
    CentroInAltezza({BoxAttuatori[0], BoxAttuatori[1], Segnalazione}, Esci->y());
    // Tab along the controls as they now stand, Exit at the bottom last
    TabInOrdineDelloSchermo(this);
}

// Only a close from the window system is spontaneous. One issued by the program itself goes
// straight to the base class; were it also turned into an exit request, the page could not be
// closed that way.
void TestAttuatori::closeEvent(QCloseEvent* e)
{
    // Closed from the window menu: the exit runs as from its button.
    if (e->spontaneous()) {
        e->ignore();
        clickEsci();
        return;
    }
    QWidget::closeEvent(e);
}

// ---- ports ----------------------------------------------------------------------------

void TestAttuatori::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

// The flag t picks the panel, with 4 lamps or 8. An index past the end is ignored, so a caller can
// pass 0..7 without knowing which panel is shown.
void TestAttuatori::mostroCilindro(int i, bool acceso, bool t)
{
    QLabel* l = t ? (i < 4 ? CilindroC31[i] : nullptr) : (i < 8 ? Cilindro[i] : nullptr);
    if (!l)
        return;
    l->setVisible(true);
    ColoreLampada(l, acceso);
}

// Shows and ticks the controls for n injectors, replacing whatever was ticked before without
// touching the stored mask. On the eight-injector panel n = 4 shows boxes 0..3 and tests 8..11,
// plus modular tests 16..19 in the RVM edition; the remaining ones are hidden again, so a smaller
// n also works.
void TestAttuatori::mostroIniettori(int n, bool t)
{
    impostando_ = true;
    if (!t) {
        for (int i = 0; i < 8; ++i) {
            const bool c = i < n;
            LabInj[i]->setVisible(c);
            Iniettore[i]->setChecked(c);
            Iniettore[i]->setEnabled(c);
            Iniettore[i]->setVisible(c);
            TestAttua[8 + i]->setEnabled(c);
            TestAttua[8 + i]->setVisible(c);
            TestAttua[16 + i]->setEnabled(c && FlagEdizione.RVM);
            TestAttua[16 + i]->setVisible(c && FlagEdizione.RVM);
        }
    } else {
        for (int i = 0; i < 4; ++i)
            LabInjC31[i]->setVisible(i < n);
        static_cast<PannelloC31*>(IniettoriC31MY07)->impostoIniettori(n);
        for (int j = 0; j < 2; ++j) {
            // The first pair box needs one injector and the second needs two, since box 1 starts
            // from injector 2; with n = 1 only the first is shown.
            const bool c = n >= j + 1;
            IniettoreC31[j]->setChecked(c);
            IniettoreC31[j]->setEnabled(c);
            IniettoreC31[j]->setVisible(c);
        }
    }
    impostando_ = false;
}

void TestAttuatori::mostroImmagineCommutatore(int immagine) { MostroImmagineComm(Commutatore, immagine); }

// With all injectors on there is nothing to hold, so the hold box is cleared and greyed together
// with its caption. Passing false enables both again but does not bring the tick back.
void TestAttuatori::iniettoriAccesi(bool tutti)
{
    if (tutti) {
        impostando_ = true;
        InjectorConfLock->setChecked(false);
        impostando_ = false;
    }
    InjectorConfLock->setEnabled(!tutti);
    LabInj[9]->setEnabled(!tutti);
}

// The group box is disabled from a confirmed start until a confirmed stop or a time-out. Qt also
// reports it as disabled while a parent widget is.
bool TestAttuatori::attuatoriAttivi() const { return BoxAttuatori[0]->isEnabled(); }

std::pair<int, int> TestAttuatori::limitiRitardo() const { return {ValRitardo->minimum(), ValRitardo->maximum()}; }

// The text is set explicitly because the valueChanged handler returns early under impostando_, and
// the signal does not fire at all when the value is unchanged. The flag also keeps a delay just
// read from being sent back as an edit. Enabling the bar comes last, once it holds a real value.
void TestAttuatori::mostroRitardo(int ritardo)
{
    impostando_ = true;
    ValRitardo->setValue(ritardo);
    impostando_ = false;
    ValRitardo->setEnabled(true);
    ValRit->setText(QString::number(ritardo));
}

// Returns the controls to the idle state, since no reply will do it. The selected test is left as
// it was, so it can be started again.
bool TestAttuatori::dopoTimeout(int)
{
    StartStop[0]->setEnabled(true);
    StartStop[1]->setEnabled(false);
    BoxAttuatori[0]->setEnabled(true);
    Segnalazione->clear();
    return false;
}

// A reply can arrive after the user has left, so the page is looked up each time rather than
// remembered; if it is absent or not open, the reply is dropped and nothing further is sent.
Seguito InterpretoRispostaAttuatori(const Bytes& r)
{
    auto* p = dynamic_cast<TestAttuatori*>(RegistroPagine::istanza().pagina(Pagina::TestAttuatori));
    if (!p || !PaginaAperta(Pagina::TestAttuatori))
        return Seguito::Nessuno();
    return p->rispostaAttuatori(r);
}

} // namespace gasecu
