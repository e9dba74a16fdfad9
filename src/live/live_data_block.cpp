/*
 * Takes a live data reply through the steps of a sample: decode, number and time, chart buffer,
 * recording ring, and at last the changeover step. The sample's time must be settled before the
 * chart and the ring, since both read the shared TempoCampioni. Chart points are collected and
 * handed to the view in batches, while the ring is emptied by the view when it is full and a
 * recording is running.
 */
#include "live/live_blocks.h"
#include "live/requested_channels.h"
#include "live/sample.h"

#include "link/scheduler.h"
#include "shell/conversions.h"

#include <cmath>

namespace gasecu {

namespace {

// The number a chart trace shows now; the gap value when there is none.
double valoreTraccia(int canale)
{
    QString testo;
    if (canale >= PrimoIdOBD && canale < PrimoIdOBD + NumeroCanaliOBD) {
        testo = OBD().valore(canale - PrimoIdOBD);
    } else if (const auto t = ValoreCanale(canale)) {
        testo = *t;
    } else {
        return ValoreMancante; // no trace, or a channel this block does not carry
    }
    // Text that is no number also becomes a gap in the trace.
    return TestoNumerico(testo) ? ConvertoTestoInNumero(testo) : ValoreMancante;
}

void puntiGrafico(VistaPaginaVivo* vista)
{
    auto& b = BufferGrafico;
    const int perInvio = std::clamp<int>(b.PuntiPerInvio, 1, 10);
    if (b.IndicePunto < 1)
        b.IndicePunto = 2; // row 1 still holds the cleared point: the batch starts with a gap
    // The row is bounded by the buffer, whatever index was left there.
    const int riga = std::min<int>(b.IndicePunto, RighePunti - 1);
    for (int t = 0; t < TracceGrafico; ++t) {
        const int canale = vista ? vista->canaleTraccia(t) : -1;
        b.PuntiGrafico[std::size_t(t)][std::size_t(riga)] = {TempoCampioni, valoreTraccia(canale)};
    }
    // Nothing is drawn until the batch is full. With 5 points per batch, the first after a
    // clearing takes four samples, in rows 2 to 5, and later ones take five.
    if (riga < perInvio) {
        b.IndicePunto = std::int16_t(riga + 1);
        return;
    }
    if (vista) {
        const auto [minimo, massimo] = vista->scalaTempo();
        const Canale& tempo = TabellaCanali[can::CAMPIONI];
        const double arco = tempo.Massimo - tempo.Minimo;
        // The spacing of the ticks; 0 with fewer than two ticks, which avoids a division by zero
        // and leaves the axis still.
        const double passo = tempo.NumeroTacche > 1 ? arco / (tempo.NumeroTacche - 1) : 0;
        if (TempoCampioni > massimo && passo > 0) {
            // The new end is the next tick past the current time, with the span unchanged: for 0
            // to 60 and 7 ticks the step is 10, so time 63 shows 10 to 70.
            const double nuovoMassimo = (std::floor(TempoCampioni / passo) + 1) * passo;
            vista->impostoScalaTempo(nuovoMassimo - arco, nuovoMassimo);
        }
        (void)minimo;
        for (int t = 0; t < TracceGrafico; ++t) {
            if (vista->canaleTraccia(t) == -1)
                continue;
            PuntiGrafico punti;
            for (int i = 1; i <= perInvio; ++i) {
                const auto& p = b.PuntiGrafico[std::size_t(t)][std::size_t(i)];
                punti.emplace_back(p[0], p[1]);
            }
            vista->aggiungoPunti(t + 1, punti);
        }
        vista->ridisegno();
    }
    // Back to row 1, not 0, which would start the next batch with a gap. This happens without a
    // view too.
    b.IndicePunto = 1;
}

void registroCampione(VistaPaginaVivo* vista)
{
    auto& reg = BufferRegistrazione;
    // The index is that of the last slot filled, so a full ring is noticed when the next sample
    // arrives, and must be saved before that sample overwrites slot 0.
    if (reg.IndiceRegistrazione >= SlotRegistrazione - 1) {
        if (reg.StatoRegistrazione == StatoRegistrazioneT::InCorso && vista)
            vista->salvoCampioniRegistrati();
        // written or not, the ring starts again: it never grows past its slots
        reg.IndiceRegistrazione = -1;
    }
    reg.IndiceRegistrazione = std::int16_t(reg.IndiceRegistrazione + 1);
    CampioneT& slot = reg.Slot[std::size_t(reg.IndiceRegistrazione)];
    slot.Tempo = TempoCampioni;
    slot.NumeroCampione = ContatoreCampioni;
    std::size_t v = 0;
    for (int k = 0; k < VociCanaliRichiesti; ++k) {
        const auto& voce = ListaCanaliRichiesti[std::size_t(k)];
        if (voce.IdCanale < 0)
            break;
        // Recorded values are packed without holes: if the first and third entries are recorded,
        // they go to places 0 and 1. RigaCampione walks the list with the same test, so the two
        // must change together.
        if (voce.Registrato == 1 && v < slot.ValoreCanale.size())
            slot.ValoreCanale[v++] = Campione[0].ValoreCanale[std::size_t(k)];
    }
    for (int i = 0; i < NumeroCanaliOBD; ++i)
        slot.ValoreOBD[std::size_t(i)] = OBD().valore(i);
}

} // namespace

Seguito BloccoDatiPaginaVivo(const Bytes& r)
{
    VistaPaginaVivo* vista = VistaVivo();
    InterpretoListaCanali(r);
    CampioneT& ora = Campione[0];
    ora.NumeroCampione = ContatoreCampioni;
    // A DeltaTempo of -1 means the block brought no time of its own.
    const bool conTimbro = ora.DeltaTempo != -1;
    if (conTimbro)
        TempoCampioni += ora.DeltaTempo;
    ora.Tempo = TempoCampioni;
    // A locked chart gets no points, but the sample is still recorded.
    if (!(vista && vista->graficoBloccato()))
        puntiGrafico(vista);
    CampioneNuovo = true;
    registroCampione(vista);
    // Without a time from the block, the period is added after the sample is stored and so dates
    // the next one: 100 ms adds 0.1 s, or 0.2 s when the cycle is shared.
    if (!conTimbro) {
        double d = PeriodoAcquisizione(Parametri5Baud().TempoAcqDati);
        if (!VoceCiclica(1).empty())
            d *= 2; // the alpha or an OBD request shares the cycle
        TempoCampioni += d / 1000.0;
    }
    ++ContatoreCampioni;
    return PassoCommutazione(CodiceCommutazioneVivo);
}

} // namespace gasecu
