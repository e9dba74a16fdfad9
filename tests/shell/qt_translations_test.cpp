// Qt's own texts (the standard buttons of its dialogs) follow the program's
// language: at start-up and after the language page.
#include "tests/support/widget_app.h"
#include "platform/ini_profile.h"
#include "shell/qt_translations.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/ui.h"
#include "shell_fixture.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QStringList>
#include <QTest>
#include <QPushButton>

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

struct Tasti {
    QString si, no, annulla;
    bool operator==(const Tasti&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Tasti& t)
{
    return o << t.si.toStdString() << " / " << t.no.toStdString() << " / " << t.annulla.toStdString();
}

// The texts of the standard Yes, No and Cancel buttons, without their mnemonics.
Tasti TastiStandard()
{
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    auto t = [&box](QDialogButtonBox::StandardButton b) { return box.button(b)->text().remove(QLatin1Char('&')); };
    return {t(QDialogButtonBox::Yes), t(QDialogButtonBox::No), t(QDialogButtonBox::Cancel)};
}

struct CasoLingua {
    const char* lingua;
    Tasti tasti;
};
const CasoLingua CasiLingua[] = {
    {"ITALIANO", {"Sì", "No", "Annulla"}},
    {"ESPANOL", {"Sí", "No", "Cancelar"}},
    {"ENGLISH", {"Yes", "No", "Cancel"}},
    {"ITALIANO", {"Sì", "No", "Annulla"}},
    {"DANSK", {"Yes", "No", "Cancel"}}, // no Qt texts known for it: English, not the previous language
};

class TraduzioniQt : public CartellaProgrammaTest {
protected:
    void SetUp() override
    {
        WidgetApp();
        CartellaProgrammaTest::SetUp();
    }
    void TearDown() override
    {
        LinguaCorrente.clear();
        CaricoTraduzioniQt();
        CartellaProgrammaTest::TearDown();
    }
    void copioLingue(const fs::path& dove)
    {
        fs::create_directories(dove);
        for (const char* f : {"ENGLISH.LFG", "ITALIANO.LFG", "ESPANOL.LFG"})
            fs::copy_file(cartellaDatiSorgente() / f, dove / f, fs::copy_options::overwrite_existing);
    }
};

TEST_F(TraduzioniQt, StartUpLoadsThoseOfTheChosenLanguage)
{
    for (const CasoLingua& c : CasiLingua) {
        SCOPED_TRACE(c.lingua);
        const fs::path dati = cartella / c.lingua;
        copioLingue(dati);
        ScrivoProfilo(dati / "CORVANEQKD.INI", "IMPOSTAZIONI", "Lingua", c.lingua);
        if (std::string(c.lingua) == "DANSK")
            fs::copy_file(dati / "ENGLISH.LFG", dati / "DANSK.LFG");
        OpzioniAvvio o;
        o.cartellaDati = dati;
        const Avvio a = Main(o);
        ASSERT_EQ(a.esito, EsitoAvvio::Avviato);
        ASSERT_EQ(LinguaCorrente, c.lingua);
        EXPECT_EQ(TastiStandard(), c.tasti);
    }
}

TEST_F(TraduzioniQt, LanguagePageLoadsThoseOfTheLanguageChosen)
{
    copioLingue(cartella);
    LinguaCorrente = "ENGLISH";
    for (const CasoLingua& c : CasiLingua) {
        if (std::string(c.lingua) == "DANSK")
            continue;
        SCOPED_TRACE(c.lingua);
        auto* pagina = new SceltaLingua;
        auto* elenco = pagina->findChild<QListWidget*>("ElencoLingue");
        ASSERT_TRUE(elenco);
        QListWidgetItem* voce = nullptr;
        for (int i = 0; i < elenco->count(); ++i)
            if (elenco->item(i)->data(Qt::UserRole).toString() == c.lingua)
                voce = elenco->item(i);
        ASSERT_TRUE(voce);
        elenco->setCurrentItem(voce);
        // Return on the list, as a click on Choose
        pagina->show();
        elenco->setFocus();
        QTest::keyClick(elenco, Qt::Key_Return);
        EXPECT_EQ(LinguaCorrente, c.lingua);
        EXPECT_EQ(TastiStandard(), c.tasti);
        EXPECT_EQ(LeggoProfilo(cartella / "CORVANEQKD.INI", "IMPOSTAZIONI", "Lingua", ""), c.lingua);
    }
}

// Each language by the name it gives itself, never by its file; a file that
// names no language goes by its own name, and two files naming one language
// are told apart.
TEST_F(TraduzioniQt, LanguagePageNamesEachLanguageAsItNamesItself)
{
    copioLingue(cartella);
    fs::copy_file(cartella / "ENGLISH.LFG", cartella / "COPIA.LFG");
    scrivo("DANSK.LFG", "[SceltaLingua]\r\nCAPTION=Sprog\r\n");
    LinguaCorrente = "ITALIANO";
    SceltaLingua pagina;
    auto* elenco = pagina.findChild<QListWidget*>("ElencoLingue");
    ASSERT_TRUE(elenco);
    QStringList mostrati;
    for (int i = 0; i < elenco->count(); ++i)
        mostrati << elenco->item(i)->text();
    mostrati.sort();
    EXPECT_EQ(mostrati.join(" | ").toStdString(), "Dansk | English (Copia) | English (English) | Español | Italiano");
    ASSERT_TRUE(elenco->currentItem());
    EXPECT_EQ(elenco->currentItem()->text(), "Italiano");
}

} // namespace
} // namespace gasecu::test
