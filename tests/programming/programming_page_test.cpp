// The ECU programming page in the whole program, opened from the home menu,
// against the simulated ECU with its flash, on the shipped sample maps.
#include "tests/programming/programming_fixture.h"
#include "tests/support/pendings.h"
#include "tests/support/message_answers.h"
#include "tests/support/destructive_controls.h"
#include "tests/support/fitter_waiting.h"

#include "link/core/prova.h"
#include "link/status.h"
#include "mapfiles/srecord.h"
#include "pages/programming/programming_choice.h"
#include "pages/programming/programming_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <random>

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

const QString CartellaCampione = QStringLiteral("VTR_MAPS\\LPG\\SAMPLE_BRAND\\SAMPLE_MODEL\\41260001");
const QString CartellaUtente = QStringLiteral("USER_MAPS\\LPG\\SAMPLE_BRAND\\SAMPLE_MODEL\\41260001");

// The sample map with other origin words and another id in its record at
// 0xE0000, the record's checksum right.
QStringList ConRecord(const QStringList& campione, const QString& origine, const QString& id)
{
    QStringList l = campione;
    QString r = l[1];
    r.replace(10, 8, origine);
    QString h;
    for (QChar c : id)
        h += QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    r.replace(18, 22, h);
    l[1] = r.left(r.size() - 2) + CalcoloChecksumS19(r.mid(2, r.size() - 4));
    return l;
}

bool ScrivoRighe(const fs::path& f, const QStringList& righe)
{
    fs::create_directories(f.parent_path());
    return writeFileWhole(f, righe.isEmpty() ? QByteArray() : righe.join("\r\n").toLatin1() + "\r\n");
}

class PaginaProgrammazione : public ProgrammaConFlash {
protected:
    void apro(const char* tipo = "QKS", const std::function<void()>& primaDellaPagina = {})
    {
        collego(tipo);
        if (HasFatalFailure())
            return;
        if (primaDellaPagina)
            primaDellaPagina();
        // a user map saved from an ECU: origin word 0, the ECU's software id
        const QStringList campione = RigheDi(dati(CartellaCampione + "\\SAMPLE_QKS.FFG"));
        ASSERT_TRUE(ScrivoRighe(dati(CartellaUtente) / "SAMPLE_USER.FFG", ConRecord(campione, "00010000", "QKS01012001")));
        // the programming function's first option opens the page
        QTest::keyClick(home, Qt::Key_F1, Qt::ShiftModifier);
        pagina = qobject_cast<TaraturaA*>(RegistroPagine::istanza().pagina(Pagina::TaraturaA));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the programming page";
        QObject::connect(pagina->BarraPercentuale, &QProgressBar::valueChanged,
                         [this](int v) { valori.push_back(v); });
    }

    int nodo(const QString& percorso) const
    {
        const auto& n = pagina->albero().Nodi;
        for (std::size_t i = 0; i < n.size(); ++i)
            if (n[i].percorsoCompleto().compare(percorso, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    QTreeWidgetItem* elemento(int indice) const
    {
        for (QTreeWidgetItemIterator it(pagina->LMappe); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == indice)
                return *it;
        return nullptr;
    }
    // The user picks the folder in the tree and double clicks the map.
    void scelgo(const QString& cartella, const QString& file)
    {
        QTreeWidgetItem* e = elemento(nodo(cartella));
        ASSERT_NE(e, nullptr) << cartella.toStdString();
        pagina->LMappe->setCurrentItem(e);
        QTest::keyClick(pagina->LMappe, Qt::Key_Return);
        EXPECT_EQ(pagina->percorsoMappe(), cartella);
        const auto trovati = pagina->ListaBLN->findItems(file, Qt::MatchFixedString);
        ASSERT_EQ(trovati.size(), 1) << file.toStdString();
        pagina->ListaBLN->setCurrentItem(trovati.front());
        QTest::keyClick(pagina->ListaBLN, Qt::Key_Return);
        EXPECT_EQ(pagina->NomeBLN->text(), file);
    }
    void programmo()
    {
        segno();
        pagina->Programma->click();
    }
    // The process asked since the last mark has run to its end.
    bool completato(QLabel* etichetta)
    {
        const bool partito =
            loop.runUntil([&] { return richieste({0x3B, 0xB7}) + richieste({0x27, 0x01}) > 0; }, 2000);
        return partito
            && loop.runUntil([&] { return fermo() && etichetta->text() == Avviso("SEGNALAZIONE_70", false); }, 900000);
    }
    void barraMossa()
    {
        ProgrammaConFlash::barraMossa(valori, 100);
        EXPECT_FALSE(pagina->BarraPercentuale->isVisible());
    }

    TaraturaA* pagina = nullptr;
    std::vector<int> valori;
};

TEST_F(PaginaProgrammazione, IlMenuApreLaPaginaConLAlberoDelleMappe)
{
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SeqFasato)) << "the page takes the home page's place";
    EXPECT_EQ(CodicePagina, CodicePaginaTaraturaA);
    EXPECT_EQ(pagina->windowTitle(), LeggoTestoLingua("TaraturaA", "CAPTION"));
    for (const char* c : {"SOFTWARE", "CARICATORE", "VTR_MAPS/CNG", "VTR_MAPS/LPG", "USER_MAPS/LPG", "USER_MAPS/CNG"})
        EXPECT_TRUE(fs::is_directory(dati(QString::fromLatin1(c)))) << c;
    // both roots, the sample brand with its logo
    EXPECT_GE(nodo("VTR_MAPS"), 0);
    EXPECT_GE(nodo("USER_MAPS"), 0);
    const int marca = nodo("VTR_MAPS\\LPG\\SAMPLE_BRAND");
    ASSERT_GE(marca, 0);
    EXPECT_FALSE(elemento(marca)->icon(0).isNull());
    // the ECU's status block is polled while the page is idle
    segno();
    loop.advance(3000);
    EXPECT_GT(richieste({0x21, 0xA7}), 2);

    // a folder with sub-folders chooses no map folder
    pagina->clickNodo(marca);
    EXPECT_TRUE(pagina->percorsoMappe().isEmpty());
    scelgo(CartellaCampione, "SAMPLE_QKS.FFG");
    EXPECT_TRUE(pagina->P_Software->isChecked());
    EXPECT_EQ(pagina->NomeBLNSw->text(), "QKS01012001.HEX") << "the product list's standard software is proposed";
    EXPECT_EQ(pagina->ElencoSw->count(), 2);
    EXPECT_EQ(pagina->Versione[0]->text(), "QKS01 ");
    EXPECT_EQ(pagina->Versione[1]->text(), "012 ");
    EXPECT_EQ(pagina->Versione[2]->text(), "001");
    EXPECT_FALSE(pagina->ProgCentralina->isChecked()) << "choosing a map never ticks the software";

    // Escape leaves through the timer
    QTest::keyClick(pagina, Qt::Key_Escape);
    ASSERT_TRUE(loop.runUntil([] { return RegistroPagine::istanza().caricata(Pagina::SeqFasato); }, 2000));
    EXPECT_EQ(CodicePagina, 0);
}

TEST_F(PaginaProgrammazione, UnaMappaDelLAlberoScrittaNellaFlash)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(CartellaCampione, "SAMPLE_QKS.FFG");
    programmo();
    ASSERT_TRUE(completato(pagina->Segnalazione1));
    EXPECT_EQ(flash->security.resets, 1);
    EXPECT_EQ(flash->erases.front(), (std::pair<std::uint32_t, std::uint32_t>{0xE0000, 0xE3FF0}));
    // the flash holds the map, the software id in its record at 0xE0000 the ECU's own
    const Flash scritta = flash->flash;
    EXPECT_TRUE(scritta == FlashDi(fileScarico()));
    EXPECT_FALSE(std::filesystem::exists(dati("SOFTWARE/FILEULP.ULP"))) << "the download file is the work folder's";
    Flash mappa = FlashDi(dati(CartellaCampione + "\\SAMPLE_QKS.FFG"));
    ASSERT_EQ(mappa.size(), 8000u);
    const QByteArray id = IdentificazioneCentralina.CodiceSoftware.trimmed().toLatin1();
    for (int i = 0; i < 11; ++i)
        mappa[0xE0004 + std::uint32_t(i)] = std::uint8_t(id[i]);
    EXPECT_TRUE(scritta == mappa);
    barraMossa();
    EXPECT_TRUE(pagina->isEnabled());
    EXPECT_TRUE(pagina->BoxProg0->isEnabled());
    EXPECT_FALSE(MappeLette);
    // a map of the maps folder is not remembered as the last user map
    EXPECT_TRUE(UltimiPercorsi.SalvaOnline.isEmpty());
}

