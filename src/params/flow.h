#pragma once
// The steps every block case and acknowledgement shares.
#include "link/frames.h"
#include "link/scheduler.h"
#include "params/ports.h"

namespace gasecu::params {

inline void FermoTimeout()
{
    if (TimeOutReq)
        TimeOutReq->setEnabled(false);
}
// The common rejection: the time-out handler recovers the page 200 ms later.
inline void RiarmoTimeout()
{
    if (TimeOutReq)
        TimeOutReq->restart(200);
}
inline void PausaP3() { Attendo(Parametri5Baud.MsgSuccessivi); }
inline bool Prossima(ListaRichieste& lista, bool pausa = true)
{
    if (pausa)
        PausaP3();
    return InvioProssimaRichiesta(lista);
}
inline void Libero() { StatoCollegamento.PossoInviare = true; }
// Frames, traces and writes a request the handler sends itself, then starts the
// time-out (with timeoutMs when given, else its interval).
inline void InvioDiretto(const Bytes& messaggio, int timeoutMs = -1)
{
    const Bytes trama = CreoTrama(messaggio);
    RegistroMessaggio(trama);
    ScrivoSuPorta(trama);
    if (TimeOutReq) {
        TimeOutReq->setEnabled(false);
        if (timeoutMs > 0)
            TimeOutReq->setInterval(timeoutMs);
        TimeOutReq->setEnabled(true);
    }
}

} // namespace gasecu::params
