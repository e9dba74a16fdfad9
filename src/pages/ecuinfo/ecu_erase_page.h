#pragma once
// The ECU erase page CancECU: the warning, the button that starts the erase
// and the process's progress text. The page only asks for the erase; the
// programming controller runs its chain of requests and tells the page.
#include "link_services/recovery.h"
#include "platform/clock.h"
#include "reprogram/programming.h"
#include "shell/navigation.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;

namespace gasecu {

class CancECU : public QWidget, public RecuperoPagina, public OsservatoreProgrammazione, public ScaricamentoPagina {
    Q_OBJECT
public:
    static constexpr int Codice = 8;
    // The ECU refusing the seed is reset and asked again this many times at most.
    static constexpr int MassimoGiriRifiuto = 3;
    enum Azione : std::int16_t { Nessuna = -1, Cancellazione = 1, Uscita = 99 };

    explicit CancECU(QWidget* genitore = nullptr);
    ~CancECU() override;

    QGroupBox* BoxCancella;
    QLabel* Segnalazione1;
    QPushButton* Cancella;
    QLabel* Segnalazione;
    QPushButton* Esci;

    std::int16_t azioneRichiesta() const { return azione_; }

    // RecuperoPagina
    void abilito(bool abilitata) override;
    bool dopoTimeout(int codiceRichiesta) override;
    bool dopoRifiuto(int codiceRichiesta, bool senzaReset) override;
    Seguito dopoReset(int codiceRichiesta) override;

    // OsservatoreProgrammazione
    void testoStato(TipoProcesso tipo, const QString& testo) override;
    void fine(TipoProcesso tipo, EsitoProcesso esito) override;
    void cancellazioneNonEseguita(TipoProcesso tipo, const Bytes& risposta) override;
    Seguito proseguoPagina(int codicePagina) override;

    void alloScaricamento() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void chiedo(Azione a);
    void cosaFaccio();
    void avvioCancellazione();
    void dispongo();

    std::unique_ptr<Timer> cosaFaccio_;
    std::int16_t azione_ = Nessuna;
    int giriRifiuto_ = 0;
    bool fermata_ = false; // the erase was stopped by the page itself
    QLabel* sfondo_ = nullptr;
    bool scaricata_ = false;
};

void RegistroPaginaCancECU();

} // namespace gasecu
