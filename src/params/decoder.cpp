#include "params/decoder.h"

#include "link/baud.h"
#include "ident/configuration.h"
#include "ident/diagnosis.h"
#include "ident/identification.h"
#include "link/status.h"
#include "mapfiles/map_image.h"
#include "params/codec.h"
#include "params/flow.h"
#include "params/ports.h"
#include "params/map_read.h"
#include "params/records.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "platform/port.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <QtGlobal>

#include <cmath>
#include <span>

namespace gasecu {

using namespace params;

namespace {

enum Copie { VL, VC, LM, VLC, VLCM };

void memorizzo(Parametro& p, double v, Copie c)
{
    switch (c) {
    case VL:
        p.Valore = v;
        p.ValoreLetto = v;
        break;
    case VC:
        p.Valore = v;
        p.ValoreCopia = v;
        break;
    case LM:
        p.ValoreLetto = v;
        p.ValoreMemorizzato = v;
        break;
    case VLC:
        p.Valore = p.ValoreLetto = p.ValoreCopia = v;
        break;
    case VLCM:
        p.Valore = p.ValoreLetto = p.ValoreCopia = p.ValoreMemorizzato = v;
        break;
    }
}

// Reads fields at a running position; a field past the end reads as the bytes present.
struct Lettore {
    const Bytes& r;
    int pos = 3;
    double prendo(int larghezza)
    {
        const double v = LeggoCampo(r, pos, larghezza);
        pos += larghezza;
        return v;
    }
    double prendo(const Parametro& p) { return prendo(p.Larghezza); }
    // The reply holds the n bytes from the current position.
    bool presenti(int n) const { return int(r.size()) >= pos + n - 1; }
};

// Transients pages fill different copies by pass.
Copie copiaTransitori() { return CodiceRichiesta == 303 ? LM : VC; }

bool guidata() { return StatoProceduraGuidata.ProceduraGuidata; }
bool aperta(Pagina p) { return PaginaAperta(p); }
template <class I>
I* porta(Pagina p)
{
    return PortePagina<I>::di(p);
}
PortaParametri* pagina(Pagina p) { return porta<PortaParametri>(p); }
void cursoreNormale() { CursoreAttesa(false); }
QString tipoCentralina() { return ConfigurazioneCentralina.TipoCentralina; }

// The live channels, when the live decoding is there; otherwise the widths and
// format of an empty channel table and no channel requested.
PortaCanaliVivi* vivi() { return Porta<PortaCanaliVivi>::attiva(); }
int larghezzaCanale(int c)
{
    if (auto* v = vivi())
        return v->larghezzaCanale(c);
    return c == canale::STATOCOM || c == canale::STATOALIM ? 1 : 2;
}
QString formatoCanale(int c) { return vivi() ? vivi()->formatoCanale(c) : QStringLiteral("#0"); }
std::optional<QString> valoreCanale(int c, int campione = 0)
{
    return vivi() ? vivi()->valoreCanale(c, campione) : std::nullopt;
}
bool scrivoValoreCanale(int c, const QString& t, int campione = 0)
{
    return vivi() && vivi()->scrivoValoreCanale(c, t, campione);
}
bool controlloCambioStato() { return vivi() && vivi()->controlloCambioStato(); }

void abilito(Pagina p, bool on)
{
    if (auto* x = pagina(p))
        x->abilito(on);
}
// The page enabled and told its reads have ended; called once the link state
// is idle, so the page may queue requests of its own.
void lettureFinite(Pagina p)
{
    if (auto* x = pagina(p)) {
        x->abilito(true);
        x->lettureFinite();
    }
}
void statoCommutatore(Pagina p)
{
    if (auto* x = porta<PortaStatoCommutatore>(p))
        x->visualizzoStatoCommutatore();
}

// The usual end of a page's reads.
void finePagina(Pagina p, ListaRichieste& lista)
{
    cursoreNormale();
    CodiceRichiesta = -1;
    lista.Indice = -1;
    Libero();
    lettureFinite(p);
}

// Shortens the transients page's read list for its later runs.
void accorcioListaTransitori()
{
    const int v = IdentificazioneCentralina.VersioneSoftware;
    const int voce = v < 9 ? 6 : (ConfigurazioneCentralina.SparkAdv > 0 ? 26 : 7);
    ListaLettura.Codice[std::size_t(voce)] = -1;
}

void fineTransitori(bool accorcio)
{
    if (accorcio)
        accorcioListaTransitori();
    finePagina(Pagina::TranRil, ListaLettura);
}

void fineImpianto(bool azzeroCampione)
{
    if (azzeroCampione && vivi())
        vivi()->azzeroStatoMotorePrecedente();
    finePagina(Pagina::T_Impianto, ListaLettura);
}

void fineCarburazione()
{
    AvvioAutomappaturaGuidata = guidata();
    finePagina(Pagina::T_TPS, CodaScrittura);
}

void fineModiLight() { finePagina(Pagina::ModiLight, ListaLettura); }

void fineDeformazione() { finePagina(Pagina::Deformazione, ListaLettura); }

QString testoCanale(double v, const QString& formato)
{
    return TestoFormato(v, formato);
}

double numeroCanale(int c, int campione = 0)
{
    const auto t = valoreCanale(c, campione);
    return t ? ConvertoTestoInNumero(*t) : 0;
}

void invioCommutazione(bool bit0, int codice)
{
    CodiceRichiesta = codice;
    InvioDiretto(Bytes{0x3B, 0xCE, std::uint8_t(bit0 ? 0x00 : 0x01)});
}

// ---- A7 / CE -------------------------------------------------------------

void bloccoStato(const Bytes& r, std::uint8_t lid)
{
    FermoTimeout();
    ScrivoStato(FinestraPrincipale::Campo::Segnalazione, CreoTestoConnessione());
    int parole[7] = {999, 999, 999, 999, 999, 999, 999};
    auto byte = [&](int pos) { return int(LeggoCampo(r, pos, 1)); };
    if (lid == 0xCE) {
        parole[0] = byte(3);
        parole[1] = byte(4);
        parole[2] = 5;
        parole[3] = 1;
        parole[4] = byte(5);
        parole[5] = byte(6);
        if (vivi())
            vivi()->scrivoParoleStato(parole);
    } else if (!aperta(Pagina::Commutazione)) {
        for (int i = 0; i < 7; ++i)
            if (int(r.size()) >= i + 3)
                parole[i] = r[std::size_t(i + 2)];
        if (vivi())
            vivi()->scrivoParoleStato(parole);
    } else {
        const int la = larghezzaCanale(canale::STATOALIM);
        const double alim = LeggoCampo(r, 3, la);
        const double com = LeggoCampo(r, 3 + la, larghezzaCanale(canale::STATOCOM));
        const QString ta = testoCanale(alim, formatoCanale(canale::STATOALIM));
        const QString tc = testoCanale(com, formatoCanale(canale::STATOCOM));
        if (!scrivoValoreCanale(canale::STATOALIM, ta) || !scrivoValoreCanale(canale::STATOCOM, tc))
            throw RispostaNonValida("state channels not requested");
        if (numeroCanale(canale::STATOALIM) != -1 && numeroCanale(canale::STATOCOM) != -1 && controlloCambioStato()) {
            statoCommutatore(Pagina::Commutazione);
            scrivoValoreCanale(canale::STATOALIM, ta, 1);
            scrivoValoreCanale(canale::STATOCOM, tc, 1);
        }
    }
    if (parole[6] != 999)
        AggiornoSegnalazioneDiagnosi(Bytes{0x00, std::uint8_t(parole[6])});

    auto precedente = [](int i) { return vivi() ? vivi()->parolaStatoPrecedente(i) : 999; };
    switch (CodicePagina) {
    case CodiceDi(Pagina::Serbatoio):
    case CodiceDi(Pagina::SalvaOWL):
        Libero();
        if (auto* x = pagina(Pagina(CodicePagina)))
            x->bloccoMemorizzato(lid);
        return;
    case CodiceDi(Pagina::TestAttuatori): {
        auto* test = porta<PortaTestAttuatori>(Pagina::TestAttuatori);
        const int n = std::clamp(MascheraIniettori.NumeroIniettori, 0, 15);
        const bool c31 = tipoCentralina() == QLatin1String("C31MY07");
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
                    MantengoIniettori = 0;
                if (test)
                    test->iniettoriAccesi(accesi);
                immagine += MantengoIniettori == 1 ? 6 : 4;
            }
            if (test)
                test->mostroImmagineCommutatore(immagine);
        }
        if (test && test->attuatoriAttivi() && RichiestaCommutazione == 0) {
            abilito(Pagina::TestAttuatori, false);
            RichiestaCommutazione = 1;
            invioCommutazione(parole[1] & 1, 505);
        } else {
            Libero();
        }
        return;
    }
    case CodiceDi(Pagina::Commutazione):
        if (RichiestaCommutazione == 0) {
            RichiestaCommutazione = 1;
            invioCommutazione(std::int64_t(numeroCanale(canale::STATOCOM)) & 1, 403);
        } else {
            Libero();
        }
        return;
    default:
        Libero();
    }
}

