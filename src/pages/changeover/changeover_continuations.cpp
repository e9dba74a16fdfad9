// The changeover page reads C3 and D3 and shows the state channels of the
// status block itself; the actuator test reads CD and drives the changeover
// command from the status words; the tank page reads B6.
#include "pages/changeover/changeover_continuations.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/status.h"
#include "mapfiles/map_image.h"
#include "params/acknowledgements.h"
#include "params/changeover_switch.h"
#include "params/channels.h"
#include "params/continuations.h"
#include "params/decoder.h"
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

bool commutazioneAperta() { return aperta(Pagina::Commutazione); }
bool commutazioneDavanti() { return CodicePagina == CodiceDi(Pagina::Commutazione); }
bool testDavanti() { return CodicePagina == CodiceDi(Pagina::TestAttuatori); }
bool serbatoioDavanti() { return CodicePagina == CodiceDi(Pagina::Serbatoio); }
bool letturaCommutazione() { return CodiceRichiesta == codicecommutazione::Lettura; }
bool letturaD3() { return aperta(Pagina::Commutazione) && CodiceRichiesta == codicecommutazione::Lettura; }
bool letturaTest() { return aperta(Pagina::TestAttuatori) && CodiceRichiesta == codicetest::Lettura; }
bool letturaSerbatoio() { return CodiceRichiesta == codiceserbatoio::Lettura; }

void fine() { finePagina(Pagina::Commutazione, ListaLettura); }

// The state channels of A7, read by the page instead of the status words.
void canaliStato(const Bytes& r)
{
    const int la = larghezzaCanale(can::STATOALIM);
    const double alim = LeggoCampo(r, 3, la);
    const double com = LeggoCampo(r, 3 + la, larghezzaCanale(can::STATOCOM));
    const QString ta = testoCanale(alim, formatoCanale(can::STATOALIM));
    const QString tc = testoCanale(com, formatoCanale(can::STATOCOM));
    if (!scrivoValoreCanale(can::STATOALIM, ta) || !scrivoValoreCanale(can::STATOCOM, tc))
        throw RispostaNonValida("state channels not requested");
    if (numeroCanale(can::STATOALIM) != -1 && numeroCanale(can::STATOCOM) != -1 && controlloCambioStato()) {
        statoCommutatore(Pagina::Commutazione);
        scrivoValoreCanale(can::STATOALIM, ta, 1);
        scrivoValoreCanale(can::STATOCOM, tc, 1);
    }
}

void statoCommutazione(const Bytes&)
{
    if (PrendoCommutazioneChiesta()) {
        invioCommutazione(std::int64_t(numeroCanale(can::STATOCOM)) & 1, codicecommutazione::Comando);
    } else {
        Libero();
    }
}

void statoTest(const Bytes&)
{
    const auto& parole = ParoleStatoBlocco;
    auto precedente = [](int i) { return vivi() ? vivi()->parolaStatoPrecedente(i) : 999; };
    auto* test = porta<PortaTestAttuatori>(Pagina::TestAttuatori);
    const int n = std::clamp(MascheraIniettori.NumeroIniettori, 0, 15);
    const bool c31 = ConfigurazioneCentralina.ha(CapacitaFamiglia::IniettoriC31MY07);
    for (int i = 0; i < n && test; ++i)
        test->mostroCilindro(i, (parole[5] >> i) & 1, c31);
    if (parole[0] != precedente(0) || parole[1] != precedente(1)) {
        int immagine = parole[1] & 1;
        if (parole[0] < 12) {
            immagine += 2;
        } else if (parole[0] >= 20 && parole[0] <= 69) {
            immagine += 6;
        } else {
            const int tutti = (1 << n) - 1;
            const bool accesi = (parole[5] & tutti) == tutti;
            if (accesi)
                TrattengoIniettori(false);
            if (test)
                test->iniettoriAccesi(accesi);
            immagine += IniettoriTrattenuti() ? 6 : 4;
        }
        if (test)
            test->mostroImmagineCommutatore(immagine);
    }
    if (test && test->attuatoriAttivi() && PrendoCommutazioneChiesta()) {
        abilito(Pagina::TestAttuatori, false);
        invioCommutazione(parole[1] & 1, codicetest::Comando);
    } else {
        Libero();
    }
}

void statoSerbatoio(const Bytes& r)
{
    Libero();
    if (auto* x = pagina(Pagina::Serbatoio))
        x->bloccoMemorizzato(r[1]);
}

