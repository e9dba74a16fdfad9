/*
 * Looks up the sensor whose code is in C5[18] for this ECU type and copies what the database gives
 * into the current values. Pressure data and curve are taken independently, as either may be
 * missing.
 */
#include "params/p1tgas_sensor.h"

#include "ident/configuration.h"
#include "params/records.h"
#include "sensordb/sensor_lists.h"

namespace gasecu {

void ApplicoDatiSensoreP1TGAS()
{
    auto& im = ImmagineParametri;
    const DatiSensoreP1TGAS d = PrendoDatiSensoriP1TGAS(im.C5[18].Valore, ConfigurazioneCentralina.TipoCentralina);
    if (d.pressione) {
        im.C5[8].Valore = d.pressione->offsetC;
        im.C5[9].Valore = d.pressione->amplificazione;
        im.C5[10].Valore = d.pressione->offsetF;
        im.C5[7].Valore = d.pressione->saturazione;
        // bit 7 of the devices word: a differential P1 sensor
        auto& dispositivi = im.C5[2];
        // The value is rounded to a whole number before the bit work: 5 becomes 0x85 for a
        // differential sensor, 0x85 goes back to 5 for another, and the other bits are kept.
        const long long v = static_cast<long long>(dispositivi.Valore < 0 ? dispositivi.Valore - 0.5 : dispositivi.Valore + 0.5);
        dispositivi.Valore = double(d.pressione->differenziale ? (v | 0x80) : (v & ~0x80LL));
    }
    if (d.curva)
        for (std::size_t k = 0; k < 16; ++k) {
            if (d.curva->slope[k])
                im.CurveSensori[1][k].Valore = *d.curva->slope[k];
            if (d.curva->vOffset[k])
                im.CurveSensori[2][k].Valore = *d.curva->vOffset[k];
            if (d.curva->vt[k])
                im.CurveSensori[0][k].Valore = *d.curva->vt[k];
        }
}

} // namespace gasecu
