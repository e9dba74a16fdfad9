#pragma once
// The save-map page's work: opened in place of a home-page action (or as a save
// step of the guided set-up) while the maps are changed and not saved, it saves
// the map image as a user map pair, programs the ECU with it through the
// programming engine, or refuses and resets the ECU, and then carries out the
// action it interrupted. The page shows what this controller decides through
// VistaSalvaOWL.
#include "link_services/recovery.h"
#include "mapfiles/map_choice.h"
#include "mapfiles/map_tree.h"
#include "platform/clock.h"
#include "reprogram/programming.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

namespace gasecu {

inline constexpr int CodicePaginaSalvaOWL = 21;
// 3B CE 00 and the ECU reset of the refusal.
inline constexpr int CodiceRifiutoSalvaOWL = 625;
// The reconnection that ends a run.
inline constexpr int CodiceFineSalvaOWL = 626;
inline const QString NomeFileUnione = QStringLiteral("MAP_VAR.tmp");

// The map with the variator software merged in, in the program folder: every
// line of the map except its S8 records, then the S1 records of the software,
// then the map's last S8 record (an empty line when it has none), CR LF after
// each. Rebuilt on every call. Returns the merged file's path in every case;
// when an input is missing or a file cannot be read or written, no merged file
// is left, so a truncated map can never be sent.
std::filesystem::path UniscoFileS19(const std::filesystem::path& mappa, const std::filesystem::path& software);

class VistaSalvaOWL {
public:
    enum class Tasto { SalvaF, NoF, EsciF, Esci, TastoOK, AvantiTar, IndietroTar };
    enum class Riga { Segnalazione, Segnalazione1 };
    enum class Fuoco { NomeOwlMod, AvantiTar, TastoOK, EsciF, SalvaF, Esci };
    virtual ~VistaSalvaOWL() = default;
    virtual void mostroAlbero(const AlberoMappe& albero) = 0;
    virtual void selezionoNodo(int indice) = 0;
    virtual void mostroCampi(const CampiMappa& campi) = 0;
    // The tree, the four name boxes and the map list: usable or locked
    // (read-only boxes, the list hidden when bloccoLista).
    virtual void abilitoScelta(bool abilitata, bool bloccoLista) = 0;
    virtual void segnalazione(Riga riga, const QString& testo) = 0;
    virtual void tasto(Tasto tasto, bool abilitato, bool visibile) = 0;
    virtual void barra(bool visibile, bool abilitata, int valore) = 0;
    virtual void abilito(bool abilitata) = 0;
    // The save and program, from the press to the words of its end: the page
    // greyed through the ECU's restarts and relinks, what is typed or clicked
    // on it refused; the end gives it back (nothing when no process ran).
    virtual void inizioProcesso() = 0;
    virtual void fineProcesso() = 0;
    virtual void fuoco(Fuoco dove) = 0;
    // The keys to what a save lacks: the tree (none) or the name box to fill.
    virtual void fuocoScelta(std::optional<CampoMappa> campo) = 0;
    virtual void beep() = 0;
    // Yes/no question; true for yes.
    virtual bool confermo(const QString& testo, const QString& titolo) = 0;
    // A question before something is replaced: No is what Return answers.
    virtual bool confermoSostituzione(const QString& testo) = 0;
    virtual void informo(const QString& testo, const QString& titolo) = 0;
    // The caption: the main window's in the guided set-up, the page's own otherwise.
    virtual void didascalia(const QString& testo, bool finestraPrincipale) = 0;
    virtual void mostroCancellaErrori(bool visibile) = 0;
    // The page drawn at once: the pause for the ECU's restart that follows
    // holds the event loop for seconds.
    virtual void ridisegnoOra() = 0;
    virtual bool cancellaErrori() const = 0;
};

class ControlloreSalvaOWL : public RecuperoPagina, public OsservatoreProgrammazione {
public:
    using Tasto = VistaSalvaOWL::Tasto;
    using Riga = VistaSalvaOWL::Riga;

    explicit ControlloreSalvaOWL(VistaSalvaOWL& vista);
    ~ControlloreSalvaOWL() override;

