// The carburation page reads CC, C0, CD and D0 in its write queue; the
// end of the queue starts the guided automatic mapping when the set-up asks.
#include "pages/carburation/tps_continuations.h"

#include "pages/carburation/automapping_step.h"
#include "params/continuations.h"
#include "params/decoder.h"
#include "params/steps.h"

namespace gasecu {

using namespace params;

namespace {

bool lettura() { return aperta(Pagina::T_TPS) && CodiceRichiesta == codicetps::Lettura; }

void fine()
{
    StatoCarburazione.AvvioAutomappaturaGuidata = guidata();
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
    // The end of the automatic mapping gives the ECU its third byte back.
    memorizzo(c0[3], LeggoCampo(r, 5, 1), VL);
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
    StatoCarburazione.CorrezioneInizialeAutomappatura = (!(f9 & 4) && (f9 & 2)) ? -20 : 0;
    prossimaOFine();
}

const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, 0xCC, lettura, [](const Bytes&) { prossimaOFine(); }},
    {RispostaBlocco, 0xC0, lettura, bloccoC0},
    {RispostaBlocco, 0xCD, lettura, bloccoCD},
    {RispostaBlocco, 0xD0, lettura, bloccoD0},
};

bool scrittura(std::initializer_list<int> codici) { return aperta(Pagina::T_TPS) && CodiceTra(codici); }
void passoSuccessivo() { StatoCarburazione.Passo = Successivo(StatoCarburazione.Passo); }

// 295 moves the mapping on, 297 ends the page's write.
void passoOFine(int c)
{
    if (c == 295)
        passoSuccessivo();
    else
        scritturaFinita(Pagina::T_TPS, c);
}
void scrittaPassoOFine(const Bytes&)
{
    const int c = CodiceRichiesta;
    if (avanzo(Pagina::T_TPS))
        passoOFine(c);
}

const SeguitoPagina ScrittureT_TPS[] = {
    {RispostaScrittura, 0xC0, [] { return scrittura({295, 297}); }, scrittaPassoOFine},
    {RispostaScrittura, 0xCD, [] { return scrittura({295, 297}); }, scrittaPassoOFine},
    {RispostaScrittura, 0xCC, [] { return scrittura({codicetps::Uscita, 294, 299}); },
     [](const Bytes&) {
         const int c = CodiceRichiesta;
         if (!avanzo(Pagina::T_TPS))
             return;
         if (c == codicetps::Uscita)
             chiudo(Pagina::T_TPS, guidata());
         else
             passoSuccessivo();
     }},
    {RispostaScrittura, 0xD0, [] { return scrittura({codicetps::Uscita, 294, 297, 299}); },
     [](const Bytes&) {
         const int c = CodiceRichiesta;
         if (!avanzo(Pagina::T_TPS))
             return;
         if (c == 294 || c == 299)
             passoSuccessivo();
         else if (c == 297)
             scritturaFinita(Pagina::T_TPS, c);
         else
             chiudo(Pagina::T_TPS, guidata());
     }},
    {RispostaScrittura, 0xDC, [] { return scrittura({295, 296}); },
     [](const Bytes&) {
         const int c = CodiceRichiesta;
         if (!avanzo(Pagina::T_TPS))
             return;
         // a re-armed threshold waits for the next acceleration again
         StatoCarburazione.Passo = c == 295 ? Successivo(StatoCarburazione.Passo) : Precedente(StatoCarburazione.Passo);
     }},
    {RispostaScrittura, 0xCE, [] { return CodiceTra({295, 297}); },
     [](const Bytes&) {
         const int c = CodiceRichiesta;
         if (avanzo(Pagina::T_TPS, CodaScrittura, true))
             passoOFine(c);
     }},
};

} // namespace

void RegistroSeguitiT_TPS()
{
    RegistroSeguitiPagine(Seguiti);
    RegistroSeguitiPagine(ScrittureT_TPS);
}

} // namespace gasecu
