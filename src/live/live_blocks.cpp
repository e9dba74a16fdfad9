/*
 * Routes each live reply by its local id and the open page, and tells the link what to do next
 * through the returned Seguito. One table drives both the registration of the handler and the
 * check of page ownership. The dispatcher decodes the alpha, tank and lambda blocks here, passes
 * the live pages' data block to BloccoDatiPaginaVivo and leaves the other blocks to the open
 * page's port. Decoded values land in the shared current sample, from which the views are fed.
 */
#include "live/live_blocks.h"

#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "live/channel_table.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "params/changeover_switch.h"
#include "params/flow.h"
#include "params/records.h"
#include "params/write_queue.h"
#include "shell/conversions.h"
#include "shell/navigation.h"
#include "shell/pages.h"
#include "shell/program.h"

#include <cmath>

namespace gasecu {

namespace {

struct Instradamento {
    std::uint8_t localId;
    std::initializer_list<Pagina> pagine;
};

// Which pages own each live block.
const Instradamento Instradamenti[] = {
    {idlocale::Alpha, {Pagina::VisualDati, Pagina::Memorf, Pagina::ImpReg}},
    {idlocale::Serbatoio, {Pagina::Serbatoio}},
    {idlocale::DatiVivo, {Pagina::VisualDati, Pagina::Memorf, Pagina::ImpReg, Pagina::T_Lambda}},
    {idlocale::Transitori, {Pagina::TranRil}},
    {idlocale::Giri, {Pagina::T_Giri}},
    {idlocale::Impianto, {Pagina::T_Impianto}},
    {idlocale::Acquisizione, {Pagina::T_TPS, Pagina::ModiLight}},
    {idlocale::Temperature, {Pagina::T_TPS, Pagina::ModiLight}},
    {idlocale::TaraturaSensori, {Pagina::T_MAP, Pagina::T_PressBenz}},
};

// Null for an id outside the table. The pointer refers to a static row, so it stays valid after
// the call.
const Instradamento* instradamento(std::uint8_t localId)
{
    for (const auto& i : Instradamenti)
        if (i.localId == localId)
            return &i;
    return nullptr;
}

// The lambda page also owns the live data block but is not among these, which is how the
// dispatcher tells the two decoders apart.
bool paginaVivo(int codice)
{
    return codice == CodiceDi(Pagina::VisualDati) || codice == CodiceDi(Pagina::Memorf)
        || codice == CodiceDi(Pagina::ImpReg);
}

void mostroConnessione()
{
    MostroConnessione();
}

void bloccoAlpha(const Bytes& r)
{
    // Positions count from 1, and a byte past the end of a short reply reads as 0.
    auto byte = [&](std::size_t pos) { return pos <= r.size() ? r[pos - 1] : std::uint8_t(0); };
    // The low byte comes first: 0x34 then 0x12 gives 0x1234.
    const auto w1 = std::uint16_t(byte(3) + 256 * byte(4));
    const auto w2 = std::uint16_t(byte(5) + 256 * byte(6));
    if (VistaPaginaVivo* v = VistaVivo()) {
        const TestoAlpha a = CalcoloAlpha(w1, w2);
        v->mostroAlpha(a.testo, a.colori);
    }
}

// The tank page polls the level alone; its slot comes from the list walk.
void bloccoSerbatoio(const Bytes& r)
{
    // Also counted from 1: the values start after the reply code and the local id.
    std::size_t p = 3;
    for (int k = 0; k < VociCanaliRichiesti; ++k) {
        const int id = ListaCanaliRichiesti[std::size_t(k)].IdCanale;
        if (id < 0)
            break;
        const int n = LarghezzaCanale(id);
        if (id == can::LIVELLOGAS) {
            Bytes campo;
            // A short reply yields only the bytes that are there, so the read never leaves the
            // buffer.
            for (int i = 0; i < n; ++i)
                if (p + std::size_t(i) <= r.size())
                    campo.push_back(r[p + std::size_t(i) - 1]);
            Campione[0].ValoreCanale[std::size_t(k)] = TestoSlot(DecodificoCanale(id, ConvertoByteInNumero(campo)), FormatoCanale(id));
        }
        // Entries other than the level are stepped over by their width: after one 2-byte channel
        // the level starts at position 5.
        p += std::size_t(n);
    }
}

void bloccoSondaLambda(const Bytes& r)
{
    // Decoded before the view is looked up, so the current sample is updated even when no view is
    // there.
    InterpretoListaCanali(r);
    VistaSondaLambda* v = VistaLambda();
    if (v) {
        v->mostroDato(0, ValoreCanale(can::GIRI).value_or(QString()).trimmed());
        const int sonda = v->sondaInTaratura() == 1 ? can::Lambda2 : can::Lambda1;
        v->mostroDato(1, ValoreCanale(sonda).value_or(QString()).trimmed());
        if (ModoCalibrazione() == 4 || ModoCalibrazione() == 5) {
            const double valore = v->verificoSonda(ModoCalibrazione());
            const auto [minimo, massimo] = v->scalaTempo();
            // The axis moves by one fixed step of 25: with 0 to 25 shown, a point at 25.5 moves it
            // to 25 to 50.
            if (TempoCampioni > massimo)
                v->impostoScalaTempo(minimo + 25, massimo + 25);
            v->aggiungoPunto(TempoCampioni, valore);
            v->ridisegno();
            // Time moves on after the point is drawn, by two polling intervals: 250 ms adds 0.5 s.
            // It stands still in the other calibration modes.
            TempoCampioni += 2.0 * IntervalloCiclico() / 1000.0;
        }
    }
}

} // namespace

bool BloccoVivo(std::uint8_t localId) { return instradamento(localId) != nullptr; }

bool PaginaPossiedeBlocco(std::uint8_t localId, int codicePagina)
{
    const Instradamento* i = instradamento(localId);
    if (!i)
        return false;
    for (Pagina p : i->pagine)
        if (CodiceDi(p) == codicePagina)
            return true;
    return false;
}

TestoAlpha CalcoloAlpha(std::uint16_t w1, std::uint16_t w2)
{
    if (w1 == 0xFFFF && w2 == 0xFFFF)
        return {QStringLiteral("0%"), {colore::Verde, colore::Nero}};
    // The first word is the high half. Words 0 and 1000 give v = 1000, then 93 * 100 / 907 =
    // 10.25%, in blue because v lies strictly between 700 and 1500.
    const double v = double(w1) * 65536.0 + double(w2);
    const double rapporto = (v - 907) * 100 / 907;
    // two decimals, a half to the even digit
    double arrotondato = std::nearbyint(rapporto * 100) / 100;
    if (arrotondato == 0)
        arrotondato = 0; // no "-0"
    QString t = QString::number(arrotondato, 'g', 15);
    // QString::number writes a point whatever the locale, so the separator is swapped afterwards.
    t.replace(QLatin1Char('.'), QLatin1Char(SeparatoreDecimale));
    const Colori c = v > 700 && v < 1500 ? Colori{colore::Blu, colore::Bianco} : Colori{colore::Rosso, colore::Nero};
    return {t + QLatin1Char('%'), c};
}

Seguito PassoCommutazione(int codice)
{
    if (!PrendoCommutazioneChiesta())
        return Seguito::Libero();
    const auto stato = std::int64_t(NumeroCanale(can::STATOCOM));
    // Only bit 0 decides: state 2 sends 0x01, state 3 sends 0x00.
    const std::uint8_t comando = (stato & 1) == 0 ? 0x01 : 0x00;
    // Written at once: the may-send flag stays cleared until 7B CE or the time-out.
    return Seguito::Invio(RichiestaScrittura(idlocale::ModoCalibrazione, {comando}), codice);
}

void EseguoRichiestaCommutazione(int codice) { EseguoSeguito(PassoCommutazione(codice)); }

Seguito InterpretoBloccoDatiPagina(const Bytes& r)
{
    // Kept before any decoding, so that a failure is recovered under the code of the request this
    // reply answers, even if the code changes meanwhile.
    const int codiceArrivo = CodiceRichiesta;
    try {
        if (r.size() < 2 || !BloccoVivo(r[1]))
            return Seguito::Nessuno();
        const std::uint8_t localId = r[1];
        // A reply that arrives after the user has left its page is not decoded, but the link must
        // still be freed for the next request.
        if (!PaginaPossiedeBlocco(localId, CodicePagina))
            return Seguito::Libero();
        mostroConnessione();
        switch (localId) {
        case idlocale::Alpha:
            bloccoAlpha(r);
            break;
        case idlocale::Serbatoio:
            bloccoSerbatoio(r);
            break;
        case idlocale::DatiVivo:
            if (paginaVivo(CodicePagina))
                return BloccoDatiPaginaVivo(r); // the changeover step ends it
            bloccoSondaLambda(r);
            break;
        default:
            // A page block: decoded by the open page while it is loaded, which
            // decides what follows (its changeover step, or the reply taken).
            if (PortaBlocchiVivi* p = PortePagina<PortaBlocchiVivi>::aperta(CodicePagina))
                return p->bloccoVivo(localId, r);
            break;
        }
        return Seguito::Libero();
    } catch (const std::exception&) {
        // The time-out handler recovers the page by its codes.
        return Seguito::Recupero(codiceArrivo);
    }
}

void RegistroGestoriLive()
{
    // Each table row registers its id, so a new row is also accepted by BloccoVivo; it still needs
    // a case above or a page port to be decoded.
    for (const auto& i : Instradamenti)
        RegistroRisposte.registro(RispostaPositiva(sid::ReadDataByLocalIdentifier), i.localId, InterpretoBloccoDatiPagina);
}

} // namespace gasecu
