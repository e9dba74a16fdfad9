/*
 * Shows the free additional parameters in a grid and passes the edited values on when they are
 * accepted. The constructor makes a hidden label, colon, box and unit per parameter number;
 * opening the frame then places and fills those of the parameters free at that moment. What is
 * typed stays in the boxes until OK, which checks the whole group before handing it over. Neither
 * button hides the frame: both end in the chiuso signal, and the owner acts on it.
 */
#include "pages/diagnostics/additional_params_widget.h"

#include "diagnostics/calibration_editing.h"
#include "diagnostics/calibration_panel.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/ui.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace gasecu {

namespace {

// Grid columns taken by one column of parameters; column c starts at grid column 4 * c.
constexpr int ColonneGriglia = 4; // name, colon, box, unit

} // namespace

RiquadroAggiuntivi::RiquadroAggiuntivi(QWidget* genitore) : QGroupBox(genitore)
{
    setObjectName(QStringLiteral("BoxAggiuntivi"));
    ImpostoColoreSfondo(this);
    setTitle(LeggoTestoLingua(QStringLiteral("Diagnostica"), QStringLiteral("BOXAGGIUNTIVI.CAPTION"), QStringLiteral(".DFG")));
    for (int n = 0; n <= NumeroParametriAggiuntivi; ++n) {
        const std::size_t i = std::size_t(n);
        LabAggiuntivi[i] = EtichettaCampo(this, QStringLiteral("LabAggiuntivi_%1").arg(n));
        DuePuntiAgg[i] = EtichettaCampo(this, QStringLiteral("DuePuntiAgg_%1").arg(n));
        DuePuntiAgg[i]->setText(QStringLiteral(":"));
        DatoAgg[i] = new CampoValore(this, QStringLiteral("DatoAgg_%1").arg(n));
        UmiAgg[i] = EtichettaCampo(this, QStringLiteral("UmiAgg_%1").arg(n));
        // Leaving a box rewrites its text in the standard form; the limits are not checked until
        // OK.
        connect(DatoAgg[i], &CampoValore::lasciato, this,
                [this, i] { DatoAgg[i]->setText(TestoUscitaBoxAggiuntivo(DatoAgg[i]->text())); });
        // Hidden explicitly, because children not yet placed in the grid would otherwise appear
        // with the frame, piled up in its corner.
        for (QWidget* w : {static_cast<QWidget*>(LabAggiuntivi[i]), static_cast<QWidget*>(DuePuntiAgg[i]),
                           static_cast<QWidget*>(DatoAgg[i]), static_cast<QWidget*>(UmiAgg[i])})
            w->hide();
        DatoAgg[i]->setEnabled(false);
    }
    // Box 0 is the design's filler, never in use.
    DatoAgg[0]->setText(QStringLiteral("NON USAT"));

    auto tasto = [&](const char* nome, const char* chiave) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)));
        return b;
    };
    TastoOKA = tasto("TastoOKA", "OK");
    TastoAnnullaA = tasto("TastoAnnullaA", "ANNULLA");
    connect(TastoOKA, &QPushButton::clicked, this, &RiquadroAggiuntivi::accetto);
    // Signal to signal: cancelling has nothing to undo, since the next opening refills the boxes
    // from the stored values.
    connect(TastoAnnullaA, &QPushButton::clicked, this, &RiquadroAggiuntivi::chiuso);

    auto* v = new QVBoxLayout(this);
    griglia_ = new QGridLayout;
    griglia_->setVerticalSpacing(2);
    v->addLayout(griglia_);
    v->addStretch();
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(TastoOKA);
    tasti->addWidget(TastoAnnullaA);
    tasti->addStretch();
    v->addLayout(tasti);

    hide();
    setEnabled(false);
}

