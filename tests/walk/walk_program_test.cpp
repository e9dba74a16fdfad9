// Every page walked every way a fitter can, over the demo ECU through the
// program's own wiring: nothing unconfirmed reaches the ECU, nothing repeats
// without the fitter, No gives back what was read, and Tab reaches every
// control in use and marks it. One row per page; the paths are shared.
#include "tests/walk/walk_fixture.h"
#include "link/core/prova.h"

#include "pages/carburation/tps_page.h"
#include "pages/changeover/changeover_page.h"
#include "pages/changeover/tank_page.h"
#include "pages/deformation/deformation_page.h"
#include "pages/deformation/vsr_page.h"
#include "widgets/value_field.h"
#include "pages/finetuning/finetuning_page.h"
#include "pages/installation/installation_page.h"
#include "pages/diagnostics/calibration_panel_widget.h"
#include "pages/diagnostics/faults_page_widget.h"
#include "pages/lambda/lambda_page.h"
#include "pages/programming/programming_page.h"
#include "pages/rpm/numeric_box.h"
#include "pages/rpm/pressure_page.h"
#include "pages/rpm/rpm_page.h"
#include "pages/transients/transients_page.h"
#include "pages/link/link_settings_page.h"
#include "pages/diagnostics/report_export_page.h"
#include "pages/live/live_page.h"
#include "pages/offline/data_update_page.h"
#include "pages/offline/map_archive_page.h"
#include "pages/recording/archive_page.h"
#include "pages/recording/card_frame.h"
#include "pages/recording/settings_page.h"
#include "pages/recording/store_page.h"
#include "pages/recording/vehicle_cards.h"
#include "shell/folder_tree.h"
#include "shell/focus_order.h"

