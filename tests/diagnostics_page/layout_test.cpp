// The fault-code page's layout pass on the design sizes and on pages too low.
#include "pages/diagnostics/faults_layout.h"

#include <gtest/gtest.h>

using namespace gasecu;

TEST(DisposizioneDiagnostica, MisureDellaPaginaDiProgetto)
{
    DisposizioneDiagnostica d;
    ASSERT_TRUE(DispongoDiagnostica(14010, 8595, d));
    // Exit in the page buttons' size, the page's actions wider, a tenth of
    // Exit between them (a fifth would take the seven past the page's edges)
    constexpr double Uscita = 1695, Tasto = 1815, Spazio = 0.1 * Uscita;
    struct { const char* nome; double valore, atteso; } casi[] = {
        {"Esci top", d.Esci.top(), 8001},
        // the row of seven, centred: Exit first
        {"Esci left", d.Esci.left(), 14010 / 2.0 - (Uscita + 6 * Tasto + 6 * Spazio) / 2.0},
        {"Segnalazione1 top", d.Segnalazione1.top(), 6898.5},
        {"grid height", d.MappaErrori.height(), 2508},
        {"grid top", d.MappaErrori.top(), 840},
        {"GuidaDiagnosi top", d.GuidaDiagnosi.top(), 4143},
        {"ContestoAss top", d.ContestoAss.top(), 4143},
        {"LabDia top", d.LabDia0.top(), 3618},
        {"NErrori top", d.NErrori.top(), 3618},
        {"BoxCal height", d.BoxCal.height(), 6793.5},
        {"BoxDati top", d.BoxDati.top(), 2218.5},
        {"BoxAggiuntivi top", d.BoxAggiuntivi.top(), 898.5},
        // the status line and the boxes line up with the grid
        {"Segnalazione1 left", d.Segnalazione1.left(), d.MappaErrori.left()},
        {"Segnalazione1 width", d.Segnalazione1.width(), d.MappaErrori.width()},
        {"ContestoAss right", d.ContestoAss.right(), d.MappaErrori.right()},
        {"DuePunti left", d.DuePunti.left(), d.LabDia0.right()},
        // the row: Esci, Rileggi, Cancella, the lock, Calibrazione, MemErrori, CSV
        {"Rileggi left", d.Rileggi.left(), d.Esci.left() + Uscita + Spazio},
        {"Cancella left", d.Cancella.left(), d.Esci.left() + Uscita + Tasto + 2 * Spazio},
        {"lock left", d.BloccoDiagnosi.left(), d.Esci.left() + Uscita + 2 * Tasto + 3 * Spazio},
        {"CSV left", d.EsportaCSV.left(), d.Esci.left() + Uscita + 5 * Tasto + 6 * Spazio},
        {"CSV top", d.EsportaCSV.top(), 8001},
        // the calibration frame: the list down to the value frame, four buttons across its width
        {"CalibraErrori left", d.CalibraErrori.left(), 240},
        {"CalibraErrori top", d.CalibraErrori.top(), 495},
        {"CalibraErrori height", d.CalibraErrori.height(), 2218.5 - 495},
        {"CalibraErrori width", d.CalibraErrori.width(), d.BoxCal.width() - 480},
        {"LabCal left", d.LabCal0.left(), 240},
        {"defaults top", d.AbilitoDisabilito0.top(), 2218.5 + 247.5},
        {"all-off left", d.AbilitoDisabilito1.left(), 240 + 2655 + (d.BoxCal.width() - 480 - 4 * 2655) / 3},
        {"Avanzate top", d.Avanzate.top(), 2466},
        {"PAggiuntivi right", d.PAggiuntivi.right(), d.CalibraErrori.right()},
        {"gap before PAggiuntivi", d.PAggiuntivi.left() - d.Avanzate.right(), (d.BoxCal.width() - 480 - 4 * 2655) / 3},
        {"PicDis left", d.PicDis.left(), (d.BoxDati.width() - 10695) / 2},
        {"PicDis top", d.PicDis.top(), 180},
    };
    for (const auto& c : casi)
        EXPECT_NEAR(c.valore, c.atteso, 1e-6) << c.nome;
}

// The row keeps left of the edition's mark when the room there holds it,
// closes up over a button not shown, and is centred on the page when the
// room is too small.
TEST(DisposizioneDiagnostica, LaRigaStaASinistraDelMarchio)
{
    constexpr double W = 15360, H = 10725, Uscita = 1695, Tasto = 1815;
    const struct {
        const char* nome;
        double fine;
        bool csv;
        double spazio;  // between two buttons
        bool sulPagina; // centred on the page, not in the room left of the mark
    } casi[] = {
        {"six, left of the mark", 12720, false, 0.2 * Uscita, false},
        {"seven, closer together to keep left of it", 14000, true, 0.1 * Uscita, false},
        {"seven, no mark", 0, true, 0.2 * Uscita, true},
        {"seven, the room too small", 12000, true, 0.2 * Uscita, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        DisposizioneDiagnostica d;
        d.NellaRiga[5] = c.csv;
        d.FineRiga = c.fine;
        ASSERT_TRUE(DispongoDiagnostica(W, H, d));
        const int tasti = c.csv ? 6 : 5;
        const double larga = Uscita + tasti * Tasto + tasti * c.spazio;
        EXPECT_NEAR(d.Esci.left(), (c.sulPagina ? W : c.fine) / 2 - larga / 2, 1e-6);
        const QRectF& ultimo = c.csv ? d.EsportaCSV : d.MemErrori;
        EXPECT_NEAR(ultimo.right(), d.Esci.left() + larga, 1e-6) << "the row closes up over the button not shown";
        if (!c.sulPagina)
            EXPECT_LE(ultimo.right(), c.fine);
    }
}

TEST(DisposizioneDiagnostica, UnaPaginaTroppoBassaFermaIlPassaggioPrimaDellaGriglia)
{
    struct { double altezza; bool completo; } casi[] = {{3579, false}, {2000, false}, {3600, true}};
    for (const auto& c : casi) {
        const DisposizioneDiagnostica progetto;
        DisposizioneDiagnostica d;
        EXPECT_EQ(DispongoDiagnostica(14010, c.altezza, d), c.completo) << c.altezza;
        // the buttons are placed in any case
        EXPECT_DOUBLE_EQ(d.Esci.top(), c.altezza - 1.2 * 495) << c.altezza;
        if (c.completo) {
            EXPECT_GT(d.MappaErrori.height(), 0) << c.altezza;
        } else {
            EXPECT_EQ(d.MappaErrori, progetto.MappaErrori) << c.altezza;
            EXPECT_EQ(d.GuidaDiagnosi, progetto.GuidaDiagnosi) << c.altezza;
            EXPECT_EQ(d.BoxCal, progetto.BoxCal) << c.altezza;
        }
    }
}
