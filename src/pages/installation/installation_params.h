#pragma once
// The installation parameter set by name: the records of blocks C5, B4 and C6
// and their companions in the parameter image.
#include "ident/configuration.h"
#include "params/records.h"

#include <QString>

#include <span>

namespace gasecu::impianto {

inline ImmagineParametriT& im() { return ImmagineParametri; }

// Block C5, fields 1 to 22.
inline Parametro& ConfigurazioneImpianto() { return im().C5[0]; }
inline Parametro& TipoSegnaleGiri() { return im().C5[1]; }
inline Parametro& ConfigurazioneDispositivi() { return im().C5[2]; }
inline Parametro& ConfigurazioneSensori() { return im().C5[3]; }
inline Parametro& TipoCommutatore() { return im().C5[4]; }
inline Parametro& CilindrataMotore() { return im().C5[5]; }
inline Parametro& NumeroCilindri() { return im().C5[6]; }
inline Parametro& P1Saturazione() { return im().C5[7]; }
inline Parametro& OffsetCP1() { return im().C5[8]; }
inline Parametro& AmplificazioneP1() { return im().C5[9]; }
inline Parametro& OffsetFP1() { return im().C5[10]; }
inline Parametro& OffsetCMAP() { return im().C5[11]; }
inline Parametro& AmplificazioneMAP() { return im().C5[12]; }
inline Parametro& OffsetFMAP() { return im().C5[13]; }
inline Parametro& OffsetCIngresso3() { return im().C5[14]; }
inline Parametro& AmplificazioneIngresso3() { return im().C5[15]; }
inline Parametro& OffsetFIngresso3() { return im().C5[16]; }
inline Parametro& TipoComunicazioneOBD() { return im().C5[17]; }
inline Parametro& SensoreP1TGAS() { return im().C5[18]; }
// The flow-meter type (bits 7-6 of C5 byte 20); -1 when the ECU's block had no byte 20.
inline Parametro& TipoDebimetro() { return im().C5[19]; }
inline int& BitDebimetro() { return im().BitResiduiDebimetro; }
inline int& PresenzaDebimetro() { return im().PresenzaDebimetro; }
inline Parametro& ConfigurazioneFonicaBobine() { return im().C5[20]; }
inline Parametro& ConfigurazioneBobine() { return im().C5[21]; }

// Block B4 and the limits shown on the page.
inline std::span<Parametro> PuntiGiri() { return im().AsseGiri; }
inline std::span<Parametro> PuntiMAP() { return im().AsseMAP; }
inline std::span<Parametro> LimitiGiri() { return im().PuntiMediGiri; }
inline std::span<Parametro> LimitiMAP() { return im().PuntiMediMAP; }

// Block C6: 0 AlphaInjG, 1 QInjG, ... 15 SpeedUpMax, 18 SpeedUpFreddo,
// 20 DelayGasInjection, 21 Phi.
inline Parametro& ParametroIniettore(int i) { return im().C6[i]; }
inline Parametro& AlphaInjG() { return im().C6[0]; }
inline Parametro& QInjG() { return im().C6[1]; }
inline Parametro& Phi() { return im().C6[21]; }
inline bool& PresenzaPhi() { return im().PresenzaPhi; }

// Held in the map image only.
inline Parametro& IndiceSensoreAcqua() { return im().SensoreTemperaturaAcqua; }
inline Parametro& AbilitazioneStartStop() { return im().OpzioneStartStop; }
inline Parametro& WarmUpInjector() { return im().IniettoreDialogo; }
inline Parametro& VTTGAS(int i) { return im().CurveSensori[0][i]; }
inline Parametro& SlopeTGAS(int i) { return im().CurveSensori[1][i]; }
inline Parametro& VOffsetTGAS(int i) { return im().CurveSensori[2][i]; }
inline Parametro& VTAcqua(int i) { return im().CurveSensoriMappa[0][i]; }
inline Parametro& SlopeAcqua(int i) { return im().CurveSensoriMappa[1][i]; }
inline Parametro& VOffsetAcqua(int i) { return im().CurveSensoriMappa[2][i]; }

// Blocks CC, D0 and DB values the installation recomputes.
inline Parametro& CopiaConfigurazioneImpianto() { return im().CC[0]; }
inline Parametro& CopiaConfigurazioneDispositivi() { return im().CC[1]; }
inline Parametro& CopiaConfigurazioneSensori() { return im().CC[2]; }
inline Parametro& CoefficienteC1() { return im().CC[3]; }
inline Parametro& CoefficienteC2() { return im().CC[4]; }
inline Parametro& MAPMassimaTPS() { return im().CC[5]; }
inline Parametro& TONMassimoTPS() { return im().CC[6]; }
inline Parametro& DatoCalTPS0() { return im().D0[9]; }
inline std::span<Parametro> CorrezioniOL() { return im().CurvaOL; }
inline Parametro& ParolaOL() { return im().FlagOL; }
inline Parametro& AbilitaStrategiaOL() { return im().StrategiaOL; }
inline Parametro& AbilitaTempAria() { return im().TempAriaOL; }
inline Parametro& ValoreOL() { return im().PercentualeOL; }

inline long long Intero(double v) { return static_cast<long long>(v < 0 ? v - 0.5 : v + 0.5); }
inline int Bit(double parola, int n) { return int((Intero(parola) >> n) & 1); }
inline void ImpostoBit(Parametro& p, int n, bool acceso)
{
    const long long v = Intero(p.Valore);
    p.Valore = double(acceso ? (v | (1LL << n)) : (v & ~(1LL << n)));
}

inline const QString& TipoCentralina() { return ConfigurazioneCentralina.TipoCentralina; }
// QKA, QKS, F&G, QKN, QKX and HLK: the water sensors come from the database.
bool GruppoDatabase();
// The types whose C5 block carries the two coil words.
bool TipoConBobine();
// The types whose map keeps the water-temperature sensor (records 209/316, 65-112).
bool TipoConSensoreAcquaInMappa();
// Characters 6 to 8 of the ECU's software code as a number.
int VersioneSoftware();

} // namespace gasecu::impianto
