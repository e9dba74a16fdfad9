#include "shell/pictures.h"

#include "platform/files.h"
#include "shell/svg_drawing.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>

#include <bit>
#include <cstring>
#include <set>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

bool Svg(const QString& p) { return p.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive); }

QImage::Format FormatoDisegno(bool opaca) { return opaca ? QImage::Format_RGB888 : QImage::Format_ARGB32_Premultiplied; }

qsizetype ByteRiga(QSize d, QImage::Format f)
{
    // Qt's own row length: whole 32-bit words
    return ((qsizetype(d.width()) * QImage::toPixelFormat(f).bitsPerPixel() + 31) >> 5) << 2;
}

struct Mappa {
    void* base;
    size_t lunghezza;
};

void Smappo(void* info)
{
    auto* m = static_cast<Mappa*>(info);
    ::munmap(m->base, m->lunghezza);
    delete m;
}

// A drawing of a window's size is megabytes of fresh memory, each 4 kB page
// of it one fault when first drawn on. Its whole 2 MB stretches are asked for
// as huge pages (one fault each) where the system offers them on request;
// the rest, smaller than one, keeps small pages, so nothing more is resident.
QImage ImmagineNuova(QSize d, QImage::Format f)
{
    constexpr size_t Grande = size_t(2) << 20;
    const size_t byte = size_t(ByteRiga(d, f)) * size_t(d.height());
    if (byte < Grande)
        return QImage(d, f);
    const size_t lunghezza = (byte + 4095) & ~size_t(4095);
    void* p = ::mmap(nullptr, lunghezza + Grande, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return QImage(d, f);
    const auto inizio = uintptr_t(p);
    const uintptr_t base = (inizio + Grande - 1) & ~uintptr_t(Grande - 1);
    if (base > inizio)
        ::munmap(p, base - inizio);
    if (const uintptr_t fine = inizio + lunghezza + Grande; fine > base + lunghezza)
        ::munmap(reinterpret_cast<void*>(base + lunghezza), fine - (base + lunghezza));
    ::madvise(reinterpret_cast<void*>(base), byte & ~(Grande - 1), MADV_HUGEPAGE);
    return QImage(reinterpret_cast<uchar*>(base), d.width(), d.height(), ByteRiga(d, f), f, Smappo,
                  new Mappa{reinterpret_cast<void*>(base), lunghezza});
}

QImage ImmagineSvg(QSize d, bool opaca) { return ImmagineNuova(d, FormatoDisegno(opaca)); }

// The SVG drawing module beside the program, loaded at the first picture to
// draw; null, and said once, when it cannot be loaded.
DisegnoSvg disegnoSvg()
{
    static const DisegnoSvg f = [] {
        std::error_code ec;
        const fs::path modulo = (fs::read_symlink("/proc/self/exe", ec).parent_path() / ModuloSvg).lexically_normal();
        void* h = ec ? nullptr : ::dlopen(modulo.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* d = h ? reinterpret_cast<DisegnoSvg>(::dlsym(h, FunzioneDisegnoSvg)) : nullptr;
        if (!d)
            qWarning("pictures: cannot load %s: %s", modulo.c_str(), h ? "no drawing function" : ::dlerror());
        return d;
    }();
    return f;
}

QPixmap rendoImmagine(const QString& p, const QByteArray* svg, QSize dimensione, bool opaca)
{
    if (Svg(p)) {
        // An opaque one is drawn straight at three bytes a pixel: the same
        // pixels as a four-byte drawing converted, without its passing copy.
        const DisegnoSvg disegno = disegnoSvg();
        QImage im;
        if (!disegno || !disegno(svg, &p, dimensione, opaca, ImmagineSvg, &im))
            return {};
        // kept as it is: the default conversion would widen RGB888 back to four bytes
        return QPixmap::fromImage(std::move(im), Qt::NoFormatConversion);
    }
    QPixmap pm(p);
    if (!pm.isNull() && dimensione.isValid() && !dimensione.isEmpty())
        pm = pm.scaled(dimensione, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pm;
}

// A kept drawing: this header, then from InizioPixel its rows as Qt lays
// them out. Mapped, not read: the pixels come from the page cache as they
// are painted. Files are only ever replaced by a rename, never rewritten in
// place, so a mapped one cannot shrink under the program.
struct Testata {
    char magia[8];
    quint32 larghezza;
    quint32 altezza;
    quint32 byteRiga;
    quint32 formato;
    char chiave[32];
    quint64 somma; // of the pixels: a file whose pixels were spoilt is drawn again
};
constexpr char Magia[8] = {'G', 'A', 'S', 'P', 'I', 'X', '3', '\0'};
constexpr qsizetype InizioPixel = 4096;

// A fast sum of every byte, in 8-byte words, that a spoilt byte changes; four
// words at a time in four independent lanes, which the processor overlaps.
quint64 SommaPixel(const uchar* p, size_t n)
{
    quint64 a = 0x9E3779B97F4A7C15ull ^ quint64(n), b = 0xC2B2AE3D27D4EB4Full, c = 0x165667B19E3779F9ull,
            d = 0x27D4EB2F165667C5ull;
    const auto passo = [](quint64& h, const uchar* q) {
        quint64 w;
        std::memcpy(&w, q, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    };
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        passo(a, p + i);
        passo(b, p + i + 8);
        passo(c, p + i + 16);
        passo(d, p + i + 24);
    }
    quint64 r = a ^ std::rotl(b, 17) ^ std::rotl(c, 31) ^ std::rotl(d, 47);
    for (; i < n; ++i)
        r = (r ^ p[i]) * 0x100000001B3ull;
    return r;
}

// What the drawing depends on: the picture's bytes, the size, the screen's
// scale, the kind, and the Qt that draws it.
QByteArray ChiaveDisegno(const QByteArray& svg, QSize d, qreal scala, bool opaca)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(QByteArrayLiteral("gasecu drawing 1|"));
    h.addData(QByteArray(qVersion()));
    h.addData(QStringLiteral("|%1x%2@%3|%4|").arg(d.width()).arg(d.height()).arg(scala).arg(opaca).toLatin1());
    h.addData(svg);
    return h.result();
}

QString NomeDisegno(const QByteArray& chiave) { return QString::fromLatin1(chiave.toHex().left(40)) + QStringLiteral(".pix"); }

// The kept drawing, or null when it is missing, cut, is not this one, or its
// pixels no longer give their sum.
QImage MappoDisegno(const fs::path& file, QSize d, bool opaca, const QByteArray& chiave)
{
    const QImage::Format formato = FormatoDisegno(opaca);
    const qsizetype riga = ByteRiga(d, formato);
    const size_t lunghezza = size_t(InizioPixel + riga * d.height());
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    void* base = MAP_FAILED;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) == lunghezza)
        base = ::mmap(nullptr, lunghezza, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (base == MAP_FAILED)
        return {};
    Testata t;
    std::memcpy(&t, base, sizeof t);
    if (std::memcmp(t.magia, Magia, sizeof Magia) != 0 || t.larghezza != quint32(d.width())
        || t.altezza != quint32(d.height()) || t.byteRiga != quint32(riga) || t.formato != quint32(formato)
        || chiave.size() != qsizetype(sizeof t.chiave) || std::memcmp(t.chiave, chiave.constData(), sizeof t.chiave) != 0
        || t.somma != SommaPixel(static_cast<const uchar*>(base) + InizioPixel, lunghezza - size_t(InizioPixel))) {
        ::munmap(base, lunghezza);
        return {};
    }
    return QImage(static_cast<const uchar*>(base) + InizioPixel, d.width(), d.height(), riga, formato, Smappo,
                  new Mappa{base, lunghezza});
}

QByteArray FileDisegno(const QPixmap& pm, bool opaca, const QByteArray& chiave)
{
    QImage im = pm.toImage();
    if (im.format() != FormatoDisegno(opaca))
        im = im.convertToFormat(FormatoDisegno(opaca));
    const qsizetype riga = ByteRiga(im.size(), im.format());
    if (im.bytesPerLine() != riga)
        return {};
    QByteArray dati(InizioPixel + riga * im.height(), '\0');
    Testata t{};
    std::memcpy(t.magia, Magia, sizeof Magia);
    t.larghezza = quint32(im.width());
    t.altezza = quint32(im.height());
    t.byteRiga = quint32(riga);
    t.formato = quint32(im.format());
    std::memcpy(t.chiave, chiave.constData(), sizeof t.chiave);
    std::memcpy(dati.data() + InizioPixel, im.constBits(), size_t(riga * im.height()));
    t.somma = SommaPixel(reinterpret_cast<const uchar*>(dati.constData()) + InizioPixel, size_t(riga * im.height()));
    std::memcpy(dati.data(), &t, sizeof t);
    return dati;
}

struct Voce {
    QString file;
    QSize dimensione;
    qreal scala;
    bool opaca;
    QDateTime modificato;
    QPixmap immagine;
    QByteArray chiave; // empty: not one to keep on disk
    bool suDisco;
};

struct Disegni {
    fs::path cartella;
    std::vector<Voce> voci;
    std::set<QString> usati; // kept drawings this start mapped or wrote
};

Disegni& disegni()
{
    static Disegni d;
    return d;
}

// One picture at one size is drawn once and shared (a pixmap copy shares its
// pixels): the window's and the home page's backgrounds, the home buttons
// that show the same picture. A drawing nobody holds any more is let go at
// the next one made.
QPixmap caricoCondivisa(const fs::path& file, QSize dimensione, qreal scala, bool opaca)
{
    Disegni& s = disegni();
    const QString p = QString::fromStdString(file.string());
    const QDateTime modificato = QFileInfo(p).lastModified();
    for (const Voce& v : s.voci)
        if (v.file == p && v.dimensione == dimensione && v.scala == scala && v.opaca == opaca && v.modificato == modificato)
            return v.immagine;
    std::erase_if(s.voci, [](const Voce& v) { return v.immagine.isDetached(); });

    QPixmap pm;
    QByteArray chiave;
    bool suDisco = false;
    std::optional<QByteArray> svg;
    if (Svg(p) && !s.cartella.empty() && dimensione.isValid() && !dimensione.isEmpty()) {
        svg = readFileWhole(file);
        if (svg) {
            chiave = ChiaveDisegno(*svg, dimensione, scala, opaca);
            const QString nome = NomeDisegno(chiave);
            QImage im = MappoDisegno(s.cartella / nome.toStdString(), dimensione, opaca, chiave);
            if (!im.isNull()) {
                pm = QPixmap::fromImage(std::move(im), Qt::NoFormatConversion);
                suDisco = !pm.isNull();
                if (suDisco)
                    s.usati.insert(nome);
            }
        }
    }
    if (pm.isNull())
        pm = rendoImmagine(p, svg ? &*svg : nullptr, dimensione, opaca);
    if (pm.isNull())
        return pm;
    pm.setDevicePixelRatio(scala);
    s.voci.push_back({p, dimensione, scala, opaca, modificato, pm, chiave, suDisco});
    return pm;
}

} // namespace

