/*
 * Lets the home-page tests run real menu code while its effects land in plain lists and counters.
 * SetUp installs the recorder as the home services, so a click or key handled by the page ends in
 * one of its overrides, which notes the arguments and returns an answer the test chose beforehand.
 * The test then compares what was noted. The globals are process-wide, so SetUp gives them known
 * values and TearDown detaches those that point into the fixture.
 */
#pragma once
// A throw-away program folder with the English texts, virtual time, a recorded
// main window and recorded home-page services; the globals the menu uses are
// reset around each test.
#include "tests/support/widget_app.h"
#include "link/core/prova.h"
#include "ident/identification.h"
#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "platform/services.h"
#include "platform/virtual_loop.h"
#include "shell/editions.h"
#include "home/home_page.h"
#include "home/home_services.h"
#include "shell/menu_state.h"
#include "shell/host_recorder.h"
#include "shell/language.h"
#include "shell/look.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/settings.h"

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace gasecu::test {


class ServiziRegistrati : public ServiziHome {
public:
    // The defaulted comparison lets a test match the whole list, order included: diagnostics
    // option 1 with unsaved maps gives {"2", "1"}, and leaving gives {"99", ""}.
    struct Salva {
        QString menu, opzione;
        bool operator==(const Salva&) const = default;
    };
    std::vector<Salva> salvataggi;
    QStringList pagine;         // full pages opened
    QStringList pagineSopra;    // pages opened over the home page
    std::vector<int> tarature;  // AproPaginaTaratura
    std::vector<int> scelte;    // EseguoSceltaOpzioni
    int lettureMappa = 0;
    int guidate = 0;
    int fine = 0;               // program ends
    int cancellazioni = 0;      // CancelloFileTemporanei
    QStringList domande, informazioni;
    // Questions are answered No unless a test sets this, so an exit by key leaves fine at 0.
    bool rispostaSi = false;
    QString software = QStringLiteral("SW123456789");
    QString codice = QStringLiteral("41240001000000");
    QString variatore;
    bool bloccoHard = false;

    // Nothing is opened that could enable the home page again, so a test must call
    // setEnabled(true) itself before its next click.
    bool mostroSalvaOWL(const QString& m, const QString& o) override
    {
        salvataggi.push_back({m, o});
        return true;
    }
    // Only counts the call: the maps stay unread until the test calls impostoMappeLette(true).
    bool mostroLeggoOwl() override
    {
        ++lettureMappa;
        return true;
    }
    void cancelloFileTemporanei() override { ++cancellazioni; }
    QString codiceCentralina() const override { return codice; }
    QString codiceSoftware() const override { return software; }
    bool lockHard() const override { return bloccoHard; }
    QString swVariatoreScelto() const override { return variatore; }
    void mostroPagina(Pagina p) override { pagine << NomeForm(p); }
    bool paginaCostruita(Pagina p) const override { return !nonCostruite.contains(p); }
    // Empty by default, so every page counts as built.
    QList<Pagina> nonCostruite;
    bool mostroPaginaSopra(Pagina p) override
    {
        pagineSopra << NomeForm(p);
        return true;
    }
    void aproPaginaTaratura(int n) override { tarature.push_back(n); }
    void eseguoSceltaOpzioni(int n) override { scelte.push_back(n); }
    void avvioProceduraGuidata() override { ++guidate; }
    void leggoParametriCinqueBaud() override {}
    void terminoProgramma() override { ++fine; }
    bool domandaSiNo(const QString& t, const QString&) override
    {
        domande << t;
        return rispostaSi;
    }
    void informazione(const QString& t, const QString&) override { informazioni << t; }
};

class HomeTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves this method early; GoogleTest then skips the test body but still runs
    // TearDown.
    void SetUp() override
    {
        WidgetApp();
        ASSERT_TRUE(dir_.isValid());
        cartella = std::filesystem::path(dir_.path().toStdString());
        CartellaProgramma = cartella;
        const QByteArray dati = qgetenv("GASECU_DATA_DIR");
        ASSERT_FALSE(dati.isEmpty());
        std::filesystem::copy_file(std::filesystem::path(dati.toStdString()) / "ENGLISH.LFG", cartella / "ENGLISH.LFG");
        LinguaCorrente = QStringLiteral("ENGLISH");
        AzzeroEdizione();
        ImpostoNomiFileEdizione();
        CodicePagina = 0;
        AzzeroProceduraGuidata();
        StatoMenu = {};
        AzzeroStatoMappe();
        // each case starts from the menu's start-up memory, whatever ran before it
        AzzeroMemoriaMenuHome();
        InizializzoColoriMenu();
        TastiFunzioneAttivi = {true, true, true, true};
        prova::Stato().CollegamentoAttivo = false;
        prova::Stato().PossoInviare = false;
        prova::Stato().IdentificazioneInAttesa = false;
        prova::Stato().Tentativi = 0;
        prova::ListaCiclica() = {};
        prova::ListaLettura() = ListaRichieste{};
        ImpostoParametri5Baud({});
        ParametriNXQ = {};
        // Ports 1 to 4, so entry 2 holds port 3, the value the NXQ test expects in txtCom_2.
        for (int i = 0; i < 4; ++i)
            ParametriNXQ.Voci[i].PortaCom = i + 1;
        // From here on TearDown undoes the steps in exactly the reverse order; keep the two in
        // step.
        servizi().loop = &loop;
        CreoTimerCollegamento();
        finestra = std::make_unique<RegistratoreFinestra>();
        ImpostoServiziHome(&s);
    }
    // loop and s die with the fixture, so the globals pointing at them must be cleared here. A
    // derived fixture that owns a page destroys it before calling this, as PaginaHomeTest does.
    void TearDown() override
    {
        ImpostoServiziHome(nullptr);
        finestra.reset();
        DistruggoTimerCollegamento();
        servizi().loop = nullptr;
        RegistroPagine::istanza().azzero();
        CartellaProgramma.clear();
        LinguaCorrente.clear();
        AzzeroEdizione();
        StatoMenu = {};
        // Must follow AzzeroEdizione: the NXQ test, for one, leaves another edition's colour here.
        ColoreSfondo = PrendoColoreSfondo();
    }
    // Every option of every function enabled and visible.
    static void TuttoAbilitato()
    {
        for (auto& f : StatoMenu.Funzioni) {
            f.Abilitata = true;
            for (auto& o : f.Opzioni)
                o = {true, true};
        }
        // Must come after the loop, which would turn it on again. Tuning then has 13 options, 0 to
        // 12, laid out as 7 on the left and 6 on the right.
        StatoMenu.Funzioni[1].Opzioni[13] = {false, false};
    }

    // Declared first, hence destroyed last: the folder is removed after the other members are
    // gone.
    QTemporaryDir dir_;
    std::filesystem::path cartella;
    VirtualLoop loop;
    std::unique_ptr<RegistratoreFinestra> finestra;
    ServiziRegistrati s;
};

} // namespace gasecu::test