TEST_F(PaginaProgrammazione, MappaESoftwareSceltoDallElenco)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(CartellaUtente, "SAMPLE_USER.FFG");
    pagina->Avanzate->click();
    ASSERT_TRUE(pagina->ElencoSw->isVisible());
    pagina->ElencoSw->setCurrentRow(1);
    QTest::keyClick(pagina->ElencoSw, Qt::Key_Return);
    EXPECT_EQ(pagina->NomeBLNSw->text(), "QKS01013001.HEX");
    EXPECT_TRUE(pagina->ProgCentralina->isChecked());
    EXPECT_FALSE(pagina->ElencoSw->isVisible());
    EXPECT_EQ(pagina->Versione[1]->text(), "013 ");
    programmo();
    ASSERT_TRUE(completato(pagina->Segnalazione1));
    EXPECT_EQ(flash->erases.front(), (std::pair<std::uint32_t, std::uint32_t>{0xE0000, 0xFBFF0}));
    EXPECT_EQ(richieste({0x34}), 2) << "the software follows in a download of its own";
    EXPECT_EQ(flash->flash.at(0xF0000), 0x20);
    EXPECT_EQ(flash->flash.at(0xE0004), 'Q');
    barraMossa();
    // a user map is remembered, in memory and in the settings
    EXPECT_EQ(UltimiPercorsi.SalvaOnline, CartellaUtente);
    EXPECT_EQ(UltimiPercorsi.SalvaFileOnline, "SAMPLE_USER");
}

TEST_F(PaginaProgrammazione, MappeGuasteRifiutateSenzaInviareNulla)
{
    apro();
    if (HasFatalFailure())
        return;
    const QStringList campione = RigheDi(dati(CartellaCampione + "\\SAMPLE_QKS.FFG"));
    ASSERT_GT(campione.size(), 3);
    auto conRecord = [&](const QString& origine, const QString& id) { return ConRecord(campione, origine, id); };
    struct Caso {
        const char* nome;
        QString cartella;
        QStringList righe;
        QString messaggio;
    };
    QStringList guasta = campione;
    guasta[5].replace(20, 1, guasta[5][20] == QLatin1Char('7') ? "8" : "7"); // a data digit, its checksum not
    // the sample: S0, 250 S2 lines of 32 bytes from 0xE0000, S8
    ASSERT_EQ(campione.size(), 252);
    const QString fine = campione.back();
    auto con = [&](int i, const QString& r) {
        QStringList l = campione;
        l.insert(i, r);
        return l;
    };
    auto cambio = [&](int i, const QString& r) {
        QStringList l = campione;
        l[i] = r;
        return l;
    };
    // line 30 again, 16 bytes further on: whole by itself, over the next one's data
    QString sovrapposta = campione[30];
    sovrapposta.replace(4, 6, QStringLiteral("%1").arg(0xE0000 + 29 * 32 + 16, 6, 16, QLatin1Char('0')).toUpper());
    sovrapposta = sovrapposta.left(sovrapposta.size() - 2)
        + CalcoloChecksumS19(sovrapposta.mid(2, sovrapposta.size() - 4));
    const QString s4 = QStringLiteral("S4050000002") + QStringLiteral("A") + CalcoloChecksumS19("050000002A");
    const QString nome = QStringLiteral("CRAFTED.FFG");
    const Caso casi[] = {
        {"a map read from an ECU moved into the maps folder", CartellaCampione, conRecord("00010000", "QKS01011001"),
         Avviso("SEGNALAZIONE_52", false)},
        {"a map of the maps folder copied to the user maps", CartellaUtente, conRecord("00010002", "QKS01011001"),
         Avviso("SEGNALAZIONE_52", false)},
        {"another software family", CartellaCampione, conRecord("00010002", "QKN01011001"), Avviso("SEGNALAZIONE_58", false)},
        {"a newer software version than the ECU's", CartellaCampione, conRecord("00010002", "QKS01019001"),
         Avviso("SEGNALAZIONE_58", false)},
        // garbage in place of a map says so, not that the map is misplaced
        {"garbage", CartellaUtente, {QStringLiteral("\x7f\x03garbage"), QStringLiteral("%&/()=?")},
         Avviso("MAPPA_DANNEGGIATA", false).arg(QString::fromStdString((dati(CartellaUtente) / "CRAFTED.FFG").string()))},
        {"a bad checksum", CartellaCampione, guasta, Rifiuto(nome, "SCARICO_RIGA", 6)},
        {"cut at a line boundary", CartellaCampione, campione.mid(0, 61), Rifiuto(nome, "SCARICO_FINE")},
        {"cut, with its end record", CartellaCampione, campione.mid(0, 61) << fine, Rifiuto(nome, "SCARICO_INCOMPLETO")},
        {"one S2 record only", CartellaCampione, {campione[0], campione[1], fine}, Rifiuto(nome, "SCARICO_INCOMPLETO")},
        {"a junk line in place of an S2", CartellaCampione, cambio(30, "NOT A RECORD"), Rifiuto(nome, "SCARICO_RIGA", 31)},
        {"two overlapping records, each whole", CartellaCampione, con(31, sovrapposta),
         Rifiuto(nome, "SCARICO_SOVRAPPOSTO", 32)},
        {"a reserved S4 record", CartellaCampione, con(3, s4), Rifiuto(nome, "SCARICO_TIPO", 4)},
        {"an empty file", CartellaCampione, {}, Rifiuto(nome, "SCARICO_FILE_VUOTO")},
        {"a header and an end record only", CartellaCampione, {campione[0], fine}, Rifiuto(nome, "SCARICO_VUOTO")},
        {"an S2 record left out", CartellaCampione, [&] {
             QStringList l = campione;
             l.removeAt(100);
             return l;
         }(), Rifiuto(nome, "SCARICO_BUCO", 101)},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const fs::path f = dati(c.cartella) / "CRAFTED.FFG";
        ASSERT_TRUE(ScrivoRighe(f, c.righe));
        scelgo(c.cartella, "CRAFTED.FFG");
        programmo();
        loop.advance(1000);
        EXPECT_EQ(pagina->Segnalazione1->text(), c.messaggio);
        EXPECT_EQ(ecu->requests.size() - inizio, std::size_t(richieste({0x21})))
            << "only the status polling went out";
        EXPECT_EQ(richieste({0x31}) + richieste({0x34}) + richieste({0x36}), 0) << "no erase, download or transfer";
        EXPECT_TRUE(flash->erases.empty());
        EXPECT_EQ(pagina->azioneRichiesta(), TaraturaA::Nessuna);
        EXPECT_TRUE(pagina->isEnabled());
        fs::remove(f);
    }
    // no map chosen
    pagina->clickNodo(nodo(CartellaCampione));
    programmo();
    loop.advance(1000);
    EXPECT_EQ(pagina->Segnalazione1->text(), Avviso("SEGNALAZIONE_24", false));
    EXPECT_TRUE(flash->flash.empty());
}

TEST_F(PaginaProgrammazione, UnaProgrammazioneInterrottaRendeLaPagina)
{
    struct Caso {
        const char* nome;
        std::optional<Bytes> risposta; // nothing: the ECU falls silent
        const char* messaggio;
        int reset;
    };
    // past the erase, each says what the ECU now holds
    const Caso casi[] = {
        {"the ECU falls silent during the transfer", std::nullopt, "MEMORIA_MAPPA", 0},
        {"the ECU refuses a line in its present mode", Bytes{0x7F, 0x36, 0x80}, "MEMORIA_MAPPA", 0},
        {"the ECU refuses a line", Bytes{0x7F, 0x36, 0x72}, "MEMORIA_MAPPA", 1},
    };
    apro();
    if (HasFatalFailure())
        return;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        flash->overrides = {{{0x36}, 10, c.risposta}};
        flash->security.resets = 0;
        scelgo(CartellaCampione, "SAMPLE_QKS.FFG");
        programmo();
        ASSERT_TRUE(loop.runUntil([&] { return richieste({0x36}) >= 10; }, 300000));
        ASSERT_TRUE(loop.runUntil([&] { return fermo() && !Programmazione.inCorso() && pagina->isEnabled(); }, 60000))
            << "request code " << CodiceRichiesta << ", page enabled " << pagina->isEnabled();
        EXPECT_EQ(pagina->Segnalazione1->text(), Avviso(c.messaggio, false));
        EXPECT_FALSE(pagina->BarraPercentuale->isVisible());
        EXPECT_EQ(pagina->BarraPercentuale->value(), 0);
        EXPECT_EQ(flash->security.resets, c.reset);
        EXPECT_EQ(richieste({0x36}), 10) << "nothing more is sent";
        EXPECT_EQ(richieste({0x37}), 0);
        loop.advance(5000);
        EXPECT_EQ(richieste({0x27, 0x01}), 1) << "the programming does not start again by itself";
    }
    // the page programs again once the ECU answers
    flash->overrides.clear();
    scelgo(CartellaCampione, "SAMPLE_QKS.FFG");
    programmo();
    ASSERT_TRUE(completato(pagina->Segnalazione1));
    EXPECT_TRUE(flash->flash == FlashDi(fileScarico()));
}

