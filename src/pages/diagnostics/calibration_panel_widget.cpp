/*
 * Runs the calibration panel: a checkable list of codes filled from TabellaDiagnosi, buttons that
 * reset or clear the marks, and two views that open over the list one at a time. The rows only
 * mirror the table and are tied to it by the code at the start of their text. apro() rebuilds the
 * list and its controls at each visit. Opening a view locks the list until that view emits chiuso.
 * The panel is left through esco(), which can refuse, or annullo(), which first puts the read
 * values back.
 */
#include "pages/diagnostics/calibration_panel_widget.h"

#include "diagnostics/calibration_editing.h"
#include "diagnostics/calibration_map.h"
#include "diagnostics/calibration_panel.h"
#include "diagnostics/faults_page.h"
#include "shell/language.h"
#include "shell/ui.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace gasecu {

namespace {

QString dfg(const QString& chiave) { return LeggoTestoLingua(QStringLiteral("Diagnostica"), chiave, QStringLiteral(".DFG")); }

int Versione() { return Diagnostica().versioneSoftware(); }

} // namespace

RiquadroCalibrazione::RiquadroCalibrazione(QWidget* genitore) : QGroupBox(genitore)
{
    setObjectName(QStringLiteral("BoxCal"));
    ImpostoColoreSfondo(this);
    QFont grassetto = font();
    grassetto.setBold(true);

    LabCal0 = EtichettaCampo(this, QStringLiteral("LabCal_0"), dfg(QStringLiteral("LABCAL.0")));
    CalibraErrori = new QListWidget(this);
    CalibraErrori->setObjectName(QStringLiteral("CalibraErrori"));
    CalibraErrori->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(CalibraErrori, &QListWidget::itemChanged, this, &RiquadroCalibrazione::spunta);

    // Builds each button with the same bold font and ties its click to a member function of the
    // panel.
    auto tasto = [&](const QString& nome, const QString& testo, void (RiquadroCalibrazione::*azione)()) {
        auto* b = new QPushButton(this);
        b->setObjectName(nome);
        b->setText(testo);
        b->setFont(grassetto);
        connect(b, &QPushButton::clicked, this, azione);
        return b;
    };
    const QString tasti = QStringLiteral("TASTI");
    AbilitoDisabilito[0] = tasto(QStringLiteral("AbilitoDisabilito_0"), dfg(QStringLiteral("ABILITODISABILITO.0")),
                                 &RiquadroCalibrazione::predefiniti);
    AbilitoDisabilito[1] = tasto(QStringLiteral("AbilitoDisabilito_1"), dfg(QStringLiteral("ABILITODISABILITO.1")),
                                 &RiquadroCalibrazione::disabilitoTutti);
    Avanzate = tasto(QStringLiteral("Avanzate"), LeggoTestoLingua(tasti, QStringLiteral("AVANZATE")),
                     &RiquadroCalibrazione::aproAvanzate);
    MisuraTastoAvanzate(Avanzate);
    PAggiuntivi = tasto(QStringLiteral("PAggiuntivi"), LeggoTestoLingua(tasti, QStringLiteral("AGGIUNTIVI")),
                        &RiquadroCalibrazione::aproAggiuntivi);
    TastoOK1 = tasto(QStringLiteral("TastoOK1"), LeggoTestoLingua(tasti, QStringLiteral("OK")), &RiquadroCalibrazione::esco);
    TastoAnnulla1 = tasto(QStringLiteral("TastoAnnulla1"), LeggoTestoLingua(tasti, QStringLiteral("ANNULLA")),
                          &RiquadroCalibrazione::annullo);
    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setWordWrap(true);
    Segnalazione->setAlignment(Qt::AlignCenter);

    BoxDati = new RiquadroDatiDiagnosi(this);
    BoxAggiuntivi = new RiquadroAggiuntivi(this);
    // Both views report to the same slot, which closes either without needing to know the sender.
    connect(BoxDati, &RiquadroDatiDiagnosi::chiuso, this, &RiquadroCalibrazione::tornoAllaLista);
    connect(BoxAggiuntivi, &RiquadroAggiuntivi::chiuso, this, &RiquadroCalibrazione::tornoAllaLista);

    hide();
    setEnabled(false);
}

