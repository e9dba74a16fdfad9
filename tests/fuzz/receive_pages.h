#pragma once
// The pages fuzz_receive can have loaded while a reply comes (header byte 6,
// bits 0-4, index into this list): those that do something of their own with
// a refusal, a reset or an identification. Shared with the seed writer.
#include "reprogram/programming.h"
#include "shell/pages.h"

#include <cstddef>
#include <iterator>

namespace gasecu::fuzz {

inline constexpr Pagina PagineCaricate[] = {
    Pagina::TaraturaA,   Pagina::InizioTunnel, Pagina::FineTunnel,    Pagina::SalvaOWL,     Pagina::CancECU,
    Pagina::VisInf,      Pagina::Diagnostica,  Pagina::VisualDati,    Pagina::T_Lambda,     Pagina::ModiLight,
    Pagina::T_TPS,       Pagina::T_Giri,       Pagina::T_MAP,         Pagina::TranRil,      Pagina::Deformazione,
    Pagina::PagVSR,      Pagina::Serbatoio,    Pagina::TestAttuatori, Pagina::Commutazione, Pagina::T_ParOBD,
    Pagina::T_Impianto,  Pagina::UpLoad,
};
// The programming processes an input can have under way (header byte 6 bits
// 5-6 and byte 5 bit 7, one more than the index here; 0 is none).
struct ProcessoInCorso {
    TipoProcesso tipo;
    bool conSoftware; // the ECU software after the map
};
inline constexpr ProcessoInCorso ProcessiInCorso[] = {
    {TipoProcesso::Mappa, false},      {TipoProcesso::Mappa, true},      {TipoProcesso::Caricatore, false},
    {TipoProcesso::SalvaMappa, false}, {TipoProcesso::MappaAvvio, false}, {TipoProcesso::MappaAvvio, true},
    {TipoProcesso::Cancellazione, false},
};

// The line reaches the program in pieces of this many bytes, each one receive
// event (a reply is handled per event).
inline constexpr std::size_t PezzoRicezione = 97;

// Header byte 6 bit 7, a state of the page loaded: the save-map page was
// opened by the program's exit; the fault page is making its report.
inline constexpr unsigned char SalvaAllUscita = 0x80, ReportGuasti = 0x80;

// The header byte 6 of a page of the list (0xFF: not in it).
constexpr unsigned char IndicePagina(Pagina p)
{
    for (std::size_t i = 0; i < std::size(PagineCaricate); ++i)
        if (PagineCaricate[i] == p)
            return static_cast<unsigned char>(i);
    return 0xFF;
}

} // namespace gasecu::fuzz