// A process stopped at each of its points says what the ECU holds: nothing
// changed before the erase; past it, the memory now erased or incomplete, that
// the car must not run on gas and what mends it. What the page says is checked
// against the simulated flash.
TEST_F(PaginaProgrammazione, UnaProgrammazioneFermataDiceCosaLasciaNellaCentralina)
{
    enum class Cosa { Mappa, MappaESoftware, Caricatore };
    struct Caso {
        const char* nome;
        Cosa cosa;
        Bytes prefisso; // the request the ECU does not answer
        int volta;
        const char* messaggio;
        bool cancellata; // the flash erased by the stop
    };
    // the ECU is never programmed again between cases: those before any erase come first
    const Caso casi[] = {
        {"map, after the seed", Cosa::Mappa, {0x27, 0x02}, 1, "PROGRAMMAZIONE_FERMATA_INTATTA", false},
        {"loader, after the seed", Cosa::Caricatore, {0x27, 0x02}, 1, "PROGRAMMAZIONE_FERMATA_INTATTA", false},
        {"map, after the erase", Cosa::Mappa, {0x33, 0x02}, 1, "MEMORIA_MAPPA", true},
        {"map, in the middle of the transfer", Cosa::Mappa, {0x36}, 120, "MEMORIA_MAPPA", true},
        {"map, before the check", Cosa::Mappa, {0x33, 0x01}, 1, "MEMORIA_MAPPA", true},
        {"map and software, after the erase", Cosa::MappaESoftware, {0x34}, 1, "MEMORIA_MAPPA_SOFTWARE", true},
        {"map and software, in the software", Cosa::MappaESoftware, {0x36}, 260, "MEMORIA_MAPPA_SOFTWARE", true},
        {"loader, in the middle of the transfer", Cosa::Caricatore, {0x36}, 3, "MEMORIA_CARICATORE", true},
    };
    apro();
    if (HasFatalFailure())
        return;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        flash->overrides = {{c.prefisso, c.volta, std::nullopt}};
        flash->erases.clear();
        RisposteMessaggi si; // the loader update's question: Yes
        if (c.cosa == Cosa::Caricatore) {
            pagina->AggCaricatore->click();
            ASSERT_TRUE(pagina->ProgrammaC->isVisible());
            segno();
            si.rispondo(0);
            pagina->ProgrammaC->click();
        } else {
            scelgo(CartellaUtente, "SAMPLE_USER.FFG");
            if (c.cosa == Cosa::MappaESoftware) {
                pagina->Avanzate->click();
                pagina->ElencoSw->setCurrentRow(1);
                QTest::keyClick(pagina->ElencoSw, Qt::Key_Return);
                ASSERT_TRUE(pagina->ProgCentralina->isChecked());
            }
            programmo();
        }
        ASSERT_TRUE(loop.runUntil([&] { return richieste(c.prefisso) >= c.volta; }, 300000));
        ASSERT_TRUE(loop.runUntil([&] { return fermo() && !Programmazione.inCorso() && pagina->isEnabled(); }, 120000))
            << "request code " << CodiceRichiesta;
        EXPECT_EQ(pagina->Segnalazione1->text(), Avviso(c.messaggio, false));
        EXPECT_EQ(!flash->erases.empty(), c.cancellata);
        if (c.cancellata) {
            // the range erased holds less than the whole of what was sent, or holds it unchecked
            const auto [da, a] = flash->erases.front();
            const auto scritti = std::count_if(flash->flash.begin(), flash->flash.end(),
                                               [da = da, a = a](const auto& b) { return b.first >= da && b.first <= a; });
            std::size_t intero = c.cosa == Cosa::Caricatore ? 128u : FlashDi(fileScarico()).size();
            if (c.cosa == Cosa::MappaESoftware)
                for (const QString& r : RigheDi(dati("SOFTWARE/QKS01013001.HEX")).mid(1))
                    intero += r.left(2) == "00" ? std::size_t(r.mid(2, 2).toInt(nullptr, 16) - 4) : 0u; // type, count, 3-byte address, data, sum
            const bool controllo = c.prefisso == Bytes{0x33, 0x01};
            EXPECT_EQ(std::size_t(scritti) < intero, !controllo) << scritti << " of " << intero;
        } else {
            EXPECT_TRUE(flash->flash.empty()) << "nothing was erased or written";
        }
        loop.advance(5000);
        EXPECT_EQ(pagina->Segnalazione1->text(), Avviso(c.messaggio, false)) << "the text stays once the link is back";
        if (c.cosa == Cosa::Caricatore)
            pagina->AnnullaCar->click();
    }
    // programmed whole again, the page says so and no longer speaks of an erased ECU
    flash->overrides.clear();
    scelgo(CartellaUtente, "SAMPLE_USER.FFG");
    programmo();
    ASSERT_TRUE(completato(pagina->Segnalazione1));
    EXPECT_TRUE(Programmazione.memoriaLasciata().isEmpty());
}

// The ECU falls silent while a programming is on its way, before its erase or
// past it: the programming stops and the link-lost page opens. The ECU
// answers again: the box closes by itself, the keys are not on Program, and
// the Return meant for the box programs nothing; nothing of the stopped
// programming reaches the ECU on the new link.
TEST_F(PaginaProgrammazione, UnaProgrammazioneTagliataRestaFermaSulNuovoCollegamento)
{
    struct Caso {
        const char* nome;
        Bytes prefisso; // the request the ECU falls silent on
        int volta;
        const char* messaggio;
    };
    // the ECU is never programmed again between cases: the one before any erase comes first
    const Caso casi[] = {
        {"at the seed", {0x27, 0x01}, 1, "PROGRAMMAZIONE_FERMATA_INTATTA"},
        {"in the middle of the transfer", {0x36}, 10, "MEMORIA_MAPPA"},
    };
    apro();
    if (HasFatalFailure())
        return;
    QApplication::setActiveWindow(finestra.get());
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        scelgo(CartellaCampione, "SAMPLE_QKS.FFG");
        pagina->Programma->setFocus(Qt::TabFocusReason); // Tab to Program
        attendo(300);
        ASSERT_EQ(QApplication::focusWidget(), pagina->Programma);
        silenzioDa(c.prefisso, c.volta);
        QTest::keyClick(pagina->Programma, Qt::Key_Space);
        ASSERT_TRUE(finoA([] { return RegistroPagine::istanza().caricata(Pagina::OutAgganci); }, 300000))
            << "the link-lost page opens";
        EXPECT_EQ(pagina->Segnalazione1->text(), Avviso(c.messaggio, false));
        const std::size_t fermata = ecu->requests.size();
        ASSERT_TRUE(lasciatoAndare(60000)) << "the link is back and the box closes by itself";
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        EXPECT_NE(f, pagina->Programma) << "the keys are back on Program";
        EXPECT_NE(f, pagina) << "the bare page holds the keys";
        QTest::keyClick(f, Qt::Key_Return); // meant for the box that has gone
        attendo(15000);
        EXPECT_EQ(richiesteDi(fermata, {0x27, 0x31, 0x33, 0x34, 0x36, 0x37, 0x11}), "")
            << "requests of the stopped programming";
        EXPECT_EQ(pagina->Segnalazione1->text(), Avviso(c.messaggio, false)) << "the text stays once the link is back";
    }
}

