/*
 * Moves the installation data between a map file and the shared parameter records. Loading reads
 * the whole image into memory and sets current and read values alike, apart from deliberate
 * differences that stand as changes. Saving starts from the file's present image, recalculates the
 * derived values when asked or in the guided set-up, puts the page's fields into the image and
 * writes the file in one go. Only after that write do the saved fields take their current value as
 * the value read, so a failed save leaves them still marked as changed.
 */
#include "pages/installation/installation_map.h"

#include "mapfiles/map_image.h"
#include "mapfiles/map_records.h"
#include "pages/installation/installation_lookups.h"
#include "pages/installation/installation_params.h"
#include "params/codec.h"
#include "params/config_records.h"
#include "platform/files.h"
#include "sensordb/sensor_lists.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"


#include <algorithm>
#include <cmath>
#include <vector>

namespace gasecu::impianto {

using params::ArrotondoFormato;

namespace {

bool guidata() { return StatoProceduraGuidata.ProceduraGuidata; }
// Unlike the lookups' own test for a forward step, this one is false in file mode.
bool inAvanti() { return !ModoFile && guidata() && StatoProceduraGuidata.AvantiGuidato; }
// Loading and saving both ask here, so they use the same record for a given ECU family.
int recordAcqua() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::SensoreAcquaRecord316) ? recordmappa::SensoreAcqua316 : recordmappa::SensoreAcqua; }

// Setting both values means the field does not count as changed after a load.
void carico(Parametro& p, double v) { p.Valore = p.ValoreLetto = v; }
// A record that holds its field's value; 0x8000 saved as read reads as the ECU's word does.
void carico(Parametro& p, const ImmagineMappaInMemoria& r, int record) { carico(p, ValoreDelRecord(p, r.leggo(record))); }

// Writes collected in memory; the values as read follow once the file is written.
struct Scrittura {
    // Holds the image by reference and the fields by pointer, so both must outlive the save.
    ImmagineMappaInMemoria& r;
    std::vector<Parametro*> conferma;
    bool ok = true;
    // The write stands before the && so that it is still carried out after an earlier failure; ok
    // stays false once any write has failed.
    void valore(int record, double v) { ok = r.scrivo(record, v) && ok; }
    // The value stored may differ from the field's own, as with encoded or masked fields; what is
    // confirmed later is the field's current value, not v.
    void parametro(int record, Parametro& p, double v)
    {
        valore(record, v);
        conferma.push_back(&p);
    }
    void parametro(int record, Parametro& p) { parametro(record, p, RecordDelCampo(p)); }
    // The image's present number goes in with the current and the read value, so the word saved is
    // decided from all three and not simply taken from the field.
    void configurazione(int record, Parametro& p)
    {
        // The page loads its copy from the image when it opens.
        const double v = RecordConfigurazione::daSalvare(PaginaConfigurazione::Impianto, record, r.numero(record),
                                                         p.Valore, p.ValoreLetto);
        parametro(record, p, v);
    }
};

} // namespace

