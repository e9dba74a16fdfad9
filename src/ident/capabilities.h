#pragma once
// What each ECU family can do, one row per family: the code asks by name
// (ConfigurazioneCentralina.ha(CapacitaFamiglia::...)) instead of by family.
#include <QString>

#include <cstdint>
#include <span>

namespace gasecu {

enum class CapacitaFamiglia : int {
    Riconosciuta,           // the identification shows no notice for it
    Sessione85,             // StartDiagnosticSession asks mode 0x85 instead of 0x86
    ParoleBobine,           // block C5 carries the two ignition-coil words
    CopiaSerbatoio,         // the tank table is also copied into ECU memory
    SensoreAcquaGuidato,    // the guided set-up chooses the water-temperature sensor
    SensoreAcquaRecord316,  // its water-temperature sensor lies in map record 316 (209 otherwise)
    TaraturaSoloRVM,        // its tuning functions are open only in the RVM edition
    CanaliInDecimi,         // its live channels come in tenths
    PressioneBenzinaStimata, // the live page shows the estimated petrol pressure, not the free channel
    IniettoriVSR,           // the VSR page shows the injectors' state per cylinder
    TONMinimoRidotto,       // the fine-tuning page's minimum gas injection time goes down to 0.4 ms
    PressioneInDecimi,      // the petrol-pressure calibration works in tenths
    PuntiPressioneAGiri,    // the petrol-pressure points are offered by engine speed
    SoftwareVariatore,      // a second processor with its own software (the Tap fields, the variator software)
    ConfigurazioneFonica,   // block C8 carries the phonic-wheel configuration
    IniettoriC31MY07,       // the actuator test drives the injectors of the C31MY07 panel
    Anticipi,               // the spark-advance tab (with software 9 or more)
    SensoriAcquaDaDatabase, // the installation page lists water sensors and OBD links from the sensor database
    SensoreAcquaInMappa,    // the map image holds the water sensor and its curve
    DueCarburanti,          // the start map may be chosen for either fuel
    InformazioniFF,         // the map programming's information block starts with four bytes FF (00 otherwise)
    MinimoConOpzione,       // the idle calibration opens only with bit 1 of the D0 option word 2 set
    BobineInImpianto,       // the installation page sets the ignition-coil configuration and count
    FonicaInImpianto,       // the installation page sets the phonic wheel and the camshaft sensor
    TestoImpiantoProprio,   // the installation page's row 16 has a caption of its own
    TreSensoriMAP,          // the MAP sensor list offers three sensors (two otherwise)
    ListaAcquaPropria,      // the water-sensor list puts sensor 3 first; the list index is the sensor type
    SensoriMAPTap,          // the MAP sensors come from the database's MAP_TAP table
    Numero
};

struct FamigliaCentralina {
    const char* tipo;       // TipoCentralina, upper case as the type tables give it
    std::uint32_t capacita; // one bit per CapacitaFamiglia
    bool ha(CapacitaFamiglia c) const { return capacita >> static_cast<int>(c) & 1u; }
};

std::span<const FamigliaCentralina> TabellaFamiglie();
// The row of a family; nullptr for a family the table does not hold.
const FamigliaCentralina* FamigliaDi(const QString& tipo);
// True when the family has the capability; false for a family not in the table.
bool HaCapacita(const QString& tipo, CapacitaFamiglia c);

} // namespace gasecu
