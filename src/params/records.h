#pragma once
#include "params/codec.h"

#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

namespace gasecu {

// Display format, width on the wire (1, 2 or 4 bytes) and valid range of a value.
struct DescrittoreParametro {
    QString Formato;
    std::int16_t Larghezza = 0;
    double Minimo = 0;
    double Massimo = 0;
};

// One parameter of the ECU. The four record kinds share one layout: a kind that
// has no value as read or no copies simply leaves those fields unused.
struct Parametro {
    double Valore = 0;
    double ValoreLetto = 0;
    double ValoreCopia = 0;
    double ValoreMemorizzato = 0; // snapshot of a page's memorise command
    // The wire value last read (as its codec reads it: signed for a signed
    // codec) and the value it reads as (NaN: none). While the field holds that
    // value it goes back as those bytes, never through its display rounding.
    double GrezzoLetto = std::numeric_limits<double>::quiet_NaN();
    double ValoreDelGrezzo = std::numeric_limits<double>::quiet_NaN();
    QString Formato;
    std::int16_t Larghezza = 0;
    double Minimo = 0;
    double Massimo = 0;
    // Wire value <-> Valore, for the fields whose block converts them.
    params::Codec Codifica = params::Codec::Grezzo;
    // The block's ECU sends the signed word 0x8000 for "no value": it reads as 0
    // (and then as the block's default), its bytes kept to go back as read.
    bool ZeroSe8000 = false;

    void impostoDescrittore(const QString& formato, int larghezza, double minimo = 0, double massimo = 0)
    {
        Formato = formato;
        Larghezza = static_cast<std::int16_t>(larghezza);
        Minimo = minimo;
        Massimo = massimo;
    }
    bool cambiato() const { return Valore != ValoreLetto; }
};
// A field's wire value (as joined from the wire, unsigned) as the record holds
// it, and back (see Codifica and ZeroSe8000). `decimi` as for Decodifico.
double DecodificoCampo(const Parametro& p, double grezzo, bool decimi = false);
// The wire value read for this field, kept beside the value it reads as.
void RicordoGrezzo(Parametro& p, double grezzo, double valore);
// The field's value comes from elsewhere (a file, a default): no wire value is its own.
inline void DimenticoGrezzo(Parametro& p) { p.ValoreDelGrezzo = std::numeric_limits<double>::quiet_NaN(); }
// The wire value read, while the field's value is still the one it read as.
std::optional<double> GrezzoDelValore(const Parametro& p, double valore);
// The wire value for this value: the bytes read while the value is the one they
// read as, the codec's conversion otherwise.
double CodificoCampo(const Parametro& p, double valore);
// A map record's number for a field: the wire value read while the field holds
// what it read as (an ECU word as the record's signed one), else `convertito`.
double RecordDelValore(const Parametro& p, double convertito);
// The map record of a field whose record holds its value: the word read where
// the field reads that word otherwise (ZeroSe8000) and still holds what it read as.
inline double RecordDelCampo(const Parametro& p) { return p.ZeroSe8000 ? RecordDelValore(p, p.Valore) : p.Valore; }
// A map record holding the ECU's "no value" word as it was saved (-32768 in a
// field that reads 0x8000 as 0): a loader reads it as the ECU's word and keeps it.
inline constexpr double ParolaSenzaValore = 32768.0;
bool RecordSenzaValore(const Parametro& p, double record);
// The field still holds the ECU's "no value" word as it was read (0x8000 where
// it reads as 0): no value to hold to the field's range, and it goes back as read.
bool SenzaValoreLetto(const Parametro& p);
// A map record's number as the value of a field whose record holds its value:
// the ECU's "no value" word saved as read (RecordSenzaValore) reads as that
// word does, kept to go back as read; any other number is the file's, with no
// wire word of its own.
double ValoreDelRecord(Parametro& p, double record);
// The field read from a wire value: converted by its codec, rounded to its
// format when `arrotondo`, the wire value kept (RicordoGrezzo).
double LeggoGrezzoCampo(Parametro& p, double grezzo, bool arrotondo = true);
// D0's minimum gas injection time (field 285, also the map image's record 285)
// holds ECU ticks, as the gas model reckons with them; the milliseconds the
// pages show, type and average are its one conversion, here.
double TONMinGasInMillisecondi(const Parametro& ton);
double TONMinGasInTick(double ms);

using ParametroBreve = Parametro;
using ParametroCentralina = Parametro;
using ParametroEsteso = Parametro;
using ParametroSemplice = Parametro;

// One cell of a deformation map; its descriptor is shared by every cell of its kind.
struct CellaMappa {
    double Valore = 0;
    double ValoreLetto = 0;
};

struct BancoDeformazione {
    Parametro Flag; // the probe's option flags: as received, as read, at the last page refresh
    CellaMappa MappaRit[16][16]{};
    CellaMappa MappaAnt[16][16]{};
};

// A block's records in wire order; field n (from 1, as the ECU documents them)
// is blocco[n]. A record may be a field of two blocks.
template <std::size_t N>
struct Blocco {
    std::array<Parametro*, N> campi{};
    static constexpr int numeroCampi = int(N);
    Parametro& operator[](int campo) const { return *campi.at(std::size_t(campo - 1)); }
};

// Level point of the tank table: percent of a full tank and sensor reading.
struct PuntoSerbatoio {
    Parametro Percentuale;
    Parametro Grezzo;
};

// The injector count and mask of block CD (1-bit per injector).
struct MascheraIniettoriT {
    int NumeroIniettori = 0;
    int Maschera = -1;
    int Ritardo = -1;
    int MascheraLetta = -1;
    int RitardoLetto = -1;
    int TestScelto = 0;
};

// Every parameter record of the ECU, with its blocks' field lists.
struct ImmagineParametriT {
    ImmagineParametriT();
    ImmagineParametriT(const ImmagineParametriT&) = delete;
    ImmagineParametriT& operator=(const ImmagineParametriT&) = delete;

