#pragma once
// A whole map as S-records, built here rather than by the program's writer:
// S0, the words of 0xE0000..0xE1F3F in S2 lines, and the S8 end record.
#include "mapfiles/srecord.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace gasecu::test {

inline QString RigaS19(char tipo, std::uint32_t indirizzo, int byteIndirizzo, const QByteArray& dati)
{
    QByteArray corpo;
    corpo.append(char(byteIndirizzo + dati.size() + 1));
    for (int i = byteIndirizzo - 1; i >= 0; --i)
        corpo.append(char((indirizzo >> (8 * i)) & 0xFF));
    corpo += dati;
    const QString hex = QString::fromLatin1(corpo.toHex().toUpper());
    return QStringLiteral("S") + QLatin1Char(tipo) + hex + CalcoloChecksumS19(hex);
}

// byteRiga data bytes a line; conFine false leaves the S8 out (a download file that software follows).
inline QStringList RigheMappaIntera(bool conFine = true, int byteRiga = 100, int seme = 0)
{
    QStringList r{RigaS19('0', 0, 2, QByteArrayLiteral("MAP"))};
    const std::uint32_t inizio = 0xE0000, fine = 0xE0000 + 8000;
    for (std::uint32_t a = inizio; a < fine; a += std::uint32_t(byteRiga)) {
        QByteArray dati;
        for (std::uint32_t b = a; b < fine && b < a + std::uint32_t(byteRiga); ++b)
            dati.append(char((b * 7 + std::uint32_t(seme)) & 0xFF));
        r << RigaS19('2', a, 3, dati);
    }
    if (conFine)
        r << QStringLiteral("S804000000FB");
    return r;
}

} // namespace gasecu::test
