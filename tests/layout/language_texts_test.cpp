// The texts of the shipped language files reach the pages as they are written:
// the reader gives back each text whole, however long.
#include "shell/language.h"
#include "shell/program.h"
#include "tests/layout/layout_check.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace gasecu::test {
namespace {

TEST(TestiLingua, NessunTestoTagliatoDalLettore)
{
    const QString dati = qEnvironmentVariable("GASECU_DATA_DIR");
    ASSERT_FALSE(dati.isEmpty());
    CartellaProgramma = QFile::encodeName(dati).toStdString();
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        SCOPED_TRACE(lingua);
        LinguaCorrente = QString::fromLatin1(lingua);
        const auto voci = VociFile(dati + QLatin1Char('/') + LinguaCorrente + QStringLiteral(".LFG"));
        ASSERT_FALSE(voci.empty());
        QStringList tagliati;
        QSet<QString> viste;
        for (const VoceLingua& v : voci) {
            // the first of two equal keys is the one shown
            if (viste.contains((v.sezione + QLatin1Char('.') + v.chiave).toUpper()))
                continue;
            viste.insert((v.sezione + QLatin1Char('.') + v.chiave).toUpper());
            const QString letto = LeggoTestoLingua(v.sezione, v.chiave);
            if (letto != v.testo)
                tagliati << QStringLiteral("[%1] %2: %3 of %4 characters")
                                .arg(v.sezione, v.chiave)
                                .arg(letto.size())
                                .arg(v.testo.size());
        }
        EXPECT_TRUE(tagliati.isEmpty()) << tagliati.join(QLatin1Char('\n')).toStdString();
    }
    CartellaProgramma.clear();
    LinguaCorrente.clear();
}

// One unit style on every page: "[unit]" after a caption, never "(unit)";
// Italian says "giri/min" wherever English says "rpm".
TEST(TestiLingua, LeUnitaStannoTraParentesiQuadre)
{
    const QString dati = qEnvironmentVariable("GASECU_DATA_DIR");
    ASSERT_FALSE(dati.isEmpty());
    static const QRegularExpression tonda(QStringLiteral("\\((rpm|%|ms|mbar|mV|°C|s|giri/min)\\)"));
    static const QRegularExpression rpm(QStringLiteral("\\brpm\\b"));
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        SCOPED_TRACE(lingua);
        for (const VoceLingua& v : VociFile(dati + QLatin1Char('/') + QLatin1String(lingua) + QStringLiteral(".LFG"))) {
            // a sensor kind named by what it gives, not a value's unit
            if (v.chiave.startsWith(QLatin1String("SCELTASENS.")))
                continue;
            EXPECT_FALSE(tonda.match(v.testo).hasMatch()) << "[" << v.sezione.toStdString() << "] " << v.chiave.toStdString()
                                                          << ": " << v.testo.toStdString();
            if (QLatin1String(lingua) == QLatin1String("ITALIANO")) {
                EXPECT_FALSE(rpm.match(v.testo).hasMatch()) << "[" << v.sezione.toStdString() << "] " << v.chiave.toStdString()
                                                            << ": " << v.testo.toStdString();
            }
        }
    }
}

// Every message of a damaged database file tells the fitter the one thing
// that mends it: put a whole copy of the file back.
TEST(TestiLingua, OgniDatabaseDanneggiatoDiceCosaFare)
{
    const QString dati = qEnvironmentVariable("GASECU_DATA_DIR");
    ASSERT_FALSE(dati.isEmpty());
    const std::pair<const char*, const char*> passi[] = {
        {"ENGLISH", "whole copy of the file back"},
        {"ITALIANO", "rimettere"},
        {"ESPANOL", "vuelva a poner"},
    };
    for (const auto& [lingua, passo] : passi) {
        SCOPED_TRACE(lingua);
        QSet<QString> trovate;
        for (const VoceLingua& v : VociFile(dati + QLatin1Char('/') + QLatin1String(lingua) + QStringLiteral(".LFG"))) {
            if (v.sezione != QLatin1String("DATABASE_SENSORI"))
                continue;
            for (const char* chiave : {"ERRORE_DANNEGGIATO", "ERRORE_STRUTTURA", "ERRORE_NESSUNA_CENTRALINA", "ERRORE_FILE_VUOTO",
                                       "ERRORE_TABELLA_MANCANTE", "ERRORE_COLONNA_MANCANTE", "ERRORE_VALORE"})
                if (v.chiave == QLatin1String(chiave)) {
                    trovate.insert(v.chiave);
                    EXPECT_TRUE(v.testo.contains(QString::fromUtf8(passo), Qt::CaseInsensitive)) << chiave << ": " << v.testo.toStdString();
                }
        }
        EXPECT_EQ(trovate.size(), 7) << "every damaged-file message is in the file";
    }
}

