// The link core in one translation unit: the link's state and the request's
// steps have internal linkage here (link/core/request_state.h), so nothing
// outside this file reaches them, whatever it declares. The core's parts are
// the fragments below, each of one concern; what the rest of the program may
// read of the link and ask of it (link/scheduler.h, link/request.h) is
// defined among them.
#define GASECU_LINK_CORE
#include "link/core/request_state.h"

#include "link/core/request.inc"
#include "link/core/chain.inc"
#include "link/core/frames.inc"
#include "link/core/receiver.inc"
#include "link/core/scheduler.inc"
#include "link/core/lists.inc"
#include "link/core/timeout.inc"
#include "link/core/init.inc"
#include "link/core/baud.inc"

#ifdef GASECU_LINK_PROVA
// The tests' door (link/core/prova.h), in their build of the core alone.
#include "link/core/prova.h"

namespace gasecu::prova {

StatoCollegamentoT& Stato() { return gasecu::StatoCollegamento; }
RichiestaSingolaT& RichiestaSingola() { return gasecu::RichiestaSingola; }
ListaCiclicaT& ListaCiclica() { return gasecu::ListaCiclica; }
ListaRichieste& ListaLettura() { return gasecu::ListaLettura; }
ListaRichieste& CodaScrittura() { return gasecu::CodaScrittura; }
Parametri5BaudT& Parametri5Baud() { return gasecu::parametri5Baud; }
RiletturaDopoCadutaT& RiletturaDopoCaduta() { return gasecu::rilettura; }
void ImpostoCodice(int codice) { gasecu::codiceInCorso = codice; }
Timer* TimeoutInCorso() { return gasecu::TimeoutInCorso(); }
Timer* InvioMessaggio() { return gasecu::InvioMessaggio.get(); }
Timer* DurataNeg() { return gasecu::DurataNeg.get(); }

void TickInvioMessaggio() { gasecu::TickInvioMessaggio(); }
void TimeOutRisposta() { gasecu::TimeOutRisposta(); }
void SmistoRisposta(const Bytes& dati) { gasecu::SmistoRisposta(dati); }
void AnalizzoRicezione() { gasecu::AnalizzoRicezione(); }
void RicevoDallaPorta() { gasecu::RicevoDallaPorta(); }
void RiaggancioVoluto(int codice) { gasecu::RiaggancioVoluto(codice); }
void TentativoAggancio() { gasecu::TentativoAggancio(); }
bool AproPortaCollegamento(int baud) { return gasecu::AproPortaCollegamento(baud); }
bool AggancioCinqueBaudInCorso() { return gasecu::AggancioCinqueBaudInCorso(); }
bool AggancioVeloceInCorso() { return gasecu::AggancioVeloceInCorso(); }
bool InvioProssimaRichiesta(ListaRichieste& lista) { return gasecu::InvioProssimaRichiesta(lista); }
void RiprendoInterrogazione() { gasecu::RiprendoInterrogazione(); }
void VisualizzoTentativi(int tipo) { gasecu::VisualizzoTentativi(tipo); }
Seguito GestiscoRispostaTesterPresent(const Bytes& dati) { return gasecu::GestiscoRispostaTesterPresent(dati); }
int RisposteTardiveScartate() { return gasecu::RisposteTardiveScartate(); }
QString CreoTestoConnessione() { return gasecu::CreoTestoConnessione(); }

} // namespace gasecu::prova
#endif
