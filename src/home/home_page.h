#pragma once
#include "link/request.h"

#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <array>
#include <memory>

class QLabel;
class QGroupBox;
class QRadioButton;
class QLineEdit;
class QPushButton;

namespace gasecu {

class Timer;

// A stretched picture: one of the menu's button images, check marks and logos.
class ImmagineMenu : public QWidget {
public:
    explicit ImmagineMenu(QWidget* genitore);
    // Picture file of data/pictures/menu (without extension); "" shows nothing.
    void impostoImmagine(const QString& nome);
    // Any SVG picture file (the edition background).
    void impostoFile(const QString& file);
    // The background's picture drawn over the top altezza pixels only (0: the
    // whole), its bottom edge carried down the rest.
    void impostoAltezzaDisegno(int altezza);
    // Where the picture stands, in the widget.
    QRect postoDisegno() const { return {0, 0, width(), altezzaDisegno_ > 0 ? std::min(altezzaDisegno_, height()) : height()}; }
    QString immagine() const { return nome_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void disegnoImmagine();

    QString nome_;
    QString file_;         // the picture's file
    int altezzaDisegno_ = 0;
    bool sfondo_ = false;  // an opaque background rather than a menu picture
    // The picture as last drawn: a stretched SVG costs far more to render
    // than to copy, and the page repaints it behind every caption change.
    QPixmap disegnata_;
    QString disegnataDa_; // the file, size and scale it was drawn for
    QSize disegnataPer_;
    qreal disegnataScala_ = 0;
};

// The home page and main menu.
class SeqFasato : public QWidget {
public:
    explicit SeqFasato(QWidget* genitore = nullptr);
    ~SeqFasato() override;

    // The three actions, also reached from the keyboard.
    void clickFunzione(int f);
    void clickOpzione(int n);
    void clickUscita();
    // Exit reached by a key asks first, as Escape does: a Return meant for
    // another control never ends the program.
    void uscitaDaTastiera();
    // Gives the keys to a menu button when the bare page holds them; back
    // from what an option opened, to that option.
    void fuocoSulMenu();
    // About, over the home page: the logo clicked or pressed by keys.
    void aproInformazioni();

    // Menu painter (GestioneTasti) on this page.
    void DisegnoBarraFunzioni();
    void CreoMenuOpzioni();
    void EvidenzioFunzioni(int h);
    void EvidenzioOpzioni(int h);
    // File-mode option column of function f.
    void PreparoOpzioniFunzione(int f);
    // Starts the one-shot layout step (the edition selector after a switch).
    void avvioRidimensiono();
    // The ECU identified: the option that waited for it opens, or the status
    // line says why not.
    void apriInAttesa();

    // Tag of a caption label (its accelerator letter).
    static QString tag(const QWidget* etichetta);

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    void paintEvent(QPaintEvent*) override;

private:
    void carico();
    void layout();
    bool tastoPremuto(int tasto, Qt::KeyboardModifiers modificatori);
    void cercoAcceleratore(const QString& lettera);
    void lascioModoFile();
    void avvioCollegamento(TipoRichiesta presenza, bool azzeroMappe);
    void opzioneTaratura(int n);
    // A click that needs the ECU while the link is down is told so.
    void senzaCollegamento();
    // The option waits for the ECU its column's link brings; its words on the status line.
    void attendoCentralina(int f, int n);
    // The waiting option let go: with a reason, the status line says it did not open.
    void lascioAttesa(const QString& motivo);
    void controlloAttesa();
    void mostroSalvaOWL(const QString& codiceMenu, const QString& codiceOpzione);
    void applicoNXQ();
    void lascioCasellaCom(int famiglia);
    void creoSceltaNXQ();
    void mostroSceltaNXQ();
    void impostoCarattereEtichetta(QLabel* etichetta, bool grande);
    void coloreEtichetta(QLabel* etichetta, std::uint32_t colore);
    void dipingoTasto(ImmagineMenu* tasto, QLabel* etichetta, bool principale, std::int16_t stato);
    // The chosen function wears its pressed picture only where no other
    // button holds the keys: two marks would leave Return's target unclear.
    void mostroFunzioneScelta();
    int altezzaOpzione() const;
    QWidget* controllo(QObject* oggetto, int& indice, int& tipo) const;

    bool ridimensiono_ = false; // resize flag
    bool dipinta_ = false;      // painted at least once
    std::unique_ptr<Timer> Ridimensiono;
    std::unique_ptr<Timer> AttesaOpzione;

    ImmagineMenu* SfondoFinestre = nullptr;
    std::array<ImmagineMenu*, 4> Funzione{};
    std::array<QLabel*, 4> LabFunzione{};
    ImmagineMenu* Uscita = nullptr;
    QLabel* LabUscita = nullptr;
    std::array<ImmagineMenu*, 14> Opzioni{};
    std::array<QLabel*, 14> LabOpzioni{};
    std::array<ImmagineMenu*, 14> Spunto{};
    ImmagineMenu* LogoFG = nullptr;
    ImmagineMenu* LogoHLK = nullptr;
    ImmagineMenu* LogoVestol = nullptr;
    ImmagineMenu* LogoQU = nullptr;
    QLabel* Versione = nullptr;

    QGroupBox* fraNXQ = nullptr;
    QGroupBox* fraVersioni = nullptr;
    QGroupBox* fraEcu = nullptr;
    std::array<QRadioButton*, 9> optVer{};
    std::array<QRadioButton*, 4> optEcu{};
    std::array<QLineEdit*, 4> txtCom{};
    QPushButton* cmdApplicaNXQ = nullptr;
};

// Registers the home page with the page registry.
void RegistroPaginaHome();
// Repaints the home menu when the home page is loaded (the identification
// after it changed the menu flags).
void RidisegnoMenuHome();
// The edition's logo placed again on the loaded home page.
void MostroLogoHome();
// A map read lost to a time-out: back to the home menu.
void AbbandonoLetturaMappaHome();
// The status line's words for an option of the menu that did not open, and why.
QString TestoOpzioneNonAperta(int funzione, int opzione, const QString& motivo);

} // namespace gasecu
