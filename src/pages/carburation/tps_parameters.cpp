/*
 * Carries the carburation parameters from a map image file into memory and back, and reports
 * whether they have been changed. Loading decodes the records and sets each parameter's current
 * value and its value as read together. Saving encodes the current values into a copy of the image
 * in memory, writes the file whole, and only then takes the saved values as the new values as
 * read. Both directions use the edition's tick length to convert the gain to and from its two
 * words.
 */
#include "pages/carburation/tps_parameters.h"

#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "mapfiles/map_records.h"
#include "obd/obd_settings.h"
#include "obd/obd_state.h"
#include "pages/carburation/automapping_step.h"
#include "params/carburation_model.h"
#include "params/codec.h"
#include "params/ports.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"

#include <QDebug>

#include <algorithm>
#include <optional>

namespace gasecu::tps {

namespace {


// A field's map record by its codec.
double inRecord(const Parametro& p) { return params::Codifico(p.Codifica, p.Valore); }

// Setting both values together means a freshly loaded parameter shows no difference between
// current and as read.
void carico(Parametro& p, double v)
{
    p.Valore = v;
    p.ValoreLetto = v;
}

// A missing file gives nullopt silently, an unreadable one also logs a warning. The image returned
// is a copy in memory: changes to it reach the disk only through writeFileWhole.
std::optional<ImmagineMappaInMemoria> apro(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return std::nullopt;
    QString errore;
    auto dati = LeggoFileImmagineMappa(file, &errore);
    if (!dati) {
        qWarning().noquote() << "map image:" << errore;
        return std::nullopt;
    }
    return ImmagineMappaInMemoria(*dati);
}

} // namespace

QString TestoValore(double x, const QString& formato)
{
    // The temporary QByteArray lives until the whole call ends, so the pointer from constData()
    // stays valid for FormattoNumero.
    return FormattoNumero(x, (formato.isEmpty() ? QByteArray("#0") : formato.toLatin1()).constData(),
                          QLatin1Char(SeparatoreDecimale));
}

// Truncated, then held to 0..8, the size of the page's cylinder arrays: 12 gives 8.
int Cilindri() { return std::clamp(int(NumeroCilindri().Valore), 0, 8); }

// -20 needs bit 2 set and bit 4 clear: 3 gives -20, while 6 and 0 give 0.
double CorrezioneInizialeDaConfig(int config161) { return (!(config161 & 4) && (config161 & 2)) ? -20 : 0; }

bool LeggoParametriTPSDaFile(const std::filesystem::path& file)
{
    const auto im = apro(file);
    // Checked before the first carico, so a false return leaves the parameters as they were.
    if (!im || !im->ha(recordmappa::TipoComunicazioneOBD))
        return false;
    using namespace carburazione;
    // Clamped before the narrowing cast, so 40000 becomes 32767 instead of wrapping to a negative
    // word.
    auto parola = [&](int r) { return std::int16_t(std::clamp(im->leggo(r), -32768.0, 32767.0)); };
    const double tick = NomiFileEdizione.DurataTick;
    const int c161 = int(im->leggo(recordmappa::ConfigurazioneImpianto));
    carico(Config161(), c161);
    StatoCarburazione.CorrezioneInizialeAutomappatura = CorrezioneInizialeDaConfig(c161);
    carico(C1(), DecodificoCampo(C1(), im->leggo(recordmappa::CoefficienteC1)));
    carico(C2(), DecodificoCampo(C2(), im->leggo(recordmappa::CoefficienteC2)));
    carico(MAPMax(), im->leggo(recordmappa::MAPMassimaTPS));
    carico(TONMax(), DecodificoCampo(TONMax(), im->leggo(recordmappa::TONMassimoTPS)));
    carico(M(), GuadagnoDaParole({parola(recordmappa::GuadagnoAlto), parola(recordmappa::GuadagnoBasso)}, tick));
    carico(Q(), OffsetDaParole({parola(recordmappa::OffsetAlto), parola(recordmappa::OffsetBasso)}));
    carico(Config163(), im->leggo(recordmappa::ConfigurazioneDispositivi));
    carico(Config164(), im->leggo(recordmappa::ConfigurazioneSensori));
    carico(TOnMinGas(), im->leggo(recordmappa::TONMinGas));
    carico(Parametro166(), im->leggo(recordmappa::CilindrataMotore));
    carico(NumeroCilindri(), im->leggo(recordmappa::NumeroCilindri));
    carico(Kd(), DecodificoCampo(Kd(), im->leggo(recordmappa::DatoCalTPS0)));
    carico(Tb0(), DecodificoCampo(Tb0(), im->leggo(recordmappa::Tb0)));
    carico(MAP0(), im->leggo(recordmappa::MAP0));
    carico(Config317(), std::clamp(im->leggo(recordmappa::ParolaDebimetro), 0.0, 255.0));
    carico(TOnMinCutOff(), params::ArrotondoFormato(DecodificoCampo(TOnMinCutOff(), im->leggo(recordmappa::TOnMinCutOff)),
                                                    TOnMinCutOff().Formato));
    // Bit 8 is dropped on loading: 11 is held as 3.
    carico(ModoC0(1), double(int(im->leggo(recordmappa::ParolaOL)) & ~8));
    const int tipo = int(std::clamp(im->leggo(recordmappa::TipoComunicazioneOBD), -32768.0, 32767.0));
    carico(TipoComOBD, TipoComNormalizzato(tipo));
    // Keeps the low byte as it stood before normalization: 300 gives 44.
    TipoComOBDGrezzo = std::uint8_t(tipo & 0xFF);
    return true;
}

bool SalvoParametriTPSSuFile(const std::filesystem::path& file)
{
    std::error_code ec;
    // No file counts as success, but nothing is written and the values as read stay unchanged.
    if (!std::filesystem::exists(file, ec))
        return true;
    auto im = apro(file);
    if (!im)
        return false;
    using namespace carburazione;
    const double tick = NomiFileEdizione.DurataTick;
    const bool guidata = StatoProceduraGuidata.ProceduraGuidata;
    // Every record first into the copy in memory: one that cannot be written
    // leaves both the file and the values as read as they were.
    std::vector<Parametro*> salvati{&C1(), &C2(), &MAPMax(), &TONMax(), &M(), &Q(), &TOnMinGas(), &TOnMinCutOff()};
    const Parole m = ParoleGuadagno(M().Valore, tick);
    const Parole q = ParoleOffset(Q().Valore);
    // The chain stops at the first record refused; the half-changed copy is then discarded.
    bool ok = im->scrivo(recordmappa::CoefficienteC1, inRecord(C1())) && im->scrivo(recordmappa::CoefficienteC2, inRecord(C2()))
           && im->scrivo(recordmappa::MAPMassimaTPS, MAPMax().Valore) && im->scrivo(recordmappa::TONMassimoTPS, inRecord(TONMax()))
           && im->scrivo(recordmappa::GuadagnoBasso, m.bassa) && im->scrivo(recordmappa::GuadagnoAlto, m.alta)
           && im->scrivo(recordmappa::OffsetBasso, q.bassa) && im->scrivo(recordmappa::OffsetAlto, q.alta)
           && im->scrivo(recordmappa::TONMinGas, TOnMinGas().Valore) && im->scrivo(recordmappa::TOnMinCutOff, inRecord(TOnMinCutOff()));
    if (ok && FlagEdizione.RVM) {
        ok = im->scrivo(recordmappa::DatoCalTPS0, inRecord(Kd())) && im->scrivo(recordmappa::Tb0, inRecord(Tb0()))
          && im->scrivo(recordmappa::MAP0, MAP0().Valore);
        salvati.insert(salvati.end(), {&Kd(), &Tb0(), &MAP0()});
    }
    double modo = 0;
    if (ok && guidata) {
        // Only bit 2 comes from the current value, the rest from the value as read, with bit 8
        // cleared: read 13 and current 2 give 5 | 2 = 7.
        modo = double((int(ModoC0(1).ValoreLetto) & ~8 & ~2) | (int(ModoC0(1).Valore) & 2));
        ok = im->scrivo(recordmappa::ParolaOL, modo);
        if (ok && ElencoPIDInUso.Numero != -1) {
            ok = im->scrivo(recordmappa::NumeroPIDOBD, ElencoPIDInUso.usati());
            for (int i = 0; ok && i < VociElencoPID; ++i)
                ok = im->scrivo(recordmappa::PIDOBD + i, ElencoPIDInUso.PID[std::size_t(i)]);
        }
    }
    QString errore;
    // When ok is false the write is skipped and errore stays empty, hence the separate message
    // below.
    if (!ok || !writeFileWhole(file, im->dati(), &errore)) {
        qWarning().noquote() << "map image:" << (ok ? errore : QStringLiteral("value out of range"));
        return false;
    }
    for (Parametro* p : salvati)
        p->ValoreLetto = p->Valore;
    // Kept out of salvati because the value stored is the merged modo, so both fields must take
    // it.
    if (guidata) {
        ModoC0(1).Valore = modo;
        ModoC0(1).ValoreLetto = modo;
    }
    if (!ModoFile)
        StatoMenu.MappeDaSalvare = !guidata;
    return true;
}

bool VerificoVariazioniTPS()
{
    bool cambiato = false;
    for (Parametro* p : {&C1(), &C2(), &MAPMax(), &TONMax(), &M(), &Q(), &TOnMinGas(), &TOnMinCutOff()})
        cambiato = cambiato || p->cambiato();
    if (FlagEdizione.RVM)
        cambiato = cambiato || Kd().cambiato() || Tb0().cambiato();
    return cambiato;
}

} // namespace gasecu::tps
