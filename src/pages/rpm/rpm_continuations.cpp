// The RPM-signal page decodes C8 whenever it comes (its lists give two of the
// fields) and reads its own list; the MAP and petrol-pressure calibrations
// read D9 and DA in their write queues.
#include "pages/rpm/rpm_continuations.h"

#include "ident/configuration.h"
#include "link/wire.h"
#include "params/changeover_switch.h"
#include "params/continuations.h"
#include "params/decoder.h"
#include "params/flow.h"
#include "params/steps.h"
#include "params/write_queue.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"

#include <QStringList>

#include <algorithm>

namespace gasecu {

using namespace params;

namespace {

bool sempre() { return true; }

// A write acknowledged: after P3 the queue's next entry; at its end the request
// ends and the form is back, then dopo.
Seguito avanti(Pagina form, std::function<void()> dopo)
{
    return Avanzo(form, Lista::Scrittura, false, std::move(dopo));
}
bool taraturaMAP() { return aperta(Pagina::T_MAP) && CodiceRichiesta == codicemap::Lettura; }
bool taraturaPressione() { return aperta(Pagina::T_PressBenz) && CodiceRichiesta == codicepressione::Lettura; }

Seguito bloccoC8(const Bytes& r)
{
    auto& im = ImmagineParametri;
    auto& c8 = im.ParametriC8;
    auto* giri = porta<PortaGiri>(Pagina::T_Giri);
    auto voci = [&](ListaGiri lista) { return giri ? giri->voci(lista) : QStringList{}; };
    auto scelgo = [&](ListaGiri lista, int i) {
        if (giri)
            giri->selezionoVoce(lista, i);
    };
    im.LunghezzaRispostaC8 = int(r.size());
    Lettore l{r};
    for (int f = 1; f <= 16; ++f) {
        Parametro& p = c8[f];
        const double letto = l.prendo(p);
        // each field converts by its codec; what follows is the page's: its lists and its rounding
        double v = DecodificoCampo(p, letto);
        if (f == 2 && guidata())
            v = p.Valore;
        if (f == 7) {
            v = std::clamp(v, 0.0, 12.0);
            scelgo(ListaGiri::PercWinDP, int(v));
        } else if (f == 9) {
            const QStringList elenco = voci(ListaGiri::PercWinTON);
            scelgo(ListaGiri::PercWinTON, 0);
            for (int i = 0; i < elenco.size(); ++i)
                if (ConvertoTestoInNumero(elenco[i]) == v)
                    scelgo(ListaGiri::PercWinTON, i);
        } else if (f == 10) {
            // the speed limit's period reads as rpm by the injection timing of field 1
            v = ConvertoGiriInPeriodoLettura(v, c8[1].Valore);
        } else if (f == 11) {
            const int i = int(v);
            const QStringList elenco = voci(ListaGiri::PercSafTON);
            if (i < 0 || i >= elenco.size())
                throw RispostaNonValida("C8 PercSafTON index");
            scelgo(ListaGiri::PercSafTON, i);
            v = ConvertoTestoInNumero(elenco[i]);
        }
        if (f >= 8 && f <= 12 && f != 11)
            v = ArrotondoFormato(v, p.Formato);
        memorizzo(p, v, VLC);
        // The shares, times and speed limit are limited or rounded for the page, and
        // 0x8000 reads as 0: their words go back as read.
        if (f >= 6 && f <= 12)
            RicordoGrezzo(p, letto, v);
    }
    if (l.presenti(c8[17].Larghezza + c8[18].Larghezza)) {
        memorizzo(c8[17], l.prendo(c8[17]), VLC);
        memorizzo(c8[18], l.prendo(c8[18]), VLC);
        im.AnticipoIniezioneAttivo = (c8[13].Valore != 4352 || c8[14].Valore != 13090) ? 1 : 0;
    } else {
        for (int f : {13, 14, 15, 17})
            memorizzo(c8[f], -1, VLC);
        im.AnticipoIniezioneAttivo = 0;
        l.pos += c8[17].Larghezza + c8[18].Larghezza;
    }
    if (im.LunghezzaRispostaC8 >= 32) {
        memorizzo(c8[19], l.prendo(c8[19]), VL);
        memorizzo(c8[20], l.prendo(c8[20]), VL);
    }
    // The RPM-signal page checks the signal whenever the block comes, open or not.
    if (auto* x = pagina(Pagina::T_Giri))
        x->bloccoMemorizzato(0xC8);
    if (!aperta(Pagina::T_Giri) || CodiceRichiesta != codicegiri::Lettura)
        return Seguito::Recupero(CodiceRichiesta);
    return ProssimaVoce(Lista::Lettura, Seguito::Fine().poi([] {
        SvuotoLista(Lista::Lettura);
        cursoreNormale();
        lettureFinite(Pagina::T_Giri);
    }));
}

Seguito bloccoTaratura(const Bytes& r)
{
    const bool map = r[1] == idlocale::BloccoD9;
    auto& b = map ? ImmagineParametri.ParametriD9 : ImmagineParametri.ParametriDA;
    static const int pos[10] = {3, 5, 7, 9, 10, 11, 12, 14, 16, 18};
    const bool decimi = ConfigurazioneCentralina.ha(CapacitaFamiglia::PressioneInDecimi);
    for (int f = 1; f <= 10; ++f) {
        const bool byte = f >= 4 && f <= 6;
        const double grezzo = LeggoCampo(r, pos[f - 1], byte ? 1 : 2);
        double v = DecodificoCampo(b[f], grezzo, decimi);
        // a pressure of 0 (or none) is the sensor's default
        if ((f == 8 || f == 10) && v == 0) {
            if (map)
                v = f == 8 ? 350 : 1000;
            else if (decimi)
                v = f == 8 ? 50 : 100;
            else
                v = f == 8 ? 3000 : 4500;
        }
        memorizzo(b[f], v, VL);
        // a point of 0 is none: it goes back as the default; 0x8000 goes back as read
        if (grezzo == 0 && (f == 8 || f == 10))
            DimenticoGrezzo(b[f]);
        else
            RicordoGrezzo(b[f], grezzo, v);
    }
    return Seguito::Prossima(Lista::Scrittura, FinePagina(map ? Pagina::T_MAP : Pagina::T_PressBenz, Lista::Scrittura));
}

const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, idlocale::BloccoC8, sempre, bloccoC8},
};

