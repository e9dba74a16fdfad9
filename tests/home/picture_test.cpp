// A menu picture drawn from its kept copy shows what a fresh draw would.
#include "tests/support/widget_app.h"
#include "home/home_page.h"
#include "platform/data_folder.h"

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
