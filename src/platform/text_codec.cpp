#include "platform/text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace gasecu {

namespace {

// 0x80-0x9F of Windows-1252. The five bytes the code page leaves undefined
// (81 8D 8F 90 9D) map to the C1 controls of the same value, as Windows does,
// so every byte survives a round trip.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString fromWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.append(QChar(b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : char16_t(b)));
    }
    return out;
}

QByteArray toWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i; // one character outside the code page
            out.append('?');
            continue;
        }
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k) {
            if (kHigh[k] == u) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out.append(mapped);
    }
    return out;
}

QString decodeTextFile(const QByteArray& bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return fromWindows1252(bytes);
}

namespace {

bool controlBytes(const QByteArray& bytes)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // tab, line ends, form feed and the old end-of-file mark occur in text
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != 0x1A)
            return true;
    }
    return false;
}

} // namespace

DecodedText decodeTextKeepingEncoding(const QByteArray& bytes)
{
    DecodedText d;
    const bool le = bytes.startsWith("\xFF\xFE"), be = bytes.startsWith("\xFE\xFF");
    if (le || be) {
        QStringDecoder utf16(le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        d.text = utf16.decode(bytes.mid(2));
        d.encoding = le ? TextEncoding::Utf16Le : TextEncoding::Utf16Be;
        d.binary = utf16.hasError() || bytes.size() % 2 != 0;
        for (QChar c : std::as_const(d.text))
            d.binary = d.binary || (c.unicode() < 0x20 && !QStringLiteral("\t\n\r\f\x1A").contains(c));
        if (!d.binary)
            return d;
        // A UTF-16 mark over what is no UTF-16: written back as anything else
        // it would read as UTF-16 again.
        d.text = fromWindows1252(bytes);
        d.encoding = TextEncoding::Windows1252;
        return d;
    }
    d.binary = controlBytes(bytes);
    QByteArray body = bytes;
    const bool bom = body.startsWith("\xEF\xBB\xBF");
    if (bom)
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    d.text = utf8.decode(body);
    if (!utf8.hasError()) {
        d.encoding = bom ? TextEncoding::Utf8Bom : TextEncoding::Utf8;
        return d;
    }
    d.text = fromWindows1252(bytes);
    d.encoding = TextEncoding::Windows1252;
    return d;
}

std::optional<QByteArray> encodeText(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
        QStringEncoder e(encoding == TextEncoding::Utf16Le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                         QStringEncoder::Flag::Stateless);
        QByteArray out = encoding == TextEncoding::Utf16Le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        out += QByteArray(e.encode(text));
        return out;
    }
    case TextEncoding::Windows1252: {
        const QByteArray out = toWindows1252(text);
        // '?' stands in for what the code page lacks: only a '?' of the text may be there.
        if (fromWindows1252(out) != text)
            return std::nullopt;
        return out;
    }
    }
    return std::nullopt;
}

} // namespace gasecu
