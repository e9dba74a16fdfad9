/*
 * Calibrates two sensors from two measured points each, with one table row per sensor holding what
 * differs. The fields live in the shared parameter image, so loading a map file, computing gain
 * and offset, testing for changes, sending the block and saving all work on the same values. A
 * load sets each value together with its read copy. The calculation changes only the values, and a
 * successful save makes the two equal again. Physical values are kept as shown and scaled when
 * computed with, sent or filed.
 */
#include "pages/rpm/sensor_calibration.h"

#include "ident/configuration.h"
#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "mapfiles/map_records.h"
#include "pages/rpm/rpm_continuations.h"
#include "params/write_queue.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"

#include <cmath>

namespace gasecu {

namespace {

// Descrizione picks rows by position, so MAP stays first. Each record number starts a run: 119
// covers 119 to 121 and 408 covers 408 to 411.
const DescrizioneSensore Sensori[] = {
    {Sensore::MAP, Pagina::T_MAP, 0xD9, codicemap::Lettura, codicemap::Chiusura, 119, 408, 350, 1000},
    {Sensore::PressBenz, Pagina::T_PressBenz, 0xDA, codicepressione::Lettura, codicepressione::Chiusura, 149, 412, 3000, 4500},
};

bool inDecimi() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::PressioneInDecimi); }

double scala(Sensore s) { return TaraturaInDecimi(s) ? 10.0 : 1.0; }

// Signed 16-bit range; isfinite also turns away NaN and infinity.
bool a16bit(double v) { return std::isfinite(v) && v >= -32768 && v <= 32767; }

// Value and read copy are set together so that a loaded field does not count as an edit. The
// remembered raw word belongs to the previous value and is dropped.
void imposto(Parametro& p, double v)
{
    p.Valore = v;
    p.ValoreLetto = v;
    DimenticoGrezzo(p);
}

// The three configuration fields are not compared: a difference in them alone reports no change.
constexpr int CampiConfrontati[] = {tar::Amplificazione, tar::OffsetC, tar::OffsetF, tar::ElMinimo,
                                    tar::FisMinimo, tar::ElSpento, tar::FisSpento};

} // namespace

const DescrizioneSensore& Descrizione(Sensore s) { return Sensori[s == Sensore::MAP ? 0 : 1]; }

Parametro& CampoTaratura(Sensore s, int campo)
{
    return s == Sensore::MAP ? ImmagineParametri.ParametriD9[campo] : ImmagineParametri.ParametriDA[campo];
}

bool TaraturaInDecimi(Sensore s) { return s == Sensore::PressBenz && inDecimi(); }

// With tenths the defaults are 50 and 100 in the shown unit, which travel as 500 and 1000; the
// table's figures serve the other cases.
double FisicoPredefinito(Sensore s, bool minimo)
{
    if (TaraturaInDecimi(s))
        return minimo ? 50 : 100;
    const DescrizioneSensore& d = Descrizione(s);
    return minimo ? d.fisMinimoPredefinito : d.fisSpentoPredefinito;
}

bool TaraturaDisponibile(Sensore s)
{
    // Both bits are needed: 0x20 alone gives false.
    if (s == Sensore::MAP)
        return (int(CampoTaratura(s, tar::Config164).Valore) & 0x22) == 0x22;
    return (int(CampoTaratura(s, tar::Config163).Valore) & 0x08) != 0;
}

