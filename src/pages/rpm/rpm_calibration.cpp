/*
 * Runs the automatic RPM calibration as a sequence of steps and tells the page, through
 * VistaTaraturaGiri, what to show. avvio starts a wait that a timer checks until the engine runs;
 * ok then opens the counting, where each live count is matched with the signal types loaded by
 * caricoTipi. conferma freezes the last result, stores it and prepares the write, while annullo
 * restores and writes back the values read. The step in passo_ decides which calls have effect, so
 * late clicks and counts are ignored.
 */
#include "pages/rpm/rpm_calibration.h"

#include "live/sample.h"
#include "pages/rpm/rpm_params.h"
#include "params/records.h"
#include "platform/services.h"
#include "shell/conversions.h"

namespace gasecu {

namespace {
double valore(int campo) { return CampoGiri(campo).Valore; }
} // namespace

TaraturaGiri::TaraturaGiri(VistaTaraturaGiri& vista) : vista_(vista)
{
    attesa_ = servizi().loop->createTimer();
    attesa_->setInterval(5000);
    attesa_->setEnabled(false);
    attesa_->setHandler([this] { attesaScaduta(); });
}

TaraturaGiri::~TaraturaGiri() = default;

void TaraturaGiri::vado(PassoTaraturaGiri p) { passo_ = p; }

void TaraturaGiri::caricoTipi() { tipi_ = CaricoTipiSegnaleGiri(valore(c8::FlagIniezione)); }

void TaraturaGiri::avvio()
{
    vista_.attesa();
    vado(PassoTaraturaGiri::AttesaMotore);
    attesa_->restart(5000);
}

// The timer is stopped first and started again only if the ECU state is still 0, so it does not
// fire once the step is Pronta.
void TaraturaGiri::attesaScaduta()
{
    attesa_->setEnabled(false);
    if (Campione[0].StatoCentralina[0] != 0) {
        vado(PassoTaraturaGiri::Pronta);
        vista_.motore(true);
        return;
    }
    attesa_->setEnabled(true);
    vista_.motore(false);
}

void TaraturaGiri::ok()
{
    if (passo_ != PassoTaraturaGiri::Pronta)
        return;
    if (ConvertoTestoInNumero(conteggio_) < 0) {
        vista_.rifiuto(0, QStringLiteral("SEGNALAZIONEGIRI.0"));
        return;
    }
    vado(PassoTaraturaGiri::Conteggio);
    vista_.conteggioAvviato();
}

void TaraturaGiri::conteggio(int impulsi, const QString& testo)
{
    // Kept before the step is tested, so ok and conferma have the latest text.
    conteggio_ = testo;
    if (!conta())
        return;
    vista_.conteggioLetto(testo.trimmed());
    if (!TestoNumerico(testo))
        return;
    tipoRilevato_ = TipoRilevato(tipi_, impulsi);
    // Type 0 sets no limits: limiti_ keeps the earlier ones.
    if (tipoRilevato_ > 0) {
        limiti_[0] = tipi_[std::size_t(tipoRilevato_)].minimo;
        limiti_[1] = tipi_[std::size_t(tipoRilevato_)].massimo;
    }
    vista_.tipoTrovato(tipoRilevato_ < int(tipi_.size()) ? tipi_[std::size_t(tipoRilevato_)].nome : QString(),
                        impulsi != 0);
}

void TaraturaGiri::conferma()
{
    if (passo_ != PassoTaraturaGiri::Conteggio && passo_ != PassoTaraturaGiri::Fermata)
        return;
    // the counting stops: the last count and type stay shown
    vado(PassoTaraturaGiri::Fermata);
    const double flag = valore(c8::FlagIniezione);
    bool ok = ControlloImpulsiGiri(flag, tipoRilevato_, limiti_[0], limiti_[1]);
    if (ok && tipoRilevato_ == 0 && TestoNumerico(conteggio_)) {
        // A count of 120 gives 4 pulses, or 8 with semi-sequential injection. 7650 gives 255 and
        // passes; 7680 gives 256 and is refused.
        double n = ConvertoTestoInNumero(conteggio_) / 30;
        if (IniezioneSemiSequenziale(flag))
            n *= 2;
        // A count beyond what one byte carries is no signal type.
        if (Arrotondo(n) > 255)
            ok = false;
        else if (n > 0)
            CampoGiri(c8::ImpulsiRPM).Valore = n;
    }
    if (!ok) {
        vista_.rifiuto(1, QStringLiteral("SEGNALAZIONEGIRI.1"));
        return;
    }
    PreparoScritturaGiri(Valori::Correnti, codicegiri::Riquadro);
    termino();
}

void TaraturaGiri::annullo()
{
    if (passo_ == PassoTaraturaGiri::Nessuno)
        return;
    // Closing comes first because annullata then enables controls that chiusa leaves locked.
    termino();
    RipristinoIngressoGiri();
    vista_.annullata();
    PreparoScritturaGiri(Valori::Letti, codicegiri::Scrittura);
}

void TaraturaGiri::termino()
{
    attesa_->setEnabled(false);
    vado(PassoTaraturaGiri::Nessuno);
    vista_.chiusa();
}

void TaraturaGiri::sospendo()
{
    attesa_->setEnabled(false);
    // A count in progress is frozen, not lost: conferma also accepts Fermata.
    if (passo_ == PassoTaraturaGiri::Conteggio)
        vado(PassoTaraturaGiri::Fermata);
}

} // namespace gasecu
