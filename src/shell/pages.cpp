/*
 * Holds the table of pages and the list of guided set-up steps, and answers lookups by page, form
 * name, menu option or step id. Searches run down the table and take the first match. A lookup
 * that finds nothing returns an empty optional, except RigaDi, which falls back on the first row.
 */
#include "shell/pages.h"

#include <array>

namespace gasecu {

namespace {

using P = Pagina;

// Values left out of a row stay at -1, meaning none. CancECU gives -1 for the tuning option in
// order to reach the last column, its utilities option 1. The home page has to stay first because
// RigaDi falls back on it.
constexpr RigaPagina Righe[] = {
    {P::SeqFasato, "SeqFasato"},
    {P::VisualDati, "VisualDati", 1300, 1350},
    {P::TranRil, "TranRil", 300, 309, 3},
    {P::Serbatoio, "Serbatoio", 310, 319, 5},
    {P::PagVSR, "PagVSR", 350, 399, 12},
    {P::Deformazione, "Deformazione", 230, 239, 11},
    {P::Memorf, "Memorf"},
    {P::TestAttuatori, "TestAttuatori", 500, 510},
    {P::CancECU, "CancECU", 1500, 1599, -1, 1},
    {P::T_Impianto, "T_Impianto", 420, 459, 0},
    {P::T_MAP, "T_MAP", 550, 551, 7},
    {P::T_PressBenz, "T_PressBenz", 750, 751, 8},
    {P::T_Giri, "T_Giri", 520, 559, 6},
    {P::T_Lambda, "T_Lambda", 250, 259, 10},
    {P::T_TPS, "T_TPS", 290, 299, 1},
    {P::ImpReg, "ImpReg"},
    {P::Commutazione, "Commutazione", 400, 409, 4},
    {P::T_ParOBD, "T_ParOBD", 1400, 1499, 9},
    {P::ModiLight, "ModiLight", 280, 289, 2},
    {P::TaraturaA, "TaraturaA", 100, 199},
    {P::SalvaOWL, "SalvaOWL", 600, 699},
    {P::VisInf, "VisInf", 1200, 1250},
    {P::InizioTunnel, "InizioTunnel", 800, 899},
    {P::FineTunnel, "FineTunnel", 1600, 1699},
    {P::UpLoad, "UpLoad", 900, 949, -1, 0},
    {P::Diagnostica, "Diagnostica", 700, 709},
    {P::OutAgganci, "OutAgganci"},
    {P::Par5Baud, "Par5Baud", -1, -1, -1, 4},
    {P::MsgBox1, "MsgBox1"},
    {P::LeggoOwl, "LeggoOwl", 240, 249},
    {P::Infor, "Infor"},
    {P::SceltaLingua, "SceltaLingua", -1, -1, -1, 3},
    {P::AggModel, "AggModel", -1, -1, -1, 2},
    {P::VidInfor, "VidInfor", -1, -1, -1, 5},
    {P::CreaDisco, "CreaDisco", -1, -1, -1, 6},
    {P::EsportaReport, "EsportaReport", -1, -1, -1, 7},
    {P::ArchMappe, "ArchMappe", -1, -1, -1, 8},
    {P::ArchAcq, "ArchAcq", -1, -1, -1, 9},
    {P::SchemiEl, "SchemiEl"},
};

// The index is the step's page id, so the order matters. SalvaOWL stands at both 6 and 8.
constexpr std::array<P, 10> PassiTunnel{P::InizioTunnel, P::T_Impianto, P::T_MAP,    P::T_Giri,  P::T_Lambda,
                                        P::T_PressBenz,  P::SalvaOWL,   P::T_TPS,    P::SalvaOWL, P::FineTunnel};

} // namespace

std::span<const RigaPagina> TabellaPagine() { return Righe; }

const RigaPagina& RigaDi(Pagina p)
{
    for (const RigaPagina& r : Righe)
        if (r.pagina == p)
            return r;
    return Righe[0]; // every enumerator has its row (the page table test checks it)
}

QString NomeForm(Pagina p) { return QLatin1String(RigaDi(p).form); }

bool CodiceDellaPagina(Pagina p, int codice)
{
    const RigaPagina& r = RigaDi(p);
    // Without the first test, code -1 would match rows that have no range. Ranges can overlap: 550
    // belongs to both T_MAP and T_Giri, so a code alone does not identify a page.
    return r.codiceDa >= 0 && codice >= r.codiceDa && codice <= r.codiceA;
}

std::optional<Pagina> PaginaDiForm(const QString& nome)
{
    const QString n = nome.trimmed();
    for (const RigaPagina& r : Righe)
        if (n.compare(QLatin1String(r.form), Qt::CaseInsensitive) == 0)
            return r.pagina;
    return std::nullopt;
}

std::optional<Pagina> PaginaOpzioneTaratura(int opzione)
{
    for (const RigaPagina& r : Righe)
        if (opzione >= 0 && r.opzioneTaratura == opzione)
            return r.pagina;
    return std::nullopt;
}

std::optional<Pagina> PaginaOpzioneUtilita(int opzione)
{
    // Negative options are refused because -1 marks rows without one; otherwise -1 would return
    // the home page. Option 0 gives UpLoad.
    for (const RigaPagina& r : Righe)
        if (opzione >= 0 && r.opzioneUtilita == opzione)
            return r.pagina;
    return std::nullopt;
}

std::optional<Pagina> PaginaPassoTunnel(int idPagina)
{
    if (idPagina < 0 || idPagina >= int(PassiTunnel.size()))
        return std::nullopt;
    return PassiTunnel[std::size_t(idPagina)];
}

} // namespace gasecu
