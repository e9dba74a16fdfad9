/*
 * Keeps the installed views and OBD source as plain pointers it does not own, so each must be
 * removed with nullptr before its object dies. VistaVivo and VistaLambda can return null; OBD
 * falls back to a default source.
 */
#include "live/views.h"

namespace gasecu {

namespace {
VistaPaginaVivo* vistaVivo = nullptr;
VistaSondaLambda* vistaLambda = nullptr;
const SorgenteOBD* sorgenteOBD = nullptr;
} // namespace

void ImpostoVistaPaginaVivo(VistaPaginaVivo* vista) { vistaVivo = vista; }
void ImpostoVistaSondaLambda(VistaSondaLambda* vista) { vistaLambda = vista; }
void ImpostoSorgenteOBD(SorgenteOBD* sorgente) { sorgenteOBD = sorgente; }
bool SorgenteOBDInstallata() { return sorgenteOBD != nullptr; }
VistaPaginaVivo* VistaVivo() { return vistaVivo; }
VistaSondaLambda* VistaLambda() { return vistaLambda; }

const SorgenteOBD& OBD()
{
    static const SorgenteOBD nessuna;
    return sorgenteOBD ? *sorgenteOBD : nessuna;
}

} // namespace gasecu
