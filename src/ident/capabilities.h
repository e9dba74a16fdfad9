#pragma once
// What each ECU family is and can do, one row per family: the code asks by
// name (ConfigurazioneCentralina.ha(CapacitaFamiglia::...), the row's data)
// instead of by family; no family name is compared as text outside the table.
#include "sensordb/sensor_lists.h"

#include <QString>

#include <array>
#include <optional>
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
    ChiaveMY07,             // SecurityAccess computes its key the C31MY07 way
    IniettoriAutomappaturaMY07, // the automatic mapping turns the injectors in the C31MY07 order
    ContestoMY07,           // a fault's context shows its temperature with the C31MY07 caption
    SoloGPL,                // a start map not offered for either fuel is offered for LPG alone
    AcquaPerTipoProdotto,   // the water-temperature calibration is chosen by product type
    AttesaDopoIdentificazione, // after a fast identification the link waits before the session
    Numero
};

// Whether this program serves the family, by edition.
enum class AccettazioneFamiglia : std::uint8_t {
    Mai,          // not served (its row gives the notice)
    TranneKitHLK, // every edition but the HLK kit
    Sempre,       // every edition
    RVMoKitHLK,   // the RVM edition and the HLK kit
};

inline constexpr std::array<int, 6> PosizioniMappaPredefinite{2412, 3712, 3807, 2368, 2391, 2366};

struct FamigliaCentralina {
    const char* tipo;       // TipoCentralina, upper case as the type tables give it
    std::uint64_t capacita; // one bit per CapacitaFamiglia
    AccettazioneFamiglia accettazione = AccettazioneFamiglia::Mai;
    const char* prodotto = nullptr;        // DescrizioneProdotto
    const char* prodottoVESTOL = "GAS";    // DescrizioneProdotto in the VESTOL edition
    std::array<int, 6> posizioniMappa = PosizioniMappaPredefinite; // the map image's address constants
    const char* estensioneCopia = ".MFG";  // a map copy's file extension
    const char* estensioneMappa = ".FFG";  // a user map's file extension
    FamigliaSensori sensori{nullptr, "P1"}; // its sensor tables (no column: none)
    const char* kernel = nullptr;          // the loader's identifier (KER-...) in the programming files
    const char* colonnaPrevisto = nullptr; // the diagnostic database's column telling a code is foreseen
    const char* segnalazione = nullptr;    // the notice of a family not served
    bool ha(CapacitaFamiglia c) const { return capacita >> static_cast<int>(c) & 1u; }
};

std::span<const FamigliaCentralina> TabellaFamiglie();
// The row of a family; nullptr for a family the table does not hold.
const FamigliaCentralina* FamigliaDi(const QString& tipo);
// True when the family has the capability; false for a family not in the table.
bool HaCapacita(const QString& tipo, CapacitaFamiglia c);
// The sensor tables of the family; nullopt for a family without them.
std::optional<FamigliaSensori> SensoriDi(const QString& tipo);

} // namespace gasecu
