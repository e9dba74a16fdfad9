/*
 * Describes each ECU family in one constant table and answers questions about it by type name.
 * Lookups go through FamigliaDi, which finds the entry; HaCapacita then tests a capability bit in
 * it and SensoriDi hands out its sensor columns. Code that asks for a capability instead of
 * comparing type names needs no change when a family is added here. An unknown type is no error:
 * it has no entry, no capabilities and no sensors.
 */
#include "ident/capabilities.h"

#include "ident/configuration.h"

#include <initializer_list>

namespace gasecu {

namespace {

using C = CapacitaFamiglia;
// Con shifts a 64-bit one by the capability's value, and a shift by 64 or more would be undefined.
static_assert(int(C::Numero) <= 64, "one bit per capability");

// Folds a list of capabilities into a mask, one bit at the position of each value: values 0 and 3
// give 1 | 8 = 9. Order and repeats in the list make no difference. Being constexpr, it lets the
// whole table be built at compile time.
constexpr std::uint64_t Con(std::initializer_list<CapacitaFamiglia> l)
{
    std::uint64_t m = 0;
    for (CapacitaFamiglia c : l)
        m |= std::uint64_t(1) << static_cast<int>(c);
    return m;
}

using A = AccettazioneFamiglia;
// Shared by the QK families and C31MY10, so a change here moves the positions for all of them;
// C31MY07 has its own list.
constexpr std::array<int, 6> PosizioniQK{551, 552, 1272, 513, 532, 512};

// One entry per family; a field not named keeps its default, so the entry shows only what the
// family has. The named fields must stay in the order in which the struct declares them, or the
// table does not compile. Each tipo should appear once, because the lookup stops at the first
// match. HLK has capabilities but not Riconosciuta, so having an entry and being Riconosciuta are
// separate questions.
constexpr FamigliaCentralina Famiglie[] = {
    {.tipo = "F&G",
     .capacita = Con({C::Riconosciuta, C::SensoreAcquaRecord316, C::Anticipi, C::SensoriAcquaDaDatabase,
                      C::SensoreAcquaInMappa, C::DueCarburanti}),
     .accettazione = A::TranneKitHLK, .prodotto = "Corvane Fit&Go", .sensori = {"QKD", "P1"},
     .kernel = "KER-QKD", .colonnaPrevisto = "Previsto"},
    {.tipo = "DJX",
     .capacita = Con({C::Riconosciuta, C::TaraturaSoloRVM, C::CanaliInDecimi, C::PressioneBenzinaStimata,
                      C::IniettoriVSR, C::TONMinimoRidotto, C::PressioneInDecimi, C::PuntiPressioneAGiri}),
     .accettazione = A::TranneKitHLK, .prodotto = "Corvane DJX", .estensioneCopia = ".MJX",
     .estensioneMappa = ".FJX", .sensori = {"DJX", "P1"}, .kernel = "KER-DJX", .colonnaPrevisto = "PrevistoDJX"},
    {.tipo = "C31MY07",
     .capacita = Con({C::Riconosciuta, C::Sessione85, C::IniettoriC31MY07, C::MinimoConOpzione,
                      C::TestoImpiantoProprio, C::TreSensoriMAP, C::ChiaveMY07, C::IniettoriAutomappaturaMY07,
                      C::ContestoMY07, C::SoloGPL}),
     .accettazione = A::TranneKitHLK, .prodotto = "Corvane 31 MY07",
     .posizioniMappa = {2412, 3712, 3807, 2112, 2135, 2104}, .estensioneCopia = ".M3K", .estensioneMappa = ".F3K",
     .sensori = {"C31MY07", "P1"}, .kernel = "KERMY07", .colonnaPrevisto = "PrevistoMY07"},
    {.tipo = "QKS",
     .capacita = Con({C::Riconosciuta, C::ParoleBobine, C::CopiaSerbatoio, C::Anticipi, C::SensoriAcquaDaDatabase,
                      C::SensoreAcquaInMappa, C::DueCarburanti, C::InformazioniFF, C::BobineInImpianto,
                      C::SensoriMAPTap, C::AcquaPerTipoProdotto}),
     .accettazione = A::Sempre, .prodotto = "Corvane Fit&Go", .posizioniMappa = PosizioniQK,
     .sensori = {"QKD", "P1_TAP"}, .kernel = "KER-QKS", .colonnaPrevisto = "Previsto"},
    {.tipo = "QKA",
     .capacita = Con({C::Riconosciuta, C::ParoleBobine, C::CopiaSerbatoio, C::Anticipi, C::SoftwareVariatore,
                      C::ConfigurazioneFonica, C::SensoriAcquaDaDatabase, C::SensoreAcquaInMappa, C::DueCarburanti,
                      C::InformazioniFF, C::FonicaInImpianto, C::SensoriMAPTap, C::AcquaPerTipoProdotto,
                      C::AttesaDopoIdentificazione}),
     .accettazione = A::Sempre, .prodotto = "Corvane Fit&Go", .posizioniMappa = PosizioniQK,
     .sensori = {"QKD", "P1_TAP"}, .kernel = "KER-QKA", .colonnaPrevisto = "Previsto"},
    {.tipo = "QKN",
     .capacita = Con({C::Riconosciuta, C::ParoleBobine, C::CopiaSerbatoio, C::Anticipi, C::SensoriAcquaDaDatabase,
                      C::SensoreAcquaInMappa, C::DueCarburanti, C::InformazioniFF, C::SensoriMAPTap,
                      C::AcquaPerTipoProdotto}),
     .accettazione = A::Sempre, .prodotto = "Corvane Fit&Go", .posizioniMappa = PosizioniQK,
     .sensori = {"QKD", "P1_TAP"}, .kernel = "KER-QKN", .colonnaPrevisto = "Previsto"},
    {.tipo = "C31MY10",
     .capacita = Con({C::Riconosciuta, C::ParoleBobine, C::CopiaSerbatoio, C::SensoreAcquaGuidato,
                      C::SensoreAcquaInMappa, C::DueCarburanti, C::InformazioniFF, C::MinimoConOpzione,
                      C::TreSensoriMAP, C::ListaAcquaPropria, C::SensoriMAPTap}),
     .accettazione = A::Sempre, .prodotto = "Corvane Fit&Go", .posizioniMappa = PosizioniQK,
     .sensori = {"C31MY07", "P1_TAP"}, .kernel = "KER-Y10", .colonnaPrevisto = "PrevistoMY07"},
    {.tipo = "QKX",
     .capacita = Con({C::Riconosciuta, C::ParoleBobine, C::CopiaSerbatoio, C::Anticipi, C::SensoriAcquaDaDatabase,
                      C::SensoreAcquaInMappa, C::DueCarburanti, C::InformazioniFF, C::AcquaPerTipoProdotto}),
     .accettazione = A::TranneKitHLK, .prodotto = "Corvane Fit&Go", .posizioniMappa = PosizioniQK,
     .sensori = {"QKD", "P1"}, .kernel = "KER-QKX", .colonnaPrevisto = "Previsto"},
    {.tipo = "HLK",
     .capacita = Con({C::Anticipi, C::SensoriAcquaDaDatabase, C::SensoreAcquaInMappa, C::SoloGPL,
                      C::AcquaPerTipoProdotto}),
     .accettazione = A::RVMoKitHLK, .prodotto = "LUMA Ride", .prodottoVESTOL = "LUMA Ride",
     .sensori = {"HLK", "P1"}, .kernel = "KER-QKD", .colonnaPrevisto = "PrevistoHLK"},
    // families this program does not serve, each with its notice
    {.tipo = "C31", .capacita = 0, .segnalazione = "SEGNALAZIONE_67"},
    {.tipo = "C62", .capacita = 0, .segnalazione = "SEGNALAZIONE_87"},
};

} // namespace

// A view of the static table, not a copy, so it stays valid for the whole run.
std::span<const FamigliaCentralina> TabellaFamiglie() { return Famiglie; }

// The name must match exactly, case included. A pointer that is not null does not mean the family
// is served: C31 and C62 are found too, with an empty mask and a segnalazione to show.
const FamigliaCentralina* FamigliaDi(const QString& tipo)
{
    for (const FamigliaCentralina& f : Famiglie)
        if (tipo == QLatin1String(f.tipo))
            return &f;
    return nullptr;
}

bool HaCapacita(const QString& tipo, CapacitaFamiglia c)
{
    const FamigliaCentralina* f = FamigliaDi(tipo);
    // The null test comes first, so an unknown type answers false just as C31 does with its empty
    // mask.
    return f && f->ha(c);
}

std::optional<FamigliaSensori> SensoriDi(const QString& tipo)
{
    const FamigliaCentralina* f = FamigliaDi(tipo);
    // An entry without sensor columns gives nothing, just like an unknown type, so callers have a
    // single case to handle.
    if (!f || !f->sensori.colonnaP1TGAS)
        return std::nullopt;
    return f->sensori;
}

// Looks up the current TipoCentralina at each call and caches nothing, so the answer follows a
// newly identified ECU at once.
bool ConfigurazioneCentralinaT::ha(CapacitaFamiglia c) const { return HaCapacita(TipoCentralina, c); }

} // namespace gasecu
