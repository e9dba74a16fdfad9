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
inline Seguito ProssimaVoce(Lista lista, Seguito finita, bool pausa = true)
{
    if (!pausa)
        return Seguito::Prossima(lista, std::move(finita));
    return Seguito::DopoP3([lista, finita = std::move(finita)] { return Seguito::Prossima(lista, finita); });
}

} // namespace gasecu::params
