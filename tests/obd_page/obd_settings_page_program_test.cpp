// The OBD settings page in the whole program, opened from the home menu,
// against the simulated gas ECU with a simulated car behind it.
#include "tests/support/message_answers.h"
#include "link/core/prova.h"
#include "mapfiles/map_records.h"
#include "tests/app/program_fixture.h"

#include "mapfiles/map_image.h"
#include "obd/obd_settings.h"
#include "obd/obd_state.h"
#include "obd/ports.h"
#include "obd/replies.h"
#include "pages/obd/obd_settings_page.h"
#include "platform/files.h"
#include "shell/language.h"
#include "sim/sim_obd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>

namespace gasecu::test {
namespace {

QStringList Voci(const QListWidget* l)
{
    QStringList v;
    for (int i = 0; i < l->count(); ++i)
        v << l->item(i)->text();
    return v;
}

// The PID is given as the two hex digits used in the language file, so 0C looks up the key
// 0C.NOME.
QString NomePID(const char* pid) { return LeggoTestoLingua("PARAMETRIOBD", QString::fromLatin1(pid) + ".NOME"); }

// Builds the frame the page must send to write a PID list: the two command bytes, the number of
// PIDs, then 16 places filled up with zeros. The list 0C 05 0B gives 3B DE 03 0C 05 0B and 13
// zeros. The count is taken before the resize, or it would be 16 every time.
Bytes ScritturaElenco(std::vector<std::uint8_t> pid)
{
    Bytes b{0x3B, 0xDE, std::uint8_t(pid.size())};
    pid.resize(16, 0);
    b.insert(b.end(), pid.begin(), pid.end());
    return b;
}

// Runs the page inside the started program with a simulated car behind the ECU. SetUp only
// describes the car, and the program starts in avvioProgramma, which apro calls when there is no
// home page yet. A test can therefore change the car first, or start the program by itself and set
// its state before opening the page. The question boxes are answered from a list given in advance
// through rispondo, and the texts asked end up in domande.
class PaginaParOBD : public Programma, public RisposteMessaggi {
protected:
    void SetUp() override
    {
        car.tipoImpostato = 16;
        car.tipoTrovato = 3;
        car.opzione = 0;
        car.supporto({0x01, 0x04, 0x05, 0x0C, 0x0D, 0x0F});
        car.elenco = {0x0C, 0x05, 0x0B}; // 0B: the car does not answer it
    }
    void avvioProgramma()
    {
        avvio(modello("QKS"));
        // A failed ASSERT in a called function leaves only that function, so every caller has to
        // ask before going on. The tests repeat this after apro for the same reason.
        if (HasFatalFailure())
            return;
        // The simulated ECU is used only after avvio has run, and the car must be behind it before
        // F2 starts the link.
        car.installo(*ecu);
        // The tuning function starts the link.
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        // The maps were read before (the map read page is not part of this test).
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
        MappeLette = true;
    }
    void apro()
    {
        if (!home)
            avvioProgramma();
        if (HasFatalFailure())
            return;
        // Starting the program and its link makes requests too. Clearing them here lets the tests
        // count just what the page itself asks and writes.
        car.richieste.clear();
        car.scritture.clear();
        // The home page is unloaded while the settings page is open, so a test that opens the page
        // repeatedly needs the pointer looked up anew each time.
        home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(home, nullptr);
        // Option 10 of the tuning function.
        QTest::keyClick(home, Qt::Key_F10, Qt::ShiftModifier);
        pagina = qobject_cast<T_ParOBD*>(RegistroPagine::istanza().pagina(Pagina::T_ParOBD));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the OBD settings page";
        // The page is opened before its replies have come. An idle link alone is not enough, since
        // the page and its frame must be enabled too, which shows that the reading is complete.
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && pagina->BoxParOBD->isEnabled(); }, 8000));
    }
    // True when the link is up with nothing under way: no single request waiting, no request code
    // set, and permission to send. The tests wait for this before they look at what the car
    // received.
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    bool chiusa() { return !RegistroPagine::istanza().caricata(Pagina::T_ParOBD); }
    // Counts the requests that match byte for byte.
    int conta(const Bytes& richiesta) const
    {
        return int(std::count(car.richieste.begin(), car.richieste.end(), richiesta));
    }
    // The fallback differs from every value the tests expect, so a record that cannot be read
    // fails the comparison instead of passing as 0.
    double record(int n) { return LeggoRecordMappa(PercorsoImmagineMappa(), n).value_or(-99999); }
    // The next message box is answered with its button i; its text is kept.

    sim::AutoOBD car;
    T_ParOBD* pagina = nullptr;
    // Positions of the buttons in the question box, counted from 0. Cancel is the third, written
    // as 2 where it is needed.
    static constexpr int Si = 0, No = 1;
};

