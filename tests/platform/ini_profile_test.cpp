/*
 * Pins down the INI profile functions by laying exact bytes on disk, calling them, and comparing
 * both the values they return and the bytes they leave. Tables of cases drive the single read and
 * single write tests; separate tests cover refused and failed writes, listings, encodings, damaged
 * files and batches of keys. Each test makes its own TempFolder, so no file passes from one to
 * another. File contents are compared as raw bytes, which is what shows a changed encoding, line
 * end or key order that a read through the same functions could hide.
 */
#include "platform/ini_profile.h"
#include "temp_folder.h"
#include "platform/files.h"

#include <vector>


using namespace gasecu;

namespace {

// One row of the read table. The expected text is UTF-8 whatever encoding the file is in: the
// Windows-1252 row stores its accented letter as the single byte E9 and expects C3 A9.
struct ReadCase {
    const char* what;
    const char* file; // nullptr: no file
    const char* section;
    const char* key;
    const char* expected;
};

// Names match in any case, the first match wins, and one pair of quotes at most comes off a value.
// So K=""x"" gives "x" with its inner quotes, and a second section [s] after [S] does not override
// K: the answer is 1, not 3.
const ReadCase kReads[] = {
    {"missing file", nullptr, "SERIALE", "PORTA", "dflt"},
    {"missing section", "[A]\r\nPORTA=COM2\r\n", "SERIALE", "PORTA", "dflt"},
    {"missing key", "[SERIALE]\r\nBAUD=1\r\n", "SERIALE", "PORTA", "dflt"},
    {"plain", "[SERIALE]\r\nPORTA=COM2\r\n", "SERIALE", "PORTA", "COM2"},
    {"names ignore case", "[Seriale]\r\nporta=COM2\r\n", "SERIALE", "PORTA", "COM2"},
    {"value keeps its case", "[S]\r\nK=MiXeD\r\n", "s", "k", "MiXeD"},
    {"blanks around names and value", "  [ S ]  \r\n  K  =   v w  \r\n", "S", "K", "v w"},
    {"tab around value", "[S]\r\nK=\tv\t\r\n", "S", "K", "v"},
    {"double quotes removed", "[S]\r\nK=\" a b \"\r\n", "S", "K", " a b "},
    {"single quotes removed", "[S]\r\nK='x'\r\n", "S", "K", "x"},
    {"only one pair of quotes", "[S]\r\nK=\"\"x\"\"\r\n", "S", "K", "\"x\""},
    {"unmatched quote kept", "[S]\r\nK=\"x\r\n", "S", "K", "\"x"},
    {"empty value is not the default", "[S]\r\nK=\r\n", "S", "K", ""},
    {"value with =", "[S]\r\nK=a=b\r\n", "S", "K", "a=b"},
    {"line without = is no key", "[S]\r\nK\r\nL=1\r\n", "S", "K", "dflt"},
    {"comment line is no key", "[S]\r\n;K=1\r\n", "S", "K", "dflt"},
    {"first of two equal keys", "[S]\r\nK=first\r\nk=second\r\n", "S", "K", "first"},
    {"first of two equal sections", "[S]\r\nK=1\r\n[T]\r\nK=2\r\n[s]\r\nK=3\r\n", "S", "K", "1"},
    {"key of another section", "[S]\r\nA=1\r\n[T]\r\nK=2\r\n", "S", "K", "dflt"},
    {"LF line ends", "[S]\nK=lf\n", "S", "K", "lf"},
    {"no final line end", "[S]\r\nK=end", "S", "K", "end"},
    {"UTF-8 value", "[S]\r\nK=caf\xC3\xA9 \xE2\x82\xAC\r\n", "S", "K", "caf\xC3\xA9 \xE2\x82\xAC"},
    {"Windows-1252 value", "[S]\r\nK=caf\xE9 \x80\r\n", "S", "K", "caf\xC3\xA9 \xE2\x82\xAC"},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBF[S]\r\nK=bom\r\n", "S", "K", "bom"},
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

// The file is laid down only when the row has one, so the same body also covers a read from a path
// where nothing exists.
TEST_P(IniRead, ReturnsWhatTheCallersExpect)
{
    const ReadCase& c = GetParam();
    TempFolder t;
    const auto file = t / "SET.INI";
    if (c.file)
        TempFolder::put(file, c.file);
    // The default "dflt" occurs in none of the table's files, so a result of "dflt" can only mean
    // that no value was found. That is what tells an empty value from a missing key.
    EXPECT_EQ(LeggoProfilo(file, c.section, c.key, "dflt"), QString::fromUtf8(c.expected)) << c.what;
}

// The generated test names carry only the row's index, so the row's text in the failure message is
// what identifies it.
INSTANTIATE_TEST_SUITE_P(Cases, IniRead, ::testing::ValuesIn(kReads));

// A setting holds 254 characters: a longer value is refused when written and
// never read back cut (cut, a path names another file); the default stands in.
TEST(IniProfile, AValueLongerThanASettingHoldsIsNeverCut)
{
    TempFolder t;
    const auto file = t / "SET.INI";
    // 5 characters of "/dev/" and 249 of 'p' make 254, the longest value that is still accepted.
    const QString intero = "/dev/" + QString(249, 'p');
    // Ties the constant to the lengths used below: if it moved, 254 and 255 would no longer lie on
    // either side of the limit, so the test stops here.
    ASSERT_EQ(intero.size(), ValoreProfiloMassimo);
    ASSERT_TRUE(ScrivoProfilo(file, "SERIALE", "PORTA", intero));
    EXPECT_EQ(LeggoProfilo(file, "SERIALE", "PORTA", "COM1"), intero);
    const std::string prima = TempFolder::get(file);
    // One character more, 255 in all, is refused.
    EXPECT_FALSE(ScrivoProfilo(file, "SERIALE", "PORTA", intero + "q"));
    // The first key is acceptable alone and would change the file; the second, at 266 characters,
    // makes the whole batch fail. The unchanged bytes below show that no part of it was written.
    EXPECT_FALSE(ScrivoProfili(file, {{"SERIALE", "BAUDRATE", "9600"}, {"MEMORIZZAZIONE", "FileMemor", QString(266, 'f')}}));
    EXPECT_EQ(TempFolder::get(file), prima);

    // These values go straight to disk because ScrivoProfilo would refuse them. The single read
    // answers with the default, while the listing returns the text at its full length.
    for (int lunghezza : {255, 266, 300}) {
        SCOPED_TRACE(lunghezza);
        TempFolder::put(file, "[S]\r\nK=" + std::string(std::size_t(lunghezza), 'x') + "\r\n");
        EXPECT_EQ(LeggoProfilo(file, "S", "K", "dflt"), "dflt");
        // listed whole: a reader that caps its texts does so itself
        EXPECT_EQ(LeggoChiavi(file, "S").value(0).second, QString(lunghezza, 'x'));
    }
}

// One row of the write table. The last field is the whole file expected afterwards, not just the
// changed line, so a lost comment or a moved key fails too.
struct WriteCase {
    const char* what;
    const char* before; // nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// A changed line is written again as key=value without blanks but with the key's own spelling: "
// Key = old" set through KEY becomes "Key=n". A new key goes after the last line of its section
// that is not blank, so the empty line before the next section stays where it was.
const WriteCase kWrites[] = {
    {"into a missing file", nullptr, "SERIALE", "PORTA", "COM1", "[SERIALE]\r\nPORTA=COM1\r\n"},
    {"over an existing value", "[S]\r\nK=old\r\nL=2\r\n", "S", "K", "new", "[S]\r\nK=new\r\nL=2\r\n"},
    {"existing key keeps its spelling", "[S]\r\n  Key = old\r\n", "s", "KEY", "n", "[S]\r\nKey=n\r\n"},
    {"only the first of two equal keys", "[S]\r\nK=1\r\nK=2\r\n", "S", "K", "x", "[S]\r\nK=x\r\nK=2\r\n"},
    {"new key after the section's last line", "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n", "S", "K", "v",
     "[S]\r\nA=1\r\nK=v\r\n\r\n[T]\r\nB=2\r\n"},
    {"new key in an empty section", "[S]\r\n[T]\r\n", "S", "K", "v", "[S]\r\nK=v\r\n[T]\r\n"},
    {"new section at the end", "; top\r\n[A]\r\nX=1\r\n", "B", "K", "v", "; top\r\n[A]\r\nX=1\r\n[B]\r\nK=v\r\n"},
    {"comments and unknown lines kept", "[S]\r\n; note\r\nnoequals\r\nK=1\r\n", "S", "K", "2",
     "[S]\r\n; note\r\nnoequals\r\nK=2\r\n"},
    {"LF file comes back as CR LF", "[S]\nA=1\nK=1\n", "S", "K", "2", "[S]\r\nA=1\r\nK=2\r\n"},
    {"Windows-1252 file stays Windows-1252", "[S]\r\nA=\xE9\r\n", "S", "K", "\xC3\xA8",
     "[S]\r\nA=\xE9\r\nK=\xE8\r\n"},
    {"empty file", "", "S", "K", "v", "[S]\r\nK=v\r\n"},
};

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyItsKey)
{
    const WriteCase& c = GetParam();
    TempFolder t;
    const auto file = t / "SET.INI";
    // Tests the pointer, not the text: the row with "" still creates a file of zero bytes, which
    // is a different case from no file.
    if (c.before)
        TempFolder::put(file, c.before);
    ASSERT_TRUE(ScrivoProfilo(file, c.section, c.key, QString::fromUtf8(c.value))) << c.what;
    EXPECT_EQ(TempFolder::get(file), c.after) << c.what;
    // Reads back with the names as the caller gave them, so a key stored under another spelling
    // must still be found.
    EXPECT_EQ(LeggoProfilo(file, c.section, c.key, "dflt"), QString::fromUtf8(c.value)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, IniWrite, ::testing::ValuesIn(kWrites));

// A line break in a value or section name, or an = in a key, would be read back as other lines or
// another key. Such a write has to fail before the file is touched.
TEST(IniWrite, RefusesLineBreaksThatWouldAddKeys)
{
    TempFolder t;
    const auto file = t / "SET.INI";
    TempFolder::put(file, "[S]\r\nK=1\r\n");
    EXPECT_FALSE(ScrivoProfilo(file, "S", "K", "2\r\nADMIN=1"));
    EXPECT_FALSE(ScrivoProfilo(file, "S\n[X", "K", "2"));
    EXPECT_FALSE(ScrivoProfilo(file, "S", "K=J", "2"));
    EXPECT_EQ(TempFolder::get(file), "[S]\r\nK=1\r\n");
}

TEST(IniWrite, FailedWriteReturnsFalseAndKeepsTheOldFile)
{
    TempFolder t;
    const auto file = t / "SET.INI";
    const std::string before = "[S]\r\nK=old\r\n";
    TempFolder::put(file, before);
    {
        // The new text takes 12 bytes, 5 for the section line and 7 for the key, so it cannot fit
        // within 8. The inner block ends the limit before the checks that follow.
        FileSizeLimit full(8);
        EXPECT_FALSE(ScrivoProfilo(file, "S", "K", "new"));
    }
    EXPECT_EQ(TempFolder::get(file), before);
    // Counts the folder's entries: 1 is SET.INI alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path()), {}), 1) << "temporary file left behind";
}

TEST(IniWrite, UnreadableFileIsNotReplaced)
{
    TempFolder t;
    const auto file = t / "SET.INI";
    // Something that exists but cannot be read must not be taken for a missing file, since a write
    // to a missing file creates one.
    std::filesystem::create_directory(file); // there, but no file to read
    EXPECT_FALSE(ScrivoProfilo(file, "S", "K", "v"));
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST(IniWrite, MissingFolderIsAFailure)
{
    TempFolder t;
    EXPECT_FALSE(ScrivoProfilo(t / "no" / "SET.INI", "S", "K", "v"));
}

TEST(IniSections, ListsSectionsAndKeysInFileOrder)
{
    TempFolder t;
    const auto file = t / "SET.INI";
    // [b] repeats [B] and x repeats X, so the listing keeps the first of each under its first
    // spelling: Z=9 and x=3 do not appear, and Y comes without its quotes.
    TempFolder::put(file, "[B]\r\nY=\"2\"\r\nX=1\r\nx=3\r\n[A]\r\n[b]\r\nZ=9\r\n");
    EXPECT_EQ(LeggoSezioni(file), (QStringList{"B", "A"}));
    const QList<QPair<QString, QString>> want{{"Y", "2"}, {"X", "1"}};
    EXPECT_EQ(LeggoChiavi(file, "b"), want);
    // An unknown section gives an empty list.
    EXPECT_TRUE(LeggoChiavi(file, "C").isEmpty());
}

TEST(IniSections, WholeReadGivesWhatSectionsAndKeysGive)
{
    TempFolder t;
    const auto file = t / "SET.INI";
    // keys before any section, a repeated section, a repeated key, an empty section
    TempFolder::put(file, "W=0\r\n[B]\r\nY=\"2\"\r\nX=1\r\nx=3\r\n[A]\r\n[b]\r\nZ=9\r\n[C]\r\nK=a=b\r\n");
    // Reading everything in one pass must agree with the separate listings, in content and in
    // order. W=0 stands before any section and so shows up in neither.
    const QList<SezioneProfilo> tutto = LeggoProfiloIntero(file);
    QStringList nomi;
    for (const SezioneProfilo& s : tutto) {
        nomi << s.nome;
        EXPECT_EQ(s.chiavi, LeggoChiavi(file, s.nome)) << s.nome.toStdString();
    }
    EXPECT_EQ(nomi, LeggoSezioni(file));
    EXPECT_TRUE(LeggoProfiloIntero(t / "NONE.INI").isEmpty());

    // names beyond ASCII repeat under another case as well
    const auto accenti = t / "ACCENTI.INI";
    // The two section names differ only in the case of their first letter, as do the two keys.
    // Folding ASCII letters alone would give two sections; the expected result is one, holding the
    // first key with value 1 and without Q.
    TempFolder::put(accenti, "[\xC3\x84RA]\r\n\xC3\x89=1\r\n\xC3\xA9=2\r\n[\xC3\xA4ra]\r\nQ=1\r\n");
    const QList<SezioneProfilo> unica = LeggoProfiloIntero(accenti);
    // Stops the test here if the list is empty, because the lines below index its first element.
    ASSERT_EQ(unica.size(), 1);
    EXPECT_EQ(unica[0].nome, QStringLiteral("\u00C4RA"));
    const QList<QPair<QString, QString>> prima{{QStringLiteral("\u00C9"), QStringLiteral("1")}};
    EXPECT_EQ(unica[0].chiavi, prima);
    EXPECT_EQ(LeggoChiavi(accenti, QStringLiteral("\u00E4RA")), prima);
    EXPECT_EQ(LeggoSezioni(accenti), QStringList{QStringLiteral("\u00C4RA")});
}

} // namespace

namespace {

// The file contents are std::string because the UTF-16 row holds zero bytes, at which a plain C
// string would end.
struct EncodingCase {
    const char* what;
    std::string before;
    const char* value;
    std::string after; // empty: the write is refused and the file stays as it was
};

} // namespace

TEST(IniProfile, WriteKeepsTheEncodingTheFileWasReadIn)
{
    // The UTF-16 lengths are given by hand: 2 bytes of mark and five characters of 2 bytes make
    // 12, and the new line K=é with its line end adds five more characters, giving 22.
    const EncodingCase cases[] = {
        {"UTF-8", "[A]\r\nN=Societ\xC3\xA0\r\n", "caf\xC3\xA9", "[A]\r\nN=Societ\xC3\xA0\r\nK=caf\xC3\xA9\r\n"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[A]\r\nN=x\r\n", "\xE2\x82\xAC",
         "\xEF\xBB\xBF[A]\r\nN=x\r\nK=\xE2\x82\xAC\r\n"},
        // One stray byte makes the whole file Windows-1252: its UTF-8 letters
        // must come back as the same bytes, not as two characters each.
        {"UTF-8 with a stray byte", "[A]\r\nN=Societ\xC3\xA0\r\nM=\x96\r\n", "",
         "[A]\r\nN=Societ\xC3\xA0\r\nM=\x96\r\nK=\r\n"},
        {"Windows-1252", "[A]\r\nN=caf\xE9\r\n", "\xE2\x82\xAC", "[A]\r\nN=caf\xE9\r\nK=\x80\r\n"},
        {"Windows-1252 lacks the letter", "[A]\r\nN=caf\xE9\r\n", "\xD0\x96", ""},
        {"UTF-16 LE", std::string("\xFF\xFE[\0A\0]\0\r\0\n\0", 12), "\xC3\xA9",
         std::string("\xFF\xFE[\0A\0]\0\r\0\n\0K\0=\0\xE9\0\r\0\n\0", 22)},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder t;
        const auto file = t / "S.INI";
        TempFolder::put(file, c.before);
        const bool written = ScrivoProfilo(file, "A", "K", QString::fromUtf8(c.value));
        EXPECT_EQ(written, !c.after.empty());
        EXPECT_EQ(TempFolder::get(file), c.after.empty() ? c.before : c.after);
        // A refused write leaves no key K in the file, so there is nothing to read back.
        if (written) {
            EXPECT_EQ(LeggoProfilo(file, "A", "K", "dflt"), QString::fromUtf8(c.value));
        }
    }
}

TEST(IniProfile, AFileThatIsNotTextIsKeptBesideBeforeItIsWrittenAgain)
{
    TempFolder t;
    const auto file = t / "S.INI";
    std::string garbage;
    // 131 is odd, so any 256 steps in a row run through all byte values, zero included.
    for (int i = 0; i < 600; ++i)
        garbage += char((i * 131 + 7) & 0xFF);
    // A UTF-16 mark over an odd number of bytes is not UTF-16 either.
    const std::string variants[] = {garbage + char(1), std::string("\xFE\xFF\xE2")};
    // The round number is also the number of the copy expected: the second damaged file must get a
    // copy of its own and not take the place of the first.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        TempFolder::put(file, variants[round - 1]);
        ASSERT_TRUE(ScrivoProfilo(file, "A", "K", "v"));
        EXPECT_EQ(TempFolder::get(file), "[A]\r\nK=v\r\n");
        EXPECT_EQ(TempFolder::get(KeptProfileCopy(file, round)), variants[round - 1]);
        // once text again, a write keeps no further copy
        ASSERT_TRUE(ScrivoProfilo(file, "A", "L", "w"));
        EXPECT_FALSE(std::filesystem::exists(KeptProfileCopy(file, round + 1)));
    }
    // Checked again after both rounds, since the second one could have overwritten the first copy.
    EXPECT_EQ(TempFolder::get(KeptProfileCopy(file, 1)), garbage + char(1));
}

TEST(IniProfile, ADamagedFileKeepsWhatCanStillBeReadAndTellsWhereTheCopyIs)
{
    TempFolder t;
    const auto file = t / "S.INI";
    // A key before any section belongs to none and goes; a tab and a space are text and stay.
    const std::string danneggiato("SCIOLTA=1\r\n[SERIALE]\r\nPORTA=/dev/ttyUSB0\r\nNOTA=a\tb\r\nAUTO=Punto 1.2\r\n"
                                  "BAUD\0RATE=9600\r\n[GRAFICI]\r\nNGrafici=3\r\n",
                                  107);
    // Guards the length given by hand: one byte too few would end in '\r', one too many in the
    // string's closing zero.
    ASSERT_EQ(danneggiato.back(), '\n');
    TempFolder::put(file, danneggiato);
    std::filesystem::path copia;
    // The third argument receives the path of the copy. The zero byte inside BAUD RATE spoils that
    // line alone, so the sections and keys around it survive in the expected text.
    ASSERT_TRUE(ScrivoProfili(file, {{"ULTIMI_PERCORSI", "SALVAONLINE", ""}}, &copia));
    EXPECT_EQ(copia, KeptProfileCopy(file, 1));
    EXPECT_EQ(TempFolder::get(copia), danneggiato);
    EXPECT_EQ(TempFolder::get(file), "[SERIALE]\r\nPORTA=/dev/ttyUSB0\r\nNOTA=a\tb\r\nAUTO=Punto 1.2\r\n[GRAFICI]\r\nNGrafici=3\r\n"
                                     "[ULTIMI_PERCORSI]\r\nSALVAONLINE=\r\n");
    // text again: the next write keeps no copy and says none
    ASSERT_TRUE(ScrivoProfili(file, {{"SERIALE", "BAUDRATE", "38400"}}, &copia));
    // The variable still held the first copy's path, so the call has to clear it, not merely leave
    // it alone.
    EXPECT_TRUE(copia.empty());
}

namespace {
// The files writeFileWhole put in place while it lives.
struct WritesSeen {
    std::vector<std::filesystem::path> files;
    WritesSeen()
    {
        // The watcher captures this object's address, so it has to be removed before the object
        // goes; the destructor does that.
        setFileWriteWatcher([this](const std::filesystem::path& f) { files.push_back(f); });
    }
    ~WritesSeen() { setFileWriteWatcher({}); }
};
} // namespace

TEST(IniWriteMany, WritesTheFileOnceAndOnlyWhenSomethingChanges)
{
    struct Case {
        const char* what;
        const char* before; // nullptr: no file
        QList<VoceProfilo> keys;
        // Needed beside the expected bytes: when the values are the same, a needless rewrite would
        // leave identical contents, and only the number of writes tells the two apart.
        bool rewritten;
        const char* after; // the bytes afterwards
        // Rows that leave this out expect success, including those where nothing needs writing;
        // only the refused batch sets it to false.
        bool accepted = true;
    };
    // Keys are grouped by section, not by their order in the batch: A/K, B/L, A/M puts M under
    // [A], ahead of [B]. In the refused row the valid K=5 is dropped along with the bad key.
    const Case cases[] = {
        {"new file from many keys", nullptr,
         {{"A", "K", "1"}, {"B", "L", "2"}, {"A", "M", "3"}}, true, "[A]\r\nK=1\r\nM=3\r\n[B]\r\nL=2\r\n"},
        {"same values", "[A]\r\nK=1\r\n[B]\r\nL=2\r\n", {{"a", "k", "1"}, {"B", "L", "2"}}, false,
         "[A]\r\nK=1\r\n[B]\r\nL=2\r\n"},
        {"empty value already empty", "[U]\r\nP=\r\nQ=\r\n", {{"U", "P", ""}, {"U", "Q", ""}}, false, "[U]\r\nP=\r\nQ=\r\n"},
        // "= 1" reads as 1 but the line is rewritten in the usual form
        {"same value spelled otherwise", "[A]\r\nK = 1\r\n", {{"A", "K", "1"}}, true, "[A]\r\nK=1\r\n"},
        {"one of two changed", "[A]\r\nK=1\r\nL=2\r\n", {{"A", "K", "1"}, {"A", "L", "9"}}, true,
         "[A]\r\nK=1\r\nL=9\r\n"},
        {"file without its final line end", "[A]\r\nK=1", {{"A", "K", "1"}}, true, "[A]\r\nK=1\r\n"},
        {"one key refused: nothing written", "[A]\r\nK=1\r\n", {{"A", "K", "5"}, {"A", "L", "x\r\nADMIN=1"}}, false,
         "[A]\r\nK=1\r\n", false},
        {"Windows-1252 file stays so", "[A]\r\nN=Societ\xE0\r\n", {{"A", "K", "1"}}, true,
         "[A]\r\nN=Societ\xE0\r\nK=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder t;
        const auto file = t / "SET.INI";
        if (c.before)
            TempFolder::put(file, c.before);
        // Created after the starting file is laid down, so it counts only what ScrivoProfili puts
        // in place.
        WritesSeen seen;
        EXPECT_EQ(ScrivoProfili(file, c.keys), c.accepted);
        // One write for the whole batch, however many keys it changes, and none when the file
        // already says the same or the batch is refused.
        EXPECT_EQ(seen.files.size(), c.rewritten ? 1u : 0u);
        EXPECT_EQ(TempFolder::get(file), c.after);
    }
}
