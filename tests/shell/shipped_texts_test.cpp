// The shipped language files read as their language is written: no word of
// theirs lacks its accent. The words are the ones that once shipped bare.
#include "shell_fixture.h"

#include <QRegularExpression>

#include <map>
#include <vector>

namespace gasecu::test {
namespace {

TEST(TestiSpediti, OgniLinguaConISuoiAccenti)
{
    const struct {
        const char* file;
        const char* senzaAccento;
    } casi[] = {
        {"ITALIANO.LFG", R"(\b(velocita|utilita|modalita|quantita|possibilita|perche|puo|piu|gia|cosi|e')(?=\W|$))"},
        {"ESPANOL.LFG", R"(\b(conexion|parametros?|direccion|inicializacion|rapida|peticion|numero|valid[oa]|)"
                        R"(programacion|proximo|version|informacion|instalacion|calibracion|presion|senal|este encendido|)"
                        R"(este conectado|codigos?|averias?|atras|basicas)\b)"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.file);
        QFile f(QString::fromStdString((cartellaDatiSorgente() / c.file).string()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QRegularExpression parola(QString::fromLatin1(c.senzaAccento), QRegularExpression::CaseInsensitiveOption);
        int riga = 0;
        for (const QString& r : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            ++riga;
            if (r.startsWith(QLatin1Char(';')))
                continue;
            const QString valore = r.mid(r.indexOf(QLatin1Char('=')) + 1);
            const auto m = parola.match(valore);
            EXPECT_FALSE(m.hasMatch()) << "line " << riga << ": " << r.toStdString();
        }
    }
}

// One language file's texts: section, key and value of each line.
struct Voce {
    QString sezione, chiave, valore;
    int riga;
};
std::vector<Voce> Voci(const char* file)
{
    std::vector<Voce> v;
    QFile f(QString::fromStdString((cartellaDatiSorgente() / file).string()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    QString sezione;
    int riga = 0;
    for (QString r : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        ++riga;
        r = r.trimmed();
        if (r.startsWith(QLatin1Char(';')) || r.isEmpty())
            continue;
        if (r.startsWith(QLatin1Char('[')) && r.endsWith(QLatin1Char(']'))) {
            sezione = r.mid(1, r.size() - 2);
            continue;
        }
        const qsizetype u = r.indexOf(QLatin1Char('='));
        if (u > 0)
            v.push_back({sezione, r.left(u).trimmed(), r.mid(u + 1), riga});
    }
    return v;
}

// A language's texts: its pages' file and its fault texts' file.
std::vector<Voce> VociLingua(const char* lingua)
{
    std::vector<Voce> v;
    for (const char* est : {".LFG", ".DFG"}) {
        const std::string file = std::string(lingua) + est;
        for (Voce x : Voci(file.c_str())) {
            x.sezione = QString::fromLatin1(est + 1) + QLatin1Char(' ') + x.sezione;
            v.push_back(std::move(x));
        }
    }
    return v;
}

// One quantity, one name in each language, in the pages' file and the fault
// texts' alike: the names it once had beside its own are not used again (a
// signal or a sensor named after it is not the quantity).
TEST(TestiSpediti, OgniGrandezzaHaUnSoloNomePerLingua)
{
    const struct {
        const char* file;      // the language
        const char* grandezza; // its one name
        const char* altri;     // the names it must not have
    } casi[] = {
        {"ENGLISH", "Engine speed", R"(^RPM\b(?! ?(&?signal|SIGNAL))|\bRpm\b|\bRPM (?i:min|max)|(?i:(min|max)imum) RPM)"},
        {"ENGLISH", "M.A.P.", R"((?i:(?<!intake )manifold pressure)|\bMAP\b(?! sensor| SENSOR))"},
        {"ENGLISH", "Coolant temperature", R"((?i)water temperature|water-temperature)"},
        {"ENGLISH", "Petrol inj. time", R"((?i)(petrol|gas) injection time)"},
        {"ENGLISH", "Petrol duty cycle", R"(\b(Petrol|Gas) DC\b)"},
        {"ITALIANO", "Giri motore", R"(\b[Rr]egimi?\b|\bRPM\b|\bRpm\b|^Giri\b(?! motore)|^GIRI\b)"},
        {"ITALIANO", "M.A.P.", R"((?i:pressione (del )?collettore(?! aspirazione))|(?<![Ss]ensore |SENSORE )\bMAP\b)"},
        {"ITALIANO", "Temperatura acqua", R"((?i)refrigerante)"},
        {"ITALIANO", "Tempo iniez. benzina", R"((?i)tempo (di )?iniezione (di )?(benzina|gas)|\bT\. iniez\.)"},
        {"ITALIANO", "Ciclo di lavoro benzina", R"(\bDC (benzina|gas)\b)"},
        {"ESPANOL", "Régimen del motor", R"((?i:\brevoluciones\b)|Régimen motor|^Régimen(?!( del motor| de conmutación| de paso))|^RPM\b|\bRpm\b)"},
        {"ESPANOL", "M.A.P.", R"((?i:presión (del )?colector(?! de admisión))|(?<![Ss]ensor |SENSOR |[Ss]ensor &)\bMAP\b)"},
        {"ESPANOL", "Temperatura del agua", R"((?i)refrigerante|temperatura agua)"},
        {"ESPANOL", "Tiempo iny. gasolina", R"((?i)tiempo de inyección (de )?(gasolina|gas)|\bT\. iny\.)"},
        {"ESPANOL", "Ciclo útil gasolina", R"(\bDC (gasolina|gas)\b)"},
        {"ESPANOL", "Ciclo útil", R"((?i)ciclo de trabajo|ciclo máx)"},
        // the program's user maps: the caption above the tree and the tree's root
        {"ITALIANO", "Mappe utente", R"((?i)mappe dell'utente)"},
        {"ESPANOL", "Mapas de usuario", R"((?i)mapas del usuario)"},
        // the fuel trims: the OBD list's names on fine tuning too
        {"ENGLISH", "Short-term fuel trim bank 1", R"((?i)\b(short|long)-term trim\b)"},
        {"ITALIANO", "Correzione breve termine banco 1", R"((?i)\bcorrettore (breve|lungo)\b)"},
        {"ESPANOL", "Corrección a corto plazo banco 1", R"((?i)\bcorrector (corto|largo)\b)"},
        // the fuels by the names the map trees give them
        {"ITALIANO", "GPL", R"(\bLPG\b|\bCNG\b)"},
        {"ESPANOL", "GLP", R"(\bLPG\b|\bCNG\b)"},
        // Italian words for what English says in its own
        {"ITALIANO", "Prova attuatori", R"((?i)\btest\b)"},
        {"ITALIANO", "predefinit", R"((?i)\bdefault\b)"},
        {"ESPANOL", "predeterminad", R"((?i)\bpor defecto\b)"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.grandezza);
        const QRegularExpression altro(QString::fromUtf8(c.altri));
        ASSERT_TRUE(altro.isValid()) << altro.errorString().toStdString();
        bool usato = false;
        for (const Voce& v : VociLingua(c.file)) {
            usato = usato || v.valore.contains(QString::fromUtf8(c.grandezza));
            const auto m = altro.match(v.valore.trimmed());
            EXPECT_FALSE(m.hasMatch()) << "line " << v.riga << " [" << v.sezione.toStdString() << "] " << v.chiave.toStdString()
                                       << ": \"" << m.captured(0).toStdString() << "\" in " << v.valore.toStdString();
        }
        EXPECT_TRUE(usato) << "the name itself is used";
    }
}

// One channel, one name: a text that English writes as a live or OBD
// channel's name (a unit in brackets, a colon and an access mark aside) is
// that channel's name in every language too, on each page and in a fault's
// context alike: not "Temperatura del aire aspirado" on one page where the
// OBD value is "Temperatura del aire de admisión". (A fault's own name names
// the part at fault, the changeover switch, not the value it gives.)
TEST(TestiSpediti, UnCanaleHaLoStessoNomeInOgniTesto)
{
    const auto nome = [](QString t) {
        static const QRegularExpression coda(QStringLiteral(R"((\s*\[[^\]]*\])?\s*:?\s*$)"));
        return t.remove(QLatin1Char('&')).remove(coda).trimmed();
    };
    const std::vector<Voce> inglese = VociLingua("ENGLISH");
    // each English name of a channel, and the text that gives it
    std::map<QString, std::pair<QString, QString>> canali;
    for (const Voce& v : inglese)
        if ((v.sezione == QLatin1String("LFG PAR_CANALI") || v.sezione == QLatin1String("LFG PARAMETRIOBD"))
            && v.chiave.endsWith(QLatin1String(".NOME")) && !nome(v.valore).isEmpty())
            canali.emplace(nome(v.valore), std::pair{v.sezione, v.chiave});
    ASSERT_GT(canali.size(), 40u);
    for (const char* lingua : {"ITALIANO", "ESPANOL"}) {
        SCOPED_TRACE(lingua);
        std::map<std::pair<QString, QString>, Voce> testi;
        for (const Voce& v : VociLingua(lingua))
            testi.emplace(std::pair{v.sezione, v.chiave}, v);
        for (const Voce& e : inglese) {
            const auto c = canali.find(nome(e.valore));
            if (c == canali.end() || (e.sezione.startsWith(QLatin1String("DFG ")) && !e.chiave.startsWith(QLatin1String("CONTESTO"))))
                continue;
            const auto proprio = testi.find(c->second), questo = testi.find({e.sezione, e.chiave});
            if (proprio == testi.end() || questo == testi.end())
                continue;
            EXPECT_EQ(nome(questo->second.valore).toStdString(), nome(proprio->second.valore).toStdString())
                << "line " << questo->second.riga << " [" << e.sezione.toStdString() << "] " << e.chiave.toStdString()
                << " names \"" << c->first.toStdString() << "\" as " << c->second.first.toStdString() << " "
                << c->second.second.toStdString() << " does not";
        }
    }
}

// A unit in the texts: in square brackets once, never bare after a caption
// ("Inj. 1 ms", "M.A.P. [mbar] [mbar]"). The units are the language's own:
// its channels' and its UNITA_MISURA section's.
TEST(TestiSpediti, UnaUnitaStaTraParentesiUnaVolta)
{
    for (const char* file : {"ENGLISH.LFG", "ITALIANO.LFG", "ESPANOL.LFG"}) {
        SCOPED_TRACE(file);
        const std::vector<Voce> voci = Voci(file);
        QStringList unita;
        for (const Voce& v : voci)
            if ((v.sezione == QLatin1String("PAR_CANALI") && v.chiave.endsWith(QLatin1String(".UM")))
                || v.sezione == QLatin1String("UNITA_MISURA"))
                if (const QString u = v.valore.trimmed(); !u.isEmpty() && !unita.contains(u))
                    unita << QRegularExpression::escape(u);
        ASSERT_GT(unita.size(), 5);
        const QString u = QStringLiteral("(?:%1)").arg(unita.join(QLatin1Char('|')));
        // two brackets of one unit, and a caption (no sentence) ending in a bare unit
        const QRegularExpression doppia(QStringLiteral(R"(\[(%1)\].*\[\1\])").arg(u));
        // (a sentence and a tooltip tell their values as prose: "pause %1 ms",
        // "1 to 20 ms"; the signal named after its unit is a name: "señal de rpm")
        const QRegularExpression nuda(
            QStringLiteral(R"(^(?!.*[.!?]$)(?=[^\[]*\p{L})[^\[]*(?<!%\d|[Ss]eñal de)\s+%1\s*:?\s*$)").arg(u));
        for (const Voce& v : voci) {
            const QString t = v.valore.trimmed();
            EXPECT_FALSE(doppia.match(t).hasMatch()) << "line " << v.riga << " " << v.chiave.toStdString() << ": " << t.toStdString();
            EXPECT_FALSE(!v.chiave.endsWith(QLatin1String("TOOLTIPTEXT")) && nuda.match(t).hasMatch()) << "line " << v.riga << " " << v.chiave.toStdString() << ": " << t.toStdString();
        }
    }
}

// A text of another language that equals the English one is a text not
// translated, unless every word of it is the same in that language: a unit,
// a number, a name in capitals (EOBD, CAN BUS), an abbreviation with its
// dots (M.A.P.), or one of the few words the language takes from English.
TEST(TestiSpediti, OgniTestoTradottoNonEIngleseRimasto)
{
    std::map<std::pair<QString, QString>, QString> inglese;
    for (const Voce& v : Voci("ENGLISH.LFG"))
        inglese[{v.sezione, v.chiave}] = v.valore;
    const struct {
        const char* file;
        QStringList proprie; // words the language writes as English does
    } casi[] = {
        {"ITALIANO.LFG", {QStringLiteral("Software"), QStringLiteral("Standard"), QStringLiteral("File"), QStringLiteral("gas"), QStringLiteral("No")}},
        {"ESPANOL.LFG", {QStringLiteral("Software"), QStringLiteral("gas"), QStringLiteral("Error"), QStringLiteral("No")}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.file);
        const std::vector<Voce> voci = Voci(c.file);
        QStringList unita{QStringLiteral("baud")};
        for (const Voce& v : voci)
            if (v.chiave.endsWith(QLatin1String(".UM")) || v.sezione == QLatin1String("UNITA_MISURA")
                || v.chiave.startsWith(QLatin1String("MIS")) || v.chiave.startsWith(QLatin1String("UMI")))
                unita << v.valore.trimmed().remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        static const QRegularExpression uguale(QStringLiteral(R"(^(?:[^\p{L}]*|[\p{Lu}\d&/-]+|(?:\p{L}\.)+|%\d)$)"));
        for (const Voce& v : voci) {
            const auto e = inglese.find({v.sezione, v.chiave});
            if (e == inglese.end() || e->second != v.valore)
                continue;
            bool suo = true;
            for (QString parola : QString(v.valore).remove(QLatin1Char('&')).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString nuda = QString(parola).remove(QRegularExpression(QStringLiteral(R"([\[\]:,;()]+)")));
                suo = suo && (uguale.match(nuda).hasMatch() || unita.contains(nuda) || c.proprie.contains(nuda));
            }
            EXPECT_TRUE(suo) << "line " << v.riga << " [" << v.sezione.toStdString() << "] " << v.chiave.toStdString()
                             << " is the English text: " << v.valore.toStdString();
        }
    }
}

// A translated text in capitals where the English one is not ("NON ATTIVA"
// beside "Not active") shouts on its page alone.
TEST(TestiSpediti, OgniTestoTradottoHaLeMaiuscoleDellInglese)
{
    std::map<std::pair<QString, QString>, QString> inglese;
    for (const Voce& v : VociLingua("ENGLISH"))
        inglese[{v.sezione, v.chiave}] = v.valore;
    // its words of three letters or more, every one in capitals
    auto maiuscolo = [](const QString& t) {
        static const QRegularExpression parola(QStringLiteral(R"(\p{L}{3,})"));
        bool una = false;
        for (auto m = parola.globalMatch(t); m.hasNext();) {
            const QString p = m.next().captured(0);
            if (p != p.toUpper())
                return false;
            una = true;
        }
        return una;
    };
    for (const char* lingua : {"ITALIANO", "ESPANOL"}) {
        SCOPED_TRACE(lingua);
        for (const Voce& v : VociLingua(lingua)) {
            const auto e = inglese.find({v.sezione, v.chiave});
            if (e == inglese.end())
                continue;
            const QString t = QString(v.valore).remove(QLatin1Char('&')).trimmed();
            EXPECT_FALSE(maiuscolo(t) && !maiuscolo(e->second))
                << "line " << v.riga << " [" << v.sezione.toStdString() << "] " << v.chiave.toStdString() << ": " << t.toStdString()
                << " where English writes " << e->second.toStdString();
        }
    }
}

} // namespace
} // namespace gasecu::test