// ---- A5 ------------------------------------------------------------------

void bloccoA5(const Bytes& r)
{
    FermoTimeout();
    if (!aperta(Pagina::Deformazione)) {
        Libero();
        return;
    }
    ScrivoStato(FinestraPrincipale::Campo::Segnalazione, CreoTestoConnessione());
    auto* def = porta<PortaDeformazione>(Pagina::Deformazione);
    Lettore l{r};
    l.pos += 3;
    const int p = int(l.prendo(1));
    const bool stessa = p == SondaSelezionata;
    if (stessa) {
        if (p < 0 || p > 1)
            throw RispostaNonValida("A5 probe");
        Parametro& flag = ImmagineParametri.ParametriBA[p][5];
        flag.Valore = LeggoCampo(r, l.pos, 1);
        auto& banco = ImmagineParametri.Banchi[p].Flag;
        banco.Valore = flag.Valore;
        if (banco.Valore != banco.ValoreCopia) {
            if (def)
                def->flagBanco(int(banco.Valore));
            banco.ValoreCopia = banco.Valore;
        }
    }
    l.pos += 1;
    DatiDeformazione dati;
    const double giri = l.prendo(larghezzaCanale(canale::GIRI));
    const double map = l.prendo(larghezzaCanale(canale::MAP));
    const double ix = l.prendo(larghezzaCanale(canale::IX));
    const double iy = l.prendo(larghezzaCanale(canale::IY));
    dati.giri = testoCanale(giri, formatoCanale(canale::GIRI));
    dati.map = testoCanale(map, formatoCanale(canale::MAP));
    dati.ix = testoCanale(ix, formatoCanale(canale::IX));
    dati.iy = testoCanale(iy, formatoCanale(canale::IY));
    const double in0 = ConvertoInConSegno16(l.prendo(larghezzaCanale(canale::LAMBDAIN)));
    const double out0 = l.prendo(larghezzaCanale(canale::LAMBDAOUT));
    double in1 = 99999, out1 = 99999;
    bool haIn1 = false, haOut1 = false;
    int w = larghezzaCanale(canale::LAMBDAIN);
    if (l.presenti(2)) {
        in1 = ConvertoInConSegno16(LeggoCampo(r, l.pos, w));
        haIn1 = true;
    }
    l.pos += w;
    w = larghezzaCanale(canale::LAMBDAOUT);
    if (l.presenti(2)) {
        out1 = LeggoCampo(r, l.pos, w);
        haOut1 = true;
    }
    l.pos += w;
    dati.ingresso[0] = in0;
    dati.uscita[0] = out0;
    dati.ingresso[1] = in1;
    dati.uscita[1] = out1;
    if (l.presenti(1))
        AggiornoSegnalazioneDiagnosi(Bytes{0x00, r[std::size_t(l.pos - 1)]});
    l.pos += 1;
    w = larghezzaCanale(canale::TONINJB);
    if (l.presenti(2))
        dati.tempoIniezione = ConvertoTickInMillisecondi(ConvertoInConSegno16(LeggoCampo(r, l.pos, w)));
    l.pos += w;
    if (l.presenti(1))
        dati.statoRicCiclo = r[std::size_t(l.pos - 1)];
    l.pos += 1;
    if (def)
        def->datiPuntoLavoro(dati);
    for (int c : {canale::STATOALIM, canale::STATOCOM}) {
        w = larghezzaCanale(c);
        if (l.presenti(1))
            scrivoValoreCanale(c, testoCanale(LeggoCampo(r, l.pos, w), formatoCanale(c)));
        l.pos += w;
    }
    if (numeroCanale(canale::STATOALIM) != -1 && numeroCanale(canale::STATOCOM) != -1 && controlloCambioStato()) {
        statoCommutatore(Pagina::Deformazione);
        for (int c : {canale::STATOALIM, canale::STATOCOM})
            if (auto t = valoreCanale(c))
                scrivoValoreCanale(c, *t, 1);
    }
    // The grids and the page refuse an operating point outside the 16 x 16 maps.
    if (ix < 0 || ix > 15 || iy < 0 || iy > 15)
        throw RispostaNonValida("A5 operating point");
    if (def)
        def->evidenzioCella(int(iy), int(ix));

    TempoGrafico = TempoGrafico == -1 ? 0 : TempoGrafico + ListaCiclica.Intervallo / 1000.0;
    constexpr double nascosto = 1.79e308;
    const bool def0 = int(ImmagineParametri.ParametriBA[0][5].Valore) & 4;
    const bool def1 = int(ImmagineParametri.ParametriBA[1][5].Valore) & 4;
    if (def) {
        def->puntoGrafico(0, 1, TempoGrafico, in0);
        def->puntoGrafico(0, 2, TempoGrafico, def0 ? out0 : nascosto);
        if (haIn1)
            def->puntoGrafico(1, 1, TempoGrafico, in1);
        if (haOut1)
            def->puntoGrafico(1, 2, TempoGrafico, def1 ? out1 : nascosto);
    }

    if (RichiestaCommutazione != 0) {
        Libero();
        return;
    }
    RichiestaCommutazione = 1;
    invioCommutazione(std::int64_t(numeroCanale(canale::STATOCOM)) & 1, 232);
}