// At its end the programming resets the ECU and waits for it to come back: a
// restart that takes some attempts is no lost link. "Programming completed."
// leaves the keys on Exit, and a second Return does not program again.
TEST_F(PaginaProgrammazione, AllaFineIlRiavvioDellaCentralinaNonEUnCollegamentoPerso)
{
    struct Caso {
        const char* nome;
        int tentativi; // attempts the ECU leaves unanswered after its reset
    };
    const Caso casi[] = {
        {"the ECU back at once", 0},
        {"the ECU back after some attempts", 8},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apro();
        if (HasFatalFailure())
            return;
        QApplication::setActiveWindow(finestra.get());
        scelgo(CartellaCampione, "SAMPLE_QKS.FFG");
        // the window active first: coming back to it never puts the keys on Program
        attendo(300);
        pagina->Programma->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), pagina->Programma);
        MutaDopoIlReset(*ecu, c.tentativi > 0);
        bool aperta = false, resaNelRiavvio = false;
        auto persa = [&] {
            // the page given back while it still says the ECU restarts
            resaNelRiavvio = resaNelRiavvio
                || (pagina->isEnabled() && pagina->Segnalazione1->text() == Avviso("SEGNALAZIONE_76", false));
            return aperta = aperta || RegistroPagine::istanza().caricata(Pagina::OutAgganci);
        };
        segno();
        QTest::keyClick(pagina->Programma, Qt::Key_Space);
        ASSERT_TRUE(finoA([&] { return persa(), richieste({0x11, 0x01}) == 1; }, 900000));
        if (c.tentativi > 0) {
            ASSERT_TRUE(finoA([&] { return persa(), Tentativi() >= c.tentativi; }, 120000));
            ecu->setMute(false);
        }
        ASSERT_TRUE(
            finoA([&] { return persa(), fermo() && pagina->Segnalazione1->text() == Avviso("SEGNALAZIONE_70", false); },
                  120000))
            << pagina->Segnalazione1->text().toStdString();
        EXPECT_FALSE(aperta) << "the link-lost page opened for the restart the programming asked for";
        EXPECT_FALSE(resaNelRiavvio) << "the page was given back before the ECU's restart was over";
        attendo(300);
        EXPECT_EQ(QApplication::focusWidget(), pagina->Esci) << "the keys go to Exit";
        segno();
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        QTest::keyClick(f, Qt::Key_Return);
        attendo(5000);
        EXPECT_EQ(richieste({0x27, 0x01}) + richieste({0x31}) + richieste({0x36}), 0) << "programmed again";
        EXPECT_EQ(flash->security.resets, 1);
        TearDown();
        esito = {};
    }
}

// The ECU refuses the erase, answering it 71 02 01 or 7F 31 xx: the page
// says so at the answer, as the erase page does, not that it is erasing, and
// the status line names the step and the ECU's answer at once. Where
// a wait follows (the step's time-out after 71 02 01, the reset after a
// refusal) the page stays greyed, saying the ECU refused and is unchanged,
// until it says how the programming ended; the status line says the same
// once the link is back. Nothing is erased, nothing more of it is sent.
TEST_F(PaginaProgrammazione, UnaCancellazioneRifiutataLoDiceAllaRisposta)
{
    struct Caso {
        const char* nome;
        Bytes risposta;       // the ECU's answer to the erase
        const char* subito;   // the page's words at the answer
        const char* fine;     // ... once the programming has ended
        const char* parole;   // the ECU's answer on the status line: its code, or the bytes of its reply
    };
    const Caso casi[] = {
        {"started, not carried out", {0x71, 0x02, 0x01}, "CANCELLAZIONE_RIFIUTATA_ATTESA", "CANCELLAZIONE_RIFIUTATA_INTATTA", "71 02 01"},
        {"conditions not correct, the ECU reset", {0x7F, 0x31, 0x22}, "CANCELLAZIONE_RIFIUTATA_ATTESA",
         "CANCELLAZIONE_RIFIUTATA_INTATTA", "22"},
        {"not in this mode, no reset", {0x7F, 0x31, 0x80}, "CANCELLAZIONE_RIFIUTATA_INTATTA", "CANCELLAZIONE_RIFIUTATA_INTATTA", "80"},
    };
    apro();
    if (HasFatalFailure())
        return;
    using Campo = FinestraPrincipale::Campo;
    const QString muta = LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_7");
    const QString collegato = LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_6");
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString parole = std::string_view(c.parole).size() > 2
            ? Avviso("CANCELLAZIONE_NON_ESEGUITA", false).arg(c.parole)
            : LeggoTestoLingua("ERRORI", c.parole) + " (cod. " + c.parole + "H )";
        const QString rifiuto = Avviso("RIFIUTO_CANCELLAZIONE", false).arg(parole);
        ASSERT_TRUE(rifiuto.contains(parole)) << rifiuto.toStdString();
        flash->overrides = {{{0x31, 0x02}, 1, c.risposta}};
        scelgo(CartellaUtente, "SAMPLE_USER.FFG");
        programmo();
        ASSERT_TRUE(loop.runUntil([&] { return richieste({0x31, 0x02}) == 1; }, 300000));
        const std::size_t refusal = ecu->requests.size();
        // told at once: the answer is in well within a second
        attendo(1000);
        EXPECT_EQ(pagina->Segnalazione1->text(), Avviso(c.subito, false));
        EXPECT_TRUE(TestoStato(Campo::Segnalazione).endsWith(rifiuto)) << TestoStato(Campo::Segnalazione).toStdString();
        const bool attesa = std::string_view(c.subito) != c.fine;
        if (attesa)
            EXPECT_FALSE(pagina->isEnabled()) << "the page is live while the programming still waits";
        // Until the page says how it ended it stays greyed: Space on Program,
        // or a click, every 0.3 s of the wait is refused and never carried out.
        bool muto = false, vivaNellAttesa = false;
        QString altre;
        int passi = 0;
        ASSERT_TRUE(finoA(
            [&] {
                muto = muto || TestoStato(Campo::Segnalazione).contains(muta);
                if (pagina->Segnalazione1->text() == Avviso(c.fine, false) && !Programmazione.inCorso())
                    return fermo() && pagina->isEnabled();
                if (pagina->Segnalazione1->text() != Avviso(c.subito, false))
                    altre = pagina->Segnalazione1->text();
                vivaNellAttesa = vivaNellAttesa || pagina->isEnabled();
                if (++passi % 15 == 0) {
                    if (passi % 30 == 0)
                        QTest::mouseClick(pagina->Programma, Qt::LeftButton);
                    else
                        QTest::keyClick(pagina->Programma, Qt::Key_Space);
                }
                return false;
            },
            120000))
            << "request code " << CodiceRichiesta << ": " << pagina->Segnalazione1->text().toStdString();
        EXPECT_FALSE(vivaNellAttesa) << "the page was live before it said how the programming ended";
        EXPECT_TRUE(altre.isEmpty()) << "meanwhile the page said: " << altre.toStdString();
        // the link is back, and the status line still says what the ECU refused
        attendo(5000);
        EXPECT_FALSE(muto) << "the status line said the ECU was silent";
        EXPECT_EQ(TestoStato(Campo::Segnalazione), collegato + QStringLiteral(" \u2013 ") + rifiuto);
        EXPECT_EQ(pagina->Segnalazione1->text(), Avviso(c.fine, false));
        EXPECT_EQ(pagina->azioneRichiesta(), TaraturaA::Nessuna);
        EXPECT_EQ(richiesteDi(refusal, {0x27, 0x31, 0x33, 0x34, 0x36}), "") << "requests of the refused programming";
        EXPECT_TRUE(flash->flash.empty()) << "nothing was erased or written";
    }
}

// Program pressed while a reply is awaited, and the ECU falls silent: the
// press is not carried out by the next link, and the page says so.
TEST_F(PaginaProgrammazione, ProgrammaPersoConIlCollegamentoLoDice)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(CartellaUtente, "SAMPLE_USER.FFG");
    ecu->setMute(true);
    ASSERT_TRUE(loop.runUntil([] { return !PossoInviare(); }, 5000)) << "a poll in flight";
    programmo();
    ASSERT_EQ(pagina->azioneRichiesta(), TaraturaA::ProgrammoMappa) << "the press waits for the reply";
    ASSERT_TRUE(loop.runUntil([] { return !CollegamentoAttivo(); }, 60000));
    EXPECT_EQ(pagina->azioneRichiesta(), TaraturaA::Nessuna);
    EXPECT_EQ(pagina->Segnalazione1->text(), Avviso("PROGRAMMA_PERSO_COLLEGAMENTO", false));
    ecu->setMute(false);
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 60000));
    loop.advance(3000);
    EXPECT_EQ(richieste({0x27}) + richieste({0x31}) + richieste({0x3B}), 0);
    // the link is back: the words that asked to wait for it are over
    EXPECT_TRUE(pagina->Segnalazione1->text().isEmpty()) << pagina->Segnalazione1->text().toStdString();
}

