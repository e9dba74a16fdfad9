// Settings writes that cannot be kept whole: refused before the file is
// touched, and the fitter told which setting and why.
#include "platform/ini_profile.h"
#include "shell/settings.h"
#include "shell_fixture.h"

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

class Impostazioni : public CartellaProgrammaTest {};

TEST_F(Impostazioni, UnValoreCheUnImpostazioneNonTieneInteroERifiutatoEDetto)
{
    fs::copy_file(cartellaDatiSorgente() / "ENGLISH.LFG", cartella / "ENGLISH.LFG");
    LinguaCorrente = "ENGLISH";
    QStringList messaggi;
    ImpostoMessaggioSenzaFinestra([&](const QString& testo, int, const QString&, int) {
        messaggi << testo;
        return EsitoOK;
    });
    const fs::path file = cartella / "SET.INI";
    ASSERT_TRUE(ScrivoImpostazione(file, "MEMORIZZAZIONE", "FileMemor", "/a/b.txt"));
    const QByteArray prima = leggo("SET.INI");
    const QString lungo = "/" + QString(265, 'f');
    EXPECT_FALSE(ScrivoImpostazioni(file, {{"SERIALE", "BAUDRATE", "9600"}, {"MEMORIZZAZIONE", "FileMemor", lungo}}));
    ImpostoMessaggioSenzaFinestra({});
    EXPECT_EQ(leggo("SET.INI"), prima);
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_EQ(messaggi[0], LeggoTestoLingua("SEGNALAZIONI", "ERRORE_VALORE_TROPPO_LUNGO").arg("FileMemor", "266", "254"));
    EXPECT_TRUE(messaggi[0].contains("FileMemor") && messaggi[0].contains("266")) << messaggi[0].toStdString();
    EXPECT_EQ(LeggoProfilo(file, "MEMORIZZAZIONE", "FileMemor", ""), "/a/b.txt");
}

// Each family's port as the NXQ file gives it, when it is a port number
// (0 to 255); anything else gives the family its default port.
TEST_F(Impostazioni, UnaPortaNXQFuoriDaZeroA255PrendeIlValorePredefinito)
{
    const struct {
        const char* testo;
        int porta;
    } casi[] = {{"0", 0}, {"7", 7}, {" 12 ", 12}, {"255", 255}, {"256", 1}, {"-1", 1}, {"1000", 1}, {"x", 1}, {"", 1}};
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string("\"") + c.testo + "\"");
        ASSERT_TRUE(ScrivoImpostazione(FileNXQ(), "NXQ", "F&G_TAP", c.testo));
        LeggoParametriNXQ();
        EXPECT_EQ(ParametriNXQ.Voci[3].Nome, "F&G_TAP");
        EXPECT_EQ(ParametriNXQ.Voci[3].PortaCom, c.porta);
    }
}

} // namespace
} // namespace gasecu::test
