#pragma once
// The tests' door into the link core: the link's state and its steps, for a
// test that sets the link up as a case needs it or takes a step by hand. Only
// the tests' build of the core (gasecu_link_prova, which the test programs
// link in place of gasecu_link_nucleo) defines these: a page or a program
// that calls one does not link.
#include "link/core/state.h"
#include "link/request.h"
#include "link/scheduler.h"
#include "platform/clock.h"

#include <QString>

namespace gasecu::prova {

// The link's state, the single request and the lists, as the core holds them.
StatoCollegamentoT& Stato();
RichiestaSingolaT& RichiestaSingola();
ListaCiclicaT& ListaCiclica();
ListaRichieste& ListaLettura();
ListaRichieste& CodaScrittura();
// The link's settings, a field at a time.
Parametri5BaudT& Parametri5Baud();
RiletturaDopoCadutaT& RiletturaDopoCaduta();
// The request in flight is for codice (as if the link had sent it).
void ImpostoCodice(int codice);
// The response time-out of the request on the line, the send tick's timer
// and the refusal's timer of the status line (null before CreoTimerCollegamento).
Timer* TimeoutInCorso();
Timer* InvioMessaggio();
Timer* DurataNeg();

// The core's steps, taken by hand.
void TickInvioMessaggio();
void TimeOutRisposta();
void SmistoRisposta(const Bytes& dati);
void AnalizzoRicezione();
void RicevoDallaPorta();
void RiaggancioVoluto(int codice);
void TentativoAggancio();
bool AproPortaCollegamento(int baud);
bool AggancioCinqueBaudInCorso();
bool AggancioVeloceInCorso();
bool InvioProssimaRichiesta(ListaRichieste& lista);
void RiprendoInterrogazione();
void VisualizzoTentativi(int tipo);
Seguito GestiscoRispostaTesterPresent(const Bytes& dati);
int RisposteTardiveScartate();
QString CreoTestoConnessione();

} // namespace gasecu::prova