// ---- B5 ------------------------------------------------------------------

void bloccoB5(const Bytes& r)
{
    const bool def = aperta(Pagina::Deformazione) && CodiceRichiesta == 231;
    const bool tra = aperta(Pagina::TranRil) && (CodiceRichiesta == 300 || CodiceRichiesta == 303);
    const bool vsr = aperta(Pagina::PagVSR) && CodiceRichiesta == 350;
    if (!def && !tra && !vsr)
        return;
    FermoTimeout();
    if (r.size() < 3)
        throw RispostaNonValida("B5 without sub-identifier");
    const int ss = r[2];
    const int tabella = ss & 0xF0;
    const int riga = ss & 0x0F;
    Lettore l{r, 4};
    auto& im = ImmagineParametri;
    if (def && (tabella == 0x00 || tabella == 0x40 || tabella == 0x10 || tabella == 0x50)) {
        const bool ant = tabella == 0x00 || tabella == 0x40;
        const int sonda = ant ? tabella / 64 : (tabella - 16) / 64;
        const int larg = ant ? im.DescrittoreMappaAnt.Larghezza : im.DescrittoreMappaRit.Larghezza;
        auto& mappa = ant ? im.Banchi[sonda].MappaAnt : im.Banchi[sonda].MappaRit;
        for (int k = 0; k < 16; ++k) {
            const double v = ConvertoInConSegno16(l.prendo(larg));
            mappa[riga][k].Valore = v;
            mappa[riga][k].ValoreLetto = v;
        }
    } else if (def && (tabella == 0x80 || tabella == 0x90)) {
        throw RispostaNonValida("B5 probe without a bank");
    } else if (tra && tabella == 0x60) {
        if (riga > 7)
            throw RispostaNonValida("B5 advance row");
        for (auto& cella : im.MappaAnticipo[riga])
            memorizzo(cella, Arrotondo(l.prendo(cella), 0), copiaTransitori());
    } else if (vsr && tabella == 0x70) {
        if (riga > 3)
            throw RispostaNonValida("B5 VSR row");
        for (auto& cella : im.TabellaVSR[riga])
            memorizzo(cella, Arrotondo(ConvertoInPercento(l.prendo(cella)), 1), VC);
    }
    if (Prossima(ListaLettura))
        return;
    if (def) {
        fineDeformazione();
    } else if (tra) {
        fineTransitori(true);
    } else {
        finePagina(Pagina::PagVSR, ListaLettura);
    }
}

