// The whole program on a real X server, with or without a window manager, driven from
// the keyboard alone: every key goes through the server (XTEST, as xdotool
// sends it), to whichever window the server gives the keyboard, never posted
// to a widget. Each page of the home menu is opened, used and left with
// Escape, and the home page must then answer the next key.
#include "tests/xserver/keyboard_fixture.h"

#include <QScreen>

#include <set>

namespace gasecu::test {
namespace {

struct Voce {
    const char* nome;
    int funzione; // F1..F4 less one
    int opzione; // Shift+F1.. less one
    Pagina pagina;
    // the page's main action, from the keyboard
    std::function<void(Tastiera&)> azione = {};
};

TEST_F(Tastiera, OgniPaginaDelMenuSiApreSiUsaESiLasciaConITasti)
{
    avvioSulServer("QKS");
    if (HasFatalFailure())
        return;
    // the pages that open on an empty data folder (no map image read yet)
    const Voce voci[] = {
        {"ECU information", 2, 0, Pagina::VisInf},
        {"live data", 2, 2, Pagina::VisualDati},
        {"actuator test", 2, 1, Pagina::TestAttuatori},
        {"link settings", 3, 4, Pagina::Par5Baud},
        {"language", 3, 3, Pagina::SceltaLingua},
        // F1 exports: the page is disabled around the copy and must give the keys back
        {"export reports", 3, 7, Pagina::EsportaReport, [](Tastiera&) { Tastiera::premo(QStringLiteral("F1")); }},
        {"acquisitions", 3, 9, Pagina::ArchAcq},
        {"map archive", 3, 8, Pagina::ArchMappe},
        {"software and data versions", 3, 5, Pagina::VidInfor},
        {"ECU information again", 2, 0, Pagina::VisInf},
    };
    int funzione = -1;
    for (const Voce& v : voci) {
        SCOPED_TRACE(v.nome);
        ASSERT_TRUE(attendo([] { return RegistroPagine::istanza().caricata(Pagina::SeqFasato); }));
        QWidget* casa = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_TRUE(attendo([casa] { return casa->isEnabled() && haITasti(casa); }, 10000))
            << "the home page does not have the keyboard; " << stato();
        if (v.funzione != funzione || StatoMenu.FunzioneCorrente != v.funzione) {
            premo(QStringLiteral("F%1").arg(v.funzione + 1));
            funzione = v.funzione;
            ASSERT_TRUE(attendo([&] { return StatoMenu.FunzioneCorrente == v.funzione; }, 10000));
        }
        if (v.funzione <= 2) {
            ASSERT_TRUE(attendo([] { return CollegamentoAttivo(); }, 20000));
        }
        const auto& o = StatoMenu.Funzioni[std::size_t(v.funzione)].Opzioni[std::size_t(v.opzione)];
        if (!o.Abilitata || !RegistroPagine::istanza().registrata(v.pagina))
            continue; // not on this ECU
        premo(QStringLiteral("shift+F%1").arg(v.opzione + 1));
        ASSERT_TRUE(attendo([&] {
            QWidget* p = RegistroPagine::istanza().pagina(v.pagina);
            return p && p->isVisible() && p->isEnabled() && davanti() == p;
        })) << "the page is not shown in front; " << stato();
        QWidget* p = RegistroPagine::istanza().pagina(v.pagina);
        ASSERT_TRUE(attendo([p] { return haITasti(p); }, 5000)) << "the page shown does not have the keyboard; " << stato();
        if (v.azione) {
            v.azione(*this);
            attendo([p] { return !p->isEnabled(); }, 2000);
            ASSERT_TRUE(attendo([p] { return p->isEnabled() && !MsgBox1::aperta(); }, 60000));
            ASSERT_TRUE(attendo([p] { return haITasti(p); }, 5000)) << "the keyboard is lost after the page's action; " << stato();
        }
        premo(QStringLiteral("Escape"));
        EXPECT_TRUE(attendo([&] { return !RegistroPagine::istanza().caricata(v.pagina); }, 20000))
            << "Escape does not leave the page; " << stato();
        if (RegistroPagine::istanza().caricata(v.pagina))
            RegistroPagine::istanza().scarico(v.pagina);
        EXPECT_TRUE(domandeInattese.empty()) << domandeInattese.front().toStdString();
        domandeInattese.clear();
    }
}

// The home page through the server's keys: Tab goes round its buttons and
// the logo and never stops on the bare page, which shows no mark; About,
// opened from the logo by Return, gives the keys back to the logo as
// Escape closes it.
TEST_F(Tastiera, LaHomeTieneITastiSuUnControlloAncheDopoLInformazione)
{
    avvioSulServer("QKS");
    if (HasFatalFailure())
        return;
    QWidget* casa = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
    ASSERT_TRUE(attendo([casa] { return casa->isEnabled() && haITasti(casa); }, 10000)) << stato();
    QWidget* logo = casa->findChild<QWidget*>(QStringLiteral("LogoFG"));
    ASSERT_TRUE(logo && logo->isVisible());
    bool logoRaggiunto = false;
    for (int i = 0; i < 8 && !logoRaggiunto; ++i) {
        premo(QStringLiteral("Tab"));
        lascioPassare(100);
        QWidget* f = QApplication::focusWidget();
        EXPECT_NE(f, casa) << "Tab " << i + 1 << " stopped on the bare page";
        EXPECT_TRUE(f && casa->isAncestorOf(f)) << "Tab " << i + 1 << "; " << stato();
        logoRaggiunto = f == logo;
    }
    ASSERT_TRUE(logoRaggiunto) << stato();
    // round once more: from the logo Tab goes on to a button, not to the page
    premo(QStringLiteral("Tab"));
    lascioPassare(100);
    EXPECT_NE(QApplication::focusWidget(), casa) << "Tab after the logo stopped on the bare page";
    premo(QStringLiteral("shift+Tab"));
    ASSERT_TRUE(attendo([logo] { return QApplication::focusWidget() == logo; }, 2000)) << stato();

    premo(QStringLiteral("Return"));
    ASSERT_TRUE(attendo([] {
        QWidget* i = RegistroPagine::istanza().pagina(Pagina::Infor);
        return i && i->isVisible() && haITasti(i);
    }, 5000)) << "Return on the logo opens About with the keys; " << stato();
    premo(QStringLiteral("Escape"));
    ASSERT_TRUE(attendo([] { return !RegistroPagine::istanza().caricata(Pagina::Infor); }, 5000)) << stato();
    lascioPassare(300);
    EXPECT_EQ(QApplication::focusWidget(), logo) << "after About; " << stato();
}

// The fault codes on the simulator program's own ECU, which has some stored.
class TastieraGuasti : public Tastiera {
protected:
    // From the home page with the keys, the fault page shown in front with its read done.
    QWidget* aproGuasti()
    {
        QWidget* casa = nullptr;
        EXPECT_TRUE(attendo([&] {
            casa = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
            return casa && casa->isEnabled() && haITasti(casa) && CollegamentoAttivo()
                && !ConfigurazioneCentralina.TipoCentralina.isEmpty();
        }, 30000)) << "the home page does not have the keyboard; " << stato();
        premo(QStringLiteral("shift+F4"));
        QWidget* p = nullptr;
        EXPECT_TRUE(attendo([&] {
            p = RegistroPagine::istanza().pagina(Pagina::Diagnostica);
            return p && p->isVisible() && p->isEnabled() && davanti() == p && CodiceRichiesta == -1
                && PossoInviare();
        })) << "the fault page is not shown in front; " << stato();
        EXPECT_TRUE(p && attendo([p] { return haITasti(p); }, 5000)) << "the fault page does not have the keyboard; " << stato();
        return p;
    }
    // The simulator's ECU answering, the changeover page shown in front with the keys.
    QWidget* aproCommutazione()
    {
        avvioConCentralina("QKS");
        if (HasFatalFailure())
            return nullptr;
        EXPECT_TRUE(scelgoFunzione(QStringLiteral("F2"), 1));
        QWidget* casa = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        EXPECT_TRUE(attendo([casa] { return casa->isEnabled() && haITasti(casa); }, 10000)) << stato();
        premo(QStringLiteral("shift+F5"));
        QWidget* p = nullptr;
        EXPECT_TRUE(attendo([&] {
            p = RegistroPagine::istanza().pagina(Pagina::Commutazione);
            return p && p->isVisible() && p->isEnabled() && davanti() == p && haITasti(p) && CodiceRichiesta == -1
                && PossoInviare() && IndiceLista(Lista::Scrittura) == -1;
        })) << "the changeover page is not shown with the keys; " << stato();
        return p;
    }
    void escoConEscape(const char* quando)
    {
        premo(QStringLiteral("Escape"));
        EXPECT_TRUE(attendo([] { return !RegistroPagine::istanza().caricata(Pagina::Diagnostica); }, 20000))
            << "Escape does not leave the fault page " << quando << "; " << stato();
        if (RegistroPagine::istanza().caricata(Pagina::Diagnostica))
            RegistroPagine::istanza().scarico(Pagina::Diagnostica);
    }
};

// Delete, then Yes: the codes go and Escape still leaves; the page opened again,
// with nothing stored and so no row in its grid, leaves on Escape at once.
TEST_F(TastieraGuasti, CancellatiICodiciEscapeLasciaLaPagina)
{
    avvioConCentralina("QKS");
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(centralina->guasti.faults().empty());
    premo(QStringLiteral("F3"));
    ASSERT_TRUE(attendo([] { return StatoMenu.FunzioneCorrente == 2; }, 10000));
    QWidget* p = aproGuasti();
    ASSERT_TRUE(p && !HasFailure());
    auto* griglia = p->findChild<QTableWidget*>(QStringLiteral("MappaErrori"));
    ASSERT_NE(griglia, nullptr);
    ASSERT_TRUE(attendo([griglia] { return griglia->rowCount() > 0; }, 10000)) << stato();
    auto suCancella = [] {
        QWidget* f = QApplication::focusWidget();
        return f && f->objectName() == QStringLiteral("Cancella");
    };
    for (int i = 0; i < 30 && !suCancella(); ++i) {
        premo(QStringLiteral("Tab"));
        attendo(suCancella, 200);
    }
    ASSERT_TRUE(suCancella()) << "Tab does not reach Delete; " << stato();
    rispondo(EsitoSi);
    premo(QStringLiteral("space"));
    ASSERT_TRUE(attendo([&] {
        return centralina->guasti.faults().empty() && griglia->rowCount() == 0 && p->isEnabled() && !MsgBox1::aperta()
            && CodiceRichiesta == -1;
    }, 20000)) << "the codes are not cleared; " << stato();
    ASSERT_TRUE(attendo([p] { return haITasti(p); }, 5000)) << "the keyboard is lost after the clear; " << stato();
    escoConEscape("after the clear");

    // nothing stored now
    p = aproGuasti();
    ASSERT_TRUE(p && !HasFailure());
    EXPECT_EQ(p->findChild<QTableWidget*>(QStringLiteral("MappaErrori"))->rowCount(), 0);
    escoConEscape("opened with no fault stored");
    EXPECT_TRUE(domandeInattese.empty()) << domandeInattese.front().toStdString();
}

// The changeover's first value changed from the keyboard and kept; then a click
// on another tuning option: the map offer it opens is in front, with the keys.
// The keys come as soon as the page has the focus, before its values are read;
// the offer's buttons are then answered with Return. The value is left with
// Return or with Tab.
class OffertaDaTastiera : public TastieraGuasti, public ::testing::WithParamInterface<const char*> {};

TEST_P(OffertaDaTastiera, LOffertaApertaColMouseEDavantiConITasti)
{
    QWidget* p = aproCommutazione();
    ASSERT_TRUE(p && !HasFailure());
    auto suImpulsi = [] {
        QWidget* f = QApplication::focusWidget();
        return f && f->objectName() == QStringLiteral("DatoComm_0");
    };
    for (int i = 0; i < 40 && !suImpulsi(); ++i) {
        premo(QStringLiteral("Tab"));
        attendo(suImpulsi, 200);
    }
    ASSERT_TRUE(suImpulsi()) << stato();
    auto* impulsi = static_cast<QLineEdit*>(QApplication::focusWidget());
    const int prima = impulsi->text().trimmed().toInt();
    premo(QStringLiteral("End"));
    for (int i = 0; i < 6; ++i)
        premo(QStringLiteral("BackSpace"));
    const QString nuovo = QString::number(prima > 1 ? prima - 1 : prima + 1);
    for (QChar c : nuovo)
        premo(QString(c));
    ASSERT_TRUE(attendo([&] { return impulsi->text().trimmed() == nuovo; }, 2000))
        << "typed " << nuovo.toStdString() << ", the field shows " << impulsi->text().toStdString();
    const std::size_t richieste = ecu->requests.size();
    premo(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(attendo([&] {
        for (std::size_t i = richieste; i < ecu->requests.size(); ++i)
            if (ecu->requests[i].size() > 2 && ecu->requests[i][0] == 0x3B && ecu->requests[i][1] == 0xC3)
                return true;
        return false;
    }, 10000)) << GetParam() << " does not send the value; " << stato() << "; " << ecu->requests.size() - richieste << " requests";
    // the page is busy while the ECU takes the value, then answers Escape again
    ASSERT_TRUE(attendo([&] {
        return p->isEnabled() && haITasti(p) && CodiceRichiesta == -1 && PossoInviare();
    }, 10000)) << "the keyboard is lost after the write; " << stato();
    rispondo(EsitoSi); // keep the changes
    premo(QStringLiteral("Escape"));
    ASSERT_TRUE(attendo([] { return !RegistroPagine::istanza().caricata(Pagina::Commutazione); }, 20000)) << stato();
    ASSERT_TRUE(StatoMenu.MappeDaSalvare);
    QWidget* casa = nullptr;
    ASSERT_TRUE(attendo([&] {
        casa = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        return casa && casa->isEnabled() && haITasti(casa) && CodiceRichiesta == -1;
    }, 10000)) << stato();
    int n = -1;
    for (int k : {2, 1})
        if (n < 0 && StatoMenu.Funzioni[1].Opzioni[std::size_t(k)].Abilitata)
            n = k;
    ASSERT_GE(n, 0);
    auto* opzione = casa->findChild<QWidget*>(QStringLiteral("Opzioni_%1").arg(n));
    ASSERT_TRUE(opzione && opzione->isVisible());
    const QPoint dove = opzione->mapToGlobal(opzione->rect().center());
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(dove.x()),
                                                  QString::number(dove.y()), QStringLiteral("click"), QStringLiteral("1")});
    QWidget* offerta = nullptr;
    ASSERT_TRUE(attendo([&] {
        offerta = RegistroPagine::istanza().pagina(Pagina::SalvaOWL);
        return offerta && offerta->isVisible() && offerta->isEnabled() && davanti() == offerta && haITasti(offerta);
    }, 20000)) << "the map offer is not in front with the keys; " << stato();

