// Settings writes that cannot be kept whole: refused before the file is
// touched, and the fitter told which setting and why.
#include "platform/ini_profile.h"
#include "shell/settings.h"
#include "shell_fixture.h"
#include "../platform/temp_folder.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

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

// A settings file that is no file is told as one that cannot be read, with
// why; a file that is there but cannot be written as one that cannot be
// written. Nothing is put in place of the entry.
TEST_F(Impostazioni, UnFileCheNonSiPuoLeggereEDettoComeTale)
{
    fs::copy_file(cartellaDatiSorgente() / "ENGLISH.LFG", cartella / "ENGLISH.LFG");
    LinguaCorrente = "ENGLISH";
    struct Caso {
        const char* nome;
        std::function<void(const fs::path&)> creo;
        const char* perche; // null: cannot be written
        fs::file_type tipo;
    };
    const Caso casi[] = {
        {"folder", [](const fs::path& f) { fs::create_directories(f); }, "INI_CARTELLA", fs::file_type::directory},
        {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "INI_SPECIALE", fs::file_type::fifo},
        {"link to itself", [](const fs::path& f) { fs::create_symlink(f.filename(), f); }, "INI_COLLEGAMENTO",
         fs::file_type::symlink},
        {"file in a folder that takes nothing",
         [](const fs::path& f) {
             fs::create_directories(f.parent_path());
             TempFolder::put(f, "[SERIALE]\r\nBAUDRATE=9600\r\n");
             fs::permissions(f.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
         },
         nullptr, fs::file_type::regular},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const fs::path file = cartella / c.nome / "SET.INI";
        if (!c.perche && ::geteuid() == 0)
            continue; // root writes in a read-only folder anyway
        fs::create_directories(file.parent_path());
        c.creo(file);
        QStringList messaggi;
        ImpostoMessaggioSenzaFinestra([&](const QString& testo, int, const QString&, int) {
            messaggi << testo;
            return EsitoOK;
        });
        EXPECT_FALSE(ScrivoImpostazione(file, "SERIALE", "BAUDRATE", "19200"));
        ImpostoMessaggioSenzaFinestra({});
        ASSERT_EQ(messaggi.size(), 1);
        const QString atteso = c.perche ? LeggoTestoLingua("SEGNALAZIONI", "ERRORE_LETTURA_INI")
                                              .arg(LeggoTestoLingua("SEGNALAZIONI", c.perche))
                                        : LeggoTestoLingua("SEGNALAZIONI", "ERRORE_SCRITTURA_INI");
        ASSERT_FALSE(atteso.isEmpty());
        EXPECT_EQ(messaggi[0], atteso + "\n" + QString::fromStdString(file.string()));
        EXPECT_EQ(fs::symlink_status(file).type(), c.tipo);
        fs::permissions(file.parent_path(), fs::perms::owner_all);
    }
}

// A write made while the box of a failed one still waits (the page's timers
// go on under it) does not put the same box over it; once answered, the next
// failure is told again.
TEST_F(Impostazioni, UnaScritturaFallitaMentreIlSuoAvvisoAttendeNonNeApreUnAltro)
{
    fs::copy_file(cartellaDatiSorgente() / "ENGLISH.LFG", cartella / "ENGLISH.LFG");
    LinguaCorrente = "ENGLISH";
    const fs::path file = cartella / "SET.INI";
    fs::create_directories(file); // a folder where the file should be
    QStringList messaggi;
    int annidati = 0;
    ImpostoMessaggioSenzaFinestra([&](const QString& testo, int, const QString&, int) {
        messaggi << testo;
        if (annidati++ == 0) {
            EXPECT_FALSE(ScrivoImpostazione(file, "GRAFICI", "NGrafici", "2"));
        }
        return EsitoOK;
    });
    EXPECT_FALSE(ScrivoImpostazione(file, "GRAFICI", "NGrafici", "1"));
    EXPECT_EQ(messaggi.size(), 1) << "one box for the two writes";
    EXPECT_FALSE(ScrivoImpostazione(file, "GRAFICI", "NGrafici", "3"));
    ImpostoMessaggioSenzaFinestra({});
    EXPECT_EQ(messaggi.size(), 2) << "a later failure is told";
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
