// The deformation page reads its axes, then its maps and probes, and its
// operating point (A5, cyclic); the VSR page reads its own list.
#include "pages/deformation/deformation_continuations.h"

#include "ident/diagnosis.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "params/changeover_switch.h"
#include "params/channels.h"
#include "params/continuations.h"
#include "params/decoder.h"
#include "params/flow.h"
#include "params/steps.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"

#include <span>

namespace gasecu {

using namespace params;

namespace {

bool lettura() { return aperta(Pagina::Deformazione) && CodiceRichiesta == codicedeformazione::Lettura; }
// Unlike the map reading, the axis request is recognised by its code alone, without asking whether
// the page is open.
bool assi() { return CodiceRichiesta == codicedeformazione::Assi; }
bool aperto() { return aperta(Pagina::Deformazione); }
bool letturaVSR() { return aperta(Pagina::PagVSR) && CodiceRichiesta == codicevsr::Lettura; }

// A write acknowledged: after P3 the queue's next entry; at its end the request
// ends and the form is back, then dopo.
Seguito avanti(Pagina form, std::function<void()> dopo = {})
{
    return Avanzo(form, Lista::Scrittura, false, std::move(dopo));
}

// Shared ending of the read blocks: the next entry of the read list is sent, or the page's own
// ending runs when there is none.
Seguito prossimaOFine() { return ProssimaVoce(Lista::Lettura, FinePagina(Pagina::Deformazione, Lista::Lettura)); }
Seguito prossimaOFineVSR() { return ProssimaVoce(Lista::Lettura, FinePagina(Pagina::PagVSR, Lista::Lettura)); }

// Takes one live block in byte order: probe, flag, operating point, lambda values, then a tail
// that may be cut short. Each tail field is read only if its bytes are there, but the position
// moves on regardless, so later fields keep their offsets. Page, charts and status channels are
// updated on the way, and a pending changeover request is answered at the end.
Seguito bloccoA5(const Bytes& r)
{
    MostroConnessione();
    auto* def = porta<PortaDeformazione>(Pagina::Deformazione);
    Lettore l{r};
    l.pos += 3;
    const int p = int(l.prendo(1));
    // The flag is taken over just when the block speaks of the probe on show; the rest of the
    // block is used either way.
    const bool stessa = p == StatoDeformazione.SondaSelezionata;
    if (stessa) {
        // The probe indexes two-entry arrays below, so another number refuses the block.
        if (p < 0 || p > 1)
            throw RispostaNonValida("A5 probe");
        Parametro& flag = ImmagineParametri.ParametriBA[p][5];
        flag.Valore = LeggoCampo(r, l.pos, 1);
        auto& banco = ImmagineParametri.Banchi[p].Flag;
        banco.Valore = flag.Valore;
        // The page hears of the flag only when it differs from the copy, not at each cyclic block.
        // The copy follows even when no page is there to be told.
        if (banco.Valore != banco.ValoreCopia) {
            if (def)
                def->flagBanco(int(banco.Valore));
            banco.ValoreCopia = banco.Valore;
        }
    }
    // The flag byte was read without moving the position, so it is stepped over here, for the
    // other probe too.
    l.pos += 1;
    DatiDeformazione dati;
    // Separate statements fix the reading order; each call advances the position by the width of
    // its channel.
    const double giri = l.prendo(larghezzaCanale(can::GIRI));
    const double map = l.prendo(larghezzaCanale(can::MAP));
    const double ix = l.prendo(larghezzaCanale(can::IX));
    const double iy = l.prendo(larghezzaCanale(can::IY));
    dati.giri = testoCanale(decodificoCanale(can::GIRI, giri), formatoCanale(can::GIRI));
    dati.map = testoCanale(decodificoCanale(can::MAP, map), formatoCanale(can::MAP));
    // The indices stay undecoded because they also choose the map cell further down.
    dati.ix = testoCanale(ix, formatoCanale(can::IX));
    dati.iy = testoCanale(iy, formatoCanale(can::IY));
    const double in0 = decodificoCanale(can::LAMBDAIN, l.prendo(larghezzaCanale(can::LAMBDAIN)));
    const double out0 = decodificoCanale(can::LAMBDAOUT, l.prendo(larghezzaCanale(can::LAMBDAOUT)));
    // 99999 stands for an absent second-bank value in the data given to the page; the two booleans
    // keep it out of the charts.
    double in1 = 99999, out1 = 99999;
    bool haIn1 = false, haOut1 = false;
    int w = larghezzaCanale(can::LAMBDAIN);
    if (l.presenti(2)) {
        in1 = decodificoCanale(can::LAMBDAIN, LeggoCampo(r, l.pos, w));
        haIn1 = true;
    }
    l.pos += w;
    w = larghezzaCanale(can::LAMBDAOUT);
    if (l.presenti(2)) {
        out1 = decodificoCanale(can::LAMBDAOUT, LeggoCampo(r, l.pos, w));
        haOut1 = true;
    }
    l.pos += w;
    dati.ingresso[0] = in0;
    dati.uscita[0] = out0;
    dati.ingresso[1] = in1;
    dati.uscita[1] = out1;
    // The reader's position counts from 1, hence the minus one when the reply is indexed directly.
    if (l.presenti(1))
        AggiornoSegnalazioneDiagnosi(Bytes{0x00, r[std::size_t(l.pos - 1)]});
    l.pos += 1;
    w = larghezzaCanale(can::TONINJB);
    if (l.presenti(2))
        dati.tempoIniezione = decodificoCanale(can::TONINJB, LeggoCampo(r, l.pos, w));
    l.pos += w;
    if (l.presenti(1))
        dati.statoRicCiclo = r[std::size_t(l.pos - 1)];
    l.pos += 1;
    if (def)
        def->datiPuntoLavoro(dati);
    for (int c : {can::STATOALIM, can::STATOCOM}) {
        w = larghezzaCanale(c);
        if (l.presenti(1))
            scrivoValoreCanale(c, testoCanale(LeggoCampo(r, l.pos, w), formatoCanale(c)));
        l.pos += w;
    }
    // The state change is examined only when neither channel reads -1. The values are stored again
    // under index 1 after the changeover handling, not before it.
    if (numeroCanale(can::STATOALIM) != -1 && numeroCanale(can::STATOCOM) != -1 && controlloCambioStato()) {
        statoCommutatore(Pagina::Deformazione);
        for (int c : {can::STATOALIM, can::STATOCOM})
            if (auto t = valoreCanale(c))
                scrivoValoreCanale(c, *t, 1);
    }
    // The grids and the page refuse an operating point outside the 16 x 16 maps.
    if (ix < 0 || ix > 15 || iy < 0 || iy > 15)
        throw RispostaNonValida("A5 operating point");
    if (def)
        def->evidenzioCella(int(iy), int(ix));

    double& tempo = StatoDeformazione.TempoGrafico;
    // The first block after a reset is at 0 and each later one adds the cyclic interval, converted
    // from milliseconds: at 500 ms the times run 0, 0.5, 1.0.
    tempo = tempo == -1 ? 0 : tempo + IntervalloCiclico() / 1000.0;
    // A value close to the largest double takes the place of the output while mask 4 of the
    // probe's flag is clear. The series still gets a point for that time.
    constexpr double nascosto = 1.79e308;
    const bool def0 = int(ImmagineParametri.ParametriBA[0][5].Valore) & 4;
    const bool def1 = int(ImmagineParametri.ParametriBA[1][5].Valore) & 4;
    if (def) {
        def->puntoGrafico(0, 1, tempo, in0);
        def->puntoGrafico(0, 2, tempo, def0 ? out0 : nascosto);
        if (haIn1)
            def->puntoGrafico(1, 1, tempo, in1);
        if (haOut1)
            def->puntoGrafico(1, 2, tempo, def1 ? out1 : nascosto);
    }

    // The changeover command goes out from here, between two live blocks; without a request the
    // link is left free.
    if (!PrendoCommutazioneChiesta())
        return Seguito::Libero();
    // The command is the opposite of the present state: bit 0 set sends 00, clear sends 01. A
    // channel number of -1 has bit 0 set as well, so it sends 00.
    const std::uint8_t bit0 = std::int64_t(numeroCanale(can::STATOCOM)) & 1;
    return Seguito::Invio(RichiestaScrittura(idlocale::ModoCalibrazione, {std::uint8_t(bit0 ? 0x00 : 0x01)}),
                          codicedeformazione::Commutazione);
}

// Stores one row of a deformation map. The high half of the sub-identifier picks map and probe,
// the low half the row: 53 hex is table 50, so the second map kind, probe (80 - 16) / 64 = 1, row
// 3.
Seguito bloccoB5(const Bytes& r)
{
    if (r.size() < 3)
        throw RispostaNonValida("B5 without sub-identifier");
    const int ss = r[2];
    const int tabella = ss & 0xF0;
    const int riga = ss & 0x0F;
    // Position 4, counted from 1, is the byte right after the sub-identifier in r[2].
    Lettore l{r, 4};
    auto& im = ImmagineParametri;
    if (tabella == 0x00 || tabella == 0x40 || tabella == 0x10 || tabella == 0x50) {
        const bool ant = tabella == 0x00 || tabella == 0x40;
        const int sonda = ant ? tabella / 64 : (tabella - 16) / 64;
        const int larg = ant ? im.DescrittoreMappaAnt.Larghezza : im.DescrittoreMappaRit.Larghezza;
        auto& mappa = ant ? im.Banchi[sonda].MappaAnt : im.Banchi[sonda].MappaRit;
        for (int k = 0; k < 16; ++k) {
            // Cells are signed 16-bit numbers. Setting both values makes the ECU's row the
            // reference for later change checks.
            const double v = ConvertoInConSegno16(l.prendo(larg));
            mappa[riga][k].Valore = v;
            mappa[riga][k].ValoreLetto = v;
        }
    } else if (tabella == 0x80 || tabella == 0x90) {
        // These two tables are refused; other unknown tables are passed over and the list goes on.
        throw RispostaNonValida("B5 probe without a bank");
    }
    return prossimaOFine();
}

Seguito bloccoB5VSR(const Bytes& r)
{
    if (r.size() < 3)
        throw RispostaNonValida("B5 without sub-identifier");
    const int ss = r[2];
    const int riga = ss & 0x0F;
    Lettore l{r, 4};
    // Just table 70 hex belongs to this page: 72 hex is row 2. Another table is skipped without
    // stopping the list.
    if ((ss & 0xF0) == 0x70) {
        // The row is an index into the table, so it is checked before use.
        if (riga > 3)
            throw RispostaNonValida("B5 VSR row");
        for (auto& cella : ImmagineParametri.TabellaVSR[riga])
            memorizzo(cella, Arrotondo(DecodificoCampo(cella, l.prendo(cella)), 1), VLC);
    }
    return prossimaOFineVSR();
}

// Serves both axis blocks, told apart by the identifier in r[1]: B8 brings 16 MAP breakpoints, B9
// 17 engine-speed ones. The axis values are midpoints of the breakpoints, so they are worked out
// after the whole row is stored.
Seguito bloccoAssi(const Bytes& r)
{
    const std::uint8_t lid = r[1];
    auto& im = ImmagineParametri;
    Lettore l{r};
    const std::span<Parametro> bp(lid == idlocale::AsseDeformazioneB8 ? im.BreakpointMAPDeformazione : im.BreakpointGiriDeformazione);
    const int n = lid == idlocale::AsseDeformazioneB8 ? 16 : 17;
    for (int k = 0; k < n; ++k)
        memorizzo(bp[k], ConvertoInConSegno16(l.prendo(bp[k])), VL);
    const std::span<Parametro> asse(lid == idlocale::AsseDeformazioneB8 ? im.AsseMAPDeformazione : im.AsseGiriDeformazione);
    CalcoloPuntiMedi(bp, asse, true, false);
    return prossimaOFine();
}

// The ECU's deformation flag is what the page read: the live block's flag
// that follows it is no change of the fitter's, whatever the map image held.
Seguito bloccoBA(const Bytes& r)
{
    // A reply too short to name its probe gives -1, which changes no flag but still moves the list
    // on.
    const int p = r.size() > 2 ? r[2] : -1;
    if (p == 0 || p == 1) {
        Parametro& f = ImmagineParametri.Banchi[p].Flag;
        // Relies on field 5 of the probe's BA parameters already holding this block's value. The
        // copy is set as well, so the next live block with the same flag does not notify the page.
        f.Valore = f.ValoreLetto = f.ValoreCopia = ImmagineParametri.ParametriBA[p][5].Valore;
    }
    return prossimaOFine();
}

// The live block is accepted whatever the request code, since it comes cyclically while the page
// is open; the others must match the reading that asked for them.
const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, idlocale::DeformazioneVivo, aperto, bloccoA5},
    {RispostaBlocco, idlocale::MappaDeformazione, lettura, bloccoB5},
    {RispostaBlocco, idlocale::AsseDeformazioneB8, assi, bloccoAssi},
    {RispostaBlocco, idlocale::AsseDeformazioneB9, assi, bloccoAssi},
    {RispostaBlocco, idlocale::SondaLambda, lettura, bloccoBA},
};

