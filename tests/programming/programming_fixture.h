#pragma once
// The whole program against a simulated QKS ECU with its flash, the map reads
// answering from the flash, on the shipped sample maps and software.
#include "tests/app/program_fixture.h"
#include "link/core/prova.h"

#include "mapfiles/map_image.h"
#include "mapfiles/map_tree.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "reprogram/download_files.h"
#include "shell/conversions.h"
#include "shell/language.h"
#include "shell/program.h"
#include "sim/ecu_memory.h"
#include "sim/sim_flash.h"
#include "sim/sim_flash_read.h"

#include <algorithm>

namespace gasecu::test {

using Flash = std::map<std::uint32_t, std::uint8_t>;

inline QStringList RigheDi(const std::filesystem::path& f)
{
    const auto r = LeggoRighe(f);
    return r ? *r : QStringList();
}

inline Flash FlashDi(const std::filesystem::path& f)
{
    std::vector<std::string> l;
    for (const QString& r : RigheDi(f))
        l.push_back(r.toStdString());
    return sim::FlashFromSRecords(l);
}

// A text of SEGNALAZIONI as the pages show it: "Fxx" replaced, upper case unless asked.
inline QString Avviso(const char* chiave, bool maiuscolo = true)
{
    const QString t = SostituiscoSegnaposto(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(chiave)),
                                            QStringLiteral("Fxx"), QStringLiteral(".FFG"));
    return maiuscolo ? t.toUpper() : t;
}

// A download file refused: its name and the reason (with the line, when given).
inline QString Rifiuto(const QString& file, const char* chiave, int riga = 0)
{
    QString motivo = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(chiave));
    if (riga > 0)
        motivo = motivo.arg(riga);
    return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("FILE_SCARICO_RIFIUTATO")).arg(file, motivo);
}

class ProgrammaConFlash : public Programma {
protected:
    // The program started, the link up from the home menu's programming function.
    void collego(const char* tipo = "QKS")
    {
        conteggi.clear();
        avvio(modello(tipo));
        if (HasFatalFailure())
            return;
        memoria.installo(*ecu);
        flash = sim::InstallFlash(*ecu, tipo);
        sim::InstallFlashMapRead(*ecu, flash, memoria);
        QTest::keyClick(home, Qt::Key_F1);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    void segno() { inizio = ecu->requests.size(); }
    // The requests since segno() that start with prefisso. A wait asks at every
    // event of a programming's thousands of frames, so each count goes on from
    // where the last one of the same prefix stopped (until the next ECU).
    int richieste(const Bytes& prefisso) const
    {
        Conteggio& c = conteggi[prefisso];
        if (c.da != inizio || c.fino > ecu->requests.size())
            c = {inizio, inizio, 0};
        for (; c.fino < ecu->requests.size(); ++c.fino) {
            const Bytes& b = ecu->requests[c.fino];
            c.n += b.size() >= prefisso.size() && std::equal(prefisso.begin(), prefisso.end(), b.begin());
        }
        return c.n;
    }
    std::filesystem::path dati(const QString& rel) const
    {
        return resolveNoCase(CartellaProgramma, ComponentiPercorso(rel));
    }
    // The download file of the last map programmed, in the program's work folder.
    static std::filesystem::path fileScarico() { return workFolderOf(CartellaProgramma) / "FILEULP.ULP"; }
    // Values a progress bar took: forward only up to its end, then back to rest.
    static void barraMossa(const std::vector<int>& valori, int fine)
    {
        ASSERT_GE(valori.size(), 3u);
        const auto massimo = std::max_element(valori.begin(), valori.end());
        EXPECT_EQ(*massimo, fine);
        EXPECT_TRUE(std::is_sorted(valori.begin(), massimo + 1)) << "the bar only moves forward";
        EXPECT_GT(std::count_if(valori.begin(), massimo, [fine](int v) { return v > 0 && v < fine; }), 2);
    }

    sim::MemoriaEcu memoria;
    std::shared_ptr<sim::FlashState> flash;
    std::size_t inizio = 0;

private:
    struct Conteggio {
        std::size_t da = 0, fino = 0; // the requests counted so far
        int n = 0;
    };
    mutable std::map<Bytes, Conteggio> conteggi;
};

} // namespace gasecu::test
