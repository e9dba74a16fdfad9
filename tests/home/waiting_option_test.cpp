// An option chosen while the link its column asked for comes up: greyed only
// because the ECU is not yet known, it is taken, said on the status line, and
// opens once the ECU is identified; a link that fails (until it is up again)
// or an ECU that does not offer it is said too; another column lets it go.
// The column's buttons keep their places from the first paint to the
// identified ECU.
#include "home_fixture.h"
#include "home/home_page.h"
#include "ident/configuration.h"
#include "link/core/prova.h"

#include <QTest>

#include <functional>
#include <map>

namespace gasecu::test {
namespace {

class OpzioneInAttesaTest : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        // the menu as the program has it before any ECU is known
        AzzeroConfigurazioneCentralina();
        for (auto& f : StatoMenu.Funzioni)
            f.Abilitata = true;
    }
    void TearDown() override
    {
        pagina.reset();
        HomeTest::TearDown();
    }
    void apro()
    {
        pagina = std::make_unique<SeqFasato>();
        pagina->resize(1024, 700);
        pagina->show();
        loop.advance(20); // the layout step
    }
    void tasto(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(pagina.get(), k, m); }
    void attendo(int ms)
    {
        for (int t = 0; t < ms; t += 20) {
            QCoreApplication::processEvents();
            loop.advance(20);
        }
        QCoreApplication::processEvents();
    }
    // The identification as the link gives it: the link up, the ECU known, its
    // menu flags set, the home menu drawn again.
    void identifico(const std::function<void()>& menuDellaCentralina)
    {
        prova::Stato().CollegamentoAttivo = true;
        prova::Stato().IdentificazioneInAttesa = false;
        prova::Stato().IdentificazioneRicevuta = true;
        menuDellaCentralina();
        RidisegnoMenuHome();
        attendo(100);
    }
    QString riga1() const { return finestra->testoStato(FinestraPrincipale::Campo::Segnalazione1); }
    static QString testo(const char* chiave)
    {
        return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(chiave));
    }
    QWidget* opz(int i) { return pagina->findChild<QWidget*>(QStringLiteral("Opzioni_%1").arg(i)); }

    std::unique_ptr<SeqFasato> pagina;
};

// Every option of every function, as an ECU that offers them all.
void TutteOfferte()
{
    for (auto& f : StatoMenu.Funzioni) {
        f.Abilitata = true;
        for (auto& o : f.Opzioni) {
            o.Abilitata = true;
            o.Visibile = o.Visibile || o.Posto;
        }
    }
}

enum class Link { Giu, SuNonIdentificata };
enum class Esito { Aperta, Fallita, NonOfferta, AltraColonna };

struct Caso {
    const char* nome;
    Qt::Key colonna;
    Qt::Key opzione; // with Shift
    Link link;
    Esito esito;
    std::function<bool(const ServiziRegistrati&)> aperta;
};

bool Taratura(const ServiziRegistrati& r, int n) { return r.lettureMappa == 1 && StatoMenu.OpzioneCorrente == n; }
const auto guidata = [](const ServiziRegistrati& r) { return r.guidate == 1; };
const auto installazione = [](const ServiziRegistrati& r) { return Taratura(r, 0); };
const auto messaPunto = [](const ServiziRegistrati& r) { return Taratura(r, 2); };
const auto livello = [](const ServiziRegistrati& r) { return Taratura(r, 5); };
const auto diagnosi = [](const ServiziRegistrati& r) { return r.lettureMappa == 1 && StatoMenu.OpzioneCorrente == 3; };
const auto informazioni = [](const ServiziRegistrati& r) { return r.pagine == QStringList{"VisInf"}; };
const auto salvaMappa = [](const ServiziRegistrati& r) { return r.pagine == QStringList{"UpLoad"}; };
const auto cancello = [](const ServiziRegistrati& r) { return r.pagine == QStringList{"CancECU"}; };

