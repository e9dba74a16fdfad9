#pragma once
// The walk of a page: the whole program on the demo ECU, the page opened from
// the home menu and used every way a fitter can, with what reaches the ECU
// and what the keys reach checked at each step. A page gets the walk by one
// row (walk_program_test.cpp); the paths are the same for every page.
#include "tests/app/program_fixture.h"
#include "link/core/prova.h"
#include "tests/layout/layout_check.h"
#include "tests/support/question_endings.h"

#include "app/reset.h"
#include "home/home_page.h"
#include "link/status.h"
#include "mapfiles/map_image.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/pages.h"
#include "sim/demo_ecu.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QAbstractSlider>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iomanip>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace gasecu::test {

enum class Percorso {
    AproELascio,       // open and leave, no edit
    TabSenzaScrivere,  // Tab through every control, nothing typed: every stop usable and marked
    ClickSenzaScrivere, // click every field, nothing typed
    ClickPoiScrivo,    // click the field first, then type, then No
    ModificoSi,        // edit, confirm, leave with Yes
    ModificoNo,        // ... with No
    ModificoAnnulla,   // ... with Cancel, then No
    FuoriLimiti,       // an out-of-range value refused, then Exit clicked, then No
    BuonoPoiFuori,     // a value taken, then an out-of-range one refused, then Escape, then No
    VuotoEIncollato,   // the field emptied, then non-numeric text pasted
    Scelte,            // each control that only chooses what the page shows, then Escape
    Pannelli,          // each panel the page opens: its Tab stops usable, nothing written
    Rifiuti,           // each thing the page refuses: told in words, nothing sent or deleted, the keys in sight
};

const char* NomePercorso(Percorso p);

struct RigaGiro {
    const char* nome;
    Pagina pagina;
    int funzione; // of the home menu: 1 tuning, 2 service, 3 utilities
    int opzione;
    bool rvm = false;
    // The ECU model of the demo (the program's own demo starts the first one).
    const char* tipo = "QKS";
    // The demo ECU as an earlier session left it, where the page's fault needs
    // it: a block written since the ECU's map was last programmed.
    std::function<void(sim::CentralinaDimostrativa&)> statoCentralina = {};
    // The maps read and changed first: the page is the offer to save them.
    bool mappeDaSalvare = false;
    // The edit of the page, given by the row: the field, reached as the fitter
    // reaches it (a panel opened, a probe chosen first), a value it takes, what
    // it then shows (empty: the value as typed) and one it refuses (empty: it
    // refuses none). The field is a text box or a grid whose current cell takes
    // the keys. No field: the page has no edit of its own (the edit paths skip).
    std::function<QWidget*(QWidget*)> campo = {};
    // What the fitter presses first to reach the field, in order, each waited
    // for: a button that opens its panel, a box or option that is not yet ticked.
    std::function<std::vector<QAbstractButton*>(QWidget*)> prima = {};
    QString buono = {}, mostrato = {}, fuori = {};
    // After the field is left the value still has to be confirmed (Return on it).
    bool invioConferma = false;
    // Its write, lost with the link as the field is left, goes out again once the link is back.
    bool scriveAlRitorno = false;
    // The value entered stays in the parameter image until the page's closing write.
    bool scriveAllUscita = false;
    // The button that takes the field's value (a panel's OK), pressed once the field is left.
    std::function<QAbstractButton*(QWidget*)> conferma = {};
    // The controls that only choose what the page shows (a probe, a tab): choosing them is no edit.
    std::function<std::vector<QWidget*>(QWidget*)> scelte = {};
    // The buttons that open a panel over the page, each with the button that
    // closes it (none: Escape closes it).
    std::function<std::vector<std::pair<QAbstractButton*, std::function<QAbstractButton*()>>>(QWidget*)> pannelli = {};
    // The blocks the page writes back, as they were read, on its way in or out
    // (a mode it sets while open, the OBD settings it borrowed): no edit's write.
    std::vector<std::uint8_t> ripristino = {};
    // The page stops the link while it is open (the utilities past the first two): nothing waits for it.
    bool scollegata = false;
    // A page opened from another one (the live page's recording pages): the row's
    // function and option open that one, then this press opens the row's page.
    Pagina da = Pagina::SeqFasato;
    std::function<void(QWidget*)> aproDa = {};
    // What the fitter asks that the page refuses (a button with nothing chosen,
    // a box left empty), each set up and done by the row: told in words.
    std::function<std::vector<std::pair<const char*, std::function<void(QWidget*)>>>(QWidget*)> rifiuti = {};
};