// An unreadable file returns false before any parameter is touched.
bool LeggoParametriImpiantoDaFile(const std::filesystem::path& file)
{
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file);
    if (!dati)
        return false;
    const ImmagineMappaInMemoria r(*dati);
    for (std::size_t i = 0; i < 17; ++i) {
        // A point whose record holds no number becomes 0.
        carico(PuntiGiri()[i], r.numero(recordmappa::PuntiGiri + int(i)).value_or(0));
        carico(PuntiMAP()[i], r.numero(recordmappa::PuntiMAP + int(i)).value_or(0));
    }
    // The file gives only break points; the limits shown beside them are derived here, after both
    // axes are complete.
    CalcoloPuntiMedi(PuntiGiri(), LimitiGiri(), true, false);
    CalcoloPuntiMedi(PuntiMAP(), LimitiMAP(), true, false);

    carico(ConfigurazioneImpianto(), r, recordmappa::ConfigurazioneImpianto);
    const double giri = r.leggo(recordmappa::TipoSegnaleGiri);
    // Only 0, 1 and 2 are accepted as signal types; anything else loads as 0.
    carico(TipoSegnaleGiri(), giri < 0 || giri > 2 ? 0 : giri);
    const long long disp = Intero(r.leggo(recordmappa::ConfigurazioneDispositivi));
    // The value read keeps the whole word while the current one loses bit 6, and in a forward
    // guided step bits 2 and 3 as well. 0x4E becomes 0x0E, or 0x02 going forward; the difference
    // then stands as a change.
    ConfigurazioneDispositivi().ValoreLetto = double(disp);
    ConfigurazioneDispositivi().Valore = double(disp & ~(inAvanti() ? 0x4CLL : 0x40LL));
    carico(ConfigurazioneSensori(), r, recordmappa::ConfigurazioneSensori);
    carico(TipoCommutatore(), r, recordmappa::TipoCommutatore);
    carico(CilindrataMotore(), r, recordmappa::CilindrataMotore);
    carico(NumeroCilindri(), r, recordmappa::NumeroCilindri);
    carico(TipoComunicazioneOBD(), r, recordmappa::TipoComunicazioneOBD);
    carico(SensoreP1TGAS(), r, recordmappa::SensoreP1TGAS);
    carico(ConfigurazioneFonicaBobine(), r, recordmappa::ConfigurazioneFonicaBobine);
    carico(ConfigurazioneBobine(), r, recordmappa::ConfigurazioneBobine);
    carico(IndiceSensoreAcqua(), r.leggo(recordAcqua()));
    for (int i = 0; i < 16; ++i) {
        carico(VTAcqua(i), r.leggo(recordmappa::VTAcqua + i));
        carico(SlopeAcqua(i), r.leggo(recordmappa::SlopeAcqua + i));
        carico(VOffsetAcqua(i), r.leggo(recordmappa::VOffsetAcqua + i));
    }
    // The record holds thousandths: 5000 loads as 5. The save does not write it back, but C1 is
    // calculated from it.
    carico(DatoCalTPS0(), r.leggo(recordmappa::DatoCalTPS0) / 1000);
    // One word carries two fields: bits 0 to 5 are kept as they are, bits 6 and 7 are the type.
    // 0x85 gives bits 5 and type 2; type 3 is taken as 0.
    const long long deb = Intero(r.leggo(recordmappa::ParolaDebimetro));
    BitDebimetro() = int(deb & 0x3F);
    const long long tipoDeb = (deb >> 6) & 3;
    carico(TipoDebimetro(), tipoDeb == 3 ? 0 : double(tipoDeb));
    carico(AbilitazioneStartStop(), Bit(r.leggo(recordmappa::ParolaStartStop), 1));
    for (int i = 0; i < 16; ++i) {
        carico(VTTGAS(i), r.leggo(recordmappa::VTTGAS + i));
        carico(SlopeTGAS(i), r.leggo(recordmappa::SlopeTGAS + i));
        carico(VOffsetTGAS(i), r.leggo(recordmappa::VOffsetTGAS + i));
    }
    carico(P1Saturazione(), r, recordmappa::P1Saturazione);
    carico(OffsetCP1(), r, recordmappa::OffsetCP1);
    carico(AmplificazioneP1(), r, recordmappa::AmplificazioneP1);
    carico(OffsetFP1(), r, recordmappa::OffsetFP1);
    // The curve and the P1 data read stay as read: only the guided set-up
    // takes the sensor's data from the database here.
    if (guidata())
        ApplicoSensoreP1TGAS();

    carico(OffsetCMAP(), r, recordmappa::OffsetCMAP);
    carico(AmplificazioneMAP(), r, recordmappa::AmplificazioneMAP);
    carico(OffsetFMAP(), r, recordmappa::OffsetFMAP);
    carico(OffsetCIngresso3(), r, recordmappa::OffsetCIngresso3);
    carico(AmplificazioneIngresso3(), r, recordmappa::AmplificazioneIngresso3);
    carico(OffsetFIngresso3(), r, recordmappa::OffsetFIngresso3);
    // Phi is held in ECU ticks like the injector times beside it.
    for (int i = 0; i <= 20; ++i) {
        Parametro& p = ParametroIniettore(i);
        // The stored number is turned into the field's raw form; saving passes the current value
        // through CodificoCampo before it goes back.
        carico(p, LeggoGrezzoCampo(p, r.leggo(recordmappa::ParametriIniettore + i)));
    }
    carico(WarmUpInjector(), ArrotondoFormato(r.leggo(recordmappa::WarmUpInjector), WarmUpInjector().Formato));
    PresenzaPhi() = true;
    carico(Phi(), LeggoGrezzoCampo(Phi(), r.leggo(recordmappa::Phi)));

    // The copies are taken after the sensor data has been applied, because that step can alter bit
    // 7 of the device word.
    carico(CopiaConfigurazioneImpianto(), ConfigurazioneImpianto().Valore);
    carico(CopiaConfigurazioneDispositivi(), ConfigurazioneDispositivi().Valore);
    carico(CopiaConfigurazioneSensori(), ConfigurazioneSensori().Valore);

    // C1 and C2 are stored in 1024ths: 2048 loads as 2.
    carico(CoefficienteC1(), r.leggo(recordmappa::CoefficienteC1) / 1024);
    carico(CoefficienteC2(), r.leggo(recordmappa::CoefficienteC2) / 1024);
    carico(MAPMassimaTPS(), r.leggo(recordmappa::MAPMassimaTPS));
    carico(TONMassimoTPS(), DecodificoCampo(TONMassimoTPS(), r.leggo(recordmappa::TONMassimoTPS)));
    for (std::size_t i = 0; i < 16; ++i) {
        const std::optional<double> v = r.numero(recordmappa::CorrezioniOL + int(i));
        // Stored 1024 means 100 percent. A missing record shows as -1, which keeps it apart from a
        // real 0.
        carico(CorrezioniOL()[i], v ? Arrotondo(*v * 100 / 1024) : -1);
    }
    // Only the low byte counts. 0x0B leaves 0x03 in ParolaOL, as bit 3 is dropped, and sets both
    // the strategy (bit 0) and the air-temperature flag (bit 1).
    const long long ol = Intero(r.leggo(recordmappa::ParolaOL)) & 0xFF;
    ParolaOL().Valore = double(ol & ~8LL);
    carico(AbilitaStrategiaOL(), double(ol & 1));
    carico(AbilitaTempAria(), double((ol >> 1) & 1));
    carico(ValoreOL(), Arrotondo(r.leggo(recordmappa::ValoreOL) * 100 / 1024));
    return true;
}

