/*
 * Checks the lookup of interface texts in language files and the choice of language at start-up,
 * then looks up every key the sources use in the shipped files. LinguaCorrente names the file and
 * LeggoTestoLingua answers from it, with an empty string standing for anything not found. The
 * fixture tests write small files into the folder cartella and change LinguaCorrente between
 * lookups, so the order of writes and lookups matters. The last test has no fixture and sets and
 * clears the shared globals itself.
 */
#include "shell/language.h"
#include "shell/settings.h"
#include "shell_fixture.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <thread>

namespace gasecu::test {
namespace {

using Lingua = CartellaProgrammaTest;

TEST_F(Lingua, TestoDellaLinguaCorrenteSenzaBadareAlleMaiuscole)
{
    scrivo("English.lfg", "[Infor]\r\nLblTitle = \"Gas & tool\"\r\nLBLTITLE=second\r\n");
    LinguaCorrente = "ENGLISH";
    EXPECT_EQ(LeggoTestoLingua("INFOR", "lbltitle"), "Gas & tool");
    EXPECT_EQ(LeggoTestoLingua("Infor", "MISSING"), "");
    EXPECT_EQ(LeggoTestoLingua("NONE", "LBLTITLE"), "");
    // The third argument picks the extension: no .DFG file was written, so the key present in
    // English.lfg does not count.
    EXPECT_EQ(LeggoTestoLingua("Infor", "LBLTITLE", ".DFG"), "");
    // a key or a section written twice: the first one counts, as spelt or not
    scrivo("English.lfg", "[S]\r\nK=uno\r\nK=due\r\nk=tre\r\n[s]\r\nK=quattro\r\nALTRA=cinque\r\n");
    EXPECT_EQ(LeggoTestoLingua("S", "K"), "uno");
    // ALTRA stands only in the second section, which is passed over whole and not merged into the
    // first.
    EXPECT_EQ(LeggoTestoLingua("S", "ALTRA"), "");
    // LblTitle is put back first, so that the empty answer below comes from the path in the name
    // and not from an absent key.
    scrivo("English.lfg", "[Infor]\r\nLblTitle = \"Gas & tool\"\r\nLBLTITLE=second\r\n");
    LinguaCorrente = "../English";
    EXPECT_EQ(LeggoTestoLingua("Infor", "LBLTITLE"), "");
    // two spellings: the one asked for as spelt; a folder under that name is no file
    scrivo("ENGLISH.LFG", "[Infor]\r\nLblTitle=exact\r\n");
    LinguaCorrente = "ENGLISH";
    EXPECT_EQ(LeggoTestoLingua("Infor", "LBLTITLE"), "exact");
    // Upper case sorts before lower case, so ENGLISH.LFG comes ahead of English.lfg.
    LinguaCorrente = "english"; // spelt neither way: the first in name order
    EXPECT_EQ(LeggoTestoLingua("Infor", "LBLTITLE"), "exact");
    std::filesystem::remove(cartella / "ENGLISH.LFG");
    // English.lfg still holds the key, yet the answer must be empty: a folder with the exact
    // spelling does not send the lookup on to the other spelling.
    std::filesystem::create_directory(cartella / "ENGLISH.LFG");
    LinguaCorrente = "ENGLISH";
    EXPECT_EQ(LeggoTestoLingua("Infor", "LBLTITLE"), "");
}

TEST_F(Lingua, UnTestoLungoArrivaIntero)
{
    // The value is 301 characters long, so a limit of 300 or less would lose the closing z.
    scrivo("ENGLISH.LFG", "[S]\r\nK=" + QByteArray(300, 'a') + "z\r\n");
    LinguaCorrente = "ENGLISH";
    EXPECT_EQ(LeggoTestoLingua("S", "K"), QString(300, 'a') + 'z');
}

TEST_F(Lingua, FileCambiatoRilettoComeUnaLetturaNuova)
{
    scrivo("ENGLISH.LFG", "[S]\r\nK=old\r\n");
    LinguaCorrente = "ENGLISH";
    ASSERT_EQ(LeggoTestoLingua("S", "K"), "old");
    scrivo("ENGLISH.LFG", "[S]\r\nK=new text\r\n"); // other size
    EXPECT_EQ(LeggoTestoLingua("S", "K"), "new text");
    // same size: the time tells
    QFile f(QString::fromStdString((cartella / "ENGLISH.LFG").string()));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Opened without truncation and overwritten in place: "wen text" has the eight characters of
    // "new text", so the size cannot give the change away.
    f.write("[S]\r\nK=wen text\r\n");
    f.flush();
    // Set after the flush, since a later write would renew the time; ten seconds ahead, the
    // difference shows even where file times are coarse.
    f.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_EQ(LeggoTestoLingua("S", "K"), "wen text");
    std::filesystem::remove(cartella / "ENGLISH.LFG");
    EXPECT_EQ(LeggoTestoLingua("S", "K"), "");
}

// One start-up: the files on disk, the saved setting, the edition and the locale, with the exact
// spelling LinguaCorrente must end up with.
struct CasoScelta {
    const char* nome;
    std::vector<const char*> file;
    const char* impostazione; // nullptr: no settings file
    bool qu;
    bool localeItaliano;
    const char* attesa;
};

// A setting wins if its file exists in any case, and keeps its own spelling. Without one, an
// Italian locale gives ITALIANO. Otherwise English is taken, or Spanish for QU, then the first
// file by name, so DANSK comes before ENGLISH. With no file at all the answer is still ITALIANO.
TEST_F(Lingua, SceltaAllAvvio)
{
    const CasoScelta casi[] = {
        {"italian locale, nothing set", {"ITALIANO.LFG", "ENGLISH.LFG"}, nullptr, false, true, "ITALIANO"},
        {"setting wins over locale", {"ITALIANO.LFG", "ENGLISH.LFG"}, "ITALIANO", false, false, "ITALIANO"},
        {"other locale", {"ITALIANO.LFG", "ENGLISH.LFG"}, nullptr, false, false, "ENGLISH"},
        {"setting without file, english as on disk", {"English.lfg", "ITALIANO.LFG"}, "DEUTSCH", false, false, "English"},
        {"QU falls back to spanish", {"ESPANOL.LFG", "ENGLISH.LFG"}, "DEUTSCH", true, false, "ESPANOL"},
        {"QU without spanish: first file", {"ENGLISH.LFG", "DANSK.LFG"}, "DEUTSCH", true, false, "DANSK"},
        {"only another language", {"FRANCAIS.LFG"}, nullptr, false, true, "FRANCAIS"},
        {"no language file", {}, nullptr, false, false, "ITALIANO"},
        {"setting is a path", {"ENGLISH.LFG", "ITALIANO.LFG"}, "../ITALIANO", false, true, "ENGLISH"},
        {"setting is a wildcard", {"ENGLISH.LFG", "ITALIANO.LFG"}, "*", false, true, "ENGLISH"},
        {"setting in other case", {"ENGLISH.LFG", "ITALIANO.LFG"}, "italiano", false, false, "italiano"},
    };
    for (const CasoScelta& c : casi) {
        SCOPED_TRACE(c.nome);
        // Emptied for each case, or language files and settings left by the one before would
        // change the choice.
        for (const auto& e : std::filesystem::directory_iterator(cartella))
            std::filesystem::remove_all(e.path());
        for (const char* f : c.file)
            scrivo(f, "[S]\r\nK=v\r\n");
        if (c.impostazione)
            scrivo("CORVANEQKD.INI", QByteArray("[IMPOSTAZIONI]\r\nLingua=") + c.impostazione + "\r\n");
        LeggoEdizione(c.qu ? "QU" : "");
        // QU cases carry the setting in both files, so the result does not hang on which one is
        // read.
        if (c.qu && c.impostazione)
            scrivo("QU_Init1.INI", QByteArray("[IMPOSTAZIONI]\r\nLingua=") + c.impostazione + "\r\n");
        QLocale::setDefault(QLocale(c.localeItaliano ? QLocale::Italian : QLocale::German));
        ScelgoLingua();
        EXPECT_EQ(LinguaCorrente, c.attesa);
    }
    // The default locale belongs to the whole process and would otherwise reach later tests.
    QLocale::setDefault(QLocale::c());
    EXPECT_FALSE(esiste("CORVANEQKD.INI") && leggo("CORVANEQKD.INI").contains("ENGLISH")); // never written
}

// Every literal LeggoTestoLingua("SECTION", "KEY") under src/ and every line of
// a language_keys.txt there must be in each shipped language file.
TEST(LinguaSpedita, OgniChiaveUsataEInOgniFile)
{
    const QByteArray sorgente = qgetenv("GASECU_SOURCE_DIR");
    ASSERT_FALSE(sorgente.isEmpty());
    const QString src = QString::fromLocal8Bit(sorgente) + "/src";
    QSet<QPair<QString, QString>> chiavi;
    // a literal is "TEXT" or QStringLiteral("TEXT"); the key must end the argument
    const QString lit = R"re((?:QStringLiteral\s*\(\s*"([^"]*)"\s*\)|"([^"]*)"))re";
    // Each literal has two groups, one per spelling, so section, key and extension are captures
    // 1-2, 3-4 and 5-6. The lookahead wants a comma or bracket after the key, which leaves out a
    // key joined to something with +.
    const QRegularExpression chiamata(QStringLiteral(R"re(LeggoTestoLingua\s*\(\s*%1\s*,\s*%2\s*(?=[,)])(?:,\s*%3)?)re")
                                          .arg(lit, lit, lit));
    QDirIterator it(src, {"*.cpp", "*.h", "language_keys.txt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString testo = QString::fromUtf8(f.readAll());
        if (QFileInfo(p).fileName() == "language_keys.txt") {
            for (QString riga : testo.split('\n')) {
                riga = riga.trimmed();
                if (riga.isEmpty() || riga.startsWith('#'))
                    continue;
                const QStringList parti = riga.split(QRegularExpression("\\s+"));
                ASSERT_EQ(parti.size(), 2) << p.toStdString() << ": " << riga.toStdString();
                chiavi.insert({parti[0], parti[1]});
            }
            continue;
        }
        for (auto m = chiamata.globalMatch(testo); m.hasNext();) {
            const auto r = m.next();
            // Only one group of each pair can match and the other is empty, so joining them gives
            // the text: for a plain "Infor", capture 1 is empty and capture 2 holds it.
            const QString sezione = r.captured(1) + r.captured(2);
            const QString chiave = r.captured(3) + r.captured(4);
            const QString est = r.captured(5) + r.captured(6);
            if (!est.isEmpty() && est.compare(".LFG", Qt::CaseInsensitive) != 0)
                continue; // fault texts live in the .DFG files
            if (chiave.contains('%') || sezione.contains('%'))
                continue; // built at run time: listed in a language_keys.txt
            chiavi.insert({sezione, chiave});
        }
    }
    // With no keys the loops below would pass without checking anything.
    ASSERT_FALSE(chiavi.isEmpty());
    CartellaProgramma = std::filesystem::path(cartellaDatiSorgente());
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        LinguaCorrente = lingua;
        for (const auto& [sezione, chiave] : chiavi)
            EXPECT_FALSE(LeggoTestoLingua(sezione, chiave).isEmpty())
                << lingua << ".LFG lacks [" << sezione.toStdString() << "] " << chiave.toStdString();
    }
    // Cleared by hand, as no fixture does it here.
    CartellaProgramma.clear();
    LinguaCorrente.clear();
}

} // namespace
} // namespace gasecu::test
