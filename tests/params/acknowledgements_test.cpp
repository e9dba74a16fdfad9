#include "params_bench.h"

#include "params/builders.h"

using namespace gasecu;
using namespace gasecu::test;

TEST(WriteAcknowledgements, QueueAdvancesThenClosesToTheGuidedPage)
{
    BancoParametri b;
    CodicePagina = 10;
    StatoProceduraGuidata.ProceduraGuidata = true;
    b.lista(CodaScrittura, {{0x3B, 0xC5, 1}, {0x3B, 0xB4, 2}, {0x3B, 0xDB, 3}}, 421);
    GestiscoRispostaScritturaParametri({0x7B, 0xC5});
    EXPECT_EQ(b.inviate(), (std::vector<Bytes>{{0x3B, 0xB4, 2}}));
    b.line.clearRecords();
    // an acknowledgement of another request is ignored: the time-out keeps running
    CodiceRichiesta = 420;
    GestiscoRispostaScritturaParametri({0x7B, 0xC5});
    EXPECT_TRUE(b.inviate().empty());
    CodiceRichiesta = 421;
    GestiscoRispostaScritturaParametri({0x7B, 0xB4});
    EXPECT_EQ(b.inviate(), (std::vector<Bytes>{{0x3B, 0xDB, 3}}));
    EXPECT_FALSE(b.pagine.contiene(QStringLiteral("abilito T_Impianto 1")));
    GestiscoRispostaScritturaParametri({0x7B, 0xDB});
    EXPECT_TRUE(b.pagine.contiene(QStringLiteral("abilito T_Impianto 1")));
    EXPECT_TRUE(b.pagine.chiusa(true)); // to the guided set-up's next step
    EXPECT_EQ(CodicePagina, 0);
    EXPECT_EQ(CodiceRichiesta, -1);
    EXPECT_EQ(CodaScrittura.Indice, -1);
    EXPECT_TRUE(StatoCollegamento.PossoInviare);
    StatoProceduraGuidata = {};
}

TEST(WriteAcknowledgements, TransientsSaveCopiesTheLastBlockOnly)
{
    BancoParametri b;
    CodicePagina = 2;
    ImmagineParametri.ParametriC9[4].Valore = 11;
    ImmagineParametri.D7[0].Valore = 22;
    b.lista(CodaScrittura, {{0x3B, 0xD7}, {0x3B, 0xC9}}, 301);
    GestiscoRispostaScritturaParametri({0x7B, 0xD7});
    GestiscoRispostaScritturaParametri({0x7B, 0xC9});
    EXPECT_EQ(ImmagineParametri.ParametriC9[4].ValoreCopia, 11);
    EXPECT_EQ(ImmagineParametri.D7[0].ValoreCopia, 0);
}

TEST(WriteAcknowledgements, ShortReplyTakesTheErrorPath)
{
    BancoParametri b;
    CodiceRichiesta = 421;
    TimeOutReq->setEnabled(false);
    GestiscoRispostaScritturaParametri({0x7B});
    EXPECT_EQ(CodiceRichiesta, 421);
    EXPECT_TRUE(TimeOutReq->isEnabled());
    EXPECT_EQ(TimeOutReq->interval(), 200);
}

TEST(WriteAcknowledgements, ProgrammingDateRecord)
{
    EXPECT_TRUE(ConfrontoDate(QStringLiteral("15/03/2030"), QStringLiteral("01/02/2011")));
    EXPECT_FALSE(ConfrontoDate(QStringLiteral("01/02/2011"), QStringLiteral("15/03/2030")));
    EXPECT_TRUE(ConfrontoDate(QStringLiteral("01/02/2011"), QStringLiteral("00/13/2009")));
    EXPECT_TRUE(ConfrontoDate(QStringLiteral("15/03/2030"), QStringLiteral("15/03/2030")));
    EXPECT_EQ(RecordDataProgrammazione(QStringLiteral("15/03/2030")), (Bytes{0x3B, 0x99, 0x07, 0xEE, 0x03, 0x0F}));

    BancoParametri b; // today is 15/12/2026 in virtual time
    struct Caso {
        QString dataA;
        Bytes atteso;
    };
    for (const Caso& k : {Caso{QStringLiteral("15/03/2030"), {0x3B, 0x99, 0x07, 0xEE, 0x03, 0x0F}},
                          Caso{QString(), {0x3B, 0x99, 0x07, 0xEA, 0x0C, 0x0F}},
                          Caso{QStringLiteral("00/13/2009"), {0x3B, 0x99, 0x07, 0xEA, 0x0C, 0x0F}}}) {
        IdentificazioneCentralina.DataProgrammazione = k.dataA;
        b.line.clearRecords();
        CodiceRichiesta = 602;
        GestiscoRispostaScritturaParametri({0x7B, 0x98});
        EXPECT_EQ(b.inviate(), (std::vector<Bytes>{k.atteso}));
        EXPECT_EQ(CodiceRichiesta, 603);
        // the identification keeps the dates it was written with
        const QString scritta = k.dataA == QLatin1String("15/03/2030") ? k.dataA : QStringLiteral("15/12/2026");
        EXPECT_EQ(IdentificazioneCentralina.SecondaData, scritta);
    }
}