const SeguitoPagina SeguitiVSR[] = {
    {RispostaBlocco, idlocale::MappaDeformazione, letturaVSR, bloccoB5VSR},
    {RispostaBlocco, idlocale::BloccoD3, letturaVSR,
     [](const Bytes& r) {
         // The block is decoded by this row itself, before the next request can go out.
         DecodificoD3(r);
         return prossimaOFineVSR();
     }},
};

void copio(Parametro* p, int n)
{
    // The values as read stay as they are; only the copy moves.
    for (int i = 0; i < n; ++i)
        p[i].ValoreCopia = p[i].Valore;
}

const SeguitoPagina ScrittureDeformazione[] = {
    {RispostaScrittura, idlocale::MappaDeformazione, [] { return aperta(Pagina::Deformazione) && CodiceTra({codicedeformazione::Mappe, codicedeformazione::Chiusura}); },
     [](const Bytes&) {
         // The code is kept now because the continuation runs later, when the queue is finished
         // and the current request code may be another.
         const int c = CodiceRichiesta;
         return avanti(Pagina::Deformazione, [c] {
             FineLista(Lista::Lettura);
             if (c == codicedeformazione::Chiusura)
                 chiudo(Pagina::Deformazione, false);
         });
     }},
    {RispostaScrittura, idlocale::SondaLambda, [] { return aperta(Pagina::Deformazione) && CodiceTra({codicedeformazione::Sonde, codicedeformazione::Chiusura}); },
     [](const Bytes&) {
         const int c = CodiceRichiesta;
         return avanti(Pagina::Deformazione, [c] {
             if (c == codicedeformazione::Chiusura)
                 chiudo(Pagina::Deformazione, false);
         });
     }},
    // The changeover command acknowledged: after P3 the page back.
    {RispostaScrittura, idlocale::ModoCalibrazione, [] { return CodiceRichiesta == codicedeformazione::Commutazione; },
     [](const Bytes&) {
         // The request is cleared at the acknowledgement, but the page is enabled only after P3
         // and the end of the request.
         AzzeroRichiestaCommutazione();
         return Seguito::DopoP3([] {
             return Seguito::Fine().poi([] {
                 abilito(Pagina::Deformazione, true);
                 cursoreNormale();
             });
         });
     }},
};

