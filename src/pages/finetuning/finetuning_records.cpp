/*
 * Moves the fine-tuning model between the map image file and the shared parameter blocks. Loading
 * reads every listed record before it touches a parameter, so a failed load leaves the model as it
 * was. Saving encodes the edited values into a copy of the image in memory and writes the file
 * only once all records are in. The gain and the offset each span two 16-bit words, which are
 * joined on load and split again on save. Loading does not recompute QDMinGas or QDMinBase, which
 * CalcoloPuntoMinimo derives from the model.
 */
#include "pages/finetuning/finetuning_records.h"
#include "mapfiles/map_records.h"

#include "live/acquisition_blocks.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "pages/finetuning/gas_model.h"
#include "params/carburation_model.h"
#include "params/codec.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"
#include "shell/editions.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"

#include <cmath>
#include <cstdint>
#include <map>

namespace gasecu {

namespace {

// Every record the loader later takes from its map must be listed here: indexing the map with a
// missing key would quietly yield 0 instead of an error.
const int RecordLetti[] = {recordmappa::GuadagnoAlto,     recordmappa::GuadagnoBasso,  recordmappa::OffsetAlto,
                           recordmappa::OffsetBasso,      recordmappa::TONMinGas,      recordmappa::CilindrataMotore,
                           recordmappa::NumeroCilindri,   recordmappa::ConfigurazioneDispositivi, recordmappa::ConfigurazioneSensori,
                           recordmappa::ConfigurazioneImpianto,   recordaff::SogliaAcqua,    recordaff::SogliaAccensione,
                           recordaff::SogliaDeltaPressione, recordaff::SogliaGas,  recordmappa::ParolaDebimetro,
                           recordmappa::TOnMinCutOff,        recordaff::MassimoGrafico};

// A record's whole number as the 16-bit word it holds.
std::int16_t Parola(double x) { return std::int16_t(std::uint16_t(std::int64_t(x) & 0xFFFF)); }
// Both halves pass through Parola, which keeps the low 16 bits and reads them as signed: a record
// holding 65436 becomes -100.
carburazione::Parole Parole(double alta, double bassa) { return {Parola(alta), Parola(bassa)}; }

} // namespace

// The value returned is the chart maximum, not a success flag, so callers test whether the
// optional is filled.
std::optional<double> CaricoModiLightDaFile(const std::filesystem::path& file, bool aggiornoLetti, QString* errore)
{
    const std::optional<ImmagineMappaInMemoria> im = ImmagineMappaInMemoria::apro(file, errore);
    if (!im)
        return std::nullopt;
    // Values are gathered here first; the parameters change only after the loop has found every
    // record.
    std::map<int, double> v;
    for (int r : RecordLetti) {
        const std::optional<double> x = im->valore(r);
        if (!x) {
            if (errore)
                *errore = QStringLiteral("record %1 missing").arg(r);
            return std::nullopt;
        }
        v[r] = *x;
    }
    using namespace campod0;
    // Sets the current value alone and returns the parameter, so that a caller can also set its
    // as-read value.
    auto corrente = [](int campo, double x) -> Parametro& {
        Parametro& p = CampoD0(campo);
        p.Valore = x;
        return p;
    };
    const double tick = NomiFileEdizione.DurataTick;
    corrente(M, carburazione::GuadagnoDaParole(Parole(v[recordmappa::GuadagnoAlto], v[recordmappa::GuadagnoBasso]), tick));
    corrente(Q, carburazione::OffsetDaParole(Parole(v[recordmappa::OffsetAlto], v[recordmappa::OffsetBasso])));
    corrente(TONMinGas, v[recordmappa::TONMinGas]);
    // The copies follow on every load, whereas the as-read values of these three fields wait for
    // aggiornoLetti.
    for (int f : {M, Q, TONMinGas})
        CampoD0(f).ValoreCopia = CampoD0(f).Valore;
    corrente(Valore4, v[recordmappa::CilindrataMotore]);
    corrente(NumeroCilindri, v[recordmappa::NumeroCilindri]);
    corrente(ParolaOpzioni1, v[recordmappa::ConfigurazioneDispositivi]);
    corrente(ParolaOpzioni2, v[recordmappa::ConfigurazioneSensori]);
    corrente(ParolaOpzioni3, v[recordmappa::ConfigurazioneImpianto]);
    SoglieGas.SogliaTemperaturaAcqua.Valore = v[recordaff::SogliaAcqua];
    SoglieGas.SogliaTempoAccensione.Valore = v[recordaff::SogliaAccensione];
    SoglieGas.SogliaDeltaPressione.Valore = v[recordaff::SogliaDeltaPressione];
    SoglieGas.SogliaTemperaturaGas.Valore = v[recordaff::SogliaGas];
    Parametro& po4 = corrente(ParolaOpzioni4, v[recordmappa::ParolaDebimetro]);
    // The as-read value of this word, like that of the threshold below, follows the file whatever
    // aggiornoLetti says.
    po4.ValoreLetto = po4.Valore;
    Parametro& soglia = CampoD0(SogliaTON);
    // the ms value keeps the decimals it is shown with
    soglia.Valore = params::ArrotondoFormato(DecodificoCampo(soglia, v[recordmappa::TOnMinCutOff]), soglia.Formato);
    soglia.ValoreLetto = soglia.ValoreCopia = soglia.Valore;
    if (aggiornoLetti) {
        for (int f : {M, Q, TONMinGas, NumeroCilindri, ParolaOpzioni2, ParolaOpzioni3})
            CampoD0(f).ValoreLetto = CampoD0(f).Valore;
        for (Parametro* p : {&SoglieGas.SogliaTemperaturaAcqua, &SoglieGas.SogliaTempoAccensione,
                             &SoglieGas.SogliaDeltaPressione, &SoglieGas.SogliaTemperaturaGas})
            p->ValoreLetto = p->Valore;
        // CorreggoGuadagno applies its percentage to the gain as read. A gain of 1.2 corrected by
        // 10% is 1.32; once 1.32 is the value as read, a correction left at 10 would be applied
        // again and give 1.452.
        CorrezioneQD = 0;
        CorrezioneM = 0;
    }
    return v[recordaff::MassimoGrafico];
}

EsitoSalvataggioAff SalvoParametriModiLightSuFile(const std::filesystem::path& file, QString* errore)
{
    // The error_code form does not throw; a path that cannot be examined also counts as a missing
    // file, and errore stays untouched.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return EsitoSalvataggioAff::FileMancante;
    std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, errore);
    if (!dati)
        return EsitoSalvataggioAff::Errore;
    ImmagineMappaInMemoria im(*dati);
    using namespace campod0;
    const carburazione::Parole m = carburazione::ParoleGuadagno(CampoD0(M).Valore, NomiFileEdizione.DurataTick);
    const carburazione::Parole q = carburazione::ParoleOffset(CampoD0(Q).Valore);
    // The threshold is held in ms and goes back through its own encoding, the reverse of the
    // decoding done on load.
    const std::pair<int, double> scritti[] = {
        {recordmappa::GuadagnoBasso, m.bassa},
        {recordmappa::GuadagnoAlto, m.alta},
        {recordmappa::OffsetBasso, q.bassa},
        {recordmappa::OffsetAlto, q.alta},
        {recordmappa::TONMinGas, CampoD0(TONMinGas).Valore},
        {recordmappa::TOnMinCutOff, params::Codifico(CampoD0(SogliaTON).Codifica, CampoD0(SogliaTON).Valore)},
    };
    // A refused record ends the save while the changes exist only in memory, so the file on disk
    // keeps its old content.
    for (const auto& [r, x] : scritti)
        if (!im.scrivo(r, x)) {
            if (errore)
                *errore = QStringLiteral("record %1 cannot be written").arg(r);
            return EsitoSalvataggioAff::Errore;
        }
    if (!writeFileWhole(file, im.dati(), errore))
        return EsitoSalvataggioAff::Errore;
    // In file mode the saved values become the reference, so ControlloCambiamentiModello finds no
    // change afterwards. Otherwise the as-read values stay, and the unsaved-map flag is set, or
    // cleared while the guided procedure runs.
    if (ModoFile) {
        for (int f : {M, Q, TONMinGas, SogliaTON})
            CampoD0(f).ValoreLetto = CampoD0(f).Valore;
    } else {
        StatoMenu.MappeDaSalvare = !StatoProceduraGuidata.ProceduraGuidata;
    }
    return EsitoSalvataggioAff::Salvato;
}

} // namespace gasecu
