#pragma once
// A K-line frame: its checksum, framing a data part, and the traffic trace's
// line. Only the link core writes a frame to the port.
#include "platform/serial_port.h"

#include <QString>
#include <stdexcept>

namespace gasecu {

inline constexpr std::uint8_t IndirizzoTester = 0xF1;
inline constexpr std::size_t MassimoDatiTrama = 127;

// A data part longer than a frame can carry.
struct TramaTroppoLunga : std::length_error {
    TramaTroppoLunga() : std::length_error("frame data longer than 127 bytes") {}
};

// A reply too short for what a handler reads: the handler's error path.
struct RispostaCorta : std::out_of_range {
    RispostaCorta() : std::out_of_range("reply too short") {}
};
// Byte at a 1-based position of a reply's data part (the service id is 1).
inline std::uint8_t ByteRisposta(const Bytes& dati, std::size_t posizione)
{
    if (posizione < 1 || posizione > dati.size())
        throw RispostaCorta();
    return dati[posizione - 1];
}

// Low 8 bits of the sum of the bytes.
std::uint8_t CalcoloChecksum(const Bytes& bytes, std::size_t count);
inline std::uint8_t CalcoloChecksum(const Bytes& bytes) { return CalcoloChecksum(bytes, bytes.size()); }
// 0x80+n, ECU address (Code_adresse), 0xF1, data, checksum. Throws TramaTroppoLunga over 127 bytes.
Bytes CreoTrama(const Bytes& dati);
// Closes the trace (orderly program end).
void ChiudoRegistroMessaggi();
// The trace line of a frame at a time of day (no line end).
QString RigaRegistro(const Bytes& trama, double secondiDaMezzanotte);

} // namespace gasecu
