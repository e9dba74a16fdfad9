#include "pages/installation/installation_map.h"

#include "mapfiles/map_image.h"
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
bool inAvanti() { return !ModoFile && guidata() && StatoProceduraGuidata.AvantiGuidato; }
int recordAcqua() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::SensoreAcquaRecord316) ? 316 : 209; }

void carico(Parametro& p, double v) { p.Valore = p.ValoreLetto = v; }

// Writes collected in memory; the values as read follow once the file is written.
struct Scrittura {
    ImmagineMappaInMemoria& r;
    std::vector<Parametro*> conferma;
    bool ok = true;
    void valore(int record, double v) { ok = r.scrivo(record, v) && ok; }
    void parametro(int record, Parametro& p, double v)
    {
        valore(record, v);
        conferma.push_back(&p);
    }
    void parametro(int record, Parametro& p) { parametro(record, p, p.Valore); }
    void configurazione(int record, Parametro& p)
    {
        // The page loads its copy from the image when it opens.
        const double v = RecordConfigurazione::daSalvare(PaginaConfigurazione::Impianto, record, r.numero(record),
                                                         p.Valore, p.ValoreLetto);
        parametro(record, p, v);
    }
};

} // namespace

bool LeggoParametriImpiantoDaFile(const std::filesystem::path& file)
{
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file);
    if (!dati)
        return false;
    const ImmagineMappaInMemoria r(*dati);
    for (std::size_t i = 0; i < 17; ++i) {
        carico(PuntiGiri()[i], r.numero(3124 + int(i)).value_or(0));
        carico(PuntiMAP()[i], r.numero(3141 + int(i)).value_or(0));
    }
    CalcoloPuntiMedi(PuntiGiri(), LimitiGiri(), true, false);
    CalcoloPuntiMedi(PuntiMAP(), LimitiMAP(), true, false);

    carico(ConfigurazioneImpianto(), r.leggo(161));
    const double giri = r.leggo(162);
    carico(TipoSegnaleGiri(), giri < 0 || giri > 2 ? 0 : giri);
    const long long disp = Intero(r.leggo(163));
    ConfigurazioneDispositivi().ValoreLetto = double(disp);
    ConfigurazioneDispositivi().Valore = double(disp & ~(inAvanti() ? 0x4CLL : 0x40LL));
    carico(ConfigurazioneSensori(), r.leggo(164));
    carico(TipoCommutatore(), r.leggo(165));
    carico(CilindrataMotore(), r.leggo(166));
    carico(NumeroCilindri(), r.leggo(167));
    carico(TipoComunicazioneOBD(), r.leggo(3075));
    carico(SensoreP1TGAS(), r.leggo(169));
    carico(ConfigurazioneFonicaBobine(), r.leggo(170));
    carico(ConfigurazioneBobine(), r.leggo(171));
    carico(IndiceSensoreAcqua(), r.leggo(recordAcqua()));
    for (int i = 0; i < 16; ++i) {
        carico(VTAcqua(i), r.leggo(65 + i));
        carico(SlopeAcqua(i), r.leggo(81 + i));
        carico(VOffsetAcqua(i), r.leggo(97 + i));
    }
    carico(DatoCalTPS0(), r.leggo(311) / 1000);
    const long long deb = Intero(r.leggo(317));
    BitDebimetro() = int(deb & 0x3F);
    const long long tipoDeb = (deb >> 6) & 3;
    carico(TipoDebimetro(), tipoDeb == 3 ? 0 : double(tipoDeb));
    carico(AbilitazioneStartStop(), Bit(r.leggo(309), 1));
    for (int i = 0; i < 16; ++i) {
        carico(VTTGAS(i), r.leggo(17 + i));
        carico(SlopeTGAS(i), r.leggo(33 + i));
        carico(VOffsetTGAS(i), r.leggo(49 + i));
    }
    carico(P1Saturazione(), r.leggo(251));
    carico(OffsetCP1(), r.leggo(113));
    carico(AmplificazioneP1(), r.leggo(114));
    carico(OffsetFP1(), r.leggo(115));
    // The curve and the P1 data read stay as read: only the guided set-up
    // takes the sensor's data from the database here.
    if (guidata())
        ApplicoSensoreP1TGAS();

    carico(OffsetCMAP(), r.leggo(119));
    carico(AmplificazioneMAP(), r.leggo(120));
    carico(OffsetFMAP(), r.leggo(121));
    carico(OffsetCIngresso3(), r.leggo(140));
    carico(AmplificazioneIngresso3(), r.leggo(141));
    carico(OffsetFIngresso3(), r.leggo(142));
    // Phi is held in ECU ticks like the injector times beside it.
    for (int i = 0; i <= 20; ++i) {
        Parametro& p = ParametroIniettore(i);
        carico(p, LeggoGrezzoCampo(p, r.leggo(230 + i)));
    }
    carico(WarmUpInjector(), ArrotondoFormato(r.leggo(229), WarmUpInjector().Formato));
    PresenzaPhi() = true;
    carico(Phi(), LeggoGrezzoCampo(Phi(), r.leggo(308)));

    carico(CopiaConfigurazioneImpianto(), ConfigurazioneImpianto().Valore);
    carico(CopiaConfigurazioneDispositivi(), ConfigurazioneDispositivi().Valore);
    carico(CopiaConfigurazioneSensori(), ConfigurazioneSensori().Valore);

    carico(CoefficienteC1(), r.leggo(304) / 1024);
    carico(CoefficienteC2(), r.leggo(305) / 1024);
    carico(MAPMassimaTPS(), r.leggo(192));
    carico(TONMassimoTPS(), DecodificoCampo(TONMassimoTPS(), r.leggo(193)));
    for (std::size_t i = 0; i < 16; ++i) {
        const std::optional<double> v = r.numero(417 + int(i));
        carico(CorrezioniOL()[i], v ? Arrotondo(*v * 100 / 1024) : -1);
    }
    const long long ol = Intero(r.leggo(190)) & 0xFF;
    ParolaOL().Valore = double(ol & ~8LL);
    carico(AbilitaStrategiaOL(), double(ol & 1));
    carico(AbilitaTempAria(), double((ol >> 1) & 1));
    carico(ValoreOL(), Arrotondo(r.leggo(191) * 100 / 1024));
    return true;
}