TEST_F(PaginaParOBD, IlMenuApreLaPaginaCheMostraTipoEElenchiLetti)
{
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CodicePagina, 18);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SeqFasato)) << "the page takes the home page's place";
    EXPECT_EQ(VisteOBD.parametri, static_cast<VistaParOBD*>(pagina)) << "the wiring installs the page's view";
    // The type is asked first. The list of PIDs and the bitmap of the supported ones are each read
    // once on opening.
    EXPECT_EQ(car.richieste.at(0), (Bytes{0x21, 0xE0}));
    EXPECT_EQ(conta({0x21, 0xDE}), 1);
    EXPECT_EQ(conta({0x21, 0xDC}), 1);

    // Type 16 is the entry at position 1 of the box and type 15 the one at position 2, as the
    // write in the next test shows. The position in the box is not the value sent to the ECU.
    EXPECT_EQ(pagina->ComImpostata->currentIndex(), 1);
    EXPECT_EQ(pagina->ComImpostata->currentText(), LeggoTestoLingua("TIPOCOMOBD", "COMUNICOBD.1"));
    EXPECT_EQ(pagina->ComTrovata->text(), TestoConParentesiUnite(TestoComunicazioneTrovata(3)));
    // The list read holds 0B, which the car does not support. It is still shown, with this suffix,
    // so that the user sees what the ECU has stored.
    const QString nonDisponibile = " (" + LeggoTestoLingua("T_ParOBD", "NONDISPONIBILE.CAPTION") + ")";
    EXPECT_EQ(Voci(pagina->ElencoPIDRichiesti), (QStringList{NomePID("0C"), NomePID("05"), NomePID("0B") + nonDisponibile}));
    // Supported and in the default set, in PID order.
    EXPECT_EQ(Voci(pagina->ElencoPIDDefault), (QStringList{NomePID("04"), NomePID("05"), NomePID("0C"), NomePID("0D"), NomePID("0F")}));
    EXPECT_TRUE(pagina->ElencoPIDRichiesti->isEnabled());
    EXPECT_TRUE(pagina->AbilDefault->isEnabled());
    EXPECT_TRUE(pagina->BoxM6->isEnabled());
    EXPECT_FALSE(pagina->AbilM6->isChecked());
    EXPECT_FALSE(pagina->BoxAbil->isVisible());
    EXPECT_TRUE(pagina->Esci->isVisible());
    EXPECT_FALSE(pagina->AvantiTar->isVisible());
    EXPECT_TRUE(CollegamentoAttivo());

    // Memory 6 ticked shows its enabling mode; "only on gas" sets option 17.
    pagina->AbilM6->click();
    EXPECT_TRUE(pagina->BoxAbil->isVisible());
    EXPECT_TRUE(pagina->QuandoAbil[1]->isChecked());
    // Ticking Memory 6 sets the option to 1, and the other mode adds 16 to give 17. Clearing the
    // tick takes both away and the option returns to 0, whichever mode was chosen.
    EXPECT_EQ(OpzioneOBD.Valore, 1);
    pagina->QuandoAbil[0]->click();
    EXPECT_EQ(OpzioneOBD.Valore, 17);
    pagina->AbilM6->click();
    EXPECT_FALSE(pagina->BoxAbil->isVisible());
    EXPECT_EQ(OpzioneOBD.Valore, 0);
    EXPECT_TRUE(car.scritture.empty()) << "edits wait for the exit";
}

