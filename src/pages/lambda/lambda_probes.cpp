#include "pages/lambda/lambda_probes.h"
#include "mapfiles/map_records.h"

#include "diagnostics/calibration_map.h"
#include "diagnostics/diagnosis_table.h"
#include "ident/identification.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "params/config_records.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"

#include <stdexcept>

namespace gasecu::lambda {

namespace {
Parametro& sonda(int p, int campo)
{
    if (p < 0 || p >= Sonde)
        throw std::out_of_range("lambda probe");
    return ImmagineParametri.SondaProbe[p][campo];
}

constexpr int RecordSonda(int p, int campo) { return 260 + 6 * p + campo; }
} // namespace

Parametro& AbilitazioneSonde() { return ImmagineParametri.SondeComuni[1]; }
Parametro& ComuneA() { return ImmagineParametri.SondeComuni[2]; }
Parametro& ComuneB() { return ImmagineParametri.SondeComuni[3]; }
Parametro& OpzioniSonda(int p) { return sonda(p, 0); }
Parametro& LambdaMin(int p) { return sonda(p, 1); }
Parametro& LambdaMax(int p) { return sonda(p, 2); }
Parametro& SogliaInf(int p) { return sonda(p, 3); }
Parametro& SogliaSup(int p) { return sonda(p, 4); }

bool Abilitata(int p) { return (int(AbilitazioneSonde().Valore) & BitAbilitazione(p)) != 0; }

void AbilitoSonda(int p, bool abilitata)
{
    const int v = int(AbilitazioneSonde().Valore);
    AbilitazioneSonde().Valore = abilitata ? (v | BitAbilitazione(p)) : (v & ~BitAbilitazione(p));
}

bool ControlloModificheLambda(int p, bool rvm)
{
    const Parametro& o = OpzioniSonda(p);
    const int maschera = rvm ? ~0 : ~0x04;
    if ((int(o.Valore) & maschera) != (int(o.ValoreLetto) & maschera))
        return true;
    const int bit = BitAbilitazione(p);
    if ((int(AbilitazioneSonde().Valore) & bit) != (int(AbilitazioneSonde().ValoreLetto) & bit))
        return true;
    if (ComuneA().cambiato())
        return true;
    for (Parametro* r : {&LambdaMin(p), &LambdaMax(p), &SogliaInf(p), &SogliaSup(p)})
        if (r->cambiato())
            return true;
    return false;
}

std::optional<std::pair<int, bool>> RequisitoCodice(int indice)
{
    if (indice < 0 || indice >= NumeroCodiciDiagnosi)
        return std::nullopt;
    const VoceDiagnosi& v = TabellaDiagnosi[std::size_t(indice)];
    return std::pair<int, bool>{v.VersioneMinima, v.Previsto};
}

std::optional<bool> DiagnosiImposta(int p)
{
    const VoceDiagnosi& v = TabellaDiagnosi[std::size_t(CodiceDiagnosiSonda(p))];
    if (v.Modificabile)
        return std::nullopt;
    return v.Abilitato;
}

bool LeggoParametriLambdaDaFile(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return false;
    const std::optional<QByteArray> dati = LeggoFileImmagineMappa(file);
    if (!dati)
        return false;
    const ImmagineMappaInMemoria im(*dati);
    // A file too short for the last record is refused whole, not half-read.
    if (!im.ha(RecordSonda(Sonde - 1, 4)))
        return false;
    auto carico = [&](Parametro& r, int record) {
        const double v = im.leggo(record);
        r.Valore = v;
        r.ValoreLetto = v;
    };
    carico(AbilitazioneSonde(), recordmappa::ConfigurazioneDispositivi);
    carico(ComuneA(), recordmappa::ConfigurazioneSensori);
    carico(ComuneB(), recordmappa::TipoSegnaleGiri);
    for (int p = 0; p < Sonde; ++p)
        for (int c = 0; c < 5; ++c)
            carico(sonda(p, c), RecordSonda(p, c));
    return true;
}

bool SalvoParametriLambdaSuFile(const std::filesystem::path& file, bool correggiSonda0, bool correggiSonda1,
                                QString* errore)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;
    std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, errore);
    if (!dati)
        return false;
    ImmagineMappaInMemoria im(*dati);
    auto scrivo = [&](const Parametro& r, int record) {
        const std::optional<double> salvato = im.valore(record);
        const std::optional<double> letto = ModoFile ? std::optional(r.ValoreLetto) : std::nullopt;
        if (!salvato
            || !im.scrivo(record, RecordConfigurazione::daSalvare(PaginaConfigurazione::Lambda, record, salvato,
                                                                  r.Valore, letto))) {
            if (errore)
                *errore = QStringLiteral("record %1").arg(record);
            return false;
        }
        return true;
    };
    if (!scrivo(AbilitazioneSonde(), recordmappa::ConfigurazioneDispositivi))
        return false;
    for (int p = 0; p < Sonde; ++p) {
        for (int c = 0; c < 5; ++c)
            if (!scrivo(sonda(p, c), RecordSonda(p, c)))
                return false;
        if ((p == 0 && correggiSonda0) || (p == 1 && correggiSonda1))
            CorreggoBitDiagnosiRec481(im, p, ModoFile, IdentificazioneCentralina.VersioneSoftware);
    }
    if (!writeFileWhole(file, im.dati(), errore))
        return false;
    // The file keeps bit 6 as it was; the next write to the ECU sends it cleared.
    Parametro& abil = AbilitazioneSonde();
    abil.Valore = double(int(abil.Valore) & ~0x40);
    abil.ValoreLetto = abil.Valore;
    for (int p = 0; p < Sonde; ++p)
        for (int c = 0; c < 5; ++c)
            sonda(p, c).ValoreLetto = sonda(p, c).Valore;
    if (!ModoFile)
        StatoMenu.MappeDaSalvare = !StatoProceduraGuidata.ProceduraGuidata;
    return true;
}

} // namespace gasecu::lambda