// Works on the image in memory and on the current values, leaving the file to the caller. The
// order matters: C2 must be settled first, since C1 is calculated from it. The result is false if
// any record could not be written.
bool RicalcoloValoriDerivati(ImmagineMappaInMemoria& r, bool ricalcolo)
{
    bool ok = true;
    // The gas map's injection offset, a 32-bit number in 1/1024, limited to a word.
    const auto alta = std::int64_t(r.leggo(recordmappa::OffsetAlto)), bassa = std::int64_t(r.leggo(recordmappa::OffsetBasso));
    std::int64_t x = std::int64_t(std::int32_t(std::uint32_t(alta * 65536) | std::uint32_t(std::int32_t(bassa))));
    // Clamped before the division so that C2 fits a signed word again when stored: a high word of
    // 1 with a low word of 0 makes 65536, which is held to 32767, just under 32. A high word of 0
    // with 2048 gives exactly 2.
    x = std::clamp<std::int64_t>(x, -32768, 32767);
    double c2 = double(x) / 1024;
    // Bit 1 of the installation word selects the CNG row, else LPG. Where the database has a C2 it
    // replaces the one from the map's offset; without a row the map's value stands.
    if (const auto d = LeggoDefaultCarburante(Bit(ConfigurazioneImpianto().Valore, 1) == 1)) {
        // Limited like the map's offset: C2 travels in a signed word of 1024ths,
        // where a larger default would wrap round to another sign.
        if (d->c2)
            c2 = std::clamp(*d->c2, -32768.0 / 1024, 32767.0 / 1024);
        for (std::size_t i = 0; i < 16; ++i)
            if (d->correzioni[i]) {
                CorrezioniOL()[i].Valore = *d->correzioni[i];
                // The default is a percentage and the record 1024ths, the reverse of the load: 100
                // is written as 1024. Corrections without a default are left alone in the image.
                ok = r.scrivo(recordmappa::CorrezioniOL + int(i), *d->correzioni[i] * 1024 / 100) && ok;
            }
    }
    if (ricalcolo) {
        // Clears bits 0 and 3 of the low byte, so 0x0B becomes 0x02; the strategy flag below must
        // agree with the cleared bit 0.
        ok = r.scrivo(recordmappa::ParolaOL, double((Intero(r.leggo(recordmappa::ParolaOL)) & 0xFF) & ~9LL)) && ok;
        AbilitaStrategiaOL().Valore = 0;
        CaricoGiriPredefiniti();
    }
    CoefficienteC2().Valore = c2;
    ok = r.scrivo(recordmappa::CoefficienteC2, c2 * 1024) && ok;
    // No cylinders, no displacement per cylinder: C1 stays as it is.
    if (NumeroCilindri().Valore != 0) {
        // Example: a TPS0 datum of 5, a displacement of 1600, 4 cylinders and a C2 of 0.95 give
        // 0.02 - 0.001 = 0.019, stored as 0.019 * 1024.
        const double c1 = 1e-5 * DatoCalTPS0().Valore * CilindrataMotore().Valore / NumeroCilindri().Valore - c2 / 950;
        CoefficienteC1().Valore = c1;
        ok = r.scrivo(recordmappa::CoefficienteC1, c1 * 1024) && ok;
    }
    return ok;
}

