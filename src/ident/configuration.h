#pragma once
#include "ident/capabilities.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace gasecu {

// The ECU family configuration from the ECU-type tables.
struct ConfigurazioneCentralinaT {
    QString TipoCentralina;
    // What the family can do (ident/capabilities.h).
    bool ha(CapacitaFamiglia c) const;
    bool Supportata = true;
    std::int16_t NumeroCilindri = -1;
    bool LockHard = false;
    bool LockSoft = false;
    bool Rpm = false;
    std::int16_t RpmGuidato = 0;
    bool Lambda1 = false;
    std::int16_t Lambda1Guidato = 0;
    bool Lambda2 = false;
    std::int16_t Lambda2Guidato = 0;
    bool DefLambda = false;
    bool PetrolPress = false;
    std::int16_t PetrolPressGuidato = 0;
    bool PWMPompa = false;
    std::int16_t PWMPompaGuidato = 0;
    bool EOBD = false;
    std::int16_t EOBDGuidato = 0;
    bool Debimetro = false;
    std::int16_t DebimetroGuidato = 0;
    std::int16_t MapGuidato = 0;
    std::int16_t H2OGuidato = 0;
    std::int16_t SparkAdv = 0;
    bool VSR = false;
    QString EstensioneCopia = QStringLiteral(".MFG");
    QString EstensioneMappa = QStringLiteral(".FFG");
    std::array<int, 6> PosizioniMappa{2412, 3712, 3807, 2368, 2391, 2366};
    QString DescrizioneProdotto;
    // The sensor database's own message when the database, not the ECU, is
    // why the type is unknown; empty otherwise.
    QString ErroreDatabase;
};
inline ConfigurazioneCentralinaT ConfigurazioneCentralina;

// Address constant n (1..6) of the ECU family: PosizioniMappa[n - 1]; 0 for another n.
inline double CostanteIndirizzo(int n)
{
    return n >= 1 && n <= 6 ? ConfigurazioneCentralina.PosizioniMappa[std::size_t(n - 1)] : 0;
}

// Looks the identified ECU up and configures its family and the home menu;
// true when this edition serves it.
bool CaricoDatiTipoCentralina();
// The configuration and the home-menu flags before any identification.
void AzzeroConfigurazioneCentralina();


// The installation words of block C5 that the guided values touch.
struct ParoleInstallazione {
    double Opzioni1 = 0;        // bit 2 pump PWM, 3 petrol pressure, 4 lambda 1, 5 lambda 2
    double Opzioni2 = 0;        // bits 0/4 water temperature, 1/5 MAP sensor
    double SceltaGiri = 0;      // RPM-signal list index
    double ComunicazioneOBD = 0;
    double SceltaDebimetro = 0;
    bool HaDebimetro = false;   // the ECU's block carried the flow-meter field
    double SensoreP1TGAS = -1;
    double CarburanteAspirazione = 0; // read only: bit 1 CNG, bit 0 turbo
};
// Brings the words in line with the ECU family; with the guided set-up moving
// forward, fills them with the guided defaults. predefinitoP1TGAS gives the
// default sensor code for the fuel and aspiration word (-1 none).
void ApplicoProceduraGuidata(ParoleInstallazione& p, const std::function<double(double)>& predefinitoP1TGAS = {});
void ApplicoSondeLambda(ParoleInstallazione& p);
// The steps of the guided set-up on the identified ECU: the installation step
// opens with the family's guided choices, which decide the optional steps, so
// the count holds from the first step unless the fitter changes one of them.
int NumeroPassiGuidati();

} // namespace gasecu