TEST(WriteAcknowledgements, ClearingAndFillingLoops)
{
    BancoParametri b;
    struct Caso {
        double c2, c3;
        int scritture;
        std::uint8_t byte;
    };
    for (const Caso& k : {Caso{3712, 3807, 12, 0x00}, Caso{552, 1272, 91, 0xFF}}) {
        ConfigurazioneCentralina.PosizioniMappa[1] = int(k.c2);
        ConfigurazioneCentralina.PosizioniMappa[2] = int(k.c3);
        b.line.clearRecords();
        CodiceRichiesta = 1503;
        GestiscoRispostaScritturaParametri({0x7B, 0x99});
        for (int i = 0; i < 200 && CodiceRichiesta == 1504; ++i)
            GestiscoRispostaScritturaParametri({0x7B, 0xB7});
        const auto r = b.inviate();
        ASSERT_EQ(int(r.size()), k.scritture + 1);
        EXPECT_EQ(r.front(), (Bytes{0x3B, 0xB7, std::uint8_t(int(k.c2) & 0xFF), std::uint8_t(int(k.c2) >> 8), 8,
                                    k.byte, k.byte, k.byte, k.byte, k.byte, k.byte, k.byte, k.byte}));
        // the erase always covers 0xE0000 to 0xFBFF0 for the erase page
        EXPECT_EQ(r.back(), (Bytes{0x31, 0x02, 0x0E, 0x00, 0x00, 0x0F, 0xBF, 0xF0}));
        EXPECT_EQ(CodiceRichiesta, 1505);
        EXPECT_EQ(TimeOutReq->interval(), 10000);
    }
    // filling 513..532: 8, 8 and 4 bytes of FF, then the seed request
    ConfigurazioneCentralina.PosizioniMappa[3] = 513;
    ConfigurazioneCentralina.PosizioniMappa[4] = 532;
    b.line.clearRecords();
    CodiceRichiesta = 1535;
    GestiscoRispostaScritturaParametri({0x7B, 0xB7});
    for (int i = 0; i < 10 && CodiceRichiesta == 1536; ++i)
        GestiscoRispostaScritturaParametri({0x7B, 0xB7});
    const auto r = b.inviate();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].size(), 5u + 8);
    EXPECT_EQ(r[1][2], 521 & 0xFF);
    EXPECT_EQ(r[2].size(), 5u + 4);
    EXPECT_EQ(r[3], (Bytes{0x27, 0x01}));
    EXPECT_EQ(CodiceRichiesta, 1500);
}

TEST(WriteAcknowledgements, TankCopyCarriesWhatTheTankWriteSent)
{
    BancoParametri b;
    ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKA");
    ConfigurazioneCentralina.PosizioniMappa[3] = 0x0200;
    auto& t = ImmagineParametri.TabellaSerbatoio;
    t[0].Grezzo.Valore = 100;
    t[0].Grezzo.ValoreLetto = 90;
    t[2].Percentuale.Valore = -1;
    for (bool corrente : {true, false}) {
        b.line.clearRecords();
        CopiaSerbatoioInviata = corrente;
        CodiceRichiesta = 311;
        GestiscoRispostaScritturaParametri({0x7B, 0xB6});
        const auto r = b.inviate();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(CodiceRichiesta, 411);
        EXPECT_EQ(Bytes(r[0].begin(), r[0].begin() + 5), (Bytes{0x3B, 0xB7, 0x04, 0x02, 0x0E}));
        EXPECT_EQ(r[0][6], corrente ? 100 : 90);
        EXPECT_EQ(r[0][9], corrente ? 0xFF : 0x00);
    }
    CopiaSerbatoioInviata = true;
    GestiscoRispostaScritturaParametri({0x7B, 0xB7});
    EXPECT_EQ(CodiceRichiesta, -1);
    EXPECT_TRUE(b.pagine.contiene(QStringLiteral("abilito Serbatoio 1")));
}
