// OBD replies and acknowledgements of any length, on any page, under any
// request code and relay state, through the link's dispatcher into the
// handlers and what they hand the link: nothing may crash,
// read outside the reply or leave a list count outside 0..16.
#include "link/core/prova.h"
#include "link/scheduler.h"
#include "obd/obd_state.h"
#include "obd/replies.h"
#include "platform/services.h"
#include "platform/virtual_loop.h"
#include "shell/navigation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace gasecu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static VirtualLoop* loop = [] {
        auto* l = new VirtualLoop;
        servizi().loop = l;
        CreoTimerCollegamento();
        RegistroGestoriOBD();
        return l;
    }();
    (void)loop;
    if (size < 3)
        return 0;
    static const int pagine[] = {1, 2, 6, 15, 16, 18, 19, 22};
    static const int codici[] = {-1, 280, 298, 1201, 1202, 1203, 1305, 1306, 1310, 1320, 1400, 1401, 1405, 1410};
    static const int stati[] = {-1, 1, 2, 10};
    CodicePagina = std::uint8_t(pagine[data[0] % std::size(pagine)]);
    prova::ImpostoCodice(codici[data[1] % std::size(codici)]);
    StatoOBD = FaseOBD(stati[data[2] % std::size(stati)]);
    BloccoOBD = data[2] & 0x80;
    Bytes r(data + 3, data + size);
    if (!r.empty() && (r[0] & 1))
        r[0] = 0x7B;
    else if (!r.empty())
        r[0] = 0x61;
    prova::SmistoRisposta(r);
    for (const ElencoPIDT* e : {&ElencoPIDLetti, &ElencoPIDInUso, &ElencoPIDNuovo})
        if (e->Numero < -1 || e->Numero > VociElencoPID)
            std::abort();
    return 0;
}