// A click on Program while the link is down is told, not dropped.
TEST_F(PaginaProgrammazione, ProgrammaSenzaCollegamentoLoDice)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(CartellaUtente, "SAMPLE_USER.FFG");
    ecu->setMute(true);
    ASSERT_TRUE(loop.runUntil(
        [&] {
            return !CollegamentoAttivo() && IdentificazioneCentralina.CodiceCentralina.trimmed().isEmpty()
                && pagina->isEnabled() && pagina->Programma->isEnabled();
        },
        60000))
        << "link " << CollegamentoAttivo() << ", ECU code '"
        << IdentificazioneCentralina.CodiceCentralina.toStdString() << "', page enabled " << pagina->isEnabled()
        << ", Program enabled " << pagina->Programma->isEnabled();
    programmo();
    ASSERT_TRUE(loop.runUntil([&] { return pagina->azioneRichiesta() == TaraturaA::Nessuna; }, 5000));
    EXPECT_EQ(pagina->Segnalazione1->text(), Avviso("PROGRAMMA_SENZA_COLLEGAMENTO", false));
    EXPECT_EQ(richieste({0x27}) + richieste({0x31}) + richieste({0x3B}), 0);
}

// The ECU resets after a programming and the cable is pulled before the link
// comes back: the ECU is still identified, the link is down, and once the
// wait for the restart is given up the page is the fitter's again. A click on
// Program says so and sends nothing, then or later.
TEST_F(PaginaProgrammazione, ProgrammaConLaCentralinaAncoraIdentificataMaSenzaCollegamentoLoDice)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(CartellaCampione, "SAMPLE_QKS.FFG");
    programmo();
    // the line fails while the ECU restarts, before the new link is tried
    ASSERT_TRUE(loop.runUntil([] { return CodiceRichiesta == 125 && PausaInCorso(); }, 900000))
        << "the reset that ends the programming";
    line.setOpenFails(true);
    ASSERT_TRUE(loop.runUntil([] { return CodiceRichiesta == 126 && !CollegamentoAttivo(); }, 5000));
    ASSERT_TRUE(loop.runUntil(
        [&] {
            return !CollegamentoAttivo() && PossoInviare() && pagina->isEnabled()
                && pagina->Programma->isEnabled() && !IdentificazioneCentralina.CodiceCentralina.trimmed().isEmpty();
        },
        60000))
        << "link " << CollegamentoAttivo() << ", free " << PossoInviare()
        << ", page enabled " << pagina->isEnabled() << ", ECU code '"
        << IdentificazioneCentralina.CodiceCentralina.toStdString() << "'";
    const std::size_t cancellazioni = flash->erases.size();
    programmo();
    ASSERT_TRUE(loop.runUntil([&] { return pagina->azioneRichiesta() == TaraturaA::Nessuna; }, 5000));
    EXPECT_EQ(pagina->Segnalazione1->text(), Avviso("PROGRAMMA_SENZA_COLLEGAMENTO", false));
    // the cable back: the link returns and nothing of a programming follows
    line.setOpenFails(false);
    ASSERT_TRUE(loop.runUntil([] { return fermo() && !IdentificazioneCentralina.CodiceCentralina.trimmed().isEmpty(); },
                              60000));
    loop.advance(3000);
    EXPECT_EQ(richieste({0x27}) + richieste({0x31}) + richieste({0x34}) + richieste({0x36}), 0);
    EXPECT_EQ(flash->erases.size(), cancellazioni);
}

// A software file that cannot be read, is empty or is of another kind keeps
// its place in the offer and is refused by its name: no other version is put
// in its place, and nothing reaches the ECU.
TEST_F(PaginaProgrammazione, UnSoftwareIlleggibileRifiutatoPerNomeSenzaSostituirlo)
{
    apro();
    if (HasFatalFailure())
        return;
    const fs::path standard = dati("SOFTWARE/QKS01012001.HEX");
    std::mt19937 caso(57);
    QByteArray casuale(4000, 0);
    for (char& b : casuale)
        b = char(caso() & 0xFF);
    struct Caso {
        const char* nome;
        QByteArray contenuto;
    };
    const Caso casi[] = {
        {"4000 random bytes", casuale},
        {"an empty file", QByteArray()},
        {"a map in place of the software", readFileWhole(dati(CartellaCampione + "\\SAMPLE_QKS.FFG")).value_or("")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(writeFileWhole(standard, c.contenuto));
        const auto guasto = SoftwareGuasto(standard);
        ASSERT_TRUE(guasto.has_value());
        const QString rifiuto = TestoRifiutoScarico(standard, *guasto);
        EXPECT_TRUE(rifiuto.contains("QKS01012001.HEX"));
        scelgo(CartellaUtente, "SAMPLE_USER.FFG");
        EXPECT_EQ(pagina->NomeBLNSw->text(), "QKS01012001.HEX") << "the damaged standard is not swapped for 013";
        EXPECT_EQ(pagina->Segnalazione1->text(), rifiuto) << "said on choosing the map";
        EXPECT_TRUE(pagina->Versione[1]->text().isEmpty()) << "no version read from a damaged file";
        pagina->ProgCentralina->setChecked(true);
        ASSERT_TRUE(pagina->ProgCentralina->isChecked());
        programmo();
        loop.advance(1000);
        EXPECT_EQ(pagina->Segnalazione1->text(), rifiuto);
        EXPECT_EQ(ecu->requests.size() - inizio, std::size_t(richieste({0x21}))) << "only the status polling went out";
        EXPECT_TRUE(flash->erases.empty());
        EXPECT_TRUE(flash->flash.empty());
    }

    // the newest loader kernel unreadable: named, and the older one not offered in its place
    const fs::path kernel = dati("CARICATORE/KER-QKS0013.S19");
    ASSERT_TRUE(writeFileWhole(kernel, casuale));
    pagina->AggCaricatore->click();
    EXPECT_FALSE(pagina->BoxProg1->isVisible());
    const QString t = pagina->Segnalazione1->text();
    EXPECT_TRUE(t.contains("KER-QKS0013.S19")) << t.toStdString();
    EXPECT_FALSE(t.contains("KER-QKS0011")) << t.toStdString();
    loop.advance(1000);
    EXPECT_TRUE(flash->erases.empty());
}

// One click or the arrow keys choose the folder and the map as a double
// click does; the loader box takes the keys when it opens and gives them back.
TEST_F(PaginaProgrammazione, UnClicOLeFrecceScelgonoEIlFuocoSegueIlRiquadro)
{
    apro();
    if (HasFatalFailure())
        return;
    const fs::path utente = dati(CartellaUtente);
    ASSERT_TRUE(fs::copy_file(utente / "SAMPLE_USER.FFG", utente / "SAMPLE_USER2.FFG"));
    pagina->LMappe->setCurrentItem(elemento(nodo(CartellaUtente)));
    EXPECT_EQ(pagina->percorsoMappe(), CartellaUtente) << "moving in the tree shows the folder's maps";
    ASSERT_EQ(pagina->ListaBLN->count(), 2);
    EXPECT_TRUE(pagina->NomeBLN->text().isEmpty()) << "showing the maps chooses none";
    // Tab passing through the list chooses none either; the first arrow chooses the first map
    pagina->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pagina->window()));
    pagina->NomeBLN->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pagina->NomeBLN, Qt::Key_Tab);
    ASSERT_EQ(pagina->window()->focusWidget(), pagina->ListaBLN);
    EXPECT_TRUE(pagina->NomeBLN->text().isEmpty()) << "Tab into the list chooses " << pagina->NomeBLN->text().toStdString();
    QTest::keyClick(pagina->ListaBLN, Qt::Key_Tab);
    EXPECT_TRUE(pagina->NomeBLN->text().isEmpty()) << "Tab through the list chooses " << pagina->NomeBLN->text().toStdString();
    pagina->ListaBLN->setFocus(Qt::BacktabFocusReason);
    QTest::keyClick(pagina->ListaBLN, Qt::Key_Down);
    EXPECT_EQ(pagina->NomeBLN->text().toStdString(), pagina->ListaBLN->item(0)->text().toStdString())
        << "the first arrow chooses the first map";
    QListWidgetItem* prima = pagina->ListaBLN->item(0);
    QTest::mouseClick(pagina->ListaBLN->viewport(), Qt::LeftButton, {},
                      pagina->ListaBLN->visualItemRect(prima).center());
    EXPECT_EQ(pagina->NomeBLN->text(), prima->text()) << "one click chooses the map";
    EXPECT_TRUE(pagina->P_Software->isChecked());
    QTest::keyClick(pagina->ListaBLN, Qt::Key_Down);
    EXPECT_EQ(pagina->NomeBLN->text(), pagina->ListaBLN->item(1)->text()) << "the arrow keys choose the map";

    // the software list: Escape closes it and leaves the page open, the keys on its button
    pagina->Avanzate->click();
    ASSERT_TRUE(pagina->ElencoSw->isVisible());
    QTest::keyClick(pagina->ElencoSw, Qt::Key_Escape);
    loop.advance(500);
    EXPECT_FALSE(pagina->ElencoSw->isVisible());
    EXPECT_EQ(pagina->azioneRichiesta(), TaraturaA::Nessuna) << "Escape on the list does not leave the page";
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::TaraturaA));
    EXPECT_EQ(pagina->window()->focusWidget(), pagina->Avanzate);
    // a software chosen from the list with the keys: the keys go back to its button
    QTest::keyClick(pagina->Avanzate, Qt::Key_Space);
    ASSERT_TRUE(pagina->ElencoSw->isVisible());
    ASSERT_EQ(pagina->window()->focusWidget(), pagina->ElencoSw);
    pagina->ElencoSw->setCurrentRow(1);
    QTest::keyClick(pagina->ElencoSw, Qt::Key_Return);
    EXPECT_EQ(pagina->NomeBLNSw->text(), pagina->ElencoSw->item(1)->text());
    EXPECT_FALSE(pagina->ElencoSw->isVisible());
    EXPECT_TRUE(pagina->Avanzate->isVisible());
    EXPECT_EQ(pagina->window()->focusWidget(), pagina->Avanzate) << "the keys are back on Advanced";

    pagina->AggCaricatore->click();
    ASSERT_TRUE(pagina->BoxProg1->isVisible());
    EXPECT_EQ(pagina->window()->focusWidget(), pagina->AnnullaCar) << "the keys are in the open box";
    pagina->AnnullaCar->click();
    EXPECT_EQ(pagina->window()->focusWidget(), pagina->AggCaricatore) << "and back where the box was opened";
    EXPECT_TRUE(pagina->AggCaricatore->isEnabled());

    // Escape in the loader box closes the box alone, as its Exit does
    pagina->AggCaricatore->click();
    ASSERT_TRUE(pagina->BoxProg1->isVisible());
    QTest::keyClick(pagina->window()->focusWidget(), Qt::Key_Escape);
    loop.advance(500);
    EXPECT_FALSE(pagina->BoxProg1->isVisible()) << "Escape leaves the loader box open";
    EXPECT_EQ(pagina->azioneRichiesta(), TaraturaA::Nessuna) << "Escape in the box does not leave the page";
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::TaraturaA));
    EXPECT_EQ(pagina->window()->focusWidget(), pagina->AggCaricatore);
}