// A window's title names what the page does, never a code: not the map
// files' type (the "Fxx" the program fills with the ECU's extension), nor a
// name of the program's own in capitals joined by "_".
TEST(TestiLingua, NessunTitoloMostraUnCodice)
{
    const QString dati = qEnvironmentVariable("GASECU_DATA_DIR");
    ASSERT_FALSE(dati.isEmpty());
    static const QRegularExpression codice(QStringLiteral(R"(\bFxx\b|\b[A-Z][A-Z0-9]*_[A-Z0-9_]+\b)"));
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        SCOPED_TRACE(lingua);
        QStringList codici;
        for (const VoceLingua& v : VociFile(dati + QLatin1Char('/') + QLatin1String(lingua) + QStringLiteral(".LFG")))
            if ((v.chiave == QLatin1String("CAPTION") || v.chiave.startsWith(QLatin1String("CAPTION.")))
                && v.testo.contains(codice))
                codici << QStringLiteral("[%1] %2=%3").arg(v.sezione, v.chiave, v.testo);
        EXPECT_TRUE(codici.isEmpty()) << codici.join(QLatin1Char('\n')).toStdString();
    }
}

// A caption that names a value by the ECU's code for it (a letter of a
// formula, a channel's short name) says in words what the value is, in each
// language; and two values of one page are never called alike.
TEST(TestiLingua, OgniCodiceHaLeSueParole)
{
    const QString dati = qEnvironmentVariable("GASECU_DATA_DIR");
    ASSERT_FALSE(dati.isEmpty());
    const struct {
        const char* sezione;
        const char* chiave;
    } didascalie[] = {
        {"T_TPS", "LABCAL.0"},          {"T_TPS", "LABCAL.1"},     {"T_TPS", "LABCAL.2"},
        {"T_TPS", "LABCAL.3"},          {"ModiLight", "LABTT.7"},  {"ModiLight", "LABTT.9"},
        {"TranRil", "LABDATIFREDDO.0"}, {"TranRil", "LABDATIFREDDO.1"}, {"TranRil", "LABOL.3"},
        {"T_ParOBD", "BOXM6.CAPTION"},  {"T_ParOBD", "ABILM6.CAPTION"},
    };
    // the codes alone: a capital and a digit or two capitals, "x" before a name, a number
    static const QRegularExpression codice(QStringLiteral(R"(\b(?:[A-Z][A-Z0-9]?|x|QB|M\.A\.P\.|mbar|ms|Memor[yi]a?|\d+)\b)"));
    static const QRegularExpression parola(QStringLiteral(R"(\p{L}{3,})"));
    // two words at least beside the code: "Gain M" names no more than its letter does
    auto parole = [&](QString t) {
        t.remove(QRegularExpression(QStringLiteral(R"(\[[^\]]*\])")));
        t.remove(codice);
        int n = 0;
        for (auto m = parola.globalMatch(t); m.hasNext(); m.next())
            ++n;
        return n >= 2;
    };
    // a channel's short name where the channel has a name of its own
    static const QRegularExpression breve(QStringLiteral(R"(\bQB\b)"));
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        SCOPED_TRACE(lingua);
        QHash<QString, QString> testi;
        for (const VoceLingua& v : VociFile(dati + QLatin1Char('/') + QLatin1String(lingua) + QStringLiteral(".LFG")))
            if (!testi.contains(v.sezione + QLatin1Char('/') + v.chiave))
                testi.insert(v.sezione + QLatin1Char('/') + v.chiave, v.testo);
        for (const auto& d : didascalie) {
            const QString t = testi.value(QLatin1String(d.sezione) + QLatin1Char('/') + QLatin1String(d.chiave));
            EXPECT_TRUE(parole(t)) << "[" << d.sezione << "] " << d.chiave << ": \"" << t.toStdString() << "\"";
        }
        for (auto i = testi.cbegin(); i != testi.cend(); ++i)
            EXPECT_FALSE(breve.match(i.value()).hasMatch()) << i.key().toStdString() << ": " << i.value().toStdString();
        // the carburation page's live highest values and the mapping's peaks beside them
        auto nome = [&](const char* chiave) {
            return testi.value(QStringLiteral("T_TPS/") + QLatin1String(chiave))
                .remove(QRegularExpression(QStringLiteral(R"(\[[^\]]*\]|:)")))
                .simplified();
        };
        for (const auto& [vivo, picco] : {std::pair{"LABDATI.3", "LABCAL.4"}, std::pair{"LABDATI.4", "LABCAL.5"}})
            EXPECT_NE(nome(vivo), nome(picco)) << vivo << " and " << picco << " are both \"" << nome(vivo).toStdString() << "\"";
    }
}

} // namespace
} // namespace gasecu::test
