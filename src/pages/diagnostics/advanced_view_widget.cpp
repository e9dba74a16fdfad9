/*
 * Edits the details of one diagnosis code: its calibration values, up to five linked additional
 * parameters, the detection time and three reactions. Opening asks for a prepared view of the code
 * and copies it into widgets built once and reused for any code. Leaving a box tidies its text
 * and, where it matters, recomputes the detection time from what is typed. The table entry is
 * changed only through OK, after a check of the boxes together; indice_ holds the code between
 * these steps and is negative until a first successful opening.
 */
#include "pages/diagnostics/advanced_view_widget.h"

#include "diagnostics/calibration_editing.h"
#include "diagnostics/calibration_panel.h"
#include "diagnostics/faults_page.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace gasecu {

namespace {

QString dfg(const QString& chiave) { return LeggoTestoLingua(QStringLiteral("Diagnostica"), chiave, QStringLiteral(".DFG")); }

// The default locale is asked at each call, so the separator follows a change of it.
QChar SeparatoreDecimale() { return QLocale().decimalPoint().front(); }

// Label, colon, box and unit of each value box: (label, colon, unit) indexes.
struct PostoBox {
    // A unit of -1 means the box has none. The numbers do not run in box order: box 4 uses unit 2,
    // while box 6 uses unit 0.
    int etichetta, duePunti, unita;
};
constexpr PostoBox Posti[8] = {{0, 4, -1}, {1, 5, -1}, {2, 6, -1}, {3, 7, -1},
                               {4, 8, 2},  {5, 9, 3},  {6, 10, 0}, {7, 11, 1}};

} // namespace

