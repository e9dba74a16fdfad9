// The options main() reads before Qt starts: what it answers and in which
// language, and what it leaves for Qt.
#include "app/command_line.h"
#include "platform/ini_profile.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/program.h"
#include "shell/settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

using namespace gasecu;
namespace fs = std::filesystem;

namespace {

const fs::path Spedita = GASECU_SHARE_DIR;

std::vector<QString> Argomenti(std::initializer_list<const char*> a)
{
    std::vector<QString> v;
    for (const char* s : a)
        v.push_back(QString::fromUtf8(s));
    return v;
}

QString TestoSpedito(const char* lingua, const char* sezione, const char* chiave)
{
    const fs::path prima = CartellaProgramma;
    const QString l = LinguaCorrente;
    CartellaProgramma = Spedita;
    LinguaCorrente = QLatin1String(lingua);
    const QString t = LeggoTestoLingua(QLatin1String(sezione), QLatin1String(chiave));
    CartellaProgramma = prima;
    LinguaCorrente = l;
    return t;
}

// A data folder whose settings choose lingua; with the shipped language file,
// or with an older copy that lacks the command line's texts.
fs::path CartellaConLingua(const QTemporaryDir& d, const char* lingua, bool fileVecchio)
{
    const fs::path c = fs::path(d.path().toStdString()) / "gasecu";
    fs::create_directories(c);
    LeggoEdizione(CommentoBuild());
    CartellaProgramma = c;
    EXPECT_TRUE(ScrivoProfilo(FileImpostazioni(), QStringLiteral("IMPOSTAZIONI"), QStringLiteral("Lingua"),
                              QLatin1String(lingua)));
    const fs::path lfg = c / (std::string(lingua) + ".LFG");
    if (fileVecchio)
        std::ofstream(lfg) << "[Infor]\nLBLVERSION=x\n";
    else
        fs::copy_file(Spedita / (std::string(lingua) + ".LFG"), lfg);
    return c;
}

} // namespace

TEST(RigaComando, WhatItAnswersAndWhatItLeavesForQt)
{
    struct Caso {
        std::initializer_list<const char*> argomenti;
        bool avvio;
        int codice;
        const char* contiene; // in the text, besides
    };
    const Caso casi[] = {
        {{}, true, 0, ""},
        {{"-platform", "offscreen"}, true, 0, ""},
        {{"--style=fusion", "-reverse"}, true, 0, ""},
        {{"-qwindowgeometry", "800x600+0+0", "-nograb"}, true, 0, ""},
        {{"--help"}, false, 0, "--version"},
        {{"-h"}, false, 0, "--help"},
        {{"-platform", "offscreen", "--version"}, false, 0, "gasecu "},
        {{"-v"}, false, 0, "gasecu "},
        {{"--frobnicate"}, false, 2, "--frobnicate"},
        {{"map.FFG"}, false, 2, "map.FFG"},
        // a Qt option without its value, or a flag given one, is not Qt's
        {{"-platform"}, false, 2, "-platform"},
        {{"-reverse=1"}, false, 2, "-reverse=1"},
        // the first that ends the program decides
        {{"--bogus", "--help"}, false, 2, "--bogus"},
    };
    QTemporaryDir vuota;
    ASSERT_TRUE(vuota.isValid());
    const fs::path dati = fs::path(vuota.path().toStdString()) / "gasecu"; // not there yet
    for (const Caso& c : casi) {
        std::string nome;
        for (const char* a : c.argomenti)
            nome += std::string(a) + ' ';
        SCOPED_TRACE(nome);
        const RigaComando r = LeggoRigaComando(Argomenti(c.argomenti), dati, Spedita);
        EXPECT_EQ(r.avvio, c.avvio);
        EXPECT_EQ(r.codice, c.codice);
        EXPECT_TRUE(r.testo.contains(QLatin1String(c.contiene))) << r.testo.toStdString();
        if (!c.avvio) {
            EXPECT_TRUE(r.testo.endsWith(QLatin1Char('\n')));
        } else {
            EXPECT_TRUE(r.testo.isEmpty());
        }
    }
    // what --version says, and that nothing was made in the data folder
    const QString versione = LeggoRigaComando(Argomenti({"--version"}), dati, Spedita).testo;
    EXPECT_TRUE(versione.startsWith(QStringLiteral("gasecu ") + VersioneProgramma() + QLatin1Char('\n')));
    EXPECT_TRUE(versione.contains(DataBuild()));
    EXPECT_FALSE(fs::exists(dati));
}

// The texts are the language the user chose, from the shipped file when the
// data folder's copy is older than them; English without any settings (the
// test's locale is not Italian).
TEST(RigaComando, SpeaksTheLanguageOfTheSettings)
{
    struct Caso {
        const char* lingua; // in the settings; nullptr: no settings
        bool fileVecchio;
        const char* atteso;
    };
    const Caso casi[] = {
        {nullptr, false, "ENGLISH"},
        {"ITALIANO", false, "ITALIANO"},
        {"ESPANOL", false, "ESPANOL"},
        {"ESPANOL", true, "ESPANOL"},
        {"ITALIANO", true, "ITALIANO"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.lingua ? c.lingua : "no settings") + (c.fileVecchio ? ", older file" : ""));
        QTemporaryDir d;
        ASSERT_TRUE(d.isValid());
        const fs::path dati = c.lingua ? CartellaConLingua(d, c.lingua, c.fileVecchio) : fs::path(d.path().toStdString()) / "gasecu";
        const QString aiuto = LeggoRigaComando(Argomenti({"--help"}), dati, Spedita).testo;
        EXPECT_TRUE(aiuto.startsWith(TestoSpedito(c.atteso, "RigaComando", "USO").arg(QStringLiteral("gasecu"))))
            << aiuto.toStdString();
        EXPECT_TRUE(aiuto.contains(TestoSpedito(c.atteso, "RigaComando", "AIUTO")));
        EXPECT_TRUE(aiuto.contains(QString::fromStdString(dati.string())));
        const QString errore = LeggoRigaComando(Argomenti({"--nope"}), dati, Spedita).testo;
        EXPECT_TRUE(errore.contains(TestoSpedito(c.atteso, "RigaComando", "SCONOSCIUTA").arg(QStringLiteral("--nope"))))
            << errore.toStdString();
    }
    CartellaProgramma.clear();
    LinguaCorrente.clear();
}