#include <filesystem>

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace gasecu::test {

const char* NomePercorso(Percorso p)
{
    switch (p) {
    case Percorso::AproELascio: return "open and leave";
    case Percorso::TabSenzaScrivere: return "Tab through, nothing typed";
    case Percorso::ClickSenzaScrivere: return "click each field, nothing typed";
    case Percorso::ClickPoiScrivo: return "click, then type, then No";
    case Percorso::ModificoSi: return "edit, leave with Yes";
    case Percorso::ModificoNo: return "edit, leave with No";
    case Percorso::ModificoAnnulla: return "edit, Cancel, Escape, the close box, the program closing it, then No";
    case Percorso::FuoriLimiti: return "out of range, Exit, No";
    case Percorso::BuonoPoiFuori: return "a value taken, one out of range, Escape, No";
    case Percorso::VuotoEIncollato: return "empty and pasted text";
    case Percorso::Scelte: return "each choice of what is shown";
    case Percorso::Pannelli: return "each panel";
    case Percorso::Rifiuti: return "each refusal";
    }
    return "?";
}

namespace {

template <class P, class F>
std::function<QWidget*(QWidget*)> Campo(F f)
{
    return [f](QWidget* w) -> QWidget* {
        auto* p = dynamic_cast<P*>(w);
        return p ? f(p) : nullptr;
    };
}
template <class P, class F>
std::function<std::vector<QWidget*>(QWidget*)> Scelte(F f)
{
    return [f](QWidget* w) {
        auto* p = dynamic_cast<P*>(w);
        return p ? f(p) : std::vector<QWidget*>{};
    };
}

// Yes keeps the edit: the last of the paths, the others start from what was read.
constexpr Percorso Tutti[] = {Percorso::AproELascio,     Percorso::TabSenzaScrivere, Percorso::ClickSenzaScrivere,
                              Percorso::Scelte,          Percorso::Pannelli,         Percorso::Rifiuti,
                              Percorso::ClickPoiScrivo,
                              Percorso::ModificoNo,      Percorso::ModificoAnnulla,  Percorso::FuoriLimiti,
                              Percorso::BuonoPoiFuori,   Percorso::VuotoEIncollato,  Percorso::ModificoSi};

using Pannelli = std::vector<std::pair<QAbstractButton*, std::function<QAbstractButton*()>>>;
using Rifiuti = std::vector<std::pair<const char*, std::function<void(QWidget*)>>>;

// The files under the data folder, with their sizes: what nothing may delete unasked.
std::map<std::string, std::uintmax_t> FileDati()
{
    std::map<std::string, std::uintmax_t> f;
    std::error_code ec;
    for (auto i = std::filesystem::recursive_directory_iterator(CartellaProgramma, ec);
         !ec && i != std::filesystem::recursive_directory_iterator(); i.increment(ec))
        f[i->path().string()] = i->is_regular_file(ec) ? i->file_size(ec) : 0;
    return f;
}

bool Modifica(Percorso p)
{
    return p == Percorso::ClickPoiScrivo || p == Percorso::ModificoSi || p == Percorso::ModificoNo
        || p == Percorso::ModificoAnnulla || p == Percorso::FuoriLimiti || p == Percorso::BuonoPoiFuori
        || p == Percorso::VuotoEIncollato;
}
bool Fuori(Percorso p) { return p == Percorso::FuoriLimiti || p == Percorso::BuonoPoiFuori; }

} // namespace

class GiroPagina : public Giro {
protected:
    // The row's page opened, its field reached and the row's value typed but
    // for its last key, at the moment the ECU has answered its last request.
    // Null (the failure given) when any step fails.
    QWidget* tuttoMenoLUltimoTasto(QWidget*& pagina)
    {
        const RigaGiro& r = GetParam();
        avvioGiroInTaratura();
        if (HasFatalFailure())
            return nullptr;
        pagina = apro();
        QWidget* campo = pagina ? raggiungo(pagina) : nullptr;
        if (!campo) {
            ADD_FAILURE() << "the page or its field is not reached";
            return nullptr;
        }
        campo->setFocus(Qt::TabFocusReason);
        attendo(200);
        scrivo(campo, r.buono.left(r.buono.size() - 1));
        if (!loop.runUntil([] { return fermo(); }, 5000)) {
            ADD_FAILURE() << "the ECU is still busy with the page";
            return nullptr;
        }
        return campo;
    }

    // Escape after a path with no edit: no question, no write, the ECU as it was.
    void escoSenzaModifiche(QWidget* pagina)
    {
        ASSERT_TRUE(esco(pagina, No)) << "Escape leaves the page" << messaggi();
        EXPECT_FALSE(chiestoDiTenere()) << "asked to keep changes never made" << messaggi();
        EXPECT_EQ(scrittureDallEntrata(), 0) << ultimeScritture(6);
        EXPECT_EQ(cambiate(), "") << "the ECU changed with no edit";
        tornoAlMenu();
    }

    // Back on the home menu the keys are on the option that opened the page,
    // so Return opens it again rather than the first option of the column.
    void tornoAlMenu()
    {
        const RigaGiro& r = GetParam();
        if (r.aproDa)
            return; // opened from another page, which is still open
        auto* casa = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(casa, nullptr) << "the home menu is back";
        QWidget* opzione = casa->findChild<QWidget*>(QStringLiteral("Opzioni_%1").arg(r.opzione));
        ASSERT_NE(opzione, nullptr);
        EXPECT_TRUE(finoA([opzione] { return QApplication::focusWidget() == opzione; }, 1000))
            << "back on the menu the keys are on " << nome(QApplication::focusWidget()) << ", not on "
            << nome(opzione);
    }

    // The row's field, reached as the fitter reaches it: each step (a panel
    // opened, a probe chosen) waited for, then the last one again on the page ready.
    QWidget* raggiungo(QWidget* pagina)
    {
        const RigaGiro& r = GetParam();
        for (QAbstractButton* b : r.prima ? r.prima(pagina) : std::vector<QAbstractButton*>{}) {
            // done already: the option chosen, the panel open (its button hidden or greyed)
            if (b->isCheckable() ? b->isChecked() : !utilizzabile(b))
                continue;
            QTest::mouseClick(b, Qt::LeftButton);
            attendo(300);
            finoA([pagina] { return pagina->isEnabled() && fermo() && codaFinita(); }, 10000);
        }
        QWidget* campo = r.campo(pagina);
        attendo(300);
        return campo;
    }

    void percorro(Percorso percorso)
    {
        const RigaGiro& r = GetParam();
        QWidget* pagina = apro();
        ASSERT_NE(pagina, nullptr);
        EXPECT_EQ(scrittureDallEntrata(), 0) << "writes on entry: " << ultimeScritture(6);
        quieto("entry");
        // one control in sight holds the keys from the start, and Return on it destroys nothing
        {
            QWidget* f = QApplication::focusWidget();
            EXPECT_TRUE(f && pagina->isAncestorOf(f) && utilizzabile(f)) << "on entry the keys are on " << nome(f);
            EXPECT_FALSE(ControlloDistruttivo(f)) << "on entry the keys are on " << nome(f);
        }
        switch (percorso) {
        case Percorso::AproELascio:
            escoSenzaModifiche(pagina);
            return;
        case Percorso::TabSenzaScrivere:
            giroTab(pagina, "the page");
            quieto("a Tab round");
            EXPECT_EQ(scrittureDallEntrata(), 0) << "a field passed by Tab writes: " << ultimeScritture(6);
            escoSenzaModifiche(pagina);
            return;
        case Percorso::ClickSenzaScrivere: {
            std::vector<QPointer<QLineEdit>> campi;
            for (QLineEdit* c : pagina->findChildren<QLineEdit*>())
                if (!c->isReadOnly() && utilizzabile(c) && !qobject_cast<QComboBox*>(c->parentWidget())
                    && !qobject_cast<QAbstractSpinBox*>(c->parentWidget()))
                    campi.emplace_back(c);
            for (const auto& c : campi)
                if (c && utilizzabile(c)) {
                    QTest::mouseClick(c, Qt::LeftButton);
                    attendo(300);
                }
            // and away from the last one, onto the page
            QTest::mouseClick(pagina, Qt::LeftButton, {}, QPoint(2, 2));
            if (QWidget* f = QApplication::focusWidget(); f && campi.size() && f == campi.back())
                QTest::keyClick(f, Qt::Key_Tab);
            quieto("the clicks");
            EXPECT_EQ(scrittureDallEntrata(), 0) << "a field clicked and left writes: " << ultimeScritture(6);
            escoSenzaModifiche(pagina);
            return;
        }
        case Percorso::Scelte: {
            for (QWidget* w : r.scelte(pagina)) {
                SCOPED_TRACE(nome(w));
                ASSERT_TRUE(utilizzabile(w)) << nome(w);
                // a tab bar: each of its tabs in turn, then the first again
                std::vector<QPoint> dove{w->rect().center()};
                if (auto* b = qobject_cast<QTabBar*>(w)) {
                    dove.clear();
                    for (int i = b->count() - 1; i >= 0; --i)
                        if (b->isTabEnabled(i) && b->isTabVisible(i))
                            dove.push_back(b->tabRect(i).center());
                }
                for (const QPoint& p : dove) {
                    QTest::mouseClick(w, Qt::LeftButton, {}, p);
                    attendo(300);
                    ASSERT_TRUE(finoA([pagina] { return pagina->isEnabled() && fermo() && codaFinita(); }, 10000));
                }
                quieto("a choice");
                EXPECT_EQ(scrittureDallEntrata(), 0) << "a choice writes: " << ultimeScritture(6);
            }
            escoSenzaModifiche(pagina);
            return;
        }
        case Percorso::Pannelli: {
            for (auto& [bottone, chiusura] : r.pannelli(pagina)) {
                SCOPED_TRACE(nome(bottone));
                ASSERT_TRUE(utilizzabile(bottone));
                bottone->setFocus(Qt::TabFocusReason);
                QTest::keyClick(bottone, Qt::Key_Return);
                attendo(500);
                giroTab(pagina, "a panel open");
                quieto("a Tab round on the panel");
                EXPECT_EQ(scrittureDallEntrata(), 0) << ultimeScritture(6);
                if (QAbstractButton* chiudo = chiusura ? chiusura() : nullptr) {
                    ASSERT_TRUE(utilizzabile(chiudo)) << nome(chiudo);
                    chiudo->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(chiudo, Qt::Key_Return);
                } else {
                    tasto(pagina, Qt::Key_Escape);
                }
                attendo(500);
                ASSERT_TRUE(RegistroPagine::istanza().caricata(r.pagina)) << "Escape closes the panel, not the page";
                // the button that opened it answers again: the panel is gone
                EXPECT_TRUE(utilizzabile(bottone)) << (chiusura ? "its button" : "Escape") << " leaves the panel open";
                // the keys come back to the page: Escape and its other keys answer at once
                QWidget* f = QApplication::focusWidget();
                EXPECT_TRUE(f && pagina->isAncestorOf(f) && utilizzabile(f))
                    << "closing the panel leaves the keys on " << nome(f);
            }
            ASSERT_TRUE(esco(pagina, No)) << "Escape leaves the page" << messaggi();
            return;
        }
        case Percorso::Rifiuti: {
            for (auto& [cosa, faccio] : r.rifiuti(pagina)) {
                SCOPED_TRACE(cosa);
                const auto testi = testiPagina(pagina);
                const auto file = FileDati();
                avvisi.clear();
                domande.clear();
                faccio(pagina);
                attendo(500);
                finoA([pagina] { return pagina->isEnabled() && fermoORiga(); }, 10000);
                // a question answered No counts: the fitter was asked, nothing was done
                EXPECT_TRUE(detto(pagina, testi) || !domande.empty()) << "refused without a word" << messaggi();
                EXPECT_EQ(FileDati(), file) << "files changed without a confirmation";
                EXPECT_EQ(scrittureDallEntrata(), 0) << ultimeScritture(6);
                QWidget* f = QApplication::focusWidget();
                EXPECT_TRUE(f && pagina->isAncestorOf(f) && utilizzabile(f)) << "after the refusal the keys are on " << nome(f);
            }
            ASSERT_TRUE(esco(pagina, No)) << "Escape leaves the page" << messaggi();
            return;
        }
        default:
            break;
        }
        // the edit paths: the field reached as the fitter reaches it
        QWidget* campo = raggiungo(pagina);
        ASSERT_NE(campo, nullptr);
        ASSERT_TRUE(utilizzabile(campo)) << nome(campo) << (!campo->isVisible() ? " hidden" : !campo->isEnabled() ? " disabled" : " covered");
        const QString mostrato = r.mostrato.isEmpty() ? r.buono : r.mostrato;
        auto lascio = [&] {
            if (r.invioConferma)
                QTest::keyClick(campo, Qt::Key_Return);
            attendo(300);
            // a grid's cell is left by Return alone: Tab would only move its current cell
            if (QApplication::focusWidget() == campo && !qobject_cast<QAbstractItemView*>(campo))
                QTest::keyClick(campo, Qt::Key_Tab);
            attendo(500);
            if (QAbstractButton* ok = r.conferma ? r.conferma(pagina) : nullptr; ok && utilizzabile(ok)) {
                QTest::mouseClick(ok, Qt::LeftButton);
                attendo(500);
            }
            ASSERT_TRUE(finoA([] { return fermo() && codaFinita(); }, 10000))
                << "the page's writes do not end: request " << CodiceRichiesta << ", queue at " << IndiceLista(Lista::Scrittura)
                << ", link " << CollegamentoAttivo() << "; " << ultimeScritture(6) << messaggi();
        };
        // The field reached again, as the fitter does before each value (its panel opened again).
        auto riprendo = [&] {
            campo = raggiungo(pagina);
            EXPECT_NE(campo, nullptr) << "the field is not reached again";
        };
        // A panel the refusal left open is closed with its own button.
        auto chiudoPannelli = [&](QWidget* dove) {
            if (!r.pannelli)
                return;
            for (auto& [bottone, chiusura] : r.pannelli(dove))
                if (QAbstractButton* b = chiusura ? chiusura() : nullptr; b && utilizzabile(b)) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    attendo(500);
                }
        };
        // A value in range typed and left: taken, and shown as the page reads it.
        auto prendo = [&](bool click) {
            if (click)
                clickCampo(campo);
            else
                campo->setFocus(Qt::TabFocusReason);
            attendo(200);
            scrivo(campo, r.buono);
            EXPECT_EQ(testoCampo(campo).toStdString(), r.buono.toStdString()) << "typed into " << nome(campo);
            lascio();
            quieto("an edit");
            EXPECT_TRUE(avvisi.empty()) << "a value in range is refused" << messaggi();
            EXPECT_EQ(testoCampo(campo).toStdString(), mostrato.toStdString()) << "the value taken as shown";
        };
        // Text the field must refuse, typed or pasted and left: nothing of it
        // reaches the ECU, and the fitter is told (on leaving the field, or at
        // the latest when the page is left with Yes). True when told already.
        auto rifiuto = [&](const QString& testo, bool incollato, const char* cosa,
                           std::optional<std::map<QWidget*, QString>> testiDa = std::nullopt) {
            SCOPED_TRACE(cosa);
            riprendo();
            if (!campo)
                return false;
            const auto prima = memoria();
            const auto testi = testiDa ? *testiDa : testiPagina(pagina);
            const QString primaDelTesto = testoCampo(campo);
            avvisi.clear();
            bool lasciato = false; // the box's own filter dropped the paste: nothing to refuse
            if (incollato) {
                clickCampo(campo);
                attendo(200);
                incollo(campo, testo);
                lasciato = testoCampo(campo) == primaDelTesto;
            } else {
                campo->setFocus(Qt::TabFocusReason);
                attendo(200);
                scrivo(campo, testo);
            }
            lascio();
            quieto(cosa);
            EXPECT_EQ(cambiate(prima), "") << cosa << " reaches the ECU";
            // nothing refused stays as if taken: the field keeps the text, or shows again what it held
            const QString ora = testoCampo(campo);
            const bool comeScritto = ora == testo.trimmed()
                || (TestoNumerico(ora) && TestoNumerico(testo) && ConvertoTestoInNumero(ora) == ConvertoTestoInNumero(testo));
            EXPECT_TRUE(comeScritto || ora == primaDelTesto) << cosa << " is taken as \"" << ora.toStdString() << "\"";
            const bool si = lasciato || detto(pagina, testi);
            chiudoPannelli(pagina);
            return si;
        };
        switch (percorso) {
        case Percorso::ClickPoiScrivo:
        case Percorso::ModificoSi:
        case Percorso::ModificoNo:
        case Percorso::ModificoAnnulla: {
            prendo(percorso == Percorso::ClickPoiScrivo);
            if (HasFatalFailure())
                return;
            if (percorso == Percorso::ModificoAnnulla) {
                ASSERT_FALSE(esco(pagina, Annulla)) << "Cancel keeps the page";
                EXPECT_TRUE(chiestoDiTenere());
                quieto("Cancel");
                domande.clear();
                tenere.clear();
                // the question ended without a button keeps the page as Cancel does
                for (const FineDomanda fine : {FineDomanda::Escape, FineDomanda::Chiusura, FineDomanda::DalProgramma}) {
                    SCOPED_TRACE(NomeFine(fine));
                    fineTenere = fine;
                    const int prima = scritture();
                    tasto(pagina, Qt::Key_Escape);
                    EXPECT_TRUE(finoA([this] { return chiestoDiTenere() && !MsgBox1::aperta(); }, 5000))
                        << "Escape on the page asks to keep the changes" << messaggi();
                    attendo(1000);
                    fineTenere.reset();
                    ASSERT_TRUE(RegistroPagine::istanza().caricata(r.pagina)) << "the page is left" << messaggi();
                    EXPECT_EQ(scritture(), prima) << "written: " << ultimeScritture(6);
                    QWidget* f = QApplication::focusWidget();
                    EXPECT_TRUE(f && pagina->isAncestorOf(f) && utilizzabile(f)) << "the keys are on " << nome(f);
                    domande.clear();
                    tenere.clear();
                }
            }
            const bool si = percorso == Percorso::ModificoSi;
            ASSERT_TRUE(esco(pagina, si ? Si : No)) << "the page closes" << messaggi();
            EXPECT_TRUE(chiestoDiTenere()) << "a real edit asks to keep it" << messaggi();
            quieto("the exit");
            EXPECT_TRUE(CollegamentoAttivo());
            if (!si) {
                EXPECT_EQ(cambiate(), "") << "No gives back the values read on entry";
                return;
            }
            EXPECT_NE(cambiate(), "") << "Yes keeps the edit in the ECU";
            // the page opened again shows what was kept
            QWidget* ancora = apro();
            ASSERT_NE(ancora, nullptr);
            QWidget* letto = raggiungo(ancora);
            ASSERT_NE(letto, nullptr);
            EXPECT_EQ(testoCampo(letto).toStdString(), mostrato.toStdString()) << "the value kept, read again";
            chiudoPannelli(ancora);
            escoSenzaModifiche(ancora);
            return;
        }
        case Percorso::FuoriLimiti:
        case Percorso::BuonoPoiFuori: {
            const bool buono = percorso == Percorso::BuonoPoiFuori;
            if (buono) {
                prendo(false);
                if (HasFatalFailure())
                    return;
            }
            const auto primaDelRifiuto = memoria();
            bool detto = rifiuto(r.fuori, false, buono ? "a value out of range after one taken" : "a value out of range");
            ASSERT_TRUE(RegistroPagine::istanza().caricata(r.pagina)) << "the page stays";
            if (!detto) {
                // told at the latest when the fitter would keep it: the page stays and says why
                const auto testi = testiPagina(pagina);
                avvisi.clear();
                const bool uscita = escoColClick(pagina, Si);
                detto = !avvisi.empty() || (!uscita && this->detto(pagina, testi));
                if (uscita) {
                    EXPECT_TRUE(detto) << "a value out of range is refused without a word" << messaggi();
                    EXPECT_EQ(cambiate(primaDelRifiuto), "") << "Yes keeps a value out of range";
                    return;
                }
            }
            EXPECT_TRUE(detto) << "a value out of range is refused without a word" << messaggi();
            avvisi.clear();
            tenere.clear();
            // Exit clicked while the field is refused, or Escape; then No
            ASSERT_TRUE(buono ? esco(pagina, No) : escoColClick(pagina, No))
                << "No leaves the page after a refusal" << messaggi();
            if (buono) {
                EXPECT_TRUE(chiestoDiTenere()) << "the value taken asks to keep it" << messaggi();
            }
            quieto("the exit");
            EXPECT_EQ(cambiate(), "") << "No gives back the values read on entry";
            EXPECT_TRUE(avvisi.empty()) << "a second message on the way out: " << avvisi.join(" / ").toStdString();
            EXPECT_TRUE(CollegamentoAttivo()) << "the link stays up";
            return;
        }
        case Percorso::VuotoEIncollato: {
            // the same reason may stand for both: what the page says is looked at from the start
            const auto testi = testiPagina(pagina);
            const auto raggiunto = memoria(); // the way to the field may be a change of its own
            const bool vuoto = rifiuto(QString(), false, "an emptied field", testi);
            if (HasFatalFailure())
                return;
            const bool incollato = rifiuto(QStringLiteral("abc"), true, "pasted text", testi);
            // Yes keeps nothing that was refused: the page stays and says why, or keeps what was read
            avvisi.clear();
            const bool uscita = esco(pagina, Si);
            const bool dettoAllUscita = !avvisi.empty();
            if (!uscita) {
                ASSERT_TRUE(esco(pagina, No)) << "No leaves the page" << messaggi();
            }
            quieto("the exit");
            EXPECT_EQ(cambiate(entrata(), diverse(entrata(), raggiunto)), "")
                << "empty or pasted text reaches the ECU on the way out" << messaggi();
            EXPECT_TRUE(vuoto || dettoAllUscita) << "an emptied field is refused without a word" << messaggi();
            EXPECT_TRUE(incollato || dettoAllUscita) << "pasted text is refused without a word" << messaggi();
            return;
        }
        default:
            return;
        }
    }
};

