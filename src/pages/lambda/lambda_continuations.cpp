// The lambda-probe page reads the probe block BA in its write queue.
#include "pages/lambda/lambda_continuations.h"

#include "ident/configuration.h"
#include "link/wire.h"
#include "params/continuations.h"
#include "params/decoder.h"
#include "params/flow.h"
#include "params/records.h"
#include "params/steps.h"

namespace gasecu {

using namespace params;

namespace {

bool lettura() { return aperta(Pagina::T_Lambda) && CodiceRichiesta == codicelambda::Lettura; }

Seguito bloccoBA(const Bytes&)
{
    // P3, then the queue's next read; once it has none, the page's reads are over
    return ProssimaVoce(Lista::Scrittura, FinePagina(Pagina::T_Lambda, Lista::Scrittura, [] {
        // option word 1 (field 3) brought in line with the ECU type's probes
        Parametro& opzioni = ImmagineParametri.ParametriC5[3];
        ParoleInstallazione parole;
        parole.Opzioni1 = opzioni.Valore;
        ApplicoSondeLambda(parole);
        opzioni.Valore = parole.Opzioni1;
        const int cfg = int(opzioni.Valore);
        SondaPaginaLambda = guidata() && !(cfg & 0x10) && (cfg & 0x20) ? 1 : 0;
    }));
}

const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, idlocale::SondaLambda, lettura, bloccoBA},
};

const SeguitoPagina ScrittureT_Lambda[] = {
    {RispostaScrittura, idlocale::SondaLambda,
     [] { return aperta(Pagina::T_Lambda) && (CodiceRichiesta == codicelambda::Scrittura || CodiceRichiesta == codicelambda::Chiusura); },
     [](const Bytes&) {
         const int c = CodiceRichiesta;
         return Seguito::Preso(Avanzo(Pagina::T_Lambda, Lista::Scrittura, false, [c] {
             if (c == codicelambda::Chiusura)
                 chiudo(Pagina::T_Lambda, guidata());
         }));
     }},
};

} // namespace

void AzzeroStatoLambda() { SondaPaginaLambda = 0; }

void RegistroSeguitiT_Lambda()
{
    RegistroSeguitiPagine(Seguiti);
    RegistroSeguitiPagine(ScrittureT_Lambda);
}

} // namespace gasecu
