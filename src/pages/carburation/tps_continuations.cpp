// The carburation page reads CC, C0, CD and D0 in its write queue; the
// end of the queue starts the guided automatic mapping when the set-up asks.
#include "pages/carburation/tps_continuations.h"
#include "link/request.h"
#include "link/wire.h"

#include "pages/carburation/automapping_step.h"
#include "params/continuations.h"
#include "params/decoder.h"
#include "params/steps.h"

namespace gasecu {

using namespace params;

namespace {

// The request code is checked besides the page, so a block that answers a request with another
// code is not taken for an entry read.
bool lettura() { return aperta(Pagina::T_TPS) && CodiceRichiesta == codicetps::Lettura; }

Seguito fine()
{
    // Assigned in both cases: outside the guided set-up this also clears a start request left from
    // an earlier visit.
    return FinePagina(Pagina::T_TPS, Lista::Scrittura, [] { StatoCarburazione.AvvioAutomappaturaGuidata = guidata(); });
}
Seguito prossimaOFine(bool pausa = true) { return ProssimaVoce(Lista::Scrittura, fine(), pausa); }

Seguito bloccoC0(const Bytes& r)
{
    auto& c0 = ImmagineParametri.ParametriC0;
    // Bit 3 is masked out before the value is kept: 0x2B is stored as 0x23.
    memorizzo(c0[1], double(int(LeggoCampo(r, 3, 1)) & ~0x08), VL);
    memorizzo(c0[2], LeggoCampo(r, 4, 1), VL);
    // The end of the automatic mapping gives the ECU its third byte back.
    memorizzo(c0[3], LeggoCampo(r, 5, 1), VL);
    return prossimaOFine();
}

Seguito bloccoCD(const Bytes& r)
{
    int d = int(LeggoCampo(r, 4, 1));
    // Only 3 to 30 is accepted and the rest becomes 3: 0 and 31 both give 3, while 12 stays 12.
    // Ritardo and RitardoLetto then start out equal.
    if (d < 3 || d > 30)
        d = 3;
    MascheraIniettori.Ritardo = MascheraIniettori.RitardoLetto = d;
    return prossimaOFine(false);
}

Seguito bloccoD0(const Bytes& r)
{
    DecodificoGuadagnoOffsetIniezione(r, true);
    const int f9 = int(ImmagineParametri.ParametriD0[9].Valore);
    // Proposes -20 percent only with bit 1 set and bit 2 clear: 2 and 3 give -20, while 0 and 6
    // give 0. Each D0 read replaces the earlier proposal.
    StatoCarburazione.CorrezioneInizialeAutomappatura = (!(f9 & 4) && (f9 & 2)) ? -20 : 0;
    return prossimaOFine();
}

const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, idlocale::BloccoCC, lettura, [](const Bytes&) { return prossimaOFine(); }},
    {RispostaBlocco, idlocale::BloccoC0, lettura, bloccoC0},
    {RispostaBlocco, idlocale::MascheraIniettori, lettura, bloccoCD},
    {RispostaBlocco, idlocale::BloccoD0, lettura, bloccoD0},
};

bool scrittura(std::initializer_list<int> codici) { return aperta(Pagina::T_TPS) && CodiceTra(codici); }
// Relies on the current step having a row in the step table, as the waiting steps do.
void passoSuccessivo() { StatoCarburazione.Passo = Successivo(StatoCarburazione.Passo); }

// The mapping's write moves it on, the restore ends the page's write.
void passoOFine(int c)
{
    // The rows that end here admit only Scrittura and Ripristino, so the other branch means
    // Ripristino. A further code admitted there would end the page's write too.
    if (c == codicetps::Scrittura)
        passoSuccessivo();
    else
        scritturaFinita(Pagina::T_TPS, c);
}
Seguito scrittaPassoOFine(const Bytes&)
{
    // Copied now and captured by value, so the action acts on the code this acknowledgement
    // belongs to, whatever the global holds when it runs. The rows below do the same.
    const int c = CodiceRichiesta;
    return Avanzo(Pagina::T_TPS, Lista::Scrittura, false, [c] { passoOFine(c); });
}

const SeguitoPagina ScrittureT_TPS[] = {
    {RispostaScrittura, idlocale::BloccoC0, [] { return scrittura({codicetps::Scrittura, codicetps::Ripristino}); }, scrittaPassoOFine},
    {RispostaScrittura, idlocale::MascheraIniettori, [] { return scrittura({codicetps::Scrittura, codicetps::Ripristino}); }, scrittaPassoOFine},
    {RispostaScrittura, idlocale::BloccoCC, [] { return scrittura({codicetps::Uscita, codicetps::Offset, codicetps::Modello}); },
     [](const Bytes&) {
         const int c = CodiceRichiesta;
         return Avanzo(Pagina::T_TPS, Lista::Scrittura, false, [c] {
             // Uscita closes the page; Offset and Modello come from the mapping and move its step
             // on.
             if (c == codicetps::Uscita)
                 chiudo(Pagina::T_TPS, guidata());
             else
                 passoSuccessivo();
         });
     }},
    {RispostaScrittura, idlocale::BloccoD0, [] { return scrittura({codicetps::Uscita, codicetps::Offset, codicetps::Ripristino, codicetps::Modello}); },
     [](const Bytes&) {
         const int c = CodiceRichiesta;
         return Avanzo(Pagina::T_TPS, Lista::Scrittura, false, [c] {
             // Three outcomes: the mapping's own writes advance it, Ripristino ends the page's
             // write, and what remains, Uscita, closes the page.
             if (c == codicetps::Offset || c == codicetps::Modello)
                 passoSuccessivo();
             else if (c == codicetps::Ripristino)
                 scritturaFinita(Pagina::T_TPS, c);
             else
                 chiudo(Pagina::T_TPS, guidata());
         });
     }},
    {RispostaScrittura, idlocale::SoglieAutomappatura, [] { return scrittura({codicetps::Scrittura, codicetps::Riarmo}); },
     [](const Bytes&) {
         // From AttesaSoglie (53) a Scrittura leads on to ChiedoAccelerate (54); from AttesaRiarmo
         // (61) a Riarmo leads back to Accelerate (60).
         const int c = CodiceRichiesta;
         return Avanzo(Pagina::T_TPS, Lista::Scrittura, false, [c] {
             // a re-armed threshold waits for the next acceleration again
             StatoCarburazione.Passo = c == codicetps::Scrittura ? Successivo(StatoCarburazione.Passo) : Precedente(StatoCarburazione.Passo);
         });
     }},
    {RispostaScrittura, idlocale::ModoCalibrazione, [] { return CodiceTra({codicetps::Scrittura, codicetps::Ripristino}); },
     [](const Bytes&) {
         // This row is matched on the request code alone, without asking that the page be open.
         const int c = CodiceRichiesta;
         return Avanzo(Pagina::T_TPS, Lista::Scrittura, true, [c] { passoOFine(c); });
     }},
};

} // namespace

// Read answers and write acknowledgements sit in separate tables, and both must be registered:
// without the second, the mapping's waiting steps would not be moved on from here.
void RegistroSeguitiT_TPS()
{
    RegistroSeguitiPagine(Seguiti);
    RegistroSeguitiPagine(ScrittureT_TPS);
}

} // namespace gasecu