const Caso Casi[] = {
    {"GuidedSetUpLinkDown", Qt::Key_F1, Qt::Key_F2, Link::Giu, Esito::Aperta, guidata},
    {"GuidedSetUpUpNotIdentified", Qt::Key_F1, Qt::Key_F2, Link::SuNonIdentificata, Esito::Aperta, guidata},
    {"InstallationLinkDown", Qt::Key_F2, Qt::Key_F1, Link::Giu, Esito::Aperta, installazione},
    {"FineTuningUpNotIdentified", Qt::Key_F2, Qt::Key_F3, Link::SuNonIdentificata, Esito::Aperta, messaPunto},
    {"FaultCodesLinkDown", Qt::Key_F3, Qt::Key_F4, Link::Giu, Esito::Aperta, diagnosi},
    {"FaultCodesUpNotIdentified", Qt::Key_F3, Qt::Key_F4, Link::SuNonIdentificata, Esito::Aperta, diagnosi},
    {"EcuInformationUpNotIdentified", Qt::Key_F3, Qt::Key_F1, Link::SuNonIdentificata, Esito::Aperta, informazioni},
    {"SaveMapLinkDown", Qt::Key_F4, Qt::Key_F1, Link::Giu, Esito::Aperta, salvaMappa},
    {"EraseEcuLinkDown", Qt::Key_F4, Qt::Key_F2, Link::Giu, Esito::Aperta, cancello},
    {"EraseEcuUpNotIdentified", Qt::Key_F4, Qt::Key_F2, Link::SuNonIdentificata, Esito::Aperta, cancello},
    {"TankLevelLinkFails", Qt::Key_F2, Qt::Key_F6, Link::Giu, Esito::Fallita, livello},
    {"FaultCodesLinkFails", Qt::Key_F3, Qt::Key_F4, Link::Giu, Esito::Fallita, diagnosi},
    {"SaveMapLinkFails", Qt::Key_F4, Qt::Key_F1, Link::Giu, Esito::Fallita, salvaMappa},
    {"ObdNotOfferedByThisEcu", Qt::Key_F2, Qt::Key_F10, Link::Giu, Esito::NonOfferta,
     [](const ServiziRegistrati& r) { return r.lettureMappa > 0 || !r.tarature.empty(); }},
    {"FaultCodesThenAnotherColumn", Qt::Key_F3, Qt::Key_F4, Link::SuNonIdentificata, Esito::AltraColonna, diagnosi},
    {"GuidedSetUpThenAnotherColumn", Qt::Key_F1, Qt::Key_F2, Link::Giu, Esito::AltraColonna, guidata},
};

void PrintTo(const Caso& c, std::ostream* o) { *o << c.nome; }

class OpzioneNellaColonnaCheSiCollega : public OpzioneInAttesaTest, public ::testing::WithParamInterface<Caso> {};

