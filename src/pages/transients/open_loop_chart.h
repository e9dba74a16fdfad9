#pragma once
// The open-loop chart GraficoLambda: the live lambda trace and the curve of the
// sixteen open-loop corrections, whose points the mouse drags up and down.
#include <qcustomplot.h>

#include <functional>

namespace gasecu {

class GraficoOpenLoop : public QCustomPlot {
    Q_OBJECT
public:
    explicit GraficoOpenLoop(QWidget* genitore = nullptr);

    // Reloads the curves (current values and values as read) from the records
    // at the cell mid-points, and the engine-speed scale from the breakpoints.
    void caricoCurve();
    // The live trace is cleared and everything reloaded.
    void cancello();
    // The engine-speed cursor: a vertical line across the percent scale.
    void giri(double n);
    // A live sample at engine speed n: the lambda signal (its scale grows in
    // hundreds to hold it) and the instant quantity in percent.
    void puntoLambda(double n, double lambda);
    void puntoQuantita(double n, double percento);

    // Only while the strategy is on does the mouse act.
    std::function<bool()> attivo;
    // A point picked (0-15) and released with its new value (the page stores
    // and writes it); picked with -1 when the drag ends.
    std::function<void(int punto)> puntoScelto;
    std::function<void(int punto, double valore)> puntoRilasciato;

    // Point 0-15 within 5 pixels of p, -1 none (the lowest number wins).
    int puntoVicino(const QPoint& p) const;
    QPointF pixelDiPunto(int punto) const;
    QCPGraph* curva() const { return curva_; }
    QCPGraph* cursore() const { return cursore_; }
    QCPGraph* vivo() const { return vivo_; }
    QCPGraph* cursoreGiri() const { return giri_; }
    QCPGraph* quantita() const { return quantita_; }
    QLabel* etichetta() const { return etichetta_; }
    bool trascino() const { return trascino_; }

private:
    void premo(QMouseEvent* e);
    void muovo(QMouseEvent* e);
    void rilascio(QMouseEvent* e);
    void mostroEtichetta();
    double valorePunto(int punto) const;

    QCPGraph* vivo_;
    QCPGraph* curva_;
    QCPGraph* letta_;
    QCPGraph* cursore_;
    QCPGraph* giri_;
    QCPGraph* quantita_;
    QLabel* etichetta_;
    int scelto_ = -1;
    bool trascino_ = false;
};

} // namespace gasecu
