#include "params/acknowledgements.h"

#include "params/builders.h"
#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/status.h"
#include "mapfiles/map_image.h"
#include "params/codec.h"
#include "params/decoder.h"
#include "params/flow.h"
#include "params/map_read.h"
#include "params/ports.h"
#include "params/records.h"
#include "shell/conversions.h"
#include "shell/navigation.h"
#include "platform/services.h"

#include <QStringList>
#include <QtGlobal>

#include <filesystem>

namespace gasecu {

using namespace params;

namespace {

bool guidata() { return StatoProceduraGuidata.ProceduraGuidata; }
bool aperta(Pagina p) { return PaginaAperta(p); }
void cursoreNormale() { CursoreAttesa(false); }
double costanteIndirizzo(int n) { return CostanteIndirizzo(n); }
PortaParametri* pagina(Pagina p) { return PortePagina<PortaParametri>::di(p); }
void abilito(Pagina p)
{
    if (auto* x = pagina(p))
        x->abilito(true);
}
// The page's write of this code ended: the page does what follows on it.
void scritturaFinita(Pagina p, int codice)
{
    if (auto* x = pagina(p))
        x->scritturaFinita(codice);
}
void chiudo(Pagina p, bool successiva) { ChiudoPagina(p, successiva); }

bool tipoRecente()
{
    static const QStringList tipi{"QKS", "QKA", "QKN", "C31MY10", "QKX"};
    return tipi.contains(ConfigurazioneCentralina.TipoCentralina);
}

void copio(Parametro* p, int n)
{
    for (int i = 0; i < n; ++i)
        p[i].ValoreCopia = p[i].Valore;
}
template <std::size_t N>
void copio(const Blocco<N>& b, std::initializer_list<int> campi)
{
    for (int f : campi)
        b[f].ValoreCopia = b[f].Valore;
}

// The common step: next entry after P3, else the end steps and the row's action.
// Returns true when the queue has ended (the caller then does its further action).
bool avanzo(Pagina form, ListaRichieste& coda = CodaScrittura, bool indiceTenuto = false)
{
    FermoTimeout();
    if (Prossima(coda))
        return false;
    Libero();
    cursoreNormale();
    if (!indiceTenuto)
        coda.Indice = -1;
    abilito(form);
    CodiceRichiesta = -1;
    return true;
}

void scrivo(Pagina form, CampoPagina campo, const char* chiave)
{
    if (auto* p = PortePagina<PortaProgrammazione>::di(form))
        p->segnalazione(campo, QString::fromLatin1(chiave));
}
constexpr CampoPagina S1 = CampoPagina::Segnalazione1;

void ackMemoria()
{
    const int c = CodiceRichiesta;
    switch (c) {
    case 1600:
        avanzo(Pagina::FineTunnel);
        return;
    case 411:
    case 412:
        FermoTimeout();
        abilito(Pagina::Serbatoio);
        cursoreNormale();
        Libero();
        if (c == 412)
            chiudo(Pagina::Serbatoio, guidata());
        CodiceRichiesta = -1;
        return;
    default:
        return;
    }
}

} // namespace

// The copy of the tank table into ECU memory carries what the B6 write sent.
Bytes DatiCopiaSerbatoio(bool valore)
{
    Bytes d;
    const Bytes a = CodificoInByte(costanteIndirizzo(4) + 4, 2);
    d.insert(d.end(), a.begin(), a.end());
    d.push_back(0x0E);
    auto& b6 = ImmagineParametri.ParametriB6;
    for (int p = 1; p <= 7; ++p) {
        const Parametro& r = b6[p];
        const Bytes v = CodificoInByte(ConvertoInSenzaSegno16(valore ? r.Valore : r.ValoreLetto), r.Larghezza, true);
        d.insert(d.end(), v.begin(), v.end());
    }
    return d;
}

namespace {

void ackSerbatoio()
{
    const int c = CodiceRichiesta;
    if (c != 311 && c != 312)
        return;
    // The copy writes ECU memory at the fourth address constant + 4: without
    // that constant there is no safe address, so the copy is left out.
    const bool copia = tipoRecente() && costanteIndirizzo(4) > 0;
    if (tipoRecente() && !copia)
        qWarning("tank table: no memory address for the copy (address constant 4 unset), copy not sent");
    if (!copia) {
        FermoTimeout();
        abilito(Pagina::Serbatoio);
        cursoreNormale();
        Libero();
        if (c == 312)
            chiudo(Pagina::Serbatoio, guidata());
        CodiceRichiesta = -1;
        return;
    }
    const bool valore = CopiaSerbatoioInviata;
    CodiceRichiesta = c + 100;
    Bytes m{0x3B, 0xB7};
    const Bytes d = DatiCopiaSerbatoio(valore);
    m.insert(m.end(), d.begin(), d.end());
    const Bytes trama = CreoTrama(m);
    InvioTrama(trama);
    if (TimeOutReq)
        TimeOutReq->setEnabled(true);
}

void ackGiri(int c)
{
    if (!aperta(Pagina::T_Giri))
        return;
    if (!avanzo(Pagina::T_Giri))
        return;
    if (c == 523)
        chiudo(Pagina::T_Giri, guidata());
    else
        scritturaFinita(Pagina::T_Giri, c);
}

void ackModo()
{
    const int c = CodiceRichiesta;
    auto fineSemplice = [&](std::optional<Pagina> form, bool pausa) {
        FermoTimeout();
        RichiestaCommutazione = -1;
        if (pausa)
            PausaP3();
        if (form)
            abilito(*form);
        cursoreNormale();
        Libero();
        CodiceRichiesta = -1;
    };
    switch (c) {
    case 232:
        fineSemplice(Pagina::Deformazione, true);
        return;
    case 281:
        fineSemplice(Pagina::ModiLight, true);
        scritturaFinita(Pagina::ModiLight, c);
        return;
    case 282:
    case 285:
    case 287:
        FermoTimeout();
        RichiestaCommutazione = -1;
        if (!avanzo(Pagina::ModiLight, CodaScrittura, true))
            return;
        if (c == 285) {
            FaseCalibrazione += 1;
        } else {
            scritturaFinita(Pagina::ModiLight, c);
            if (c == 282)
                chiudo(Pagina::ModiLight, false);
        }
        return;
    case 295:
    case 297:
        if (!avanzo(Pagina::T_TPS, CodaScrittura, true))
            return;
        if (c == 295)
            FaseCalibrazione += 1;
        else
            scritturaFinita(Pagina::T_TPS, c);
        return;
    case 309:
    case 399:
    case 1300:
        FermoTimeout();
        abilito(c == 309 ? Pagina::TranRil : c == 399 ? Pagina::PagVSR : Pagina::VisualDati);
        CodiceRichiesta = -1;
        Libero();
        RichiestaCommutazione = -1;
        return;
    case 403:
        fineSemplice(std::nullopt, true);
        return;
    case 420:
        FermoTimeout();
        if (Prossima(ListaLettura))
            return;
        cursoreNormale();
        CodiceRichiesta = -1;
        ListaLettura.Indice = -1;
        Libero();
        if (auto* x = pagina(Pagina::T_Impianto)) {
            x->abilito(true);
            x->lettureFinite();
        }
        return;
    case 505:
        fineSemplice(Pagina::TestAttuatori, true);
        return;
    case 522:
    case 523:
    case 524:
    case 525:
        FermoTimeout();
        PausaP3();
        RichiestaCommutazione = -1;
        ackGiri(c);
        return;
    case 625:
        // leaving the save-map page without saving: the ECU is reset
        FermoTimeout();
        PausaP3();
        InvioDiretto(Bytes{0x11, 0x01});
        return;
    case 900: {
        FermoTimeout();
        PausaP3();
        // The earlier map image stays until the new one is complete.
        const Bytes prima = AvvioLetturaMappa(0xE0000, 0xE1F3F);
        if (auto* p = PortePagina<PortaProgrammazione>::di(Pagina::UpLoad))
            p->progresso(0, RichiesteLetturaMappa());
        scrivo(Pagina::UpLoad, S1, "SEGNALAZIONE1.5");
        InvioDiretto(prima);
        return;
    }
    case 1600:
        avanzo(Pagina::FineTunnel);
        return;
    default:
        return;
    }
}


// ---- the dispatch -------------------------------------------------------------

void ackRipristinoCommutazione()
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
    chiudo(Pagina::Commutazione, guidata());
}

void ackCoda(std::uint8_t lid)
{
    auto& im = ImmagineParametri;
    const int c = CodiceRichiesta;
    const int pag = CodicePagina;
    using P = Pagina;
    auto su = [&](Pagina p) { return pag == CodiceDi(p); };
    auto in = [&](std::initializer_list<int> codici) {
        for (int x : codici)
            if (x == c)
                return true;
        return false;
    };
    const Pagina tran = P::TranRil;
    auto casa = [&](Pagina form) { chiudo(form, false); };
    auto guidaChiudo = [&](Pagina form) { chiudo(form, guidata()); };
    // Transients writes: 301 copies the block acknowledged last, 302 closes.
    auto transitori = [&](auto copia) {
        if (!avanzo(tran))
            return;
        if (c == 301)
            copia();
        else
            casa(tran);
    };
    switch (lid) {
    case 0x9B:
    case 0x9C:
        if (su(P::VisInf) && c == 1200)
            avanzo(P::VisInf);
        return;
    case 0x9D:
        if (su(P::PagVSR) && avanzo(P::PagVSR))
            scritturaFinita(P::PagVSR, c);
        return;
    case 0xB4:
    case 0xC5:
    case 0xC6:
        if (su(P::T_Impianto) && c == 421 && avanzo(P::T_Impianto))
            guidaChiudo(P::T_Impianto);
        return;
    case 0xB5:
        if (su(P::Deformazione) && in({235, 237})) {
            if (avanzo(P::Deformazione)) {
                ListaLettura.Indice = -1;
                if (c == 237)
                    casa(P::Deformazione);
            }
        } else if (su(P::TranRil) && in({301, 302})) {
            transitori([&] {
                for (auto& riga : im.MappaAnticipo)
                    copio(riga, 16);
            });
        } else if (su(P::PagVSR) && in({351, 352}) && avanzo(P::PagVSR)) {
            if (c == 351)
                for (auto& riga : im.TabellaVSR)
                    copio(riga, 8);
            else
                casa(P::PagVSR);
        }
        return;
    case 0xBA:
        if (su(P::Deformazione) && in({236, 237})) {
            if (avanzo(P::Deformazione) && c == 237)
                casa(P::Deformazione);
        } else if (su(P::T_Lambda) && in({251, 252})) {
            if (avanzo(P::T_Lambda) && c == 252)
                guidaChiudo(P::T_Lambda);
        }
        return;
    case 0xC0:
        if (su(P::T_TPS) && in({295, 297})) {
            if (avanzo(P::T_TPS)) {
                if (c == 295)
                    FaseCalibrazione += 1;
                else
                    scritturaFinita(P::T_TPS, c);
            }
        } else if (su(P::ModiLight) && c == 282) {
            if (avanzo(P::ModiLight))
                casa(P::ModiLight);
        } else if (su(P::ModiLight) && c == 280) {
            if (avanzo(P::ModiLight, ListaLettura))
                scritturaFinita(P::ModiLight, c);
        }
        return;
    case 0xC3:
        if (c == 402)
            avanzo(P::Commutazione, CodaScrittura, true);
        else if (c == 401)
            ackRipristinoCommutazione();
        return;
    case 0xC8:
        if (in({522, 523, 524, 525}))
            ackGiri(c);
        return;
    case 0xC9:
        if (in({301, 302}))
            transitori([&] { copio(im.ParametriC9, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}); });
        return;
    case 0xCC:
        if (su(P::T_Impianto) && c == 421) {
            if (avanzo(P::T_Impianto))
                guidaChiudo(P::T_Impianto);
        } else if (su(P::T_TPS) && in({292, 294, 299}) && avanzo(P::T_TPS)) {
            if (c == 292)
                guidaChiudo(P::T_TPS);
            else
                FaseCalibrazione += 1;
        }
        return;
    case 0xCD:
        if (su(P::TestAttuatori) && in({501, 502})) {
            if (avanzo(P::TestAttuatori) && c == 502)
                casa(P::TestAttuatori);
        } else if (su(P::ModiLight) && in({285, 287})) {
            if (avanzo(P::ModiLight)) {
                if (c == 285)
                    FaseCalibrazione += 1;
                else
                    scritturaFinita(P::ModiLight, c);
            }
        } else if (su(P::T_TPS) && in({295, 297})) {
            if (avanzo(P::T_TPS)) {
                if (c == 295)
                    FaseCalibrazione += 1;
                else
                    scritturaFinita(P::T_TPS, c);
            }
        }
        return;
    case 0xCE:
        ackModo();
        return;
    case 0xD0:
        if (su(P::T_TPS) && in({292, 294, 297, 299})) {
            if (!avanzo(P::T_TPS))
                return;
            if (c == 294 || c == 299)
                FaseCalibrazione += 1;
            else if (c == 297)
                scritturaFinita(P::T_TPS, c);
            else
                guidaChiudo(P::T_TPS);
        } else if (su(P::ModiLight) && in({281, 282, 284, 289})) {
            if (!avanzo(P::ModiLight, CodaScrittura, true))
                return;
            if (c == 281)
                scritturaFinita(P::ModiLight, c);
            else if (c == 284 || c == 289)
                FaseCalibrazione += 1;
        }
        return;
    case 0xD1:
        if (su(P::TranRil) && in({301, 302}))
            transitori([&] { copio(im.ParametriD1, {1, 2, 3, 5}); });
        return;
    case 0xD2:
        if (su(P::TranRil) && in({301, 302}))
            transitori([&] { copio(im.D2, 24); });
        return;
    case 0xD3:
        if (su(P::Commutazione) && c == 402) {
            avanzo(P::Commutazione, CodaScrittura, true);
        } else if (su(P::Commutazione) && c == 401) {
            ackRipristinoCommutazione();
        } else if (su(P::PagVSR) && in({351, 352}) && avanzo(P::PagVSR)) {
            if (c == 351)
                copio(im.ParametriD3, {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16});
            else
                casa(P::PagVSR);
        }
        return;
    case 0xD7:
        if (su(P::TranRil) && in({301, 302}))
            transitori([&] { copio(im.D7, 6); });
        return;
    case 0xD8:
        if (su(P::TranRil) && in({301, 302}))
            transitori([&] { copio(im.D8, 8); });
        return;
    case 0xD9:
        if (su(P::T_MAP) && c == 551 && avanzo(P::T_MAP))
            guidaChiudo(P::T_MAP);
        return;
    case 0xDA:
        if (su(P::T_PressBenz) && c == 751 && avanzo(P::T_PressBenz))
            guidaChiudo(P::T_PressBenz);
        return;
    case 0xDB:
        if (su(P::TranRil) && in({301, 302})) {
            transitori([&] {
                copio(im.CurvaOL, 16);
                copio(&im.PercentualeOL, 1);
                copio(&im.StrategiaOL, 1);
                copio(&im.TempAriaOL, 1);
            });
        } else if (su(P::T_Impianto) && c == 421 && avanzo(P::T_Impianto)) {
            guidaChiudo(P::T_Impianto);
        }
        return;
    case 0xDC:
        if (su(P::T_TPS) && in({295, 296}) && avanzo(P::T_TPS))
            FaseCalibrazione += c == 295 ? 1 : -1;
        return;
    case 0xB6:
        ackSerbatoio();
        return;
    case 0xB7:
        // The memory-write loops go on only on their own acknowledgement.
        ackMemoria();
        return;
    default:
        return;
    }
}

} // namespace