// The line is physical = gain * electrical / 1024 + offset / 8. Points (400, 350) and (3000, 1000)
// give dE 2600 and dF 650, so gain 256 and offset (1000 - 750) * 8 = 2000.
EsitoCalcolo CalcoloGuadagnoOffset(Sensore s)
{
    auto v = [&](int f) { return CampoTaratura(s, f).Valore; };
    const double k = scala(s);
    const double dE = v(tar::ElSpento) - v(tar::ElMinimo);
    if (dE == 0)
        return EsitoCalcolo::PuntiUguali;
    const double dF = (v(tar::FisSpento) - v(tar::FisMinimo)) * k;
    const double g = Arrotondo(dF / dE * 1024);
    const double f2 = v(tar::FisSpento) * k;
    // Uses the gain already rounded, the one that is stored, so the line still meets the second
    // point.
    const double offset = Arrotondo((f2 - g * v(tar::ElSpento) / 1024) * 8);
    // Tested before the first assignment. Close electrical points end here: dE 1 with dF 650 gives
    // a gain of 665600.
    if (!a16bit(g) || !a16bit(offset))
        return EsitoCalcolo::FuoriCampo;
    CampoTaratura(s, tar::OffsetC).Valore = 0;
    CampoTaratura(s, tar::Amplificazione).Valore = g;
    CampoTaratura(s, tar::OffsetF).Valore = offset;
    return EsitoCalcolo::Calcolato;
}

bool ControlloModificheTaratura(Sensore s)
{
    for (int f : CampiConfrontati)
        if (CampoTaratura(s, f).cambiato())
            return true;
    return TaraturaInDecimi(s) && (GiriMinimo.cambiato() || GiriSpento.cambiato());
}

// Seven two-byte fields and three one-byte ones (4 to 6) make the 17 bytes, so the order of the
// tar enum is the wire layout.
Bytes DatiBloccoTaratura(Sensore s)
{
    Bytes d;
    for (int f = 1; f <= 10; ++f) {
        const bool byte = f >= tar::Config163 && f <= tar::Config161;
        const Parametro& p = CampoTaratura(s, f);
        double v = p.Valore;
        if (f == tar::FisMinimo || f == tar::FisSpento)
            v *= scala(s);
        // The raw word is looked up by the unscaled value; the scaled one is only the fallback
        // when there is none.
        v = GrezzoDelValore(p, p.Valore).value_or(v);
        const Bytes b = CodificoInByte(v, byte ? 1 : 2);
        d.insert(d.end(), b.begin(), b.end());
    }
    return d;
}

void MandoTaratura(Sensore s)
{
    const DescrizioneSensore& ds = Descrizione(s);
    CodaRichieste().scrivo(ds.idLocale, DatiBloccoTaratura(s), ds.codiceScrittura).chiudo();
    AvvioLista();
}

bool CaricoTaraturaDaFile(Sensore s, const std::filesystem::path& file, int* tipoComOBD)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return false;
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file);
    if (!dati)
        return false;
    const ImmagineMappaInMemoria im(*dati);
    const DescrizioneSensore& d = Descrizione(s);
    const int ultimo = s == Sensore::MAP ? recordmappa::TipoComunicazioneOBD : d.recordElettrico + 3;
    // Checked before the first field is set, so an image without these records leaves the
    // parameters untouched.
    if (!im.ha(ultimo) || !im.ha(d.recordOffsetC + 2))
        return false;
    // Configuration fields go out as single bytes, so only the low byte is kept: 0x0122 becomes
    // 0x22.
    imposto(CampoTaratura(s, tar::Config161), int(Arrotondo(im.leggo(recordmappa::ConfigurazioneImpianto))) & 0xFF);
    imposto(CampoTaratura(s, tar::Config163), int(Arrotondo(im.leggo(recordmappa::ConfigurazioneDispositivi))) & 0xFF);
    imposto(CampoTaratura(s, tar::Config164), int(Arrotondo(im.leggo(recordmappa::ConfigurazioneSensori))) & 0xFF);
    if (TaraturaInDecimi(s)) {
        imposto(GiriMinimo, im.leggo(recordmappa::GiriMinimo));
        imposto(GiriSpento, im.leggo(recordmappa::GiriSpento));
    }
    const double k = scala(s);
    auto fisico = [&](int r, bool minimo) {
        const double v = im.leggo(r) / k;
        return v == 0 ? FisicoPredefinito(s, minimo) : v;
    };
    // The records hold both electrical points and then both physical ones, while the block
    // alternates them; hence the explicit pairing.
    imposto(CampoTaratura(s, tar::ElMinimo), im.leggo(d.recordElettrico));
    imposto(CampoTaratura(s, tar::ElSpento), im.leggo(d.recordElettrico + 1));
    imposto(CampoTaratura(s, tar::FisMinimo), fisico(d.recordElettrico + 2, true));
    imposto(CampoTaratura(s, tar::FisSpento), fisico(d.recordElettrico + 3, false));
    for (int i = 0; i < 3; ++i)
        imposto(CampoTaratura(s, tar::OffsetC + i), im.leggo(d.recordOffsetC + i));
    // 0x8000 saved as read: shown as the ECU's (0, a point its default), back as 00 80
    auto senzaValore = [&](int f, int r) {
        Parametro& p = CampoTaratura(s, f);
        if (!RecordSenzaValore(p, im.leggo(r)))
            return;
        imposto(p, f == tar::FisMinimo || f == tar::FisSpento ? FisicoPredefinito(s, f == tar::FisMinimo)
                                                               : DecodificoCampo(p, ParolaSenzaValore));
        // Must follow imposto, which forgets the raw word. For the same reason the senzaValore
        // calls come after all the plain loads.
        RicordoGrezzo(p, ParolaSenzaValore, p.Valore);
    };
    senzaValore(tar::ElMinimo, d.recordElettrico);
    senzaValore(tar::ElSpento, d.recordElettrico + 1);
    senzaValore(tar::FisMinimo, d.recordElettrico + 2);
    senzaValore(tar::FisSpento, d.recordElettrico + 3);
    for (int i = 0; i < 3; ++i)
        senzaValore(tar::OffsetC + i, d.recordOffsetC + i);
    // The cast restores the sign: 65535 becomes -1.
    if (s == Sensore::MAP && tipoComOBD)
        *tipoComOBD = int(std::int16_t(int(im.leggo(recordmappa::TipoComunicazioneOBD))));
    return true;
}

