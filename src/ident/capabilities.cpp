#include "ident/capabilities.h"

#include "ident/configuration.h"

#include <initializer_list>

namespace gasecu {

namespace {

using C = CapacitaFamiglia;

constexpr std::uint32_t Con(std::initializer_list<CapacitaFamiglia> l)
{
    std::uint32_t m = 0;
    for (CapacitaFamiglia c : l)
        m |= 1u << static_cast<int>(c);
    return m;
}

constexpr FamigliaCentralina Famiglie[] = {
    {"F&G", Con({C::Riconosciuta, C::SensoreAcquaRecord316, C::Anticipi, C::SensoriAcquaDaDatabase, C::SensoreAcquaInMappa,
                 C::DueCarburanti})},
    {"DJX", Con({C::Riconosciuta, C::TaraturaSoloRVM, C::CanaliInDecimi, C::PressioneBenzinaStimata, C::IniettoriVSR,
                 C::TONMinimoRidotto, C::PressioneInDecimi, C::PuntiPressioneAGiri})},
    {"C31MY07", Con({C::Riconosciuta, C::Sessione85, C::IniettoriC31MY07, C::MinimoConOpzione, C::TestoImpiantoProprio,
                     C::TreSensoriMAP})},
    {"QKS", Con({C::Riconosciuta, C::ParoleBobine, C::CopiaSerbatoio, C::Anticipi, C::SensoriAcquaDaDatabase,
                 C::SensoreAcquaInMappa, C::DueCarburanti, C::InformazioniFF, C::BobineInImpianto, C::SensoriMAPTap})},
    {"QKA", Con({C::Riconosciuta, C::ParoleBobine, C::CopiaSerbatoio, C::Anticipi, C::SoftwareVariatore,
                 C::ConfigurazioneFonica, C::SensoriAcquaDaDatabase, C::SensoreAcquaInMappa, C::DueCarburanti,
                 C::InformazioniFF, C::FonicaInImpianto, C::SensoriMAPTap})},
    {"QKN", Con({C::Riconosciuta, C::ParoleBobine, C::CopiaSerbatoio, C::Anticipi, C::SensoriAcquaDaDatabase,
                 C::SensoreAcquaInMappa, C::DueCarburanti, C::InformazioniFF, C::SensoriMAPTap})},
    {"C31MY10", Con({C::Riconosciuta, C::ParoleBobine, C::CopiaSerbatoio, C::SensoreAcquaGuidato, C::SensoreAcquaInMappa,
                     C::DueCarburanti, C::InformazioniFF, C::MinimoConOpzione, C::TreSensoriMAP, C::ListaAcquaPropria,
                     C::SensoriMAPTap})},
    {"QKX", Con({C::Riconosciuta, C::ParoleBobine, C::CopiaSerbatoio, C::Anticipi, C::SensoriAcquaDaDatabase,
                 C::SensoreAcquaInMappa, C::DueCarburanti, C::InformazioniFF})},
    {"HLK", Con({C::Anticipi, C::SensoriAcquaDaDatabase, C::SensoreAcquaInMappa})},
};

} // namespace

std::span<const FamigliaCentralina> TabellaFamiglie() { return Famiglie; }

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
    return f && f->ha(c);
}

bool ConfigurazioneCentralinaT::ha(CapacitaFamiglia c) const { return HaCapacita(TipoCentralina, c); }

} // namespace gasecu
