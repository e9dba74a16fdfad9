#pragma once
// The actuator test page TestAttuatori: one ECU output at a time through
// InputOutputControlByLocalIdentifier (0x30 / 0x70), the injector mask and the
// changeover delay of block CD, and the petrol/gas toggle.
#include "link/request.h"
#include "link_services/recovery.h"
#include "params/ports.h"
#include "params/write_queue.h"
#include "platform/clock.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace gasecu {

namespace commutazione {
class ImmagineCliccabile;
}

inline constexpr int NumeroTestAttuatori = 27;

class TestAttuatori : public QWidget, public PortaParametri, public PortaTestAttuatori, public RecuperoPagina {
public:
    explicit TestAttuatori(QWidget* genitore = nullptr);
    ~TestAttuatori() override;

    QGroupBox* BoxAttuatori[2];
    QFrame* IniettoriQKD;
    QCheckBox* Iniettore[8];
    QLabel* Cilindro[8];
    QLabel* LabInj[10];
    QCheckBox* InjectorConfLock;
    QFrame* IniettoriC31MY07;
    QCheckBox* IniettoreC31[2];
    QLabel* CilindroC31[4];
    QLabel* LabInjC31[4];
    QScrollBar* ValRitardo;
    QLabel* ValRit;
    commutazione::ImmagineCliccabile* Commutatore;
    QRadioButton* TestAttua[NumeroTestAttuatori];
    QPushButton* StartStop[2];
    QLabel* StatoComm;
    QLabel* Segnalazione;
    QPushButton* Esci;

    // The user's events.
    void clickEsci() { AzionePagina = 99; }
    void clickTest(int i);
    void clickStartStop(int j);
    void clickCommutatore();

    // Reply 0x70 of a test request.
    Seguito rispostaAttuatori(const Bytes& r);

    // PortaParametri
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override {}
    void scritturaFinita(int) override {}

    // PortaTestAttuatori
    void mostroCilindro(int i, bool acceso, bool c31) override;
    void mostroIniettori(int numero, bool c31) override;
    void mostroImmagineCommutatore(int immagine) override;
    void iniettoriAccesi(bool tutti) override;
    bool attuatoriAttivi() const override;
    std::pair<int, int> limitiRitardo() const override;
    void mostroRitardo(int ritardo) override;

    // RecuperoPagina
    bool dopoTimeout(int codiceRichiesta) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void impostoTestAttuatori();
    void seleziono(int i);
    // A mask or delay edit: every test deselected, then 3B CD with the current values.
    void modificoMaschera(int nuovaMaschera);
    // 3B CD from the saved (0) or current (1) values into entry posizione, then the queue starts.
    // The mask and delay (those on the page or those read) at the queue's next entry; starts the queue.
    void mandoTestAttuatori(Valori valori, int codice, CodaRichieste coda);
    // The selected test started or stopped at the queue's next entry.
    void mettoTest(CodaRichieste& coda, bool avvio, int codice);
    void cosaFaccio();

    QLabel* sfondo_;
    std::unique_ptr<Timer> cosaFaccio_;
    int AzionePagina = -1;
    int ttInviato_ = -1; // identifier of the last 0x30 request
    bool impostando_ = false;
};

// 0x70, handled only while the actuator test page is open.
Seguito InterpretoRispostaAttuatori(const Bytes& r);
// Registers the page, its 0x70 handler and its recovery rows.
void RegistroPaginaTestAttuatori();

} // namespace gasecu