RiquadroDatiDiagnosi::RiquadroDatiDiagnosi(QWidget* genitore) : QGroupBox(genitore)
{
    setObjectName(QStringLiteral("BoxDati"));
    ImpostoColoreSfondo(this);
    PicDis = new QWidget(this);
    PicDis->setObjectName(QStringLiteral("PicDis"));
    ImpostoColoreSfondo(PicDis);

    for (int n = 0; n < 13; ++n)
        LabDati[std::size_t(n)] = EtichettaCampo(PicDis, QStringLiteral("LabDati_%1").arg(n), dfg(QStringLiteral("LABDATI.%1").arg(n)));
    // The numbers made are those placed below: 4..11 through Posti, 12..16 beside the linked
    // parameters and 19 for the detection time. A new use of another number needs its colon
    // created here first.
    for (int n : {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19})
        DuePunti[std::size_t(n)] = EtichettaCampo(PicDis, QStringLiteral("DuePunti_%1").arg(n), QStringLiteral(":"));
    for (int n = 0; n < 9; ++n)
        Umi[std::size_t(n)] = EtichettaCampo(PicDis, QStringLiteral("Umi_%1").arg(n), QString());
    for (int s = 0; s < 5; ++s)
        LabAgg[std::size_t(s)] = EtichettaCampo(PicDis, QStringLiteral("LabAgg_%1").arg(s), QString());
    UmiT0 = EtichettaCampo(PicDis, QStringLiteral("UmiT_0"), QString());
    // A label and not a box: the time is computed from other fields, never typed.
    TempoRicErrore = CreoEtichetta(PicDis, QStringLiteral("TempoRicErrore"));
    TempoRicErrore->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TempoRicErrore->setMinimumWidth(80);
    // a value in a white box like the others beside it, greyed when it is not
    // the fitter's to change
    TempoRicErrore->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    TempoRicErrore->setAutoFillBackground(true);
    {
        // Black is set for the active and inactive groups alone, which leaves the disabled group
        // its grey text; setting the role for all groups would hide the difference.
        QPalette p = TempoRicErrore->palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
        p.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
        TempoRicErrore->setPalette(p);
    }
    for (int b = 0; b < NumeroBoxDati; ++b) {
        CampoValore* c = new CampoValore(PicDis, QStringLiteral("DatiDia_%1").arg(b));
        DatiDia[std::size_t(b)] = c;
        // Asked while the box is in use, not fixed at construction, because the same box serves
        // different codes with different limits. With no code open, or no parameter behind the
        // box, a minus sign is refused.
        c->negativoAmmesso = [this, b] {
            if (indice_ < 0)
                return false;
            const VoceDiagnosi& v = TabellaDiagnosi[std::size_t(indice_)];
            // Boxes 0..7 take their limits from the code's calibrations, those from 8 on from the
            // linked parameter for the present fuel feed.
            if (b < 8) {
                const TaraturaDiagnosi& t = v.Tarature[std::size_t(TaraturaDelBox(b))];
                return PuoEssereNegativo(t.Minimo, t.Massimo);
            }
            const int n = AggiuntivoDelBox(v, b);
            if (n < 0)
                return false;
            const TipoAlimentazione a = AlimentazioneImpianto();
            const ParametroAggiuntivo& p = ParametriAggiuntivi[std::size_t(n)];
            return PuoEssereNegativo(p.Minimo[std::size_t(a)], p.Massimo[std::size_t(a)]);
        };
        connect(c, &CampoValore::lasciato, this, [this, b] { lasciato(b); });
    }
    auto casella = [&](const char* nome) {
        auto* c = new QCheckBox(PicDis);
        c->setObjectName(QString::fromLatin1(nome));
        return c;
    };
    AttivaBuzzer = casella("AttivaBuzzer");
    AttivaRicommutazione = casella("AttivaRicommutazione");
    SpiaCheck = casella("SpiaCheck");
    auto tasto = [&](const char* nome, const char* chiave) {
        auto* b = new QPushButton(PicDis);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)));
        return b;
    };
    TastoOK = tasto("TastoOK", "OK");
    TastoAnnulla = tasto("TastoAnnulla", "ANNULLA");
    connect(TastoOK, &QPushButton::clicked, this, &RiquadroDatiDiagnosi::accetto);
    connect(TastoAnnulla, &QPushButton::clicked, this, &RiquadroDatiDiagnosi::chiuso);

    // Counters on the left, limits with their units on the right, the
    // detection time under them, then the reactions beside the linked parameters.
    auto* g = new QGridLayout(PicDis);
    g->setHorizontalSpacing(6);
    for (int b = 0; b < 8; ++b) {
        // Four rows in two halves: box 5 goes to row 1 with its label in column 5, colon in 6, box
        // in 7 and unit in 8.
        const int riga = b % 4, colonna = b < 4 ? 0 : 5;
        const PostoBox& p = Posti[b];
        g->addWidget(LabDati[std::size_t(p.etichetta)], riga, colonna);
        g->addWidget(DuePunti[std::size_t(p.duePunti)], riga, colonna + 1);
        g->addWidget(DatiDia[std::size_t(b)], riga, colonna + 2);
        if (p.unita >= 0)
            g->addWidget(Umi[std::size_t(p.unita)], riga, colonna + 3);
    }
    // Both captions share one cell; opening the frame shows one of them at most, according to the
    // kind of detection time.
    g->addWidget(LabDati[10], 4, 0);
    g->addWidget(LabDati[12], 4, 0);
    g->addWidget(DuePunti[19], 4, 1);
    g->addWidget(TempoRicErrore, 4, 2);
    g->addWidget(UmiT0, 4, 3, 1, 2);
    const std::pair<QLabel*, QCheckBox*> opzioni[] = {
        {LabDati[8], AttivaBuzzer}, {LabDati[9], AttivaRicommutazione}, {LabDati[11], SpiaCheck}};
    for (int i = 0; i < 3; ++i) {
        g->addWidget(opzioni[i].first, 5 + i, 0);
        g->addWidget(opzioni[i].second, 5 + i, 2);
    }
    for (int s = 0; s < 5; ++s) {
        g->addWidget(LabAgg[std::size_t(s)], 5 + s, 5);
        g->addWidget(DuePunti[std::size_t(12 + s)], 5 + s, 6);
        g->addWidget(DatiDia[std::size_t(8 + s)], 5 + s, 7);
        g->addWidget(Umi[std::size_t(4 + s)], 5 + s, 8);
    }
    // The empty column between the halves takes the spare width, so labels and boxes stay close
    // together.
    g->setColumnStretch(4, 1);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(TastoOK);
    tasti->addWidget(TastoAnnulla);
    tasti->addStretch();
    g->addLayout(tasti, 10, 0, 1, 9);
    g->setRowStretch(9, 1);

    hide();
    setEnabled(false);
}