QPixmap CaricoImmagine(const fs::path& file, QSize dimensione, qreal scala)
{
    return caricoCondivisa(file, dimensione, scala, false);
}

QPixmap CaricoSfondo(const fs::path& file, QSize dimensione, qreal scala)
{
    return caricoCondivisa(file, dimensione, scala, true);
}

void ImpostoCartellaDisegni(const fs::path& cartella)
{
    Disegni& s = disegni();
    s.cartella = cartella;
    s.voci.clear();
    s.usati.clear();
}

void SalvoDisegni()
{
    Disegni& s = disegni();
    if (s.cartella.empty())
        return;
    if (!createFolders(s.cartella))
        return;
    for (Voce& v : s.voci) {
        if (v.chiave.isEmpty() || v.suDisco || v.immagine.isDetached())
            continue;
        const QString nome = NomeDisegno(v.chiave);
        const QByteArray dati = FileDisegno(v.immagine, v.opaca, v.chiave);
        if (!dati.isEmpty() && writeFileWhole(s.cartella / nome.toStdString(), dati)) {
            v.suDisco = true;
            s.usati.insert(nome);
        }
    }
    // what an earlier start kept and this one did not use (another size or
    // look, a changed picture, a write cut short)
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(s.cartella, ec)) {
        std::error_code ec2;
        if (e.is_regular_file(ec2) && !s.usati.contains(QString::fromStdString(e.path().filename().string())))
            fs::remove(e.path(), ec2);
    }
}

} // namespace gasecu
