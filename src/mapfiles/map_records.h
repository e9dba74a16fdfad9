#pragma once
// The map image's records that the program reads or writes by number, named
// once. A name of a run of records is its first; the count follows in the
// comment.

namespace gasecu::recordmappa {

// The saved map's identification: twelve bytes as six words (records 3 to 8).
inline constexpr int IdentificazioneSalvataggio = 3, UltimoIdentificazioneSalvataggio = 8;
// The ECU software's code: ten characters two to a word (records 11 to 15), the
// eleventh in the high byte of record 16.
inline constexpr int CodiceSoftware = 11, UltimoCarattereSoftware = 16;

// The gas temperature sensor's curve and the water sensor's, 16 records each.
inline constexpr int VTTGAS = 17, SlopeTGAS = 33, VOffsetTGAS = 49;
inline constexpr int VTAcqua = 65, SlopeAcqua = 81, VOffsetAcqua = 97;

// The pressure sensor P1, the MAP sensor and the third input: offset C, gain, offset F.
inline constexpr int OffsetCP1 = 113, AmplificazioneP1 = 114, OffsetFP1 = 115;
inline constexpr int OffsetCMAP = 119, AmplificazioneMAP = 120, OffsetFMAP = 121;
inline constexpr int CaratteristicaP1608 = 125; // 3 records
inline constexpr int OffsetCIngresso3 = 140, AmplificazioneIngresso3 = 141, OffsetFIngresso3 = 142;

// The installation.
inline constexpr int ConfigurazioneImpianto = 161, TipoSegnaleGiri = 162, ConfigurazioneDispositivi = 163,
                     ConfigurazioneSensori = 164, TipoCommutatore = 165, CilindrataMotore = 166,
                     NumeroCilindri = 167, SensoreP1TGAS = 169, ConfigurazioneFonicaBobine = 170,
                     ConfigurazioneBobine = 171;
// The water sensor's index: record 316 on the families that have it there, 209 on the others.
inline constexpr int SensoreAcqua = 209, SensoreAcqua316 = 316;

// The open loop's word and value, the carburation's MAP and TON limits. The
// word is block C0's first byte; its bit 1 takes the intake air from OBD.
inline constexpr int ParolaOL = 190, ValoreOL = 191, MAPMassimaTPS = 192, TONMassimoTPS = 193;
inline constexpr int CorrezioniOL = 417; // 16 records

// The injectors.
inline constexpr int WarmUpInjector = 229, ParametriIniettore = 230; // 21 records
inline constexpr int P1Saturazione = 251;

// The gas model: gain and offset as high and low words, the minimum gas TON.
inline constexpr int GuadagnoAlto = 281, GuadagnoBasso = 282, OffsetAlto = 283, OffsetBasso = 284,
                     TONMinGas = 285;
inline constexpr int CoefficienteC1 = 304, CoefficienteC2 = 305, Phi = 308, ParolaStartStop = 309,
                     DatoCalTPS0 = 311, Tb0 = 312, MAP0 = 313, ParolaDebimetro = 317, TOnMinCutOff = 381;

// The engine speeds of the sensors' calibration.
inline constexpr int GiriMinimo = 406, GiriSpento = 407;

// The diagnosis records cleared with the installation: the enable bits of the
// diagnosis codes, sixteen a record.
inline constexpr int PrimoDiagnosi = 481, UltimoDiagnosi = 483;

// The MAP points kept by the guided set-up, 17 records.
inline constexpr int CopiaPuntiMAP = 1010;

// The OBD relay's communication type, its PID list (a count, then 16 PIDs) and
// the Memory 6 option word.
inline constexpr int TipoComunicazioneOBD = 3075, NumeroPIDOBD = 3076, PIDOBD = 3077, OpzioneOBD = 3093;

// The map's axes: engine speeds and MAP points, 17 records each.
inline constexpr int PuntiGiri = 3124, PuntiMAP = 3141;

} // namespace gasecu::recordmappa