    // The page loads: mode, page code, the fuel folders, the status poll, the
    // tree with the last folder (single page) or the fuel branch (guided) chosen.
    void apro();
    // The page unloads: no more calls from the link or the engine; a run in
    // progress is left to the engine. The home page is usable again unless the
    // page has handed on to the program's end or the option's page.
    void chiudo();

    // The home-page action to carry out afterwards (LabMenu, OpzMenu); outside
    // the guided set-up the page says why it opened instead of it.
    void azioneInterrotta(const QString& funzione, const QString& opzione);
    // The second guided save: the names of the map saved by the first, locked.
    void compiloNomi(const QString& base);

    // The tree and the name fields.
    void scelgoNodo(int indice);
    void scelgoMappa(const QString& nome);
    static bool accettoTasto(QChar tasto);
    void scrivoCampo(CampoMappa campo, const QString& testo);
    void entroCampo(CampoMappa campo);
    void lascioCampo(CampoMappa campo);

    // The first reply of the status poll: the choice is offered.
    void rispostaStato();

    // Buttons.
    void salvo();     // SalvaF
    void rifiuto();   // NoF
    void esciF();
    void esci();
    void avanti();    // AvantiTar
    void indietro();  // IndietroTar
    void ok();        // TastoOK

    // Locks the choice and waits for the link to start the programming.
    void seInvio();
    // The 200 ms tick while the programming waits for the link.
    void possoProg();

    // RecuperoPagina
    void abilito(bool abilitata) override;
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;
    Seguito dopoReset(int codiceRichiesta) override;
    int codiceMenu() const override;

    // OsservatoreProgrammazione
    void testoStato(TipoProcesso tipo, const QString& testo) override;
    void avanzamento(TipoProcesso tipo, int percento, bool visibile) override;
    void fine(TipoProcesso tipo, EsitoProcesso esito) override;
    Seguito proseguoPagina(int codicePagina) override;

    const CampiMappa& campi() const { return campi_; }
    const AlberoMappe& albero() const { return albero_; }
    const QString& cartellaCarburante() const { return carburante_; }
    bool guidata() const { return guidata_; }
    bool inAttesaCollegamento() const { return possoProg_ && possoProg_->isEnabled(); }
    const QString& funzione() const { return funzione_; }
    const QString& opzione() const { return opzione_; }
    // The user map file the programming sends (without the variator merge).
    std::filesystem::path fileMappa() const;

private:
    void riempioAlbero();
    void mostro() { vista_.mostroCampi(campi_); }
    void tasti(std::initializer_list<Tasto> mostrati, std::initializer_list<Tasto> nascosti);
    void fineScelta(); // back to the choice after a failed save
    // The pair is written (ScrivoCoppiaMappa's result; none when its folder
    // could not be made): the programming follows, or the failure is told.
    void coppiaScritta(std::optional<int> esito);
    void listaHome();
    void ridisegnoHome();
    void abilitoHome(bool abilitata);
    void fineCorsa();
    void lockHardSenzaProgrammazione();
    std::optional<int> numeroOpzione() const;
    int numeroFunzione() const;
    // Why the page opened in place of the action asked for; empty when it was
    // not in place of one (the fault-code page's own save).
    QString perche() const;

    VistaSalvaOWL& vista_;
    CampiMappa campi_;
    AlberoMappe albero_;
    QString carburante_;
    QString allEntrata_; // the focused name box's text when it took the focus
    QString funzione_, opzione_;
    bool guidata_ = false;
    int passo_ = 0;       // the guided step when the page loaded
    int paginaPasso_ = 0; // 6 the first save step, 8 the second
    bool bloccati_ = false;
    bool offerta_ = false; // the first status reply came
    bool rifiutato_ = false;
    bool resetDopoRifiuto_ = false; // the run refused, the ECU reset: greyed until it is back
    bool chiestoCarburante_ = false; // the line asks for a fuel folder
    bool azioneFatta_ = false; // the page handed on: the home page stays as it is
    bool registrato_ = false;
    bool chiusa_ = false;
    std::unique_ptr<Timer> possoProg_;
    // while the controller lives: the end of a save it started is told to it alone
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};

} // namespace gasecu