// Rebuilds the grid at each opening, as the set of free parameters can differ from the last time.
void RiquadroAggiuntivi::apro()
{
    const TipoAlimentazione a = AlimentazioneImpianto();
    const bool rvm = FlagEdizione.RVM;
    // Everything is taken out and hidden first, so a parameter no longer free does not stay on
    // show. On the first opening the widgets are not in the grid yet and removing them does
    // nothing.
    for (int n = 1; n <= NumeroParametriAggiuntivi; ++n) {
        const std::size_t i = std::size_t(n);
        for (QWidget* w : {static_cast<QWidget*>(LabAggiuntivi[i]), static_cast<QWidget*>(DuePuntiAgg[i]),
                           static_cast<QWidget*>(DatoAgg[i]), static_cast<QWidget*>(UmiAgg[i])}) {
            griglia_->removeWidget(w);
            w->hide();
        }
        DatoAgg[i]->setEnabled(false);
    }
    mostrati_ = ParametriLiberi();
    const int colonne = ColonneParametriLiberi(int(mostrati_.size()));
    for (int c = 0; c < colonne; ++c)
        griglia_->setColumnStretch(c * ColonneGriglia, 1);
    for (std::size_t pos = 0; pos < mostrati_.size(); ++pos) {
        const int n = mostrati_[pos];
        const std::size_t i = std::size_t(n);
        const ParametroAggiuntivo& p = ParametriAggiuntivi[i];
        const CellaGriglia cella = CellaParametroLibero(int(pos));
        // With cella.colonna 1 the base is 4: name in grid column 4, colon in 5, box in 6, unit in
        // 7.
        const int base = cella.colonna * ColonneGriglia;
        LabAggiuntivi[i]->setText(p.Nome);
        UmiAgg[i]->setText(UnitaMostrata(p.UnitaMisura));
        CampoValore* box = DatoAgg[i];
        box->setText(FormattoNumero(p.Valore, "#0"));
        box->coloreNormale();
        // The limits depend on the system's fuel feed, hence the index by a.
        box->setToolTip(TestoIntervallo(p.Minimo[std::size_t(a)], p.Massimo[std::size_t(a)]));
        box->setEnabled(rvm);
        griglia_->addWidget(LabAggiuntivi[i], cella.riga, base);
        griglia_->addWidget(DuePuntiAgg[i], cella.riga, base + 1);
        griglia_->addWidget(box, cella.riga, base + 2);
        griglia_->addWidget(UmiAgg[i], cella.riga, base + 3);
        for (QWidget* w : {static_cast<QWidget*>(LabAggiuntivi[i]), static_cast<QWidget*>(DuePuntiAgg[i]),
                           static_cast<QWidget*>(box), static_cast<QWidget*>(UmiAgg[i])})
            w->show();
    }
    // Outside RVM the boxes are read-only, so OK alone remains and merely closes.
    TastoAnnullaA->setVisible(rvm);
    TastoAnnullaA->setEnabled(rvm);
    setEnabled(true);
    show();
    raise();
}

// All or nothing: one faulty box keeps the frame open and no value is handed over.
void RiquadroAggiuntivi::accetto()
{
    if (!FlagEdizione.RVM) {
        emit chiuso();
        return;
    }
    // Follows the list made at opening, so the boxes checked are those on show; the parameter
    // number travels with the text because positions in the list differ from it.
    std::vector<BoxAggiuntivo> box;
    for (int n : mostrati_)
        if (DatoAgg[std::size_t(n)]->isEnabled())
            box.push_back({n, DatoAgg[std::size_t(n)]->text()});
    const EsitoControllo esito = ControlloAggiuntivi(box, AlimentazioneImpianto());
    if (!esito.ok) {
        // The faulty box gets the focus in either case, but turns red only when the check asks for
        // it.
        QApplication::beep();
        CampoValore* c = DatoAgg[std::size_t(esito.box)];
        if (esito.rosso)
            c->coloreRosso();
        c->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Removes the red left by an earlier refused attempt.
    for (const BoxAggiuntivo& b : box)
        DatoAgg[std::size_t(b.parametro)]->coloreNormale();
    AccettoAggiuntivi(box);
    emit chiuso();
}

} // namespace gasecu
