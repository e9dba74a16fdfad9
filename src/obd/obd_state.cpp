/*
 * Puts the relay's lists, tables, states and settings back to their start values.
 */
#include "obd/obd_state.h"

#include "obd/channels.h"

namespace gasecu {

void AzzeroStatoOBD()
{
    TabellaPID.fill(RecordPID{});
    ElencoPIDLetti.azzero();
    ElencoPIDInUso.azzero();
    ElencoPIDNuovo.azzero();
    TabellaCanaliOBD.fill(RecordCanaleOBD{});
    // Has to follow the fill, which would wipe the PIDs this call gives the channels.
    AzzeroCanaliOBD();
    MassimoPIDSelezionabili = 0;
    StatoOBD = FaseOBD::Ferma;
    RichiestaDCInCiclo = -1;
    TrimInElenco = 0;
    BloccoOBD = false;
    ElencoSospeso = {};
    TipoComOBD = ParametroOBDUnByte();
    OpzioneOBD = ParametroOBDUnByte();
    TipoComOBDGrezzo = 0;
    TipoComTrovato = 0;
    FlagOBDFile = 0;
}

} // namespace gasecu