// Returns false, with the frame and the code open before left as they were, when there is no view
// for entry k. Otherwise k becomes the code that the later handlers work on.
bool RiquadroDatiDiagnosi::apro(int k, const QString& titolo)
{
    const bool rvm = FlagEdizione.RVM;
    const std::optional<VistaAvanzata> vista
        = AproVistaAvanzata(k, Diagnostica().versioneSoftware(), AlimentazioneImpianto(), rvm, SeparatoreDecimale());
    if (!vista)
        return false;
    indice_ = k;
    const VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
    setTitle(titolo);

    for (int b = 0; b < 8; ++b) {
        const CampoVista& c = vista->valori[std::size_t(b)];
        CampoValore* box = DatiDia[std::size_t(b)];
        box->setText(c.testo);
        box->coloreNormale();
        box->setToolTip(c.suggerimento);
        box->setVisible(c.visibile);
        box->setEnabled(c.abilitato);
        const PostoBox& p = Posti[b];
        LabDati[std::size_t(p.etichetta)]->setVisible(c.visibile);
        DuePunti[std::size_t(p.duePunti)]->setVisible(c.visibile);
        if (p.unita >= 0) {
            QLabel* u = Umi[std::size_t(p.unita)];
            // Among the boxes that have a unit, 4 and 5 show the conversion unit, 6 and 7 the
            // measuring unit.
            u->setText(UnitaMostrata(b < 6 ? v.UnitaConversione : v.UnitaMisura));
            u->setVisible(c.visibile);
            u->setEnabled(c.visibile);
        }
    }

    // A working copy, so the slots the view leaves empty can be set to -1 without touching the
    // table. The time calculation and the handler of a box being left then see the same links as
    // the user.
    collegamenti_ = v;
    for (int s = 0; s < 5; ++s) {
        const SlotAggiuntivo& slot = vista->aggiuntivi[std::size_t(s)];
        const bool pieno = slot.parametro >= 1;
        if (!pieno)
            collegamenti_.Aggiuntivi[std::size_t(s)] = -1;
        CampoValore* box = DatiDia[std::size_t(8 + s)];
        // Emptied even though it is hidden: the text of a code opened earlier would otherwise
        // still be read by numeriAggiuntivi and by OK.
        box->setText(pieno ? slot.campo.testo : QString());
        box->coloreNormale();
        box->setToolTip(slot.campo.suggerimento);
        box->setVisible(pieno);
        box->setEnabled(pieno && slot.campo.abilitato);
        LabAgg[std::size_t(s)]->setText(slot.nome);
        Umi[std::size_t(4 + s)]->setText(UnitaMostrata(slot.unita));
        for (QWidget* w : {static_cast<QWidget*>(LabAgg[std::size_t(s)]), static_cast<QWidget*>(DuePunti[std::size_t(12 + s)]),
                           static_cast<QWidget*>(Umi[std::size_t(4 + s)])}) {
            w->setVisible(pieno);
            w->setEnabled(pieno);
        }
    }

    UmiT0->setText(UnitaMostrata(v.UnitaTempo));
    const bool tempo = vista->tipoTempo != TipoTempoRilevamento::Nessuno;
    const bool a800 = vista->tipoTempo == TipoTempoRilevamento::A800Giri;
    TempoRicErrore->setText(vista->testoTempo);
    TempoRicErrore->setEnabled(vista->tempoAbilitato);
    for (QWidget* w : {static_cast<QWidget*>(TempoRicErrore), static_cast<QWidget*>(DuePunti[19]), static_cast<QWidget*>(UmiT0)})
        w->setVisible(tempo);
    LabDati[10]->setVisible(tempo && !a800);
    LabDati[12]->setVisible(tempo && a800);

    // Just the value 1 ticks a box; any other shows as off.
    AttivaBuzzer->setChecked(vista->buzzer == 1);
    AttivaRicommutazione->setChecked(vista->ricommutazione == 1);
    SpiaCheck->setChecked(vista->spiaCheck == 1);
    for (QCheckBox* c : {AttivaBuzzer, AttivaRicommutazione, SpiaCheck})
        c->setEnabled(vista->opzioniAbilitate);

    TastoAnnulla->setVisible(vista->annullaVisibile);
    TastoAnnulla->setEnabled(vista->annullaVisibile);
    setEnabled(true);
    show();
    raise();
    return true;
}

