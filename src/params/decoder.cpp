#include "params/decoder.h"

#include "link/scheduler.h"
#include "params/reread.h"
#include "ident/configuration.h"
#include "ident/diagnosis.h"
#include "link/status.h"
#include "params/codec.h"
#include "params/continuations.h"
#include "params/flow.h"
#include "params/records.h"
#include "params/steps.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <QtGlobal>

#include <cmath>
#include <span>

namespace gasecu {

using namespace params;

namespace {

// What the page's row for the block decides, when one takes it.
std::optional<Seguito> seguo(const Bytes& r) { return SeguoPagina(RispostaBlocco, r); }

// The row's decision, or altrimenti when no row takes the block.
Seguito seguoAltrimenti(const Bytes& r, Seguito altrimenti)
{
    if (auto s = seguo(r))
        return std::move(*s);
    return altrimenti;
}

// ---- A7 / CE -------------------------------------------------------------

// The reply is taken: its time-out stops before the page's row runs, so the
// row goes on from a stopped count, whatever it hands the link next. What
// dopo decides (a reply it cannot take recovers the page) is the reply's.
template <class F>
Seguito preso(F dopo)
{
    const int codice = CodiceRichiesta;
    return Seguito::Preso([dopo = std::move(dopo), codice] {
        try {
            return dopo();
        } catch (const std::exception&) {
            return Seguito::Recupero(codice);
        }
    });
}

// The reply could not be taken by any row: the time-out recovers the page.
Seguito nonPreso() { return Seguito::Recupero(CodiceRichiesta); }

// A block every reader decodes alike: the common decoding, then the reader's row.
template <class F>
Seguito comune(const Bytes& r, F decodifico)
{
    return preso([r, decodifico] {
        decodifico(r);
        return seguoAltrimenti(r, nonPreso());
    });
}

Seguito statoPreso(const Bytes& r, std::uint8_t lid);

Seguito bloccoStato(const Bytes& r, std::uint8_t lid)
{
    return preso([r, lid] { return statoPreso(r, lid); });
}

Seguito statoPreso(const Bytes& r, std::uint8_t lid)
{
    MostroConnessione();
    int parole[7] = {999, 999, 999, 999, 999, 999, 999};
    auto byte = [&](int pos) { return int(LeggoCampo(r, pos, 1)); };
    if (lid == idlocale::StatoCE) {
        parole[0] = byte(3);
        parole[1] = byte(4);
        parole[2] = 5;
        parole[3] = 1;
        parole[4] = byte(5);
        parole[5] = byte(6);
        if (vivi())
            vivi()->scrivoParoleStato(parole);
    } else if (auto letto = SeguoPagina(RispostaBlocco, r, Tappa::Lettura)) {
        // the reading row decides nothing of the request: what follows is the page's next row
        EseguoSeguito(std::move(*letto));
    } else {
        for (int i = 0; i < 7; ++i)
            if (int(r.size()) >= i + 3)
                parole[i] = r[std::size_t(i + 2)];
        if (vivi())
            vivi()->scrivoParoleStato(parole);
    }
    if (parole[6] != 999)
        AggiornoSegnalazioneDiagnosi(Bytes{0x00, std::uint8_t(parole[6])});
    std::copy(std::begin(parole), std::end(parole), ParoleStatoBlocco.begin());
    return seguoAltrimenti(r, Seguito::Libero());
}

} // namespace

// ---- pure decodings --------------------------------------------------------

int DecodificoIniettoriCD(const Bytes& r)
{
    int n = int(LeggoCampo(r, 3, 1));
    if (n > 15)
        throw RispostaNonValida("CD injector count");
    // The mask of 3B CD is one byte: eight injectors at most.
    if (n > 8) {
        qWarning("CD: %d injectors reported, 8 kept", n);
        n = 8;
    }
    MascheraIniettori.NumeroIniettori = n;
    MascheraIniettori.Maschera = MascheraIniettori.MascheraLetta = (1 << n) - 1;
    return n;
}

void DecodificoDB(const Bytes& r, params::Copie c)
{
    auto& im = ImmagineParametri;
    Lettore l{r};
    auto percento = [&](Parametro& p) {
        const double grezzo = ConvertoInConSegno16(l.prendo(p));
        const double v = Arrotondo(grezzo * 100 / 1024, 0);
        memorizzo(p, v, c);
        if (c != VC)
            RicordoGrezzo(p, grezzo, v);
    };
    for (auto& p : im.CurvaOL)
        percento(p);
    const int flag = int(l.prendo(im.FlagOL)) & 0xFF;
    im.FlagOL.Valore = flag;
    memorizzo(im.StrategiaOL, flag & 1, c);
    memorizzo(im.TempAriaOL, (flag >> 1) & 1, c);
    percento(im.PercentualeOL);
}

void DecodificoD3(const Bytes& r)
{
    auto& b = ImmagineParametri.ParametriD3;
    Lettore l{r};
    // Rounded to the digits of the field's format.
    for (int f = 1; f <= 16; ++f)
        memorizzo(b[f], LeggoGrezzoCampo(b[f], l.prendo(b[f])), VLC);
}

void DecodificoB4(const Bytes& r)
{
    Lettore l{r};
    auto& b = ImmagineParametri.ParametriB4;
    for (int f = 1; f <= 34; ++f)
        memorizzo(b[f], ConvertoInConSegno16(l.prendo(b[f])), VL);
}

void DecodificoC5(const Bytes& r)
{
    auto& im = ImmagineParametri;
    auto& b = im.ParametriC5;
    Lettore l{r};
    for (int f = 1; f <= 19; ++f)
        memorizzo(b[f], LeggoGrezzoCampo(b[f], l.prendo(b[f]), false), VL);
    im.PresenzaDebimetro = 0;
    b[20].Valore = -1;
    if (l.presenti(b[20].Larghezza)) {
        const int byte = int(LeggoCampo(r, l.pos, 1));
        im.BitResiduiDebimetro = byte & 0x3F;
        b[20].Valore = std::min((byte & 0xC0) / 64, 2);
        im.PresenzaDebimetro = 1;
    }
    b[20].ValoreLetto = b[20].Valore;
    l.pos += b[20].Larghezza;
    // The coil words: the same ECU types the C5 write sends them for.
    if (ConfigurazioneCentralina.ha(CapacitaFamiglia::ParoleBobine)) {
        memorizzo(b[21], l.prendo(b[21]), VL);
        memorizzo(b[22], l.prendo(b[22]), VL);
    }
}

void DecodificoC6(const Bytes& r)
{
    auto& im = ImmagineParametri;
    auto& b = im.ParametriC6;
    Lettore l{r};
    // Stored as the page shows it: the times to the digits of their format.
    auto campo = [&](Parametro& p) { return LeggoGrezzoCampo(p, l.prendo(p)); };
    for (int f = 1; f <= 21; ++f)
        memorizzo(b[f], campo(b[f]), VL);
    if (l.presenti(2)) {
        im.PresenzaPhi = true;
        b[22].Valore = campo(b[22]);
    } else {
        im.PresenzaPhi = false;
        b[22].Valore = 0;
        RicordoGrezzo(b[22], 0, 0);
    }
    b[22].ValoreLetto = b[22].Valore;
}

void DecodificoCC(const Bytes& r)
{
    auto& b = ImmagineParametri.ParametriCC;
    Lettore l{r};
    for (int f = 1; f <= 7; ++f)
        memorizzo(b[f], LeggoGrezzoCampo(b[f], l.prendo(b[f]), false), VL);
}

int DecodificoBA(const Bytes& r)
{
    auto& im = ImmagineParametri;
    Lettore l{r};
    for (auto& p : im.SondeComuni)
        memorizzo(p, l.prendo(p), VL);
    const int sonda = int(im.SondeComuni[0].Valore);
    if (sonda < 0 || sonda > 1)
        throw RispostaNonValida("BA probe");
    auto& g = im.SondaProbe[sonda];
    memorizzo(g[0], l.prendo(g[0]), VL);
    for (int i = 1; i < 5; ++i)
        memorizzo(g[i], ConvertoInConSegno16(l.prendo(g[i])), VL);
    return sonda;
}

void CompiloTabellaIniettoriAutomappatura(int c, const QString& tipo)
{
    using R = std::array<std::uint8_t, 10>;
    R t{};
    if (HaCapacita(tipo, CapacitaFamiglia::IniettoriAutomappaturaMY07))
        t = c <= 3 ? R{1, 2, 0, 0, 0, 0, 3, 0, 0, 0} : R{1, 2, 0, 0, 0, 4, 3, 0, 0, 0};
    else if (c <= 3)
        t = R{1, 2, 3, 0, 0, 0, 0, 0, 0, 0};
    else if (c == 4)
        t = R{1, 4, 2, 3, 0, 0, 0, 0, 0, 0};
    else if (c == 5)
        t = R{1, 4, 2, 5, 3, 0, 0, 0, 0, 0};
    else if (c == 6)
        t = R{1, 2, 3, 0, 0, 4, 5, 6, 0, 0};
    else if (c == 8)
        t = R{1, 2, 3, 7, 0, 4, 5, 6, 8, 0};
    else
        t = R{1, 2, 3, 7, 0, 4, 5, 6, 0, 0};
    ImmagineParametri.TabellaIniettoriAutomappatura = t;
}

void DecodificoGuadagnoOffsetIniezione(const Bytes& r, bool aggiornaLetti)
{
    auto& b = ImmagineParametri.ParametriD0;
    Lettore l{r};
    for (int f = 1; f <= 14; ++f) {
        Parametro& p = b[f];
        p.Valore = DecodificoCampo(p, l.prendo(p));
        if (f == 1 || f == 2 || f == 3 || f == 13)
            p.ValoreCopia = p.Valore;
    }
    CompiloTabellaIniettoriAutomappatura(int(b[5].Valore), tipoCentralina());
    if (aggiornaLetti)
        for (int f = 1; f <= 14; ++f)
            b[f].ValoreLetto = b[f].Valore;
}

void ImpostoPercentualiSerbatoio(double stato, bool modoFile)
{
    const int s = int(stato);
    auto& t = ImmagineParametri.TabellaSerbatoio;
    t[0].Percentuale.Valore = 0;
    const bool pieno = (s & 2) && !(s & 4) && !(modoFile && (s & 16));
    t[1].Percentuale.Valore = pieno ? 100 : 80;
}

double ConvertoLivelloInGrezzo(double percentuale)
{
    const auto& t = ImmagineParametri.TabellaSerbatoio;
    const double r1 = t[0].Grezzo.Valore, r2 = t[1].Grezzo.Valore;
    const double p1 = t[0].Percentuale.Valore, p2 = t[1].Percentuale.Valore;
    if (p2 == p1)
        return -1;
    // Halves go to the even neighbour, as the ECU's own conversion does.
    const double v = ArrotondoPari(r1 + (r2 - r1) * percentuale / (p2 - p1));
    return !std::isfinite(v) || v < -32768 || v > 32767 ? -1 : v;
}

Seguito InterpretoBloccoParametri(const Bytes& r)
{
    const int codiceArrivo = CodiceRichiesta;
    try {
        if (r.size() < 2)
            return Seguito::Nessuno();
        TengoCopieLette();
        const std::uint8_t lid = r[1];
        switch (lid) {
        case idlocale::StatoA7:
        case idlocale::StatoCE:
            return bloccoStato(r, lid);
        case idlocale::SondaLambda:
            return comune(r, [](const Bytes& b) { DecodificoBA(b); });
        case idlocale::BloccoB4:
            return comune(r, DecodificoB4);
        case idlocale::BloccoC5:
            return comune(r, DecodificoC5);
        case idlocale::BloccoC6:
            return comune(r, DecodificoC6);
        case idlocale::BloccoCC:
            return comune(r, DecodificoCC);
        case idlocale::MascheraIniettori:
            // Checked before the count is read: a count nobody waits for is not stored.
            return preso([r, lid] {
                if (!SeguitoPer(RispostaBlocco, lid))
                    return nonPreso();
                DecodificoIniettoriCD(r);
                return seguoAltrimenti(r, Seguito::Nessuno());
            });
        // Blocks whose reader decodes them itself, under its page and request.
        case idlocale::DeformazioneVivo:
            return preso([r] { return seguoAltrimenti(r, Seguito::Libero()); });
        case idlocale::BloccoC8:
            return preso([r] { return seguoAltrimenti(r, nonPreso()); });
        default:
            return seguoAltrimenti(r, Seguito::Nessuno());
        }
    } catch (const std::exception&) {
        return Seguito::Recupero(codiceArrivo);
    }
}

} // namespace gasecu