TEST_F(PaginaParOBD, CambioDiTipoScriveSubitoERileggeElencoEStato)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->ComImpostata->setCurrentIndex(2);
    // Qt sends activated only for a choice made by the user, so setting the index from code has to
    // be followed by the signal. The page relies on the same difference to show a stored type
    // without writing it.
    emit pagina->ComImpostata->activated(2);
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("T_ParOBD", "SEGNALAZIONE.0"));
    // The bitmap was read once on opening, so the second request marks the end of the reading that
    // follows the type write. Waiting only for an idle link could end too early.
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && conta({0x21, 0xDC}) == 2; }, 8000));
    EXPECT_EQ(car.scritture, (std::vector<Bytes>{{0x3B, 0xE0, 15, 0}}));
    EXPECT_EQ(car.tipoImpostato, 15);
    EXPECT_EQ(conta({0x21, 0xDE}), 2);
    EXPECT_EQ(pagina->ComImpostata->currentIndex(), 2);
    EXPECT_TRUE(pagina->ComImpostata->isEnabled());
    EXPECT_TRUE(pagina->Segnalazione->text().isEmpty());
    EXPECT_EQ(pagina->ElencoPIDRichiesti->count(), 3);
    EXPECT_EQ(car.scritture.size(), 1u) << "showing the type read again writes nothing";

    // Showing a stored type is quiet: the list set by the program writes nothing.
    pagina->aggiorno();
    // Time is let pass so that a write sent late would still be seen by the check.
    loop.advance(1000);
    EXPECT_EQ(car.scritture.size(), 1u);
}

TEST_F(PaginaParOBD, DefaultEsciSiSalvaIRecordEScriveLaCentralina)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->AbilDefault->click();
    EXPECT_EQ(Voci(pagina->ElencoPIDRichiesti), Voci(pagina->ElencoPIDDefault));
    EXPECT_TRUE(car.scritture.empty());
    // The answer has to be ready before the click, because the question opens while the exit is
    // being handled.
    rispondo({Si});
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa() && fermo(); }, 8000));
    // The intake air is in the new list: the question offers to take it from OBD.
    EXPECT_EQ(domande, QStringList{LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_92")});
    // The exit writes the type first and then the list, in this order, and the type goes out
    // although it was not changed.
    EXPECT_EQ(car.scritture, (std::vector<Bytes>{{0x3B, 0xE0, 16, 0}, ScritturaElenco({0x04, 0x05, 0x0C, 0x0D, 0x0F})}));
    EXPECT_EQ(car.elenco, (std::vector<std::uint8_t>{0x04, 0x05, 0x0C, 0x0D, 0x0F}));
    EXPECT_EQ(record(recordmappa::TipoComunicazioneOBD), 16);
    EXPECT_EQ(record(recordmappa::NumeroPIDOBD), 5);
    // The eleven places not listed are zero. All 16 records are checked, so an entry left over
    // after the fifth PID would be found.
    const int attesi[16] = {0x04, 0x05, 0x0C, 0x0D, 0x0F};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(record(recordmappa::PIDOBD + i), attesi[i]) << i;
    EXPECT_EQ(record(recordmappa::OpzioneOBD), 0);
    // Only the bit with value 2 matters here. The word was 0 in the new image, so the bit comes
    // from the Yes.
    EXPECT_EQ(int(record(recordmappa::ParolaOL)) & 2, 2) << "intake air taken from OBD";
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato)) << "the home page comes back";
    EXPECT_EQ(VisteOBD.parametri, nullptr) << "the unloaded page's view is taken out";
    EXPECT_TRUE(CollegamentoAttivo());
}

TEST_F(PaginaParOBD, EsciNoRiscriveIValoriLettiENonSalva)
{
    apro();
    if (HasFatalFailure())
        return;
    // Two edits are made, the option and the list, so that the exit has changes to ask about and
    // the No has something to throw away.
    pagina->AbilM6->click();
    pagina->AbilDefault->click();
    rispondo({No});
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa() && fermo(); }, 8000));
    EXPECT_EQ(domande.size(), 1);
    // The ECU ends as it was found, the list with its unanswered PID too.
    EXPECT_EQ(car.scritture, (std::vector<Bytes>{{0x3B, 0xE0, 16, 0}, ScritturaElenco({0x0C, 0x05, 0x0B})}));
    // The whole range of OBD records is still zero, as in the new image: No restores the ECU
    // without touching the file.
    for (int r = recordmappa::TipoComunicazioneOBD; r <= recordmappa::OpzioneOBD; ++r)
        EXPECT_EQ(record(r), 0) << r;
    EXPECT_EQ(record(recordmappa::ParolaOL), 0);
}

