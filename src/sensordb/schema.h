/*
 * Declares database tables as compile-time data in three layers: column lists, index lists, and
 * tables that pair the two through spans. The arrays have static storage, so those spans stay
 * valid for the whole run. Columns and indexes are tied together only by the text of the column
 * names, which the compiler does not check. Order counts too: TabelleCentraline takes two entries
 * from position 12 of TabelleDatabaseSensori, so a table inserted or removed before ECU requires
 * that number to change.
 */
#pragma once
#include <span>

namespace gasecu {

// The tables of the sensor database and of the acquisition archive, one row a
// column. Creation, upgrade and the tests all read these arrays.

enum class TipoColonna {
    // Widths here run from 3 to 255. The same column name can have another type elsewhere:
    // Carburante is text in C2_DEFAULT and a byte in SERBATOIO.
    Testo,  // text of at most dimensione characters
    // Holds 0 to 255, which also bounds the number of rows where such a column is the whole
    // primary key, as in LIMITI_GIRI.
    Byte,   // unsigned 8-bit
    // Holds -32768 to 32767, so engine speeds such as GiriMaxAttendibilita must stay within that.
    Intero, // signed 16-bit
    // Some indexes contain these columns, and there two values match only when they are exactly
    // equal.
    Doppio, // 64-bit floating point
    // Yes is -1, so test for nonzero rather than for 1.
    SiNo,   // yes/no, stored -1/0
    // Used by Data_Agg in INFORMAZIONI alone.
    Data,   // date and time
    // Used by NOTE in DATI alone; its size is given as 0, so no limit is declared here.
    Memo,   // long text
};

// Entries are filled by position, so the order of these fields must not change. The number in the
// comment above a column list is its column count: LIMITI_GIRI has 18, Tipo plus Giri_1 to
// Giri_17. Keep it in step when adding a column.
struct ColonnaTabella {
    const char* nome;
    TipoColonna tipo;
    // Entries of the other types give 0, as in {"Rpm", T::SiNo, 0}, while {"ANNO", T::Testo, 4}
    // allows four characters.
    int dimensione; // characters, text only
};

// Also filled by position; rifilato comes last with a default, so entries with four values leave
// it false.
struct Indice {
    const char* nome;
    // Names must be spelled as in the column list of the table that uses the index; a wrong one
    // still compiles. Their order is the key order, which decides the leading column of the index.
    std::span<const char* const> campi;
    // No index list here has more than one primary entry, and the primary ones are all marked
    // unique as well.
    bool primario;
    // Applies to the columns taken together: with two columns, a value may repeat in one as long
    // as the pair differs.
    bool unico;
    // Over each column's value without its trailing blanks: the index that
    // lookups by rtrim(column) use.
    bool rifilato = false;
};

// Two tables may share one column list and one index list, as P1 and P1_TAP, MAP and MAP_TAP, or
// INIETTORI_LPG and INIETTORI_CNG do. A change to a shared list therefore alters both tables.
struct Tabella {
    const char* nome;
    // Only a view of the array: it must refer to a constant that outlives the table, not to a
    // temporary.
    std::span<const ColonnaTabella> campi;
    // May be empty, as for INFORMAZIONI, which has no key. Index names repeat from table to table
    // (PER_CODICE, PER_NOME), so a name identifies an index only together with its table.
    std::span<const Indice> indici;
};

namespace schema {
using T = TipoColonna;

// INFORMAZIONI 2
inline constexpr ColonnaTabella CampiINFORMAZIONI[] = {
    {"Ver_Dati", T::Testo, 30},
    {"Data_Agg", T::Data, 0},
};

// SERBATOIO 11
inline constexpr ColonnaTabella CampiSERBATOIO[] = {
    {"Carburante", T::Byte, 0},
    {"Liv_Min_Elettrico", T::Doppio, 0},
    {"Liv_Min_Percentuale", T::Doppio, 0},
    {"Liv_Max_Elettrico", T::Doppio, 0},
    {"Liv_Max_Percentuale", T::Doppio, 0},
    {"Liv_1", T::Doppio, 0},
    {"Liv_2", T::Doppio, 0},
    {"Liv_3", T::Doppio, 0},
    {"Liv_4", T::Doppio, 0},
    {"Liv_5", T::Doppio, 0},
    {"Tempo", T::Doppio, 0},
};

// LIMITI_GIRI 18
inline constexpr ColonnaTabella CampiLIMITI_GIRI[] = {
    {"Tipo", T::Byte, 0},
    {"Giri_1", T::Intero, 0},
    {"Giri_2", T::Intero, 0},
    {"Giri_3", T::Intero, 0},
    {"Giri_4", T::Intero, 0},
    {"Giri_5", T::Intero, 0},
    {"Giri_6", T::Intero, 0},
    {"Giri_7", T::Intero, 0},
    {"Giri_8", T::Intero, 0},
    {"Giri_9", T::Intero, 0},
    {"Giri_10", T::Intero, 0},
    {"Giri_11", T::Intero, 0},
    {"Giri_12", T::Intero, 0},
    {"Giri_13", T::Intero, 0},
    {"Giri_14", T::Intero, 0},
    {"Giri_15", T::Intero, 0},
    {"Giri_16", T::Intero, 0},
    {"Giri_17", T::Intero, 0},
};

// BOBINE 11
inline constexpr ColonnaTabella CampiBOBINE[] = {
    {"ID", T::Intero, 0},
    {"Descrizione_interfaccia", T::Testo, 255},
    {"Valore", T::Intero, 0},
    {"IN_4K7", T::SiNo, 0},
    {"IN_1K2", T::SiNo, 0},
    {"IN_470", T::SiNo, 0},
    {"UP_DOWN", T::Intero, 0},
    {"TIPO_USCITA", T::Intero, 0},
    {"OUT_5V", T::SiNo, 0},
    {"OUT_12V", T::SiNo, 0},
    {"OUT_OC", T::SiNo, 0},
};

// LIMITI_MAP 18
inline constexpr ColonnaTabella CampiLIMITI_MAP[] = {
    {"Tipo", T::Byte, 0},
    {"MAP_1", T::Intero, 0},
    {"MAP_2", T::Intero, 0},
    {"MAP_3", T::Intero, 0},
    {"MAP_4", T::Intero, 0},
    {"MAP_5", T::Intero, 0},
    {"MAP_6", T::Intero, 0},
    {"MAP_7", T::Intero, 0},
    {"MAP_8", T::Intero, 0},
    {"MAP_9", T::Intero, 0},
    {"MAP_10", T::Intero, 0},
    {"MAP_11", T::Intero, 0},
    {"MAP_12", T::Intero, 0},
    {"MAP_13", T::Intero, 0},
    {"MAP_14", T::Intero, 0},
    {"MAP_15", T::Intero, 0},
    {"MAP_16", T::Intero, 0},
    {"MAP_17", T::Intero, 0},
};

// P1_TGAS 13
inline constexpr ColonnaTabella CampiP1_TGAS[] = {
    {"Codice_PTS", T::Intero, 0},
    {"Descrizione", T::Testo, 55},
    {"C31MY07", T::SiNo, 0},
    {"QKD", T::SiNo, 0},
    {"DJX", T::SiNo, 0},
    {"HLK", T::SiNo, 0},
    {"LPG_Aspirato", T::SiNo, 0},
    {"LPG_Turbo", T::SiNo, 0},
    {"CNG_Aspirato", T::SiNo, 0},
    {"CNG_Turbo", T::SiNo, 0},
    {"Liquid", T::SiNo, 0},
    {"SensP1", T::Testo, 12},
    {"SensTGAS", T::Testo, 12},
};

// P1_TGAS_DEFAULT 5
inline constexpr ColonnaTabella CampiP1_TGAS_DEFAULT[] = {
    {"Tipo", T::Testo, 7},
    {"LPG_Aspirato", T::Intero, 0},
    {"LPG_Turbo", T::Intero, 0},
    {"CNG_Aspirato", T::Intero, 0},
    {"CNG_Turbo", T::Intero, 0},
};

// P1 27
inline constexpr ColonnaTabella CampiP1[] = {
    {"CodiceProdotto", T::Testo, 12},
    {"NOME", T::Testo, 55},
    {"OffsetC", T::Doppio, 0},
    {"Amplificazione", T::Doppio, 0},
    {"OffsetF", T::Doppio, 0},
    {"P1Saturazione", T::Doppio, 0},
    {"Differenziale", T::SiNo, 0},
    {"N1", T::Doppio, 0},
    {"N1_Min", T::Doppio, 0},
    {"N1_Max", T::Doppio, 0},
    {"Q1", T::Doppio, 0},
    {"Q1_Min", T::Doppio, 0},
    {"Q1_Max", T::Doppio, 0},
    {"N2", T::Doppio, 0},
    {"N2_Min", T::Doppio, 0},
    {"N2_Max", T::Doppio, 0},
    {"Q2", T::Doppio, 0},
    {"Q2_Min", T::Doppio, 0},
    {"Q2_Max", T::Doppio, 0},
    {"MinConvmV", T::Doppio, 0},
    {"MaxConvmV", T::Doppio, 0},
    {"MinFis", T::Doppio, 0},
    {"MinFis_Min", T::Doppio, 0},
    {"MinFis_Max", T::Doppio, 0},
    {"MaxFis", T::Doppio, 0},
    {"MaxFis_Min", T::Doppio, 0},
    {"MaxFis_Max", T::Doppio, 0},
};

// TEMPERATURA_GAS 58
inline constexpr ColonnaTabella CampiTEMPERATURA_GAS[] = {
    {"CodiceProdotto", T::Testo, 12},
    {"NOME", T::Testo, 55},
    {"VT_1", T::Doppio, 0},
    {"VT_2", T::Doppio, 0},
    {"VT_3", T::Doppio, 0},
    {"VT_4", T::Doppio, 0},
    {"VT_5", T::Doppio, 0},
    {"VT_6", T::Doppio, 0},
    {"VT_7", T::Doppio, 0},
    {"VT_8", T::Doppio, 0},
    {"VT_9", T::Doppio, 0},
    {"VT_10", T::Doppio, 0},
    {"VT_11", T::Doppio, 0},
    {"VT_12", T::Doppio, 0},
    {"VT_13", T::Doppio, 0},
    {"VT_14", T::Doppio, 0},
    {"VT_15", T::Doppio, 0},
    {"VT_16", T::Doppio, 0},
    {"Slope_1", T::Doppio, 0},
    {"Slope_2", T::Doppio, 0},
    {"Slope_3", T::Doppio, 0},
    {"Slope_4", T::Doppio, 0},
    {"Slope_5", T::Doppio, 0},
    {"Slope_6", T::Doppio, 0},
    {"Slope_7", T::Doppio, 0},
    {"Slope_8", T::Doppio, 0},
    {"Slope_9", T::Doppio, 0},
    {"Slope_10", T::Doppio, 0},
    {"Slope_11", T::Doppio, 0},
    {"Slope_12", T::Doppio, 0},
    {"Slope_13", T::Doppio, 0},
    {"Slope_14", T::Doppio, 0},
    {"Slope_15", T::Doppio, 0},
    {"Slope_16", T::Doppio, 0},
    {"VOffset_1", T::Doppio, 0},
    {"VOffset_2", T::Doppio, 0},
    {"VOffset_3", T::Doppio, 0},
    {"VOffset_4", T::Doppio, 0},
    {"VOffset_5", T::Doppio, 0},
    {"VOffset_6", T::Doppio, 0},
    {"VOffset_7", T::Doppio, 0},
    {"VOffset_8", T::Doppio, 0},
    {"VOffset_9", T::Doppio, 0},
    {"VOffset_10", T::Doppio, 0},
    {"VOffset_11", T::Doppio, 0},
    {"VOffset_12", T::Doppio, 0},
    {"VOffset_13", T::Doppio, 0},
    {"VOffset_14", T::Doppio, 0},
    {"VOffset_15", T::Doppio, 0},
    {"VOffset_16", T::Doppio, 0},
    {"T1", T::Doppio, 0},
    {"Q1", T::Doppio, 0},
    {"T2", T::Doppio, 0},
    {"Q2", T::Doppio, 0},
    {"Min_Conv", T::Doppio, 0},
    {"Max_Conv", T::Doppio, 0},
    {"Min_Fis", T::Doppio, 0},
    {"Max_Fis", T::Doppio, 0},
};

// MAP 29
inline constexpr ColonnaTabella CampiMAP[] = {
    {"NOME", T::Testo, 55},
    {"OffsetC", T::Doppio, 0},
    {"Amplificazione", T::Doppio, 0},
    {"OffsetF", T::Doppio, 0},
    {"LPG_Aspirato", T::SiNo, 0},
    {"LPG_Turbo", T::SiNo, 0},
    {"GNV_Aspirato", T::SiNo, 0},
    {"GNV_Turbo", T::SiNo, 0},
    {"Predefinito", T::SiNo, 0},
    {"N1", T::Doppio, 0},
    {"N1_Min", T::Doppio, 0},
    {"N1_Max", T::Doppio, 0},
    {"Q1", T::Doppio, 0},
    {"Q1_Min", T::Doppio, 0},
    {"Q1_Max", T::Doppio, 0},
    {"N2", T::Doppio, 0},
    {"N2_Min", T::Doppio, 0},
    {"N2_Max", T::Doppio, 0},
    {"Q2", T::Doppio, 0},
    {"Q2_Min", T::Doppio, 0},
    {"Q2_Max", T::Doppio, 0},
    {"MinConvmV", T::Doppio, 0},
    {"MaxConvmV", T::Doppio, 0},
    {"MinFis", T::Doppio, 0},
    {"MinFis_Min", T::Doppio, 0},
    {"MinFis_Max", T::Doppio, 0},
    {"MaxFis", T::Doppio, 0},
    {"MaxFis_Min", T::Doppio, 0},
    {"MaxFis_Max", T::Doppio, 0},
};

// ECU 15
inline constexpr ColonnaTabella CampiECU[] = {
    {"CodiceDE", T::Testo, 8},
    {"N_Cilindri", T::Intero, 0},
    {"Tipo", T::Testo, 7},
    {"Descrizione", T::Testo, 40},
    {"LockHard", T::SiNo, 0},
    {"LockSoft", T::SiNo, 0},
    {"Rpm", T::SiNo, 0},
    {"Lambda1", T::SiNo, 0},
    {"Lambda2", T::SiNo, 0},
    {"DefLambda", T::SiNo, 0},
    {"PetrolPress", T::SiNo, 0},
    {"PWMPompa", T::SiNo, 0},
    {"EOBD", T::SiNo, 0},
    {"Debimetro", T::SiNo, 0},
    {"SparkAdv", T::Intero, 0},
};

// AIDED_PROCEDURE 10
inline constexpr ColonnaTabella CampiAIDED_PROCEDURE[] = {
    {"CodiceDE", T::Testo, 8},
    {"Map", T::Intero, 0},
    {"H2O", T::Intero, 0},
    {"Rpm", T::Intero, 0},
    {"Lambda1", T::Intero, 0},
    {"Lambda2", T::Intero, 0},
    {"PetrolPress", T::Intero, 0},
    {"PWMPompa", T::Intero, 0},
    {"EOBD", T::Intero, 0},
    {"Debimetro", T::Intero, 0},
};

// C2_DEFAULT 18
inline constexpr ColonnaTabella CampiC2_DEFAULT[] = {
    {"Carburante", T::Testo, 3},
    {"Valore", T::Doppio, 0},
    {"CorrOL_1", T::Doppio, 0},
    {"CorrOL_2", T::Doppio, 0},
    {"CorrOL_3", T::Doppio, 0},
    {"CorrOL_4", T::Doppio, 0},
    {"CorrOL_5", T::Doppio, 0},
    {"CorrOL_6", T::Doppio, 0},
    {"CorrOL_7", T::Doppio, 0},
    {"CorrOL_8", T::Doppio, 0},
    {"CorrOL_9", T::Doppio, 0},
    {"CorrOL_10", T::Doppio, 0},
    {"CorrOL_11", T::Doppio, 0},
    {"CorrOL_12", T::Doppio, 0},
    {"CorrOL_13", T::Doppio, 0},
    {"CorrOL_14", T::Doppio, 0},
    {"CorrOL_15", T::Doppio, 0},
    {"CorrOL_16", T::Doppio, 0},
};

// COMMUTATORI 2
inline constexpr ColonnaTabella CampiCOMMUTATORI[] = {
    {"NOME", T::Testo, 50},
    {"Tipo_Commutatore", T::Doppio, 0},
};

// INIETTORI 24
inline constexpr ColonnaTabella CampiINIETTORI[] = {
    {"NOME", T::Testo, 50},
    {"Gaseus_Liquid", T::Intero, 0},
    {"AlphaInjG", T::Doppio, 0},
    {"QInjG", T::Doppio, 0},
    {"DTonVbat_m1", T::Doppio, 0},
    {"DTonVbat_q1", T::Doppio, 0},
    {"DTonVbat_m2", T::Doppio, 0},
    {"DTonVBat_q2", T::Doppio, 0},
    {"DTonVbat_s", T::Doppio, 0},
    {"DTonP1_m1", T::Doppio, 0},
    {"DTonP1_q1", T::Doppio, 0},
    {"DTonP1_m2", T::Doppio, 0},
    {"DTOnP1_q2", T::Doppio, 0},
    {"DTonP1_s", T::Doppio, 0},
    {"VMantInj", T::Doppio, 0},
    {"SUVbat_m1", T::Doppio, 0},
    {"SUVbat_q1", T::Doppio, 0},
    {"SpeedUpMax", T::Doppio, 0},
    {"DeltaP_Ref_SU", T::Doppio, 0},
    {"M_SpeedUpDeltaP", T::Doppio, 0},
    {"SpeedUpFreddo", T::Doppio, 0},
    {"NInjSUIncreased", T::Doppio, 0},
    {"DelayGasInjection", T::Doppio, 0},
    {"Phi", T::Doppio, 0},
};

// GIRI 16
inline constexpr ColonnaTabella CampiGIRI[] = {
    {"TipoInstallazione", T::Byte, 0},
    {"ImpulsiRPM", T::Byte, 0},
    {"Impulsi_Min", T::Intero, 0},
    {"Impulsi_Max", T::Intero, 0},
    {"Tipo_Segnale", T::Byte, 0},
    {"Valore_Segnale", T::Testo, 10},
    {"TOut_Safety", T::Intero, 0},
    {"PercWinTON", T::Intero, 0},
    {"GiriMaxAttendibilita", T::Intero, 0},
    {"PercSafetyTOn", T::Intero, 0},
    {"PercWinDP", T::Intero, 0},
    {"TOnMinCutOff", T::Intero, 0},
    {"Riservato1", T::Doppio, 0},
    {"Riservato2", T::Doppio, 0},
    {"Riservato3", T::Doppio, 0},
    {"Riservato4", T::Doppio, 0},
};

// BOBINA 12
inline constexpr ColonnaTabella CampiBOBINA[] = {
    {"Corvane_Semi", T::Intero, 0},
    {"ImpulsiRPM", T::Byte, 0},
    {"TOut_Safety", T::Intero, 0},
    {"PercWinTON", T::Intero, 0},
    {"GiriMaxAttendibilita", T::Intero, 0},
    {"PercSafetyTOn", T::Intero, 0},
    {"PercWinDP", T::Intero, 0},
    {"TOnMinCutOff", T::Intero, 0},
    {"Riservato1", T::Doppio, 0},
    {"Riservato2", T::Doppio, 0},
    {"Riservato3", T::Doppio, 0},
    {"Riservato4", T::Doppio, 0},
};

// DATI 9
inline constexpr ColonnaTabella CampiDATI[] = {
    {"MARCA", T::Testo, 50},
    {"MODELLO", T::Testo, 50},
    {"ANNO", T::Testo, 4},
    {"SIGLA_MOTORE", T::Testo, 25},
    {"TIPO_CENTR", T::Testo, 50},
    {"RIDUTTORE", T::Testo, 50},
    {"MISCELATORE", T::Testo, 50},
    {"NOTE", T::Memo, 0},
    {"FILE", T::Testo, 10},
};


// Index columns.
inline constexpr const char* kCarburante[] = {"Carburante"};
// Serves columns of two types: a byte in LIMITI_GIRI and LIMITI_MAP, text of 7 characters in
// P1_TGAS_DEFAULT. ECU has a Tipo column too, but no index on it.
inline constexpr const char* kTipo[] = {"Tipo"};
inline constexpr const char* kID[] = {"ID"};
inline constexpr const char* kCodicePTS[] = {"Codice_PTS"};
// Shared by P1, P1_TAP and TEMPERATURA_GAS, which all declare the column as text of 12 characters.
inline constexpr const char* kCodiceProdotto[] = {"CodiceProdotto"};
// The whole primary key in MAP, which has no product code column, but a second unique key in P1
// and TEMPERATURA_GAS.
inline constexpr const char* kNome[] = {"NOME"};
// Three floating-point columns present in both the P1 and the MAP column lists, which is why one
// array serves both.
inline constexpr const char* kParametriSensore[] = {"OffsetC", "Amplificazione", "OffsetF"};
// P1_TGAS also has a column of this name, but only the MAP tables index it.
inline constexpr const char* kLpgAspirato[] = {"LPG_Aspirato"};
inline constexpr const char* kLpgTurbo[] = {"LPG_Turbo"};
// MAP spells these columns GNV_ while P1_TGAS uses CNG_, so this array and the next fit only the
// MAP column list.
inline constexpr const char* kGnvAspirato[] = {"GNV_Aspirato"};
inline constexpr const char* kGnvTurbo[] = {"GNV_Turbo"};
// Text of 8 characters in both tables that use it, ECU and AIDED_PROCEDURE.
inline constexpr const char* kCodiceDE[] = {"CodiceDE"};
// A floating-point column used as the whole primary key, so a lookup must use exactly the stored
// value.
inline constexpr const char* kTipoCommutatore[] = {"Tipo_Commutatore"};
// The group comes first, so a name has to be unique only within its group: the same NOME may
// appear once under Gaseus_Liquid 0 and once under 1.
inline constexpr const char* kGruppoNome[] = {"Gaseus_Liquid", "NOME"};
// Used by a unique index: within one group, two injectors may share AlphaInjG or QInjG but not
// both.
inline constexpr const char* kGruppoParametri[] = {"Gaseus_Liquid", "AlphaInjG", "QInjG"};
inline constexpr const char* kGruppo[] = {"Gaseus_Liquid"};
// Mixes a byte with text of 10 characters; its index is not unique, so several rows can describe
// the same signal.
inline constexpr const char* kSegnale[] = {"Tipo_Segnale", "Valore_Segnale"};
inline constexpr const char* kInstallazione[] = {"TipoInstallazione"};
// Starts with the same column as kInstallazione but adds the pulses, and only this longer key is
// unique: installation 1 may have rows for 2 and 3 pulses, but not two rows for 2.
inline constexpr const char* kImpulsi[] = {"TipoInstallazione", "ImpulsiRPM"};
// The key of BOBINA is this column alone; ImpulsiRPM, part of the key in GIRI, is ordinary data
// there.
inline constexpr const char* kCorvaneSemi[] = {"Corvane_Semi"};
// The first two columns of kMarcaModelloFile; by themselves they may repeat, since one model can
// have several files.
inline constexpr const char* kMarcaModello[] = {"MARCA", "MODELLO"};
// Used twice in DATI, once for the primary key and once for the trimmed index, so a change here
// affects both.
inline constexpr const char* kMarcaModelloFile[] = {"MARCA", "MODELLO", "FILE"};

// Indexes, in the order they are appended: name, columns, primary, unique.
inline constexpr Indice IndiciSERBATOIO[] = {{"PER_CARBURANTE", kCarburante, true, true}};
// One list for LIMITI_GIRI and LIMITI_MAP, possible because both column lists have Tipo; each
// table holds at most one row of limits per type.
inline constexpr Indice IndiciLIMITI[] = {{"PER_TIPO", kTipo, true, true}};
// One letter away from IndiciBOBINA, which is keyed by Corvane_Semi. Swapping the two would
// compile, yet name a column the table does not have.
inline constexpr Indice IndiciBOBINE[] = {{"PER_ID", kID, true, true}};
inline constexpr Indice IndiciP1_TGAS[] = {{"PER_CODICE", kCodicePTS, true, true}};
// One row per type; the four columns beside it hold a 16-bit value for each fuel and aspiration
// pair.
inline constexpr Indice IndiciP1_TGAS_DEFAULT[] = {{"PER_TIPO", kTipo, true, true}};
// A product code and a name each identify one row, but the parameters do not: two sensors with the
// same offsets and gain can both be stored.
inline constexpr Indice IndiciP1[] = {
    {"PER_CODICE", kCodiceProdotto, true, true},
    {"PER_NOME", kNome, false, true},
    {"PER_PARAMETRI", kParametriSensore, false, false},
};
// No PER_PARAMETRI here, unlike P1, because this table has none of the three columns that index
// needs.
inline constexpr Indice IndiciTEMPERATURA_GAS[] = {
    {"PER_CODICE", kCodiceProdotto, true, true},
    {"PER_NOME", kNome, false, true},
};
// The four flag indexes are plain: unique over one yes/no column would let the
// table hold two rows at most.
inline constexpr Indice IndiciMAP[] = {
    {"PER_NOME", kNome, true, true},
    {"PER_PARAMETRI", kParametriSensore, false, false},
    {"LPGA", kLpgAspirato, false, false},
    {"LPGT", kLpgTurbo, false, false},
    {"GNVA", kGnvAspirato, false, false},
    {"GNVT", kGnvTurbo, false, false},
};
// Shared by ECU and AIDED_PROCEDURE. As the code is the primary key in both, one code leads to at
// most one row in each.
inline constexpr Indice IndiciCentraline[] = {{"PER_CODICE", kCodiceDE, true, true}};
// Reuses the column array of SERBATOIO, although here the fuel is text of 3 characters and there
// it is a byte.
inline constexpr Indice IndiciC2_DEFAULT[] = {{"PER_CARBURANTE", kCarburante, true, true}};
inline constexpr Indice IndiciCOMMUTATORI[] = {{"PER_TIPO", kTipoCommutatore, true, true}};
// Both injector tables use this list. The primary key is group plus name, the second unique key is
// group plus the two flow parameters, and the last index finds a whole group, so it has to allow
// duplicates.
inline constexpr Indice IndiciINIETTORI[] = {
    {"PER_NOME", kGruppoNome, true, true},
    {"PER_PARAMETRI", kGruppoParametri, false, true},
    {"PER_IMPIANTO", kGruppo, false, false},
};
// PER_NOME is built on the signal type and value, since this table has no NOME column. Only
// PER_IMPULSI is unique; the other two allow several rows for one signal or one installation.
inline constexpr Indice IndiciGIRI[] = {
    {"PER_NOME", kSegnale, false, false},
    {"PER_INSTALLAZIONE", kInstallazione, false, false},
    {"PER_IMPULSI", kImpulsi, true, true},
};
// Used by BOBINA and GIRI_NONCOLLEGATI, which share a column list as well; each allows one row per
// Corvane_Semi value.
inline constexpr Indice IndiciBOBINA[] = {{"PER_IMPIANTO", kCorvaneSemi, true, true}};
// PER_FILE makes make, model and file together the identity of a card, so one model may have many
// cards. PER_CHIAVE covers the same three columns without their trailing blanks, and being
// non-unique it does not refuse rows whose keys differ only in those blanks.
inline constexpr Indice IndiciDATI[] = {
    {"PER_MARCAMOD", kMarcaModello, false, false},
    {"PER_FILE", kMarcaModelloFile, true, true},
    // the card lookups and the list's order compare keys trimmed and case-blind
    {"PER_CHIAVE", kMarcaModelloFile, false, false, true},
};

} // namespace schema

// The sensor database, in the order its tables are brought up to date.
inline constexpr Tabella TabelleDatabaseSensori[] = {
    {"INFORMAZIONI", schema::CampiINFORMAZIONI, {}},
    {"SERBATOIO", schema::CampiSERBATOIO, schema::IndiciSERBATOIO},
    {"LIMITI_GIRI", schema::CampiLIMITI_GIRI, schema::IndiciLIMITI},
    {"BOBINE", schema::CampiBOBINE, schema::IndiciBOBINE},
    {"LIMITI_MAP", schema::CampiLIMITI_MAP, schema::IndiciLIMITI},
    {"P1_TGAS", schema::CampiP1_TGAS, schema::IndiciP1_TGAS},
    {"P1_TGAS_DEFAULT", schema::CampiP1_TGAS_DEFAULT, schema::IndiciP1_TGAS_DEFAULT},
    {"P1", schema::CampiP1, schema::IndiciP1},
    {"P1_TAP", schema::CampiP1, schema::IndiciP1},
    {"TEMPERATURA_GAS", schema::CampiTEMPERATURA_GAS, schema::IndiciTEMPERATURA_GAS},
    {"MAP", schema::CampiMAP, schema::IndiciMAP},
    {"MAP_TAP", schema::CampiMAP, schema::IndiciMAP},
    {"ECU", schema::CampiECU, schema::IndiciCentraline},
    {"AIDED_PROCEDURE", schema::CampiAIDED_PROCEDURE, schema::IndiciCentraline},
    {"C2_DEFAULT", schema::CampiC2_DEFAULT, schema::IndiciC2_DEFAULT},
    {"COMMUTATORI", schema::CampiCOMMUTATORI, schema::IndiciCOMMUTATORI},
    {"INIETTORI_LPG", schema::CampiINIETTORI, schema::IndiciINIETTORI},
    {"INIETTORI_CNG", schema::CampiINIETTORI, schema::IndiciINIETTORI},
    {"GIRI", schema::CampiGIRI, schema::IndiciGIRI},
    {"GIRI_SEMI", schema::CampiGIRI, schema::IndiciGIRI},
    {"BOBINA", schema::CampiBOBINA, schema::IndiciBOBINA},
    {"GIRI_NONCOLLEGATI", schema::CampiBOBINA, schema::IndiciBOBINA},
};

// The two ECU-type tables, declared exactly as in the sensor database.
inline constexpr std::span<const Tabella> TabelleCentraline{TabelleDatabaseSensori + 12, 2};

// The acquisition archive.
inline constexpr Tabella TabelleArchivioAcquisizioni[] = {
    {"DATI", schema::CampiDATI, schema::IndiciDATI},
};

} // namespace gasecu
