// A menu picture drawn from its kept copy shows what a fresh draw would.
#include "tests/support/widget_app.h"
#include "home/home_page.h"
#include "platform/data_folder.h"
#include "shell/look.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace gasecu;

namespace {

QString Sfondo(const char* nome)
{
    return QString::fromStdString((shippedDataFolder() / "pictures" / nome).string());
}

QImage Disegno(ImmagineMenu& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage DisegnoNuovo(const QString& file, QSize lato)
{
    ImmagineMenu w(nullptr);
    w.resize(lato);
    w.impostoFile(file);
    return Disegno(w);
}

} // namespace

TEST(ImmagineMenuTest, DopoUnCambioDiLatoODiFigura)
{
    test::WidgetApp();
    struct Passo {
        const char* cosa;
        const char* figura;
        QSize lato;
    };
    const Passo passi[] = {
        {"first draw", "background_vtr.svg", {300, 200}},
        {"same again", "background_vtr.svg", {300, 200}},
        {"wider", "background_vtr.svg", {480, 200}},
        {"smaller", "background_vtr.svg", {120, 90}},
        {"another look", "background_qu.svg", {120, 90}},
        {"another look, another size", "background_hlk.svg", {640, 360}},
    };
    ImmagineMenu w(nullptr);
    for (const Passo& p : passi) {
        SCOPED_TRACE(p.cosa);
        w.resize(p.lato);
        w.impostoFile(Sfondo(p.figura));
        const QImage visto = Disegno(w);
        EXPECT_EQ(visto.size(), p.lato);
        EXPECT_TRUE(visto == DisegnoNuovo(Sfondo(p.figura), p.lato));
    }
    // the looks differ, so a stale copy would have shown
    EXPECT_FALSE(DisegnoNuovo(Sfondo("background_vtr.svg"), {120, 90})
                 == DisegnoNuovo(Sfondo("background_qu.svg"), {120, 90}));
}

// The background stands in front of the page and the window, which no longer
// paint under it: one that cannot be drawn still shows the page's colour.
TEST(ImmagineMenuTest, UnoSfondoCheNonSiDisegnaMostraIlColoreDellaPagina)
{
    test::WidgetApp();
    const std::uint32_t prima = ColoreSfondo;
    ColoreSfondo = 0x00336699; // red in the low byte
    for (const char* figura : {"missing.svg", "ENGLISH.LFG"}) {
        SCOPED_TRACE(figura);
        ImmagineMenu w(nullptr);
        w.resize(120, 90);
        w.impostoFile(Sfondo(figura));
        const QImage visto = Disegno(w);
        ASSERT_EQ(visto.size(), QSize(120, 90));
        for (int y = 0; y < visto.height(); y += 7)
            for (int x = 0; x < visto.width(); x += 7)
                ASSERT_EQ(visto.pixel(x, y), QColor(0x99, 0x66, 0x33).rgb()) << x << "," << y;
    }
    ColoreSfondo = prima;
}
