// The transients page reads its blocks twice (the values, then the ECU's
// stored copies); its later runs read a shorter list.
#include "pages/transients/transients_continuations.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/wire.h"
#include "params/changeover_switch.h"
#include "params/continuations.h"
#include "params/decoder.h"
#include "params/flow.h"
#include "params/steps.h"
#include "params/write_queue.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"

#include <span>

namespace gasecu {

using namespace params;

namespace {

// The two passes fill different copies.
Copie copia() { return CodiceRichiesta == codicetr::SecondaLettura ? LM : VC; }

// Does not ask which page is open. The C9 entry uses it alone, while lettura and valori add that
// test.
bool codice() { return CodiceRichiesta == codicetr::Lettura || CodiceRichiesta == codicetr::SecondaLettura; }
bool lettura() { return aperta(Pagina::TranRil) && codice(); }
bool valori() { return aperta(Pagina::TranRil) && CodiceRichiesta == codicetr::Lettura; }

// Shortens the read list for the page's later runs.
void accorcioLista()
{
    const int v = IdentificazioneCentralina.VersioneSoftware;
    // Version 8 gives entry 6 whatever SparkAdv holds. From version 9 on it is 26 with SparkAdv
    // above 0, and 7 otherwise.
    const int voce = v < 9 ? 6 : (ConfigurazioneCentralina.SparkAdv > 0 ? 26 : 7);
    CodaRichieste(Lista::Lettura, voce).chiudo();
}

// The reads are over: the request ends, then the page is told.
Seguito fine(bool accorcio)
{
    // The flag is captured by value because the lambda runs later, when this call has already
    // returned.
    return Seguito::Fine().poi([accorcio] {
        if (accorcio)
            accorcioLista();
        cursoreNormale();
        FineLista(Lista::Lettura);
        lettureFinite(Pagina::TranRil);
    });
}
// The block answering last decides whether the list is shortened, since its flag is the one in the
// continuation that runs at the list's end.
Seguito prossimaOFine(bool accorcio) { return ProssimaVoce(Lista::Lettura, fine(accorcio)); }

Seguito bloccoB5(const Bytes& r)
{
    if (r.size() < 3)
        throw RispostaNonValida("B5 without sub-identifier");
    // The high half of the sub-identifier picks the map and the low half its row: 0x63 is row 3 of
    // the advance map.
    const int ss = r[2];
    const int riga = ss & 0x0F;
    Lettore l{r, 4};
    if ((ss & 0xF0) == 0x60) {
        // The low half can reach 15 while the rows stop at 7, so 0x68 is refused before it is used
        // as an index.
        if (riga > 7)
            throw RispostaNonValida("B5 advance row");
        for (auto& cella : ImmagineParametri.MappaAnticipo[riga])
            memorizzo(cella, Arrotondo(l.prendo(cella), 0), copia());
    }
    // A sub-identifier of another kind stores nothing but still moves on, so the reading does not
    // stop at it.
    return prossimaOFine(true);
}

Seguito bloccoTransitori(const Bytes& r)
{
    auto& im = ImmagineParametri;
    const Copie c = copia();
    Lettore l{r};
    switch (r[1]) {
    case idlocale::BloccoC9: {
        auto& b = im.ParametriC9;
        // Fields 1 to 3 go to VL in both passes. They are taken ahead of the others because the
        // reader hands out the fields in wire order.
        for (int f = 1; f <= 3; ++f)
            memorizzo(b[f], l.prendo(b[f]), VL);
        // rounded to the page's digits, the words kept to go back as read
        for (int f = 4; f <= 13; ++f)
            memorizzo(b[f], LeggoGrezzoCampo(b[f], l.prendo(b[f]), f <= 11), c);
        break;
    }
    case idlocale::BloccoD1: {
        auto& b = im.ParametriD1;
        memorizzo(b[1], l.prendo(b[1]), c);
        memorizzo(b[2], l.prendo(b[2]), c);
        memorizzo(b[3], l.prendo(b[3]), c);
        // Field 4 is not stored, but the position still has to move on by two, or field 5 would be
        // read from the wrong place.
        l.pos += 2;
        memorizzo(b[5], l.prendo(b[5]), c);
        break;
    }
    case idlocale::BloccoD2:
        for (int f = 1; f <= 24; ++f)
            memorizzo(im.ParametriD2[f], Arrotondo(l.prendo(im.ParametriD2[f]), 0), c);
        break;
    case idlocale::BloccoD7: {
        auto& b = im.ParametriD7;
        // The rounded percentage and temperatures keep their wire words, to go back as read.
        auto campo = [&](Parametro& p, int cifre) {
            // The raw word is taken first, then decoded and rounded. RicordoGrezzo gets the same v
            // that was stored, so the word and the shown value belong together.
            const double grezzo = l.prendo(p);
            const double v = Arrotondo(DecodificoCampo(p, grezzo), cifre);
            memorizzo(p, v, c);
            RicordoGrezzo(p, grezzo, v);
        };
        campo(b[1], 1);
        campo(b[2], 0);
        campo(b[3], 1);
        memorizzo(b[4], Arrotondo(DecodificoCampo(b[4], l.prendo(b[4])), 0), c);
        memorizzo(b[5], Arrotondo(DecodificoCampo(b[5], l.prendo(b[5])), 0), c);
        // This field is rounded as read, without DecodificoCampo. RicordoGrezzo is not called for
        // fields 4 to 6.
        memorizzo(b[6], Arrotondo(l.prendo(b[6]), 0), c);
        break;
    }
    case idlocale::BloccoD8: {
        auto& b = im.ParametriD8;
        // Start of each field in the answer. Field 7 is a single byte at 15, which puts field 8 at
        // 16 and not at 17.
        static const int pos[8] = {3, 5, 7, 9, 11, 13, 15, 16};
        for (int f = 1; f <= 8; ++f) {
            double v = LeggoCampo(r, pos[f - 1], f == 7 ? 1 : 2);
            // Field 7 becomes a plain 0 or 1: a byte of 255 is stored as 0.
            if (f == 7)
                v = v == 1 ? 1 : 0;
            else
                v = ConvertoInConSegno16(v);
            // A 0 in field 8 is replaced before storing, so this read leaves 8000 there and not 0.
            if (f == 8 && v == 0)
                v = 8000;
            memorizzo(b[f], Arrotondo(v, 0), c);
        }
        break;
    }
    }
    return prossimaOFine(true);
}

// Each entry joins an answer kind, a block, a test on the request code and mostly the page, and an
// action. The lambda probe and B4 are taken in the first pass alone, and they leave the list at
// its length when they come last.
const SeguitoPagina Seguiti[] = {
    {RispostaBlocco, idlocale::MappaDeformazione, lettura, bloccoB5},
    {RispostaBlocco, idlocale::SondaLambda, valori, [](const Bytes&) { return prossimaOFine(false); }},
    {RispostaBlocco, idlocale::BloccoB4, valori,
     [](const Bytes&) {
         auto& im = ImmagineParametri;
         // The answer's own bytes are not used: the mid-points come from the speed axis already in
         // the image, which must therefore be filled before B4 answers. The arrow under the
         // open-loop grid is later placed with them.
         CalcoloPuntiMedi(std::span<Parametro>(im.AsseGiri), std::span<Parametro>(im.PuntiMediGiri), true, true);
         ControlloCurvaCrescente(std::span<Parametro>(im.AsseGiri));
         return prossimaOFine(false);
     }},
    // C9 is taken under the page's codes even when another page is open.
    {RispostaBlocco, idlocale::BloccoC9, codice, bloccoTransitori},
    {RispostaBlocco, idlocale::BloccoD1, lettura, bloccoTransitori},
    {RispostaBlocco, idlocale::BloccoD2, lettura, bloccoTransitori},
    {RispostaBlocco, idlocale::BloccoD7, lettura, bloccoTransitori},
    {RispostaBlocco, idlocale::BloccoD8, lettura, bloccoTransitori},
    {RispostaBlocco, idlocale::BloccoDB, lettura,
     [](const Bytes& r) {
         DecodificoDB(r, copia());
         return prossimaOFine(true);
     }},
};

bool codiceScrittura() { return CodiceRichiesta == codicetr::Scrittura || CodiceRichiesta == codicetr::Ripristino; }
bool scrittura() { return aperta(Pagina::TranRil) && codiceScrittura(); }
// Does not ask for the open page, so the acknowledgement of a changeover is taken by its code
// alone.
bool comando() { return CodiceRichiesta == codicetr::Commutazione; }

void copio(Parametro* p, int n)
{
    // Makes the current values the copies. The caller must pass at least n parameters.
    for (int i = 0; i < n; ++i)
        p[i].ValoreCopia = p[i].Valore;
}
template <std::size_t N>
void copio(const Blocco<N>& b, std::initializer_list<int> campi)
{
    // The fields are listed one by one because a block may be copied in part: C9 leaves out 1 to 3
    // and D1 leaves out 4.
    for (int f : campi)
        b[f].ValoreCopia = b[f].Valore;
}
// A write copies the block acknowledged last; putting back closes.
// After P3 the queue's next entry; at its end the request ends and the form is back.
template <class F>
Seguito scritta(F copia)
{
    // Kept by value, since the continuation runs after the request's end and must still know which
    // request it belonged to.
    const int c = CodiceRichiesta;
    return ProssimaVoce(Lista::Scrittura, Seguito::Fine().poi([c, copia] {
        cursoreNormale();
        FineLista(Lista::Scrittura);
        // The form is enabled again in both cases. After 301 the copying follows and the page
        // stays open; after 302 nothing is copied and the page closes.
        abilito(Pagina::TranRil, true);
        if (c == codicetr::Scrittura)
            copia();
        else
            chiudo(Pagina::TranRil, false);
    }));
}

const SeguitoPagina ScrittureTranRil[] = {
    {RispostaScrittura, idlocale::MappaDeformazione, scrittura,
     [](const Bytes&) {
         return scritta([] {
             // The whole map is copied and not one row, because this runs once, when the queue has
             // come to its end.
             for (auto& riga : ImmagineParametri.MappaAnticipo)
                 copio(riga, 16);
         });
     }},
    // C9 is acknowledged under the page's codes even when another page is open.
    {RispostaScrittura, idlocale::BloccoC9, codiceScrittura,
     [](const Bytes&) { return scritta([] { copio(ImmagineParametri.ParametriC9, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}); }); }},
    {RispostaScrittura, idlocale::BloccoD1, scrittura,
     [](const Bytes&) { return scritta([] { copio(ImmagineParametri.ParametriD1, {1, 2, 3, 5}); }); }},
    {RispostaScrittura, idlocale::BloccoD2, scrittura, [](const Bytes&) { return scritta([] { copio(ImmagineParametri.D2, 24); }); }},
    {RispostaScrittura, idlocale::BloccoD7, scrittura, [](const Bytes&) { return scritta([] { copio(ImmagineParametri.D7, 6); }); }},
    {RispostaScrittura, idlocale::BloccoD8, scrittura, [](const Bytes&) { return scritta([] { copio(ImmagineParametri.D8, 8); }); }},
    {RispostaScrittura, idlocale::BloccoDB, scrittura,
     [](const Bytes&) {
         return scritta([] {
             auto& im = ImmagineParametri;
             copio(im.CurvaOL, 16);
             // A single parameter goes through the pointer version as a run of one.
             copio(&im.PercentualeOL, 1);
             copio(&im.StrategiaOL, 1);
             copio(&im.TempAriaOL, 1);
         });
     }},
    // The changeover command of the page: its form back.
    {RispostaScrittura, idlocale::ModoCalibrazione, comando,
     [](const Bytes&) {
         // The command is not an entry of the write list, so neither ProssimaVoce nor FineLista is
         // called here.
         return Seguito::Fine().poi([] {
             abilito(Pagina::TranRil, true);
             AzzeroRichiestaCommutazione();
         });
     }},
};


} // namespace

// Hands both tables to the shared registry. They are static, so they outlive the requests they
// serve.
void RegistroSeguitiTranRil()
{
    RegistroSeguitiPagine(ScrittureTranRil);
    RegistroSeguitiPagine(Seguiti);
}

} // namespace gasecu