TEST_P(GiroPagina, OgniPercorso)
{
    avvioGiroInTaratura();
    if (HasFatalFailure())
        return;
    const RigaGiro& r = GetParam();
    for (Percorso p : Tutti) {
        SCOPED_TRACE(NomePercorso(p));
        if (Modifica(p) && !r.campo)
            continue; // no edit of its own
        if (Fuori(p) && r.fuori.isEmpty())
            continue; // no value it refuses
        if ((p == Percorso::Pannelli && !r.pannelli) || (p == Percorso::Scelte && !r.scelte)
            || (p == Percorso::Rifiuti && !r.rifiuti))
            continue;
        percorro(p);
        if (HasFatalFailure())
            return;
        if (RegistroPagine::istanza().caricata(r.pagina)) {
            ADD_FAILURE() << "the page is still open";
            return;
        }
    }
}


// The ECU stops answering between the first keys of a value and its last
// one: the value is entered at once, its write goes out unanswered and the
// link falls. Once the ECU answers again (20 s later) the same write goes out
// again, byte for byte, before the page reads the ECU: the box shows the
// value, the ECU holds it, leaving asks to keep it (No gives back what was
// read on entry) and the keys are where the fitter left them.
TEST_P(GiroPagina, UnValoreEntratoMentreLaCentralinaTaceVaInCentralinaAlRitorno)
{
    const RigaGiro& r = GetParam();
    if (!r.campo || !r.scriveAlRitorno)
        GTEST_SKIP() << "no field written as it is left";
    QWidget* pagina = nullptr;
    QWidget* campo = tuttoMenoLUltimoTasto(pagina);
    if (!campo)
        return;
    const QString mostrato = r.mostrato.isEmpty() ? r.buono : r.mostrato;
    const std::size_t daMuta = ecu->requests.size();
    ecu->setMute(true);
    QTest::keyClicks(campo, r.buono.right(1));
    QTest::keyClick(campo, r.invioConferma ? Qt::Key_Return : Qt::Key_Tab);
    if (QAbstractButton* ok = r.conferma ? r.conferma(pagina) : nullptr; ok && utilizzabile(ok))
        QTest::mouseClick(ok, Qt::LeftButton);
    QWidget* dove = QApplication::focusWidget();
    ASSERT_TRUE(dove && pagina->isAncestorOf(dove)) << "the keys left the page for " << nome(dove);
    auto primaScrittura = [this](std::size_t da) -> std::optional<Bytes> {
        for (std::size_t i = da; i < ecu->requests.size(); ++i)
            if (scrittura(ecu->requests[i]))
                return ecu->requests[i];
        return std::nullopt;
    };
    ASSERT_TRUE(finoA([&] { return primaScrittura(daMuta).has_value(); }, 5000)) << "the value entered is written";
    const Bytes scritta = *primaScrittura(daMuta);
    ASSERT_TRUE(finoA([] { return !CollegamentoAttivo(); }, 10000)) << "the unanswered write drops the link";
    attendo(20000);
    const std::size_t daRitorno = ecu->requests.size();
    ecu->setMute(false);
    ASSERT_TRUE(finoA([] { return CollegamentoAttivo(); }, 60000)) << "the link comes back";
    EXPECT_TRUE(pronta(pagina)) << "the page reads the ECU again";
    const auto riscritta = primaScrittura(daRitorno);
    ASSERT_TRUE(riscritta.has_value()) << "the value entered is lost: nothing written once the link is back; the box shows \""
                                       << testoCampo(campo).toStdString() << "\"";
    EXPECT_EQ(*riscritta, scritta) << "the write goes out again as it went the first time";
    EXPECT_NE(cambiate(), "") << "the ECU holds the value entered";
    EXPECT_EQ(testoCampo(campo).toStdString(), mostrato.toStdString()) << "the box shows the value entered";
    EXPECT_EQ(QApplication::focusWidget(), dove) << "the keys are on " << nome(QApplication::focusWidget()) << ", not on "
                                                 << nome(dove);
    ASSERT_TRUE(esco(pagina, No)) << "the page closes" << messaggi();
    EXPECT_TRUE(chiestoDiTenere()) << "leaving asks to keep the value entered" << messaggi();
    quieto("the exit");
    EXPECT_EQ(cambiate(), "") << "No gives back the values read on entry";
}

