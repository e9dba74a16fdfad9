#pragma once
// The live channel ids: the index of a channel in the live channel table and
// what the requested-channel lists hold. Here, below the live decoding, so
// that the parameter decoders and the pages' block rows name them too.

#include <iterator>

namespace gasecu::can {

inline constexpr int P1 = 0, MAP = 1, TEMPGAS = 2, LIVELLOGAS = 3, Lambda1 = 4, Lambda2 = 5, GIRI = 6,
                     TONINJB = 7, TONINJG = 8, VBATT = 9, IX = 10, IY = 11, ALIMSENS = 12, ABILSENS = 13,
                     QB = 14, DELTAQBRPMSTIMA = 15, CORREZPERC = 16, QIST = 17, LAMBDAIN = 18,
                     LAMBDAOUT = 19, PRESSBENZSTIMATA = 20, STATOCOM = 21, STATOALIM = 22,
                     TEMPERATURAH2O = 23, STATOAUTOMAPPA = 24, DELTAP = 25, DELTAPTOT = 26,
                     PRESSBENZINA = 27, DCINJB = 28, DCINJG = 29, ANTICIPIATT = 30, DELTAPORTATA = 31,
                     TIPO_IMP = 32, NUMERATOREQIST = 33, DENOMINATOREQIST = 34, STATOTRANSITORI = 35,
                     NUMEROCILINDRI = 36, STATOMODULAR = 37, TONINJBMASSIMO = 38, MAPMASSIMA = 39,
                     PRESSIONEBAROMETRICA = 40, QUOTATEMPACQUA = 42, TEMPOACCENSIONE = 43,
                     QUOTATEMPOACCENSIONE = 44, DELTAPRESSIONE = 45, STATOINIETTORI = 46,
                     LIBERO2BYTES = 47, LIBERO1BYTE = 48, CAMPIONI = 49, TONVSR = 50, NUMQUANTI = 51,
                     BENZINAACCUMULATA = 52;

// Two channels given one id would read each other's values: every id above is
// listed here and checked distinct by the compiler.
inline constexpr int TuttiICanali[] = {
    P1, MAP, TEMPGAS, LIVELLOGAS, Lambda1, Lambda2, GIRI, TONINJB, TONINJG, VBATT, IX, IY, ALIMSENS, ABILSENS,
    QB, DELTAQBRPMSTIMA, CORREZPERC, QIST, LAMBDAIN, LAMBDAOUT, PRESSBENZSTIMATA, STATOCOM, STATOALIM,
    TEMPERATURAH2O, STATOAUTOMAPPA, DELTAP, DELTAPTOT, PRESSBENZINA, DCINJB, DCINJG, ANTICIPIATT, DELTAPORTATA,
    TIPO_IMP, NUMERATOREQIST, DENOMINATOREQIST, STATOTRANSITORI, NUMEROCILINDRI, STATOMODULAR, TONINJBMASSIMO,
    MAPMASSIMA, PRESSIONEBAROMETRICA, QUOTATEMPACQUA, TEMPOACCENSIONE, QUOTATEMPOACCENSIONE, DELTAPRESSIONE,
    STATOINIETTORI, LIBERO2BYTES, LIBERO1BYTE, CAMPIONI, TONVSR, NUMQUANTI, BENZINAACCUMULATA};

constexpr bool IdDistinti()
{
    for (int i = 0; i < int(std::size(TuttiICanali)); ++i)
        for (int j = i + 1; j < int(std::size(TuttiICanali)); ++j)
            if (TuttiICanali[i] == TuttiICanali[j])
                return false;
    return true;
}
static_assert(IdDistinti(), "two live channels share an id");

} // namespace gasecu::can
