#pragma once
// The steps the block decodings, the acknowledgements and the pages' rows that
// follow them share: reading fields, storing into a record's copies, the live
// channels, and the usual end of a page's reads or writes.
#include "params/codec.h"
#include "params/flow.h"
#include "params/ports.h"
#include "params/records.h"
#include "shell/navigation.h"
#include "platform/port.h"

#include <QString>
#include <initializer_list>

#include <array>
#include <functional>
#include <optional>

namespace gasecu::params {

// Which copies of a record a decoded value goes to.
enum Copie { VL, VC, LM, VLC, VLCM };
void memorizzo(Parametro& p, double v, Copie c);

// Reads fields at a running position; a field past the end reads as the bytes present.
struct Lettore {
    const Bytes& r;
    int pos = 3;
    double prendo(int larghezza)
    {
        const double v = LeggoCampo(r, pos, larghezza);
        pos += larghezza;
        return v;
    }
    double prendo(const Parametro& p) { return prendo(p.Larghezza); }
    // The reply holds the n bytes from the current position.
    bool presenti(int n) const { return int(r.size()) >= pos + n - 1; }
};

bool guidata();
inline bool aperta(Pagina p) { return PaginaAperta(p); }
template <class I>
I* porta(Pagina p)
{
    return PortePagina<I>::di(p);
}
inline PortaParametri* pagina(Pagina p) { return porta<PortaParametri>(p); }
void cursoreNormale();
QString tipoCentralina();

// The live channels, when the live decoding is there; otherwise the widths and
// format of an empty channel table and no channel requested.
PortaCanaliVivi* vivi();
int larghezzaCanale(int c);
QString formatoCanale(int c);
// A channel's raw value as its codec shows it (as read, without the live decoding).
double decodificoCanale(int c, double grezzo);
std::optional<QString> valoreCanale(int c, int campione = 0);
bool scrivoValoreCanale(int c, const QString& t, int campione = 0);
bool controlloCambioStato();
QString testoCanale(double v, const QString& formato);
double numeroCanale(int c, int campione = 0);

void abilito(Pagina p, bool on);
// The page enabled and told its reads have ended; called once the link state
// is idle, so the page may queue requests of its own.
void lettureFinite(Pagina p);
void statoCommutatore(Pagina p);
// The usual end of a page's reads: the request over, then (after prima) the
// list's index reset and the page told.
Seguito FinePagina(Pagina p, Lista lista, std::function<void()> prima = {});

// The status words of the last status block (A7/CE), 999 where not carried.
inline std::array<int, 7> ParoleStatoBlocco{999, 999, 999, 999, 999, 999, 999};
inline void AzzeroParoleStatoBlocco() { ParoleStatoBlocco.fill(999); }

// Write acknowledgements: the next entry after P3, else the end steps (the
// form enabled), then finita.
Seguito Avanzo(Pagina form, Lista coda = Lista::Scrittura, bool indiceTenuto = false,
               std::function<void()> finita = {});
// The page's write of this code ended: the page does what follows on it.
void scritturaFinita(Pagina p, int codice);
inline void chiudo(Pagina p, bool successiva) { ChiudoPagina(p, successiva); }
// The acknowledged changeover command of a page: the command's request is
// cleared now; after P3 the form (when given) back, the request over, then dopo.
Seguito FineComando(std::optional<Pagina> form, std::function<void()> dopo = {});
// The acknowledged changeover command of a page that takes it back at once, with no P3 pause.
Seguito ComandoAccettato(Pagina form);

// Whether the request code waiting is one of these.
bool CodiceTra(std::initializer_list<int> codici);

} // namespace gasecu::params