// A write keeps what was written as the copy; the closing one closes.
Seguito scrittaVSR(void (*copia)())
{
    // Captured at the acknowledgement for the same reason as on the deformation page. The row
    // conditions admit two codes, so whatever is not the plain write is the closing one.
    const int c = CodiceRichiesta;
    return avanti(Pagina::PagVSR, [c, copia] {
        if (c == codicevsr::Scrittura)
            copia();
        else
            chiudo(Pagina::PagVSR, false);
    });
}
bool scritturaVSR() { return aperta(Pagina::PagVSR) && CodiceTra({codicevsr::Scrittura, codicevsr::Chiusura}); }

// Both pages wait for the same changeover identifier; the request code, 399 here and 232 there,
// decides whose row answers.
const SeguitoPagina ScrittureVSR[] = {
    {RispostaScrittura, idlocale::CancelloAutoadattivita, [] { return aperta(Pagina::PagVSR); },
     [](const Bytes&) {
         // This row takes any request code while the page is open and hands it to the page, which
         // can tell its writes apart.
         const int c = CodiceRichiesta;
         return avanti(Pagina::PagVSR, [c] { scritturaFinita(Pagina::PagVSR, c); });
     }},
    {RispostaScrittura, idlocale::MappaDeformazione, scritturaVSR,
     [](const Bytes&) {
         return scrittaVSR([] {
             for (auto& riga : ImmagineParametri.TabellaVSR)
                 copio(riga, 8);
         });
     }},
    {RispostaScrittura, idlocale::BloccoD3, scritturaVSR,
     [](const Bytes&) {
         return scrittaVSR([] {
             auto& b = ImmagineParametri.ParametriD3;
             // Field 10 is left out, so its copy keeps the earlier value.
             for (int f : {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16})
                 b[f].ValoreCopia = b[f].Valore;
         });
     }},
    {RispostaScrittura, idlocale::ModoCalibrazione, [] { return CodiceRichiesta == codicevsr::Commutazione; },
     [](const Bytes&) {
         return Seguito::Fine().poi([] {
             abilito(Pagina::PagVSR, true);
             AzzeroRichiestaCommutazione();
         });
     }},
};

} // namespace

// Back to no probe selected and a chart time of -1, which makes the next live block start at 0.
void AzzeroStatoDeformazione() { StatoDeformazione = {}; }

void RegistroSeguitiDeformazione()
{
    RegistroSeguitiPagine(Seguiti);
    RegistroSeguitiPagine(ScrittureDeformazione);
}
void RegistroSeguitiPagVSR()
{
    RegistroSeguitiPagine(SeguitiVSR);
    RegistroSeguitiPagine(ScrittureVSR);
}

} // namespace gasecu
