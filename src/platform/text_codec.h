#pragma once
#include <QByteArray>
#include <QString>

namespace gasecu {

// Bytes from files and from the ECU: UTF-8 when valid, else Windows-1252.
QString decodeTextFile(const QByteArray& bytes);
// ECU texts are Windows-1252.
QString fromWindows1252(const QByteArray& bytes);
QByteArray toWindows1252(const QString& text); // unmappable characters become '?'

} // namespace gasecu