TEST_F(PaginaParOBD, TipoLettoFuoriValoriSenzaSceltaBloccaLUscitaModificata)
{
    // Type 7 matches no entry of the box, so the page opens with no choice, index -1.
    car.tipoImpostato = 7;
    car.elenco = {0x0C, 0x05}; // all answered: only Memory 6 makes a change
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(pagina->ComImpostata->currentIndex(), -1);
    // A widget can have the focus only in an active window, and the check below asks where the
    // focus went after the refused exit.
    QApplication::setActiveWindow(finestra.get());
    pagina->AbilM6->click();
    pagina->Esci->click();
    loop.advance(500);
    EXPECT_FALSE(chiusa()) << "no type chosen: the changed settings cannot be written";
    EXPECT_TRUE(domande.isEmpty());
    EXPECT_TRUE(car.scritture.empty());
    EXPECT_TRUE(pagina->ComImpostata->hasFocus());
    // Memory 6 off again: nothing changed, and the type read goes back as it was.
    pagina->AbilM6->click();
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa() && fermo(); }, 8000));
    // The type goes back as 7, the value read, although the box cannot show it. An unchanged page
    // does not force the user to pick another type.
    EXPECT_EQ(car.scritture.at(0), (Bytes{0x3B, 0xE0, 7, 0}));
}

TEST_F(PaginaParOBD, AnnullaLasciaLaPaginaAperta)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->AbilM6->click();
    // Escape asks the same kind of question as the exit button. The third button cancels, so
    // nothing is written and the page must be usable again.
    rispondo({2});
    QTest::keyClick(pagina, Qt::Key_Escape);
    loop.advance(500);
    EXPECT_FALSE(chiusa());
    EXPECT_EQ(domande.size(), 1);
    EXPECT_TRUE(car.scritture.empty());
    EXPECT_TRUE(pagina->isEnabled());
}

TEST_F(PaginaParOBD, ElencoAnnunciatoDiVentiConTrePresentiLasciaIlCollegamentoELaPagina)
{
    // The reply announces 20 PIDs, more than the 16 a list can hold, but carries three. The page
    // must go by the bytes that are there.
    car.sostituzioni[0xDE] = {0x61, 0xDE, 20, 0x0C, 0x05, 0x0F};
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(CollegamentoAttivo());
    EXPECT_EQ(Voci(pagina->ElencoPIDRichiesti), (QStringList{NomePID("0C"), NomePID("05"), NomePID("0F")}));
    EXPECT_TRUE(pagina->AbilDefault->isEnabled());
    // Nothing changed: the exit asks nothing and writes the three back.
    rispondo({No}); // a wrong question fails the test rather than waiting
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa() && fermo(); }, 8000));
    EXPECT_TRUE(domande.isEmpty());
    // The list is written back with the count 3, the number of PIDs found, and not with the 20
    // that were announced.
    EXPECT_EQ(car.scritture.back(), ScritturaElenco({0x0C, 0x05, 0x0F}));
}

TEST_F(PaginaParOBD, RifiutoETimeoutDelleRichiesteDellaPagina)
{
    apro();
    if (HasFatalFailure())
        return;
    // A refused type write: the lists go, both frames are disabled, the page stays usable.
    ecu->setService(0x3B, 0xE0, [](sim::SimEcu&, const Bytes&) -> std::optional<Bytes> { return Bytes{0x7F, 0x3B, 0x22}; });
    emit pagina->ComImpostata->activated(2);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled(); }, 8000));
    EXPECT_FALSE(chiusa());
    EXPECT_FALSE(pagina->BoxParOBD->isEnabled());
    EXPECT_FALSE(pagina->BoxM6->isEnabled());
    EXPECT_EQ(ElencoPIDLetti.usati(), 0);
    EXPECT_TRUE(CollegamentoAttivo());

    // A lost exit write ends the guided set-up and closes the page to the home page.
    ecu->setService(0x3B, 0xE0, [](sim::SimEcu&, const Bytes&) -> std::optional<Bytes> { return std::nullopt; });
    StatoProceduraGuidata.ProceduraGuidata = true;
    rispondo({No}); // the type chosen differs from the one read
    pagina->Esci->click();
    // The wait is for the closing alone and not for an idle link, since the write it follows is
    // never answered.
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 8000));
    EXPECT_FALSE(StatoProceduraGuidata.ProceduraGuidata);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
    EXPECT_EQ(VisteOBD.parametri, nullptr);
}

