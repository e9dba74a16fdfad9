// The fine-tuning page reads C0, CD and D0; C0 sets the entry that
// follows it in the list (the write of its working copy).
#include "pages/finetuning/finetuning_continuations.h"
#include "link/request.h"
#include "link/wire.h"

#include "mapfiles/model_corrections.h"
#include "params/changeover_switch.h"
#include "params/continuations.h"
#include "params/decoder.h"
#include "params/steps.h"
#include "shell/engine_units.h"
#include "shell/menu_state.h"
#include "shell/pages.h"
#include "shell/step_table.h"

namespace gasecu {

using namespace params;

namespace {

// Both conditions are needed: another page may read the same blocks, and this page also sends
// requests under other codes.
bool lettura() { return aperta(Pagina::ModiLight) && CodiceRichiesta == codicemodilight::Lettura; }

Seguito fine() { return FinePagina(Pagina::ModiLight, Lista::Lettura); }
Seguito prossimaOFine(bool pausa = true) { return ProssimaVoce(Lista::Lettura, fine(), pausa); }

// Keeps C0 as read, then derives the working copy from it and puts that copy into the write queued
// next. Field positions count from 1, so position 3 is the third byte of the reply.
Seguito bloccoC0(const Bytes& r)
{
    auto& c0 = ImmagineParametri.ParametriC0;
    // Bit 3 is dropped before the value is stored: 0D becomes 05. The working copy then loses bit
    // 0 as well through F6, which makes it 04.
    const double f1 = double(int(LeggoCampo(r, 3, 1)) & ~0x08);
    const double f2 = LeggoCampo(r, 4, 1);
    memorizzo(c0[1], f1, VL);
    memorizzo(c0[2], f2, VL);
    // The exit gives the ECU its third byte back; a reply without it keeps the second's.
    memorizzo(c0[3], r.size() > 4 ? LeggoCampo(r, 5, 1) : f2, VL);
    // These changes must follow the three memorizzo calls, which would overwrite them. From here
    // Valore and ValoreLetto differ, and RichiestaC0 can build either set.
    c0[1].Valore = double(int(c0[1].Valore) & 0xF6);
    c0[2].Valore = 255;
    c0[3].Valore = 0;
    const int voce = IndiceLista(Lista::Lettura) + 1;
    if (voce < 0 || voce > UltimaVoceListaRichieste)
        throw RispostaNonValida("C0 without a next entry");
    // The entry keeps its request code and time-out; only its data change.
    const auto v = std::size_t(voce);
    // avvioLetture queued this entry with the fixed fields 00 FF 00. Here the first one becomes
    // the masked byte just read, so the write depends on standing directly after the C0 read.
    CodaRichieste(Lista::Lettura, voce)
        .metto(RichiestaC0(Valori::Correnti), VoceInLista(Lista::Lettura, v).Codice, VoceInLista(Lista::Lettura, v).Timeout);
    return prossimaOFine();
}

Seguito bloccoCD(const Bytes& r)
{
    // A delay outside 3 to 30 is replaced by 3, not brought to the nearer limit: 31 gives 3, while
    // 15 stays 15.
    int d = int(LeggoCampo(r, 4, 1));
    if (d < 3 || d > 30)
        d = 3;
    MascheraIniettori.Ritardo = MascheraIniettori.RitardoLetto = d;
    return prossimaOFine(false);
}

Seguito bloccoD0(const Bytes& r)
{
    auto& d0 = ImmagineParametri.ParametriD0;
    // The model read on entry is what No gives back and what a change is
    // measured against, on every visit: changes kept on an earlier visit are
    // the ECU's values now, not a change of this one.
    DecodificoGuadagnoOffsetIniezione(r, true);
    auto& a = StatoAffinamento;
    // Needs the D0 fields decoded just above; worked out earlier it would use the model of the
    // reply before.
    a.QDMinModello = CalcoloValoreScalato(d0[3].Valore, d0[1].Valore, d0[2].Valore);
    const int modiQD = CorrezioniModello[0];
    // Takes the percentage of the correction out again: 110 with a correction of 10 gives 110 *
    // 100 / 110 = 100. A correction of -100 would divide by zero and gives 0.
    a.QDMinCorretto = modiQD + 100 != 0 ? a.QDMinModello * 100 / (modiQD + 100) : 0;
    return prossimaOFine();
}

const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, idlocale::BloccoC0, lettura, bloccoC0},
    {RispostaBlocco, idlocale::MascheraIniettori, lettura, bloccoCD},
    {RispostaBlocco, idlocale::BloccoD0, lettura, bloccoD0},
};

