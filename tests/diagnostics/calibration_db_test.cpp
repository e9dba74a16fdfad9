// The diagnostic database over the build defaults: ECU type, edition, version,
// Null and link rules, on the shipped sample rows and small changes to them.
#include "calibration_fixture.h"

#include "shell/host_recorder.h"

#include <QSqlQuery>

namespace gasecu::test {
namespace {

class DatabaseDiagnosticaTest : public CalibrazioneTest {
protected:
    // Read-only access: these tests change the database rows and look at the table the build makes
    // of them.
    const VoceDiagnosi& voce(const char* codice) { return TabellaDiagnosi[std::size_t(PuntatoreDiagnosi(codice))]; }
};

struct CasoTipo {
    const char* edizione;
    const char* tipo;
    const char* codice;
    bool previsto, modificabile, abilitato;
};

class TipoEdEdizione : public DatabaseDiagnosticaTest, public ::testing::WithParamInterface<CasoTipo> {};

// The edition comes first because it decides the name of the diagnostic file, which
// creoDatabaseDiagnostica then writes. The ECU type must be set before the build, which reads it.
TEST_P(TipoEdEdizione, PrevistoModificabileAbilitato)
{
    const CasoTipo& c = GetParam();
    LeggoEdizione(QString::fromLatin1(c.edizione));
    ConfigurazioneCentralina.TipoCentralina = QString::fromLatin1(c.tipo);
    creoDatabaseDiagnostica();
    // The build succeeds even when the type matches no code, as with the empty type: nothing
    // foreseen is a valid result, not an error.
    EXPECT_TRUE(InizializzoTabellaDiagnosi());
    const VoceDiagnosi& v = voce(c.codice);
    EXPECT_EQ(v.Previsto, c.previsto);
    // Straight after the build a foreseen code counts as available. AggiornoDiagnosiDaImpianto
    // narrows this later from the fitted devices.
    EXPECT_EQ(v.Disponibile, c.previsto);
    EXPECT_EQ(v.Modificabile, c.modificabile);
    EXPECT_EQ(v.Abilitato, c.abilitato);
}

// The same row can differ by edition: P1201 is editable and P1421 enabled under RVM but not under
// the plain edition. The codes not foreseen here remain enabled, and they are editable in the
// plain edition but not under RVM, so Previsto has to be tested on its own and cannot be inferred
// from the other two flags.
INSTANTIATE_TEST_SUITE_P(
    Casi, TipoEdEdizione,
    ::testing::Values(CasoTipo{"", "QKA", "P1105", true, true, true}, CasoTipo{"", "QKA", "P1201", true, false, true},
                      CasoTipo{"RVM", "QKA", "P1201", true, true, true}, CasoTipo{"", "QKA", "P1421", true, true, false},
                      CasoTipo{"RVM", "QKA", "P1421", true, true, true}, CasoTipo{"", "C31MY10", "P1608", false, true, true},
                      CasoTipo{"RVM", "C31MY10", "P1608", false, false, true}, CasoTipo{"", "C31MY07", "P1105", true, true, true},
                      CasoTipo{"", "DJX", "P2531", false, true, true}, CasoTipo{"", "HLK", "P1650", false, true, true},
                      CasoTipo{"", "F&G", "P1650", true, true, true}, CasoTipo{"", "", "P1105", false, true, true},
                      CasoTipo{"RVM", "", "P1105", false, false, true}, CasoTipo{"VESTOL", "QKX", "P1191", true, true, true},
                      CasoTipo{"KITHLK", "HLK", "P1105", true, true, true}, CasoTipo{"QU", "QKN", "P1130", true, true, true}));

// The second build must not reuse what the first one read. With no file for the new edition it
// fails, P1105 is not foreseen, and the minimum version is -1, which differs from a real minimum
// of 0.
TEST_F(DatabaseDiagnosticaTest, IlFileEQuelloDellEdizione)
{
    LeggoEdizione(QStringLiteral("VESTOL"));
    creoDatabaseDiagnostica();
    ASSERT_EQ(fileDiagnostica().filename(), "VESTOL_DIAGNOSTIC.MDB");
    EXPECT_TRUE(InizializzoTabellaDiagnosi());
    LeggoEdizione(QStringLiteral("QU"));
    EXPECT_FALSE(InizializzoTabellaDiagnosi()); // QU_DIAGNOSTIC.MDB is not there
    EXPECT_FALSE(voce("P1105").Previsto);
    EXPECT_EQ(VersioneMinimaDiagnosi, -1);
}

TEST_F(DatabaseDiagnosticaTest, ValoriDelDatabaseSuiPredefiniti)
{
    // Changes a few columns in one row of each table, so the checks can tell values taken from the
    // database from those that were there before.
    creoDatabaseDiagnostica("UPDATE CODICI_DIAGNOSTICA SET N1 = 30, N1_Min = 5, N1_Max = 90, MinConvmV = 123, T_Sampling = 50,"
                            " Buzzer = -1 WHERE PCODE = 'P1130';"
                            "UPDATE PARAMETRI_AGGIUNTIVI SET Val_Default_CNG = 4100, CNG_Max = 9000 WHERE CODICE = 20;");
    EXPECT_TRUE(InizializzoTabellaDiagnosi());
    const VoceDiagnosi& v = voce("P1130");
    EXPECT_EQ(v.Tarature[N1].Predefinito, 30);
    EXPECT_EQ(v.Tarature[N1].Minimo, 5);
    EXPECT_EQ(v.Tarature[N1].Massimo, 90);
    EXPECT_EQ(v.Tarature[MinConvmV].Predefinito, 123);
    EXPECT_EQ(v.TempoCampionamento, 50);
    // The column holds -1 for true, so the flag must be read as nonzero rather than compared with
    // 1.
    EXPECT_TRUE(v.Buzzer.Previsto);
    EXPECT_FALSE(v.Ricommutazione.Previsto);
    EXPECT_EQ(ParametriAggiuntivi[20].Predefinito[AlimentazioneCNG], 4100);
    EXPECT_EQ(ParametriAggiuntivi[20].Massimo[AlimentazioneCNG], 9000);
    // The fuels have separate columns: changing the CNG default must leave the LPG one at 2200.
    EXPECT_EQ(ParametriAggiuntivi[20].Predefinito[AlimentazioneLPG], 2200);
}

TEST_F(DatabaseDiagnosticaTest, VersioneMinimaDalTestoArrotondataAlPari)
{
    // Keeps five rows so that the overall minimum can come from nowhere else. Comma and point both
    // work as decimal separator, and halves go to the even neighbour: 2.5 becomes 2 and 3.5
    // becomes 4. Text that is no number counts as 0, so the smallest of 2, 4, 0 and 12 is 0.
    creoDatabaseDiagnostica("DELETE FROM CODICI_DIAGNOSTICA WHERE PCODE NOT IN ('P1105', 'P1115', 'P1120', 'P1130', 'P1150');"
                            "UPDATE CODICI_DIAGNOSTICA SET VerSW_Min = '2,5' WHERE PCODE = 'P1105';"
                            "UPDATE CODICI_DIAGNOSTICA SET VerSW_Min = '3.5' WHERE PCODE = 'P1115';"
                            "UPDATE CODICI_DIAGNOSTICA SET VerSW_Min = 'abc' WHERE PCODE = 'P1120';"
                            "UPDATE CODICI_DIAGNOSTICA SET VerSW_Min = '12' WHERE PCODE = 'P1130';"
                            "UPDATE CODICI_DIAGNOSTICA SET VerSW_Min = '7', N2 = NULL WHERE PCODE = 'P1150';");
    EXPECT_TRUE(InizializzoTabellaDiagnosi());
    EXPECT_EQ(voce("P1105").VersioneMinima, 2);
    EXPECT_EQ(voce("P1115").VersioneMinima, 4);
    EXPECT_EQ(voce("P1120").VersioneMinima, 0);
    EXPECT_EQ(voce("P1130").VersioneMinima, 12);
    EXPECT_EQ(VersioneMinimaDiagnosi, 0); // the incomplete P1150 row does not count
    EXPECT_FALSE(voce("P1150").Previsto);
}

TEST_F(DatabaseDiagnosticaTest, CollegamentiAiParametriDalleColonne)
{
    // A link is kept when it names an existing parameter, counted from 1. Here 0, 35 and -3 fall
    // outside and turn into -1, the mark for an empty slot, while 5 is kept.
    creoDatabaseDiagnostica("UPDATE CODICI_DIAGNOSTICA SET P_Agg1 = 5, P_Agg2 = 0, P_Agg3 = 35, P_Agg4 = -3 WHERE PCODE = 'P1105';"
                            "UPDATE CODICI_DIAGNOSTICA SET P_Agg1 = 5, P_Agg2 = 14 WHERE PCODE = 'P1120';");
    EXPECT_TRUE(InizializzoTabellaDiagnosi());
    using A = std::array<std::int16_t, 5>;
    EXPECT_EQ(voce("P1105").Aggiuntivi, (A{5, -1, -1, -1, -1}));
    EXPECT_EQ(voce("P1120").Aggiuntivi, (A{5, 14, -1, -1, -1}));
    // Usato is derived from the links: a parameter is used when some code names it. Parameter 22
    // is still linked from a row this test does not change.
    EXPECT_TRUE(ParametriAggiuntivi[5].Usato);
    EXPECT_TRUE(ParametriAggiuntivi[14].Usato);
    EXPECT_FALSE(ParametriAggiuntivi[1].Usato); // no code names it any more
    EXPECT_TRUE(ParametriAggiuntivi[22].Usato);
}

TEST_F(DatabaseDiagnosticaTest, UnNullTieneIPredefinitiELaLetturaProsegue)
{
    // Three kinds of row: codes with a Null in a value or in a flag, a parameter with a Null
    // beside a valid new default, and complete rows that must still be read after the incomplete
    // ones.
    creoDatabaseDiagnostica("UPDATE CODICI_DIAGNOSTICA SET N1 = NULL WHERE PCODE = 'P1120';"
                            "UPDATE CODICI_DIAGNOSTICA SET Previsto = NULL WHERE PCODE = 'P1602';"
                            "UPDATE CODICI_DIAGNOSTICA SET N1 = 44 WHERE PCODE = 'P1130';"
                            "UPDATE PARAMETRI_AGGIUNTIVI SET Val_Default_LPG = 77, DINJ_Max = NULL WHERE CODICE = 14;"
                            "UPDATE PARAMETRI_AGGIUNTIVI SET Used = 0 WHERE CODICE = 15;");
    EXPECT_TRUE(InizializzoTabellaDiagnosi());
    // One Null discards the whole row, not just its column, so both codes fall back to the build
    // defaults: not foreseen, N1 20 and minimum version 4.
    for (const char* incompleto : {"P1120", "P1602"}) {
        EXPECT_FALSE(voce(incompleto).Previsto) << incompleto;
        EXPECT_EQ(voce(incompleto).Tarature[N1].Predefinito, 20) << incompleto;
        EXPECT_EQ(voce(incompleto).VersioneMinima, 4) << incompleto;
    }
    EXPECT_TRUE(voce("P1130").Previsto);
    EXPECT_EQ(voce("P1130").Tarature[N1].Predefinito, 44);
    // The 77 in the same row is dropped because DINJ_Max is Null, so the default stays 0 and the
    // parameter stays enabled. The complete row of parameter 15 does take effect.
    EXPECT_EQ(ParametriAggiuntivi[14].Predefinito[AlimentazioneLPG], 0);
    EXPECT_TRUE(ParametriAggiuntivi[14].Abilitato);
    EXPECT_FALSE(ParametriAggiuntivi[15].Abilitato);
}

// A missing column, unlike a Null in one row, makes the table unreadable, so the build returns
// false and no code becomes foreseen. The parameters had been loaded by then and keep their
// database values.
TEST_F(DatabaseDiagnosticaTest, UnaColonnaMancanteFermaLaLettura)
{
    creoDatabaseDiagnostica("ALTER TABLE CODICI_DIAGNOSTICA DROP COLUMN T_Sampling;");
    EXPECT_FALSE(InizializzoTabellaDiagnosi());
    EXPECT_FALSE(voce("P1105").Previsto);
    EXPECT_EQ(ParametriAggiuntivi[20].Predefinito[AlimentazioneCNG], 3700); // the parameters were read first
}

TEST_F(DatabaseDiagnosticaTest, FileDanneggiatoRifiutatoDopoUnaRiparazione)
{
    // There is no SQLite header to start from, so the repair has nothing to recover and the bytes
    // must come through unchanged.
    scrivo(fileDiagnostica(), QByteArray(4096, 'x'));
    EXPECT_FALSE(InizializzoTabellaDiagnosi());
    EXPECT_EQ(leggo(fileDiagnostica()), QByteArray(4096, 'x'));
}

// A damaged table is repaired as the sensor database is: the damaged bytes are
// kept beside the file and the fitter is told what was lost, the file named.
TEST_F(DatabaseDiagnosticaTest, PaginaDanneggiataRiparataConCopiaEPerditeDette)
{
    creoDatabaseDiagnostica();
    int pagina = 0;
    {
        std::optional<Database> db = Database::open(fileDiagnostica(), false);
        ASSERT_TRUE(db);
        QSqlQuery q = db->query("SELECT rootpage FROM sqlite_master WHERE name = ?", {TabellaParametriAggiuntivi});
        pagina = q.next() ? q.value(0).toInt() : 0;
    }
    // Page 1 holds the file header and the schema. The damage must hit a later page, so that the
    // file still opens and the table can still be found.
    ASSERT_GT(pagina, 1);
    QByteArray dati = leggo(fileDiagnostica());
    // SQLite counts pages from 1, so page 5, for example, starts at byte 16384. The arithmetic
    // relies on a page size of 4096. The fill byte is no valid page type, so the table's root
    // cannot be read.
    dati.replace((pagina - 1) * 4096, 4096, QByteArray(4096, '\x5a'));
    scrivo(fileDiagnostica(), dati);

    // Must exist before the build, as it records the messages the repair shows.
    RegistratoreFinestra finestra;
    QString errore;
    // The return value is left unchecked on this first run. What counts is that no error text is
    // set, because the losses are told in a window message instead.
    InizializzoTabellaDiagnosi(&errore);
    EXPECT_TRUE(errore.isEmpty()) << errore.toStdString();
    // The copy holds the file as it was before the repair, including the overwritten page.
    EXPECT_EQ(leggo(FileCopiaDanneggiato(fileDiagnostica())), dati);
    ASSERT_EQ(finestra.messaggi.size(), 1u);
    const QString& testo = finestra.messaggi[0].testo;
    // The message gives the table with the number of rows lost, then the repaired file and its
    // copy.
    EXPECT_TRUE(testo.contains(QStringLiteral("PARAMETRI_AGGIUNTIVI 34"))) << testo.toStdString();
    EXPECT_TRUE(testo.contains(QString::fromStdString(fileDiagnostica().string()))) << testo.toStdString();
    EXPECT_TRUE(testo.contains(QString::fromStdString(FileCopiaDanneggiato(fileDiagnostica()).string())));
    // Whole now: the next build repairs nothing and says nothing.
    EXPECT_TRUE(InizializzoTabellaDiagnosi(&errore));
    EXPECT_EQ(finestra.messaggi.size(), 1u);
    // A second repair would have made a copy with number 2; its absence confirms that the first
    // one was enough.
    EXPECT_FALSE(fs::exists(FileCopiaDanneggiato(fileDiagnostica(), 2)));
}

// A file the repair cannot mend, or one another program holds locked: the
// build fails with the reason and the file named, and the file is left as it was.
TEST_F(DatabaseDiagnosticaTest, FileInutilizzabileONonDisponibileNominato)
{
    const QString nome = QString::fromStdString(fileDiagnostica().string());
    // The expected texts are put together from the language file as the build does it: message,
    // line break, file path.
    const QString danneggiato = LeggoTestoLingua(SezioneLinguaDatabase, "ERRORE_DANNEGGIATO") + '\n' + nome;
    const QString occupato = LeggoTestoLingua(SezioneLinguaDatabase, "ERRORE_OCCUPATO") + '\n' + nome;
    // With an empty text the comparison below would reduce to the file name and could no longer
    // tell one error from another.
    ASSERT_FALSE(LeggoTestoLingua(SezioneLinguaDatabase, "ERRORE_OCCUPATO").isEmpty());

    scrivo(fileDiagnostica(), QByteArray(4096, 'x'));
    QString errore;
    EXPECT_FALSE(InizializzoTabellaDiagnosi(&errore));
    EXPECT_EQ(errore, danneggiato);
    // No copy is made when there is nothing to repair, since the file itself stays in place
    // unchanged.
    EXPECT_FALSE(fs::exists(FileCopiaDanneggiato(fileDiagnostica())));

    creoDatabaseDiagnostica();
    const QByteArray sano = leggo(fileDiagnostica());
    std::optional<Database> altro = Database::open(fileDiagnostica(), false);
    ASSERT_TRUE(altro);
    // An exclusive transaction on a second connection keeps other connections from reading, so the
    // build meets a busy file although its contents are sound.
    ASSERT_TRUE(altro->exec("BEGIN EXCLUSIVE"));
    // Cleared so that the text checked next can only come from the second call.
    errore.clear();
    EXPECT_FALSE(InizializzoTabellaDiagnosi(&errore));
    EXPECT_EQ(errore, occupato);
    EXPECT_FALSE(voce("P1105").Previsto);
    EXPECT_FALSE(fs::exists(FileCopiaDanneggiato(fileDiagnostica())));
    EXPECT_EQ(leggo(fileDiagnostica()), sano);
    // Closing the other connection ends its transaction and frees the lock. The same untouched
    // file then builds, which shows the failure was temporary and was not treated as damage.
    altro.reset();
    EXPECT_TRUE(InizializzoTabellaDiagnosi(&errore));
    EXPECT_TRUE(voce("P1105").Previsto);
}

// A file that opens but cannot be read names what is wrong: the file, the
// table, the row and column, the value; the build fails and the file stays.
TEST_F(DatabaseDiagnosticaTest, OgniDannoDettoConFileTabellaRigaEValore)
{
    struct Caso {
        const char* nome;
        const char* sql;  // run on the shipped rows; null: the file emptied to 0 bytes
        const char* chiave;
        QStringList nominati; // besides the file
    };
    // The cases go from the whole file down to a single value. Text in a number column, such as
    // 'venti' in N1, fails the build and is quoted with its row key, whereas a Null there would
    // only drop the row.
    const Caso casi[] = {
        {"0 bytes", nullptr, "ERRORE_FILE_VUOTO", {}},
        {"codes table dropped", "DROP TABLE CODICI_DIAGNOSTICA;", "ERRORE_TABELLA_MANCANTE", {"CODICI_DIAGNOSTICA"}},
        {"parameters table dropped", "DROP TABLE PARAMETRI_AGGIUNTIVI;", "ERRORE_TABELLA_MANCANTE",
         {"PARAMETRI_AGGIUNTIVI"}},
        {"column dropped", "ALTER TABLE CODICI_DIAGNOSTICA DROP COLUMN T_Sampling;", "ERRORE_COLONNA_MANCANTE",
         {"CODICI_DIAGNOSTICA", "T_Sampling"}},
        {"text in a number column", "UPDATE CODICI_DIAGNOSTICA SET N1 = 'venti' WHERE PCODE = 'P1130';",
         "ERRORE_VALORE", {"CODICI_DIAGNOSTICA", "PCODE = P1130", "N1", "venti"}},
        {"text in a parameter", "UPDATE PARAMETRI_AGGIUNTIVI SET LPG_Max = 'x1' WHERE CODICE = 14;", "ERRORE_VALORE",
         {"PARAMETRI_AGGIUNTIVI", "CODICE = 14", "LPG_Max", "x1"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        fs::create_directories(cartella / "SENSORI");
        if (c.sql)
            creoDatabaseDiagnostica(c.sql);
        else
            scrivo(fileDiagnostica(), {});
        // Taken after the case's change, so the later comparison covers what the build did and not
        // the preparation.
        const QByteArray prima = leggo(fileDiagnostica());
        QString errore;
        EXPECT_FALSE(InizializzoTabellaDiagnosi(&errore));
        const QString atteso = LeggoTestoLingua(SezioneLinguaDatabase, c.chiave);
        // An empty text would make the prefix test below succeed for any error.
        ASSERT_FALSE(atteso.isEmpty());
        // The language text has placeholders starting with '%', which the error shows filled in,
        // so only the part before the first one is compared. Without a placeholder indexOf gives
        // -1, and left then returns the whole text.
        EXPECT_TRUE(errore.startsWith(atteso.left(atteso.indexOf('%')))) << errore.toStdString();
        EXPECT_TRUE(errore.contains(QString::fromStdString(fileDiagnostica().string()))) << errore.toStdString();
        for (const QString& n : c.nominati)
            EXPECT_TRUE(errore.contains(n)) << n.toStdString() << " in " << errore.toStdString();
        EXPECT_EQ(leggo(fileDiagnostica()), prima);
        // Missing tables, missing columns and wrong values are reported and not repaired, so no
        // copy may appear.
        EXPECT_FALSE(fs::exists(FileCopiaDanneggiato(fileDiagnostica())));
    }
}

TEST_F(DatabaseDiagnosticaTest, LaLetturaNonToccaIlFileEDueVolteEComeUna)
{
    creoDatabaseDiagnostica();
    const QByteArray prima = leggo(fileDiagnostica());
    EXPECT_TRUE(InizializzoTabellaDiagnosi());
    // Copies, not references: the second load writes to the same global tables and would otherwise
    // be compared with itself.
    const auto tabella = TabellaDiagnosi;
    const auto parametri = ParametriAggiuntivi;
    // Loads again over tables already filled, without going through InizializzoTabellaDiagnosi.
    // Links must not pile up and flags must not change on the second pass.
    EXPECT_TRUE(CaricoTabelleDiagnostica());
    EXPECT_EQ(leggo(fileDiagnostica()), prima);
    for (int k = 0; k < NumeroCodiciDiagnosi; ++k) {
        EXPECT_EQ(TabellaDiagnosi[std::size_t(k)].Aggiuntivi, tabella[std::size_t(k)].Aggiuntivi);
        EXPECT_EQ(TabellaDiagnosi[std::size_t(k)].Previsto, tabella[std::size_t(k)].Previsto);
    }
    // Parameters are numbered from 1, so the last number is included in the loop.
    for (int n = 1; n <= NumeroParametriAggiuntivi; ++n)
        EXPECT_EQ(ParametriAggiuntivi[std::size_t(n)].Usato, parametri[std::size_t(n)].Usato) << n;
}

} // namespace
} // namespace gasecu::test
