#pragma once
// The pages that open and close the guided set-up: InizioTunnel programs the
// start map of the chosen fuel and software (with the software when the ECU
// runs another one) and reads the new map back; FineTunnel writes the end of
// the set-up into the ECU.
#include "link_services/recovery.h"
#include "params/ports.h"
#include "reprogram/programming.h"
#include "shell/navigation.h"

#include <QWidget>

#include <array>
#include <filesystem>

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace gasecu {

inline constexpr int CodicePaginaInizioTunnel = 24;
inline constexpr int CodicePaginaFineTunnel = 25;

class InizioTunnel : public QWidget,
                     public OsservatoreProgrammazione,
                     public RecuperoPagina,
                     public PortaProgrammazione,
                     public ScaricamentoPagina {
    Q_OBJECT
public:
    explicit InizioTunnel(QWidget* genitore = nullptr);
    ~InizioTunnel() override;

    QGroupBox* BoxTipo;
    std::array<QRadioButton*, 2> GPLMetano{};
    QGroupBox* BoxSW;
    std::array<QRadioButton*, 2> TipoSW{};
    QListWidget *ListaSW, *ListaLab;
    std::array<QLabel*, 3> VersioneS{};
    QLabel* Segnalazione2;
    QPushButton* TastoOK;
    QPushButton* Avanzate;
    std::array<QLabel*, 3> Versione{};
    QLabel* LabVersione = nullptr;
    QLabel* LabVersioneS = nullptr;
    QLabel *Segnalazione1, *Segnalazione;
    QProgressBar* BarraLettura;
    QPushButton *InviaTar, *EsciTar;

    const QString& nomeSoftware() const { return nomeSoftware_; }
    const QString& chiaveVersione() const { return chiaveVersione_; }
    // The start map of the fuel and software chosen.
    std::filesystem::path mappaAvvio() const;

    void sceltaCarburante(int indice);
    void sceltaTipoSW(int indice);
    void clickListaSW();
    void clickAvanzate();
    void clickOK();
    void invio();
    void esco();

    // OsservatoreProgrammazione
    void testoStato(TipoProcesso tipo, const QString& testo) override;
    void testoSecondario(TipoProcesso tipo, const QString& testo) override;
    void avanzamento(TipoProcesso tipo, int percento, bool visibile) override;
    void fine(TipoProcesso tipo, EsitoProcesso esito) override;
    Seguito proseguoPagina(int codicePagina) override;

    // RecuperoPagina
    void abilito(bool abilitata) override;
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;

    // PortaProgrammazione: the read-back of the new map
    void segnalazione(CampoPagina campo, const QString& chiave) override;
    void progresso(int valore, int massimo) override;
    void mappaLetta() override {}

    void alloScaricamento() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool tastoPagina(QKeyEvent* e);
    void resizeEvent(QResizeEvent* e) override;

private:
    void mostroId(const QString& id);
    void barraSpenta();
    Seguito leggoMappaNuova();
    void dispongo();

    QString nomeSoftware_, codiceProdotto_, chiaveVersione_, idMostrato_;
    std::filesystem::path fileProdotti_;
    int passoTunnel_ = 0;
    // a refusal reset the ECU: the page is greyed until it is back
    bool resetDopoRifiuto_ = false;
    QLabel* sfondo_ = nullptr;
};

class FineTunnel : public QWidget, public PortaParametri, public RecuperoPagina {
    Q_OBJECT
public:
    explicit FineTunnel(QWidget* genitore = nullptr);

    QPushButton* EsciTar;
    QLabel* Segnalazione;

    void esco();

    // PortaParametri and RecuperoPagina
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override {}
    void scritturaFinita(int) override {}

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool tastoPagina(QKeyEvent* e);
    void resizeEvent(QResizeEvent* e) override;

private:
    QLabel* sfondo_ = nullptr;
};

void RegistroPagineTunnel();

} // namespace gasecu
