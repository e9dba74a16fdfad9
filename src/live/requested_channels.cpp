/*
 * Keeps the ordered list of channels a page asks for and decodes the live data block by it. The
 * setters rewrite the list, then rebuild the maps from channel id to position that SlotCanale
 * answers from. InterpretoListaCanali walks the same list with a byte cursor and writes entry k
 * into slot k of sample 0, so list order must match wire order. Computed channels take no bytes
 * and read slots filled earlier in the same pass.
 */
#include "live/requested_channels.h"

#include "ident/configuration.h"
#include "ident/diagnosis.h"
#include "live/channel_table.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"

#include <optional>

namespace gasecu {

void AzzeroCanaliRichiesti()
{
    ListaCanaliRichiesti.fill({});
    PreparoIndiciCanali();
}

// The first -1 ends the scan, and a live id listed twice maps to its later position. OBD ids get a
// running index, not a position: the list 12, 103, 5, 100 gives live 12 slot 0, live 5 slot 2, OBD
// 3 index 0 and OBD 0 index 1.
void PreparoIndiciCanali()
{
    MappaPosizioniCanali.fill(-1);
    ProfiloCanale.fill(-1);
    MappaPosizioniOBD.fill(-1);
    ProfiloCanaleOBD.fill(-1);
    std::int16_t obd = 0;
    for (int k = 0; k < VociCanaliRichiesti; ++k) {
        const int id = ListaCanaliRichiesti[std::size_t(k)].IdCanale;
        if (id == -1)
            break;
        if (id >= 0 && id < NumeroCanali)
            MappaPosizioniCanali[std::size_t(id)] = std::int16_t(k);
        else if (id >= PrimoIdOBD && id < PrimoIdOBD + NumeroCanaliOBD)
            MappaPosizioniOBD[std::size_t(id - PrimoIdOBD)] = obd++;
    }
}

void ImpostoCanaliRichiesti(std::initializer_list<VoceCanaleRichiesto> voci)
{
    ListaCanaliRichiesti.fill({});
    std::size_t k = 0;
    for (const auto& v : voci) {
        // Entries past the 53rd are dropped; a full list needs no closing -1 because its readers
        // also stop at the array's size.
        if (k >= ListaCanaliRichiesti.size())
            break;
        ListaCanaliRichiesti[k++] = v;
    }
    PreparoIndiciCanali();
}

namespace {

// In wire order, since the decoder advances by each channel's width. DCINJB, DCINJG and DELTAP
// must follow the channels they are computed from; ahead of them they would decode as missing.
constexpr std::int16_t BloccoVivo[24] = {can::ABILSENS,   can::TIPO_IMP, can::STATOCOM,     can::STATOALIM,
                                         can::P1,         can::MAP,      can::TEMPERATURAH2O, can::TEMPGAS,
                                         can::LIBERO2BYTES, can::LIVELLOGAS, can::TONINJB,  can::TONINJG,
                                         can::GIRI,       can::Lambda1,  can::Lambda2,      can::PRESSBENZINA,
                                         can::VBATT,      can::ALIMSENS, can::CORREZPERC,   can::LIBERO1BYTE,
                                         can::QB,         can::DCINJB,   can::DCINJG,       can::DELTAP};

// pagina sets the recorded flag of the 24 channels and adds three entries after them, so the list
// ends at entry 27 instead of 24. Without it djx has no effect.
void listaVivo(bool djx, bool pagina)
{
    ListaCanaliRichiesti.fill({});
    for (std::size_t k = 0; k < 24; ++k) {
        std::int16_t id = BloccoVivo[k];
        if (djx && pagina && id == can::LIBERO2BYTES)
            id = can::PRESSBENZSTIMATA;
        ListaCanaliRichiesti[k] = {id, std::int16_t(pagina ? 1 : 0)};
    }
    if (pagina) {
        ListaCanaliRichiesti[24] = {IdConteggioErrori, 0};
        ListaCanaliRichiesti[25] = {IdTempoCentralina, 0};
        ListaCanaliRichiesti[26] = {can::DELTAPORTATA, 1};
    }
    PreparoIndiciCanali();
}

} // namespace

void ImpostoListaPaginaVivo(bool djx) { listaVivo(djx, true); }
void ImpostoListaSondaLambda() { listaVivo(false, false); }

int SlotCanale(int canale)
{
    return canale >= 0 && canale < NumeroCanali ? MappaPosizioniCanali[std::size_t(canale)] : -1;
}

namespace {

// The bit of ABILSENS that says a channel's sensor is fitted; 0 for the others.
int bitSensore(int id)
{
    switch (id) {
    case can::Lambda1:
        return 16;
    case can::Lambda2:
        return 32;
    case can::PRESSBENZSTIMATA:
    case can::PRESSBENZINA:
        return 8;
    case can::TEMPERATURAH2O:
        return 256;
    default:
        return 0;
    }
}

// The decoder notes the position of these channels only. One left out counts as absent for the
// computed channels and the sensor mask even when its value was decoded, so a new computation
// needs its sources here.
bool ricordato(int id)
{
    switch (id) {
    case can::P1:
    case can::MAP:
    case can::GIRI:
    case can::TONINJB:
    case can::TONINJG:
    case can::ABILSENS:
    case can::Lambda1:
    case can::Lambda2:
    case can::PRESSBENZINA:
    case can::TEMPERATURAH2O:
    case can::TIPO_IMP:
        return true;
    default:
        return false;
    }
}

QString formatoDecodifica(int id)
{
    if (id == can::QB)
        return QStringLiteral("#0.00");
    if (id == can::TIPO_IMP)
        return QStringLiteral("#0");
    return FormatoCanale(id);
}

} // namespace

void InterpretoListaCanali(const Bytes& r)
{
    auto& ora = Campione[0];
    auto& prima = Campione[1];
    std::array<int, NumeroCanali> posizione;
    posizione.fill(-1);
    const bool djx = ConfigurazioneCentralina.ha(CapacitaFamiglia::CanaliInDecimi);
    const std::size_t lunghezza = r.size();
    // 1-based byte positions, as the ECU documents its blocks
    auto presente = [&](std::size_t pos) { return pos >= 1 && pos <= lunghezza; };
    // Needs a noted position: -1 would index out of range, so callers test posizione first.
    auto testo = [&](int id) -> const QString& {
        return ora.ValoreCanale[std::size_t(posizione[std::size_t(id)])];
    };
    std::size_t p = 3;
    for (int k = 0; k < VociCanaliRichiesti; ++k) {
        const int id = ListaCanaliRichiesti[std::size_t(k)].IdCanale;
        if (id < 0)
            break;
        QString& slot = ora.ValoreCanale[std::size_t(k)];
        std::size_t n = 0;
        if (id == can::DELTAP) {
            if (posizione[can::P1] < 0 || posizione[can::MAP] < 0) {
                slot = TestoMancante;
            } else {
                // Eight blanks stand for sources that were decoded but are not numeric; the dashes
                // above mean a source has no noted position.
                slot = QString(8, QLatin1Char(' '));
                if (TestoNumerico(testo(can::P1)) && TestoNumerico(testo(can::MAP)))
                    slot = TestoSlot(ConvertoTestoInNumero(testo(can::P1)) - ConvertoTestoInNumero(testo(can::MAP)),
                                     QStringLiteral("#0"));
            }
        } else if (id == can::DCINJB || id == can::DCINJG) {
            const int tempo = id == can::DCINJB ? can::TONINJB : can::TONINJG;
            if (posizione[std::size_t(tempo)] < 0 || posizione[can::GIRI] < 0 || posizione[can::TIPO_IMP] < 0) {
                slot = TestoMancante;
            } else {
                slot = QString(8, QLatin1Char(' '));
                if (TestoNumerico(testo(tempo)) && TestoNumerico(testo(can::GIRI)) && TestoNumerico(testo(can::TIPO_IMP)))
                    slot = TestoSlot(CalcoloDutyCycle(ConvertoTestoInNumero(testo(can::TIPO_IMP)),
                                                      ConvertoTestoInNumero(testo(tempo)),
                                                      ConvertoTestoInNumero(testo(can::GIRI))),
                                     FormatoCanale(id));
            }
        } else if (id < NumeroCanali) {
            n = TabellaCanali[std::size_t(id)].NumeroByte;
            // In a 10-byte answer a 2-byte channel fits at p 9 (9 + 2 - 1 = 10) but is missing at
            // p 10. The cursor moves on either way, so a short answer cannot shift later channels
            // onto wrong bytes.
            if (p + n - 1 <= lunghezza) {
                Bytes campo(r.begin() + long(p - 1), r.begin() + long(p - 1 + n));
                const double grezzo = ConvertoByteInNumero(campo);
                slot = TestoSlot(DecodificoCanale(id, grezzo, djx), formatoDecodifica(id));
                if (ricordato(id))
                    posizione[std::size_t(id)] = k;
                const int bit = bitSensore(id);
                // An ABILSENS of 24 is 8 + 16: Lambda1 and PRESSBENZINA keep their values, while
                // Lambda2 (32) and TEMPERATURAH2O (256) are overwritten with dashes.
                if (bit && posizione[can::ABILSENS] >= 0
                    && (std::int64_t(ConvertoTestoInNumero(testo(can::ABILSENS))) & bit) == 0)
                    slot = TestoMancante;
                if (id == can::ABILSENS) {
                    // Covers a list that carries ABILSENS after its sensors: their slots are
                    // already written and are corrected here.
                    for (int c : {can::Lambda1, can::Lambda2, can::PRESSBENZINA, can::TEMPERATURAH2O})
                        if (posizione[std::size_t(c)] >= 0 && (std::int64_t(grezzo) & bitSensore(c)) == 0)
                            ora.ValoreCanale[std::size_t(posizione[std::size_t(c)])] = TestoMancante;
                }
            } else {
                slot = TestoMancante;
            }
        } else if (id == IdConteggioErrori) {
            if (presente(p)) {
                n = 1;
                AggiornoSegnalazioneDiagnosi(Bytes{0x00, r[p - 1]});
            }
        } else if (id == IdTempoCentralina) {
            if (presente(p + 1)) {
                n = 2;
                // Low byte first: 0x10, 0x27 is 10000 ms, so 10.0 s. The entry's own text slot is
                // left untouched.
                const double s = (r[p - 1] + 256.0 * r[p]) / 1000.0;
                // The first stamp is compared with itself, giving an interval of 0 instead of one
                // counted from the -1 marker.
                if (prima.DeltaTempo == -1) {
                    prima.DeltaTempo = s;
                    ora.DeltaTempo = 0;
                }
                double d = s - prima.DeltaTempo;
                if (d < 0)
                    d += 65.535; // the ECU's 16-bit millisecond counter wrapped
                ora.DeltaTempo = d;
                prima.DeltaTempo = s;
            }
        } else {
            break; // an id this block cannot carry ends the decoding
        }
        p += n;
    }
}

} // namespace gasecu
