#pragma once
// The context the ECU keeps with a fault code (the ReadStatusOfDTC reply 57).
#include "platform/serial_port.h"

#include <QString>
#include <cstdint>

namespace gasecu {

struct ContestoErrore {
    QString Codice;      // from d3 and d4
    std::uint8_t Stato = 0;
    QString Testo;       // eight lines joined by CR LF, none after the last
};

// Decodes a 57 reply (service id first); a byte beyond its end reads as 0.
// scalaAlta: bit 2 of the first configuration word (line 1 x 128, else x 20);
// tipoCentralina chooses the label of line 3.
ContestoErrore DecodificoContesto(const Bytes& dati, bool scalaAlta, const QString& tipoCentralina);
// The same, with the scale and ECU type of the program's current state.
ContestoErrore DecodificoContesto(const Bytes& dati);

} // namespace gasecu