    // Its buttons answer Return: No on the offer, then OK on the result.
    auto* no = offerta->findChild<QWidget*>(QStringLiteral("NoF"));
    ASSERT_TRUE(no && attendo([no] { return no->isEnabled(); }, 5000)) << stato();
    for (int i = 0; i < 20 && QApplication::focusWidget() != no; ++i) {
        premo(QStringLiteral("Tab"));
        attendo([no] { return QApplication::focusWidget() == no; }, 200);
    }
    ASSERT_EQ(QApplication::focusWidget(), no) << stato();
    premo(QStringLiteral("Return"));
    auto* ok = offerta->findChild<QWidget*>(QStringLiteral("TastoOK"));
    ASSERT_TRUE(ok && attendo([ok] { return ok->isVisible() && QApplication::focusWidget() == ok && CodiceRichiesta == -1; }, 60000))
        << "Return on No does not refuse the offer; " << stato();
    premo(QStringLiteral("Return"));
    EXPECT_TRUE(attendo([] { return !RegistroPagine::istanza().caricata(Pagina::SalvaOWL); }, 10000))
        << "Return on OK does not press it; " << stato();
    EXPECT_TRUE(domandeInattese.empty()) << domandeInattese.front().toStdString();
}
INSTANTIATE_TEST_SUITE_P(Lasciato, OffertaDaTastiera, ::testing::Values("Return", "Tab"));

// What the screen shows of a control, as the server has it.
QImage SchermataControllo(QWidget* w)
{
    const QPoint o = w->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, o.x(), o.y(), w->width(), w->height()).toImage();
}