// ---- B8 / B9 -------------------------------------------------------------

void bloccoAssiDeformazione(const Bytes& r, std::uint8_t lid)
{
    if (CodiceRichiesta != 230)
        return;
    FermoTimeout();
    auto& im = ImmagineParametri;
    Lettore l{r};
    const std::span<Parametro> bp(lid == 0xB8 ? im.BreakpointMAPDeformazione : im.BreakpointGiriDeformazione);
    const int n = lid == 0xB8 ? 16 : 17;
    for (int k = 0; k < n; ++k)
        memorizzo(bp[k], ConvertoInConSegno16(l.prendo(bp[k])), VL);
    const std::span<Parametro> asse(lid == 0xB8 ? im.AsseMAPDeformazione : im.AsseGiriDeformazione);
    CalcoloPuntiMedi(bp, asse, true, false);
    if (Prossima(ListaLettura))
        return;
    fineDeformazione();
}

// ---- BA ------------------------------------------------------------------

void bloccoBA(const Bytes& r)
{
    FermoTimeout();
    DecodificoBA(r);
    if (aperta(Pagina::TranRil) && CodiceRichiesta == 300) {
        if (!Prossima(ListaLettura))
            fineTransitori(false);
    } else if (aperta(Pagina::Deformazione) && CodiceRichiesta == 231) {
        if (!Prossima(ListaLettura))
            fineDeformazione();
    } else if (aperta(Pagina::T_Lambda) && CodiceRichiesta == 250) {
        if (Prossima(CodaScrittura))
            return;
        // option word 1 (field 3) brought in line with the ECU type's probes
        Parametro& opzioni = ImmagineParametri.ParametriC5[3];
        ParoleInstallazione parole;
        parole.Opzioni1 = opzioni.Valore;
        ApplicoSondeLambda(parole);
        opzioni.Valore = parole.Opzioni1;
        const int cfg = int(opzioni.Valore);
        SondaPaginaLambda = guidata() && !(cfg & 0x10) && (cfg & 0x20) ? 1 : 0;
        finePagina(Pagina::T_Lambda, CodaScrittura);
    } else {
        RiarmoTimeout();
    }
}

// ---- B4 / C5 / C6 --------------------------------------------------------

void bloccoB4(const Bytes& r)
{
    FermoTimeout();
    DecodificoB4(r);
    auto& im = ImmagineParametri;
    if (aperta(Pagina::T_Impianto) && CodiceRichiesta == 420) {
        CalcoloPuntiMedi(std::span<Parametro>(im.AsseGiri), std::span<Parametro>(im.PuntiMediGiri), true, false);
        CalcoloPuntiMedi(std::span<Parametro>(im.AsseMAP), std::span<Parametro>(im.PuntiMediMAP), true, false);
        if (!Prossima(ListaLettura))
            fineImpianto(true);
    } else if (aperta(Pagina::TranRil) && CodiceRichiesta == 300) {
        CalcoloPuntiMedi(std::span<Parametro>(im.AsseGiri), std::span<Parametro>(im.PuntiMediGiri), true, true);
        ControlloCurvaCrescente(std::span<Parametro>(im.AsseGiri));
        if (!Prossima(ListaLettura))
            fineTransitori(false);
    } else {
        RiarmoTimeout();
    }
}

void bloccoC5(const Bytes& r)
{
    FermoTimeout();
    DecodificoC5(r);
    if (aperta(Pagina::T_Impianto) && CodiceRichiesta == 420) {
        if (auto* x = pagina(Pagina::T_Impianto))
            x->bloccoMemorizzato(0xC5);
        if (!Prossima(ListaLettura))
            fineImpianto(false);
    } else if (aperta(Pagina::Diagnostica) && CodiceRichiesta == 700) {
        if (auto* x = pagina(Pagina::Diagnostica))
            x->bloccoMemorizzato(0xC5);
        if (!Prossima(ListaLettura))
            finePagina(Pagina::Diagnostica, ListaLettura);
    } else if (aperta(Pagina::Diagnostica)) {
        Libero();
    } else {
        RiarmoTimeout();
    }
}

