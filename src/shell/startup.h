#pragma once
// The start-up sequence of the program.
#include "platform/clock.h"

#include <QDate>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>


namespace gasecu {

class InstanceLock;

// What start-up asks of the subsystems above the shell; src/app installs it
// (Porta<PortaAvvio>).
class PortaAvvio {
public:
    virtual ~PortaAvvio() = default;
    // The home-menu tables.
    virtual void inizializzoColoriMenu() = 0;
    // The program's global reset, every owner's in order.
    virtual void inizializzoVariabiliGlobali() = 0;
    // The OBD tables.
    virtual void inizializzoTabellaPID() = 0;
    // No ECU identified.
    virtual void azzeroIdentificazioneCentralina() = 0;
};

struct OpzioniAvvio {
    Clock* orologio = nullptr;                   // today's date for the date check, the splash wait
    std::filesystem::path cartellaDati;          // becomes CartellaProgramma
    std::filesystem::path cartellaSpedita;       // seeds cartellaDati; empty: no seeding
    QString commentoBuild;                       // the edition's build comment
    // The date page, shown modally with the build date; returns Tasto_Premuto
    // (1 confirmed, 3 cancelled, 5 closed otherwise).
    std::function<int(QDate dataBuild)> mostroCalendario;
    // The splash page of the VESTOL and QU editions: shown, then closed.
    std::function<void()> aproSplash;
    std::function<void()> chiudoSplash;
    // Shows the main window (its load shows the home page).
    std::function<void()> aproFinestraPrincipale;
    // Runs the work the start leaves for once the main window has been drawn
    // (the shipped data the start does not read, the leftovers of interrupted
    // writes); unset, it runs at once.
    std::function<void(std::function<void()>)> dopoPrimoDisegno;
};

// CartellaNonDisponibile: the data folder cannot be created; BloccoNonDisponibile:
// it exists but the lock cannot be made there (read-only, no permission, no
// file at the lock's name); BloccoAltroComputer: the lock names another
// computer. Each is told to the user before Main returns; a second copy on
// this computer ends without a word.
enum class EsitoAvvio { Avviato, GiaInEsecuzione, DataAnnullata, CartellaNonDisponibile, BloccoNonDisponibile,
                        BloccoAltroComputer };
// The program's exit status for a start-up that ended early: non-zero when it failed.
int CodiceUscita(EsitoAvvio esito);

struct Avvio {
    EsitoAvvio esito = EsitoAvvio::Avviato;
    std::shared_ptr<InstanceLock> blocco; // held while the program runs: one instance per data folder
};

// The program's start-up, in its order. The app calls it with the real clock,
// the per-user data folder and its pages; tests with virtual time.
Avvio Main(const OpzioniAvvio& opzioni);

// The end of a run, however it ends (the exit, the save-map page's end, a
// stop asked by the system): the map work files go (the map image, its
// diagnostic copy, the merged map), which nothing reads past the run; the
// traffic trace stays for the fitter to read.
void FineProgramma();

// 44 for a locale writing 10.4 as "10,4", 46 for "10.4".
char LeggoSeparatoreDecimale();
// The build date "DD/MM/YYYY" as a date; invalid when it is not one.
QDate DataBuildComeData(const QString& testo);
// The date page is due when now is not later than the build day at 00:00.
bool DataDaControllare(const QDateTime& adesso, const QDate& dataBuild);

} // namespace gasecu
