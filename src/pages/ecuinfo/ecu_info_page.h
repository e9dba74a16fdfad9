#pragma once
// The identification and counters page VisInf: what the ECU says about itself,
// asked again every 300 ms and shown every second, the reset of its counters
// and the EOBD switch-off that lasts while its notice panel is open.
#include "link_services/recovery.h"
#include "obd/ports.h"
#include "pages/ecuinfo/info_rows.h"
#include "params/ports.h"
#include "platform/clock.h"
#include "shell/navigation.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace gasecu {

class VisInf : public QWidget,
               public PortaParametri,
               public RecuperoPagina,
               public VistaIdentificazioneOBD,
               public ScaricamentoPagina {
    Q_OBJECT
public:
    static constexpr int Codice = 22;
    // Request codes of the page.
    static constexpr int CodiceAzzeramento = 1200;

    explicit VisInf(QWidget* genitore = nullptr);
    ~VisInf() override;

    std::array<QLabel*, RigheInfo> LabInfC{};
    std::array<QLabel*, RigheInfo> InfVis{};
    std::array<QLabel*, CaselleNumeri> NumVis{};
    QLabel *VerBeta, *lblBetaCarTap, *lblBetaSWTap, *lblVersioneCalOEMBK, *LblMicro;
    QPushButton *CancellaContatori, *CancellaContatoriF, *TastoCOMOBD, *TastoOK;
    QFrame* DisabCOMOBD;
    QLabel* SegnaloDisab;
    QPushButton* TastoAnnulla;

    // The boxes filled from the identification (the 1000 ms timer's work).
    void aggiorno();
    // Pending counter resets: bit 0 the minute counters, bit 1 the other two.
    std::uint8_t richiestaCancellazione() const { return richiestaCancellazione_; }

    // PortaParametri and RecuperoPagina
    void abilito(bool abilitata) override;
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override {}
    void scritturaFinita(int) override {}

    // VistaIdentificazioneOBD
    void abilito() override;
    void chiudo() override;

    void alloScaricamento() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void chiedoAzzeramento(std::uint8_t bit);
    void mandoAzzeramenti();
    void spengoOBD();
    void chiudoPannello();
    void esco();
    void ripristinoOBD(int codice);
    void dispongo();
    void dispongoSegni(); // the marks beside the rows, as wide as their words
    bool qka() const;

    std::unique_ptr<Timer> aggInfC_, cancelloContatori_;
    std::uint8_t richiestaCancellazione_ = 0;
    // The OBD settings as the ECU gave them when the page opened.
    struct SettaggiOBD {
        double tipo, opzione;
        std::uint8_t tipoGrezzo;
    };
    std::optional<SettaggiOBD> letti_;
    QLabel* sfondo_ = nullptr;
    bool scaricata_ = false;
};

void RegistroPaginaVisInf();

} // namespace gasecu