// A value entered on a page that writes its edits only on the way out is
// still the fitter's edit after a fall of the link: once the ECU answers again
// and the page has read it, the box shows the value, nothing has been written
// and leaving asks. No writes nothing; the same edit kept by Yes after another
// fall reaches the ECU: the page opened again shows it as read.
TEST_P(GiroPagina, UnValoreInMemoriaSopravviveAllaCadutaEVaInCentralinaAllUscita)
{
    const RigaGiro& r = GetParam();
    if (!r.campo || !r.scriveAllUscita)
        GTEST_SKIP() << "no edit kept for the way out";
    avvioGiroInTaratura();
    if (HasFatalFailure())
        return;
    // The link at rest with the reads and writes done.
    auto aRiposo = [] {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && IndiceLista(Lista::Lettura) == -1
            && codaFinita();
    };
    auto esceCon = [&](QWidget* pagina, int risposta) {
        rispostaTenere = risposta;
        tasto(pagina, Qt::Key_Escape);
        const Pagina p = r.pagina;
        return finoA([&] { return !RegistroPagine::istanza().caricata(p) && aRiposo(); }, 20000);
    };
    const QString mostrato = r.mostrato.isEmpty() ? r.buono : r.mostrato;
    for (const int risposta : {No, Si}) {
        SCOPED_TRACE(risposta == Si ? "Yes" : "No");
        QWidget* pagina = apro();
        ASSERT_NE(pagina, nullptr);
        QWidget* campo = raggiungo(pagina);
        ASSERT_NE(campo, nullptr);
        ASSERT_NE(testoCampo(campo), mostrato) << "the value entered is the one read";
        campo->setFocus(Qt::TabFocusReason);
        attendo(200);
        scrivo(campo, r.buono);
        QTest::keyClick(campo, Qt::Key_Return);
        ASSERT_TRUE(finoA([] { return fermo(); }, 5000));
        ecu->setMute(true);
        ASSERT_TRUE(finoA([] { return !CollegamentoAttivo(); }, 10000)) << "the silent ECU drops the link";
        attendo(5000);
        ecu->setMute(false);
        ASSERT_TRUE(finoAStabile([&] { return pagina->isEnabled() && aRiposo(); }, 500, 60000))
            << "the link comes back and the page has read the ECU";
        EXPECT_EQ(CodiceRichiesta, -1) << "the page is back to its own requests: the next silence counts as an attempt";
        EXPECT_EQ(testoCampo(campo).toStdString(), mostrato.toStdString()) << "the box shows the value entered";
        EXPECT_EQ(cambiate(), "") << "the ECU gets nothing before the page is left";
        // a panel the field lies in closes on the first Escape, the page on the next
        const bool chiusaSubito = esceCon(pagina, risposta);
        ASSERT_TRUE(chiusaSubito || (domande.isEmpty() && esceCon(pagina, risposta))) << "the page closes" << messaggi();
        EXPECT_TRUE(chiestoDiTenere()) << "leaving asks to keep the value entered" << messaggi();
        quieto("the exit");
        if (risposta == No)
            EXPECT_EQ(cambiate(), "") << "No writes nothing";
        else
            EXPECT_NE(cambiate(), "") << "Yes writes the value entered";
    }
    QWidget* pagina = apro();
    ASSERT_NE(pagina, nullptr);
    QWidget* campo = raggiungo(pagina);
    ASSERT_NE(campo, nullptr);
    EXPECT_EQ(testoCampo(campo).toStdString(), mostrato.toStdString()) << "the ECU holds the value entered";
    ASSERT_TRUE(esceCon(pagina, No) || (domande.isEmpty() && esceCon(pagina, No))) << "the page closes" << messaggi();
    EXPECT_FALSE(chiestoDiTenere()) << "the value as read is no edit" << messaggi();
}