const SeguitoPagina SeguitiTaratura[] = {
    {RispostaBlocco, idlocale::BloccoD9, taraturaMAP, bloccoTaratura},
    {RispostaBlocco, idlocale::BloccoDA, taraturaPressione, bloccoTaratura},
};

bool scrittura() { return CodiceRichiesta >= codicegiri::Scrittura && CodiceRichiesta <= codicegiri::Riquadro; }
// The page open: the next write, else the page back and what follows the code.
Seguito scritta(int c)
{
    return avanti(Pagina::T_Giri, [c] {
        if (c == codicegiri::Chiusura)
            chiudo(Pagina::T_Giri, guidata());
        else
            scritturaFinita(Pagina::T_Giri, c);
    });
}

const SeguitoPagina ScrittureT_Giri[] = {
    {RispostaScrittura, idlocale::BloccoC8, scrittura,
     [](const Bytes&) {
         if (aperta(Pagina::T_Giri))
             return scritta(CodiceRichiesta);
         return Seguito::Nessuno();
     }},
    // The changeover command: after P3 the page's queue goes on (with the page closed, it stands).
    {RispostaScrittura, idlocale::ModoCalibrazione, scrittura,
     [](const Bytes&) {
         const int c = CodiceRichiesta;
         return Seguito::DopoP3([c] {
             AzzeroRichiestaCommutazione();
             if (!aperta(Pagina::T_Giri))
                 return Seguito::Fermo();
             return scritta(c);
         });
     }},
};

const SeguitoPagina ScrittureTaraturaSensori[] = {
    {RispostaScrittura, idlocale::BloccoD9, [] { return aperta(Pagina::T_MAP) && CodiceRichiesta == codicemap::Chiusura; },
     [](const Bytes&) { return avanti(Pagina::T_MAP, [] { chiudo(Pagina::T_MAP, guidata()); }); }},
    {RispostaScrittura, idlocale::BloccoDA, [] { return aperta(Pagina::T_PressBenz) && CodiceRichiesta == codicepressione::Chiusura; },
     [](const Bytes&) { return avanti(Pagina::T_PressBenz, [] { chiudo(Pagina::T_PressBenz, guidata()); }); }},
};

} // namespace

void RegistroSeguitiT_Giri()
{
    RegistroSeguitiPagine(Seguiti);
    RegistroSeguitiPagine(ScrittureT_Giri);
}
void RegistroSeguitiTaraturaSensori()
{
    RegistroSeguitiPagine(SeguitiTaratura);
    RegistroSeguitiPagine(ScrittureTaraturaSensori);
}

} // namespace gasecu