// What the control paints as it stands now, as the server has it. Qt sends a
// repaint on its own timer, late on a loaded machine: two equal screenshots
// can both be from before it.
QImage DipintoOra(QWidget* w)
{
    w->repaint();
    QGuiApplication::sync();
    return SchermataControllo(w);
}

// The control with the keys is told from itself without them at a glance:
// a line at least two pixels wide all round it changes, not a pixel here and there.
bool SegnoVisibile(const QImage& con, const QImage& senza, const QWidget* w)
{
    if (con.size() != senza.size() || con.isNull())
        return false;
    int diversi = 0;
    for (int y = 0; y < con.height(); ++y)
        for (int x = 0; x < con.width(); ++x) {
            const QColor a = con.pixelColor(x, y), b = senza.pixelColor(x, y);
            diversi += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())})
                > 32;
        }
    // two pixels all round: a one-pixel outline is too faint to be seen
    return diversi >= 3 * (w->width() + w->height());
}

// Tab on the home page, the live page and the fault page (its help and
// context boxes too): each control it reaches wears a mark the screen shows.
TEST_F(TastieraGuasti, TabSegnaOgniControlloCheRaggiunge)
{
    avvioConCentralina("QKS");
    if (HasFatalFailure())
        return;
    const struct {
        const char* nome;
        std::function<QWidget*()> apro;
        std::vector<const char*> attesi; // controls the round must reach
    } casi[] = {
        {"home", [] { return RegistroPagine::istanza().pagina(Pagina::SeqFasato); }, {"Funzione_0", "Uscita"}},
        {"live",
         [this]() -> QWidget* {
             if (!scelgoFunzione(QStringLiteral("F3"), 2))
                 return nullptr;
             premo(QStringLiteral("shift+F3"));
             QWidget* p = nullptr;
             attendo([&] {
                 p = RegistroPagine::istanza().pagina(Pagina::VisualDati);
                 return p && p->isVisible() && p->isEnabled() && davanti() == p && haITasti(p);
             });
             return p;
         },
         {}},
        {"fault codes", [this] { return aproGuasti(); }, {"GuidaDiagnosi", "ContestoAss"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QWidget* pagina = c.apro();
        ASSERT_TRUE(pagina && attendo([pagina] { return pagina->isEnabled() && haITasti(pagina); }, 10000)) << stato();
        std::set<std::string> segnati;
        std::string giro;
        for (int n = 0; n < 40; ++n) {
            premo(QStringLiteral("Tab"));
            attendo([pagina] { return pagina->isEnabled() && CodiceRichiesta == -1; }, 5000);
            QWidget* f = QApplication::focusWidget();
            if (!f || f == pagina || !pagina->isAncestorOf(f))
                continue;
            const std::string nome = f->objectName().isEmpty() ? f->metaObject()->className() : f->objectName().toStdString();
            if (segnati.count(nome))
                break; // round done
            giro += nome + " ";
            const QImage con = DipintoOra(f);
            premo(QStringLiteral("Tab"));
            attendo([pagina] { return pagina->isEnabled() && CodiceRichiesta == -1; }, 5000);
            if (QApplication::focusWidget() == f)
                continue;
            // the mark goes with the keys, by the repaint Qt sends itself
            EXPECT_TRUE(attendo([&] { return SegnoVisibile(con, SchermataControllo(f), f); }, 5000))
                << "Tab reaches " << nome << " without a mark the screen shows";
            segnati.insert(nome);
            premo(QStringLiteral("shift+Tab"));
            attendo([pagina] { return pagina->isEnabled() && CodiceRichiesta == -1; }, 5000);
        }
        EXPECT_FALSE(segnati.empty()) << "Tab reaches no control; " << stato();
        for (const char* a : c.attesi)
            EXPECT_TRUE(segnati.count(a)) << "Tab does not reach " << a << "; stops: " << giro;
        if (pagina != RegistroPagine::istanza().pagina(Pagina::SeqFasato)) {
            const Pagina p = pagina == RegistroPagine::istanza().pagina(Pagina::VisualDati) ? Pagina::VisualDati : Pagina::Diagnostica;
            premo(QStringLiteral("Escape"));
            ASSERT_TRUE(attendo([p] { return !RegistroPagine::istanza().caricata(p); }, 20000)) << stato();
        }
    }
}

// Tab on a page until the keys are on the control the test names; false when
// a whole round does not reach it.
bool TabFinoA(const std::function<bool(QWidget*)>& voluto)
{
    auto su = [&voluto] {
        QWidget* f = QApplication::focusWidget();
        return f && voluto(f);
    };
    for (int i = 0; i < 30 && !su(); ++i)
        Tastiera::premo(QStringLiteral("Tab"));
    return su();
}

// A notice over the map archive, opened by Delete with nothing chosen: while
// it is up the only mark is its own, Delete's focus frame gone from the
// screen; as it closes the keys are back on Delete, not in a list.
TEST_F(Tastiera, UnAvvisoSullaPaginaEUnSoloSegnoEIlPulsanteRiavraITasti)
{
    avvioSulServer("QKS");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(attendo([] { return RegistroPagine::istanza().caricata(Pagina::SeqFasato); }));
    premo(QStringLiteral("F4"));
    ASSERT_TRUE(attendo([] { return StatoMenu.FunzioneCorrente == 3; }, 10000));
    premo(QStringLiteral("shift+F9"));
    QWidget* p = nullptr;
    ASSERT_TRUE(attendo([&] {
        p = RegistroPagine::istanza().pagina(Pagina::ArchMappe);
        return p && p->isVisible() && p->isEnabled() && davanti() == p && haITasti(p);
    })) << stato();
    auto cancella = [](QWidget* f) { return f->objectName().startsWith(QStringLiteral("Cancella_")); };
    ASSERT_TRUE(TabFinoA(cancella)) << stato();
    QWidget* del = QApplication::focusWidget();
    // Delete seen without its mark, then with it
    premo(QStringLiteral("shift+Tab"));
    ASSERT_NE(QApplication::focusWidget(), del) << stato();
    const QImage senza = DipintoOra(del);
    premo(QStringLiteral("Tab"));
    ASSERT_EQ(QApplication::focusWidget(), del) << stato();
    QImage con;
    ASSERT_TRUE(attendo([&] {
        con = SchermataControllo(del);
        return SegnoVisibile(con, senza, del);
    }, 5000)) << "Delete shows no mark with the keys";

    // read while the notice's own loop runs, then answered with Return
    bool visto = false, unSegno = false, coperto = false;
    QElapsedTimer aperto;
    QTimer guardo;
    guardo.setInterval(20);
    QObject::connect(&guardo, &QTimer::timeout, [&] {
        auto* box = qobject_cast<MsgBox1*>(QApplication::activeModalWidget());
        if (visto || !box || QApplication::activeWindow() != box || box->tasti.empty()
            || QApplication::focusWidget() != box->tasti.front())
            return;
        if (!aperto.isValid())
            aperto.start();
        coperto = box->frameGeometry().intersects(QRect(del->mapToGlobal(QPoint(0, 0)), del->size()));
        unSegno = SegnoVisibile(con, SchermataControllo(del), del);
        // the repaint is on its way; the notice stays open until answered
        if (!unSegno && aperto.elapsed() < 20000)
            return;
        visto = true;
        premo(QStringLiteral("Return"));
    });
    guardo.start();
    premo(QStringLiteral("space"));
    ASSERT_TRUE(attendo([&] { return visto && !MsgBox1::aperta(); }, 20000)) << "no notice; " << stato();
    guardo.stop();
    ASSERT_FALSE(coperto) << "the notice covers Delete: the screen cannot show its mark";
    EXPECT_TRUE(unSegno) << "Delete keeps its focus frame under the notice: two marks";
    // with no window manager nobody gives the main window its activation back
    if (GestoreFinestreX()) {
        EXPECT_TRUE(attendo([del] { return QApplication::focusWidget() == del; }, 3000))
            << "the keys are not back on Delete; " << stato();
        EXPECT_TRUE(attendo([&] { return SegnoVisibile(SchermataControllo(del), senza, del); }, 5000))
            << "Delete has the keys again but shows no mark";
    }
    EXPECT_TRUE(domandeInattese.empty()) << domandeInattese.front().toStdString();
}

// The changeover's advanced view, opened from Advanced and closed with
// Escape: the keys are back on Advanced, not on the first field Qt passes
// them to as the view goes.
TEST_F(TastieraGuasti, LaVistaAvanzataChiusaRidaITastiAlPulsante)
{
    QWidget* p = aproCommutazione();
    ASSERT_TRUE(p && !HasFailure());
    ASSERT_TRUE(TabFinoA([](QWidget* f) { return f->objectName() == QStringLiteral("Avanzate"); })) << stato();
    QWidget* avanzate = QApplication::focusWidget();
    premo(QStringLiteral("space"));
    ASSERT_TRUE(attendo([avanzate, p] { return !avanzate->isVisible() && haITasti(p); }, 5000))
        << "the advanced view does not open with the keys; " << stato();
    premo(QStringLiteral("Escape"));
    ASSERT_TRUE(attendo([avanzate] { return avanzate->isVisible(); }, 5000)) << "Escape does not close the view; " << stato();
    EXPECT_TRUE(attendo([avanzate] { return QApplication::focusWidget() == avanzate; }, 3000))
        << "the keys are not back on Advanced; " << stato();
    EXPECT_TRUE(domandeInattese.empty()) << domandeInattese.front().toStdString();
}

} // namespace
} // namespace gasecu::test