// The ECU stops answering while the fitter types a value, before Return or
// Tab: the link falls, the page greys and, once the ECU answers again (20 s
// later), reads what the ECU holds. The typing is the fitter's: the box (or
// the grid's cell) still shows it as an edit, nothing of it went to the ECU,
// and the keys are back on it. On a page that writes its fields as they are
// left, entering it then writes it like any edit, leaving asks to keep it and
// Yes leaves it in the ECU.
TEST_P(GiroPagina, UnValoreScrittoSenzaInvioMentreLaCentralinaTaceRestaNelCampo)
{
    const RigaGiro& r = GetParam();
    if (!r.campo)
        GTEST_SKIP() << "no field of its own";
    QWidget* pagina = nullptr;
    QWidget* campo = tuttoMenoLUltimoTasto(pagina);
    if (!campo)
        return;
    const QString mostrato = r.mostrato.isEmpty() ? r.buono : r.mostrato;
    const auto primaDelSilenzio = memoria();
    ecu->setMute(true);
    QTest::keyClicks(campo, r.buono.right(1));
    ASSERT_EQ(QApplication::focusWidget(), campo) << "the keys are on " << nome(QApplication::focusWidget());
    ASSERT_TRUE(finoA([] { return !CollegamentoAttivo(); }, 30000)) << "the silent ECU drops the link";
    EXPECT_FALSE(pagina->isEnabled()) << "the page waits for the ECU, greyed";
    attendo(20000);
    ecu->setMute(false);
    ASSERT_TRUE(finoA([] { return CollegamentoAttivo(); }, 60000)) << "the link comes back";
    // (the request code of the reconnection may stay set on a page with nothing to resume)
    auto finita = [pagina] {
        return pagina->isEnabled() && CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty()
            && IndiceLista(Lista::Lettura) == -1 && codaFinita();
    };
    EXPECT_TRUE(finoAStabile(finita, 500, 20000)) << "the page reads the ECU again";
    // the blocks a page puts back as read on its way in are no edit's write
    std::set<std::pair<int, int>> ripristinati;
    for (const auto& k : diverse(primaDelSilenzio, memoria()))
        if (std::find(r.ripristino.begin(), r.ripristino.end(), k.first) != r.ripristino.end())
            ripristinati.insert(k);
    EXPECT_EQ(cambiate(primaDelSilenzio, ripristinati), "") << "a value never entered reaches the ECU";
    EXPECT_EQ(QApplication::focusWidget(), campo) << "the keys are on " << nome(QApplication::focusWidget());
    ASSERT_EQ(testoCampo(campo).toStdString(), r.buono.toStdString()) << "the re-read replaces the value typed";
    // an edit still: the box is entered as any edit is
    if (!r.scriveAlRitorno)
        return; // (a page whose fields go to the ECU only on its way out)
    QTest::keyClick(campo, r.invioConferma ? Qt::Key_Return : Qt::Key_Tab);
    if (QAbstractButton* ok = r.conferma ? r.conferma(pagina) : nullptr; ok && utilizzabile(ok))
        QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(finoA([] { return fermo() && codaFinita(); }, 10000)) << "the value entered is written";
    EXPECT_NE(cambiate(primaDelSilenzio, ripristinati), "") << "the value entered reaches the ECU";
    EXPECT_EQ(testoCampo(campo).toStdString(), mostrato.toStdString()) << "the box shows the value entered";
    const bool chiusaSubito = esco(pagina, Si);
    ASSERT_TRUE(chiusaSubito || (domande.isEmpty() && esco(pagina, Si))) << "the page closes" << messaggi();
    EXPECT_TRUE(chiestoDiTenere()) << "leaving asks to keep the value entered" << messaggi();
    quieto("the exit");
    EXPECT_NE(cambiate(), "") << "Yes leaves the value entered in the ECU";
}