// A software file: its id as a hex header, then the lines given.
QByteArray FileSoftware(const QString& id, const QStringList& righe)
{
    QString h;
    for (QChar c : id)
        h += QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    return (QStringList{h} + righe).join("\r\n").toLatin1() + "\r\n";
}

QString RigaS1(const QString& indirizzoEDati)
{
    const QString corpo = QStringLiteral("%1").arg(indirizzoEDati.size() / 2 + 1, 2, 16, QLatin1Char('0')).toUpper()
        + indirizzoEDati;
    return QStringLiteral("S1") + corpo + CalcoloChecksumS19(corpo);
}

TEST_F(PaginaProgrammazione, SuUnaQKAIlSoftwareDelVariatore)
{
    const QString cartella = QStringLiteral("VTR_MAPS\\LPG\\SAMPLE_BRAND\\SAMPLE_MODEL\\41270001");
    const QString s1Nuova = RigaS1("4000AABB"), s1Vecchia = RigaS1("4000CCDD");
    apro("QKA", [&] {
        // a map for the ECU's software that names the variator software it was made with
        QStringList righe = ConRecord(RigheDi(dati(CartellaCampione + "\\SAMPLE_QKS.FFG")), "00010002", "QKA01011001");
        QString r = righe[1];
        QString h;
        for (QChar c : QStringLiteral("VARIA012001"))
            h += QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        r.replace(50, 22, h);
        righe[1] = r.left(r.size() - 2) + CalcoloChecksumS19(r.mid(2, r.size() - 4));
        ASSERT_TRUE(ScrivoRighe(dati(cartella) / "QKA.FFG", righe));
        const fs::path software = dati("SOFTWARE");
        ASSERT_TRUE(writeFileWhole(software / "VARIA012001.HEX", FileSoftware("VARIA012001", {s1Vecchia})));
        ASSERT_TRUE(writeFileWhole(software / "VARIA013001.HEX", FileSoftware("VARIA013001", {s1Nuova})));
        ASSERT_TRUE(writeFileWhole(software / "VARIA010001.HEX", FileSoftware("VARIA010001", {s1Vecchia})));
        const fs::path prodotti = dati("PRODOTTI_QKD.INI");
        ASSERT_TRUE(writeFileWhole(prodotti, readFileWhole(prodotti).value_or(QByteArray())
                                                 + "[RX427001]\r\nVARIA_STD=VARIA012001.HEX\r\nVARIA_1=VARIA010001.HEX\r\n"
                                                   "VARIA_2=VARIA013001.HEX\r\n"));
    });
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(pagina->chkSwVariatore->isVisible());
    EXPECT_FALSE(pagina->cmbSWVariatore->isEnabled());
    scelgo(cartella, "QKA.FFG");
    // only the variator versions not older than the map's are offered
    ASSERT_EQ(pagina->cmbSWVariatore->count(), 2);
    EXPECT_EQ(pagina->cmbSWVariatore->itemText(0), "VARIA012001.HEX");
    EXPECT_EQ(pagina->cmbSWVariatore->itemText(1), "VARIA013001.HEX");
    EXPECT_TRUE(pagina->cmbSWVariatore->isEnabled());
    EXPECT_TRUE(pagina->chkSwVariatore->isChecked());
    pagina->cmbSWVariatore->setCurrentIndex(1);
    programmo();
    ASSERT_TRUE(completato(pagina->Segnalazione1));
    const QStringList ulp = RigheDi(fileScarico());
    EXPECT_TRUE(ulp.contains(s1Nuova)) << "the variator software goes with the map";
    EXPECT_FALSE(ulp.contains(s1Vecchia));
    EXPECT_EQ(richieste({0x36, 'S', '1'}), 1);

    // the variator box unticked: the map alone
    scelgo(cartella, "QKA.FFG");
    pagina->chkSwVariatore->setChecked(false);
    programmo();
    ASSERT_TRUE(completato(pagina->Segnalazione1));
    EXPECT_FALSE(RigheDi(fileScarico()).contains(s1Nuova));
    EXPECT_EQ(richieste({0x36, 'S', '1'}), 0);
}

