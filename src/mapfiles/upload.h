#pragma once
// Saving the connected ECU's maps as a user map: the folder and name chosen on
// the upload page, calibration mode off, the whole map read, the conversion.
// The page shows what this controller decides through VistaUpLoad.
#include "link/request_codes.h"
#include "link_services/recovery.h"
#include "mapfiles/map_choice.h"
#include "mapfiles/map_tree.h"
#include "platform/clock.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>

namespace gasecu {

inline constexpr int CodicePaginaUpLoad = CodiceDi(Pagina::UpLoad);
inline constexpr int CodiceRichiestaUpLoad = codicecollegamento::UpLoad;

using CampiUpLoad = CampiMappa;

class VistaUpLoad {
public:
    enum class Fuoco { NomeOwlMod, Salva, Esci };
    virtual ~VistaUpLoad() = default;
    virtual void mostroAlbero(const AlberoMappe& albero) = 0;
    virtual void selezionoNodo(int indice) = 0;
    virtual void mostroCampi(const CampiUpLoad& campi) = 0;
    virtual void segnalazione(const QString& testo) = 0;
    virtual void barra(bool visibile, bool abilitata, int valore, int massimo) = 0;
    virtual void abilito(bool abilitata) = 0;
    virtual void fuoco(Fuoco dove) = 0;
    // The keys to what a save lacks: the tree (none) or the name box to fill.
    virtual void fuocoScelta(std::optional<CampoMappa> campo) = 0;
    virtual void beep() = 0;
    // The yes/no question before an existing map is replaced; true for yes.
    virtual bool confermo(const QString& testo, const QString& titolo) = 0;
};

class ControlloreUpLoad : public RecuperoPagina {
public:
    using Campo = CampoMappa;

    explicit ControlloreUpLoad(VistaUpLoad& vista);
    ~ControlloreUpLoad() override;

    // The page opens: page code, fuel folders, the tree with the last folder
    // found again, the status poll. Registers for the link's recovery.
    void apro();
    // The page closes: no more recovery calls, no conversion pending.
    void chiudo();

    // A folder of the tree chosen (click, or Enter on the selected node).
    void scelgoNodo(int indice);
    // The tree takes the focus: the page's message goes.
    void entroAlbero();
    // A map of the list double-clicked.
    void scelgoMappa(const QString& nome);
    // Keys typed into a name field: the characters a name may hold, Backspace.
    static bool accettoTasto(QChar tasto);
    // The page's text of a field changed (typed or pasted).
    void scrivoCampo(Campo campo, const QString& testo);
    void entroCampo(Campo campo);
    void lascioCampo(Campo campo);

    // Save: checks, the overwrite question, calibration mode off (3B CE 00).
    void salvo();

    // What the link reports of the read under code 900.
    void letturaAvviata();
    void avanzamento(int blocchi, int totale);
    // The last block is stored: the conversion runs from the page's timer.
    void letturaFinita();
    // The conversion timer.
    void converto();

    // RecuperoPagina
    void abilito(bool abilitata) override;
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;

    // The extensions the save writes, for LabEste: ".FFG", or ".FFG/MFG" in
    // the edition that keeps the raw copy.
    static QString testoEstensioni();

    const CampiUpLoad& campi() const { return campi_; }
    const AlberoMappe& albero() const { return albero_; }
    // "USER_MAPS\LPG" once a folder at or below a fuel node is chosen.
    const QString& cartellaCarburante() const { return carburante_; }
    // The map read waits to be written, or is being written.
    bool conversioneInAttesa() const;

private:
    void iniVariabili();
    void riempioAlbero(const QString& daTrovare);
    void mostro() { vista_.mostroCampi(campi_); }
    void barra(bool visibile, bool abilitata, int valore, int massimo);
    // The map read is written (or could not be): the page tells it and is free again.
    void mappaScritta(bool scritta);

    VistaUpLoad& vista_;
    CampiUpLoad campi_;
    AlberoMappe albero_;
    QString carburante_;
    QString allEntrata_; // the focused name box's text when it took the focus
    std::filesystem::path base_;
    std::unique_ptr<Timer> converto_;
    bool registrato_ = false;
    bool chiestoCarburante_ = false; // the line asks for a fuel folder
    bool barraVisibile_ = false;
    bool scrivendo_ = false; // the map read is being written
    // while the controller lives: the end of a write it started is told to it alone
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};

} // namespace gasecu