void GestiscoRispostaScritturaParametri(const Bytes& r)
{
    const int codiceArrivo = CodiceRichiesta;
    try {
        if (r.size() < 2)
            throw RispostaNonValida("write acknowledgement without a local id");
        ackCoda(r[1]);
    } catch (const std::exception&) {
        CodiceRichiesta = codiceArrivo;
        RiarmoTimeout();
    }
}

bool ConfrontoDate(const QString& a, const QString& b)
{
    auto numero = [](const QString& t, int da, int n) { return int(std::lround(ConvertoTestoInNumero(t.mid(da, n)))); };
    const int ab = numero(a, 6, 4), am = numero(a, 3, 2), ag = numero(a, 0, 2);
    const int bb = numero(b, 6, 4), bm = numero(b, 3, 2), bg = numero(b, 0, 2);
    if (bm < 1 || bm > 12 || bg < 1 || bg > 31)
        return true;
    if (ab != bb)
        return ab > bb;
    if (am != bm)
        return am > bm;
    return ag >= bg;
}

Bytes RecordDataProgrammazione(const QString& data)
{
    bool ok = false;
    const int anno = data.mid(6, 4).trimmed().toInt(&ok);
    if (!ok || anno < 0 || anno > 65535)
        return {};
    const int mese = data.mid(3, 2).trimmed().toInt() & 0xFF;
    const int giorno = data.mid(0, 2).trimmed().toInt() & 0xFF;
    Bytes m{0x3B, 0x99};
    const Bytes y = CodificoInByte(anno, 2, true);
    m.insert(m.end(), y.begin(), y.end());
    m.push_back(std::uint8_t(mese));
    m.push_back(std::uint8_t(giorno));
    return m;
}

void RegistroGestoriParametri()
{
    RegistroRisposte.registro(0x61, [](const Bytes& d) { InterpretoBloccoParametri(d); });
    RegistroRisposte.registro(0x7B, [](const Bytes& d) { GestiscoRispostaScritturaParametri(d); });
}

} // namespace gasecu
