#pragma once
// The whole simulated ECU of the simulator program: every service and block
// the program asks for, on one engine model, with a flash that holds the
// sample map. The whole-program tests use the same ECU.
#include "sim/ecu_memory.h"
#include "sim/ecu_models.h"
#include "sim/sim_actuators.h"
#include "sim/sim_carburation.h"
#include "sim/sim_deformation.h"
#include "sim/sim_engine.h"
#include "sim/sim_faults.h"
#include "sim/sim_flash.h"
#include "sim/sim_live.h"
#include "sim/sim_obd.h"
#include "sim/sim_rpm.h"
#include "sim/sim_transients.h"

#include <filesystem>
#include <memory>
#include <string>

namespace gasecu::sim {

// The flash of the simulated ECU: the map area and the software after it.
inline constexpr std::uint32_t InizioFlash = 0xE0000, FineFlash = 0x100000;

class CentralinaDimostrativa {
public:
    // Installs everything on ecu, an ECU of the given model (its type picks the key variant).
    CentralinaDimostrativa(SimEcu& ecu, const EcuModel& modello, AvvioMotore avvio = {});
    CentralinaDimostrativa(const CentralinaDimostrativa&) = delete;
    CentralinaDimostrativa& operator=(const CentralinaDimostrativa&) = delete;

    ModelloMotore motore;
    MemoriaEcu memoria;
    MotoreSimulato vivo;
    MotoreAutomappatura automappatura{memoria};
    SensoriGiri giri;
    AutoOBD car;
    FaultStore guasti;
    AttuatoriSimulati attuatori;
    VivoDeformazione deformazione;
    VivoTransitori transitori;
    std::shared_ptr<FlashState> flash;

    // The whole flash, InizioFlash to FineFlash, erased bytes as FF.
    Bytes immagineFlash() const;
    // Writes it whole to a file (through a temporary file); false when it cannot.
    bool scrivoImmagineFlash(const std::filesystem::path& file, std::string* errore = nullptr) const;

private:
    void aggiorno(SimEcu& ecu);
    Bytes bloccoStato(bool my) const;
};

// The sample map the ECU holds before anything is programmed: the map area's
// 4000 words, in record order (record n is word n - 1).
std::vector<std::uint16_t> MappaCampione(const EcuModel& modello);
// Installation blocks of the sample map: B4 (axes), C5 and C6; the deformation axes B8 and B9.
void ImpostoBlocchiImpianto(MemoriaEcu& memoria, const EcuModel& modello);

} // namespace gasecu::sim
