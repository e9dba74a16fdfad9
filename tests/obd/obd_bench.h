#pragma once
// The OBD relay's test benches: a program folder with the English texts and
// an EOBD database, and the program's link against a simulated gas ECU with a
// simulated car behind it, in virtual time.
#include "../link_services/link_bench.h"
#include "link/core/prova.h"

#include "obd/channels.h"
#include "obd/live_panel.h"
#include "obd/obd_state.h"
#include "obd/pid_table.h"
#include "obd/ports.h"
#include "obd/replies.h"
#include "shell/language.h"
#include "sim/sim_obd.h"

#include <QFile>
#include <QSqlQuery>

namespace gasecu::test {

struct RigaEOBD {
    int pid;
    bool gestito;
    bool reqDefault;
};

// Writes the EOBD database of a folder with these rows.
inline void ScrivoEOBD(const std::filesystem::path& cartella, const std::vector<RigaEOBD>& righe)
{
    QString errore;
    auto db = AproDatabaseEOBD(cartella, QStringLiteral("EOBD.MDB"), &errore);
    ASSERT_TRUE(db.has_value()) << errore.toStdString();
    ASSERT_TRUE(db->exec(QStringLiteral("BEGIN")));
    for (const auto& r : righe)
        ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO SERVICE01 (PID, PID_Hex, Descrizione, Gestito, VerSWMinima, ReqDefault) "
                                            "VALUES (?, ?, ?, ?, 0, ?)"),
                             {r.pid, QString::number(r.pid, 16), QStringLiteral("pid"), r.gestito ? -1 : 0, r.reqDefault ? -1 : 0},
                             &errore))
            << errore.toStdString();
    ASSERT_TRUE(db->exec(QStringLiteral("COMMIT")));
}

// Every PID 1..0x5A handled; these also in the default list.
inline std::vector<RigaEOBD> TuttiGestiti(std::initializer_list<int> predefiniti = {})
{
    std::vector<RigaEOBD> r;
    for (int p = 1; p <= PIDMassimo; ++p)
        r.push_back({p, true, std::find(predefiniti.begin(), predefiniti.end(), p) != predefiniti.end()});
    return r;
}

// The shipped English texts in the program folder.
inline void CopioLingua(const std::filesystem::path& cartella)
{
    const char* d = std::getenv("GASECU_DATA_DIR");
    const QString sorgente = QString::fromLocal8Bit(d ? d : "data") + QStringLiteral("/ENGLISH.LFG");
    QFile::copy(sorgente, QString::fromStdString((cartella / "ENGLISH.LFG").string()));
    LinguaCorrente = QStringLiteral("ENGLISH");
}

// A program folder with the texts and an all-handled EOBD database, the
// relay's state reset and its table loaded.
struct CartellaOBD {
    QTemporaryDir dir;
    std::filesystem::path cartella{dir.path().toStdString()};
    explicit CartellaOBD(std::vector<RigaEOBD> righe = TuttiGestiti())
    {
        CartellaProgramma = cartella;
        CopioLingua(cartella);
        AzzeroStatoOBD();
        ScrivoEOBD(cartella, righe);
        EXPECT_TRUE(InizializzoTabellaPID(cartella, QStringLiteral("EOBD.MDB")));
    }
};

// A 61 DC reply with these PIDs' bits set.
inline Bytes RispostaDC(std::initializer_list<int> pid, std::uint8_t trovato = 3, std::uint8_t valida = 0xFF)
{
    Bytes r{0x61, 0xDC, 16, trovato, valida};
    r.resize(17, 0);
    for (int p : pid)
        r[std::size_t(5 + (p - 1) / 8)] |= std::uint8_t(0x80 >> ((p - 1) % 8));
    return r;
}

// Records what the replies show on the live page.
struct VistaLiveRegistrata : VistaOBDLive {
    QStringList chiamate;
    bool alfa = false;
    VistaLiveRegistrata() { VisteOBD.live = this; }
    ~VistaLiveRegistrata() override { VisteOBD.live = nullptr; }
    void abilito() override { chiamate << QStringLiteral("abilito"); }
    void mostroComunicazione(const QString& a, const QString& b) override { chiamate << QStringLiteral("comunicazione %1|%2").arg(a, b); }
    void mostroComunicazioneTrovata(const QString& b) override { chiamate << QStringLiteral("trovata %1").arg(b); }
    void abilitoPannello(bool on) override { chiamate << QStringLiteral("pannello %1").arg(on); }
    void configuroMenuVisualizzabili() override { chiamate << QStringLiteral("menu"); }
    void configuroMenuGraficabili(bool c, bool s) override { chiamate << QStringLiteral("grafici %1 %2").arg(c).arg(s); }
    void disegnoPannello() override { chiamate << QStringLiteral("disegno"); }
    void visualizzoValori() override { chiamate << QStringLiteral("valori"); }
    bool alpha() const override { return alfa; }
    bool ha(const QString& c) const { return chiamate.contains(c); }
};

// The link up against a simulated gas ECU with a car behind it.
struct BancoOBD : BancoCollegamento {
    sim::AutoOBD car;
    explicit BancoOBD(std::vector<RigaEOBD> righe = TuttiGestiti()) : BancoCollegamento("QKS")
    {
        car.installo(*ecu);
        CopioLingua(CartellaProgramma);
        AzzeroStatoOBD();
        ScrivoEOBD(CartellaProgramma, righe);
        EXPECT_TRUE(InizializzoTabellaPID(CartellaProgramma, QStringLiteral("EOBD.MDB")));
        avvio();
        EXPECT_TRUE(connesso());
        ImpostoPausaMessaggi(0.02f);
        RegistroGestoriOBD();
        line.clearRecords();
    }
    ~BancoOBD() { DistruggoTimerRichiestaOBD(); }
    // The page's read list, sent from entry 0 by the next tick.
    void avvioLettura()
    {
        prova::ListaLettura().Indice = 0;
        prova::Stato().PossoInviare = true;
    }
    bool finoA(const std::function<bool()>& f, double ms = 10000) { return loop.runUntil(f, ms); }
    std::vector<Bytes> scrittureDE() const
    {
        std::vector<Bytes> r;
        for (const auto& s : car.scritture)
            if (s[1] == 0xDE)
                r.push_back(s);
        return r;
    }
};

inline Bytes ScritturaDE(std::initializer_list<int> pid)
{
    Bytes m{0x3B, 0xDE, std::uint8_t(pid.size())};
    for (int p : pid)
        m.push_back(std::uint8_t(p));
    m.resize(19, 0);
    return m;
}

} // namespace gasecu::test
