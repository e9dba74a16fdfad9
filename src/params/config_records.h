#pragma once
// The map image's configuration words, records 161, 163 and 164, are shared by
// the installation, RPM-signal, tank-level and lambda-probe pages. Every save of
// one of them goes through here: a page changes only the bits it sets and keeps
// the others as the image holds them, so no page undoes what another one saved.
#include "mapfiles/map_records.h"

#include <optional>

namespace gasecu {

enum class PaginaConfigurazione { Impianto, Giri, Serbatoio, Lambda };

class RecordConfigurazione {
public:
    static constexpr int Impianto = recordmappa::ConfigurazioneImpianto, Dispositivi = recordmappa::ConfigurazioneDispositivi,
                         Sensori = recordmappa::ConfigurazioneSensori;

    // True for the three shared records.
    static bool condiviso(int record);
    // The bits of a shared record that the page sets; 0 for any other record.
    static unsigned bitDi(PaginaConfigurazione pagina, int record);
    // The word the page saves into the record. A page whose copy came from the
    // ECU when it opened (`letto` empty) gives all the bits it sets; a page whose
    // copy came from the image, which another page may have saved since, gives
    // only those it changed from `letto`. Every other bit comes from `salvato`.
    // A record that holds no number yet takes `valore` whole, and so does any
    // record that is not shared.
    static double daSalvare(PaginaConfigurazione pagina, int record, std::optional<double> salvato, double valore,
                            std::optional<double> letto);
};

} // namespace gasecu
