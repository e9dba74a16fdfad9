#pragma once
#include <QByteArray>
#include <QString>

namespace gasecu {

// Checksum of an S-record: the hex digit pairs of count, address and data;
// returns two upper-case hex digits, 255 minus the low byte of the pairs' sum.
// A digit that is not hex counts as 0, a trailing odd digit is ignored.
QString CalcoloChecksumS19(const QString& coppieEsadecimali);

} // namespace gasecu