    // Map axes (B4) and their mid-points.
    Parametro AsseGiri[17], AsseMAP[17];
    Parametro PuntiMediGiri[16], PuntiMediMAP[16];
    Blocco<34> ParametriB4;

    // Deformation axes (B8 pressure, B9 engine speed) and the values shown beside the maps.
    Parametro BreakpointMAPDeformazione[17], BreakpointGiriDeformazione[17];
    Parametro AsseMAPDeformazione[16], AsseGiriDeformazione[16];
    Blocco<16> ParametriB8;
    Blocco<17> ParametriB9;

    // Lambda probes (BA): four shared fields, five per probe.
    Parametro SondeComuni[4];
    Parametro SondaProbe[2][5];
    Blocco<9> ParametriBA[2];

    BancoDeformazione Banchi[2];
    DescrittoreParametro DescrittoreMappaAnt, DescrittoreMappaRit;

    Parametro MappaAnticipo[8][16];
    Parametro TabellaVSR[4][8];

    // Installation (C5, C6).
    Parametro C5[22];
    Blocco<22> ParametriC5;
    int BitResiduiDebimetro = 0;
    int PresenzaDebimetro = 0;
    Parametro C6[22];
    Blocco<22> ParametriC6;
    bool PresenzaPhi = false;

    // CC; its fields 1 to 3 are D0's fields 9, 7 and 8.
    Parametro CC[7];
    Blocco<7> ParametriCC;
    Parametro D0[14];
    Blocco<14> ParametriD0;
    std::array<std::uint8_t, 10> TabellaIniettoriAutomappatura{};

    // RPM signal (C8).
    Parametro C8[20];
    Blocco<20> ParametriC8;
    int LunghezzaRispostaC8 = 0;
    int AnticipoIniezioneAttivo = 0;

    Parametro C0[3];
    Blocco<3> ParametriC0;

    // Transients.
    Parametro C9[13];
    Blocco<13> ParametriC9;
    Parametro D1[5]; // field 4 is not stored
    Blocco<5> ParametriD1;
    Parametro D2[24];
    Blocco<24> ParametriD2;
    Parametro D7[6];
    Blocco<6> ParametriD7;
    Parametro D8[8];
    Blocco<8> ParametriD8;

    // Open loop (DB): curve, flag byte, its two bits, one more percentage.
    Parametro CurvaOL[16];
    Parametro FlagOL;
    Parametro StrategiaOL; // bit 0 of the flag byte
    Parametro TempAriaOL;  // bit 1 of the flag byte
    Parametro PercentualeOL;
    Blocco<18> ParametriDB;

    // Changeover (C3) in display units, and D3.
    Parametro TabellaCommutazione[26];
    int IndiceMassimoCommutazione = 25;
    Parametro D3[16];
    Blocco<16> ParametriD3;

    // Tank level (B6).
    PuntoSerbatoio TabellaSerbatoio[7];
    Parametro B6Extra[4];
    Blocco<11> ParametriB6;

    // Pressure-sensor calibrations; D9's fields 1 to 3 are C5's fields 12 to 14.
    Parametro D9[10];
    Blocco<10> ParametriD9;
    Parametro DA[10];
    Blocco<10> ParametriDA;

    // Records no block of this subsystem fills (installation page, VSR page,
    // OBD relay, fine tuning).
    Parametro CurveSensori[3][16];
    Parametro CurveSensoriMappa[3][16];
    Parametro SensoreTemperaturaAcqua;
    // The installation's gas-pressure sensor: OffsetC, Amplificazione, OffsetF
    // and P1Saturazione (map records 113, 114, 115 and 251).
    Parametro SensorePressione[4];
    Parametro OpzioneStartStop;
    Parametro IniettoreDialogo;
    Parametro VSRSemplificato[4];
    Parametro TipoComunicazioneOBD;
    Parametro OpzioneOBD;
    Parametro ValoriAffinamento[4];
};
inline ImmagineParametriT ImmagineParametri;

inline MascheraIniettoriT MascheraIniettori;
inline void AzzeroMascheraIniettori() { MascheraIniettori = {}; }

// Gives every record its format, width and range (part of the start-up reset).
void ImpostoDescrittori();
// The parameter image's part of the global reset: the changeover table's
// length and every record's descriptor.
void AzzeroDescrittoriParametri();
// Zeroes every value of every record (tests).
void AzzeroValoriParametri();

} // namespace gasecu
