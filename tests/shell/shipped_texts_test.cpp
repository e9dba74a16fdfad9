// The shipped language files read as their language is written: no word of
// theirs lacks its accent. The words are the ones that once shipped bare.
#include "shell_fixture.h"

#include <QRegularExpression>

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

} // namespace
} // namespace gasecu::test
