/*
 * Checks that a picture drawn from an SVG and kept in a cache folder comes back with exactly the
 * pixels Qt gives when it draws the same SVG directly. Every test runs once for the opaque loader
 * and once for the transparent one, with a figure and a cache path in its own temporary folder. A
 * start is played by setting the folder, loading and then saving, while a watcher collects the
 * files written; if that list stays empty, the start had nothing new to keep.
 */
#include "shell/pictures.h"

#include "platform/files.h"
#include "tests/support/widget_app.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

// A background like the shipped ones: a gradient, repeated stripes with
// alpha, and text.
QByteArray Figura(const char* colore)
{
    // The delimiter x is needed: the fill that refers to the gradient holds a closing bracket
    // followed by a quote, which would end a plain raw string.
    return QByteArray(R"x(<svg xmlns="http://www.w3.org/2000/svg" width="320" height="200" viewBox="0 0 320 200">)x"
                      R"x(<defs><linearGradient id="s" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="20" y2="8" spreadMethod="repeat">)x"
                      R"x(<stop offset="0" stop-color="#ffffff" stop-opacity="0.25"/><stop offset="0.5" stop-color="#ffffff" stop-opacity="0"/>)x"
                      R"x(</linearGradient></defs><rect width="320" height="200" fill=")x")
        + colore
        + R"x("/><rect x="10" y="10" width="300" height="180" rx="20" fill="url(#s)"/>)x"
          R"x(<text x="300" y="180" font-size="40" fill="#e8f6fc" fill-opacity="0.35" text-anchor="end">GAS</text></svg>)x";
}

// The drawing as Qt makes it with nothing in between: opaque on black at four
// bytes a pixel, or on a transparent pixmap.
QImage Riferimento(const QByteArray& svg, QSize d, bool opaca)
{
    QSvgRenderer r(svg);
    if (opaca) {
        QImage im(d, QImage::Format_RGB32);
        im.fill(Qt::black);
        QPainter p(&im);
        p.setRenderHint(QPainter::Antialiasing);
        r.render(&p);
        p.end();
        return im.convertToFormat(QImage::Format_RGB888);
    }
    QPixmap pm(d);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    r.render(&p);
    p.end();
    return pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Brings a loaded pixmap to the format Riferimento() returns for the same opaca, since QImage's ==
// is false when the formats differ.
QImage Pixel(const QPixmap& pm, bool opaca)
{
    return pm.toImage().convertToFormat(opaca ? QImage::Format_RGB888 : QImage::Format_ARGB32_Premultiplied);
}

// The parameter picks the loader: true for CaricoSfondo and RGB888, false for CaricoImmagine and
// premultiplied alpha.
class Disegni : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        WidgetApp();
        ASSERT_TRUE(dir_.isValid());
        figura = fs::path(dir_.path().toStdString()) / "background.svg";
        cache = fs::path(dir_.path().toStdString()) / "cache";
        scrivoFigura("#2a6f97");
        // Set after the first figure is written, so that write cannot land in scritti.
        setFileWriteWatcher([this](const fs::path& f) { scritti.push_back(f); });
    }
    void TearDown() override
    {
        // Both settings outlive the fixture: the watcher holds this, and the folder is about to be
        // deleted with dir_.
        setFileWriteWatcher({});
        ImpostoCartellaDisegni({});
    }
    void scrivoFigura(const char* colore)
    {
        // svg keeps the bytes just written, so Riferimento() draws from what the loader reads.
        svg = Figura(colore);
        ASSERT_TRUE(writeFileWhole(figura, svg));
    }
    // One start of the program: it draws the picture, shows it, and keeps
    // its drawings once it has been drawn.
    QImage avvio()
    {
        // The folder has to be set before the load for a kept drawing to be found. The pixels are
        // read after the save, so a save that spoiled the shown pixmap would fail too.
        ImpostoCartellaDisegni(cache);
        const QPixmap pm = carico();
        SalvoDisegni();
        return Pixel(pm, opaca());
    }
    QPixmap carico() { return opaca() ? CaricoSfondo(figura, Dimensione) : CaricoImmagine(figura, Dimensione); }
    bool opaca() const { return GetParam(); }
    std::vector<fs::path> tenuti() const
    {
        std::vector<fs::path> v;
        // With an error code a missing folder gives an empty list instead of an exception.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(cache, ec))
            v.push_back(e.path());
        return v;
    }

    static constexpr QSize Dimensione{400, 260};
    QTemporaryDir dir_;
    fs::path figura, cache;
    QByteArray svg;
    std::vector<fs::path> scritti;
};

INSTANTIATE_TEST_SUITE_P(OpacaETrasparente, Disegni, ::testing::Bool());

TEST_P(Disegni, UnDisegnoTenutoTornaDalDiscoConGliStessiPixel)
{
    const QImage atteso = Riferimento(svg, Dimensione, opaca());
    EXPECT_EQ(avvio(), atteso);
    ASSERT_EQ(scritti.size(), 1u);
    ASSERT_EQ(tenuti().size(), 1u);

    // the next start maps it: nothing drawn to write again
    scritti.clear();
    EXPECT_EQ(avvio(), atteso);
    EXPECT_TRUE(scritti.empty());
    EXPECT_EQ(tenuti().size(), 1u);
}

