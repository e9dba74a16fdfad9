#include "params/config_records.h"

#include <cmath>

namespace gasecu {

namespace {

struct Bits {
    unsigned impianto, dispositivi, sensori;
};

// Impianto: turbo, fuel and injection type of 161; petrol-pressure sensor, PWM
// pump, lambda probes, bit 6 (cleared when the page loads the image) and
// pressure switch of 163; water-temperature and MAP sensors of 164. Giri: the
// injection type. Serbatoio: the electronic or optical tank sensor of 163.
// Lambda: the two probe enables. A bit two pages set goes to the file from
// whichever changed it.
Bits bitsDi(PaginaConfigurazione p)
{
    switch (p) {
    case PaginaConfigurazione::Impianto:
        return {0x0F, 0xFC, 0x73};
    case PaginaConfigurazione::Giri:
        return {0x08, 0x00, 0x00};
    case PaginaConfigurazione::Lambda:
        return {0x00, 0x30, 0x00};
    case PaginaConfigurazione::Serbatoio:
        return {0x00, 0x02, 0x00};
    }
    return {0, 0, 0};
}

} // namespace

bool RecordConfigurazione::condiviso(int record)
{
    return record == Impianto || record == Dispositivi || record == Sensori;
}

unsigned RecordConfigurazione::bitDi(PaginaConfigurazione pagina, int record)
{
    const Bits b = bitsDi(pagina);
    switch (record) {
    case Impianto:
        return b.impianto;
    case Dispositivi:
        return b.dispositivi;
    case Sensori:
        return b.sensori;
    default:
        return 0;
    }
}

double RecordConfigurazione::daSalvare(PaginaConfigurazione pagina, int record, std::optional<double> salvato,
                                       double valore, std::optional<double> letto)
{
    if (!condiviso(record) || !salvato || !std::isfinite(*salvato) || !std::isfinite(valore)
        || (letto && !std::isfinite(*letto)))
        return valore;
    const long long mia = std::llround(valore), sua = std::llround(*salvato);
    long long maschera = bitDi(pagina, record);
    if (letto)
        maschera &= mia ^ std::llround(*letto);
    return double((sua & ~maschera) | (mia & maschera));
}

} // namespace gasecu
