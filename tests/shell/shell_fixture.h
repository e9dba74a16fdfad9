/*
 * Runs each test in a temporary program folder, with the shell's process-wide state reset in SetUp
 * and cleared again in TearDown. Tests derive from the fixture and pass scrivo, leggo and esiste
 * paths relative to that folder. The message box answer is process-wide too, but the fixture does
 * not remove it: a test that installs one takes it away before the locals its function captured go
 * out of scope.
 */
#pragma once
// A throw-away program folder with the shell's globals reset around each test.
#include "platform/port.h"
#include "shell/editions.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/program.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace gasecu::test {

// The start-up message box stands in for the screen: what it is shown, what
// the fitter answers. An empty function takes it away.
using RispostaMessaggio = std::function<int(const QString& testo, int stile, const QString& titolo, int tasto)>;
inline void ImpostoMessaggioSenzaFinestra(RispostaMessaggio risposta)
{
    struct Presentatore : PresentatoreMessaggio {
        RispostaMessaggio f;
        int mostro(const QString& testo, int stile, const QString& titolo, int tasto) override
        {
            return f ? f(testo, stile, titolo, tasto) : EsitoNessuno;
        }
    };
    // Static because its address is handed to the port and must stay valid after this function
    // returns; a later call replaces the function inside the same object.
    static Presentatore p;
    p.f = std::move(risposta);
    Porta<PresentatoreMessaggio>::installo(p.f ? &p : nullptr);
}

inline std::filesystem::path cartellaDatiSorgente()
{
    // Unset and empty both fall back to "data", relative to the working directory.
    const QByteArray d = qgetenv("GASECU_DATA_DIR");
    return std::filesystem::path(d.isEmpty() ? std::string("data") : d.toStdString());
}

class CartellaProgrammaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body.
        ASSERT_TRUE(dir_.isValid());
        cartella = std::filesystem::path(dir_.path().toStdString());
        CartellaProgramma = cartella;
        LeggoEdizione(QString()); // no edition flag
        LinguaCorrente.clear();
        CodicePagina = 0;
        AzzeroProceduraGuidata();
    }
    void TearDown() override
    {
        RegistroPagine::istanza().azzero();
        CartellaProgramma.clear();
        LinguaCorrente.clear();
        FileLinguaRiserva = {};
        CartellaLingueSpedite.clear();
    }
    void scrivo(const std::filesystem::path& nome, const QByteArray& testo)
    {
        const auto p = cartella / nome;
        std::filesystem::create_directories(p.parent_path());
        QFile f(QString::fromStdString(p.string()));
        // On failure this leaves only scrivo; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }
    QByteArray leggo(const std::filesystem::path& nome)
    {
        QFile f(QString::fromStdString((cartella / nome).string()));
        // A file that cannot be opened reads the same as an empty one; use esiste to tell a
        // missing file apart.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }
    bool esiste(const std::filesystem::path& nome) { return std::filesystem::exists(cartella / nome); }

    // Deletes the folder when the fixture is destroyed, after TearDown.
    QTemporaryDir dir_;
    std::filesystem::path cartella;
};

} // namespace gasecu::test
