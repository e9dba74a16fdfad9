#include "params/records.h"

#include <new>

namespace gasecu {

namespace {
template <std::size_t N>
void collego(Blocco<N>& b, Parametro* primo)
{
    for (std::size_t i = 0; i < N; ++i)
        b.campi[i] = primo + i;
}

void descrivo(Parametro* p, int n, const QString& formato, int larghezza, double minimo = 0, double massimo = 0)
{
    for (int i = 0; i < n; ++i)
        p[i].impostoDescrittore(formato, larghezza, minimo, massimo);
}
} // namespace

ImmagineParametriT::ImmagineParametriT()
{
    for (int i = 0; i < 17; ++i) {
        ParametriB4.campi[i] = &AsseGiri[i];
        ParametriB4.campi[17 + i] = &AsseMAP[i];
    }
    // B8 carries breakpoints 1 to 16 of its 17, B9 all 17.
    collego(ParametriB8, BreakpointMAPDeformazione);
    collego(ParametriB9, BreakpointGiriDeformazione);
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < 4; ++i)
            ParametriBA[p].campi[i] = &SondeComuni[i];
        for (int i = 0; i < 5; ++i)
            ParametriBA[p].campi[4 + i] = &SondaProbe[p][i];
    }
    collego(ParametriC5, C5);
    collego(ParametriC6, C6);
    collego(ParametriCC, CC);
    collego(ParametriD0, D0);
    ParametriD0.campi[6] = &CC[1];
    ParametriD0.campi[7] = &CC[2];
    ParametriD0.campi[8] = &CC[0];
    collego(ParametriC8, C8);
    collego(ParametriC0, C0);
    collego(ParametriC9, C9);
    collego(ParametriD1, D1);
    collego(ParametriD2, D2);
    collego(ParametriD7, D7);
    collego(ParametriD8, D8);
    collego(ParametriDB, CurvaOL);
    ParametriDB.campi[16] = &FlagOL;
    ParametriDB.campi[17] = &PercentualeOL;
    collego(ParametriD3, D3);
    ParametriB6.campi[0] = &TabellaSerbatoio[0].Grezzo;
    ParametriB6.campi[1] = &TabellaSerbatoio[1].Grezzo;
    for (int i = 2; i < 7; ++i)
        ParametriB6.campi[i] = &TabellaSerbatoio[i].Percentuale;
    for (int i = 0; i < 4; ++i)
        ParametriB6.campi[7 + i] = &B6Extra[i];
    collego(ParametriD9, D9);
    ParametriD9.campi[0] = &C5[11];
    ParametriD9.campi[1] = &C5[12];
    ParametriD9.campi[2] = &C5[13];
    collego(ParametriDA, DA);
}

void AzzeroValoriParametri()
{
    ImmagineParametri.~ImmagineParametriT();
    new (&ImmagineParametri) ImmagineParametriT();
}