bool scrittura(std::initializer_list<int> codici) { return aperta(Pagina::ModiLight) && CodiceTra(codici); }

// Acknowledgements are told apart by block and by request code, because one block is written for
// several purposes. The two ModoCalibrazione rows have no code in common, so one acknowledgement
// cannot match both.
const SeguitoPagina ScrittureModiLight[] = {
    {RispostaScrittura, idlocale::BloccoC0, [] { return scrittura({codicemodilight::Chiusura, codicemodilight::Lettura}); },
     [](const Bytes&) {
         // Copied by value, so that the action below does not depend on what CodiceRichiesta holds
         // when it runs.
         const int c = CodiceRichiesta;
         // The closing write stands in the write list and its end closes the page. The other C0
         // write was queued among the entry reads, so it is the read list that moves on.
         if (c == codicemodilight::Chiusura)
             return Avanzo(Pagina::ModiLight, Lista::Scrittura, false, [] { chiudo(Pagina::ModiLight, false); });
         else
             return Avanzo(Pagina::ModiLight, Lista::Lettura, false, [c] { scritturaFinita(Pagina::ModiLight, c); });
     }},
    {RispostaScrittura, idlocale::MascheraIniettori, [] { return scrittura({codiceminimo::Modo, codiceminimo::Arresto}); },
     [](const Bytes&) {
         const int c = CodiceRichiesta;
         // An acknowledged Modo moves the calibration on by one step; Arresto is no step and is
         // reported to the page instead.
         return Avanzo(Pagina::ModiLight, Lista::Scrittura, false, [c] {
             if (c == codiceminimo::Modo)
                 StatoAffinamento.Passo = Successivo(StatoAffinamento.Passo);
             else
                 scritturaFinita(Pagina::ModiLight, c);
         });
     }},
    {RispostaScrittura, idlocale::BloccoD0, [] { return scrittura({codicemodilight::Scrittura, codicemodilight::Chiusura, codiceminimo::Finestra, codiceminimo::Modello}); },
     [](const Bytes&) {
         const int c = CodiceRichiesta;
         // Chiusura does nothing here: when the model is given back on exit, a C0 write follows
         // this one in the list, and the acknowledgement of that write closes the page.
         return Avanzo(Pagina::ModiLight, Lista::Scrittura, true, [c] {
             if (c == codicemodilight::Scrittura)
                 scritturaFinita(Pagina::ModiLight, c);
             else if (c == codiceminimo::Finestra || c == codiceminimo::Modello)
                 StatoAffinamento.Passo = Successivo(StatoAffinamento.Passo);
         });
     }},
    {RispostaScrittura, idlocale::ModoCalibrazione, [] { return CodiceRichiesta == codicemodilight::Scrittura; },
     [](const Bytes&) {
         return FineComando(Pagina::ModiLight, [] { scritturaFinita(Pagina::ModiLight, codicemodilight::Scrittura); });
     }},
    {RispostaScrittura, idlocale::ModoCalibrazione, [] { return CodiceTra({codicemodilight::Chiusura, codiceminimo::Modo, codiceminimo::Arresto}); },
     [](const Bytes&) {
         const int c = CodiceRichiesta;
         AzzeroRichiestaCommutazione();
         return Avanzo(Pagina::ModiLight, Lista::Scrittura, true, [c] {
             if (c == codiceminimo::Modo) {
                 StatoAffinamento.Passo = Successivo(StatoAffinamento.Passo);
             } else {
                 // The end of the write is reported before the page is closed, while there is
                 // still a page to tell.
                 scritturaFinita(Pagina::ModiLight, c);
                 if (c == codicemodilight::Chiusura)
                     chiudo(Pagina::ModiLight, false);
             }
         });
     }},
};

} // namespace