void bloccoC6(const Bytes& r)
{
    FermoTimeout();
    DecodificoC6(r);
    if (aperta(Pagina::T_Impianto) && CodiceRichiesta == 420) {
        if (!Prossima(ListaLettura))
            fineImpianto(false);
    } else {
        RiarmoTimeout();
    }
}

// ---- CC ------------------------------------------------------------------

void bloccoCC(const Bytes& r)
{
    FermoTimeout();
    DecodificoCC(r);
    if (aperta(Pagina::T_Impianto) && CodiceRichiesta == 420) {
        if (!Prossima(ListaLettura))
            fineImpianto(true);
    } else if (aperta(Pagina::T_TPS) && CodiceRichiesta == 290) {
        if (!Prossima(CodaScrittura))
            fineCarburazione();
    } else {
        RiarmoTimeout();
    }
}

// ---- C8 ------------------------------------------------------------------

void bloccoC8(const Bytes& r)
{
    FermoTimeout();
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
        double v = l.prendo(p);
        switch (f) {
        case 2:
            if (guidata())
                v = p.Valore;
            break;
        case 5:
        case 16:
            v = ConvertoInConSegno16(v);
            break;
        case 6:
            v = ConvertoInConSegno16(v);
            break;
        case 7:
            v = std::clamp(ConvertoInConSegno16(v), 0.0, 12.0);
            scelgo(ListaGiri::PercWinDP, int(v));
            break;
        case 8:
        case 12:
            v = ArrotondoFormato(ConvertoTickInMillisecondi(ConvertoInConSegno16(v)), p.Formato);
            break;
        case 9: {
            const double q = ConvertoInConSegno16(v) / 1.28;
            const QStringList elenco = voci(ListaGiri::PercWinTON);
            scelgo(ListaGiri::PercWinTON, 0);
            for (int i = 0; i < elenco.size(); ++i)
                if (ConvertoTestoInNumero(elenco[i]) == q)
                    scelgo(ListaGiri::PercWinTON, i);
            v = ArrotondoFormato(q, p.Formato);
            break;
        }
        case 10:
            v = ArrotondoFormato(ConvertoGiriInPeriodoLettura(ConvertoInConSegno16(v), c8[1].Valore), p.Formato);
            break;
        case 11: {
            const int i = int(ConvertoInConSegno16(v));
            const QStringList elenco = voci(ListaGiri::PercSafTON);
            if (i < 0 || i >= elenco.size())
                throw RispostaNonValida("C8 PercSafTON index");
            scelgo(ListaGiri::PercSafTON, i);
            v = ConvertoTestoInNumero(elenco[i]);
            break;
        }
        default:
            break;
        }
        memorizzo(p, v, VLC);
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
    if (!aperta(Pagina::T_Giri) || CodiceRichiesta != 520) {
        RiarmoTimeout();
        return;
    }
    if (Prossima(ListaLettura))
        return;
    ListaLettura.Codice[0] = -1;
    finePagina(Pagina::T_Giri, ListaLettura);
}

// ---- C0 / CD -------------------------------------------------------------

void bloccoC0(const Bytes& r)
{
    auto& c0 = ImmagineParametri.ParametriC0;
    const bool tps = aperta(Pagina::T_TPS) && CodiceRichiesta == 290;
    const bool light = aperta(Pagina::ModiLight) && CodiceRichiesta == 280;
    if (!tps && !light)
        return;
    FermoTimeout();
    const double f1 = double(int(LeggoCampo(r, 3, 1)) & ~0x08);
    const double f2 = LeggoCampo(r, 4, 1);
    memorizzo(c0[1], f1, VL);
    memorizzo(c0[2], f2, VL);
    if (tps) {
        memorizzo(c0[3], 0, VL);
        if (!Prossima(CodaScrittura))
            fineCarburazione();
        return;
    }
    memorizzo(c0[3], f2, VL);
    c0[1].Valore = double(int(c0[1].Valore) & 0xF6);
    c0[2].Valore = 255;
    c0[3].Valore = 0;
    const int voce = ListaLettura.Indice + 1;
    if (voce < 0 || voce > UltimaVoceListaRichieste)
        throw RispostaNonValida("C0 without a next entry");
    ListaLettura.Messaggio[std::size_t(voce)] = {0x3B, 0xC0, std::uint8_t(int(c0[1].Valore)),
                                                  std::uint8_t(int(c0[2].Valore)), std::uint8_t(int(c0[3].Valore))};
    if (!Prossima(ListaLettura))
        fineModiLight();
}

void bloccoCD(const Bytes& r)
{
    FermoTimeout();
    const bool att = aperta(Pagina::TestAttuatori), tps = aperta(Pagina::T_TPS), light = aperta(Pagina::ModiLight);
    if (!((att && CodiceRichiesta == 500) || (tps && CodiceRichiesta == 290) || (light && CodiceRichiesta == 280))) {
        RiarmoTimeout();
        return;
    }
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
    int d = int(LeggoCampo(r, 4, 1));
    if (att) {
        auto* test = porta<PortaTestAttuatori>(Pagina::TestAttuatori);
        if (test)
            test->mostroIniettori(n, tipoCentralina() == QLatin1String("C31MY07"));
        const auto [minimo, massimo] = test ? test->limitiRitardo() : std::pair<int, int>{3, 30};
        if (d > massimo || d < minimo)
            d = 3;
        MascheraIniettori.Ritardo = MascheraIniettori.RitardoLetto = d;
        if (test)
            test->mostroRitardo(d);
        if (Prossima(ListaLettura, false))
            return;
        finePagina(Pagina::TestAttuatori, ListaLettura);
        return;
    }
    if (d < 3 || d > 30)
        d = 3;
    MascheraIniettori.Ritardo = MascheraIniettori.RitardoLetto = d;
    if (tps) {
        if (!Prossima(CodaScrittura, false))
            fineCarburazione();
    } else if (!Prossima(ListaLettura, false)) {
        fineModiLight();
    }
}

