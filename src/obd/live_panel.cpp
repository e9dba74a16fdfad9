/*
 * Runs the OBD part of the live page through the cyclic request list and the channel table,
 * without drawing anything itself. Loading the page resets the channels, queues the two opening
 * reads and leaves the relay idle; while the status is awaited, a timer tick puts the status read
 * into the cycle. A display choice goes out as a new PID list, and the stop button rewrites the
 * cycle entries after entry 0. The remaining functions only read TabellaCanaliOBD to build texts,
 * menus and rows.
 */
#include "obd/live_panel.h"

#include "link/frames.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "obd/channels.h"
#include "obd/obd_settings.h"
#include "obd/replies.h"
#include "params/changeover_switch.h"
#include "params/records.h"
#include "params/write_queue.h"
#include "platform/services.h"
#include "shell/conversions.h"
#include "shell/language.h"

#include <memory>

namespace gasecu {

namespace {
// Null before creation and when the program has no loop, so the functions that use it test it
// first.
std::unique_ptr<Timer> RichiestaOBD;
const Bytes RichiestaAlpha = RichiestaLettura(idlocale::Alpha, {0x70, 0x09, 0x04});
bool Vuota(int voce) { return VoceCiclica(voce).empty(); }
// An empty message clears the entry; any other is framed first, so a comparison with VoceCiclica
// needs the framed form.
void Ciclica(int voce, const Bytes& m) { ImpostoVoceCiclica(voce, m.empty() ? Bytes{} : CreoTrama(m)); }

// Takes a comma or a dot as the decimal sign, so "1,5" gives 1.5; the blank value "--------" is
// refused.
bool Numerico(const QString& t, double& v)
{
    bool ok = false;
    v = t.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && !t.trimmed().isEmpty();
}
} // namespace

void CreoTimerRichiestaOBD()
{
    RichiestaOBD.reset();
    if (!servizi().loop)
        return;
    RichiestaOBD = servizi().loop->createTimer();
    RichiestaOBD->setInterval(IntervalloDi(TipoRichiesta::InterrogazioneOBD));
    RichiestaOBD->setHandler(TickRichiestaOBD);
}

void DistruggoTimerRichiestaOBD() { RichiestaOBD.reset(); }

void AttivoRichiestaOBD(bool attivo)
{
    if (RichiestaOBD)
        RichiestaOBD->setEnabled(attivo);
}

bool RichiestaOBDAttiva() { return RichiestaOBD && RichiestaOBD->isEnabled(); }

void TickRichiestaOBD()
{
    // RichiestaDCInCiclo other than -1 means an earlier status read is still awaited, and the
    // cycle must not be rewritten under it.
    if (StatoComandoCommutazione() != ComandoCommutazione::Nessuno || StatoOBD != FaseOBD::AttesaStato || RichiestaDCInCiclo != -1)
        return;
    // Entry 1 holds the Alpha request or nothing of its own: a 21 DC left there
    // by an earlier tick is simply put again, never pushed behind an Alpha request
    // the user did not ask for.
    if (VoceCiclica(1) != CreoTrama(RichiestaAlpha)) {
        Ciclica(1, RichiestaLettura(idlocale::StatoOBD));
        Ciclica(2, {});
    } else {
        Ciclica(1, RichiestaAlpha);
        Ciclica(2, RichiestaLettura(idlocale::StatoOBD));
        Ciclica(3, {});
    }
    RichiestaDCInCiclo = 1;
}

int AvvioOBDLive(int voce)
{
    MassimoPIDSelezionabili = 8;
    BloccoOBD = false;
    AzzeroCanaliOBD();
    CaricoTestiCanaliOBD();
    // Room is needed for both reads and the entry after them. Otherwise voce comes back unchanged
    // and the cycle is left alone, with the channels already reset.
    if (voce < 0 || voce + 2 > UltimaVoceListaRichieste)
        return voce;
    CodaRichieste letture(Lista::Lettura, voce);
    for (const Bytes& m : {RichiestaLettura(idlocale::ElencoPIDOBD), RichiestaLettura(idlocale::StatoOBD)})
        letture.metto(m, codiceobd::LiveIngresso);
    letture.chiudo();
    voce = letture.voce();
    Ciclica(0, RichiestaLettura(idlocale::DatiVivo));
    StatoOBD = FaseOBD::Ferma;
    RichiestaDCInCiclo = -1;
    return voce;
}

void FermoOBDLive()
{
    // The timer is only disabled, so it can be enabled again without being recreated.
    AttivoRichiestaOBD(false);
    StatoOBD = FaseOBD::Ferma;
    RichiestaDCInCiclo = -1;
    BloccoOBD = false;
}

bool SceltaCanaleOBD(int canale)
{
    if (canale < 0 || canale >= NumeroCanaliOBD)
        return false;
    const bool spuntato = TabellaCanaliOBD[std::size_t(canale)].Visualizzato != 0;
    // These two channels can be added to the panel but not taken off it.
    if (spuntato && (canale == 11 || canale == 53))
        return false;
    // The choice starts from what is displayed, which discards an earlier click that has not
    // become current.
    for (auto& k : TabellaCanaliOBD)
        k.Selezionato = k.Visualizzato;
    int scelti = NumeroCanaliOBDUsati;
    auto& k = TabellaCanaliOBD[std::size_t(canale)];
    // With 8 channels in use and a maximum of 8, a click on a ninth changes no selection; the list
    // is still built and written.
    if (!spuntato && scelti < MassimoPIDSelezionabili) {
        k.Selezionato = -1;
        ++scelti;
    } else if (spuntato && scelti > 0) {
        k.Selezionato = 0;
        --scelti;
    }
    // Fills ElencoPIDNuovo from the selection, so it has to come before the message built from
    // that list.
    PreparoElencoPIDRichiesti(-1);
    PreparoMessaggio(MessaggioElencoPID(ElencoPIDNuovo), codiceobd::LiveScelta, TipoRichiesta::SceltaPID);
    return true;
}

bool CommutoBloccoOBD()
{
    if (!BloccoOBD) {
        BloccoOBD = true;
        // Entry 2 empty means the value request stands in entry 1; otherwise entry 1 belongs to
        // the Alpha request and only entry 2 is dropped.
        if (Vuota(2)) {
            Ciclica(1, {});
        } else {
            Ciclica(1, RichiestaAlpha);
            Ciclica(2, {});
        }
    } else {
        BloccoOBD = false;
        // Mirrors the stop: an empty entry 1 takes the values, an occupied one keeps its request
        // and the values follow it.
        if (Vuota(1)) {
            Ciclica(1, RichiestaLettura(idlocale::ValoriPIDOBD));
            Ciclica(2, {});
        } else {
            Ciclica(2, RichiestaLettura(idlocale::ValoriPIDOBD));
            Ciclica(3, {});
        }
    }
    RiavvioCiclo();
    return BloccoOBD;
}

ValoreMostratoOBD ValoreMostrato(int canale)
{
    ValoreMostratoOBD m;
    if (canale < 0 || canale >= NumeroCanaliOBD)
        return m;
    const auto& k = TabellaCanaliOBD[std::size_t(canale)];
    m.testo = k.Valore;
    double v = 0;
    if (!Numerico(k.Valore, v))
        return m;
    const int n = int(v);
    // The low seven bits are the number shown and bit 7 is the lamp: 131 (0x83) shows 3 and sets
    // arancio.
    if (canale == 53) {
        const QByteArray f = k.Formato.toLatin1();
        m.testo = FormattoNumero(n & 0x7F, f.constData());
        m.arancio = (n & 0x80) != 0;
    } else if (canale == 0) {
        m.invariato = true;
        // The lowest set bit among 0 to 4 picks the text: 6 has bits 1 and 2 set and gives
        // STATO.1. With none set, the label stays as it was.
        for (int b = 0; b <= 4; ++b)
            if (n & (1 << b)) {
                m.testo = LeggoTestoLingua(QStringLiteral("STATOBANCATA"), QStringLiteral("STATO.%1").arg(b));
                m.invariato = false;
                break;
            }
    }
    return m;
}

std::array<VoceMenuOBD, NumeroCanaliOBD> VociMenuVisualizzabiliOBD(bool& abilitato)
{
    std::array<VoceMenuOBD, NumeroCanaliOBD> voci{};
    abilitato = false;
    for (const auto& k : TabellaCanaliOBD)
        abilitato = abilitato || k.Presente != 0;
    // With no channel present the items stay at their defaults, empty and hidden.
    if (!abilitato)
        return voci;
    for (int c = 0; c < NumeroCanaliOBD; ++c) {
        const auto& k = TabellaCanaliOBD[std::size_t(c)];
        voci[std::size_t(c)] = {k.Nome.trimmed(), k.Presente != 0};
    }
    return voci;
}

std::array<VoceMenuOBD, NumeroCanaliOBD> VociMenuGraficabiliOBD(bool costruisci)
{
    std::array<VoceMenuOBD, NumeroCanaliOBD> voci{};
    if (!costruisci)
        return voci;
    for (int c = 0; c < NumeroCanaliOBD; ++c) {
        const auto& k = TabellaCanaliOBD[std::size_t(c)];
        voci[std::size_t(c)] = {k.Nome.trimmed(), k.Visualizzato != 0 && k.Graficabile != 0 && k.Presente != 0};
    }
    return voci;
}

std::vector<RigaPannelloOBD> RighePannelloOBD()
{
    std::vector<RigaPannelloOBD> righe;
    for (int c = 0; c < NumeroCanaliOBD; ++c) {
        const auto& k = TabellaCanaliOBD[std::size_t(c)];
        if (k.Visualizzato == 0)
            continue;
        QString etichetta = k.Nome.trimmed();
        if (!k.Unita.trimmed().isEmpty())
            etichetta += QStringLiteral(" [") + k.Unita.trimmed() + QLatin1Char(']');
        righe.push_back({c, etichetta, k.Tooltip.trimmed()});
    }
    return righe;
}

} // namespace gasecu