// A row stores no index, so the code is looked up again from the first five characters of its
// text; TestoRigaCodice() must keep it there. A null row gives -1, and callers take any negative
// result as no code.
int RiquadroCalibrazione::codiceRiga(const QListWidgetItem* riga) const
{
    return riga ? PuntatoreDiagnosi(riga->text().left(5)) : -1;
}

// A changed check state emits itemChanged, which would run spunta() as if the user had clicked.
// The earlier flag value is put back instead of false, so a call made during a silent stretch does
// not end it.
void RiquadroCalibrazione::impostoSpunta(QListWidgetItem* riga, bool spuntata)
{
    const bool prima = silenzioso_;
    silenzioso_ = true;
    riga->setCheckState(spuntata ? Qt::Checked : Qt::Unchecked);
    silenzioso_ = prima;
}

void RiquadroCalibrazione::apro()
{
    Segnalazione->clear();
    setTitle(dfg(QStringLiteral("BOXCAL.CAPTION")));
    silenzioso_ = true;
    CalibraErrori->clear();
    for (int k : CodiciElencati()) {
        const VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
        auto* riga = new QListWidgetItem(TestoRigaCodice(v));
        // The text is left non-editable because codiceRiga() reads the code back from it.
        riga->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Any non-zero value shows as ticked: 0 gives an empty mark, 1 or 2 a tick.
        riga->setCheckState(v.Abilitazione.Valore != 0 ? Qt::Checked : Qt::Unchecked);
        CalibraErrori->addItem(riga);
    }
    silenzioso_ = false;
    // Selects the first row too, so Avanzate has a code to open straight away; an empty list has
    // no current row and aproAvanzate() then does nothing.
    if (CalibraErrori->count() > 0)
        CalibraErrori->setCurrentRow(0);

    // Set again at each opening, as are OK and Cancel below, because chiudoTutto() can close the
    // panel while bloccoLista() still has them disabled.
    AbilitoDisabilito[1]->setEnabled(true);
    const bool modificabile = PannelloModificabile(Versione());
    for (QWidget* w : {static_cast<QWidget*>(CalibraErrori), static_cast<QWidget*>(AbilitoDisabilito[0]),
                       static_cast<QWidget*>(Avanzate), static_cast<QWidget*>(PAggiuntivi)})
        w->setEnabled(modificabile);
    for (QPushButton* b : {TastoOK1, TastoAnnulla1}) {
        b->setEnabled(true);
        b->show();
    }
    BoxDati->hide();
    BoxDati->setEnabled(false);
    BoxAggiuntivi->hide();
    BoxAggiuntivi->setEnabled(false);
    setEnabled(true);
    show();
    raise();
    Diagnostica().aproCalibrazione();
}

void RiquadroCalibrazione::chiudoTutto()
{
    for (QWidget* w : {static_cast<QWidget*>(BoxDati), static_cast<QWidget*>(BoxAggiuntivi), static_cast<QWidget*>(this)}) {
        w->hide();
        w->setEnabled(false);
    }
}

// The rules may answer with a different state from the one clicked: if the user ticks a row and
// esito.spuntato is false, the row is unticked again silently, without a second pass through here.
void RiquadroCalibrazione::spunta(QListWidgetItem* riga)
{
    // Only the user's own change of a mark runs the rules.
    if (silenzioso_ || !CalibraErrori->isEnabled())
        return;
    const int k = codiceRiga(riga);
    if (k < 0)
        return;
    const bool spuntata = riga->checkState() == Qt::Checked;
    const EsitoSpunta esito = ApplicoSpunta(k, spuntata, Versione());
    if (esito.spuntato != spuntata)
        impostoSpunta(riga, esito.spuntato);
    if (esito.ripristinato)
        CalibraErrori->setFocus(Qt::OtherFocusReason);
}

