// The map-read page in the whole program: chosen from the home menu before a
// tuning page, it reads the simulated ECU's map memory and gives way.
#include "../app/program_fixture.h"

#include "home/home_page.h"
#include "link/status.h"
#include "mapfiles/map_image.h"
#include "mapfiles/pages/map_read_page.h"
#include "platform/files.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/pages.h"
#include "sim/ecu_memory.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>

using namespace gasecu;

namespace {

// Every test starts with collego() and then asks HasFatalFailure(), since a failed ASSERT inside a
// helper only returns from that helper and the test body would run on with no connection.
class PaginaLetturaMappe : public test::Programma {
protected:
    // The program connected to a QKS whose map memory holds a known pattern,
    // the tuning function chosen on the home page.
    void collego()
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        // The product is cut to 16 bits, so neighbouring words differ widely: word 8 is 63355 and
        // word 9 is 71274 - 65536 = 5738.
        for (int i = 0; i < sim::MemoriaEcu::ParoleMappa; ++i)
            memoria.mappa[std::size_t(i)] = std::uint16_t(i * 7919 + 3);
        memoria.installo(*ecu);
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return CollegamentoAttivo(); }, 5000));
        loop.advance(1000);
        // A map already marked as read would make the choice of a tuning page skip the read these
        // tests are about.
        ASSERT_FALSE(MappeLette);
    }
    // A tuning option the home menu offers for this ECU.
    int opzioneTaratura() const
    {
        // Takes the first enabled option, whichever it is for this ECU. The -1 for none must be
        // caught by the caller before it is used as an index.
        for (int n = 1; n <= 12; ++n)
            if (StatoMenu.Funzioni[1].Opzioni[n].Abilitata)
                return n;
        return -1;
    }
    // The page is looked up afresh on each call because it goes away when the read ends; a pointer
    // kept from before would dangle. Null means it is not open.
    LeggoOwl* pagina() const { return dynamic_cast<LeggoOwl*>(RegistroPagine::istanza().pagina(Pagina::LeggoOwl)); }
    std::vector<Bytes> lettureF0() const
    {
        // Filters the simulated ECU's log down to the map reads, in the order sent. The size is
        // tested first so that shorter requests are not indexed past their end.
        std::vector<Bytes> r;
        for (const Bytes& b : ecu->requests)
            if (b.size() >= 2 && b[0] == 0x21 && b[1] == 0xF0)
                r.push_back(b);
        return r;
    }

    sim::MemoriaEcu memoria;
};

TEST_F(PaginaLetturaMappe, LaBarraArrivaInFondoEPoiSiApreLaPaginaScelta)
{
    collego();
    if (HasFatalFailure())
        return;
    const int n = opzioneTaratura();
    ASSERT_GT(n, 0);
    auto* seq = dynamic_cast<SeqFasato*>(home);
    ASSERT_NE(seq, nullptr);
    seq->clickOpzione(n);

    // The click opens the page before returning, so it can be inspected while the read is still at
    // its start.
    LeggoOwl* p = pagina();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_FALSE(home->isEnabled()) << "the home page waits behind the read";
    EXPECT_EQ(p->BarraLettura->maximum(), 80);
    EXPECT_FALSE(p->Segnalazione->text().isEmpty());
    // a page of the main window, centred over the home page, in a frame with
    // its caption and no button
    QApplication::processEvents();
    // The page sits inside a sub-window, so caption, buttons and position belong to its parent
    // widget and not to the page itself.
    auto* cornice = qobject_cast<QMdiSubWindow*>(p->parentWidget());
    ASSERT_NE(cornice, nullptr);
    EXPECT_EQ(cornice->windowTitle(), LeggoTestoLingua(QStringLiteral("LeggoOwl"), QStringLiteral("CAPTION")));
    const Qt::WindowFlags f = cornice->windowFlags();
    EXPECT_TRUE((f & Qt::WindowTitleHint) && !(f & Qt::FramelessWindowHint)) << "no caption shows";
    EXPECT_FALSE(f & (Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    const QRect area = finestra->areaPagine()->viewport()->rect();
    // One pixel of slack on each axis, as centres of integer rectangles round when a size is even.
    EXPECT_LE(std::abs(cornice->geometry().center().x() - area.center().x()), 1) << cornice->geometry().x();
    EXPECT_LE(std::abs(cornice->geometry().center().y() - area.center().y()), 1) << cornice->geometry().y();
    for (QWidget* w : {static_cast<QWidget*>(p->BarraLettura), static_cast<QWidget*>(p->Segnalazione)})
        EXPECT_TRUE(cornice->rect().contains(QRect(w->mapTo(cornice, QPoint()), w->size())))
            << w->objectName().toStdString() << " does not show in the frame";
    // Closing from outside does not cut the read short.
    EXPECT_FALSE(p->close());
    // The refused close must leave the very same page object in place, not a new one.
    EXPECT_EQ(pagina(), p);

    // Starting from -1 lets a first value of 0 pass as no step back.
    int ultimo = -1, massimo = 0;
    bool indietro = false;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            // The page has to be fetched on every pass: its disappearance is the end condition,
            // and the last values seen before it are what the checks below use.
            LeggoOwl* q = pagina();
            if (!q)
                return true;
            // The comparison comes before ultimo is updated, and the flag stays set once a single
            // step back has been seen.
            indietro = indietro || q->BarraLettura->value() < ultimo;
            ultimo = q->BarraLettura->value();
            massimo = q->BarraLettura->maximum();
            return false;
        },
        60000));
    EXPECT_EQ(ultimo, 79) << "the last reply closes the page without moving the bar";
    EXPECT_EQ(massimo, 80);
    EXPECT_FALSE(indietro);

    const auto f0 = lettureF0();
    ASSERT_EQ(f0.size(), 80u);
    // The third and fourth bytes are the offset, low byte first, rising by 100 for each block:
    // 0x0064 is 100 for the second, and 0x1EDC is 7900, or 79 * 100, for the eightieth.
    EXPECT_EQ(f0.front(), (Bytes{0x21, 0xF0, 0x00, 0x00, 0x0E, 0x32}));
    EXPECT_EQ(f0[1], (Bytes{0x21, 0xF0, 0x64, 0x00, 0x0E, 0x32}));
    EXPECT_EQ(f0.back(), (Bytes{0x21, 0xF0, 0xDC, 0x1E, 0x0E, 0x32}));

    EXPECT_TRUE(MappeLette);
    EXPECT_EQ(CodiceRichiesta, -1);
    EXPECT_TRUE(std::filesystem::exists(PercorsoImmagineMappa()));
    // The chosen option goes on: its page opens once built; until then the
    // home page stays rather than leave an empty window.
    EXPECT_EQ(StatoMenu.OpzioneCorrente, n);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::LeggoOwl));
    // The option may map to no page, or to one not registered. In both cases the home page is the
    // one expected to be loaded.
    const std::optional<Pagina> scelta = PaginaOpzioneTaratura(n);
    const bool costruita = scelta && RegistroPagine::istanza().registrata(*scelta);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(costruita ? *scelta : Pagina::SeqFasato));
}

