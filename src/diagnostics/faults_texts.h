#pragma once
// Fault codes as the ECU lists them and the texts that explain them: the code
// text (letter and four hex digits), the fault type, state and colour from the
// status byte, and the description lines of the fault-text file.
#include "platform/serial_port.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace gasecu {

inline constexpr int MassimoErrori = 51;

struct ErroreRilevato {
    QString Codice = QStringLiteral("     "); // blank: no code
    std::uint8_t Stato = 0;
    bool vuoto() const { return Codice.trimmed().isEmpty(); }
};

// The codes of the last list read, in the ECU's order.
inline std::array<ErroreRilevato, MassimoErrori> ListaErrori{};

struct TestiErrore {
    std::uint32_t ColoreStato = 0xFFFFFF;     // 0x00BBGGRR
    std::uint32_t ColoreTestoStato = 0x000000;
    QString Nome;
    QString TipoErrore;
    QString TestoStato;
};

// SAE J2012 text of two code bytes: 01 23 -> P0123, C1 00 -> U0100.
QString TestoCodiceErrore(std::uint8_t alto, std::uint8_t basso);
// Name, type, state and colours of a code from the fault-text file.
TestiErrore PrendoTestiErrore(const ErroreRilevato& errore);
// The description lines of a code for its status byte, each ended by CR LF;
// "XXX" (any case) becomes the product caption. "" when there is none.
QString PrendoDescrizioneErrore(const QString& codice, std::uint8_t stato);

// A ReadDTCByStatus reply (58 n {hi lo status}...): the count the ECU announced
// and the codes it really carried, at most 51; a triplet cut short is no code.
struct ListaLetta {
    int annunciati = 0;
    std::vector<ErroreRilevato> errori;
};
ListaLetta DecodificoListaErrori(const Bytes& dati);

} // namespace gasecu
