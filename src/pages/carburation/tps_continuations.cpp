// The carburation page reads CC, C0, CD and D0 in its write queue (290); the
// end of the queue starts the guided automatic mapping when the set-up asks.
#include "pages/carburation/tps_continuations.h"

#include "params/continuations.h"
#include "params/decoder.h"
#include "params/steps.h"

namespace gasecu {

using namespace params;

namespace {

bool lettura() { return aperta(Pagina::T_TPS) && CodiceRichiesta == 290; }

void fine()
{
    AvvioAutomappaturaGuidata = guidata();
    finePagina(Pagina::T_TPS, CodaScrittura);
}
void prossimaOFine(bool pausa = true)
{
    if (!Prossima(CodaScrittura, pausa))
        fine();
}

void bloccoC0(const Bytes& r)
{
    FermoTimeout();
    auto& c0 = ImmagineParametri.ParametriC0;
    memorizzo(c0[1], double(int(LeggoCampo(r, 3, 1)) & ~0x08), VL);
    memorizzo(c0[2], LeggoCampo(r, 4, 1), VL);
    memorizzo(c0[3], 0, VL);
    prossimaOFine();
}

void bloccoCD(const Bytes& r)
{
    int d = int(LeggoCampo(r, 4, 1));
    if (d < 3 || d > 30)
        d = 3;
    MascheraIniettori.Ritardo = MascheraIniettori.RitardoLetto = d;
    prossimaOFine(false);
}

void bloccoD0(const Bytes& r)
{
    FermoTimeout();
    DecodificoGuadagnoOffsetIniezione(r, true);
    const int f9 = int(ImmagineParametri.ParametriD0[9].Valore);
    CorrezioneInizialeAutomappatura = (!(f9 & 4) && (f9 & 2)) ? -20 : 0;
    prossimaOFine();
}

const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, 0xCC, lettura, [](const Bytes&) { prossimaOFine(); }},
    {RispostaBlocco, 0xC0, lettura, bloccoC0},
    {RispostaBlocco, 0xCD, lettura, bloccoCD},
    {RispostaBlocco, 0xD0, lettura, bloccoD0},
};

} // namespace

void RegistroSeguitiT_TPS() { RegistroSeguitiPagine(Seguiti); }

} // namespace gasecu
