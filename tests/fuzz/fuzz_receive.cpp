// Bytes from the line into the receive buffer and the dispatcher, with the
// program's reply handlers registered: nothing may crash or hang.
#include "ident/identification.h"
#include "link/receiver.h"
#include "link/services/recovery.h"
#include "link/services/session.h"
#include "link/scheduler.h"
#include "params/acknowledgements.h"
#include "platform/services.h"
#include "platform/virtual_loop.h"

#include <cstddef>
#include <cstdint>

using namespace gasecu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VirtualLoop* loop = [] {
        auto* l = new VirtualLoop;
        servizi().loop = l;
        CreoTimerCollegamento();
        RegistroGestoriCollegamento();
        RegistroGestoriSessione();
        InstalloRecuperoCollegamento();
        RegistroGestoriParametri();
        return l;
    }();
    (void)loop;
    StatoCollegamento.BufferRicezione.assign(data, data + size);
    CodiceRichiesta = size > 0 ? data[0] * 7 : -1;
    AnalizzoRicezione();
    return 0;
}