// MAP0 is rewritten only when it is still 0, in the guided set-up, or when the aspiration bit
// differs from the one read; otherwise a value already in the map survives the save.
bool ScrivoRecord313(ImmagineMappaInMemoria& r)
{
    const Parametro& c = ConfigurazioneImpianto();
    if (r.leggo(recordmappa::MAP0) == 0 || guidata() || Bit(c.Valore, 0) != Bit(c.ValoreLetto, 0))
        return r.scrivo(recordmappa::MAP0, Bit(c.Valore, 0) ? 100 : 67);
    return true;
}

// The page edits the limits, while the map stores the points. Without a changed limit the points
// stay exactly as they were, so saving an untouched page does not shift them.
void PuntiDaLimiti(std::span<Parametro> punti, std::span<const Parametro> limiti)
{
    if (std::none_of(limiti.begin(), limiti.end(), [](const Parametro& p) { return p.cambiato(); }))
        return;
    CalcoloPuntiMediSemplice(punti, limiti, VersioneSoftware());
}

EsitoSalvataggioImpianto SalvoDatiImpianto(const std::filesystem::path& file, bool azzeroDiagnosi, bool ricalcolo)
{
    EsitoSalvataggioImpianto esito;
    std::error_code ec;
    // A missing file is not treated as an error: the result goes back untouched, without the
    // failure text.
    if (!std::filesystem::exists(file, ec))
        return esito;
    const auto errore = [&] {
        esito.ok = false;
        esito.messaggio = LeggoTestoLingua(QStringLiteral("T_Impianto"), QStringLiteral("ERRORE_SALVATAGGIO"));
        return esito;
    };
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file);
    // An image shorter than the full set of records is refused here, before any field or record is
    // altered.
    if (!dati || dati->size() < qsizetype(RecordImmagineCompleta) * LunghezzaRecordMappa)
        return errore();
    ImmagineMappaInMemoria r(*dati);
    Scrittura s{r, {}};
    // Has to come before the axes are handled, because a recalculation can replace the rpm points
    // and limits with the defaults.
    if (ricalcolo || guidata())
        s.ok = RicalcoloValoriDerivati(r, ricalcolo) && s.ok;

    PuntiDaLimiti(PuntiGiri(), LimitiGiri());
    PuntiDaLimiti(PuntiMAP(), LimitiMAP());
    for (std::size_t i = 0; i < 17; ++i) {
        s.parametro(recordmappa::PuntiGiri + int(i), PuntiGiri()[i]);
        s.parametro(recordmappa::PuntiMAP + int(i), PuntiMAP()[i]);
    }
    // Limits have no record written here; they are confirmed together with the points they belong
    // to, or they would go on counting as changed.
    for (std::size_t i = 0; i < 16; ++i) {
        s.conferma.push_back(&LimitiGiri()[i]);
        s.conferma.push_back(&LimitiMAP()[i]);
    }
    s.ok = ScrivoRecord313(r) && s.ok;
    s.configurazione(recordmappa::ConfigurazioneImpianto, ConfigurazioneImpianto());
    if (guidata())
        s.parametro(recordmappa::TipoSegnaleGiri, TipoSegnaleGiri());
    s.configurazione(recordmappa::ConfigurazioneDispositivi, ConfigurazioneDispositivi());
    s.configurazione(recordmappa::ConfigurazioneSensori, ConfigurazioneSensori());
    // Bit 0 is left out of the record: 0x31 is saved as 0x30.
    s.parametro(recordmappa::TipoCommutatore, TipoCommutatore(), double(Intero(TipoCommutatore().Valore) & 0xFE));
    s.parametro(recordmappa::CilindrataMotore, CilindrataMotore());
    s.parametro(recordmappa::NumeroCilindri, NumeroCilindri());
    s.parametro(recordmappa::TipoComunicazioneOBD, TipoComunicazioneOBD());
    if (PresenzaDebimetro()) {
        // Rebuilds the word taken apart on loading: type 2 and bits 5 give 2 * 64 + 5 = 133, which
        // is 0x85.
        s.valore(recordmappa::ParolaDebimetro, double(Intero(TipoDebimetro().Valore * 64) | BitDebimetro()));
        const long long ss = Intero(r.leggo(recordmappa::ParolaStartStop));
        s.valore(recordmappa::ParolaStartStop, double(AbilitazioneStartStop().Valore != 0 ? (ss | 2) : (ss & 0xFD)));
    }
    s.conferma.push_back(&TipoDebimetro());
    s.conferma.push_back(&AbilitazioneStartStop());
    s.parametro(recordmappa::SensoreP1TGAS, SensoreP1TGAS());
    s.parametro(recordmappa::ConfigurazioneFonicaBobine, ConfigurazioneFonicaBobine());
    s.parametro(recordmappa::ConfigurazioneBobine, ConfigurazioneBobine());
    // ECU types without the water sensor in the map keep whatever their image holds in these
    // records.
    if (TipoConSensoreAcquaInMappa()) {
        s.parametro(recordAcqua(), IndiceSensoreAcqua());
        for (int i = 0; i < 16; ++i) {
            s.parametro(recordmappa::VTAcqua + i, VTAcqua(i));
            s.parametro(recordmappa::SlopeAcqua + i, SlopeAcqua(i));
            s.parametro(recordmappa::VOffsetAcqua + i, VOffsetAcqua(i));
        }
    }
    for (int i = 0; i < 16; ++i) {
        s.parametro(recordmappa::VTTGAS + i, VTTGAS(i));
        s.parametro(recordmappa::SlopeTGAS + i, SlopeTGAS(i));
        s.parametro(recordmappa::VOffsetTGAS + i, VOffsetTGAS(i));
    }
    s.parametro(recordmappa::P1Saturazione, P1Saturazione());
    s.parametro(recordmappa::OffsetCP1, OffsetCP1());
    s.parametro(recordmappa::AmplificazioneP1, AmplificazioneP1());
    s.parametro(recordmappa::OffsetFP1, OffsetFP1());
    s.parametro(recordmappa::OffsetCMAP, OffsetCMAP());
    s.parametro(recordmappa::AmplificazioneMAP, AmplificazioneMAP());
    s.parametro(recordmappa::OffsetFMAP, OffsetFMAP());
    s.parametro(recordmappa::OffsetCIngresso3, OffsetCIngresso3());
    s.parametro(recordmappa::AmplificazioneIngresso3, AmplificazioneIngresso3());
    s.parametro(recordmappa::OffsetFIngresso3, OffsetFIngresso3());
    for (int i = 0; i <= 20; ++i) {
        Parametro& p = ParametroIniettore(i);
        // Encoded from the current value, since the field is held in raw form and the record is
        // not.
        s.parametro(recordmappa::ParametriIniettore + i, p, CodificoCampo(p, p.Valore));
    }
    s.parametro(recordmappa::WarmUpInjector, WarmUpInjector());
    s.parametro(recordmappa::Phi, Phi(), CodificoCampo(Phi(), Phi().Valore));
    if (azzeroDiagnosi)
        for (int rec = recordmappa::PrimoDiagnosi; rec <= recordmappa::UltimoDiagnosi; ++rec)
            s.valore(rec, 0);
    // The copy follows the MAP points just saved, and only when the guided set-up is not working
    // in file mode.
    if (guidata() && !ModoFile)
        for (int i = 0; i < 17; ++i)
            s.valore(recordmappa::CopiaPuntiMAP + i, PuntiMAP()[std::size_t(i)].Valore);
    // The file is touched only if every record went into the image; one refused value stops the
    // whole save.
    if (!s.ok || !writeFileWhole(file, r.dati()))
        return errore();
    // Only now are the fields known to be on disk, so this must not move above the write.
    for (Parametro* p : s.conferma)
        p->ValoreLetto = p->Valore;
    // Outside file mode an ordinary save marks the maps as still to be saved, while one in the
    // guided set-up clears that mark.
    if (!ModoFile)
        StatoMenu.MappeDaSalvare = !guidata();
    esito.scritto = true;
    return esito;
}

} // namespace gasecu::impianto
