#pragma once
// The steps every block case and acknowledgement shares.
#include "link/frames.h"
#include "link/scheduler.h"
#include "params/ports.h"

namespace gasecu::params {

inline void PausaP3() { Attendo(Parametri5Baud.MsgSuccessivi); }
inline bool Prossima(ListaRichieste& lista, bool pausa = true)
{
    if (pausa)
        PausaP3();
    return InvioProssimaRichiesta(lista);
}

} // namespace gasecu::params