// ---- D0 ------------------------------------------------------------------

void bloccoD0(const Bytes& r)
{
    auto& d0 = ImmagineParametri.ParametriD0;
    if (aperta(Pagina::T_Impianto) && CodiceRichiesta == 420) {
        FermoTimeout();
        DecodificoGuadagnoOffsetIniezione(r, true);
        if (!Prossima(ListaLettura))
            fineImpianto(true);
    } else if (aperta(Pagina::T_TPS) && CodiceRichiesta == 290) {
        FermoTimeout();
        DecodificoGuadagnoOffsetIniezione(r, true);
        const int f9 = int(d0[9].Valore);
        CorrezioneInizialeAutomappatura = (!(f9 & 4) && (f9 & 2)) ? -20 : 0;
        if (!Prossima(CodaScrittura))
            fineCarburazione();
    } else if (aperta(Pagina::ModiLight) && CodiceRichiesta == 280) {
        FermoTimeout();
        const int opzione = RigaDi(Pagina::ModiLight).opzioneTaratura;
        DecodificoGuadagnoOffsetIniezione(r, !StatoMenu.PagineModificate[std::size_t(opzione)]);
        QDMinModello = CalcoloValoreScalato(d0[3].Valore, d0[1].Valore, d0[2].Valore);
        const int modiQD = CorrezioniModello[0];
        QDMinCorretto = modiQD + 100 != 0 ? QDMinModello * 100 / (modiQD + 100) : 0;
        if (!Prossima(ListaLettura))
            fineModiLight();
    }
}

// ---- C9 / D1 / D2 / D7 / D8 -----------------------------------------------

void bloccoTransitori(const Bytes& r, std::uint8_t lid)
{
    const bool codice = CodiceRichiesta == 300 || CodiceRichiesta == 303;
    if (!codice || (lid != 0xC9 && !aperta(Pagina::TranRil)))
        return;
    FermoTimeout();
    auto& im = ImmagineParametri;
    const Copie c = copiaTransitori();
    Lettore l{r};
    switch (lid) {
    case 0xC9: {
        auto& b = im.ParametriC9;
        for (int f = 1; f <= 3; ++f)
            memorizzo(b[f], l.prendo(b[f]), VL);
        for (int f = 4; f <= 13; ++f) {
            double v = l.prendo(b[f]);
            v = f == 6 ? v / 5 : ConvertoInConSegno16(v);
            if (f <= 11)
                v = ArrotondoFormato(v, b[f].Formato);
            memorizzo(b[f], v, c);
        }
        break;
    }
    case 0xD1: {
        auto& b = im.ParametriD1;
        memorizzo(b[1], l.prendo(b[1]), c);
        memorizzo(b[2], l.prendo(b[2]), c);
        memorizzo(b[3], l.prendo(b[3]), c);
        l.pos += 2;
        memorizzo(b[5], l.prendo(b[5]), c);
        break;
    }
    case 0xD2:
        for (int f = 1; f <= 24; ++f)
            memorizzo(im.ParametriD2[f], Arrotondo(l.prendo(im.ParametriD2[f]), 0), c);
        break;
    case 0xD7: {
        auto& b = im.ParametriD7;
        memorizzo(b[1], Arrotondo(ConvertoGrezzoInPercentuale(ConvertoInConSegno16(l.prendo(b[1]))), 1), c);
        memorizzo(b[2], Arrotondo(ConvertoGrezzoInGradi(l.prendo(b[2])), 0), c);
        memorizzo(b[3], Arrotondo(ConvertoGrezzoInGradi(l.prendo(b[3])), 1), c);
        memorizzo(b[4], Arrotondo(ConvertoInConSegno16(l.prendo(b[4])), 0), c);
        memorizzo(b[5], Arrotondo(ConvertoInConSegno16(l.prendo(b[5])), 0), c);
        memorizzo(b[6], Arrotondo(l.prendo(b[6]), 0), c);
        break;
    }
    case 0xD8: {
        auto& b = im.ParametriD8;
        static const int pos[8] = {3, 5, 7, 9, 11, 13, 15, 16};
        for (int f = 1; f <= 8; ++f) {
            double v = LeggoCampo(r, pos[f - 1], f == 7 ? 1 : 2);
            if (f == 7)
                v = v == 1 ? 1 : 0;
            else
                v = ConvertoInConSegno16(v);
            if (f == 8 && v == 0)
                v = 8000;
            memorizzo(b[f], Arrotondo(v, 0), c);
        }
        break;
    }
    }
    if (Prossima(ListaLettura))
        return;
    fineTransitori(true);
}

// ---- DB ------------------------------------------------------------------