void bloccoCD(const Bytes& r)
{
    const int n = MascheraIniettori.NumeroIniettori;
    int d = int(LeggoCampo(r, 4, 1));
    auto* test = porta<PortaTestAttuatori>(Pagina::TestAttuatori);
    if (test)
        test->mostroIniettori(n, ConfigurazioneCentralina.ha(CapacitaFamiglia::IniettoriC31MY07));
    const auto [minimo, massimo] = test ? test->limitiRitardo() : std::pair<int, int>{3, 30};
    if (d > massimo || d < minimo)
        d = 3;
    MascheraIniettori.Ritardo = MascheraIniettori.RitardoLetto = d;
    if (test)
        test->mostroRitardo(d);
    if (Prossima(ListaLettura, false))
        return;
    finePagina(Pagina::TestAttuatori, ListaLettura);
}

void bloccoC3(const Bytes& r)
{
    FermoTimeout();
    auto& im = ImmagineParametri;
    int pos = 3;
    for (int riga = 0; riga < 26; ++riga) {
        Parametro& p = im.TabellaCommutazione[riga];
        if (pos <= int(r.size())) {
            // each row converts by its codec (the LED option word, row 23, is a set of bits, read unsigned)
            const double grezzo = LeggoCampo(r, pos, p.Larghezza);
            const double v = Arrotondo(DecodificoCampo(p, grezzo), DecimaliFormato(p.Formato));
            memorizzo(p, v, VLCM);
            RicordoGrezzo(p, grezzo, v);
            im.IndiceMassimoCommutazione = riga;
        } else {
            memorizzo(p, 0, VLCM);
        }
        pos += p.Larghezza;
    }
    if (Prossima(ListaLettura))
        return;
    fine();
}

void bloccoD3(const Bytes& r)
{
    FermoTimeout();
    DecodificoD3(r);
    if (!Prossima(ListaLettura))
        fine();
}

void bloccoB6(const Bytes& r)
{
    FermoTimeout();
    auto& im = ImmagineParametri;
    auto& t = im.TabellaSerbatoio;
    Lettore l{r};
    for (int p = 0; p < 7; ++p) {
        const double v = ConvertoInConSegno16(l.prendo(t[p].Grezzo));
        Parametro& dest = p < 2 ? t[p].Grezzo : t[p].Percentuale;
        dest.Valore = v;
    }
    memorizzo(im.B6Extra[0], ConvertoInConSegno16(l.prendo(im.B6Extra[0])), VL);
    for (int i = 1; i < 4; ++i)
        memorizzo(im.B6Extra[i], l.prendo(im.B6Extra[i]), VL);
    ImpostoPercentualiSerbatoio(im.B6Extra[3].Valore, ModoFile);
    for (int p = 2; p < 7; ++p)
        t[p].Grezzo.Valore = ConvertoLivelloInGrezzo(t[p].Percentuale.Valore);
    for (auto& punto : t) {
        punto.Grezzo.ValoreLetto = punto.Grezzo.Valore;
        punto.Percentuale.ValoreLetto = punto.Percentuale.Valore;
    }
    if (Prossima(ListaLettura))
        return;
    finePagina(Pagina::Serbatoio, ListaLettura);
}

const SeguitoPagina SeguitiCommutazione[] = {
    {RispostaBlocco, 0xA7, commutazioneAperta, canaliStato, Tappa::Lettura},
    {RispostaBlocco, 0xA7, commutazioneDavanti, statoCommutazione},
    {RispostaBlocco, 0xCE, commutazioneDavanti, statoCommutazione},
    {RispostaBlocco, 0xC3, letturaCommutazione, bloccoC3},
    {RispostaBlocco, 0xD3, letturaD3, bloccoD3},
};

const SeguitoPagina SeguitiTest[] = {
    {RispostaBlocco, 0xA7, testDavanti, statoTest},
    {RispostaBlocco, 0xCE, testDavanti, statoTest},
    {RispostaBlocco, 0xCD, letturaTest, bloccoCD},
};

const SeguitoPagina SeguitiSerbatoio[] = {
    {RispostaBlocco, 0xA7, serbatoioDavanti, statoSerbatoio},
    {RispostaBlocco, 0xCE, serbatoioDavanti, statoSerbatoio},
    {RispostaBlocco, 0xB6, letturaSerbatoio, bloccoB6},
};