// A window-sized drawing sits in memory of its own (megabytes, huge pages
// where offered): the same pixels, kept and mapped back alike.
TEST_P(Disegni, UnDisegnoGrandeComeUnaFinestra)
{
    // Opaque rows take 1283 * 3 = 3849 bytes and QImage pads them to 3852; with alpha they take
    // 5132 and need no padding.
    const QSize finestra(1283, 777); // rows not a multiple of four bytes
    const QImage atteso = Riferimento(svg, finestra, opaca());
    for (int avvio = 0; avvio < 2; ++avvio) {
        SCOPED_TRACE(avvio);
        ImpostoCartellaDisegni(cache);
        const QPixmap pm = opaca() ? CaricoSfondo(figura, finestra) : CaricoImmagine(figura, finestra);
        EXPECT_EQ(Pixel(pm, opaca()), atteso);
        SalvoDisegni();
    }
    EXPECT_EQ(scritti.size(), 1u);
}

TEST_P(Disegni, SenzaCartellaSiDisegnaSoltanto)
{
    ImpostoCartellaDisegni({});
    EXPECT_EQ(Pixel(carico(), opaca()), Riferimento(svg, Dimensione, opaca()));
    SalvoDisegni();
    EXPECT_TRUE(scritti.empty());
}

TEST_P(Disegni, UnDisegnoGuastoSiRifiutaESiRifa)
{
    const QImage atteso = Riferimento(svg, Dimensione, opaca());
    avvio();
    ASSERT_EQ(tenuti().size(), 1u);
    const fs::path tenuto = tenuti().front();
    // Every damage below starts from these good bytes, and each round must put them back exactly,
    // so the drawing and its file have to be repeatable.
    const QByteArray buono = *readFileWhole(tenuto);
    struct Guasto {
        const char* nome;
        std::function<QByteArray(QByteArray)> guasto;
    };
    const Guasto guasti[] = {
        {"cut", [](QByteArray b) { return b.left(b.size() - 1); }},
        {"empty", [](QByteArray) { return QByteArray(); }},
        {"longer", [](QByteArray b) { return b + '\0'; }},
        {"not one", [](QByteArray b) { b[0] = 'X'; return b; }},
        {"another key", [](QByteArray b) { b[28] = char(b[28] ^ 1); return b; }},
        {"another width", [](QByteArray b) { b[8] = char(b[8] + 1); return b; }},
        // a sound header over pixels that are not the drawing's
        {"random pixels",
         [](QByteArray b) {
             // A fixed seed gives the same noise on every run. The product wraps at 32 bits and
             // the top byte is used: the first x is 3554416254, so the first byte written is 211.
             quint32 x = 12345;
             for (qsizetype i = 4096; i < b.size(); ++i) {
                 x = x * 1103515245u + 12345u;
                 b[i] = char(x >> 24);
             }
             return b;
         }},
        {"one pixel byte", [](QByteArray b) { b[b.size() - 5] = char(b[b.size() - 5] ^ 0x10); return b; }},
    };
    for (const Guasto& g : guasti) {
        SCOPED_TRACE(g.nome);
        QFile f(QString::fromStdString(tenuto.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(g.guasto(buono));
        f.close();
        scritti.clear();
        EXPECT_EQ(avvio(), atteso);
        EXPECT_EQ(scritti.size(), 1u); // drawn again and kept whole
        EXPECT_EQ(*readFileWhole(tenuto), buono);
    }
}

TEST_P(Disegni, UnaFiguraCambiataNonPrendeIlVecchioDisegno)
{
    avvio();
    // Both colours have seven characters, so neither the path nor the file size gives the change
    // away.
    scrivoFigura("#92ceeb");
    const QImage nuova = Riferimento(svg, Dimensione, opaca());
    EXPECT_EQ(avvio(), nuova);
    // the old drawing is not kept beside the new one
    EXPECT_EQ(tenuti().size(), 1u);
    scritti.clear();
    EXPECT_EQ(avvio(), nuova);
    EXPECT_TRUE(scritti.empty());
}

TEST_P(Disegni, UnaCartellaCheNonSiPuoScrivereCostaSoloIlDisegno)
{
    // A plain file where the folder should be stops it from being made, whatever the user's
    // permissions.
    ASSERT_TRUE(writeFileWhole(cache, "not a folder"));
    scritti.clear();
    EXPECT_EQ(avvio(), Riferimento(svg, Dimensione, opaca()));
    EXPECT_TRUE(scritti.empty());
    EXPECT_EQ(*readFileWhole(cache), "not a folder");
}

TEST_P(Disegni, UnFileCheNonEUnaFiguraNonDisegnaNulla)
{
    // Broken XML: the loader gives a null pixmap, and the failure is not kept as a drawing.
    ASSERT_TRUE(writeFileWhole(figura, "<svg"));
    ImpostoCartellaDisegni(cache);
    EXPECT_TRUE(carico().isNull());
    SalvoDisegni();
    EXPECT_TRUE(tenuti().empty());
}

} // namespace
} // namespace gasecu::test
