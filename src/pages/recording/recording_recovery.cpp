// A lost request while a dialog over the live page is open gives the dialog
// back, lets the live page restore its cycle and shows the link's red status.
#include "pages/recording/recording_recovery.h"

#include "link_services/recovery.h"
#include "shell/navigation.h"

namespace gasecu {

using namespace recupero;

namespace {

const RigaTimeout TimeoutMemorf[] = {
    {Pagina::Memorf, [](int, bool&) -> Seguito { return recuperoVivo(Pagina::Memorf, true); }},
};

const RigaTimeout TimeoutImpReg[] = {
    {Pagina::ImpReg, [](int, bool&) -> Seguito { return recuperoVivo(Pagina::ImpReg, true); }},
};

} // namespace

void RegistroRecuperoMemorf() { RegistroRecuperoPagine(TimeoutMemorf, {}); }
void RegistroRecuperoImpReg() { RegistroRecuperoPagine(TimeoutImpReg, {}); }

} // namespace gasecu