// A tab of the page chosen with a click on its tab.
void Scheda(QTabWidget* t, int i)
{
    if (t->currentIndex() != i)
        QTest::mouseClick(t->tabBar(), Qt::LeftButton, {}, t->tabBar()->tabRect(i).center());
}
// A cell of a grid made current with a click.
void Cella(QTableWidget* g, int riga, int colonna)
{
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(riga, colonna)).center());
}

Pannelli PannelloTPS(QWidget* w)
{
    auto* p = dynamic_cast<T_TPS*>(w);
    return Pannelli{{p->Avanzate, [p] { return p->AnnullaErr; }}};
}

// the return-to-petrol tab's gas-to-petrol speed
auto CampoTransitori()
{
    return Campo<TranRil>([](TranRil* p) {
        Scheda(p->Cartelle, 0);
        return p->DatoRComm[0];
    });
}

const RigaGiro Righe[] = {
    {.nome = "installation", .pagina = Pagina::T_Impianto, .funzione = 1, .opzione = 0,
     .campo = Campo<T_Impianto>([](T_Impianto* p) { return p->Cilindrata; }), .buono = QStringLiteral("1800"),
     .fuori = QStringLiteral("20000"), .scriveAllUscita = true,
     // the limits box closed by its Cancel and by Escape, the injector box by Escape
     .pannelli = [](QWidget* w) {
         auto* p = dynamic_cast<T_Impianto*>(w);
         return Pannelli{{p->AvanzateImpianto, [p] { return p->AnnullaLimiti; }},
                         {p->AvanzateImpianto, nullptr},
                         {p->AvanzateIniettore, nullptr}};
     }},
    {.nome = "carburation", .pagina = Pagina::T_TPS, .funzione = 1, .opzione = 1, .pannelli = PannelloTPS},
    // the model's settings of the advanced panel are typed only in this edition
    {.nome = "carburation RVM", .pagina = Pagina::T_TPS, .funzione = 1, .opzione = 1, .rvm = true,
     .campo = Campo<T_TPS>([](T_TPS* p) { return p->DatoCal[0]; }),
     .prima = [](QWidget* w) { return std::vector<QAbstractButton*>{dynamic_cast<T_TPS*>(w)->Avanzate}; },
     .buono = QStringLiteral("9.5"), .mostrato = QStringLiteral("9.500"), .fuori = QStringLiteral("20"),
     .conferma = [](QWidget* w) -> QAbstractButton* { return dynamic_cast<T_TPS*>(w)->OKErr; },
     .pannelli = PannelloTPS},
    {.nome = "fine tuning", .pagina = Pagina::ModiLight, .funzione = 1, .opzione = 2,
     .campo = Campo<ModiLight>([](ModiLight* p) { return p->DatoTOn; }),
     .prima = [](QWidget* w) { return std::vector<QAbstractButton*>{dynamic_cast<ModiLight*>(w)->Avanzate}; },
     .buono = QStringLiteral("3.5"), .mostrato = QStringLiteral("3.50"), .scriveAlRitorno = true,
     .pannelli = [](QWidget* w) {
         auto* p = dynamic_cast<ModiLight*>(w);
         return Pannelli{{p->Avanzate, [p] { return p->OKErr; }}, {p->Avanzate, nullptr}};
     },
     .ripristino = {0xC0}},
    {.nome = "transients", .pagina = Pagina::TranRil, .funzione = 1, .opzione = 3,
     .campo = CampoTransitori(), .buono = QStringLiteral("1100"), .fuori = QStringLiteral("3500"), .scriveAlRitorno = true,
     .scelte = Scelte<TranRil>([](TranRil* p) { return std::vector<QWidget*>{p->Cartelle->tabBar()}; })},
    {.nome = "changeover", .pagina = Pagina::Commutazione, .funzione = 1, .opzione = 4,
     .campo = Campo<Commutazione>([](Commutazione* p) { return p->DatoComm[0]; }), .buono = QStringLiteral("12"),
     .fuori = QStringLiteral("45"), .scriveAlRitorno = true},
    {.nome = "tank", .pagina = Pagina::Serbatoio, .funzione = 1, .opzione = 5,
     .campo = Campo<Serbatoio>([](Serbatoio* p) { return p->Livello[6]; }), .buono = QStringLiteral("95"),
     .fuori = QStringLiteral("120"), .scriveAlRitorno = true},
    {.nome = "RPM signal", .pagina = Pagina::T_Giri, .funzione = 1, .opzione = 6,
     .campo = Campo<T_Giri>([](T_Giri* p) { return p->DatiTarRPM[1]; }),
     .prima = [](QWidget* w) { return std::vector<QAbstractButton*>{dynamic_cast<T_Giri*>(w)->Avanzate}; },
     .buono = QStringLiteral("150"), .fuori = QStringLiteral("99999"), .scriveAlRitorno = true,
     .conferma = [](QWidget* w) -> QAbstractButton* { return dynamic_cast<T_Giri*>(w)->TastoOKGiri[2]; },
     .pannelli = [](QWidget* w) {
         auto* p = dynamic_cast<T_Giri*>(w);
         return Pannelli{{p->Avanzate, [p]() -> QAbstractButton* {
                              for (QPushButton* b : p->TastoEsciGiri)
                                  if (b->isVisible())
                                      return b;
                              return nullptr;
                          }}};
     }},
    // the idle point's physical value
    {.nome = "MAP sensor", .pagina = Pagina::T_MAP, .funzione = 1, .opzione = 7,
     .campo = Campo<T_MAP>([](T_MAP* p) { return p->DatoFis[0]; }), .buono = QStringLiteral("400"),
     .scriveAllUscita = true},
    {.nome = "petrol pressure", .pagina = Pagina::T_PressBenz, .funzione = 1, .opzione = 8,
     .campo = Campo<T_PressBenz>([](T_PressBenz* p) { return p->DatoFis[0]; }), .buono = QStringLiteral("3013.4"),
     .mostrato = QStringLiteral("3013"), .scriveAllUscita = true},
    {.nome = "OBD settings", .pagina = Pagina::T_ParOBD, .funzione = 1, .opzione = 9, .ripristino = {0xDE, 0xE0}},
    {.nome = "lambda", .pagina = Pagina::T_Lambda, .funzione = 1, .opzione = 10,
     .scelte = Scelte<T_Lambda>([](T_Lambda* p) { return std::vector<QWidget*>{p->Sonda[1], p->Sonda[0]}; })},
    // the probe's limits and thresholds are typed only in this edition
    {.nome = "lambda RVM", .pagina = Pagina::T_Lambda, .funzione = 1, .opzione = 10, .rvm = true,
     .campo = Campo<T_Lambda>([](T_Lambda* p) { return p->SogliaLH; }), .buono = QStringLiteral("500"),
     .fuori = QStringLiteral("40000"), .scriveAllUscita = true},
    // a cell of the advance map of LAMBDA1
    // LAMBDA1's deformation switched off in the ECU after its map was last
    // programmed with it on: the map read holds it on, the ECU's block off
    {.nome = "deformation maps RVM", .pagina = Pagina::Deformazione, .funzione = 1, .opzione = 11, .rvm = true,
     .statoCentralina =
         [](sim::CentralinaDimostrativa& c) {
             const int record = 260; // LAMBDA1's flag word
             const std::uint32_t a = sim::MemoriaEcu::BaseMappa + 2 * std::uint32_t(record - 1);
             c.memoria.mappa[std::size_t(record - 1)] |= 4;
             c.flash->flash[a + 1] = std::uint8_t(c.memoria.mappa[std::size_t(record - 1)] & 0xFF);
         },
     .campo = Campo<Deformazione>([](Deformazione* p) {
         Cella(p->MappaAnt, 2, 3);
         return p->MappaAnt;
     }),
     // LAMBDA1, and its deformation switched on: the maps take no keys while it is off
     .prima = [](QWidget* w) {
         auto* p = dynamic_cast<Deformazione*>(w);
         return std::vector<QAbstractButton*>{p->SondaInMem[0], p->AbilDef};
     },
     .buono = QStringLiteral("1234"), .fuori = QStringLiteral("6000"), .invioConferma = true, .scriveAlRitorno = true,
     .scelte = Scelte<Deformazione>([](Deformazione* p) {
         return std::vector<QWidget*>{p->SondaInMem[0], p->SondaInMem[1], p->SondaInMem[0]};
     })},
    {.nome = "VSR", .pagina = Pagina::PagVSR, .funzione = 1, .opzione = 12,
     .campo = Campo<PagVSR>([](PagVSR* p) { return p->DatoVSRSempl[0]; }), .buono = QStringLiteral("450"),
     .fuori = QStringLiteral("9999"), .invioConferma = true, .scriveAlRitorno = true},
    {.nome = "VSR RVM", .pagina = Pagina::PagVSR, .funzione = 1, .opzione = 12, .rvm = true},
    // every tuning page walked in the other edition too, asking and writing nothing unedited
    {.nome = "installation RVM", .pagina = Pagina::T_Impianto, .funzione = 1, .opzione = 0, .rvm = true},
    {.nome = "installation RVM C31MY07", .pagina = Pagina::T_Impianto, .funzione = 1, .opzione = 0, .rvm = true,
     .tipo = "C31MY07"},
    {.nome = "VSR RVM C31MY07", .pagina = Pagina::PagVSR, .funzione = 1, .opzione = 12, .rvm = true, .tipo = "C31MY07"},
    {.nome = "fine tuning RVM", .pagina = Pagina::ModiLight, .funzione = 1, .opzione = 2, .rvm = true,
     .ripristino = {0xC0}},
    {.nome = "transients RVM", .pagina = Pagina::TranRil, .funzione = 1, .opzione = 3, .rvm = true,
     .campo = CampoTransitori(), .buono = QStringLiteral("1100"), .fuori = QStringLiteral("3500"), .scriveAlRitorno = true,
     .scelte = Scelte<TranRil>([](TranRil* p) { return std::vector<QWidget*>{p->Cartelle->tabBar()}; })},
    {.nome = "changeover RVM", .pagina = Pagina::Commutazione, .funzione = 1, .opzione = 4, .rvm = true},
    {.nome = "tank RVM", .pagina = Pagina::Serbatoio, .funzione = 1, .opzione = 5, .rvm = true},
    {.nome = "RPM signal RVM", .pagina = Pagina::T_Giri, .funzione = 1, .opzione = 6, .rvm = true},
    {.nome = "MAP sensor RVM", .pagina = Pagina::T_MAP, .funzione = 1, .opzione = 7, .rvm = true},
    {.nome = "petrol pressure RVM", .pagina = Pagina::T_PressBenz, .funzione = 1, .opzione = 8, .rvm = true},
    {.nome = "OBD settings RVM", .pagina = Pagina::T_ParOBD, .funzione = 1, .opzione = 9, .rvm = true,
     .ripristino = {0xDE, 0xE0}},
    {.nome = "ECU information", .pagina = Pagina::VisInf, .funzione = 2, .opzione = 0, .ripristino = {0xE0}},
    {.nome = "actuator test", .pagina = Pagina::TestAttuatori, .funzione = 2, .opzione = 1, .ripristino = {0xCD}},
    {.nome = "live", .pagina = Pagina::VisualDati, .funzione = 2, .opzione = 2},
    {.nome = "fault codes", .pagina = Pagina::Diagnostica, .funzione = 2, .opzione = 3,
     .pannelli =
         [](QWidget* w) {
             auto* p = dynamic_cast<PaginaDiagnostica*>(w);
             return Pannelli{{p->Calibrazione, [p] { return p->BoxCal->TastoOK1; }}, {p->Calibrazione, nullptr}};
         }},
    {.nome = "save map", .pagina = Pagina::SalvaOWL, .funzione = 2, .opzione = 1, .mappeDaSalvare = true},
    {.nome = "erase", .pagina = Pagina::CancECU, .funzione = 3, .opzione = 1},
    // the map tree and the map list only choose what is programmed later; the loader box opens over the page
    {.nome = "ECU programming", .pagina = Pagina::TaraturaA, .funzione = 0, .opzione = 0,
     .scelte = Scelte<TaraturaA>([](TaraturaA* p) { return std::vector<QWidget*>{p->LMappe, p->ListaBLN}; }),
     .pannelli = [](QWidget* w) {
         auto* p = dynamic_cast<TaraturaA*>(w);
         return Pannelli{{p->AggCaricatore, [p] { return p->AnnullaCar; }}};
     }},
    // the utilities past the first two work with the link stopped
    {.nome = "link settings", .pagina = Pagina::Par5Baud, .funzione = 3, .opzione = 4,
     .pannelli =
         [](QWidget* w) {
             auto* p = dynamic_cast<Par5Baud*>(w);
             return Pannelli{{p->Avanzate, [p] { return p->TastoOK; }},
                             {p->Avanzate, [p] { return p->Annulla; }},
                             {p->Avanzate, nullptr}};
         },
     .scollegata = true},
    {.nome = "refresh data", .pagina = Pagina::AggModel, .funzione = 3, .opzione = 2, .scollegata = true,
     .rifiuti = [](QWidget* w) {
         auto* p = dynamic_cast<AggModel*>(w);
         return Rifiuti{{"Update with no folder chosen", [p](QWidget*) {
                             p->Treefolder1->setCurrentIndex(QModelIndex());
                             QTest::mouseClick(p->Aggiorna, Qt::LeftButton);
                         }}};
     }},
    {.nome = "report export", .pagina = Pagina::EsportaReport, .funzione = 3, .opzione = 7, .scollegata = true,
     .rifiuti = [](QWidget* w) {
         auto* p = dynamic_cast<EsportaReport*>(w);
         return Rifiuti{{"Export with no folder", [p](QWidget*) {
                             p->DirEsporta->clear();
                             QTest::mouseClick(p->Esporta, Qt::LeftButton);
                         }}};
     }},
    {.nome = "map archive", .pagina = Pagina::ArchMappe, .funzione = 3, .opzione = 8, .scollegata = true,
     .rifiuti = [](QWidget* w) {
         auto* p = dynamic_cast<ArchMappe*>(w);
         Rifiuti r;
         for (int i : {0, 1}) // on the folders, then on the maps
             r.push_back({i == 0 ? "Delete, Rename, Copy with no folder chosen" : "Delete, Rename, Copy with no map chosen",
                          [p, i](QWidget*) {
                              // the map buttons show once the map list is clicked
                              if (i == 1)
                                  p->ListaFile->setFocus(Qt::MouseFocusReason);
                              for (QPushButton* b : {p->Cancella[std::size_t(i)], p->Rinomina[std::size_t(i)], p->Copia[std::size_t(i)]})
                                  if (b->isVisible() && b->isEnabled())
                                      QTest::mouseClick(b, Qt::LeftButton);
                          }});
         return r;
     }},
    {.nome = "acquisition archive", .pagina = Pagina::ArchAcq, .funzione = 3, .opzione = 9, .scollegata = true,
     .rifiuti = [](QWidget* w) {
         auto* p = dynamic_cast<ArchAcq*>(w);
         return Rifiuti{{"Delete with no card ticked", [p](QWidget*) { QTest::mouseClick(p->Cancella, Qt::LeftButton); }},
                        {"Export with no card ticked", [p](QWidget*) { QTest::mouseClick(p->Esporta, Qt::LeftButton); }}};
     }},
    // the live page's recording pages
    {.nome = "store recording", .pagina = Pagina::Memorf, .funzione = 2, .opzione = 2, .da = Pagina::VisualDati,
     .aproDa = [](QWidget* w) { dynamic_cast<VisualDati*>(w)->clickTasto(TastoVivo::Start_Mem); },
     .rifiuti = [](QWidget* w) {
         auto* p = dynamic_cast<Memorf*>(w);
         Rifiuti r;
         for (int i : {CampoMarca, CampoModello, CampoFile})
             r.push_back({i == CampoMarca ? "Store with no brand" : i == CampoModello ? "Store with no model" : "Store with no plate",
                          [p, i](QWidget*) {
                              for (int k : {CampoMarca, CampoModello, CampoFile})
                                  p->cornice->Inf_Scheda[std::size_t(k)]->setText(k == i ? QString() : QStringLiteral("X1"));
                              QTest::mouseClick(p->Memorizza, Qt::LeftButton);
                          }});
         return r;
     }},
    {.nome = "recording settings", .pagina = Pagina::ImpReg, .funzione = 2, .opzione = 2, .rvm = true,
     .da = Pagina::VisualDati,
     .aproDa = [](QWidget* w) { dynamic_cast<VisualDati*>(w)->clickTasto(TastoVivo::Impostazioni); }},
};

INSTANTIATE_TEST_SUITE_P(Pagine, GiroPagina, ::testing::ValuesIn(Righe), NomeTestRiga);

} // namespace gasecu::test
