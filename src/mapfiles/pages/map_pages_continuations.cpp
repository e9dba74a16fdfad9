// The map-read page and the upload page read the map memory in parts (F0);
// the upload page's changeover command starts its read.
#include "mapfiles/pages/map_pages_continuations.h"

#include "link/request_codes.h"
#include "link/status.h"
#include "link/wire.h"
#include "mapfiles/map_image.h"
#include "params/continuations.h"
#include "params/map_read.h"
#include "params/steps.h"
#include "params/write_queue.h"
#include "shell/menu_state.h"

namespace gasecu {

using namespace params;

namespace {

// A page that is not there to take the news is passed over, and the read goes on without it.
void progresso(Pagina pagina)
{
    if (auto* p = PortePagina<PortaProgrammazione>::di(pagina))
        p->progresso(AvanzamentoLetturaMappa(), RichiesteLetturaMappa());
}

// Takes one block of the map. While the image is incomplete it asks for the next part, with the
// code and time-out of the first entry in the write list, so that entry has to stay in place until
// the last block is in.
Seguito letturaOwl(const Bytes& r)
{
    if (!RicevoParteMappa(r)) {
        progresso(Pagina::LeggoOwl);
        return ParteSuccessivaMappa(VoceInLista(Lista::Scrittura, 0).Codice, VoceInLista(Lista::Scrittura, 0).Timeout);
    }
    CursoreAttesa(false);
    return Seguito::Fine().poi([] {
        SvuotoLista();
        RegistroPagine::istanza().scarico(Pagina::LeggoOwl);
        // Set before the tuning or diagnostic page is opened below, so that page already finds the
        // maps marked as read.
        MappeLette = true;
        // The map read started from the home menu goes on to the page that asked for it.
        if (StatoMenu.FunzioneCorrente == 1) {
            AproPaginaTaratura(StatoMenu.OpzioneCorrente);
        } else if (StatoMenu.FunzioneCorrente == 2) {
            // The home page is unloaded only once the diagnostic page has really been shown;
            // otherwise it stays.
            if (RegistroPagine::istanza().mostro(Pagina::Diagnostica))
                RegistroPagine::istanza().scarico(Pagina::SeqFasato);
        }
    });
}

// Unlike the map-read page, this one stays open at the end and is told through mappaLetta().
Seguito letturaUpLoad(const Bytes& r)
{
    if (!RicevoParteMappa(r)) {
        progresso(Pagina::UpLoad);
        return ParteSuccessivaMappa();
    }
    SvuotoLista(Lista::Lettura);
    CursoreAttesa(false);
    return Seguito::Fine().poi([] {
        if (auto* p = PortePagina<PortaProgrammazione>::di(Pagina::UpLoad))
            p->mappaLetta();
    });
}

const SeguitoPagina SeguitiLeggoOwl[] = {
    {RispostaBlocco, idlocale::LetturaMemoria, [] { return CodiceRichiesta == codicecollegamento::LetturaMappa; }, letturaOwl},
};

// Both pages wait for the same kind of memory block, so the request code in the condition decides
// which of them gets it.
const SeguitoPagina SeguitiUpLoad[] = {
    {RispostaBlocco, idlocale::LetturaMemoria, [] { return CodiceRichiesta == codicecollegamento::UpLoad; }, letturaUpLoad},
    {RispostaScrittura, idlocale::ModoCalibrazione, [] { return CodiceRichiesta == codicecollegamento::UpLoad; },
     [](const Bytes&) {
         return Seguito::DopoP3([] {
             // The earlier map image stays until the new one is complete.
             const Bytes prima = AvvioLetturaMappa(0xE0000, 0xE1F3F);
             // The total is asked for after AvvioLetturaMappa has set up the read, and the first
             // request goes out last.
             if (auto* p = PortePagina<PortaProgrammazione>::di(Pagina::UpLoad)) {
                 p->progresso(0, RichiesteLetturaMappa());
                 p->segnalazione(CampoPagina::Segnalazione1, QStringLiteral("SEGNALAZIONE1.5"));
             }
             return Seguito::InvioStesso(prima);
         });
     }},
};

} // namespace

void RegistroSeguitiLeggoOwl() { RegistroSeguitiPagine(SeguitiLeggoOwl); }
void RegistroSeguitiUpLoad() { RegistroSeguitiPagine(SeguitiUpLoad); }

} // namespace gasecu