void bloccoDB(const Bytes& r)
{
    const bool tra = aperta(Pagina::TranRil) && (CodiceRichiesta == 300 || CodiceRichiesta == 303);
    const bool imp = aperta(Pagina::T_Impianto) && CodiceRichiesta == 420;
    if (!tra && !imp)
        return;
    FermoTimeout();
    auto& im = ImmagineParametri;
    const Copie c = imp ? VL : copiaTransitori();
    Lettore l{r};
    auto percento = [&](Parametro& p) {
        memorizzo(p, Arrotondo(ConvertoInConSegno16(l.prendo(p)) * 100 / 1024, 0), c);
    };
    for (auto& p : im.CurvaOL)
        percento(p);
    const int flag = int(l.prendo(im.FlagOL)) & 0xFF;
    im.FlagOL.Valore = flag;
    memorizzo(im.StrategiaOL, flag & 1, c);
    memorizzo(im.TempAriaOL, (flag >> 1) & 1, c);
    percento(im.PercentualeOL);
    if (Prossima(ListaLettura))
        return;
    if (tra) {
        fineTransitori(true);
        return;
    }
    fineImpianto(true);
}

// ---- C3 / D3 -------------------------------------------------------------

void fineCommutazione()
{
    finePagina(Pagina::Commutazione, ListaLettura);
}

void bloccoC3(const Bytes& r)
{
    if (CodiceRichiesta != 400)
        return;
    FermoTimeout();
    auto& im = ImmagineParametri;
    int pos = 3;
    for (int riga = 0; riga < 26; ++riga) {
        Parametro& p = im.TabellaCommutazione[riga];
        if (pos <= int(r.size())) {
            // The LED option word (row 23) is a set of bits: read unsigned, so bit 15 survives.
            const double grezzo = LeggoCampo(r, pos, p.Larghezza);
            const double v = ConvertoInUnitaCommutazione(riga == 23 ? grezzo : ConvertoInConSegno16(grezzo), riga);
            memorizzo(p, Arrotondo(v, DecimaliFormato(p.Formato)), VLCM);
            im.IndiceMassimoCommutazione = riga;
        } else {
            memorizzo(p, 0, VLCM);
        }
        pos += p.Larghezza;
    }
    if (Prossima(ListaLettura))
        return;
    fineCommutazione();
}

void bloccoD3(const Bytes& r)
{
    const bool comm = aperta(Pagina::Commutazione) && CodiceRichiesta == 400;
    const bool vsr = aperta(Pagina::PagVSR) && CodiceRichiesta == 350;
    if (!comm && !vsr)
        return;
    FermoTimeout();
    auto& b = ImmagineParametri.ParametriD3;
    Lettore l{r};
    for (int f = 1; f <= 16; ++f) {
        double v = l.prendo(b[f]);
        if (f == 10)
            v = Arrotondo(ConvertoInPercento(v), 0);
        else if (f == 15)
            v = Arrotondo(ConvertoTickInMillisecondi(ConvertoInConSegno16(v)), 3);
        memorizzo(b[f], v, VLC);
    }
    if (Prossima(ListaLettura))
        return;
    if (comm) {
        fineCommutazione();
        return;
    }
    finePagina(Pagina::PagVSR, ListaLettura);
}

// ---- B6 ------------------------------------------------------------------

void bloccoB6(const Bytes& r)
{
    if (CodiceRichiesta != 310)
        return;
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

// ---- D9 / DA -------------------------------------------------------------

void bloccoTaratura(const Bytes& r, std::uint8_t lid)
{
    const bool map = lid == 0xD9;
    if (map ? !(aperta(Pagina::T_MAP) && CodiceRichiesta == 550) : !(aperta(Pagina::T_PressBenz) && CodiceRichiesta == 750))
        return;
    FermoTimeout();
    auto& b = map ? ImmagineParametri.ParametriD9 : ImmagineParametri.ParametriDA;
    static const int pos[10] = {3, 5, 7, 9, 10, 11, 12, 14, 16, 18};
    const bool djx = tipoCentralina() == QLatin1String("DJX");
    for (int f = 1; f <= 10; ++f) {
        const bool byte = f >= 4 && f <= 6;
        double v = LeggoCampo(r, pos[f - 1], byte ? 1 : 2);
        if (!byte)
            v = ConvertoInConSegno16(v);
        if (f == 8 || f == 10) {
            if (map)
                v = v == 0 ? (f == 8 ? 350 : 1000) : v;
            else if (djx)
                v = v / 10 == 0 ? (f == 8 ? 50 : 100) : v / 10;
            else
                v = v == 0 ? (f == 8 ? 3000 : 4500) : v;
        }
        memorizzo(b[f], v, VL);
    }
    if (Prossima(CodaScrittura, false))
        return;
    finePagina(map ? Pagina::T_MAP : Pagina::T_PressBenz, CodaScrittura);
}

} // namespace

// ---- pure decodings --------------------------------------------------------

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
    for (int f = 1; f <= 19; ++f) {
        double v = l.prendo(b[f]);
        if (f == 6 || (f >= 7 && f <= 19 && b[f].Larghezza == 2))
            v = ConvertoInConSegno16(v);
        memorizzo(b[f], v, VL);
    }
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
    static const QStringList conBobine{"QKS", "QKA", "QKN", "C31MY10", "QKX"};
    if (conBobine.contains(tipoCentralina())) {
        memorizzo(b[21], l.prendo(b[21]), VL);
        memorizzo(b[22], l.prendo(b[22]), VL);
    }
}

