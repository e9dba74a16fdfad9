// The changeover page reads C3 and D3 and shows the state channels of the
// status block itself; the actuator test reads CD and drives the changeover
// command from the status words; the tank page reads B6.
#include "pages/changeover/changeover_continuations.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/status.h"
#include "link/wire.h"
#include "mapfiles/map_image.h"
#include "params/acknowledgements.h"
#include "params/changeover_switch.h"
#include "params/channels.h"
#include "params/continuations.h"
#include "params/decoder.h"
#include "params/flow.h"
#include "params/steps.h"
#include "params/write_queue.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"

#include <QStringList>
#include <QtGlobal>

#include <algorithm>

namespace gasecu {

using namespace params;

namespace {

// Two kinds of condition feed the tables below: aperta() asks about the page itself, while the
// Davanti tests compare CodicePagina with the page's own code. The status rows that can send a
// command use the second kind.
bool commutazioneAperta() { return aperta(Pagina::Commutazione); }
bool commutazioneDavanti() { return CodicePagina == CodiceDi(Pagina::Commutazione); }
bool testDavanti() { return CodicePagina == CodiceDi(Pagina::TestAttuatori); }
bool serbatoioDavanti() { return CodicePagina == CodiceDi(Pagina::Serbatoio); }
bool letturaCommutazione() { return CodiceRichiesta == codicecommutazione::Lettura; }
// Lettura is the code of both reads, C3 and D3; the D3 row also asks that the page is open.
bool letturaD3() { return aperta(Pagina::Commutazione) && CodiceRichiesta == codicecommutazione::Lettura; }
bool letturaTest() { return aperta(Pagina::TestAttuatori) && CodiceRichiesta == codicetest::Lettura; }
bool letturaSerbatoio() { return CodiceRichiesta == codiceserbatoio::Lettura; }

Seguito fine() { return FinePagina(Pagina::Commutazione, Lista::Lettura); }

// A write acknowledged: after P3 the queue's next entry; at its end the request
// ends and the form is back, then dopo.
Seguito avanti(Pagina form, bool indiceTenuto = false, std::function<void()> dopo = {})
{
    return Avanzo(form, Lista::Scrittura, indiceTenuto, std::move(dopo));
}

// The changeover command 3B CE under this request code.
Seguito comando(bool bit0, int codice)
{
    // The data byte is the inverse of bit0, and the callers pass bit 0 of the present state, so
    // the command asks for the other state: 1 now sends 0x00, 0 now sends 0x01.
    return Seguito::Invio(RichiestaScrittura(idlocale::ModoCalibrazione, {std::uint8_t(bit0 ? 0x00 : 0x01)}), codice);
}

// The changeover command acknowledged: after P3 the form (when given) back.
Seguito comandoFinito(std::optional<Pagina> form)
{
    // Cleared at once, outside the callback, while the form and the cursor come back only after
    // P3. form is captured by value because the callbacks run after this function has returned.
    AzzeroRichiestaCommutazione();
    return Seguito::DopoP3([form] {
        return Seguito::Fine().poi([form] {
            if (form)
                abilito(*form, true);
            cursoreNormale();
        });
    });
}

// The state channels of A7, read by the page instead of the status words:
// the request goes on from the page's next row.
Seguito canaliStato(const Bytes& r)
{
    // The two channels lie back to back from position 3, so the second starts where the first
    // one's width ends: with a width of 1 they are read at 3 and 4.
    const int la = larghezzaCanale(can::STATOALIM);
    const double alim = LeggoCampo(r, 3, la);
    const double com = LeggoCampo(r, 3 + la, larghezzaCanale(can::STATOCOM));
    const QString ta = testoCanale(alim, formatoCanale(can::STATOALIM));
    const QString tc = testoCanale(com, formatoCanale(can::STATOCOM));
    // A text that cannot be stored ends the handling with an exception, before any state is
    // compared or shown. If the first store fails the second is not tried.
    if (!scrivoValoreCanale(can::STATOALIM, ta) || !scrivoValoreCanale(can::STATOCOM, tc))
        throw RispostaNonValida("state channels not requested");
    // The value -1 is what the page puts in both samples when it opens, so nothing is compared
    // until both channels have a real reading. The copy in sample 1 is brought up to date only
    // after controlloCambioStato has answered, and only on a change.
    if (numeroCanale(can::STATOALIM) != -1 && numeroCanale(can::STATOCOM) != -1 && controlloCambioStato()) {
        statoCommutatore(Pagina::Commutazione);
        scrivoValoreCanale(can::STATOALIM, ta, 1);
        scrivoValoreCanale(can::STATOCOM, tc, 1);
    }
    // Nessuno leaves the A7 answer to statoCommutazione, the next row of the table, which may
    // still send the command.
    return Seguito::Nessuno();
}

Seguito statoCommutazione(const Bytes&)
{
    // The click only leaves a request; it is served here, on a status answer, so the command is
    // based on the state just read. The channel is a double, hence the cast before bit 0 is
    // tested.
    if (PrendoCommutazioneChiesta())
        return comando(std::int64_t(numeroCanale(can::STATOCOM)) & 1, codicecommutazione::Comando);
    return Seguito::Libero();
}

Seguito statoTest(const Bytes&)
{
    const auto& parole = ParoleStatoBlocco;
    // Without live data the previous word counts as 999, so a status word with another value is
    // taken as changed and the picture is drawn.
    auto precedente = [](int i) { return vivi() ? vivi()->parolaStatoPrecedente(i) : 999; };
    auto* test = porta<PortaTestAttuatori>(Pagina::TestAttuatori);
    // The limit of 15 keeps the shifts and the mask below within an int whatever the configured
    // number of injectors is.
    const int n = std::clamp(MascheraIniettori.NumeroIniettori, 0, 15);
    const bool c31 = ConfigurazioneCentralina.ha(CapacitaFamiglia::IniettoriC31MY07);
    for (int i = 0; i < n && test; ++i)
        test->mostroCilindro(i, (parole[5] >> i) & 1, c31);
    // The cylinders above are refreshed at each answer, the switch picture only when word 0 or
    // word 1 differs from the previous one.
    if (parole[0] != precedente(0) || parole[1] != precedente(1)) {
        // The picture index is bit 0 of word 1 plus an even base chosen by word 0: 2 below 12, 6
        // from 20 to 69, and 4 or 6 for the rest. Word 0 at 30 with bit 0 set gives 7.
        int immagine = parole[1] & 1;
        if (parole[0] < 12) {
            immagine += 2;
        } else if (parole[0] >= 20 && parole[0] <= 69) {
            immagine += 6;
        } else {
            // One bit for each injector: with n = 4 the mask is 15, and the injectors count as lit
            // only if the low four bits of word 5 are all set.
            const int tutti = (1 << n) - 1;
            const bool accesi = (parole[5] & tutti) == tutti;
            // The hold is released before IniettoriTrattenuti() is read for the picture, so the
            // same answer that shows them all lit already uses the new state.
            if (accesi)
                TrattengoIniettori(false);
            if (test)
                test->iniettoriAccesi(accesi);
            immagine += IniettoriTrattenuti() ? 6 : 4;
        }
        if (test)
            test->mostroImmagineCommutatore(immagine);
    }
    // The request is asked for last, so PrendoCommutazioneChiesta is not called while the page is
    // gone or its actuators are not active.
    if (test && test->attuatoriAttivi() && PrendoCommutazioneChiesta()) {
        // The page stays disabled while the command is out; comandoFinito, given this page,
        // enables it again after the acknowledgement.
        abilito(Pagina::TestAttuatori, false);
        return comando(parole[1] & 1, codicetest::Comando);
    }
    return Seguito::Libero();
}

Seguito statoSerbatoio(const Bytes& r)
{
    // The identifier is copied because the callback runs later, without the answer. The page is
    // looked up inside the callback too, as it may have closed by then.
    const std::uint8_t lid = r[1];
    return Seguito::Libero().poi([lid] {
        if (auto* x = pagina(Pagina::Serbatoio))
            x->bloccoMemorizzato(lid);
    });
}

Seguito bloccoCD(const Bytes& r)
{
    const int n = MascheraIniettori.NumeroIniettori;
    int d = int(LeggoCampo(r, 4, 1));
    auto* test = porta<PortaTestAttuatori>(Pagina::TestAttuatori);
    if (test)
        test->mostroIniettori(n, ConfigurazioneCentralina.ha(CapacitaFamiglia::IniettoriC31MY07));
    // With no page to ask, the delay limits are 3 and 30. A delay outside the limits becomes 3,
    // not the nearer limit: with these limits 45 is stored as 3.
    const auto [minimo, massimo] = test ? test->limitiRitardo() : std::pair<int, int>{3, 30};
    if (d > massimo || d < minimo)
        d = 3;
    // The delay after the correction is also kept as the one read, so the correction does not look
    // like a change made by the user.
    MascheraIniettori.Ritardo = MascheraIniettori.RitardoLetto = d;
    if (test)
        test->mostroRitardo(d);
    return Seguito::Prossima(Lista::Lettura, FinePagina(Pagina::TestAttuatori, Lista::Lettura));
}

Seguito bloccoC3(const Bytes& r)
{
    auto& im = ImmagineParametri;
    // pos moves on by each row's width even past the end of the answer. With rows one byte wide
    // and a size of 21, rows 0 to 18 are read at positions 3 to 21, rows 19 to 25 become 0 and
    // IndiceMassimoCommutazione stays at 18, which keeps the overlap frame of the page hidden.
    int pos = 3;
    for (int riga = 0; riga < 26; ++riga) {
        Parametro& p = im.TabellaCommutazione[riga];
        if (pos <= int(r.size())) {
            // each row converts by its codec (the LED option word, row 23, is a set of bits, read unsigned)
            const double grezzo = LeggoCampo(r, pos, p.Larghezza);
            // Rounding to the decimals of the row's format keeps the stored value equal to the one
            // its box text converts back to; the page compares the two exactly to find changes.
            const double v = Arrotondo(DecodificoCampo(p, grezzo), DecimaliFormato(p.Formato));
            memorizzo(p, v, VLCM);
            RicordoGrezzo(p, grezzo, v);
            im.IndiceMassimoCommutazione = riga;
        } else {
            memorizzo(p, 0, VLCM);
        }
        pos += p.Larghezza;
    }
    return ProssimaVoce(Lista::Lettura, fine());
}

Seguito bloccoD3(const Bytes& r)
{
    DecodificoD3(r);
    return ProssimaVoce(Lista::Lettura, fine());
}

Seguito bloccoB6(const Bytes& r)
{
    auto& im = ImmagineParametri;
    auto& t = im.TabellaSerbatoio;
    // The reader hands out the fields one after the other, so the order of the prendo calls is the
    // layout of the block and must not change.
    Lettore l{r};
    for (int p = 0; p < 7; ++p) {
        // The first two points arrive as raw values, the other five as percentages; the form that
        // did not arrive is worked out further down.
        Parametro& dest = p < 2 ? t[p].Grezzo : t[p].Percentuale;
        dest.Valore = LeggoGrezzoCampo(dest, l.prendo(t[p].Grezzo), false);
    }
    memorizzo(im.B6Extra[0], LeggoGrezzoCampo(im.B6Extra[0], l.prendo(im.B6Extra[0]), false), VL);
    for (int i = 1; i < 4; ++i)
        memorizzo(im.B6Extra[i], l.prendo(im.B6Extra[i]), VL);
    // This needs B6Extra[3], so it follows the reads above; the raw values of points 2 to 6 are
    // then derived from their percentages.
    ImpostoPercentualiSerbatoio(im.B6Extra[3].Valore, ModoFile);
    for (int p = 2; p < 7; ++p)
        t[p].Grezzo.Valore = ConvertoLivelloInGrezzo(t[p].Percentuale.Valore);
    // The values are copied as read only when both forms of each point are filled, so the derived
    // ones start out unchanged as well.
    for (auto& punto : t) {
        punto.Grezzo.ValoreLetto = punto.Grezzo.Valore;
        punto.Percentuale.ValoreLetto = punto.Percentuale.Valore;
    }
    return ProssimaVoce(Lista::Lettura, FinePagina(Pagina::Serbatoio, Lista::Lettura));
}

const SeguitoPagina SeguitiCommutazione[] = {
    {RispostaBlocco, idlocale::StatoA7, commutazioneAperta, canaliStato, Tappa::Lettura},
    {RispostaBlocco, idlocale::StatoA7, commutazioneDavanti, statoCommutazione},
    {RispostaBlocco, idlocale::StatoCE, commutazioneDavanti, statoCommutazione},
    {RispostaBlocco, idlocale::BloccoC3, letturaCommutazione, bloccoC3},
    {RispostaBlocco, idlocale::BloccoD3, letturaD3, bloccoD3},
};

const SeguitoPagina SeguitiTest[] = {
    {RispostaBlocco, idlocale::StatoA7, testDavanti, statoTest},
    {RispostaBlocco, idlocale::StatoCE, testDavanti, statoTest},
    {RispostaBlocco, idlocale::MascheraIniettori, letturaTest, bloccoCD},
};

const SeguitoPagina SeguitiSerbatoio[] = {
    {RispostaBlocco, idlocale::StatoA7, serbatoioDavanti, statoSerbatoio},
    {RispostaBlocco, idlocale::StatoCE, serbatoioDavanti, statoSerbatoio},
    {RispostaBlocco, idlocale::BloccoB6, letturaSerbatoio, bloccoB6},
};

// The restore writes of the table, then the page closes.
// The page's leaving writes, C3 then D3: the page closes on the last answer.
Seguito scrittaUscita(bool successiva)
{
    // The closing step is prepared first because it serves both ways: at once when the write list
    // has a negative index, otherwise as what follows its last entry.
    Seguito chiusa = Seguito::Fine().poi([successiva] {
        cursoreNormale();
        chiudo(Pagina::Commutazione, successiva);
    });
    if (IndiceLista(Lista::Scrittura) < 0)
        return chiusa;
    return ProssimaVoce(Lista::Scrittura, chiusa);
}
// Only the restore passes guidata() on to chiudo; the closing write after a save passes false.
Seguito ripristino(const Bytes&) { return scrittaUscita(guidata()); }
Seguito chiusura(const Bytes&) { return scrittaUscita(false); }
Seguito scrittaTabella(const Bytes&) { return avanti(Pagina::Commutazione, true); }

// The tank page back, and closed after the closing write.
Seguito serbatoioScritto(bool chiudendo)
{
    return Seguito::Fine().poi([chiudendo] {
        abilito(Pagina::Serbatoio, true);
        cursoreNormale();
        if (chiudendo)
            chiudo(Pagina::Serbatoio, guidata());
    });
}

// The tank table's write; on the newer ECU types the copy into ECU memory follows.
Seguito scrittaSerbatoio(const Bytes&)
{
    // The request code decides both whether the page closes and which code the copy gets: 311 goes
    // on as 411 and 312 as 412, by which copiaSerbatoio still knows that the page must close.
    const int c = CodiceRichiesta;
    // The copy writes ECU memory at the fourth address constant + 4: without
    // that constant there is no safe address, so the copy is left out.
    const bool recente = ConfigurazioneCentralina.ha(CapacitaFamiglia::CopiaSerbatoio);
    const bool copia = recente && CostanteIndirizzo(4) > 0;
    if (recente && !copia)
        qWarning("tank table: no memory address for the copy (address constant 4 unset), copy not sent");
    if (!copia)
        return serbatoioScritto(c == codiceserbatoio::Chiusura);
    const bool valore = CopiaSerbatoioInviata;
    return Seguito::Invio(RichiestaScrittura(idlocale::ScritturaMemoria, DatiCopiaSerbatoio(valore)),
                          c == codiceserbatoio::Chiusura ? codiceserbatoio::CopiaChiusura : codiceserbatoio::Copia);
}
// The copy into ECU memory acknowledged: the page back (and closed after the closing one).
Seguito copiaSerbatoio(const Bytes&) { return serbatoioScritto(CodiceRichiesta == codiceserbatoio::CopiaChiusura); }

const SeguitoPagina ScrittureCommutazione[] = {
    {RispostaScrittura, idlocale::BloccoC3, [] { return CodiceRichiesta == codicecommutazione::Tabella; }, scrittaTabella},
    {RispostaScrittura, idlocale::BloccoC3, [] { return CodiceRichiesta == codicecommutazione::Ripristino; }, ripristino},
    {RispostaScrittura, idlocale::BloccoD3, [] { return aperta(Pagina::Commutazione) && CodiceRichiesta == codicecommutazione::Tabella; }, scrittaTabella},
    {RispostaScrittura, idlocale::BloccoD3, [] { return aperta(Pagina::Commutazione) && CodiceRichiesta == codicecommutazione::Ripristino; }, ripristino},
    {RispostaScrittura, idlocale::BloccoC3, [] { return CodiceRichiesta == codicecommutazione::Chiusura; }, chiusura},
    {RispostaScrittura, idlocale::BloccoD3, [] { return aperta(Pagina::Commutazione) && CodiceRichiesta == codicecommutazione::Chiusura; }, chiusura},
    {RispostaScrittura, idlocale::ModoCalibrazione, [] { return CodiceRichiesta == codicecommutazione::Comando; }, [](const Bytes&) { return comandoFinito(std::nullopt); }},
};

const SeguitoPagina ScrittureTestAttuatori[] = {
    {RispostaScrittura, idlocale::MascheraIniettori,
     [] { return aperta(Pagina::TestAttuatori) && (CodiceRichiesta == codicetest::Scrittura || CodiceRichiesta == codicetest::Chiusura); },
     [](const Bytes&) {
         // Read before avanti starts, so that the callback does not depend on what CodiceRichiesta
         // holds when it runs.
         const bool chiudendo = CodiceRichiesta == codicetest::Chiusura;
         return avanti(Pagina::TestAttuatori, false, [chiudendo] {
             if (chiudendo)
                 chiudo(Pagina::TestAttuatori, false);
         });
     }},
    {RispostaScrittura, idlocale::ModoCalibrazione, [] { return CodiceRichiesta == codicetest::Comando; },
     [](const Bytes&) { return comandoFinito(Pagina::TestAttuatori); }},
};

const SeguitoPagina ScrittureSerbatoio[] = {
    {RispostaScrittura, idlocale::BloccoB6, [] { return CodiceRichiesta == codiceserbatoio::Scrittura || CodiceRichiesta == codiceserbatoio::Chiusura; }, scrittaSerbatoio},
    // The memory-write loops go on only on their own acknowledgement.
    {RispostaScrittura, idlocale::ScritturaMemoria, [] { return CodiceRichiesta == codiceserbatoio::Copia || CodiceRichiesta == codiceserbatoio::CopiaChiusura; }, copiaSerbatoio},
};

} // namespace

void RegistroSeguitiCommutazione()
{
    RegistroSeguitiPagine(SeguitiCommutazione);
    RegistroSeguitiPagine(ScrittureCommutazione);
}
void RegistroSeguitiTestAttuatori()
{
    RegistroSeguitiPagine(SeguitiTest);
    RegistroSeguitiPagine(ScrittureTestAttuatori);
}
void RegistroSeguitiSerbatoio()
{
    RegistroSeguitiPagine(SeguitiSerbatoio);
    RegistroSeguitiPagine(ScrittureSerbatoio);
}

} // namespace gasecu