TEST_F(PaginaProgrammazione, IlCaricatorePiuRecenteSenzaReset)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->AggCaricatore->click();
    ASSERT_TRUE(pagina->BoxProg1->isVisible());
    EXPECT_EQ(pagina->CosaProgrammo->item(0)->text(), "KER-QKS0013") << "the newest kernel of the ECU's type";
    EXPECT_EQ(pagina->SegnalazioneCar->text(), TestoConfrontoCaricatore(12, 13));
    EXPECT_TRUE(pagina->SegnalazioneCar->text().endsWith("13"));
    EXPECT_FALSE(pagina->BoxProg0->isEnabled());
    EXPECT_FALSE(pagina->Esci->isEnabled());
    // Escape closes the box alone, never the page; the box opens again
    QTest::keyClick(pagina, Qt::Key_Escape);
    EXPECT_EQ(pagina->azioneRichiesta(), TaraturaA::Nessuna);
    EXPECT_FALSE(pagina->BoxProg1->isVisible());
    pagina->AggCaricatore->click();
    ASSERT_TRUE(pagina->BoxProg1->isVisible());

    segno();
    RisposteMessaggi si;
    si.rispondo(0);
    pagina->ProgrammaC->click();
    ASSERT_TRUE(completato(pagina->SegnalazioneCar));
    EXPECT_EQ(si.domande.size(), 1) << "asked first";
    EXPECT_EQ(flash->security.resets, 0) << "a loader update ends without a reset";
    EXPECT_EQ(flash->erases.front(), (std::pair<std::uint32_t, std::uint32_t>{0xE4000, 0xE8000}));
    EXPECT_EQ(richieste({0x3B, 0xB7}), 0);
    EXPECT_EQ(flash->flash.at(0xE4000), 0x40);
    EXPECT_EQ(flash->flash.size(), 128u);
    barraMossa();
    EXPECT_FALSE(pagina->ProgrammaC->isVisible());
    EXPECT_TRUE(pagina->isEnabled());
    pagina->AnnullaCar->click();
    EXPECT_TRUE(pagina->BoxProg0->isEnabled());
    EXPECT_TRUE(pagina->Esci->isEnabled());
}

// Keys typed while the loader update checks what it wrote, and while the ECU
// restarts on it, are refused, not given to the panel's Exit once it ends:
// the update says "Programming completed." only once the link is back with
// the ECU (its page greyed until then, the status line never telling a
// failed attempt, no reset asked for), and the words stay on the page when
// the panel is closed, as a failure's words do.
TEST_F(PaginaProgrammazione, ITastiDuranteIlControlloDelCaricatoreNonAgisconoDopo)
{
    struct Caso {
        const char* nome;
        std::optional<Bytes> risposta; // to the check, 33 01; none: the ECU's own
        const char* fine;
    };
    const Caso casi[] = {
        {"the update completed", std::nullopt, "SEGNALAZIONE_70"},
        {"the ECU falls silent at the check", Bytes{}, "MEMORIA_CARICATORE"},
    };
    apro();
    if (HasFatalFailure())
        return;
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.risposta)
            silenzioDa({0x33, 0x01});
        pagina->AggCaricatore->click();
        ASSERT_TRUE(pagina->BoxProg1->isVisible());
        RisposteMessaggi si;
        si.rispondo(0);
        segno();
        pagina->ProgrammaC->click();
        ASSERT_TRUE(finoA([&] { return pagina->Segnalazione1->text() == Avviso("SEGNALAZIONE_21", false)
                                       || richieste({0x33, 0x01}) > 0; },
                          900000));
        EXPECT_FALSE(pagina->isEnabled()) << "greyed while it checks";
        const QString fine = Avviso(c.fine, false);
        auto detto = [&] { return pagina->Segnalazione1->text().startsWith(fine.left(20)); };
        // the new link after the check: a session asked for and up
        const std::size_t controllo = ecu->requests.size();
        auto ritornata = [&] {
            int sessioni = 0;
            for (std::size_t i = controllo; i < ecu->requests.size(); ++i)
                sessioni += !ecu->requests[i].empty() && ecu->requests[i][0] == 0x10;
            return sessioni > 0 && SessioneInCorso();
        };
        const QString fallito = LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_3").trimmed();
        bool dettoPrima = false, vivaPrima = false, tentativoFallito = false;
        // the fitter, waiting, presses what has the keys every 0.3 s, and the panel's Exit
        int passi = 0;
        ASSERT_TRUE(finoA(
            [&] {
                tentativoFallito = tentativoFallito || TestoStato(FinestraPrincipale::Campo::Segnalazione).contains(fallito);
                if (detto()) {
                    dettoPrima = dettoPrima || !ritornata();
                    return pagina->isEnabled() && !Programmazione.inCorso();
                }
                vivaPrima = vivaPrima || pagina->isEnabled();
                if (++passi % 15 == 0) {
                    QWidget* f = QApplication::focusWidget() ? QApplication::focusWidget() : finestra.get();
                    if (passi % 45 == 0)
                        QTest::mouseClick(pagina->AnnullaCar, Qt::LeftButton);
                    else
                        QTest::keyClick(f, passi % 30 ? Qt::Key_Space : Qt::Key_Escape);
                }
                return false;
            },
            120000))
            << pagina->Segnalazione1->text().toStdString() << " enabled " << pagina->isEnabled();
        attendo(3000);
        EXPECT_TRUE(pagina->BoxProg1->isVisible()) << "a key typed during the check closed the panel";
        if (!c.risposta) {
            EXPECT_EQ(pagina->SegnalazioneCar->text(), fine) << "seen on the panel";
            EXPECT_FALSE(dettoPrima) << "complete before the link was back";
            EXPECT_FALSE(vivaPrima) << "the page was live before it said so";
            EXPECT_FALSE(tentativoFallito) << TestoStato(FinestraPrincipale::Campo::Segnalazione).toStdString();
            EXPECT_EQ(flash->security.resets, 0) << "a loader update ends without a reset";
            EXPECT_EQ(QApplication::focusWidget(), pagina->AnnullaCar);
        }
        // the fitter's own Exit, now: the words stay on the page
        pagina->AnnullaCar->setFocus();
        QTest::keyClick(pagina->AnnullaCar, Qt::Key_Return);
        EXPECT_FALSE(pagina->BoxProg1->isVisible());
        EXPECT_TRUE(detto()) << pagina->Segnalazione1->text().toStdString();
        ecu->setMute(false);
        ecu->requestWatcher = nullptr;
        ASSERT_TRUE(lasciatoAndare(120000));
    }
}

// The loader update asks before it writes, naming the loader; Return keeps
// the ECU's own: nothing goes out and the box stays open.
TEST_F(PaginaProgrammazione, IlCaricatoreChiedePrimaEInvioNonScriveNulla)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->AggCaricatore->click();
    ASSERT_TRUE(pagina->ProgrammaC->isVisible());
    segno();
    {
        InvioSullaDomanda invio;
        pagina->ProgrammaC->click();
        loop.runUntil([&] { return !invio.testi.isEmpty() || Programmazione.inCorso(); }, 5000);
        ASSERT_EQ(invio.testi.size(), 1) << "the loader update starts without a question";
        EXPECT_TRUE(invio.testi[0].contains("KER-QKS0013.S19")) << invio.testi[0].toStdString();
        EXPECT_EQ(invio.titoli[0], LeggoTestoLingua("SEGNALAZIONI", "TITOLO_2"));
    }
    loop.advance(3000);
    EXPECT_FALSE(Programmazione.inCorso());
    EXPECT_EQ(ecu->requests.size() - inizio, std::size_t(richieste({0x21}))) << "only the status polling went out";
    EXPECT_TRUE(flash->erases.empty());
    EXPECT_TRUE(flash->flash.empty());
    EXPECT_TRUE(pagina->ProgrammaC->isVisible());
    EXPECT_TRUE(pagina->isEnabled());
}

// The loader and the ECU software are checked whole too: a damaged file is
// named with its fault, and the ECU is not even opened for programming.
TEST_F(PaginaProgrammazione, CaricatoreESoftwareGuastiNonPartono)
{
    apro();
    if (HasFatalFailure())
        return;
    auto nienteInviato = [&] {
        loop.advance(1000);
        EXPECT_EQ(ecu->requests.size() - inizio, std::size_t(richieste({0x21}))) << "only the status polling went out";
        EXPECT_TRUE(flash->erases.empty());
        EXPECT_TRUE(flash->flash.empty());
        EXPECT_TRUE(pagina->isEnabled());
    };
    // the newest kernel without its end record
    const fs::path kernel = dati("CARICATORE/KER-QKS0013.S19");
    QStringList righe = RigheDi(kernel);
    ASSERT_TRUE(righe.back().startsWith("S8"));
    righe.removeLast();
    ASSERT_TRUE(ScrivoRighe(kernel, righe));
    pagina->AggCaricatore->click();
    ASSERT_TRUE(pagina->ProgrammaC->isVisible());
    segno();
    RisposteMessaggi si;
    si.rispondo(0);
    pagina->ProgrammaC->click();
    loop.advance(500);
    EXPECT_EQ(pagina->Segnalazione1->text(), Rifiuto("KER-QKS0013.S19", "SCARICO_FINE"));
    nienteInviato();
    pagina->AnnullaCar->click();

    // the other software version with a record left out
    const fs::path software = dati("SOFTWARE/QKS01013001.HEX");
    righe = RigheDi(software);
    ASSERT_GT(righe.size(), 4);
    righe.removeAt(3);
    ASSERT_TRUE(ScrivoRighe(software, righe));
    scelgo(CartellaUtente, "SAMPLE_USER.FFG");
    pagina->Avanzate->click();
    pagina->ElencoSw->setCurrentRow(1);
    QTest::keyClick(pagina->ElencoSw, Qt::Key_Return);
    ASSERT_EQ(pagina->NomeBLNSw->text(), "QKS01013001.HEX");
    programmo();
    loop.advance(500);
    EXPECT_EQ(pagina->Segnalazione1->text(), Rifiuto("QKS01013001.HEX", "SCARICO_BUCO", 4));
    nienteInviato();
}

