#pragma once
#include <QString>
#include <filesystem>

namespace gasecu {

// The folder every file of the program is found in (the per-user data folder).
inline std::filesystem::path CartellaProgramma;
// Where the program stages the files of a write of several files, and keeps
// what it copies or deletes until that is whole (workFolderOf).
std::filesystem::path CartellaLavoro();
// The locale's decimal separator: 44 (',') or 46 ('.').
inline char SeparatoreDecimale = '.';

// Build identity, compiled in.
QString VersioneProgramma(); // "3.06"
// major, ".", minor with two digits: 3 and 6 give "3.06"
QString TestoVersione(int major, int minor);

// The work files in the program folder, deleted at start-up or with the map flags.
inline const QString FileTraccia = QStringLiteral("MESSAGGI.TXT");
inline const QString FileImmagineMappa = QStringLiteral("OWLMAPPA.TMP");
inline const QString FileDiagnosiMappa = QStringLiteral("OWLDIAGNOSI.TMP");
inline const QString FileMappaUnita = QStringLiteral("MAP_VAR.tmp");
int VersioneMajor();
int VersioneMinor();
QString DataBuild();         // "DD/MM/YYYY"
QString TestoAzienda();      // fields split by '#'
QString DescrizioneFile();   // file description of the version information

} // namespace gasecu
