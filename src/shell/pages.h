#pragma once
// The program's pages: one code each and one row of the page table. Code names
// are the form names. Pages with a page code carry it as their value (the value
// CodicePagina holds while they are open); forms without one start at 100.
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace gasecu {

enum class Pagina : int {
    SeqFasato = 0,
    VisualDati = 1,
    TranRil = 2,
    Serbatoio = 3,
    PagVSR = 4,
    Deformazione = 5,
    Memorf = 6,
    TestAttuatori = 7,
    CancECU = 8,
    T_Impianto = 10,
    T_MAP = 11,
    T_PressBenz = 12,
    T_Giri = 13,
    T_Lambda = 14,
    T_TPS = 15,
    ImpReg = 16,
    Commutazione = 17,
    T_ParOBD = 18,
    ModiLight = 19,
    TaraturaA = 20,
    SalvaOWL = 21,
    VisInf = 22,
    InizioTunnel = 24,
    FineTunnel = 25,
    UpLoad = 30,
    Diagnostica = 31,
    // forms without a page code
    OutAgganci = 100,
    Par5Baud,
    MsgBox1,
    LeggoOwl,
    Infor,
    SceltaLingua,
    AggModel,
    VidInfor,
    CreaDisco,
    EsportaReport,
    ArchMappe,
    ArchAcq,
    SchemiEl,
};

inline constexpr int PrimaPaginaSenzaCodice = 100;

// One row per page.
struct RigaPagina {
    Pagina pagina;
    const char* form;          // objectName and language-file section
    int codiceDa = -1;         // request codes that belong to the page (inclusive), -1 none
    int codiceA = -1;
    int opzioneTaratura = -1;  // option of the home menu's tuning function, -1 none
    int opzioneUtilita = -1;   // option of the utilities function, -1 none
};

std::span<const RigaPagina> TabellaPagine();
const RigaPagina& RigaDi(Pagina p);
QString NomeForm(Pagina p);
// The request code is one of the page's own, within its range of the table.
bool CodiceDellaPagina(Pagina p, int codice);
// The page of a form name, without regard to case.
std::optional<Pagina> PaginaDiForm(const QString& nome);
// The page code CodicePagina holds while the page is open; -1 for a form without one.
constexpr int CodiceDi(Pagina p)
{
    return static_cast<int>(p) < PrimaPaginaSenzaCodice ? static_cast<int>(p) : -1;
}

// Page of a home-menu option.
std::optional<Pagina> PaginaOpzioneTaratura(int opzione);
std::optional<Pagina> PaginaOpzioneUtilita(int opzione);
// The guided set-up's step pages (0 InizioTunnel ... 9 FineTunnel).
std::optional<Pagina> PaginaPassoTunnel(int idPagina);

} // namespace gasecu

namespace gasecu {

// The ports of the loaded pages, one registry per port interface: src/app
// installs a page under each port it implements when the page loads and takes
// it out when it unloads, so an unloaded page is simply not there.
template <class I>
class PortePagina {
public:
    static I* di(Pagina pagina)
    {
        for (const auto& [p, i] : voci())
            if (p == pagina)
                return i;
        return nullptr;
    }
    // The port of the open page (CodicePagina), when it implements I.
    static I* aperta(int codicePagina)
    {
        for (const auto& [p, i] : voci())
            if (CodiceDi(p) == codicePagina)
                return i;
        return nullptr;
    }
    static void installo(Pagina pagina, I* porta)
    {
        rimuovo(pagina);
        if (porta)
            voci().push_back({pagina, porta});
    }
    static void rimuovo(Pagina pagina)
    {
        auto& v = voci();
        for (auto it = v.begin(); it != v.end();)
            it = it->first == pagina ? v.erase(it) : it + 1;
    }
    static void azzero() { voci().clear(); }

private:
    static std::vector<std::pair<Pagina, I*>>& voci()
    {
        static std::vector<std::pair<Pagina, I*>> v;
        return v;
    }
};

} // namespace gasecu
