#pragma once
#include "link/request.h"
#include "params/steps.h"
#include "platform/serial_port.h"

#include <QString>

namespace gasecu {

// The default 0x61 handler: decodes parameter blocks into ImmagineParametri and
// hands each block to the page row that takes it (params/continuations.h);
// returns what the link does next when no row hands it that itself.
Seguito InterpretoBloccoParametri(const Bytes& risposta);

// Pure decodings (no timer, no page), for the block cases and their tests.
void DecodificoB4(const Bytes& r);
void DecodificoC5(const Bytes& r);
void DecodificoC6(const Bytes& r);
void DecodificoCC(const Bytes& r);
// Returns the probe of the block (0 or 1); throws on another probe.
int DecodificoBA(const Bytes& r);
void DecodificoGuadagnoOffsetIniezione(const Bytes& r, bool aggiornaLetti);
// The injector count of CD into MascheraIniettori (eight at most); throws above 15.
int DecodificoIniettoriCD(const Bytes& r);
// The open-loop curve of DB into these copies.
void DecodificoDB(const Bytes& r, params::Copie c);
void DecodificoD3(const Bytes& r);
// Full-tank rule of the tank points, and a percentage as a sensor reading (-1 when it cannot be).
void ImpostoPercentualiSerbatoio(double statoSensore, bool modoFile);
double ConvertoLivelloInGrezzo(double percentuale);

// The two tables the decoder fills for the automatic mapping.
void CompiloTabellaIniettoriAutomappatura(int cilindri, const QString& tipo);

} // namespace gasecu