// The table is reset first and the rows are then read back from it; a row whose code is not found
// keeps its mark.
void RiquadroCalibrazione::predefiniti()
{
    const int selezionata = CalibraErrori->currentRow();
    RipristinoPredefiniti(Versione(), AlimentazioneImpianto());
    for (int r = 0; r < CalibraErrori->count(); ++r) {
        QListWidgetItem* riga = CalibraErrori->item(r);
        const int k = codiceRiga(riga);
        if (k >= 0)
            impostoSpunta(riga, TabellaDiagnosi[std::size_t(k)].Abilitazione.Valore != 0);
    }
    CalibraErrori->setCurrentRow(selezionata);
}

void RiquadroCalibrazione::disabilitoTutti()
{
    const int selezionata = CalibraErrori->currentRow();
    DisabilitoTutti();
    for (int r = 0; r < CalibraErrori->count(); ++r)
        impostoSpunta(CalibraErrori->item(r), false);
    CalibraErrori->setCurrentRow(selezionata);
}

// OK and Cancel are locked and hidden as well, so the panel's own buttons cannot leave it while a
// view is open. tornoAllaLista() must undo the same set of widgets.
void RiquadroCalibrazione::bloccoLista()
{
    for (QWidget* w : {static_cast<QWidget*>(CalibraErrori), static_cast<QWidget*>(Avanzate),
                       static_cast<QWidget*>(PAggiuntivi), static_cast<QWidget*>(AbilitoDisabilito[0]),
                       static_cast<QWidget*>(AbilitoDisabilito[1]), static_cast<QWidget*>(TastoOK1),
                       static_cast<QWidget*>(TastoAnnulla1)})
        w->setEnabled(false);
    TastoOK1->hide();
    TastoAnnulla1->hide();
}

void RiquadroCalibrazione::aproAvanzate()
{
    QListWidgetItem* riga = CalibraErrori->currentItem();
    if (!riga || !riga->isSelected())
        return;
    const int k = codiceRiga(riga);
    // The list is locked only once the view has opened; after a failed opening no view would be
    // there to emit chiuso and unlock it.
    if (k < 0 || !BoxDati->apro(k, riga->text()))
        return;
    apritore_ = Avanzate;
    bloccoLista();
}

void RiquadroCalibrazione::aproAggiuntivi()
{
    BoxAggiuntivi->apro();
    apritore_ = PAggiuntivi;
    bloccoLista();
}

void RiquadroCalibrazione::tornoAllaLista()
{
    for (QWidget* w : {static_cast<QWidget*>(BoxDati), static_cast<QWidget*>(BoxAggiuntivi)}) {
        w->hide();
        w->setEnabled(false);
    }
    // Enabling everything regardless of PannelloModificabile() is consistent with apro(), which
    // disables both opening buttons when the panel is not editable. It must come before the focus
    // change, since a disabled button cannot take the focus.
    for (QWidget* w : {static_cast<QWidget*>(CalibraErrori), static_cast<QWidget*>(Avanzate),
                       static_cast<QWidget*>(PAggiuntivi), static_cast<QWidget*>(AbilitoDisabilito[0]),
                       static_cast<QWidget*>(AbilitoDisabilito[1]), static_cast<QWidget*>(TastoOK1),
                       static_cast<QWidget*>(TastoAnnulla1)})
        w->setEnabled(true);
    TastoOK1->show();
    TastoAnnulla1->show();
    // the keys go back to the button that opened the view
    (apritore_ && apritore_->isEnabled() ? apritore_ : static_cast<QWidget*>(CalibraErrori))->setFocus(Qt::OtherFocusReason);
    apritore_ = nullptr;
}

// On Resta the panel stays open with its values, and an empty message leaves the text already
// shown in place.
void RiquadroCalibrazione::esco()
{
    QString segnalazione;
    if (ChiudoPannelloCalibrazione(AlimentazioneImpianto(), &segnalazione) == EsitoChiusuraPannello::Resta) {
        if (!segnalazione.isEmpty())
            Segnalazione->setText(segnalazione);
        return;
    }
    Diagnostica().chiudoCalibrazione();
}

// The rows are not refreshed here, as apro() rebuilds them from the table at the next visit.
void RiquadroCalibrazione::annullo()
{
    // nothing of this visit is kept: the marks and values are the ones read
    RipristinoValoriLetti();
    Diagnostica().chiudoCalibrazione();
}

} // namespace gasecu