inline std::ostream& operator<<(std::ostream& o, const RigaGiro& r) { return o << r.nome; }
// A row's name as a test name: letters and digits, the rest '_'.
inline std::string NomeTestRiga(const ::testing::TestParamInfo<RigaGiro>& i)
{
    std::string s;
    for (char c : std::string(i.param.nome))
        s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return s;
}

class Giro : public Programma, public ::testing::WithParamInterface<RigaGiro> {
protected:
    static constexpr int Si = 6, No = 7, Annulla = 2;

    void TearDown() override
    {
        risponditore_.reset();
        Programma::TearDown();
        centralina.reset();
    }

    // The program on the demo ECU, connected, the window active.
    void avvioGiro()
    {
        avvio(modello(GetParam().tipo));
        if (HasFatalFailure())
            return;
        centralina = std::make_unique<sim::CentralinaDimostrativa>(*ecu, modello(GetParam().tipo));
        if (GetParam().statoCentralina)
            GetParam().statoCentralina(*centralina);
        // the edition as its build names it: its flags and its own database files
        LeggoEdizione(GetParam().rvm ? QStringLiteral("RVM") : QString());
        finestra->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
        risponditore_ = std::make_unique<QTimer>();
        risponditore_->setInterval(2);
        QObject::connect(risponditore_.get(), &QTimer::timeout, [this] { rispondo(); });
        risponditore_->start();
    }

    // The write queue has ended: its index back at -1, or (a page that keeps
    // it) on the entry that closes the queue.
    static bool codaFinita()
    {
        const int i = IndiceLista(Lista::Scrittura);
        return i == -1 || (i >= 0 && i <= UltimaVoceListaRichieste && VoceInLista(Lista::Scrittura, i).Codice == -1);
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }

    // The condition holds for a whole stretch of time.
    bool finoAStabile(const std::function<bool()>& c, double per, double ms)
    {
        double da = 0;
        for (double t = 0; t <= ms; t += 20) {
            if (!c())
                da = t + 20;
            else if (t - da >= per)
                return true;
            QCoreApplication::processEvents();
            loop.advance(20);
        }
        return false;
    }

