#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace gasecu {

// Bytes from files and from the ECU: UTF-8 when valid, else Windows-1252.
QString decodeTextFile(const QByteArray& bytes);
// ECU texts are Windows-1252.
QString fromWindows1252(const QByteArray& bytes);
QByteArray toWindows1252(const QString& text); // unmappable characters become '?'

// How a text file was found, so that it can be written back the same way.
enum class TextEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Windows1252 };
struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    // Control bytes no text file holds: what was read is not text at all.
    bool binary = false;
};
// As decodeTextFile, and UTF-16 with its byte-order mark.
DecodedText decodeTextKeepingEncoding(const QByteArray& bytes);
// text in encoding; nullopt when a character has no byte in it.
std::optional<QByteArray> encodeText(const QString& text, TextEncoding encoding);

} // namespace gasecu