// The map's Program and the loader's Program write the ECU's flash at one
// Return: the keys never land on them by themselves.
TEST_F(PaginaProgrammazione, IPulsantiCheProgrammanoNonPrendonoMaiITastiDaSoli)
{
    apro();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled(); }, 5000));
    ControlliDistruttiviMaiConITasti(pagina, {pagina->Programma, pagina->ProgrammaC}, [this](int ms) { loop.advance(ms); });
}

// A loader or software folder that is a link the program cannot follow (to
// nothing, or a loop) is said on the page, instead of lists left empty.
TEST_F(PaginaProgrammazione, UnaCartellaCollegataIrraggiungibileSiDice)
{
    apro("QKS", [] {
        for (const char* c : {"CARICATORE", "SOFTWARE"})
            fs::remove_all(CartellaProgramma / c);
        fs::create_directory_symlink("/nowhere/CARICATORE", CartellaProgramma / "CARICATORE");
        fs::create_directory_symlink("SOFTWARE", CartellaProgramma / "SOFTWARE"); // a loop onto itself
    });
    if (HasFatalFailure())
        return;
    const QString caricatore = LeggoTestoLingua("TaraturaA", "NESSUN_CARICATORE_COLLEGAMENTO");
    const QString software = LeggoTestoLingua("TaraturaA", "NESSUN_SOFTWARE_COLLEGAMENTO");
    ASSERT_FALSE(caricatore.isEmpty());
    ASSERT_FALSE(software.isEmpty());
    EXPECT_EQ(pagina->Segnalazione1->text(), software) << "said when the page opens";
    scelgo(CartellaUtente, "SAMPLE_USER.FFG");
    EXPECT_EQ(pagina->ElencoSw->count(), 0);
    EXPECT_EQ(pagina->Segnalazione1->text(), software) << "said where the software list stays empty";
    pagina->AggCaricatore->click();
    EXPECT_FALSE(pagina->BoxProg1->isVisible());
    EXPECT_EQ(pagina->Segnalazione1->text(), caricatore);
    EXPECT_TRUE(fs::is_symlink(CartellaProgramma / "CARICATORE")) << "the fitter's link stays";
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// The check's or the erase's results answered "response pending" 1, 2 or 10
// times, 1 s apart, before the ECU's answer, or without end, in each process
// of the page. The page ends on what the flash holds; a finished process
// says so, relinks only as it asks (the map's after its restart, the
// loader's not at all) and sends no request of its own after its end: no
// retry armed by a pending goes out once its request is answered.
TEST_F(PaginaProgrammazione, DopoUnaRispostaInSospesoLeParoleDellaFlash)
{
    enum class Cosa { Mappa, MappaESoftware, Caricatore };
    struct Caso {
        Cosa cosa;
        Bytes passo;  // the results request answered "pending"
        int pendenti; // 0: without end
    };
    std::vector<Caso> casi;
    for (Cosa cosa : {Cosa::Mappa, Cosa::MappaESoftware, Cosa::Caricatore})
        for (std::uint8_t passo : {0x01, 0x02})
            for (int pendenti : {1, 2, 10, 0})
                casi.push_back({cosa, {0x33, passo}, pendenti});
    // every other step once pending, and the map's without end too (each step
    // twice pending is the process's own test)
    for (Cosa cosa : {Cosa::Mappa, Cosa::MappaESoftware, Cosa::Caricatore})
        for (const Bytes& passo : AltriPassiProgrammazione()) {
            // the loader update neither fills the map's block nor restarts the ECU
            if (cosa == Cosa::Caricatore && (passo == Bytes{0x3B, 0xB7} || passo == Bytes{0x11, 0x01}))
                continue;
            casi.push_back({cosa, passo, 1});
            if (cosa == Cosa::Mappa)
                casi.push_back({cosa, passo, 0});
        }
    const char* nomi[] = {"map", "map + software", "loader"};
    for (const Caso& c : casi) {
        const char* nome = nomi[int(c.cosa)];
        const std::string passo = Esadecimale(c.passo);
        SCOPED_TRACE(std::string(nome) + " " + passo + " x" + std::to_string(c.pendenti));
        apro();
        if (HasFatalFailure())
            return;
        RispostaInSospesoSu(*ecu, *flash, c.passo, c.pendenti);
        RisposteMessaggi si; // the loader update's question: Yes
        QLabel* parole = pagina->Segnalazione1;
        if (c.cosa == Cosa::Caricatore) {
            pagina->AggCaricatore->click();
            ASSERT_TRUE(pagina->ProgrammaC->isVisible());
            parole = pagina->SegnalazioneCar;
            segno();
            si.rispondo(0);
            pagina->ProgrammaC->click();
        } else if (c.cosa == Cosa::MappaESoftware) {
            scelgo(CartellaUtente, "SAMPLE_USER.FFG");
            pagina->Avanzate->click();
            pagina->ElencoSw->setCurrentRow(1);
            QTest::keyClick(pagina->ElencoSw, Qt::Key_Return);
            ASSERT_TRUE(pagina->ProgCentralina->isChecked());
            programmo();
        } else {
            scelgo(CartellaCampione, "SAMPLE_QKS.FFG");
            programmo();
        }
        ASSERT_TRUE(finoA([&] { return richieste(c.passo) > 0; }, 900000)) << parole->text().toStdString();
        ASSERT_TRUE(finoA([&] { return !Programmazione.inCorso() && fermo() && pagina->isEnabled(); }, 300000));
        // the process's end: its final restart, or the page given back where it makes none
        const auto& r = ecu->requests;
        const auto reset = std::find(r.rbegin(), r.rend(), Bytes{0x11, 0x01});
        const std::size_t fine =
            reset != r.rend() && std::size_t(reset.base() - r.begin()) > inizio ? std::size_t(reset.base() - r.begin()) : r.size();
        attendo(20000);
        // what went after it: the new link's requests alone
        int dopo = 0;
        for (std::size_t i = fine; i < r.size(); ++i)
            dopo += r[i][0] != 0x3E && r[i][0] != 0x81 && r[i][0] != 0x1A && r[i][0] != 0x10 && r[i][0] != 0x21;
        EXPECT_EQ(dopo, 0) << "requests of the process after its end";
        const int riavvii = c.cosa == Cosa::Caricatore ? 0 : 1;
        if (c.pendenti > 0) {
            EXPECT_EQ(parole->text(), Avviso("SEGNALAZIONE_70", false));
            EXPECT_EQ(richieste({0x11, 0x01}), riavvii) << "restarts";
            EXPECT_EQ(flash->security.resets, riavvii);
        } else {
            // given up: the stop's words, on the page's own line, true of the flash
            parole = pagina->Segnalazione1;
            const char* fermata[] = {"MEMORIA_MAPPA", "MEMORIA_MAPPA_SOFTWARE", "MEMORIA_CARICATORE"};
            if (c.passo == Bytes{0x11, 0x01}) // the restart unanswered: the map was checked whole
                EXPECT_EQ(parole->text(), Avviso("SEGNALAZIONE_70", false));
            else if (flash->erases.empty())
                EXPECT_EQ(parole->text(), Avviso("PROGRAMMAZIONE_FERMATA_INTATTA", false));
            else
                EXPECT_EQ(parole->text(), Avviso(fermata[int(c.cosa)], false));
        }
        std::printf("[pending] %s, %s x%d: \"%s\", restarts %d, process requests after its end %d\n", nome, passo.c_str(),
                    c.pendenti, parole->text().toStdString().c_str(), richieste({0x11, 0x01}), dopo);
        TearDown();
        esito = {};
    }
}

} // namespace
} // namespace gasecu::test
