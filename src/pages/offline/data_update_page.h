#pragma once
// The data update page AggModel: the program's data sets installed from a
// folder the user picks.
#include "pages/offline/data_update.h"
#include "pages/offline/offline_page.h"

#include <filesystem>


namespace gasecu {

class AlberoCartelle;

class AggModel : public PaginaOffline, public VistaAggiornamento {
    Q_OBJECT
public:
    explicit AggModel(QWidget* genitore = nullptr);

    AlberoCartelle* Treefolder1;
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

    bool inCorso_ = false;
};

void RegistroPaginaAggModel();

} // namespace gasecu