bool RicalcoloValoriDerivati(ImmagineMappaInMemoria& r, bool ricalcolo)
{
    bool ok = true;
    // The gas map's injection offset, a 32-bit number in 1/1024, limited to a word.
    const auto alta = std::int64_t(r.leggo(283)), bassa = std::int64_t(r.leggo(284));
    std::int64_t x = std::int64_t(std::int32_t(std::uint32_t(alta * 65536) | std::uint32_t(std::int32_t(bassa))));
    x = std::clamp<std::int64_t>(x, -32768, 32767);
    double c2 = double(x) / 1024;
    if (const auto d = LeggoDefaultCarburante(Bit(ConfigurazioneImpianto().Valore, 1) == 1)) {
        // Limited like the map's offset: C2 travels in a signed word of 1024ths,
        // where a larger default would wrap round to another sign.
        if (d->c2)
            c2 = std::clamp(*d->c2, -32768.0 / 1024, 32767.0 / 1024);
        for (std::size_t i = 0; i < 16; ++i)
            if (d->correzioni[i]) {
                CorrezioniOL()[i].Valore = *d->correzioni[i];
                ok = r.scrivo(417 + int(i), *d->correzioni[i] * 1024 / 100) && ok;
            }
    }
    if (ricalcolo) {
        ok = r.scrivo(190, double((Intero(r.leggo(190)) & 0xFF) & ~9LL)) && ok;
        AbilitaStrategiaOL().Valore = 0;
        CaricoGiriPredefiniti();
    }
    CoefficienteC2().Valore = c2;
    ok = r.scrivo(305, c2 * 1024) && ok;
    // No cylinders, no displacement per cylinder: C1 stays as it is.
    if (NumeroCilindri().Valore != 0) {
        const double c1 = 1e-5 * DatoCalTPS0().Valore * CilindrataMotore().Valore / NumeroCilindri().Valore - c2 / 950;
        CoefficienteC1().Valore = c1;
        ok = r.scrivo(304, c1 * 1024) && ok;
    }
    return ok;
}

