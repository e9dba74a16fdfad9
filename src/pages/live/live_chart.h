#pragma once
// The live page's chart GraficoDati on QCustomPlot: up to three stacked plot
// areas sharing one time axis, ten profiles each with a value scale of its
// own, and the gap value drawn as a break in the line.
#include "live/views.h"
#include "pages/live/chart_traces.h"

#include <qcustomplot.h>

#include <array>
#include <vector>

namespace gasecu {

class GraficoVivo : public QCustomPlot {
    Q_OBJECT
public:
    explicit GraficoVivo(QWidget* genitore = nullptr);

    // The time axis of every plot area: range, mark step and title.
    void impostoAsseTempo(double minimo, double massimo, double passo, const QString& titolo);
    std::pair<double, double> scalaTempo() const { return tempo_; }
    void impostoScalaTempo(double minimo, double massimo);

    // Builds the plot areas, scales and profiles; cancello empties every
    // profile first; profiloMod (1..10) has its points replaced by one gap.
    void imposto(const ImpostazioneGrafici& impostazione, bool cancello, int profiloMod);
    // Points of profile 1..10; a value of ValoreMancante is a gap.
    void aggiungoPunti(int profilo, const PuntiGrafico& punti);
    void ridisegno();
    // A frozen chart keeps what it shows and may be moved and zoomed.
    void blocco(bool bloccato);

    // The chart 1..3 whose plot area holds the point; -1 none.
    int graficoSotto(const QPoint& p) const;
    QRect rettangoloGrafico(int grafico) const;
    int areeVisibili() const { return int(aree_.size()); }
    // Points held by profile 1..10 (gaps included).
    int punti(int profilo) const;
    // The profile's gaps.
    int buchi(int profilo) const;
    // The scale of a trace as set up (nullptr when the profile is not drawn).
    const QCPAxis* scalaProfilo(int profilo) const;
    const QCPGraph* profilo(int profilo) const;

private:
    struct Area {
        int grafico;
        QCPAxisRect* rettangolo;
    };
    std::array<QSharedPointer<QCPGraphDataContainer>, MassimoProfili> dati_;
    std::array<QCPGraph*, MassimoProfili> profili_{};
    std::array<bool, MassimoProfili> automatica_{};
    std::array<double, MassimoProfili> campo_{}; // each profile's channel range

    std::vector<Area> aree_;
    std::pair<double, double> tempo_{0, 30};
    double passoTempo_ = 5;
    QString titoloTempo_;
    bool bloccato_ = false;
};

} // namespace gasecu