TEST_F(PaginaLetturaMappe, AprireLaPaginaSenzaRichiestaNonLeggeNulla)
{
    collego();
    if (HasFatalFailure())
        return;
    // A recognisable file stands in the image's place, so even a read that merely emptied or
    // recreated it would show.
    ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), QByteArray("earlier image")));
    ASSERT_NE(RegistroPagine::istanza().mostro(Pagina::LeggoOwl), nullptr);
    loop.advance(3000);
    EXPECT_TRUE(lettureF0().empty());
    EXPECT_EQ(readFileWhole(PercorsoImmagineMappa()).value_or(QByteArray()), QByteArray("earlier image"));
}

// One way for a block read to fail; nome is what PrintTo shows for the parameter in the test
// report.
struct Interruzione {
    const char* nome;
    sim::Fault guasto;
};
void PrintTo(const Interruzione& c, std::ostream* os) { *os << c.nome; }

class LetturaInterrotta : public PaginaLetturaMappe, public ::testing::WithParamInterface<Interruzione> {};

TEST_P(LetturaInterrotta, RidaLaPaginaInizialeUsabile)
{
    collego();
    if (HasFatalFailure())
        return;
    // The fault is set once the link is up and strikes the tenth block, so nine good blocks
    // precede it and the read is truly cut in the middle.
    memoria.guastoLetturaMappa(10, GetParam().guasto);
    const int n = opzioneTaratura();
    ASSERT_GT(n, 0);
    dynamic_cast<SeqFasato*>(home)->clickOpzione(n);
    ASSERT_NE(pagina(), nullptr);
    ASSERT_TRUE(loop.runUntil([&] { return pagina() == nullptr; }, 60000));
    loop.advance(500);

    // Exactly ten reads means the failed block is neither asked again nor followed by the
    // eleventh.
    EXPECT_EQ(memoria.lettureMappa, 10);
    EXPECT_FALSE(MappeLette) << "the next choice reads the whole map again";
    EXPECT_EQ(IndiceLista(Lista::Scrittura), -1);
    // The home page was disabled while the read ran, so it must be enabled again as well as
    // present, or the user would be left with a window that takes no input.
    QWidget* h = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
    ASSERT_NE(h, nullptr) << "the home page stays";
    EXPECT_TRUE(h->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Casi, LetturaInterrotta,
                         ::testing::Values(Interruzione{"no reply at block 10", sim::Fault{sim::Fault::Silence}},
                                           Interruzione{"refusal at block 10", sim::Fault{sim::Fault::Negative, 0x31}}));

} // namespace