    // The program on the demo ECU with the tuning function chosen and its reads done.
    void avvioGiroInTaratura()
    {
        avvioGiro();
        if (HasFatalFailure())
            return;
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(finoA([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 20000));
    }

    // The link at rest, or stopped by the row's page.
    static bool fermoORiga() { return GetParam().scollegata || fermo(); }
    // A page done with its reads, when it stays so: a page may take the keys between two rounds of reads.
    bool pronta(QWidget* pagina)
    {
        const bool scollegata = GetParam().scollegata;
        return finoAStabile([pagina, scollegata] {
            return pagina->isEnabled()
                && (scollegata
                    || (CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty()
                        && CodiceRichiesta == -1 && IndiceLista(Lista::Lettura) == -1 && codaFinita()));
        }, 500, 20000);
    }

    // The page of the row, opened from the home menu and done with its reads.
    QWidget* apro()
    {
        const RigaGiro& r = GetParam();
        const bool daAltra = bool(r.aproDa);
        if (!(daAltra && RegistroPagine::istanza().caricata(r.da))) {
            auto* casa = dynamic_cast<SeqFasato*>(RegistroPagine::istanza().pagina(Pagina::SeqFasato));
            EXPECT_NE(casa, nullptr);
            if (!casa)
                return nullptr;
            if (StatoMenu.FunzioneCorrente != r.funzione) {
                QTest::keyClick(casa, Qt::Key(Qt::Key_F1 + r.funzione));
                EXPECT_TRUE(finoA([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 20000));
            }
            if (r.mappeDaSalvare)
                StatoMenu.MappeDaSalvare = true;
            // what the ECU held before the page: No must leave it so
            entrata_ = memoria();
            casa->clickOpzione(r.opzione);
        } else {
            entrata_ = memoria();
        }
        if (daAltra) {
            const Pagina v = r.da;
            if (!finoA([v] { return RegistroPagine::istanza().caricata(v); }, 60000)) {
                ADD_FAILURE() << "the home menu does not open the page the row's page opens from";
                return nullptr;
            }
            QWidget* via = RegistroPagine::istanza().pagina(v);
            EXPECT_TRUE(pronta(via)) << "the page the row's page opens from ends its reads";
            r.aproDa(via);
        }
        const Pagina p = r.pagina;
        if (!finoA([p] { return RegistroPagine::istanza().caricata(p); }, 60000)) {
            ADD_FAILURE() << "the home menu does not open the page";
            return nullptr;
        }
        QWidget* pagina = RegistroPagine::istanza().pagina(p);
        EXPECT_TRUE(pronta(pagina)) << "the page ends its reads";
        EXPECT_TRUE(finoA([] { return fermoORiga(); }, 5000));
        scrittureAllEntrata_ = scritture();
        domande.clear();
        tenere.clear();
        avvisi.clear();
        return pagina;
    }

    // The ECU's parameter memory: what the page must leave as it found it after No.
    std::map<std::pair<int, int>, Bytes> memoria() const { return centralina->memoria.blocchi(); }
    const std::map<std::pair<int, int>, Bytes>& entrata() const { return entrata_; }
    // The blocks that differ from those on entry (or from the memory given),
    // with their bytes then and now; empty when none.
    using Memoria = std::map<std::pair<int, int>, Bytes>;
    std::string cambiate() const { return cambiate(entrata_); }
    // The blocks the two memories hold differently.
    static std::set<std::pair<int, int>> diverse(const Memoria& a, const Memoria& b)
    {
        std::set<std::pair<int, int>> d;
        for (const auto& [k, v] : a)
            if (auto i = b.find(k); i == b.end() || i->second != v)
                d.insert(k);
        for (const auto& [k, v] : b)
            if (!a.count(k))
                d.insert(k);
        return d;
    }
    // ... leaving out the blocks given.
    std::string cambiate(const Memoria& allora, const std::set<std::pair<int, int>>& tranne = {}) const
    {
        std::ostringstream s;
        auto esadecimale = [&s](const Bytes* b) {
            if (!b) {
                s << "none";
                return;
            }
            for (std::uint8_t x : *b)
                s << std::hex << std::setw(2) << std::setfill('0') << int(x) << ' ';
        };
        const auto ora = memoria();
        std::set<std::pair<int, int>> chiavi;
        for (const auto& [k, v] : ora)
            chiavi.insert(k);
        for (const auto& [k, v] : allora)
            chiavi.insert(k);
        for (const auto& k : chiavi) {
            if (tranne.count(k))
                continue;
            const auto a = allora.find(k), b = ora.find(k);
            const Bytes* prima = a == allora.end() ? nullptr : &a->second;
            const Bytes* dopo = b == ora.end() ? nullptr : &b->second;
            if (prima && dopo && *prima == *dopo)
                continue;
            s << "block " << std::hex << k.first << (k.second >= 0 ? "/" + std::to_string(k.second) : "") << ": ";
            esadecimale(prima);
            s << "-> ";
            esadecimale(dopo);
            s << "; ";
        }
        return s.str();
    }

    // The write requests the ECU received.
    bool scrittura(const Bytes& q) const
    {
        if (q.empty() || !(q[0] == 0x3B || q[0] == 0x14 || q[0] == 0x2E || q[0] == 0x30 || q[0] == 0x31))
            return false;
        const auto& r = GetParam().ripristino;
        return !(q[0] == 0x3B && q.size() >= 2 && std::find(r.begin(), r.end(), q[1]) != r.end());
    }
    int scritture() const
    {
        int n = 0;
        for (const Bytes& q : ecu->requests)
            n += scrittura(q);
        return n;
    }
    int scrittureDallEntrata() const { return scritture() - scrittureAllEntrata_; }
    std::string ultimeScritture(int n) const
    {
        std::ostringstream s;
        int k = 0;
        for (auto it = ecu->requests.rbegin(); it != ecu->requests.rend() && k < n; ++it) {
            const Bytes& q = *it;
            if (!scrittura(q))
                continue;
            ++k;
            for (std::size_t i = 0; i < q.size() && i < 8; ++i)
                s << std::hex << int(q[i]) << ' ';
            s << "| ";
        }
        return s.str();
    }

    // A few seconds with no input send nothing.
    void quieto(const char* dopo)
    {
        const int prima = scritture();
        attendo(3000);
        EXPECT_EQ(scritture(), prima) << "writes with no input after " << dopo << ": " << ultimeScritture(6);
    }

    QWidget* fuoco(QWidget* pagina) const
    {
        QWidget* f = QApplication::focusWidget();
        return f && pagina && pagina->isAncestorOf(f) ? f : pagina;
    }
    void tasto(QWidget* pagina, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(fuoco(pagina), k, m);
        attendo(200);
    }

    // Escape, the question answered as given, and the page gone. A panel the
    // fitter opened on the way to the field (its button greyed under it) is
    // the innermost level: the first Escape closes it alone, asking nothing,
    // and gives the keys back to its button; the next one leaves the page.
    bool esco(QWidget* pagina, int risposta)
    {
        rispostaTenere = risposta;
        const Pagina p = GetParam().pagina;
        if (!chiudoPannelliConEscape(pagina))
            return finoA([p] { return !RegistroPagine::istanza().caricata(p) && fermoORiga(); }, 20000);
        tasto(pagina, Qt::Key_Escape);
        return finoA([p] { return !RegistroPagine::istanza().caricata(p) && fermoORiga(); }, 20000);
    }
    // The panels the row's way to its field left open, closed by Escape, the
    // last opened first. False when an Escape left the page instead.
    bool chiudoPannelliConEscape(QWidget* pagina)
    {
        const RigaGiro& r = GetParam();
        std::vector<QPointer<QAbstractButton>> aperti;
        for (QAbstractButton* b : r.prima ? r.prima(pagina) : std::vector<QAbstractButton*>{})
            if (!b->isCheckable() && b->isVisible() && !b->isEnabledTo(pagina))
                aperti.emplace_back(b);
        const Pagina p = r.pagina;
        for (auto i = aperti.rbegin(); i != aperti.rend(); ++i) {
            const QPointer<QAbstractButton> b = *i;
            const std::string chi = nome(b);
            const int chiesto = int(domande.size());
            tasto(pagina, Qt::Key_Escape);
            finoA([&] { return !RegistroPagine::istanza().caricata(p) || (b && utilizzabile(b)) || int(domande.size()) > chiesto; },
                  5000);
            EXPECT_EQ(int(domande.size()), chiesto) << "Escape with the panel of " << chi << " open asks" << messaggi();
            if (!RegistroPagine::istanza().caricata(p) || !b) {
                ADD_FAILURE() << "Escape with the panel of " << chi << " open leaves the page";
                return false;
            }
            EXPECT_TRUE(utilizzabile(b)) << "Escape leaves the panel of " << chi << " open";
            EXPECT_EQ(QApplication::focusWidget(), b.data())
                << "closing the panel of " << chi << " leaves the keys on " << nome(QApplication::focusWidget());
        }
        return true;
    }
    // The same with a click on the page's Exit, where it has one in sight.
    bool escoColClick(QWidget* pagina, int risposta)
    {
        QPushButton* esci = nullptr;
        for (QPushButton* b : pagina->findChildren<QPushButton*>(QStringLiteral("Esci")))
            if (utilizzabile(b))
                esci = b;
        if (!esci)
            return esco(pagina, risposta);
        rispostaTenere = risposta;
        const Pagina p = GetParam().pagina;
        QTest::mouseClick(esci, Qt::LeftButton);
        attendo(200);
        return finoA([p] { return !RegistroPagine::istanza().caricata(p) && fermoORiga(); }, 20000);
    }
    // What the page said, for a failure's message.
    std::string messaggi() const
    {
        return "; asked: [" + domande.join(QStringLiteral(" / ")).toStdString() + "]; told: ["
            + avvisi.join(QStringLiteral(" / ")).toStdString() + "]; focus on " + nome(QApplication::focusWidget());
    }
    bool chiestoDiTenere() const { return !tenere.empty(); }
    // The question that asks whether to keep the changes: Yes, No and Cancel,
    // whatever its words on the page.
    static bool domandaTenere(const MsgBox1* box)
    {
        std::set<int> esiti;
        for (QPushButton* k : box->tasti)
            esiti.insert(k->property("esito").toInt());
        return esiti == std::set<int>{Si, No, Annulla};
    }

    // A control another widget lies over: its middle is not its own.
    static bool coperto(QWidget* w)
    {
        QWidget* finestra = w->window();
        QWidget* sopra = finestra->childAt(w->mapTo(finestra, w->rect().center()));
        if (!sopra || sopra == w || w->isAncestorOf(sopra))
            return false;
        return !(w->focusProxy() && (sopra == w->focusProxy() || w->focusProxy()->isAncestorOf(sopra)));
    }
    static bool utilizzabile(QWidget* w) { return w->isVisible() && w->isEnabled() && !coperto(w); }

    // A control the fitter works with the keys: a button, a box, a list, a
    // slider, a text box. Whether it takes Tab is what the walk checks.
    static bool controllo(const QWidget* w)
    {
        if (qobject_cast<const QToolButton*>(w))
            return false; // a tool bar's buttons are reached by their keys, not by Tab
        if (auto* e = qobject_cast<const QLineEdit*>(w))
            return !e->isReadOnly();
        return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w)
            || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
    }
    // The controls Tab must reach: enabled, shown, not covered, taking Tab
    // or a control that should; of an exclusive group of options, the chosen one.
    static std::vector<QWidget*> fermateAttese(QWidget* pagina)
    {
        std::vector<QWidget*> v;
        for (QWidget* w : pagina->findChildren<QWidget*>()) {
            if (!((w->focusPolicy() & Qt::TabFocus) || controllo(w)) || w->focusProxy() || !utilizzabile(w))
                continue;
            bool dentro = false;
            for (QWidget* p = w->parentWidget(); p && p != pagina; p = p->parentWidget())
                dentro = dentro || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)
                         || qobject_cast<QAbstractItemView*>(p);
            if (dentro)
                continue;
            if (auto* o = qobject_cast<QRadioButton*>(w); o && o->autoExclusive() && !o->isChecked()) {
                bool scelta = false;
                for (auto* f : o->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
                    scelta = scelta || (f->autoExclusive() && f->isChecked());
                if (scelta)
                    continue;
            }
            v.push_back(w);
        }
        return v;
    }

    static std::string nome(QWidget* w)
    {
        return w ? (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString())
                 : std::string("nothing");
    }

    // Tab round over the page: each stop enabled, shown and marked; every
    // control that should be reached is.
    void giroTab(QWidget* pagina, const char* dove)
    {
        SCOPED_TRACE(dove);
        std::vector<QPointer<QWidget>> fermate;
        std::vector<QImage> conFuoco;
        QWidget* primo = fuoco(pagina);
        for (int n = 0; n < 200; ++n) {
            QWidget* f = QApplication::focusWidget();
            if (!f || !(f == pagina || pagina->isAncestorOf(f))) {
                std::string giro;
                for (const auto& w : fermate)
                    giro += nome(w) + " ";
                ADD_FAILURE() << "Tab leaves the page, to " << nome(f) << "; stops: " << giro;
                break;
            }
            if (n > 0 && f == primo)
                break;
            EXPECT_TRUE(utilizzabile(f)) << "Tab stops on a control that is " << (!f->isVisible() ? "hidden: " : !f->isEnabled() ? "disabled: " : "covered: ") << nome(f);
            fermate.emplace_back(f);
            conFuoco.push_back(f->grab().toImage());
            QTest::keyClick(f, Qt::Key_Tab);
            attendo(100);
            // a stop may ask the ECU something (the fault grid its context): the fitter waits for the page
            finoA([pagina] { return pagina->isEnabled() && fermoORiga(); }, 5000);
        }
        // the stops go as the fitter reads the page; once round, back to its first
        for (std::size_t i = 1; i < fermate.size(); ++i) {
            QWidget* b = fermate[i];
            // (an option the page opened with, which Tab passes by once another is chosen, is no stop of the round)
            const bool primoDellaLettura = std::all_of(fermate.begin(), fermate.end(), [b](const QPointer<QWidget>& x) {
                return x == b || !x || !(x->focusPolicy() & Qt::TabFocus) || TabControMano(b, x).isEmpty();
            });
            if (!primoDellaLettura)
                if (const QString f = TabControMano(fermate[i - 1], b); !f.isEmpty()) {
                    std::string giro;
                    for (const auto& w : fermate)
                        giro += nome(w) + " ";
                    ADD_FAILURE() << f.toStdString() << "; stops: " << giro;
                }
        }
        // each stop looks different without the keys: the first too, left for the next one
        if (fermate.size() > 1 && fermate.front() && QApplication::focusWidget() == fermate.front()) {
            QTest::keyClick(fermate.front(), Qt::Key_Tab);
            attendo(100);
        }
        for (std::size_t i = 0; i < fermate.size(); ++i)
            if (QWidget* w = fermate[i]; w && w != QApplication::focusWidget() && w->isVisible() && w != pagina) {
                EXPECT_TRUE(marcato(conFuoco[i], w->grab().toImage(), w))
                    << "the control with the keys is not marked, or too faintly to be seen: " << nome(w);
            }
        for (QWidget* w : fermateAttese(pagina)) {
            const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
            // of a group of options with none chosen, Tab reaches one and the arrows the others
            auto* opzione = qobject_cast<QRadioButton*>(w);
            const bool gruppoSenzaScelta = opzione && opzione->autoExclusive() && !opzione->isChecked();
            bool raggiunto = false;
            for (const auto& f : fermate)
                raggiunto = raggiunto || (f && (f == w || w->isAncestorOf(f) || r.contains(f->mapToGlobal(f->rect().center()))))
                    || (gruppoSenzaScelta && f && qobject_cast<QRadioButton*>(f.data()) && f->parentWidget() == w->parentWidget());
            if (!raggiunto) {
                std::string giro;
                for (const auto& f : fermate)
                    giro += nome(f) + " ";
                ADD_FAILURE() << "Tab does not reach " << nome(w) << "; stops: " << giro;
            }
        }
    }

    // The text the field shows: a text box's, or a grid's current cell.
    static QString testoCampo(QWidget* campo)
    {
        if (auto* e = qobject_cast<QLineEdit*>(campo))
            return e->text().trimmed();
        if (auto* g = qobject_cast<QTableWidget*>(campo))
            return g->currentItem() ? g->currentItem()->text().trimmed() : QString();
        return {};
    }
    // A click on the field: on a grid, on its current cell.
    static void clickCampo(QWidget* campo)
    {
        if (auto* g = qobject_cast<QAbstractItemView*>(campo)) {
            const QRect r = g->visualRect(g->currentIndex());
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
            return;
        }
        QTest::mouseClick(campo, Qt::LeftButton);
    }
    // The control with the keys (con) is told from itself without them (senza)
    // at a glance: what changes is at least a line all round it, not a faint
    // outline or a dotted line here and there. A tab bar marks its current tab.
    static bool marcato(const QImage& con, const QImage& senza, QWidget* w)
    {
        if (con.size() != senza.size())
            return true;
        int diversi = 0;
        for (int y = 0; y < con.height(); ++y)
            for (int x = 0; x < con.width(); ++x) {
                const QColor a = con.pixelColor(x, y), b = senza.pixelColor(x, y);
                diversi += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                     std::abs(a.blue() - b.blue())})
                    > 32;
            }
        QSize lati = w->size();
        if (auto* schede = qobject_cast<QTabBar*>(w); schede && schede->currentIndex() >= 0)
            lati = schede->tabRect(schede->currentIndex()).size();
        return diversi >= 1.1 * (lati.width() + lati.height());
    }

    // Types into the field as a fitter does: what it holds rubbed out (a grid
    // cell with Space), then the keys.
    void scrivo(QWidget* campo, const QString& testo)
    {
        if (auto* e = qobject_cast<QLineEdit*>(campo)) {
            QTest::keyClick(e, Qt::Key_End);
            for (qsizetype i = e->text().size(); i > 0; --i)
                QTest::keyClick(e, Qt::Key_Backspace);
        } else {
            QTest::keyClick(campo, Qt::Key_Space);
        }
        QTest::keyClicks(campo, testo);
        attendo(100);
    }
    // Pastes as a fitter does: Ctrl+V, or the menu's Paste where the keys
    // refuse it. A grid takes no paste: the text is typed.
    void incollo(QWidget* campo, const QString& testo)
    {
        auto* e = qobject_cast<QLineEdit*>(campo);
        if (!e) {
            scrivo(campo, testo);
            return;
        }
        QApplication::clipboard()->setText(testo);
        QTest::keyClick(e, Qt::Key_End);
        QTest::keyClick(e, Qt::Key_Home, Qt::ShiftModifier);
        const QString prima = e->text();
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        if (e->text() == prima) {
            e->selectAll();
            e->paste();
        }
        attendo(100);
    }

    // What the page shows in words: its labels' texts and its fields' tooltips.
    std::map<QWidget*, QString> testiPagina(QWidget* pagina) const
    {
        std::map<QWidget*, QString> t;
        for (QLabel* l : pagina->findChildren<QLabel*>())
            if (l->isVisible())
                t[l] = l->text();
        for (QLineEdit* e : pagina->findChildren<QLineEdit*>())
            if (e->isVisible())
                t[e] = e->toolTip();
        return t;
    }
    // A refusal is told in words: a message, or a new text on the page (a
    // label, the field's tooltip).
    bool detto(QWidget* pagina, const std::map<QWidget*, QString>& prima)
    {
        if (!avvisi.empty())
            return true;
        for (const auto& [w, t] : testiPagina(pagina)) {
            const auto it = prima.find(w);
            const bool parole = std::count_if(t.begin(), t.end(), [](QChar c) { return c.isLetter(); }) >= 3;
            if (parole && (it == prima.end() || it->second != t))
                return true;
        }
        return false;
    }

    // The questions are ended by the test itself while it says so (the
    // answerer leaves every box alone).
    void rispostaAutomatica(bool si) { rispostaAutomatica_ = si; }

    std::unique_ptr<sim::CentralinaDimostrativa> centralina;
    QStringList domande; // the questions with more than one answer
    QStringList tenere;  // of them, those asking whether to keep the changes
    QStringList avvisi;  // the notices with OK alone
    int rispostaTenere = No;
    // The question to keep the changes ended so instead (a key, the close box,
    // the program closing every box).
    std::optional<FineDomanda> fineTenere;