// Empty slots keep their place, so number s belongs to slot s of collegamenti_.
std::array<double, 5> RiquadroDatiDiagnosi::numeriAggiuntivi() const
{
    std::array<double, 5> n{};
    for (std::size_t s = 0; s < 5; ++s)
        n[s] = ConvertoTestoInNumero(DatiDia[8 + s]->text());
    return n;
}

// Works from the texts in the boxes rather than the table, so the user sees the effect of N1 or of
// the factor before accepting.
void RiquadroDatiDiagnosi::aggiornoTempo()
{
    TempoRicErrore->setText(TestoTempoRilevamento(
        TempoRilevamentoErrore(collegamenti_, ConvertoTestoInNumero(DatiDia[0]->text()), numeriAggiuntivi()),
        SeparatoreDecimale()));
}

void RiquadroDatiDiagnosi::lasciato(int b)
{
    // Hiding the frame can itself take the focus from a box; that late call must not rewrite
    // anything.
    if (indice_ < 0 || !isVisible())
        return;
    CampoValore* box = DatiDia[std::size_t(b)];
    box->coloreNormale();
    // Comes before the time is recomputed, which reads the text back from the box.
    box->setText(TestoUscitaBoxDati(box->text()));
    if (!TempoRicErrore->isVisible())
        return;
    // The time follows N1 and the parameter its rule takes the factor from.
    const int fattore = ParametroTempoRilevamento(collegamenti_.Codice);
    // With factor parameter 7 linked in the third slot, leaving box 10 tests Aggiuntivi[2] == 7
    // and refreshes the time; leaving box 9 does not. An empty slot holds -1 and cannot match, as
    // the factor must be above 0.
    if (b == 0 || (b >= 8 && fattore > 0 && collegamenti_.Aggiuntivi[std::size_t(b - 8)] == fattore))
        aggiornoTempo();
}

// Checks first and applies last, so a refused value leaves the table entry untouched and the frame
// open with the focus on the faulty box.
void RiquadroDatiDiagnosi::accetto()
{
    // Outside RVM, or with no code open, OK simply closes.
    if (!FlagEdizione.RVM || indice_ < 0) {
        emit chiuso();
        return;
    }
    // Hidden boxes are collected too, so that the position in the array stays the box number the
    // check reports back.
    std::array<QString, NumeroBoxDati> testi;
    for (int b = 0; b < NumeroBoxDati; ++b)
        testi[std::size_t(b)] = DatiDia[std::size_t(b)]->text();
    const EsitoControllo esito = ControlloDatiCodice(indice_, testi, AlimentazioneImpianto());
    if (!esito.ok) {
        QApplication::beep();
        CampoValore* box = DatiDia[std::size_t(esito.box)];
        if (esito.rosso)
            box->coloreRosso();
        box->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A box the focus never left keeps the eight-character form of the table.
    const VoceDiagnosi& v = TabellaDiagnosi[std::size_t(indice_)];
    // Calibrations the code does not have are skipped, and a text already of full width is kept as
    // it stands. The change is made in the collected texts, not in the boxes.
    for (int b = 0; b < 8; ++b)
        if (v.Tarature[std::size_t(TaraturaDelBox(b))].Presente && testi[std::size_t(b)].size() != LarghezzaValoreTaratura)
            testi[std::size_t(b)] = TestoUscitaBoxDati(testi[std::size_t(b)]);
    OpzioniBox opzioni;
    opzioni.ricommutazione = AttivaRicommutazione->isChecked() ? 1 : 0;
    opzioni.buzzer = AttivaBuzzer->isChecked() ? 1 : 0;
    opzioni.spiaCheck = SpiaCheck->isChecked() ? 1 : 0;
    AccettoDatiCodice(indice_, testi, opzioni);
    // Clears the red of earlier refusals before the owner is told to close.
    for (CampoValore* box : DatiDia)
        box->coloreNormale();
    emit chiuso();
}

} // namespace gasecu