void ImpostoDescrittori()
{
    auto& im = ImmagineParametri;
    const QString f0 = QStringLiteral("#0");

    descrivo(im.AsseGiri, 17, QString(), 2);
    descrivo(im.AsseMAP, 17, QString(), 2);
    descrivo(im.PuntiMediGiri, 16, f0, 2);
    descrivo(im.PuntiMediMAP, 16, f0, 2);

    descrivo(im.BreakpointMAPDeformazione, 17, QString(), 2);
    descrivo(im.BreakpointGiriDeformazione, 17, QString(), 2);
    descrivo(im.AsseMAPDeformazione, 16, f0, 2);
    descrivo(im.AsseGiriDeformazione, 16, f0, 2);

    descrivo(im.SondeComuni, 4, QString(), 1);
    for (auto& probe : im.SondaProbe) {
        probe[0].impostoDescrittore(QString(), 1);
        descrivo(probe + 1, 4, f0, 2);
    }
    im.DescrittoreMappaAnt = {f0, 2, 0, 65535};
    im.DescrittoreMappaRit = {f0, 2, 0, 65535};
    for (auto& b : im.Banchi)
        b.Flag.impostoDescrittore(QString(), 1);
    for (auto& riga : im.MappaAnticipo)
        descrivo(riga, 16, f0, 2, 0, 90);
    for (auto& riga : im.TabellaVSR)
        descrivo(riga, 8, f0, 2, 0, 100);

    // C5: configuration bytes, displacement, installation values, sensor codes.
    auto& c5 = im.C5;
    descrivo(c5, 5, QString(), 1);
    c5[5].impostoDescrittore(f0, 2, 200, 10000);
    c5[6].impostoDescrittore(QString(), 1);
    descrivo(c5 + 7, 10, f0, 2);
    c5[17].impostoDescrittore(QString(), 1);
    c5[18].impostoDescrittore(QString(), 1);
    c5[19].impostoDescrittore(QString(), 1);
    c5[20].impostoDescrittore(f0, 2, 0, 65535);
    c5[21].impostoDescrittore(f0, 2, 0, 65535);

    auto& c6 = im.C6;
    descrivo(c6, 22, f0, 2, -32767, 32767);
    c6[0].impostoDescrittore(f0, 2, 0, 32767);
    c6[12].impostoDescrittore(f0, 2, 2000, 16000);
    c6[15].impostoDescrittore(QStringLiteral("#0.00"), 2, 2, 60);
    c6[16].impostoDescrittore(f0, 2, 500, 30000);
    c6[17].impostoDescrittore(f0, 2, 0, 32767);
    c6[18].impostoDescrittore(QStringLiteral("#0.00"), 2, 2, 60);
    c6[19].impostoDescrittore(f0, 2, 0, 1000);
    c6[20].impostoDescrittore(QStringLiteral("#0.00"), 2, 0, 8);
    c6[21].impostoDescrittore(f0, 2, 0, 0);

    auto& cc = im.CC;
    descrivo(cc, 3, f0, 1);
    cc[3].impostoDescrittore(QStringLiteral("#0.000"), 2);
    cc[4].impostoDescrittore(QStringLiteral("#0.000"), 2);
    cc[5].impostoDescrittore(f0, 2);
    cc[6].impostoDescrittore(QStringLiteral("#0.00"), 2);

    auto& d0 = im.D0;
    d0[0].impostoDescrittore(QStringLiteral("#0.000"), 4);
    d0[1].impostoDescrittore(QStringLiteral("#0.000"), 4);
    d0[2].impostoDescrittore(QStringLiteral("#0.00"), 2);
    d0[3].impostoDescrittore(f0, 2);
    d0[4].impostoDescrittore(f0, 2);
    d0[5].impostoDescrittore(f0, 2);
    d0[9].impostoDescrittore(QStringLiteral("#0.000"), 2);
    d0[10].impostoDescrittore(QStringLiteral("#0.000"), 2);
    d0[11].impostoDescrittore(f0, 2);
    d0[12].impostoDescrittore(QStringLiteral("#0.000"), 2, 0, 4);
    d0[13].impostoDescrittore(f0, 1, 0, 255);

    auto& c8 = im.C8;
    descrivo(c8, 4, QString(), 1);
    c8[4].impostoDescrittore(f0, 1);
    c8[5].impostoDescrittore(f0, 2, 10, 2000);
    c8[6].impostoDescrittore(f0, 2, 0, 100);
    c8[7].impostoDescrittore(QStringLiteral("#0.000"), 2, 0, 4);
    c8[8].impostoDescrittore(QStringLiteral("#0.000"), 2, 0, 100);
    c8[9].impostoDescrittore(f0, 2, 3000, 15000);
    c8[10].impostoDescrittore(QStringLiteral("#0.000"), 2, 0, 50);
    c8[11].impostoDescrittore(QStringLiteral("#0.000"), 2, 0, 4);
    descrivo(c8 + 12, 3, f0, 2);
    c8[15].impostoDescrittore(f0, 1, 0, 255);
    c8[16].impostoDescrittore(f0, 2);
    c8[17].impostoDescrittore(f0, 1);
    c8[18].impostoDescrittore(f0, 2, 0, 65535);
    c8[19].impostoDescrittore(f0, 2, 0, 65535);

    descrivo(im.C0, 3, f0, 1, 0, 255);

    auto& c9 = im.C9;
    descrivo(c9, 3, QString(), 1);
    c9[3].impostoDescrittore(f0, 2, 0, 3000);
    c9[4].impostoDescrittore(f0, 2, 0, 3000);
    c9[5].impostoDescrittore(QStringLiteral("#0.0"), 2, 2, 6500);
    c9[6].impostoDescrittore(f0, 2, 0, 10000);
    c9[7].impostoDescrittore(f0, 1, 1, 30);
    c9[8].impostoDescrittore(f0, 1, 0, 50);
    c9[9].impostoDescrittore(f0, 2, 0, 8000);
    c9[10].impostoDescrittore(f0, 2, 0, 2000);
    // The transients page reads this pair as (upper, lower).
    c9[11].impostoDescrittore(f0, 2, 900, -900);
    c9[12].impostoDescrittore(f0, 2, 2, 50);

    auto& d1 = im.D1;
    d1[0].impostoDescrittore(f0, 1, 0, 255);
    d1[1].impostoDescrittore(f0, 2, 0, 8000);
    d1[2].impostoDescrittore(f0, 2, 0, 2000);
    d1[3].impostoDescrittore(QString(), 2);
    d1[4].impostoDescrittore(f0, 1, 0, 255);

    descrivo(im.D2, 16, f0, 2, 0, 8000);
    descrivo(im.D2 + 16, 8, f0, 2, 0, 2000);

    auto& d7 = im.D7;
    d7[0].impostoDescrittore(QStringLiteral("#0.0"), 2, -100, 100);
    d7[1].impostoDescrittore(f0, 2, -40, 125);
    d7[2].impostoDescrittore(f0, 2, -40, 125);
    d7[3].impostoDescrittore(f0, 2, 900, -900);
    d7[4].impostoDescrittore(f0, 2, -900, 900);
    d7[5].impostoDescrittore(f0, 1, 0, 255);

    auto& d8 = im.D8;
    d8[0].impostoDescrittore(f0, 2, 900, -900);
    d8[1].impostoDescrittore(f0, 2, 2, 50);
    d8[2].impostoDescrittore(f0, 2, -900, 900);
    d8[3].impostoDescrittore(f0, 2, 2, 50);
    d8[4].impostoDescrittore(f0, 2, 0, 12);
    d8[5].impostoDescrittore(QStringLiteral("#0.0"), 2, 0, 625);
    d8[6].impostoDescrittore(f0, 1, 0, 1);
    d8[7].impostoDescrittore(f0, 2, 100, 9000);

    descrivo(im.CurvaOL, 16, f0, 2, 60, 140);
    im.FlagOL.impostoDescrittore(f0, 1, 0, 255);
    im.StrategiaOL.impostoDescrittore(f0, 0, 0, 1);
    im.TempAriaOL.impostoDescrittore(f0, 0, 0, 1);
    im.PercentualeOL.impostoDescrittore(f0, 2, 0, 100);

    struct RigaC3 {
        const char* formato;
        double minimo, massimo;
    };
    static const RigaC3 righe[26] = {
        {"#0", 0, 30},      {"#0.0", -5, 90},   {"#0.0", -5, 90},    {"#0", 1, 3600},   {"#0", 2, 3600},
        {"#0", 0, 8000},    {"#0", 2000, 8000}, {"#0", 250, 2000},   {"#0.0", 0, 60},   {"#0", 20, 100},
        {"#0", 3, 60},      {"#0.0", 0, 10},    {"#0", 100, 2000},   {"#0.0", 0.1, 9.6}, {"#0", 1000, 8000},
        {"#0", 300, 2500},  {"#0", 700, 1000},  {"#0.0", -39, 5},    {"#0", 50, 199},   {"#0", 0, 10},
        {"#0", 0, 100},     {"#0", 0, 10},      {"#0", 0, 100},      {"#0", 0, 65535},  {"#0", 1, 8000},
        {"#0", 1, 2500},
    };
    for (int r = 0; r < 26; ++r)
        im.TabellaCommutazione[r].impostoDescrittore(QString::fromLatin1(righe[r].formato), 2, righe[r].minimo,
                                                     righe[r].massimo);

    auto& d3 = im.D3;
    d3[0].impostoDescrittore(f0, 2, 0, 65535);
    descrivo(d3 + 1, 8, QStringLiteral("0"), 2, 0, 8000);
    d3[9].impostoDescrittore(f0, 2, 0, 100);
    descrivo(d3 + 10, 4, QStringLiteral("0"), 2, 0, 2500);
    d3[14].impostoDescrittore(QStringLiteral("#0.000"), 2, 0, 10);
    d3[15].impostoDescrittore(f0, 2, 0, 8000);

    for (auto& p : im.TabellaSerbatoio) {
        p.Percentuale.impostoDescrittore(f0, 2);
        p.Grezzo.impostoDescrittore(f0, 2);
    }
    im.B6Extra[0].impostoDescrittore(f0, 2);
    descrivo(im.B6Extra + 1, 3, f0, 1);

    // D9: its 2-byte records carry a descriptor, the status bytes and DA none;
    // the decoder and the builders cut both at fixed widths.
    descrivo(im.D9 + 3, 3, QString(), 0);
    descrivo(im.D9 + 6, 4, f0, 2);
    descrivo(im.DA, 10, QString(), 0);

    for (auto& curva : im.CurveSensori)
        descrivo(curva, 16, f0, 2, 0, 65535);
    im.SensoreTemperaturaAcqua.impostoDescrittore(f0, 1, 0, 255);
    im.OpzioneStartStop.impostoDescrittore(QString(), 1);
    im.IniettoreDialogo.impostoDescrittore(f0, 2, 0, 60);
    im.VSRSemplificato[0].impostoDescrittore(f0, 2, 0, 2500);
    im.VSRSemplificato[1].impostoDescrittore(f0, 2, 1, 8000);
    im.VSRSemplificato[2].impostoDescrittore(f0, 2, 1, 8000);
    im.VSRSemplificato[3].impostoDescrittore(f0, 2, 0, 100);
    im.TipoComunicazioneOBD.impostoDescrittore(f0, 1);
    im.OpzioneOBD.impostoDescrittore(f0, 1);
    descrivo(im.ValoriAffinamento, 4, f0, 2);
}

void AzzeroDescrittoriParametri()
{
    ImmagineParametri.IndiceMassimoCommutazione = 25;
    ImpostoDescrittori();
}

} // namespace gasecu
