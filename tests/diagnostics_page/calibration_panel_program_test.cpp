// The diagnostic calibration panel of the fault-code page in the whole
// program: the page opened from the home menu against the simulated ECU (a
// four-cylinder installation with a MAP sensor), the calibration loaded from a
// map image in the program folder, the panel driven through its controls.
#include "tests/app/program_fixture.h"
#include "link/core/prova.h"

#include "diagnostics/calibration_editing.h"
#include "diagnostics/calibration_map.h"
#include "diagnostics/calibration_panel.h"
#include "diagnostics/diagnosis_table.h"
#include "diagnostics/diagnostic_db.h"
#include "diagnostics/faults_page.h"
#include "mapfiles/map_image.h"
#include "pages/diagnostics/faults_page_widget.h"
#include "platform/database.h"
#include "platform/files.h"
#include "sensordb/sensor_database.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "sim/ecu_memory.h"
#include "sim/ecu_security.h"
#include "sim/sim_faults.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <map>
#include <set>

namespace gasecu::test {
namespace {

int Indice(const char* codice)
{
    for (int k = 0; k < NumeroCodiciDiagnosi; ++k)
        if (QLatin1String(CodiceDiagnosi(k)) == QLatin1String(codice))
            return k;
    return -1;
}

// A whole map image: every word 0 except those given (record -> value).
QByteArray Immagine(const std::map<int, long long>& valori)
{
    QByteArray out;
    for (int r = 1; r <= RecordImmagineCompleta; ++r) {
        const auto it = valori.find(r);
        out += TestoRecordMappa(it == valori.end() ? 0 : it->second);
        out += "\r\n";
    }
    return out;
}

QByteArray Leggo(const std::filesystem::path& p)
{
    QFile f(QString::fromStdString(p.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The next message box is answered with its button i; its text is kept.
struct Risposta {
    QString testo;
    bool vista = false;
};
void RispondoAlMessaggio(int i, Risposta* r = nullptr)
{
    QTimer::singleShot(0, [i, r] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<MsgBox1*>(w); box && box->isVisible()) {
                if (r) {
                    r->vista = true;
                    for (QLabel* l : box->findChildren<QLabel*>())
                        r->testo += l->text();
                }
                box->tasti[std::size_t(i)]->click();
                return;
            }
    });
}

class PannelloCalibrazione : public Programma {
protected:
    struct Opzioni {
        const char* edizione = "";
        const char* software = "QKS01012001"; // version 12
        QStringList sql;                        // run on the shipped diagnostic database first
        std::map<int, long long> mappa;         // records of the map image
        bool senzaMappa = false;                // no map image in the program folder
        bool databaseVuoto = false;             // the diagnostic database emptied to 0 bytes
    };
    void apro(const Opzioni& o)
    {
        sim::EcuModel m = modello("QKS");
        m.software = o.software;
        avvio(m);
        if (HasFatalFailure())
            return;
        LeggoEdizione(QString::fromLatin1(o.edizione));
        memoria.installo(*ecu);
        // C5: aspirated LPG, MAP sensor fitted, four cylinders.
        Bytes c5(35, 0);
        c5[3] = 0x02;
        c5[7] = 4;
        memoria.impostoBlocco(0xC5, c5);
        guasti.install(*ecu, sim::InstallSecurity(*ecu, "QKS"));
        guasti.set({{0x0123, 0x24, Bytes(9, 0)}});
        if (!o.sql.isEmpty()) {
            QString errore;
            std::optional<Database> db = Database::open(PercorsoDatabaseDiagnostica(), false, &errore);
            ASSERT_TRUE(db) << errore.toStdString();
            for (const QString& s : o.sql)
                ASSERT_TRUE(db->exec(s, {}, &errore)) << errore.toStdString();
        }
        if (o.databaseVuoto) {
            ASSERT_TRUE(writeFileWhole(PercorsoDatabaseDiagnostica(), QByteArray()));
        }
        std::map<int, long long> mappa = o.mappa;
        // Enable bits: P1105 and P1202 on in the map as read.
        mappa[481 + P1105 / 16] |= 1LL << (P1105 % 16);
        mappa[481 + P1202 / 16] |= 1LL << (P1202 % 16);
        immagine = Immagine(mappa);
        if (!o.senzaMappa) {
            QFile f(QString::fromStdString(PercorsoImmagineMappa().string()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(immagine);
        }

        QTest::keyClick(home, Qt::Key_F3);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        MappeLette = true;
        QTest::keyClick(home, Qt::Key_F4, Qt::ShiftModifier);
        pagina = qobject_cast<PaginaDiagnostica*>(RegistroPagine::istanza().pagina(Pagina::Diagnostica));
        ASSERT_NE(pagina, nullptr);
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->MappaErrori->rowCount() == 1; }, 8000));
        if (o.senzaMappa || o.databaseVuoto)
            return;
        ASSERT_TRUE(Diagnostica().calibrazioneCaricata());
        ASSERT_TRUE(pagina->Calibrazione->isEnabled());
        // The window gets the keyboard without running the event loop, which
        // would also run what earlier tests left to delete.
        QApplication::setActiveWindow(finestra.get());
        pagina->Calibrazione->click();
        pannello = pagina->BoxCal;
        ASSERT_TRUE(pannello->isVisible());
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    void TearDown() override
    {
        Programma::TearDown();
        LeggoEdizione(QString());
    }
    QListWidgetItem* riga(int k) const
    {
        for (int r = 0; r < pannello->CalibraErrori->count(); ++r)
            if (pannello->CalibraErrori->item(r)->text().startsWith(QLatin1String(CodiceDiagnosi(k))))
                return pannello->CalibraErrori->item(r);
        return nullptr;
    }
    // The user clicks a row's check box.
    void spunto(int k, bool spuntata) const
    {
        QListWidgetItem* r = riga(k);
        ASSERT_NE(r, nullptr) << CodiceDiagnosi(k);
        r->setCheckState(spuntata ? Qt::Checked : Qt::Unchecked);
    }
    void seleziono(int k) const
    {
        QListWidgetItem* r = riga(k);
        ASSERT_NE(r, nullptr) << CodiceDiagnosi(k);
        pannello->CalibraErrori->setCurrentItem(r);
    }
    static bool spuntata(const QListWidgetItem* r) { return r && r->checkState() == Qt::Checked; }
    static VoceDiagnosi& voce(int k) { return TabellaDiagnosi[std::size_t(k)]; }
    // The user types a value into a box and leaves it.
    static void scrivo(CampoValore* box, const QString& testo)
    {
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, testo);
    }
    int richiesteLista() const
    {
        return int(std::count(ecu->requests.begin(), ecu->requests.end(), Bytes{0x18, 0x00, 0xFF, 0x00}));
    }

    // The free additional parameters' frame, in the edition the panel was opened in.
    void parametriLiberi();

    const int P1105 = Indice("P1105"), P1201 = Indice("P1201"), P1202 = Indice("P1202"), P1263 = Indice("P1263"),
              P1601 = Indice("P1601"), P2531 = Indice("P2531"), P1170 = Indice("P1170"),
              P1180 = Indice("P1180");
    sim::MemoriaEcu memoria;
    sim::FaultStore guasti;
    PaginaDiagnostica* pagina = nullptr;
    RiquadroCalibrazione* pannello = nullptr;
    QByteArray immagine;
};

TEST_F(PannelloCalibrazione, IlPannelloElencaICodiciDellImpiantoConLeSpunteDellaMappa)
{
    apro({});
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(pagina->Esci->isEnabled()) << "the rest of the page is locked";
    EXPECT_FALSE(pagina->MappaErrori->isEnabled());
    EXPECT_FALSE(pagina->Rileggi->isEnabled());
    EXPECT_FALSE(pagina->Cancella->isEnabled());
    EXPECT_FALSE(pagina->Calibrazione->isEnabled());
    // Only the available codes are listed: four cylinders give four injector rows.
    EXPECT_NE(riga(P1201), nullptr);
    EXPECT_EQ(riga(Indice("P1205")), nullptr);
    EXPECT_EQ(pannello->CalibraErrori->currentRow(), 0);
    EXPECT_TRUE(spuntata(riga(P1105)));
    EXPECT_TRUE(spuntata(riga(P1202)));
    EXPECT_FALSE(spuntata(riga(P1201)));
    EXPECT_TRUE(riga(P1105)->text().startsWith("P1105 - "));
    EXPECT_EQ(pannello->title(), "Diagnostic calibration");
    for (QWidget* w : {static_cast<QWidget*>(pannello->CalibraErrori), static_cast<QWidget*>(pannello->AbilitoDisabilito[0]),
                       static_cast<QWidget*>(pannello->AbilitoDisabilito[1]), static_cast<QWidget*>(pannello->Avanzate),
                       static_cast<QWidget*>(pannello->PAggiuntivi), static_cast<QWidget*>(pannello->TastoOK1)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

// Software version 3; every code needs 3 except P1263, which needs 4.
TEST_F(PannelloCalibrazione, RegoleDelleSpunte)
{
    Opzioni o;
    o.software = "QKS01003001";
    o.sql = {"UPDATE CODICI_DIAGNOSTICA SET VerSW_Min = '3'", "UPDATE CODICI_DIAGNOSTICA SET VerSW_Min = '4' WHERE PCODE = 'P1263'"};
    apro(o);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Diagnostica().versioneSoftware(), 3);
    ASSERT_TRUE(pannello->CalibraErrori->isEnabled());

    // A version too low: the message with 004, the mark back, the value untouched.
    Risposta r;
    RispondoAlMessaggio(0, &r);
    spunto(P1263, true);
    EXPECT_TRUE(r.vista);
    EXPECT_TRUE(r.testo.contains("004")) << r.testo.toStdString();
    EXPECT_FALSE(r.testo.contains("XX"));
    EXPECT_FALSE(spuntata(riga(P1263)));
    EXPECT_EQ(voce(P1263).Abilitazione.Valore, 0);
    QApplication::setActiveWindow(finestra.get()); // back from the message box
    EXPECT_EQ(QApplication::focusWidget(), pannello->CalibraErrori);

    // Not modifiable (installer edition) and off in the map: the tick is taken back.
    ASSERT_FALSE(voce(P1201).Modificabile);
    spunto(P1201, true);
    EXPECT_FALSE(spuntata(riga(P1201)));
    EXPECT_EQ(voce(P1201).Abilitazione.Valore, 0);
    // Not modifiable but on in the map: it goes off and on again.
    ASSERT_FALSE(voce(P1202).Modificabile);
    spunto(P1202, false);
    EXPECT_EQ(voce(P1202).Abilitazione.Valore, 0);
    spunto(P1202, true);
    EXPECT_TRUE(spuntata(riga(P1202)));
    EXPECT_EQ(voce(P1202).Abilitazione.Valore, 1);

    // Modifiable and off in the map: on, with the code's defaults.
    const int k = P1170;
    ASSERT_TRUE(voce(k).Modificabile);
    voce(k).Tarature[N1].Valore = QStringLiteral("       1");
    spunto(k, true);
    EXPECT_TRUE(spuntata(riga(k)));
    EXPECT_EQ(voce(k).Abilitazione.Valore, 1);
    EXPECT_EQ(voce(k).Tarature[N1].Valore, FormattoNumero(voce(k).Tarature[N1].Predefinito, "#0").rightJustified(8));
}

TEST_F(PannelloCalibrazione, PredefinitiESpegnimentoDiTutti)
{
    apro({});
    if (HasFatalFailure())
        return;
    seleziono(P1202);
    voce(P1105).Tarature[N1].Valore = QStringLiteral("      99");
    ParametriAggiuntivi[1].Valore = 5;

    pannello->AbilitoDisabilito[1]->click();
    for (int r = 0; r < pannello->CalibraErrori->count(); ++r)
        EXPECT_FALSE(spuntata(pannello->CalibraErrori->item(r))) << r;
    for (int k = 0; k < NumeroCodiciDiagnosi; ++k)
        EXPECT_EQ(voce(k).Abilitazione.Valore, 0) << CodiceDiagnosi(k);
    EXPECT_EQ(voce(P1105).Tarature[N1].Valore, "      99") << "values stay";
    EXPECT_EQ(ParametriAggiuntivi[1].Valore, 5);
    EXPECT_EQ(pannello->CalibraErrori->currentItem(), riga(P1202)) << "the selection stays";

    pannello->AbilitoDisabilito[0]->click();
    for (int r = 0; r < pannello->CalibraErrori->count(); ++r) {
        QListWidgetItem* riga = pannello->CalibraErrori->item(r);
        const VoceDiagnosi& v = voce(PuntatoreDiagnosi(riga->text().left(5)));
        EXPECT_EQ(spuntata(riga), v.Abilitato) << v.Codice.toStdString();
        EXPECT_EQ(v.Abilitazione.Valore, v.Abilitato ? 1 : 0) << v.Codice.toStdString();
    }
    EXPECT_EQ(voce(P1105).Tarature[N1].Valore, FormattoNumero(voce(P1105).Tarature[N1].Predefinito, "#0").rightJustified(8));
    EXPECT_EQ(ParametriAggiuntivi[1].Valore, ParametriAggiuntivi[1].Predefinito[AlimentazioneLPG]);
    EXPECT_EQ(voce(Indice("P1205")).Abilitazione.Valore, 0) << "a code without a row is off";
    EXPECT_EQ(pannello->CalibraErrori->currentItem(), riga(P1202));
}

// The advanced view of the installer edition only shows: every field disabled,
// OK alone; the detection time follows each code's rule.
TEST_F(PannelloCalibrazione, VistaAvanzataPerTipoDiCodice)
{
    apro({});
    if (HasFatalFailure())
        return;
    RiquadroDatiDiagnosi* d = pannello->BoxDati;
    const QChar sep = QLocale().decimalPoint().front();
    auto tempo = [&](double s) { return FormattoNumero(s, "#0.000", sep); };
    const struct {
        int k;
        bool tempo, a800;
        double fattore; // the detection time is N1 x fattore / 1000
    } casi[] = {
        {P1263, true, true, 120 * ParametriAggiuntivi[22].Valore},
        {P2531, true, false, ParametriAggiuntivi[33].Valore},
        {P1601, false, false, 0},
        {P1105, true, false, voce(P1105).TempoCampionamento},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(CodiceDiagnosi(c.k));
        seleziono(c.k);
        if (HasFatalFailure())
            return;
        pannello->Avanzate->click();
        ASSERT_TRUE(d->isVisible());
        EXPECT_TRUE(d->title().startsWith(QLatin1String(CodiceDiagnosi(c.k)) + " - "));
        EXPECT_FALSE(pannello->CalibraErrori->isEnabled());
        EXPECT_FALSE(pannello->TastoOK1->isVisible());
        const VoceDiagnosi& v = voce(c.k);
        EXPECT_EQ(d->TempoRicErrore->isVisible(), c.tempo);
        EXPECT_EQ(d->LabDati[12]->isVisible(), c.tempo && c.a800);
        EXPECT_EQ(d->LabDati[10]->isVisible(), c.tempo && !c.a800);
        EXPECT_EQ(d->UmiT0->isVisible(), c.tempo);
        if (c.tempo) {
            EXPECT_EQ(d->TempoRicErrore->text(), tempo(ConvertoTestoInNumero(v.Tarature[N1].Valore) * c.fattore / 1000));
        }
        for (int b = 0; b < 8; ++b) {
            EXPECT_EQ(d->DatiDia[std::size_t(b)]->isVisible(), v.Tarature[std::size_t(TaraturaDelBox(b))].Presente) << b;
            EXPECT_FALSE(d->DatiDia[std::size_t(b)]->isEnabled()) << b;
        }
        for (int s = 0; s < 5; ++s) {
            const int n = v.Aggiuntivi[std::size_t(s)];
            const bool pieno = n >= 1 && n <= NumeroParametriAggiuntivi && ParametriAggiuntivi[std::size_t(n)].Abilitato;
            EXPECT_EQ(d->DatiDia[std::size_t(8 + s)]->isVisible(), pieno) << s;
            EXPECT_EQ(d->LabAgg[std::size_t(s)]->isVisible(), pieno) << s;
            EXPECT_FALSE(d->DatiDia[std::size_t(8 + s)]->isEnabled()) << s;
        }
        EXPECT_FALSE(d->AttivaBuzzer->isEnabled());
        EXPECT_FALSE(d->TastoAnnulla->isVisible());
        EXPECT_TRUE(d->TastoOK->isVisible());
        // OK outside the RVM edition only closes.
        const QString n1 = v.Tarature[N1].Valore;
        d->TastoOK->click();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(voce(c.k).Tarature[N1].Valore, n1);
        EXPECT_TRUE(pannello->CalibraErrori->isEnabled());
        EXPECT_TRUE(pannello->TastoOK1->isVisible());
    }
    // P1263's time shown under the 800 rpm label uses parameter 22 (linked to the code).
    EXPECT_NE(std::find(voce(P1263).Aggiuntivi.begin(), voce(P1263).Aggiuntivi.end(), 22), voce(P1263).Aggiuntivi.end());
}

// In the RVM edition a code's values are checked in order on OK: the first
// failure beeps, turns its box red and takes the focus.
TEST_F(PannelloCalibrazione, ModificheRvmConControlliOrdinati)
{
    Opzioni o;
    o.edizione = "RVM";
    apro(o);
    if (HasFatalFailure())
        return;
    RiquadroDatiDiagnosi* d = pannello->BoxDati;
    seleziono(P1170);
    pannello->Avanzate->click();
    ASSERT_TRUE(d->isVisible());
    for (int b = 0; b < 4; ++b)
        EXPECT_TRUE(d->DatiDia[std::size_t(b)]->isEnabled()) << b;
    EXPECT_TRUE(d->TastoAnnulla->isVisible());

    // Only digits go in, a minus sign only where the range goes below 0.
    scrivo(d->DatiDia[0], "1a-2");
    EXPECT_EQ(d->DatiDia[0]->text(), "12");
    QTest::keyClick(d->DatiDia[0], Qt::Key_Tab);
    EXPECT_EQ(d->DatiDia[0]->text(), "      12") << "leaving the box right-aligns it";

    const struct {
        const char* nome;
        std::map<int, QString> box;
        int rosso; // -1: accepted
    } casi[] = {
        {"N1 out of range", {{0, "300"}, {1, "7"}}, 0},
        {"Q1 out of range", {{0, "5"}, {1, "256"}}, 1},
        {"N1 below Q1", {{0, "5"}, {1, "7"}}, 0},
        {"N2 below Q2", {{0, "7"}, {1, "5"}, {2, "3"}, {3, "4"}}, 2},
        {"valid", {{0, "7"}, {1, "5"}, {2, "4"}, {3, "3"}}, -1},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (!d->isVisible())
            pannello->Avanzate->click();
        for (const auto& [b, t] : c.box)
            scrivo(d->DatiDia[std::size_t(b)], t);
        d->TastoOK->setFocus(Qt::TabFocusReason);
        d->TastoOK->click();
        if (c.rosso < 0) {
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(voce(P1170).Tarature[N1].Valore, "       7");
            EXPECT_EQ(voce(P1170).Tarature[Q2].Valore, "       3");
            continue;
        }
        EXPECT_TRUE(d->isVisible());
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(d->DatiDia[std::size_t(b)]->rosso(), b == c.rosso) << b;
        EXPECT_EQ(QApplication::focusWidget(), d->DatiDia[std::size_t(c.rosso)]);
        EXPECT_NE(voce(P1170).Tarature[N1].Valore.trimmed(), c.box.at(0)) << "nothing stored";
    }

    // P1601 has no order between its counters.
    seleziono(P1601);
    pannello->Avanzate->click();
    ASSERT_TRUE(d->isVisible());
    scrivo(d->DatiDia[0], "0");
    scrivo(d->DatiDia[1], "1");
    d->TastoOK->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(voce(P1601).Tarature[Q1].Valore, "       1");

    // The detection time follows N1 and the linked parameter its rule takes,
    // here parameter 22 of the coil codes: 10 x 120 x 5 / 1000.
    seleziono(P1263);
    pannello->Avanzate->click();
    ASSERT_TRUE(d->isVisible());
    const auto slot = std::find(voce(P1263).Aggiuntivi.begin(), voce(P1263).Aggiuntivi.end(), 22);
    ASSERT_NE(slot, voce(P1263).Aggiuntivi.end());
    CampoValore* p22 = d->DatiDia[std::size_t(8 + (slot - voce(P1263).Aggiuntivi.begin()))];
    scrivo(d->DatiDia[0], "10");
    scrivo(p22, "5");
    QTest::keyClick(p22, Qt::Key_Tab);
    const QChar sep = QLocale().decimalPoint().front();
    EXPECT_EQ(d->TempoRicErrore->text(), QString("6") + sep + "000");
    d->TastoAnnulla->click();
    EXPECT_NE(ParametriAggiuntivi[22].Valore, 5) << "cancelled";

    // Parameter 5 (-50..200), linked to P1180, takes one minus sign; N1 (0..255) none.
    seleziono(P1180);
    pannello->Avanzate->click();
    ASSERT_TRUE(d->isVisible());
    ASSERT_EQ(voce(P1180).Aggiuntivi[0], 5);
    scrivo(d->DatiDia[8], "-5-");
    EXPECT_EQ(d->DatiDia[8]->text(), "-5");
    scrivo(d->DatiDia[0], "-5");
    EXPECT_EQ(d->DatiDia[0]->text(), "5");
    d->TastoAnnulla->click();

    // Cancel drops what was typed.
    seleziono(P1170);
    pannello->Avanzate->click();
    scrivo(d->DatiDia[0], "9");
    d->TastoAnnulla->click();
    EXPECT_EQ(voce(P1170).Tarature[N1].Valore, "       7");
}

// Outside the RVM edition the free additional parameters are only shown.
void PannelloCalibrazione::parametriLiberi()
{
    const bool rvm = FlagEdizione.RVM;
    RiquadroAggiuntivi* a = pannello->BoxAggiuntivi;
    pannello->PAggiuntivi->click();
    ASSERT_TRUE(a->isVisible());
    EXPECT_FALSE(pannello->TastoOK1->isVisible());
    const std::vector<int> liberi = ParametriLiberi();
    ASSERT_FALSE(liberi.empty());
    for (int n = 0; n <= NumeroParametriAggiuntivi; ++n) {
        const bool libero = std::find(liberi.begin(), liberi.end(), n) != liberi.end();
        EXPECT_EQ(a->DatoAgg[std::size_t(n)]->isVisible(), libero) << n;
        EXPECT_EQ(a->DatoAgg[std::size_t(n)]->isEnabled(), libero && rvm) << n;
    }
    EXPECT_EQ(a->TastoAnnullaA->isVisible(), rvm);
    const int n = liberi.front();
    ParametroAggiuntivo& p = ParametriAggiuntivi[std::size_t(n)];
    if (rvm) {
        // A free parameter takes no minus sign, whatever its range.
        scrivo(a->DatoAgg[std::size_t(n)], "-3");
        EXPECT_EQ(a->DatoAgg[std::size_t(n)]->text(), "3");
        // Out of range: red and focus; then a value in range is taken.
        scrivo(a->DatoAgg[std::size_t(n)], FormattoNumero(p.Massimo[AlimentazioneLPG] + 1, "#0"));
        a->TastoOKA->click();
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(a->DatoAgg[std::size_t(n)]->rosso());
        EXPECT_EQ(QApplication::focusWidget(), a->DatoAgg[std::size_t(n)]);
        scrivo(a->DatoAgg[std::size_t(n)], FormattoNumero(p.Minimo[AlimentazioneLPG], "#0"));
        a->TastoOKA->click();
        EXPECT_FALSE(a->isVisible());
        EXPECT_EQ(p.Valore, p.Minimo[AlimentazioneLPG]);
    } else {
        const double prima = p.Valore;
        a->TastoOKA->click();
        EXPECT_FALSE(a->isVisible());
        EXPECT_EQ(p.Valore, prima);
    }
    EXPECT_TRUE(pannello->TastoOK1->isVisible());
    EXPECT_TRUE(pannello->CalibraErrori->isEnabled());
}

TEST_F(PannelloCalibrazione, ParametriAggiuntiviLiberiDaInstallatore)
{
    apro({});
    if (!HasFatalFailure())
        parametriLiberi();
}

TEST_F(PannelloCalibrazione, ParametriAggiuntiviLiberiRvm)
{
    Opzioni o;
    o.edizione = "RVM";
    apro(o);
    if (!HasFatalFailure())
        parametriLiberi();
}

// Leaving the panel: Yes saves into the map image exactly the changed records,
// No takes the edits back, Cancel stays.
TEST_F(PannelloCalibrazione, UscitaSiNoAnnulla)
{
    apro({});
    if (HasFatalFailure())
        return;
    const int r1105 = 481 + P1105 / 16;
    const int prima = richiesteLista();

    // Cancel: the panel stays with its edit.
    spunto(P1105, false);
    RispondoAlMessaggio(2);
    pannello->TastoOK1->click();
    EXPECT_TRUE(pannello->isVisible());
    EXPECT_EQ(voce(P1105).Abilitazione.Valore, 0);
    EXPECT_EQ(Leggo(PercorsoImmagineMappa()), immagine);

    // No: back to the values as read, nothing written, the page reads the list again.
    voce(P1105).Tarature[N1].Valore = QStringLiteral("      42");
    ParametriAggiuntivi[1].Valore = ParametriAggiuntivi[1].ValoreLetto + 1;
    RispondoAlMessaggio(1);
    pannello->TastoOK1->click();
    EXPECT_FALSE(pannello->isVisible());
    EXPECT_EQ(voce(P1105).Abilitazione.Valore, 1);
    EXPECT_EQ(voce(P1105).Tarature[N1].Valore, voce(P1105).Tarature[N1].ValoreLetto);
    EXPECT_EQ(ParametriAggiuntivi[1].Valore, ParametriAggiuntivi[1].ValoreLetto);
    EXPECT_EQ(Leggo(PercorsoImmagineMappa()), immagine);
    EXPECT_FALSE(StatoMenu.DiagnosiModificata);
    ASSERT_TRUE(loop.runUntil([&] { return fermo() && richiesteLista() == prima + 1; }, 8000));
    EXPECT_TRUE(pagina->Esci->isEnabled());
    EXPECT_TRUE(pagina->MappaErrori->isEnabled());

    // Yes: only P1105's enable bit changes in the image.
    pagina->Calibrazione->click();
    ASSERT_TRUE(pannello->isVisible());
    EXPECT_FALSE(spuntata(riga(P1201)));
    spunto(P1105, false);
    RispondoAlMessaggio(0);
    pannello->TastoOK1->click();
    EXPECT_FALSE(pannello->isVisible());
    const QByteArray dopo = Leggo(PercorsoImmagineMappa());
    ASSERT_EQ(dopo.size(), immagine.size());
    std::set<int> cambiati;
    for (int r = 1; r <= RecordImmagineCompleta; ++r)
        if (dopo.mid((r - 1) * 8, 8) != immagine.mid((r - 1) * 8, 8))
            cambiati.insert(r);
    EXPECT_EQ(cambiati, std::set<int>{r1105});
    EXPECT_EQ(ImmagineMappaInMemoria(dopo).leggo(r1105), ImmagineMappaInMemoria(immagine).leggo(r1105) - (1 << (P1105 % 16)));
    EXPECT_TRUE(StatoMenu.DiagnosiModificata) << "the saved calibration differs from the ECU's map";
    EXPECT_FALSE(pagina->Segnalazione1->text().isEmpty());
    ASSERT_TRUE(loop.runUntil([&] { return fermo() && richiesteLista() == prima + 2; }, 8000));
    EXPECT_FALSE(pagina->BloccoDiagnosi->isEnabled()) << "no diagnosis lock while the map is not programmed";

    // Leaving the page goes with the flag the home page's exit offers the map save on.
    pagina->Esci->click();
    EXPECT_FALSE(Diagnostica().aperta());
    EXPECT_TRUE(StatoMenu.DiagnosiModificata);
}

// The panel's Cancel takes the edits of this visit back without a question,
// nothing is written and the page reads the list again.
TEST_F(PannelloCalibrazione, AnnullaLasciaIlPannelloComeEraStatoLetto)
{
    apro({});
    if (HasFatalFailure())
        return;
    const int prima = richiesteLista();
    ASSERT_TRUE(pannello->TastoAnnulla1->isVisible() && pannello->TastoAnnulla1->isEnabled());
    spunto(P1105, false);
    ParametriAggiuntivi[1].Valore = ParametriAggiuntivi[1].ValoreLetto + 1;
    pannello->TastoAnnulla1->click();
    EXPECT_FALSE(pannello->isVisible());
    EXPECT_EQ(voce(P1105).Abilitazione.Valore, 1);
    EXPECT_EQ(ParametriAggiuntivi[1].Valore, ParametriAggiuntivi[1].ValoreLetto);
    EXPECT_EQ(Leggo(PercorsoImmagineMappa()), immagine);
    EXPECT_FALSE(StatoMenu.DiagnosiModificata);
    ASSERT_TRUE(loop.runUntil([&] { return fermo() && richiesteLista() == prima + 1; }, 8000));
    EXPECT_TRUE(pagina->Esci->isEnabled());
}

// Escape on the panel is its OK: with the fitter's ticks changed (here by
// Default settings) it asks before it drops them; Cancel keeps the panel
// with them, No takes them back, Yes saves them. Nothing changed, it closes
// without a question.
TEST_F(PannelloCalibrazione, EscapeChiedePrimaDiLasciareLeSpunteCambiate)
{
    apro({});
    if (HasFatalFailure())
        return;
    const QString domanda = LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_55");
    const struct {
        const char* nome;
        bool cambio;
        int risposta; // the button of the question, -1 none asked
        bool resta;   // the panel stays open
    } casi[] = {{"Cancel", true, 2, true}, {"No", true, 1, false}, {"unchanged", false, -1, false}, {"Yes", true, 0, false}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (!pannello->isVisible()) {
            ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->Calibrazione->isEnabled(); }, 8000));
            pagina->Calibrazione->click();
        }
        ASSERT_TRUE(pannello->isVisible());
        if (c.cambio) {
            pannello->AbilitoDisabilito[1]->click(); // all off
            pannello->AbilitoDisabilito[0]->click(); // then the defaults
        }
        const bool cambiate = voce(P1105).Abilitazione.Valore != voce(P1105).Abilitazione.ValoreLetto
                              || voce(P1201).Abilitazione.Valore != voce(P1201).Abilitazione.ValoreLetto;
        ASSERT_EQ(cambiate, c.cambio) << "Default settings change the ticks the map image holds";
        Risposta r;
        if (c.risposta >= 0)
            RispondoAlMessaggio(c.risposta, &r);
        pannello->CalibraErrori->setFocus();
        QTest::keyClick(pannello->CalibraErrori, Qt::Key_Escape);
        loop.advance(100);
        EXPECT_EQ(r.vista, c.risposta >= 0) << "the question";
        if (r.vista)
            EXPECT_TRUE(r.testo.contains(domanda)) << r.testo.toStdString();
        EXPECT_EQ(pannello->isVisible(), c.resta);
        if (c.risposta == 1)
            EXPECT_EQ(Leggo(PercorsoImmagineMappa()), immagine) << "No writes nothing";
        if (c.risposta == 0)
            EXPECT_NE(Leggo(PercorsoImmagineMappa()), immagine) << "Yes saves the ticks";
    }
}

// A value the box accepts but the map cannot hold, found at the save: the
// panel stays open with the message and the image is not written.
TEST_F(PannelloCalibrazione, ControlloDatiFallitoNonSalva)
{
    Opzioni o;
    o.edizione = "RVM";
    apro(o);
    if (HasFatalFailure())
        return;
    voce(P1105).Tarature[N1].Valore = QStringLiteral("     300"); // above its 255
    RispondoAlMessaggio(0);
    pannello->TastoOK1->click();
    EXPECT_TRUE(pannello->isVisible());
    EXPECT_TRUE(pannello->Segnalazione->text().startsWith("Calibration not saved")) << pannello->Segnalazione->text().toStdString();
    EXPECT_EQ(Leggo(PercorsoImmagineMappa()), immagine);
    EXPECT_FALSE(StatoMenu.DiagnosiModificata);
}

// The refusal names the code, the value and its range, in the fitter's language.
TEST_F(PannelloCalibrazione, IlRifiutoNominaCodiceEValore)
{
    Opzioni o;
    o.edizione = "RVM";
    apro(o);
    if (HasFatalFailure())
        return;
    voce(P1105).Tarature[N1].Valore = QStringLiteral("     300"); // outside its range
    RispondoAlMessaggio(0);
    pannello->TastoOK1->click();
    EXPECT_TRUE(pannello->isVisible());
    auto dfg = [](const QString& chiave) { return LeggoTestoLingua("Diagnostica", chiave, ".DFG"); };
    EXPECT_EQ(pannello->Segnalazione->text().toStdString(),
              dfg("SEGNALAZIONE1.8")
                  .arg("P1105", dfg("LABDATI.0"), "300", FormattoNumero(voce(P1105).Tarature[N1].Minimo, "#0"),
                       FormattoNumero(voce(P1105).Tarature[N1].Massimo, "#0"))
                  .toStdString());
    EXPECT_EQ(Leggo(PercorsoImmagineMappa()), immagine);
}

// Without a map image the calibration cannot be loaded: the page says so and
// its Calibrazione button stays off; the fault codes still read.
TEST_F(PannelloCalibrazione, SenzaImmagineDellaMappaLaCalibrazioneRestaSpenta)
{
    Opzioni o;
    o.senzaMappa = true;
    apro(o);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(Diagnostica().tabellaValida());
    EXPECT_FALSE(Diagnostica().calibrazioneCaricata());
    EXPECT_TRUE(pagina->Calibrazione->isVisible());
    EXPECT_FALSE(pagina->Calibrazione->isEnabled());
    EXPECT_TRUE(pagina->Segnalazione1->text().startsWith("The diagnostic calibration cannot be loaded"))
        << pagina->Segnalazione1->text().toStdString();
    EXPECT_FALSE(std::filesystem::exists(PercorsoImmagineMappa()));
}

// A diagnostic database of 0 bytes: the page names the file and the fault in
// its message strip, whole, and the calibration stays off.
TEST_F(PannelloCalibrazione, UnDatabaseVuotoEDettoPerInteroSullaPagina)
{
    Opzioni o;
    o.databaseVuoto = true;
    apro(o);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(Diagnostica().tabellaValida());
    EXPECT_FALSE(pagina->Calibrazione->isEnabled());
    const QString testo = pagina->Segnalazione1->text();
    const QString vuoto = LeggoTestoLingua(SezioneLinguaDatabase, QStringLiteral("ERRORE_FILE_VUOTO"));
    ASSERT_FALSE(vuoto.isEmpty());
    EXPECT_TRUE(testo.contains(vuoto + "\n" + QString::fromStdString(PercorsoDatabaseDiagnostica().string())))
        << testo.toStdString();
    EXPECT_LE(pagina->Segnalazione1->heightForWidth(pagina->Segnalazione1->width()), pagina->Segnalazione1->height());
}

// ECU software older than every code: only All-off works, and switches every code off.
TEST_F(PannelloCalibrazione, SoftwareTroppoVecchioPerIlPannello)
{
    Opzioni o;
    o.software = "QKS01003001";
    apro(o);
    if (HasFatalFailure())
        return;
    ASSERT_LT(Diagnostica().versioneSoftware(), VersioneMinimaDiagnosi);
    for (QWidget* w : {static_cast<QWidget*>(pannello->CalibraErrori), static_cast<QWidget*>(pannello->AbilitoDisabilito[0]),
                       static_cast<QWidget*>(pannello->Avanzate), static_cast<QWidget*>(pannello->PAggiuntivi)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    ASSERT_TRUE(pannello->AbilitoDisabilito[1]->isEnabled());
    pannello->AbilitoDisabilito[1]->click();
    EXPECT_FALSE(spuntata(riga(P1105)));
    EXPECT_EQ(voce(P1105).Abilitazione.Valore, 0);
    EXPECT_EQ(voce(P1202).Abilitazione.Valore, 0);
    EXPECT_FALSE(pannello->CalibraErrori->isEnabled()) << "the list keeps its state";
}

// Tab stays among the panel's own controls, in its list and in its advanced
// view: nothing of the page under it takes the keys, seen or not.
TEST_F(PannelloCalibrazione, IlTabNonEsceDalPannello)
{
    apro({});
    if (HasFatalFailure())
        return;
    const auto giro = [this](QWidget* pannelloAperto) {
        QWidget* primo = pannelloAperto->focusWidget() ? pannelloAperto->focusWidget() : pannello->CalibraErrori;
        primo->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 20; ++i) {
            QWidget* f = QApplication::focusWidget();
            ASSERT_NE(f, nullptr);
            EXPECT_TRUE(pannelloAperto->isAncestorOf(f) && f->isVisible())
                << "stop " << i << ": " << f->objectName().toStdString();
            QTest::keyClick(f, Qt::Key_Tab);
        }
    };
    giro(pannello);
    seleziono(P1105);
    pannello->Avanzate->click();
    ASSERT_TRUE(pannello->BoxDati->isVisible());
    giro(pannello->BoxDati);
}

// The panel from the keys alone: Calibrate by Space gives the keys into the
// panel, and Escape closes one level at a time, the advanced view of a code
// first (the keys back on Advanced), then the panel, whose keys go back to
// Calibrate.
TEST_F(PannelloCalibrazione, ITastiEntranoNelPannelloEdEscapeChiudeUnLivelloAllaVolta)
{
    apro({});
    if (HasFatalFailure())
        return;
    // the fitter comes to it from the page
    pannello->TastoAnnulla1->click();
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && pagina->Calibrazione->isEnabled(); }, 8000));
    const auto fuoco = [] {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName().toStdString() : std::string("nothing");
    };
    pagina->Calibrazione->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pagina->Calibrazione, Qt::Key_Space);
    ASSERT_TRUE(pannello->isVisible());
    QWidget* f = QApplication::focusWidget();
    EXPECT_TRUE(f && pannello->isAncestorOf(f) && f->isVisible() && f->isEnabled()) << "the keys are on " << fuoco();

    // a code's advanced view, then the additional parameters: each opened by
    // Return on its button, each closed alone by Escape
    seleziono(P1105);
    for (auto [apre, vista] : {std::pair<QPushButton*, QWidget*>{pannello->Avanzate, pannello->BoxDati},
                               std::pair<QPushButton*, QWidget*>{pannello->PAggiuntivi, pannello->BoxAggiuntivi}}) {
        SCOPED_TRACE(apre->objectName().toStdString());
        apre->setFocus(Qt::TabFocusReason);
        QTest::keyClick(apre, Qt::Key_Return);
        ASSERT_TRUE(vista->isVisible());
        f = QApplication::focusWidget();
        EXPECT_TRUE(f && vista->isAncestorOf(f)) << "the view opens with the keys on " << fuoco();
        QTest::keyClick(f ? f : vista, Qt::Key_Escape);
        EXPECT_FALSE(vista->isVisible()) << "Escape closes the view";
        ASSERT_TRUE(pannello->isVisible()) << "and only the view";
        f = QApplication::focusWidget();
        EXPECT_EQ(f, apre) << "the keys are back on the button that opened the view, not on " << fuoco();
    }

    QTest::keyClick(f ? f : static_cast<QWidget*>(pannello), Qt::Key_Escape);
    EXPECT_FALSE(pannello->isVisible()) << "Escape closes the panel";
    ASSERT_TRUE(RegistroPagine::istanza().caricata(Pagina::Diagnostica)) << "and only the panel";
    EXPECT_EQ(QApplication::focusWidget(), pagina->Calibrazione) << "the keys are on " << fuoco();
    // and stay there once the codes are read again
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 8000));
    loop.advance(1000);
    EXPECT_EQ(QApplication::focusWidget(), pagina->Calibrazione) << "the keys are on " << fuoco();
}

} // namespace
} // namespace gasecu::test
