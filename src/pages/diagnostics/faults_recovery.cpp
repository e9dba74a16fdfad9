// A lost or refused request of the fault-code page gives the page back.
#include "pages/diagnostics/faults_recovery.h"

#include "link_services/recovery.h"
#include "shell/navigation.h"

namespace gasecu {

using namespace recupero;

namespace {

const RigaTimeout Timeout[] = {
    {Pagina::Diagnostica, timeoutPagina<Pagina::Diagnostica>},
};

const RigaRifiuto Rifiuti[] = {
    RifiutoDellaPagina(Pagina::Diagnostica, rifiutoPagina<Pagina::Diagnostica>),
};

} // namespace

void RegistroRecuperoDiagnostica() { RegistroRecuperoPagine(Timeout, Rifiuti); }

} // namespace gasecu
