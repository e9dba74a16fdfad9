#pragma once
// The one way a page queues requests: entries put in order into a request
// list (the write queue unless told otherwise), the end mark after the last,
// and the first handed to the send tick. Pages never fill ListaRichieste
// entries or spell a 0x3B frame themselves.
#include "link/scheduler.h"
#include "link/wire.h"
#include "platform/serial_port.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace gasecu {

// Which values a block write sends: those on the page, or those as read from the ECU.
enum class Valori { Correnti, Letti };
// Whether a builder starts the queue after its entries or only fills them.
enum class Invio { Avvio, SoloCoda };

// Fills a request list from entry `primaVoce` on, up to UltimaVoceListaRichieste
// (the list keeps one more entry for the end mark); putting past it throws
// std::out_of_range and leaves the list as it was.
class CodaRichieste {
public:
    explicit CodaRichieste(ListaRichieste& lista = CodaScrittura, int primaVoce = 0);

    // The message at the next entry, with its request code and time-out.
    CodaRichieste& metto(const Bytes& messaggio, int codice, int timeoutMs = TimeoutDi(TipoRichiesta::Richiesta));
    // A 0x3B write at the next entry.
    CodaRichieste& scrivo(std::uint8_t idLocale, const Bytes& dati, int codice,
                          int timeoutMs = TimeoutDi(TipoRichiesta::Richiesta));
    // The entry the next message goes to.
    int voce() const { return voce_; }
    // Puts the end mark after the last entry put (nothing is sent).
    CodaRichieste& chiudo();
    // Puts the end mark and hands entry 0 of the list to the send tick, at the given interval.
    void avvio(int intervalloMs = IntervalloDi(TipoRichiesta::Richiesta));

private:
    ListaRichieste& lista_;
    int voce_;
};

// Hands entry 0 of a list already filled to the send tick (its code and time-out).
void AvvioLista(ListaRichieste& lista = CodaScrittura, int intervalloMs = IntervalloDi(TipoRichiesta::Richiesta));

// Empties a list: its index and its first entry's code -1, so nothing of it is sent.
void SvuotoLista(ListaRichieste& lista = CodaScrittura);
// Hands entry `voce` of a list already filled to the send tick: the list goes on from there.
void AvvioListaDa(ListaRichieste& lista, int voce, int intervalloMs = IntervalloDi(TipoRichiesta::Richiesta));

// 3B B5, one row of an ECU table (a deformation map, the advance map, the VSR
// table) chosen by its sub-id: each cell a 16-bit word, low byte first, a
// negative one in two's complement.
Bytes RichiestaRigaMappa(std::uint8_t sottoId, const std::vector<double>& celle);

} // namespace gasecu
