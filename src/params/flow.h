#pragma once
// The steps every block case and acknowledgement shares.
#include "link/frames.h"
#include "link/request.h"
#include "link/scheduler.h"
#include "params/ports.h"

#include <utility>

namespace gasecu::params {

// The list's next entry after the pause between messages (at once without
// pausa); when the list has none, what finita says.
inline Seguito ProssimaVoce(ListaRichieste& lista, Seguito finita, bool pausa = true)
{
    if (!pausa)
        return Seguito::Prossima(lista, std::move(finita));
    return Seguito::DopoP3([&lista, finita = std::move(finita)] { return Seguito::Prossima(lista, finita); });
}

// The forms that wait where they stand, for the rows that do not yet hand the
// link what follows: they go once the last of them does.
inline void PausaP3() { Attendo(Parametri5Baud.MsgSuccessivi); }
inline bool Prossima(ListaRichieste& lista, bool pausa = true)
{
    if (pausa)
        PausaP3();
    return InvioProssimaRichiesta(lista);
}

} // namespace gasecu::params