TEST_F(PaginaParOBD, ProceduraGuidata_IndietroChiudeSenzaScrivere)
{
    // The program is started by hand so that the guided state can be set in between: the page
    // decides on opening which buttons it shows.
    avvioProgramma();
    if (HasFatalFailure())
        return;
    StatoProceduraGuidata.ProceduraGuidata = true;
    StatoProceduraGuidata.PassoCorrente = 4;
    StatoProceduraGuidata.NumeroPassi = 9;
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(pagina->Esci->isVisible());
    EXPECT_TRUE(pagina->AvantiTar->isVisible());
    EXPECT_TRUE(pagina->IndietroTar->isVisible());
    EXPECT_TRUE(pagina->EsciTar->isVisible());
    pagina->AbilM6->click();
    // Escape leaves the set-up only on a yes; no keeps the page.
    rispondo({No});
    QTest::keyClick(pagina, Qt::Key_Escape);
    EXPECT_EQ(domande, QStringList{LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_54")});
    EXPECT_FALSE(chiusa());
    EXPECT_TRUE(StatoProceduraGuidata.ProceduraGuidata);
    StatoProceduraGuidata.ProceduraGuidata = false; // the step before is not part of this test: home comes back
    QTest::keyClick(pagina, Qt::Key_PageDown);
    EXPECT_TRUE(car.scritture.empty()) << "PgDn only with the guided flag";
    // The flag goes back on so that the next click counts as a step back in the set-up, from step
    // 4 to 3. The option ticked earlier is lost without a question or a write.
    StatoProceduraGuidata.ProceduraGuidata = true;
    pagina->IndietroTar->click();
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 3);
    loop.advance(1000);
    EXPECT_TRUE(chiusa());
    EXPECT_TRUE(car.scritture.empty());
    EXPECT_EQ(record(recordmappa::OpzioneOBD), 0);
}

// Every text of the page in the three shipped languages.
TEST_F(PaginaParOBD, TestiNelleTreLingue)
{
    car.elenco = {0x0C, 0x05}; // all answered: leaving asks nothing
    avvioProgramma();
    if (HasFatalFailure())
        return;
    std::map<QString, QStringList> testi;
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        SCOPED_TRACE(lingua);
        // The language is set before the page is opened, because the texts are loaded then.
        LinguaCorrente = lingua;
        apro();
        if (HasFatalFailure())
            return;
        QStringList t;
        for (QLabel* l : pagina->findChildren<QLabel*>())
            if (l->objectName() != "SfondoFinestre" && l->objectName() != "ComTrovata" && l->objectName() != "Segnalazione")
                t << l->text();
        for (QAbstractButton* b : pagina->findChildren<QAbstractButton*>())
            t << b->text();
        for (int i = 0; i < pagina->ComImpostata->count(); ++i)
            t << pagina->ComImpostata->itemText(i);
        t << pagina->ComTrovata->text();
        for (const QString& s : t)
            EXPECT_FALSE(s.trimmed().isEmpty());
        // The total covers labels, buttons, the entries of the box and the type found. A widget or
        // an entry added to the page changes it, so this number has to follow.
        EXPECT_EQ(t.size(), 18);
        testi[lingua] = t;
        rispondo({No});
        pagina->Esci->click();
        ASSERT_TRUE(loop.runUntil([this] { return chiusa() && fermo(); }, 8000));
        ASSERT_TRUE(domande.isEmpty());
        // The answer given in case of a question was not used, so it is removed before the next
        // language adds its own.
        risposte.clear();
    }
    EXPECT_NE(testi["ENGLISH"], testi["ITALIANO"]);
    EXPECT_NE(testi["ENGLISH"], testi["ESPANOL"]);
    EXPECT_NE(testi["ITALIANO"], testi["ESPANOL"]);
    EXPECT_TRUE(testi["ESPANOL"].contains(QStringLiteral("PARÁMETROS EOBD"))) << "accents as the language writes them";
    // The language is a global and is put back for the tests that run after this one.
    LinguaCorrente = "ENGLISH";
}

} // namespace
} // namespace gasecu::test