bool ScrivoRecord313(ImmagineMappaInMemoria& r)
{
    const Parametro& c = ConfigurazioneImpianto();
    if (r.leggo(313) == 0 || guidata() || Bit(c.Valore, 0) != Bit(c.ValoreLetto, 0))
        return r.scrivo(313, Bit(c.Valore, 0) ? 100 : 67);
    return true;
}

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
    if (!std::filesystem::exists(file, ec))
        return esito;
    const auto errore = [&] {
        esito.ok = false;
        esito.messaggio = LeggoTestoLingua(QStringLiteral("T_Impianto"), QStringLiteral("ERRORE_SALVATAGGIO"));
        return esito;
    };
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file);
    if (!dati || dati->size() < qsizetype(RecordImmagineCompleta) * LunghezzaRecordMappa)
        return errore();
    ImmagineMappaInMemoria r(*dati);
    Scrittura s{r, {}};
    if (ricalcolo || guidata())
        s.ok = RicalcoloValoriDerivati(r, ricalcolo) && s.ok;

    PuntiDaLimiti(PuntiGiri(), LimitiGiri());
    PuntiDaLimiti(PuntiMAP(), LimitiMAP());
    for (std::size_t i = 0; i < 17; ++i) {
        s.parametro(3124 + int(i), PuntiGiri()[i]);
        s.parametro(3141 + int(i), PuntiMAP()[i]);
    }
    for (std::size_t i = 0; i < 16; ++i) {
        s.conferma.push_back(&LimitiGiri()[i]);
        s.conferma.push_back(&LimitiMAP()[i]);
    }
    s.ok = ScrivoRecord313(r) && s.ok;
    s.configurazione(161, ConfigurazioneImpianto());
    if (guidata())
        s.parametro(162, TipoSegnaleGiri());
    s.configurazione(163, ConfigurazioneDispositivi());
    s.configurazione(164, ConfigurazioneSensori());
    s.parametro(165, TipoCommutatore(), double(Intero(TipoCommutatore().Valore) & 0xFE));
    s.parametro(166, CilindrataMotore());
    s.parametro(167, NumeroCilindri());
    s.parametro(3075, TipoComunicazioneOBD());
    if (PresenzaDebimetro()) {
        s.valore(317, double(Intero(TipoDebimetro().Valore * 64) | BitDebimetro()));
        const long long ss = Intero(r.leggo(309));
        s.valore(309, double(AbilitazioneStartStop().Valore != 0 ? (ss | 2) : (ss & 0xFD)));
    }
    s.conferma.push_back(&TipoDebimetro());
    s.conferma.push_back(&AbilitazioneStartStop());
    s.parametro(169, SensoreP1TGAS());
    s.parametro(170, ConfigurazioneFonicaBobine());
    s.parametro(171, ConfigurazioneBobine());
    if (TipoConSensoreAcquaInMappa()) {
        s.parametro(recordAcqua(), IndiceSensoreAcqua());
        for (int i = 0; i < 16; ++i) {
            s.parametro(65 + i, VTAcqua(i));
            s.parametro(81 + i, SlopeAcqua(i));
            s.parametro(97 + i, VOffsetAcqua(i));
        }
    }
    for (int i = 0; i < 16; ++i) {
        s.parametro(17 + i, VTTGAS(i));
        s.parametro(33 + i, SlopeTGAS(i));
        s.parametro(49 + i, VOffsetTGAS(i));
    }
    s.parametro(251, P1Saturazione());
    s.parametro(113, OffsetCP1());
    s.parametro(114, AmplificazioneP1());
    s.parametro(115, OffsetFP1());
    s.parametro(119, OffsetCMAP());
    s.parametro(120, AmplificazioneMAP());
    s.parametro(121, OffsetFMAP());
    s.parametro(140, OffsetCIngresso3());
    s.parametro(141, AmplificazioneIngresso3());
    s.parametro(142, OffsetFIngresso3());
    for (int i = 0; i <= 20; ++i) {
        Parametro& p = ParametroIniettore(i);
        s.parametro(230 + i, p, CodificoCampo(p, p.Valore));
    }
    s.parametro(229, WarmUpInjector());
    s.parametro(308, Phi(), CodificoCampo(Phi(), Phi().Valore));
    if (azzeroDiagnosi)
        for (int rec = 481; rec <= 483; ++rec)
            s.valore(rec, 0);
    if (guidata() && !ModoFile)
        for (int i = 0; i < 17; ++i)
            s.valore(1010 + i, PuntiMAP()[std::size_t(i)].Valore);
    if (!s.ok || !writeFileWhole(file, r.dati()))
        return errore();
    for (Parametro* p : s.conferma)
        p->ValoreLetto = p->Valore;
    if (!ModoFile)
        StatoMenu.MappeDaSalvare = !guidata();
    esito.scritto = true;
    return esito;
}

} // namespace gasecu::impianto
