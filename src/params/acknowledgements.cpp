#include "params/acknowledgements.h"

#include "mapfiles/map_image.h"
#include "params/codec.h"
#include "params/decoder.h"
#include "params/flow.h"
#include "params/map_read.h"
#include "params/records.h"
#include "shell/conversions.h"
#include "shell/navigation.h"
#include "platform/services.h"

#include <QDate>
#include <QStringList>

#include <filesystem>

namespace gasecu {

using namespace params;

namespace {

PaginaParametri& pg() { return Pagine(); }
bool guidata() { return StatoProceduraGuidata.ProceduraGuidata; }

bool tipoRecente()
{
    static const QStringList tipi{"QKS", "QKA", "QKN", "C31MY10", "QKX"};
    return tipi.contains(pg().tipoCentralina());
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
bool avanzo(const QString& form, ListaRichieste& coda = CodaScrittura, bool indiceTenuto = false)
{
    FermoTimeout();
    if (Prossima(coda))
        return false;
    Libero();
    pg().cursoreNormale();
    if (!indiceTenuto)
        coda.Indice = -1;
    pg().abilito(form, true);
    CodiceRichiesta = -1;
    return true;
}

void cornici() { pg().abilitoControllo(QStringLiteral("ModiLight"), QStringLiteral("BoxTar"), true); }

// ---- 3.121 requests ---------------------------------------------------------

Bytes scritturaMemoria(double indirizzo, const Bytes& dati)
{
    Bytes m{0x3B, 0xB7};
    const Bytes a = CodificoInByte(indirizzo, 2);
    m.insert(m.end(), a.begin(), a.end());
    m.push_back(std::uint8_t(dati.size()));
    m.insert(m.end(), dati.begin(), dati.end());
    return m;
}

Bytes scritturaAzzeramento()
{
    return scritturaMemoria(IndirizzoCorrente, Bytes(8, IndirizzoCorrente >= 1280 ? 0x00 : 0xFF));
}

Bytes scritturaRiempimento()
{
    const double resto = pg().costanteIndirizzo(5) - IndirizzoCorrente + 1;
    const int n = resto <= 8 ? int(std::max(0.0, resto)) : 8;
    return scritturaMemoria(IndirizzoCorrente, Bytes(std::size_t(n), 0xFF));
}

Bytes routineCancellazione(double inizio, double fine)
{
    Bytes m{0x31, 0x02};
    const Bytes s = CodificoInByte(inizio, 3, true), e = CodificoInByte(fine, 3, true);
    m.insert(m.end(), s.begin(), s.end());
    m.insert(m.end(), e.begin(), e.end());
    return m;
}

Bytes recordInformazioni()
{
    const std::uint8_t c = tipoRecente() ? 0xFF : 0x00;
    return scritturaMemoria(pg().costanteIndirizzo(1), Bytes{c, c, c, c, 0xFF, 0xFF, 0xFF, 0xFF});
}

QString oggi()
{
    const QDate d = servizi().loop ? servizi().loop->clock().now().date() : QDate::currentDate();
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

void scrivo(const char* form, const char* controllo, const char* chiave)
{
    pg().scrivoTesto(QString::fromLatin1(form), QString::fromLatin1(controllo), QString::fromLatin1(chiave));
}

// Messages are language keys of section SEGNALAZIONI; the page looks the text up.
void ackIdentificativo()
{
    FermoTimeout();
    PausaP3();
    const QString data = oggi();
    QString a = pg().dataProgrammazioneA().trimmed();
    QString b;
    if (a.isEmpty()) {
        a = data;
        b = data;
    } else {
        b = ConfrontoDate(data, a) ? data : a;
    }
    pg().impostoDateProgrammazione(a, b);
    const Bytes m = RecordDataProgrammazione(b);
    if (m.empty())
        throw RispostaNonValida("programming date");
    InvioDiretto(m);
    CodiceRichiesta += 1;
}

void ackData()
{
    FermoTimeout();
    PausaP3();
    const int c = CodiceRichiesta;
    auto azzeramento = [&](int prossimo) {
        IndirizzoCorrente = pg().costanteIndirizzo(2);
        CodiceRichiesta = prossimo;
        InvioDiretto(scritturaAzzeramento(), 10000);
    };
    auto cancellazione = [&](int prossimo) {
        CodiceRichiesta = prossimo;
        InvioDiretto(routineCancellazione(LetturaMappa.Inizio, LetturaMappa.Fine), 10000);
    };
    switch (c) {
    case 103:
        scrivo("TaraturaA", "Segnalazione1", "SEGNALAZIONE_66");
        azzeramento(130);
        break;
    case 163:
        scrivo("TaraturaA", "Segnalazione1", "SEGNALAZIONE_23");
        cancellazione(164);
        break;
    case 603:
        if (pg().controlloSpuntato(QStringLiteral("SalvaOWL"), QStringLiteral("CancellaErrori"))) {
            scrivo("SalvaOWL", "Segnalazione1", "SEGNALAZIONE_66");
            pg().scrivoTesto(QStringLiteral("SalvaOWL"), QStringLiteral("Segnalazione"), QString());
            azzeramento(660);
        } else {
            scrivo("SalvaOWL", "Segnalazione1", "SEGNALAZIONE_23");
            cancellazione(604);
        }
        break;
    case 803:
        scrivo("InizioTunnel", "Segnalazione", "SEGNALAZIONE_66");
        azzeramento(845);
        break;
    case 1503:
        scrivo("CancECU", "Segnalazione", "SEGNALAZIONE_66");
        azzeramento(1504);
        break;
    }
}

void ackMemoria()
{
    const int c = CodiceRichiesta;
    switch (c) {
    case 600:
        FermoTimeout();
        PausaP3();
        InvioDiretto(Bytes{0x27, 0x01}, 10000);
        return;
    case 130:
    case 660:
    case 845:
    case 1504: {
        FermoTimeout();
        Attendo(0.02);
        IndirizzoCorrente += 8;
        if (IndirizzoCorrente <= pg().costanteIndirizzo(3)) {
            InvioDiretto(scritturaAzzeramento());
            return;
        }
        double inizio = LetturaMappa.Inizio, fine = LetturaMappa.Fine;
        if (c == 130) {
            scrivo("TaraturaA", "Segnalazione1", "SEGNALAZIONE_23");
            CodiceRichiesta = 104;
        } else if (c == 660) {
            scrivo("SalvaOWL", "Segnalazione1", "SEGNALAZIONE_23");
            CodiceRichiesta = 604;
        } else if (c == 845) {
            scrivo("InizioTunnel", "Segnalazione", "SEGNALAZIONE_23");
            CodiceRichiesta = 804;
        } else {
            scrivo("CancECU", "Segnalazione", "SEGNALAZIONE_69");
            CodiceRichiesta = 1505;
            inizio = 0xE0000;
            fine = 0xFBFF0;
        }
        InvioDiretto(routineCancellazione(inizio, fine), 10000);
        return;
    }
    case 135:
    case 835:
    case 1535:
        FermoTimeout();
        PausaP3();
        CodiceRichiesta = c + 1;
        IndirizzoCorrente = pg().costanteIndirizzo(4);
        InvioDiretto(scritturaRiempimento());
        return;
    case 136:
    case 836:
    case 1536:
        FermoTimeout();
        PausaP3();
        IndirizzoCorrente += 8;
        if (IndirizzoCorrente <= pg().costanteIndirizzo(5)) {
            InvioDiretto(scritturaRiempimento());
            return;
        }
        FermoTimeout();
        PausaP3();
        CodiceRichiesta = c - 36;
        InvioDiretto(Bytes{0x27, 0x01}, 10000);
        return;
    case 870:
        FermoTimeout();
        PausaP3();
        CodiceRichiesta = 835;
        InvioDiretto(recordInformazioni());
        return;
    case 1600:
        avanzo(QStringLiteral("FineTunnel"));
        return;
    case 411:
    case 412:
        FermoTimeout();
        pg().abilito(QStringLiteral("Serbatoio"), true);
        pg().cursoreNormale();
        Libero();
        if (c == 412)
            pg().chiudoPagina(QStringLiteral("Serbatoio"), guidata());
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
    const Bytes a = CodificoInByte(pg().costanteIndirizzo(4) + 4, 2);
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
    if (!tipoRecente()) {
        FermoTimeout();
        pg().abilito(QStringLiteral("Serbatoio"), true);
        pg().cursoreNormale();
        Libero();
        if (c == 312)
            pg().chiudoPagina(QStringLiteral("Serbatoio"), guidata());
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
    if (CodicePagina != 13)
        return;
    if (!avanzo(QStringLiteral("T_Giri")))
        return;
    switch (c) {
    case 522:
        if (pg().opzioneScelta(QStringLiteral("T_Giri"), QStringLiteral("AbilSensGiri")) != 1)
            pg().abilitoControllo(QStringLiteral("T_Giri"), QStringLiteral("Avanzate"), true);
        break;
    case 523:
        pg().chiudoPagina(QStringLiteral("T_Giri"), guidata());
        break;
    case 524:
        pg().chiamo(QStringLiteral("GestiscoTaraturaGiri"), 0);
        break;
    case 525:
        pg().chiamo(QStringLiteral("GestiscoTaraturaGiri"), 1);
        break;
    }
}

void ackModo()
{
    const int c = CodiceRichiesta;
    auto fineSemplice = [&](const QString& form, bool pausa) {
        FermoTimeout();
        RichiestaCommutazione = -1;
        if (pausa)
            PausaP3();
        if (!form.isEmpty())
            pg().abilito(form, true);
        pg().cursoreNormale();
        Libero();
        CodiceRichiesta = -1;
    };
    switch (c) {
    case 232:
        fineSemplice(QStringLiteral("Deformazione"), true);
        return;
    case 281:
        fineSemplice(QStringLiteral("ModiLight"), true);
        if (!pg().controlloSpuntato(QStringLiteral("ModiLight"), QStringLiteral("AcquisizioneInCorso"))
            && !pg().controlloSpuntato(QStringLiteral("ModiLight"), QStringLiteral("TaraturaMinimoInCorso")))
            cornici();
        return;
    case 282:
    case 285:
    case 287:
        FermoTimeout();
        RichiestaCommutazione = -1;
        if (!avanzo(QStringLiteral("ModiLight"), CodaScrittura, true))
            return;
        if (c == 285) {
            FaseCalibrazione += 1;
        } else {
            cornici();
            if (c == 282)
                pg().chiudoPagina(QStringLiteral("ModiLight"), false);
            else
                pg().chiamo(QStringLiteral("TerminoTaraturaMinimo"), 0);
        }
        return;
    case 295:
    case 297:
        if (!avanzo(QStringLiteral("T_TPS"), CodaScrittura, true))
            return;
        if (c == 295)
            FaseCalibrazione += 1;
        else
            pg().chiamo(QStringLiteral("TerminoAutomappatura"), 0);
        return;
    case 309:
    case 399:
    case 1300:
        FermoTimeout();
        pg().abilito(c == 309 ? QStringLiteral("TranRil") : c == 399 ? QStringLiteral("PagVSR") : QStringLiteral("VisualDati"),
                     true);
        CodiceRichiesta = -1;
        Libero();
        RichiestaCommutazione = -1;
        return;
    case 403:
        fineSemplice(QString(), true);
        return;
    case 420:
        FermoTimeout();
        if (Prossima(ListaLettura))
            return;
        pg().chiamo(QStringLiteral("ApplicoProceduraGuidata"));
        pg().cursoreNormale();
        if (CodicePagina == 10)
            pg().visualizzo(QStringLiteral("T_Impianto"));
        CodiceRichiesta = -1;
        ListaLettura.Indice = -1;
        pg().abilito(QStringLiteral("T_Impianto"), true);
        Libero();
        return;
    case 505:
        fineSemplice(QStringLiteral("TestAttuatori"), true);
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
        FermoTimeout();
        PausaP3();
        InvioDiretto(Bytes{0x11, 0x01});
        return;
    case 870:
        FermoTimeout();
        PausaP3();
        InvioDiretto(scritturaMemoria(pg().costanteIndirizzo(6), Bytes{0x00, 0x00}), 10000);
        return;
    case 900: {
        FermoTimeout();
        PausaP3();
        // The earlier map image stays until the new one is complete.
        const Bytes prima = AvvioLetturaMappa(0xE0000, 0xE1F3F);
        pg().progresso(QStringLiteral("UpLoad"), QStringLiteral("BarraPercentuale"), 0, RichiesteLetturaMappa());
        scrivo("UpLoad", "Segnalazione1", "SEGNALAZIONE1.5");
        InvioDiretto(prima);
        return;
    }
    case 1600:
        avanzo(QStringLiteral("FineTunnel"));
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
    pg().cursoreNormale();
    CodiceRichiesta = -1;
    Libero();
    pg().chiudoPagina(QStringLiteral("Commutazione"), guidata());
}

void ackCoda(std::uint8_t lid)
{
    auto& im = ImmagineParametri;
    const int c = CodiceRichiesta;
    const int pag = CodicePagina;
    auto in = [&](std::initializer_list<int> codici) {
        for (int x : codici)
            if (x == c)
                return true;
        return false;
    };
    const QString tran = QStringLiteral("TranRil");
    auto casa = [&](const QString& form) { pg().chiudoPagina(form, false); };
    auto guidaChiudo = [&](const QString& form) { pg().chiudoPagina(form, guidata()); };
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
        if (pag == 22 && c == 1200)
            avanzo(QStringLiteral("VisInf"));
        return;
    case 0x9D:
        if (pag == 4)
            avanzo(QStringLiteral("PagVSR"));
        return;
    case 0xB4:
    case 0xC5:
    case 0xC6:
        if (pag == 10 && c == 421 && avanzo(QStringLiteral("T_Impianto")))
            guidaChiudo(QStringLiteral("T_Impianto"));
        return;
    case 0xB5:
        if (pag == 5 && in({235, 237})) {
            if (avanzo(QStringLiteral("Deformazione"))) {
                ListaLettura.Indice = -1;
                if (c == 237)
                    casa(QStringLiteral("Deformazione"));
            }
        } else if (pag == 2 && in({301, 302})) {
            transitori([&] {
                for (auto& riga : im.MappaAnticipo)
                    copio(riga, 16);
            });
        } else if (pag == 4 && in({351, 352}) && avanzo(QStringLiteral("PagVSR"))) {
            if (c == 351)
                for (auto& riga : im.TabellaVSR)
                    copio(riga, 8);
            else
                casa(QStringLiteral("PagVSR"));
        }
        return;
    case 0xBA:
        if (pag == 5 && in({236, 237})) {
            if (avanzo(QStringLiteral("Deformazione")) && c == 237)
                casa(QStringLiteral("Deformazione"));
        } else if (pag == 14 && in({251, 252})) {
            if (avanzo(QStringLiteral("T_Lambda")) && c == 252)
                guidaChiudo(QStringLiteral("T_Lambda"));
        }
        return;
    case 0xC0:
        if (pag == 15 && in({295, 297})) {
            if (avanzo(QStringLiteral("T_TPS"))) {
                if (c == 295)
                    FaseCalibrazione += 1;
                else
                    pg().chiamo(QStringLiteral("TerminoAutomappatura"), 0);
            }
        } else if (pag == 19 && c == 282) {
            if (avanzo(QStringLiteral("ModiLight")))
                casa(QStringLiteral("ModiLight"));
        } else if (pag == 19 && c == 280) {
            if (avanzo(QStringLiteral("ModiLight"), ListaLettura))
                cornici();
        }
        return;
    case 0xC3:
        if (c == 402)
            avanzo(QStringLiteral("Commutazione"), CodaScrittura, true);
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
        if (pag == 10 && c == 421) {
            if (avanzo(QStringLiteral("T_Impianto")))
                guidaChiudo(QStringLiteral("T_Impianto"));
        } else if (pag == 15 && in({292, 294, 299}) && avanzo(QStringLiteral("T_TPS"))) {
            if (c == 292)
                guidaChiudo(QStringLiteral("T_TPS"));
            else
                FaseCalibrazione += 1;
        }
        return;
    case 0xCD:
        if (pag == 7 && in({501, 502})) {
            if (avanzo(QStringLiteral("TestAttuatori")) && c == 502)
                casa(QStringLiteral("TestAttuatori"));
        } else if (pag == 19 && in({285, 287})) {
            if (avanzo(QStringLiteral("ModiLight"))) {
                if (c == 285)
                    FaseCalibrazione += 1;
                else
                    pg().chiamo(QStringLiteral("TerminoTaraturaMinimo"), 0);
            }
        } else if (pag == 15 && in({295, 297})) {
            if (avanzo(QStringLiteral("T_TPS"))) {
                if (c == 295)
                    FaseCalibrazione += 1;
                else
                    pg().chiamo(QStringLiteral("TerminoAutomappatura"), 0);
            }
        }
        return;
    case 0xCE:
        ackModo();
        return;
    case 0xD0:
        if (pag == 15 && in({292, 294, 297, 299})) {
            if (!avanzo(QStringLiteral("T_TPS")))
                return;
            if (c == 294 || c == 299)
                FaseCalibrazione += 1;
            else if (c == 297)
                pg().chiamo(QStringLiteral("TerminoAutomappatura"), 0);
            else
                guidaChiudo(QStringLiteral("T_TPS"));
        } else if (pag == 19 && in({281, 282, 284, 289})) {
            if (!avanzo(QStringLiteral("ModiLight"), CodaScrittura, true))
                return;
            if (c == 281)
                cornici();
            else if (c == 284 || c == 289)
                FaseCalibrazione += 1;
        }
        return;
    case 0xD1:
        if (pag == 2 && in({301, 302}))
            transitori([&] { copio(im.ParametriD1, {1, 2, 3, 5}); });
        return;
    case 0xD2:
        if (pag == 2 && in({301, 302}))
            transitori([&] { copio(im.D2, 24); });
        return;
    case 0xD3:
        if (pag == 17 && c == 402) {
            avanzo(QStringLiteral("Commutazione"), CodaScrittura, true);
        } else if (pag == 17 && c == 401) {
            ackRipristinoCommutazione();
        } else if (pag == 4 && in({351, 352}) && avanzo(QStringLiteral("PagVSR"))) {
            if (c == 351)
                copio(im.ParametriD3, {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16});
            else
                casa(QStringLiteral("PagVSR"));
        }
        return;
    case 0xD7:
        if (pag == 2 && in({301, 302}))
            transitori([&] { copio(im.D7, 6); });
        return;
    case 0xD8:
        if (pag == 2 && in({301, 302}))
            transitori([&] { copio(im.D8, 8); });
        return;
    case 0xD9:
        if (pag == 11 && c == 551 && avanzo(QStringLiteral("T_MAP")))
            guidaChiudo(QStringLiteral("T_MAP"));
        return;
    case 0xDA:
        if (pag == 12 && c == 751 && avanzo(QStringLiteral("T_PressBenz")))
            guidaChiudo(QStringLiteral("T_PressBenz"));
        return;
    case 0xDB:
        if (pag == 2 && in({301, 302})) {
            transitori([&] {
                copio(im.CurvaOL, 16);
                copio(&im.PercentualeOL, 1);
                copio(&im.StrategiaOL, 1);
                copio(&im.TempAriaOL, 1);
            });
        } else if (pag == 10 && c == 421 && avanzo(QStringLiteral("T_Impianto"))) {
            guidaChiudo(QStringLiteral("T_Impianto"));
        }
        return;
    case 0xDC:
        if (pag == 15 && in({295, 296}) && avanzo(QStringLiteral("T_TPS")))
            FaseCalibrazione += c == 295 ? 1 : -1;
        return;
    case 0x98:
        if (in({102, 162, 602, 802, 1502}))
            ackIdentificativo();
        return;
    case 0x99:
        if (in({103, 163, 603, 803, 1503}))
            ackData();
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
    auto numero = [](const QString& t, int da, int n) { return int(std::lround(t.mid(da, n).trimmed().toDouble())); };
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