TEST_P(OpzioneNellaColonnaCheSiCollega, SiApreAppenaIdentificataOLaRigaDiStatoDiceMai)
{
    const Caso& k = GetParam();
    apro();
    const bool utilita = k.colonna == Qt::Key_F4;
    // the utilities bring no link of their own: one a column asked for before is coming up
    if (utilita && k.link == Link::SuNonIdentificata)
        tasto(Qt::Key_F2);
    tasto(k.colonna);
    const auto fermo = [&] {
        if (k.esito != Esito::Fallita && prova::InvioMessaggio())
            prova::InvioMessaggio()->setEnabled(false); // the ECU silent: the link stands where the case puts it
    };
    fermo();
    if (k.link == Link::SuNonIdentificata) {
        prova::Stato().CollegamentoAttivo = true;
        prova::Stato().IdentificazioneInAttesa = true;
    }
    tasto(k.opzione, Qt::ShiftModifier);
    fermo();
    attendo(600);
    EXPECT_FALSE(k.aperta(s)) << "nothing opens before the ECU is known";
    EXPECT_EQ(riga1(), testo("OPZIONE_IN_ATTESA")) << riga1().toStdString();
    EXPECT_TRUE(finestra->messaggi.empty());

    switch (k.esito) {
    case Esito::Aperta: {
        // the ECU answers: the line its identification writes stays, over the
        // rest of the wait and once the option has opened
        const QString centralina = QStringLiteral("QKS : 41260001 - QKS01012001");
        finestra->scrivoStato(FinestraPrincipale::Campo::Segnalazione1, centralina);
        attendo(300);
        EXPECT_EQ(riga1(), centralina);
        identifico(TutteOfferte);
        EXPECT_TRUE(k.aperta(s)) << "opens once the ECU is identified";
        EXPECT_EQ(riga1(), centralina);
        break;
    }
    case Esito::Fallita: {
        // the link's own attempts fail: no port answers in this fixture
        ASSERT_TRUE(prova::InvioMessaggio());
        prova::InvioMessaggio()->setEnabled(true);
        for (int t = 0; t < 60000 && riga1() == testo("OPZIONE_IN_ATTESA"); t += 100)
            attendo(100);
        const QString nome = LeggoTestoLingua(QStringLiteral("SeqFasato"),
                                              ChiaveOpzione(StatoMenu.FunzioneCorrente, k.opzione - Qt::Key_F1))
                                 .remove(u'&');
        EXPECT_TRUE(riga1().startsWith(testo("OPZIONE_NON_APERTA").arg(nome, QString()))) << riga1().toStdString();
        // the words stay through the link's next attempts
        const QString detto = riga1();
        for (int t = 0; t < 3000; t += 100) {
            attendo(100);
            EXPECT_EQ(riga1(), detto);
        }
        // The ECU answers at the next attempt: the line its identification
        // writes is never written over, and once the link is up the words go;
        // a late identification opens nothing the fitter has given up.
        prova::InvioMessaggio()->setEnabled(false);
        const QString centralina = QStringLiteral("QKS : 41260001 - QKS01012001");
        finestra->scrivoStato(FinestraPrincipale::Campo::Segnalazione1, centralina);
        attendo(300);
        EXPECT_EQ(riga1(), centralina);
        finestra->scrivoStato(FinestraPrincipale::Campo::Segnalazione1, detto);
        identifico(TutteOfferte);
        EXPECT_NE(riga1(), detto) << "the words stayed with the link back";
        attendo(1000);
        EXPECT_NE(riga1(), detto);
        EXPECT_FALSE(k.aperta(s));
        break;
    }
    case Esito::NonOfferta:
        identifico([] {
            TutteOfferte();
            StatoMenu.Funzioni[1].Opzioni[9] = {false, false, true};
        });
        EXPECT_FALSE(k.aperta(s));
        EXPECT_EQ(riga1(),
                  testo("OPZIONE_NON_APERTA").arg(QStringLiteral("OBD settings"), testo("OPZIONE_NON_APERTA_NEGATA")));
        break;
    case Esito::AltraColonna:
        tasto(k.colonna == Qt::Key_F3 ? Qt::Key_F2 : Qt::Key_F3);
        if (prova::InvioMessaggio())
            prova::InvioMessaggio()->setEnabled(false);
        EXPECT_NE(riga1(), testo("OPZIONE_IN_ATTESA"));
        identifico(TutteOfferte);
        EXPECT_FALSE(k.aperta(s)) << "the other column's choice lets it go";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Colonne, OpzioneNellaColonnaCheSiCollega, ::testing::ValuesIn(Casi),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

// Tuning's buttons stand where they were drawn while it connected, once the
// ECU is known; one the ECU lacks leaves its place empty.
TEST_F(OpzioneInAttesaTest, LaColonnaNonCambiaPostoQuandoLaCentralinaSiCollega)
{
    apro();
    tasto(Qt::Key_F2);
    if (prova::InvioMessaggio())
        prova::InvioMessaggio()->setEnabled(false);
    std::map<int, QRect> prima;
    for (int i = 0; i < 14; ++i)
        if (opz(i)->isVisible())
            prima[i] = opz(i)->geometry();
    EXPECT_EQ(prima.size(), 12u) << "every option this edition can offer, in its place";
    identifico([] {
        TutteOfferte();
        StatoMenu.Funzioni[1].Opzioni[8].Visibile = false; // no petrol pressure
        StatoMenu.Funzioni[1].Opzioni[8].Abilitata = false;
    });
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        if (!opz(i)->isVisible())
            continue;
        ASSERT_TRUE(prima.count(i)) << "a button that was not there while connecting";
        EXPECT_EQ(opz(i)->geometry(), prima[i]);
    }
    EXPECT_FALSE(opz(8)->isVisible());
}

} // namespace
} // namespace gasecu::test