void DecodificoC6(const Bytes& r)
{
    auto& im = ImmagineParametri;
    auto& b = im.ParametriC6;
    Lettore l{r};
    auto tempo = [&](Parametro& p) { return ArrotondoFormato(ConvertoTickInMillisecondi(l.prendo(p)), p.Formato); };
    for (int f = 1; f <= 21; ++f) {
        const double v = (f == 16 || f == 19 || f == 21) ? tempo(b[f]) : ConvertoInConSegno16(l.prendo(b[f]));
        memorizzo(b[f], v, VL);
    }
    if (l.presenti(2)) {
        im.PresenzaPhi = true;
        b[22].Valore = tempo(b[22]);
    } else {
        im.PresenzaPhi = false;
        b[22].Valore = 0;
    }
    b[22].ValoreLetto = b[22].Valore;
}

void DecodificoCC(const Bytes& r)
{
    auto& b = ImmagineParametri.ParametriCC;
    Lettore l{r};
    for (int f = 1; f <= 3; ++f)
        memorizzo(b[f], l.prendo(b[f]), VL);
    memorizzo(b[4], ConvertoInConSegno16(l.prendo(b[4])) / 1024, VL);
    memorizzo(b[5], ConvertoInConSegno16(l.prendo(b[5])) / 1024, VL);
    memorizzo(b[6], ConvertoInConSegno16(l.prendo(b[6])), VL);
    memorizzo(b[7], ConvertoTickInMillisecondi(ConvertoInConSegno16(l.prendo(b[7]))), VL);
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
    if (tipo == QLatin1String("C31MY07"))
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
    const double tick = NomiFileEdizione.DurataTick;
    for (int f = 1; f <= 14; ++f) {
        Parametro& p = b[f];
        const double grezzo = l.prendo(p);
        double v = 0;
        switch (f) {
        case 1: {
            double m = ConvertoInConSegno32(grezzo);
            if (m == 0)
                m = 1;
            v = m * 1000 / tick / 524288.0;
            break;
        }
        case 2:
            v = ConvertoInConSegno32(grezzo) / 1024;
            break;
        case 6:
            v = ConvertoGrezzoInPercentuale(ConvertoInConSegno16(grezzo));
            break;
        case 7:
        case 8:
        case 9:
            v = grezzo;
            break;
        case 10:
            v = ConvertoInConSegno16(grezzo) / 1000;
            break;
        case 11:
            v = ConvertoTickInMillisecondi(ConvertoInConSegno16(grezzo));
            break;
        case 13:
            v = Arrotondo(ConvertoTickInMillisecondi(ConvertoInConSegno16(grezzo)), 3);
            break;
        default:
            v = ConvertoInConSegno16(grezzo);
        }
        p.Valore = v;
        if (f == 1 || f == 2 || f == 3 || f == 13)
            p.ValoreCopia = v;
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

double ConvertoInUnitaCommutazione(double x, int riga)
{
    switch (riga) {
    case 1:
    case 2:
    case 17:
        return ConvertoGrezzoInGradi(x);
    case 3:
    case 4:
    case 8:
    case 10:
    case 11:
        return x / 5;
    case 13:
        return x / 740;
    case 19:
    case 21:
        return ConvertoTickInMillisecondi(x);
    case 20:
    case 22:
        return ConvertoGrezzoInPercentuale(x + 1024);
    default:
        return x;
    }
}

void InterpretoBloccoParametri(const Bytes& r)
{
    const int codiceArrivo = CodiceRichiesta;
    try {
        if (r.size() < 2)
            return;
        const std::uint8_t lid = r[1];
        switch (lid) {
        case 0xA7:
        case 0xCE:
            bloccoStato(r, lid);
            break;
        case 0xF0:
            BloccoLetturaMemoria(r);
            break;
        case 0xA5:
            bloccoA5(r);
            break;
        case 0xB5:
            bloccoB5(r);
            break;
        case 0xB8:
        case 0xB9:
            bloccoAssiDeformazione(r, lid);
            break;
        case 0xBA:
            bloccoBA(r);
            break;
        case 0xB4:
            bloccoB4(r);
            break;
        case 0xC5:
            bloccoC5(r);
            break;
        case 0xC6:
            bloccoC6(r);
            break;
        case 0xCC:
            bloccoCC(r);
            break;
        case 0xC8:
            bloccoC8(r);
            break;
        case 0xC0:
            bloccoC0(r);
            break;
        case 0xCD:
            bloccoCD(r);
            break;
        case 0xD0:
            bloccoD0(r);
            break;
        case 0xC9:
        case 0xD1:
        case 0xD2:
        case 0xD7:
        case 0xD8:
            bloccoTransitori(r, lid);
            break;
        case 0xDB:
            bloccoDB(r);
            break;
        case 0xC3:
            bloccoC3(r);
            break;
        case 0xD3:
            bloccoD3(r);
            break;
        case 0xB6:
            bloccoB6(r);
            break;
        case 0xD9:
        case 0xDA:
            bloccoTaratura(r, lid);
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        CodiceRichiesta = codiceArrivo;
        RiarmoTimeout();
    }
}

} // namespace gasecu