namespace {
// Each step and the one its acknowledgement (or its end) leads to.
constexpr Transizione<PassoTaraturaMinimo> TransizioniMinimo[] = {
    {PassoTaraturaMinimo::Avvio, PassoTaraturaMinimo::AttesaModoMinimo},
    {PassoTaraturaMinimo::AttesaModoMinimo, PassoTaraturaMinimo::MediaBenzina},
    {PassoTaraturaMinimo::MediaBenzina, PassoTaraturaMinimo::AttesaModelloMedia},
    {PassoTaraturaMinimo::AttesaModelloMedia, PassoTaraturaMinimo::RitardoIniettori},
    {PassoTaraturaMinimo::RitardoIniettori, PassoTaraturaMinimo::AttesaRitardoIniettori},
    {PassoTaraturaMinimo::AttesaRitardoIniettori, PassoTaraturaMinimo::PassoAGas},
    {PassoTaraturaMinimo::PassoAGas, PassoTaraturaMinimo::AttesaGas},
    {PassoTaraturaMinimo::AttesaGas, PassoTaraturaMinimo::InizioFinestre},
    {PassoTaraturaMinimo::InizioFinestre, PassoTaraturaMinimo::Finestra},
    {PassoTaraturaMinimo::Finestra, PassoTaraturaMinimo::AttesaOffset},
    {PassoTaraturaMinimo::AttesaOffset, PassoTaraturaMinimo::Tolleranza},
    {PassoTaraturaMinimo::AttesaPuntoMinimo, PassoTaraturaMinimo::ControlloZero},
    {PassoTaraturaMinimo::AttesaModelloRuotato, PassoTaraturaMinimo::PausaRuotato},
    {PassoTaraturaMinimo::SecondaFinestra, PassoTaraturaMinimo::AttesaSecondoOffset},
    {PassoTaraturaMinimo::AttesaSecondoOffset, PassoTaraturaMinimo::SecondaTolleranza},
    {PassoTaraturaMinimo::AttesaSecondoPuntoMinimo, PassoTaraturaMinimo::SecondoPuntoMinimoScritto},
    {PassoTaraturaMinimo::RitardoLetto, PassoTaraturaMinimo::AttesaRitardoLetto},
    {PassoTaraturaMinimo::AttesaRitardoLetto, PassoTaraturaMinimo::RitornoBenzina},
    {PassoTaraturaMinimo::RitornoBenzina, PassoTaraturaMinimo::AttesaBenzina},
    {PassoTaraturaMinimo::AttesaBenzina, PassoTaraturaMinimo::BenzinaScritta},
};
} // namespace

// Steps left by a decision, such as Tolleranza or ControlloZero, have no row in the table: an
// acknowledgement does not choose their successor.
PassoTaraturaMinimo Successivo(PassoTaraturaMinimo p) { return PassoDopo(TransizioniMinimo, p); }

// The defaults of the type give the idle state: step Nessuno and both gas times 0.
void AzzeroStatoAffinamento() { StatoAffinamento = {}; }

Bytes RichiestaC0(Valori valori)
{
    const auto& c0 = ImmagineParametri.ParametriC0;
    // Each field goes out as one byte, its fraction cut off: 255 becomes FF. Index 0 of the array
    // is not part of the request.
    auto campo = [&](int i) {
        const Parametro& p = c0[i];
        return std::uint8_t(int(valori == Valori::Correnti ? p.Valore : p.ValoreLetto));
    };
    return RichiestaScrittura(idlocale::BloccoC0, {campo(1), campo(2), campo(3)});
}

void RegistroSeguitiModiLight()
{
    RegistroSeguitiPagine(Seguiti);
    RegistroSeguitiPagine(ScrittureModiLight);
}

} // namespace gasecu