private:
    void rispondo()
    {
        if (!rispostaAutomatica_)
            return;
        auto* box = qobject_cast<MsgBox1*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        const QString t = box->findChild<QLabel*>(QStringLiteral("Segnalazione"))->text();
        QPushButton* b = nullptr;
        if (box->tasti.size() == 1) {
            avvisi << t;
            b = box->tasti.front();
        } else {
            domande << t;
            const bool tenuta = domandaTenere(box);
            if (tenuta)
                tenere << t;
            if (tenuta && fineTenere) {
                switch (*fineTenere) {
                case FineDomanda::Escape:
                case FineDomanda::Invio: {
                    QKeyEvent giu(QEvent::KeyPress, *fineTenere == FineDomanda::Escape ? Qt::Key_Escape : Qt::Key_Return,
                                  Qt::NoModifier);
                    QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &giu);
                    return;
                }
                case FineDomanda::Chiusura: box->close(); return;
                case FineDomanda::DalProgramma: MsgBox1::chiudoTutte(); return;
                default: break;
                }
            }
            for (QPushButton* k : box->tasti)
                if (k->property("esito").toInt() == (tenuta ? rispostaTenere : No))
                    b = k;
            if (!b)
                b = box->tasti.back();
        }
        b->click();
    }

    std::unique_ptr<QTimer> risponditore_;
    bool rispostaAutomatica_ = true;
    std::map<std::pair<int, int>, Bytes> entrata_;
    int scrittureAllEntrata_ = 0;
};

} // namespace gasecu::test