// The restore writes of the table, then the page closes.
// The page's leaving writes, C3 then D3: the page closes on the last answer.
void scrittaUscita(bool successiva)
{
    FermoTimeout();
    if (CodaScrittura.Indice >= 0) {
        PausaP3();
        if (InvioProssimaRichiesta(CodaScrittura))
            return;
    }
    cursoreNormale();
    CodiceRichiesta = -1;
    Libero();
    chiudo(Pagina::Commutazione, successiva);
}
void ripristino(const Bytes&) { scrittaUscita(guidata()); }
void chiusura(const Bytes&) { scrittaUscita(false); }
void scrittaTabella(const Bytes&) { avanzo(Pagina::Commutazione, CodaScrittura, true); }

// The tank table's write; on the newer ECU types the copy into ECU memory follows.
void scrittaSerbatoio(const Bytes&)
{
    const int c = CodiceRichiesta;
    // The copy writes ECU memory at the fourth address constant + 4: without
    // that constant there is no safe address, so the copy is left out.
    const bool recente = ConfigurazioneCentralina.ha(CapacitaFamiglia::CopiaSerbatoio);
    const bool copia = recente && CostanteIndirizzo(4) > 0;
    if (recente && !copia)
        qWarning("tank table: no memory address for the copy (address constant 4 unset), copy not sent");
    if (!copia) {
        FermoTimeout();
        abilito(Pagina::Serbatoio, true);
        cursoreNormale();
        Libero();
        if (c == codiceserbatoio::Chiusura)
            chiudo(Pagina::Serbatoio, guidata());
        CodiceRichiesta = -1;
        return;
    }
    const bool valore = CopiaSerbatoioInviata;
    CodiceRichiesta = c == codiceserbatoio::Chiusura ? codiceserbatoio::CopiaChiusura : codiceserbatoio::Copia;
    InvioTrama(CreoTrama(RichiestaScrittura(idlocale::ScritturaMemoria, DatiCopiaSerbatoio(valore))));
    if (TimeOutReq)
        TimeOutReq->setEnabled(true);
}
// The copy into ECU memory acknowledged: the page back (and closed after the closing one).
void copiaSerbatoio(const Bytes&)
{
    const int c = CodiceRichiesta;
    FermoTimeout();
    abilito(Pagina::Serbatoio, true);
    cursoreNormale();
    Libero();
    if (c == codiceserbatoio::CopiaChiusura)
        chiudo(Pagina::Serbatoio, guidata());
    CodiceRichiesta = -1;
}

const SeguitoPagina ScrittureCommutazione[] = {
    {RispostaScrittura, 0xC3, [] { return CodiceRichiesta == codicecommutazione::Tabella; }, scrittaTabella},
    {RispostaScrittura, 0xC3, [] { return CodiceRichiesta == codicecommutazione::Ripristino; }, ripristino},
    {RispostaScrittura, 0xD3, [] { return aperta(Pagina::Commutazione) && CodiceRichiesta == codicecommutazione::Tabella; }, scrittaTabella},
    {RispostaScrittura, 0xD3, [] { return aperta(Pagina::Commutazione) && CodiceRichiesta == codicecommutazione::Ripristino; }, ripristino},
    {RispostaScrittura, 0xC3, [] { return CodiceRichiesta == codicecommutazione::Chiusura; }, chiusura},
    {RispostaScrittura, 0xD3, [] { return aperta(Pagina::Commutazione) && CodiceRichiesta == codicecommutazione::Chiusura; }, chiusura},
    {RispostaScrittura, 0xCE, [] { return CodiceRichiesta == codicecommutazione::Comando; }, [](const Bytes&) { fineComando(std::nullopt); }},
};

const SeguitoPagina ScrittureTestAttuatori[] = {
    {RispostaScrittura, 0xCD,
     [] { return aperta(Pagina::TestAttuatori) && (CodiceRichiesta == codicetest::Scrittura || CodiceRichiesta == codicetest::Chiusura); },
     [](const Bytes&) {
         const int c = CodiceRichiesta;
         if (avanzo(Pagina::TestAttuatori) && c == codicetest::Chiusura)
             chiudo(Pagina::TestAttuatori, false);
     }},
    {RispostaScrittura, 0xCE, [] { return CodiceRichiesta == codicetest::Comando; },
     [](const Bytes&) { fineComando(Pagina::TestAttuatori); }},
};

const SeguitoPagina ScrittureSerbatoio[] = {
    {RispostaScrittura, 0xB6, [] { return CodiceRichiesta == codiceserbatoio::Scrittura || CodiceRichiesta == codiceserbatoio::Chiusura; }, scrittaSerbatoio},
    // The memory-write loops go on only on their own acknowledgement.
    {RispostaScrittura, 0xB7, [] { return CodiceRichiesta == codiceserbatoio::Copia || CodiceRichiesta == codiceserbatoio::CopiaChiusura; }, copiaSerbatoio},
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