bool SalvoTaraturaSuFile(Sensore s, const std::filesystem::path& file, QString* errore)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return false;
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, errore);
    if (!dati)
        return false;
    // Records are changed in this memory copy, and the file is written only once all of them have
    // been accepted.
    ImmagineMappaInMemoria im(*dati);
    const DescrizioneSensore& d = Descrizione(s);
    const double k = scala(s);
    struct Voce {
        int record;
        Parametro* p;
        double fattore;
    };
    // The configuration fields are loaded from the image but not written back here.
    std::vector<Voce> voci;
    if (TaraturaInDecimi(s)) {
        voci.push_back({406, &GiriMinimo, 1});
        voci.push_back({407, &GiriSpento, 1});
    }
    voci.push_back({d.recordElettrico, &CampoTaratura(s, tar::ElMinimo), 1});
    voci.push_back({d.recordElettrico + 1, &CampoTaratura(s, tar::ElSpento), 1});
    voci.push_back({d.recordElettrico + 2, &CampoTaratura(s, tar::FisMinimo), k});
    voci.push_back({d.recordElettrico + 3, &CampoTaratura(s, tar::FisSpento), k});
    for (int i = 0; i < 3; ++i)
        voci.push_back({d.recordOffsetC + i, &CampoTaratura(s, tar::OffsetC + i), 1});
    for (const Voce& v : voci)
        // a word read and not edited goes back as read (0x8000, which reads as 0 or the default)
        if (!im.scrivo(v.record, RecordDelValore(*v.p, v.p->Valore * v.fattore))) {
            if (errore)
                *errore = QStringLiteral("record %1 cannot hold its value").arg(v.record);
            return false;
        }
    if (!writeFileWhole(file, im.dati(), errore))
        return false;
    // Reached only after the file is written; a failed save leaves the fields still counted as
    // changed.
    for (const Voce& v : voci)
        v.p->ValoreLetto = v.p->Valore;
    // In file mode a petrol pressure save leaves the flag alone. Otherwise it is set, or cleared
    // during the guided procedure.
    if (s == Sensore::MAP || !ModoFile)
        StatoMenu.MappeDaSalvare = !StatoProceduraGuidata.ProceduraGuidata;
    return true;
}

} // namespace gasecu
