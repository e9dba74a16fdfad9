#pragma once
// The data update page AggModel: the program's data sets installed from a
// folder the user picks.
#include "pages/offline/data_update.h"
#include "pages/offline/offline_page.h"

#include <filesystem>

class QFileSystemModel;
class QTreeView;

namespace gasecu {

class AggModel : public PaginaOffline, public VistaAggiornamento {
    Q_OBJECT
public:
    explicit AggModel(QWidget* genitore = nullptr);

    QTreeView* Treefolder1;
    QLabel *LabAggio0, *DuePunti0, *Segnalazione;
    QPushButton* Aggiorna;

    // The folder the tree shows as chosen.
    void scelgoCartella(const std::filesystem::path& cartella);
    std::filesystem::path cartellaScelta() const;
    void aggiorno();

    // VistaAggiornamento
    void copiando(const QString& file) override;
    Risposta sostituiscoPiuRecente(const QString& file) override;

protected:
    void dispongo() override;

private:
    void abilito(bool abilitata);

    QFileSystemModel* cartelle_;
    bool inCorso_ = false;
};

void RegistroPaginaAggModel();

} // namespace gasecu
