// A kept drawing of the picture cache damaged in any way: the picture is
// still given at its size (the drawing mapped, or drawn again when the file
// is cut or not this one) and never read past the file. An input is a list of
// byte patches (two bytes of offset, one of value) over a drawing the cache
// wrote; one or two bytes left over give the length the file is cut to.
#include "fuzz_common.h"
#include "shell/pictures.h"

#include <QGuiApplication>
#include <QImage>

using namespace gasecu;
using namespace gasecu::fuzz;

namespace {

const QSize Dimensione(16, 12);

std::filesystem::path Disegno()
{
    return CartellaRam() / "picture.svg";
}

std::filesystem::path Cache()
{
    return CartellaRam() / "cache";
}

// The one drawing the cache keeps of the picture.
std::filesystem::path FileTenuto()
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Cache(), ec))
        return e.path();
    return {};
}

const QByteArray& Campione()
{
    static const QByteArray dati = [] {
        const auto svg = readFileWhole(std::filesystem::path(GASECU_SOURCE_DATA_DIR) / "pictures" / "switch_vtr_1.svg");
        if (!svg || !writeFileWhole(Disegno(), *svg))
            Violazione("the sample picture cannot be copied");
        ImpostoCartellaDisegni(Cache());
        const QPixmap pm = CaricoImmagine(Disegno(), Dimensione);
        SalvoDisegni();
        const auto b = readFileWhole(FileTenuto());
        if (pm.isNull() || !b)
            Violazione("the cache keeps no drawing");
        return *b;
    }();
    return dati;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char nome[] = "fuzz_picture_cache";
    static char* argv[] = {nome, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const QByteArray& campione = Campione();
    const std::filesystem::path tenuto = FileTenuto();
    QByteArray file = campione;
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3)
        file[qsizetype((data[i] | data[i + 1] << 8) % file.size())] = char(data[i + 2]);
    if (i < size) {
        const int resto = data[i] | (i + 1 < size ? data[i + 1] << 8 : 0);
        file.truncate(resto % (file.size() + 1));
    }
    writeFileWhole(tenuto, file);
    // A start that finds the drawing on disk.
    ImpostoCartellaDisegni(Cache());
    const QPixmap pm = CaricoImmagine(Disegno(), Dimensione);
    if (pm.isNull() || pm.size() != Dimensione)
        Violazione("a damaged drawing gives no picture");
    const QImage im = pm.toImage();
    if (im.size() != Dimensione)
        Violazione("a damaged drawing gives a picture of another size");
    volatile std::uint32_t somma = 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            somma = somma + im.pixel(x, y);
    SalvoDisegni();
    // Drawn again, the drawing is kept whole again; mapped, it stays as it was.
    const auto dopo = readFileWhole(FileTenuto());
    if (!dopo || (*dopo != campione && *dopo != file))
        Violazione("the cache keeps a drawing it did not make");
    return 0;
}
