#pragma once
// The map-read page LeggoOwl: reads the ECU's whole map memory into the map
// image before the first tuning or diagnostic page of a connection. The block
// decoder drives the read and tells the page through PortaProgrammazione.
#include "params/ports.h"
#include "shell/navigation.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace gasecu {

class LeggoOwl : public QWidget, public PortaProgrammazione, public ScaricamentoPagina {
    Q_OBJECT
public:
    explicit LeggoOwl(QWidget* genitore = nullptr);

    QProgressBar* BarraLettura;
    QLabel* Segnalazione;

    // PortaProgrammazione
    void segnalazione(CampoPagina campo, const QString& chiave) override;
    void progresso(int valore, int massimo) override;
    void mappaLetta() override {}

    // The home page is given back.
    void alloScaricamento() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void avvioLettura();
    bool avviata_ = false;
};

void RegistroPaginaLeggoOwl();

} // namespace gasecu
