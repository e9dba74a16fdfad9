#pragma once
// The pages' rows that follow their blocks and writes, all of them, as the
// pages' registration functions add them in the program: for the benches that
// drive the parameter image without the pages' widgets.
#include "mapfiles/pages/map_pages_continuations.h"
#include "pages/carburation/tps_continuations.h"
#include "pages/ecuinfo/ecu_info_continuations.h"
#include "pages/live/live_continuations.h"
#include "pages/programming/tunnel_continuations.h"
#include "pages/changeover/changeover_continuations.h"
#include "pages/deformation/deformation_continuations.h"
#include "pages/diagnostics/faults_continuations.h"
#include "pages/finetuning/finetuning_continuations.h"
#include "pages/installation/installation_continuations.h"
#include "pages/lambda/lambda_continuations.h"
#include "pages/rpm/rpm_continuations.h"
#include "pages/savemap/save_map_continuations.h"
#include "pages/transients/transients_continuations.h"

namespace gasecu::test {

inline void RegistroSeguitiDellePagine()
{
    RegistroSeguitiT_Impianto();
    RegistroSeguitiTranRil();
    RegistroSeguitiDeformazione();
    RegistroSeguitiPagVSR();
    RegistroSeguitiT_Lambda();
    RegistroSeguitiDiagnostica();
    RegistroSeguitiT_TPS();
    RegistroSeguitiModiLight();
    RegistroSeguitiT_Giri();
    RegistroSeguitiTaraturaSensori();
    RegistroSeguitiCommutazione();
    RegistroSeguitiTestAttuatori();
    RegistroSeguitiSerbatoio();
    RegistroSeguitiSalvaOWL();
    RegistroSeguitiVisInf();
    RegistroSeguitiVisualDati();
    RegistroSeguitiLeggoOwl();
    RegistroSeguitiUpLoad();
    RegistroSeguitiTunnel();
}

} // namespace gasecu::test
