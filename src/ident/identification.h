#pragma once
#include "link/request.h"
#include "platform/serial_port.h"

#include <QString>

namespace gasecu {

// The fixed part of a 5A 80 reply.
inline constexpr std::size_t MinimoIdentificazione = 64;
inline constexpr std::size_t MinimoIdentificazioneEstesa = 34;

// The decoded ECU identification; texts are fixed-length, blank-padded.
struct IdentificazioneCentralinaT {
    QString CodiceCentralina;       // 14
    QString CodiceCaricatore;       // 11
    QString CodiceSoftware;         // 11
    int VersioneSoftware = 0;
    QString NumeroIdentificazione1; // 8
    QString VersioneBeta;           // 6
    QString NumeroIdentificazione2; // 5
    QString CampoRiservato;         // 5
    QString CodiceTester;           // 10
    QString DataProgrammazione;     // 10
    QString NumeroSerie;            // 11
    QString SuffissoSerie;          // 4
    QString SecondaData;            // 10
    QString CodiceAggiuntivo;       // 5
    QString CodiceMicro;            // 4
    double ContatoreMinuti1 = -1;
    double ContatoreMinuti2 = -1;
    double Contatore3 = -1;
    double Contatore4 = -1;
    // from 5A 81
    QString CodiceCaricatoreTap;       // 11
    QString VersioneBetaCaricatoreTap; // 5
    QString CodiceSoftwareTap;         // 11
    QString VersioneBetaSoftwareTap;   // 5
    // previous copies, to tell one ECU unit from another
    QString CodiceCentralinaPrecedente; // 14
    QString NumeroSeriePrecedente;      // 11
    QString SuffissoSeriePrecedente;    // 4
    // false only while the extended identification 1A 81 is awaited
    bool IdentificazioneCompleta = true;
};
inline IdentificazioneCentralinaT IdentificazioneCentralina;

// Left-aligned in a field of width, cut when longer.
QString CampoFisso(const QString& testo, int larghezza);

// Fills the 5A 80 fields of id from a reply (no side effects); false, changing
// nothing, when the reply is shorter than its fixed part.
bool DecodificoIdentificazione(const Bytes& dati, IdentificazioneCentralinaT& id);
// Fills the four second-unit fields; empty or too short a reply empties them.
void DecodificoIdentificazioneEstesa(const Bytes& dati, IdentificazioneCentralinaT& id);

// Reply handlers of 5A 80 and 5A 81 (also called with an empty reply when the ECU refuses 1A 81).
Seguito LeggoIdentificazioneCentralina(const Bytes& dati);
Seguito LeggoIdentificazioneEstesa(const Bytes& dati);

// StartDiagnosticSession data: 10, mode, baud code, from the edition, the ECU type and BAUDRATE.
Bytes DatiRichiestaSessione();
// After P3, the session request with the identification's time-out, the send tick held.
Seguito InvioRichiestaSessione();

// Empties the three previous copies (start-up reset).
void AzzeroCopiePrecedenti();
// Forgets the ECU: identification (0x5A 0x80 fields), its status field, the configuration.
void AzzeroIdentificazioneCentralina();

} // namespace gasecu
