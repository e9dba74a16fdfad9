#pragma once
// The version page VidInfor: the installed sensor data's version and date and
// the ECU software files of the product list.
#include "pages/offline/offline_page.h"

#include <array>

class QGroupBox;
class QLineEdit;
class QTableWidget;

namespace gasecu {

class VidInfor : public PaginaOffline {
    Q_OBJECT
public:
    explicit VidInfor(QWidget* genitore = nullptr);

    QGroupBox* BoxSW;
    std::array<QLabel*, 2> LabInfor{};
    std::array<QLineEdit*, 2> VerDati{};
    QTableWidget* ElencoSW;

protected:
    void dispongo() override;

private:
    void mostroSoftware();
};

void RegistroPaginaVidInfor();

} // namespace gasecu
