/*
 * Builds the changeover page, checks what is typed and sends the whole table to the ECU. Leaving a
 * box reaches lascioCampo through eventFilter; it stores the value, runs controlloDati and
 * controlloModifiche, then calls scrivo. Sliders go the same way, check boxes through led and
 * compensazione. A row's Valore is the current value, ValoreCopia the one last sent,
 * ValoreMemorizzato the one held when the advanced view opened and ValoreLetto the one Exit
 * compares with. The constructor starts the reads with the page disabled, and lettureFinite shows
 * their result. Exit saves, restores or stays, and a pending write closes the page only on its
 * acknowledgement.
 */
#include "pages/changeover/changeover_page.h"
#include "shell/typing_limit.h"

#include "ident/configuration.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "live/indicators.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "pages/changeover/changeover_continuations.h"
#include "pages/changeover/page_common.h"
#include "params/builders.h"
#include "params/changeover_switch.h"
#include "params/channels.h"
#include "params/codec.h"
#include "params/write_queue.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/field_write.h"
#include "shell/language.h"
#include "shell/page_centre.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <map>

namespace gasecu {

using namespace commutazione;

namespace {

const QString Sezione = QStringLiteral("Commutazione");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString tasto(const char* chiave) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); }

Parametro& riga(int i) { return ImmagineParametri.TabellaCommutazione[i]; }
// The last row the ECU sent, held within the table. The checks and comparisons stop here, so rows
// that a short C3 answer left at 0 are not refused for being below their minimum.
int ultima() { return std::clamp(ImmagineParametri.IndiceMassimoCommutazione, 0, RigheCommutazione - 1); }
bool collegato() { return CollegamentoAttivo(); }
QString formato(double v, const Parametro& p) { return params::TestoFormato(v, p.Formato); }
QString limiti(const Parametro& p) { return formato(p.Minimo, p) + QStringLiteral("...") + formato(p.Massimo, p); }
// Why the text of a box is refused as out of the parameter's range.
QString fuoriLimiti(const QLineEdit* campo, const Parametro& p)
{
    return testo(QStringLiteral("FUORI_LIMITI")).arg(campo->text().trimmed(), formato(p.Minimo, p), formato(p.Massimo, p));
}
// Rows 19 to 22 are the overlap values: they have sliders, a frame of their own and shorter boxes,
// 2 characters for 19 and 21 and 3 for 20 and 22.
bool sovrapposizione(int r) { return r >= 19 && r <= 22; }
int lunghezzaCampo(int r) { return r == 19 || r == 21 ? 2 : (r == 20 || r == 22 ? 3 : 8); }
// The rows shown in the advanced view (the overlap rows have their own frame).
bool rigaAvanzata(int r) { return r >= 5 && !sovrapposizione(r); }

QGroupBox* Riquadro(QWidget* genitore, const QString& nome, const QString& titolo)
{
    auto* b = new QGroupBox(genitore);
    b->setObjectName(nome);
    b->setTitle(titolo);
    ImpostoColoreSfondo(b);
    ColoreTesto(b, Qt::black);
    // The grid installs itself as the frame's layout; the static_cast to QGridLayout wherever a
    // frame's layout is fetched relies on it.
    new QGridLayout(b);
    return b;
}

} // namespace

Commutazione::Commutazione(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    // Taken once, at opening: it decides whether D3 is read and written and whether the
    // compensation takes part in the checks.
    vsr_ = ConfigurazioneCentralina.VSR;
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    if (Finestra())
        Finestra()->impostoTitolo(testo(QStringLiteral("CAPTION.0")));

    for (int i = 0; i < 3; ++i)
        BoxCom[i] = Riquadro(this, QStringLiteral("BoxCom_%1").arg(i), testo(QStringLiteral("BOXCOM.%1").arg(i)));
    auto* g0 = static_cast<QGridLayout*>(BoxCom[0]->layout());
    for (int i = 0; i < 2; ++i)
        BoxMacchina[i] =
            Riquadro(BoxCom[0], QStringLiteral("BoxMacchina_%1").arg(i), testo(QStringLiteral("BOXMACCHINA.%1").arg(i)));
    g0->addWidget(BoxMacchina[1], 1, 0, 1, 3);
    g0->addWidget(BoxMacchina[0], 1, 3, 1, 3);
    BoxBG = Riquadro(BoxCom[1], QStringLiteral("BoxBG"), testo(QStringLiteral("BOXBG.CAPTION")));
    BoxRicomm = Riquadro(BoxCom[1], QStringLiteral("BoxRicomm"), testo(QStringLiteral("BOXRICOMM.CAPTION")));
    BoxCommPotenza =
        Riquadro(BoxCom[1], QStringLiteral("BoxCommPotenza"), testo(QStringLiteral("BOXCOMMPOTENZA.CAPTION")));
    fraCompensazione = Riquadro(BoxCom[1], QStringLiteral("fraCompensazione"), QString());
    auto* g1 = static_cast<QGridLayout*>(BoxCom[1]->layout());
    g1->addWidget(BoxBG, 0, 0);
    g1->addWidget(BoxRicomm, 0, 1, 3, 1);
    g1->addWidget(BoxCommPotenza, 1, 0);
    g1->addWidget(fraCompensazione, 2, 0);
    BoxSvpBG = Riquadro(BoxCom[2], QStringLiteral("BoxSvpBG"), testo(QStringLiteral("BOXSVPBG.CAPTION")));
    BoxSvpGB = Riquadro(BoxCom[2], QStringLiteral("BoxSvpGB"), testo(QStringLiteral("BOXSVPGB.CAPTION")));
    auto* g2 = static_cast<QGridLayout*>(BoxCom[2]->layout());
    g2->addWidget(BoxSvpBG, 0, 0);
    g2->addWidget(BoxSvpGB, 0, 1);

    // Labels and units start as children of the page; adding them to a frame's grid moves them
    // into that frame, so they are hidden and disabled with it.
    for (int n = 0; n < 29; ++n) {
        LabComm[n] = CreoEtichetta(this, QStringLiteral("LabComm_%1").arg(n));
        LabComm[n]->setText(testo(QStringLiteral("LABCOMM.%1").arg(n)));
        ColoreTesto(LabComm[n], BluScuro);
    }
    for (int n = 0; n < 25; ++n) {
        MisComm[n] = CreoEtichetta(this, QStringLiteral("MisComm_%1").arg(n));
        MisComm[n]->setText(testo(QStringLiteral("MISCOMM.%1").arg(n)));
        ColoreTesto(MisComm[n], BluScuro);
    }
    // Each row's frame, its label and its unit.
    auto frameDi = [this](int r) -> QGroupBox* {
        if (r == 0)
            return BoxCom[0];
        if (r == 1 || r == 3)
            return BoxMacchina[1];
        if (r == 2 || r == 4)
            return BoxMacchina[0];
        // From here each limit leans on the returns above it: rows 5 to 8 end here, 9 to 18 at the
        // next test, 19 and 20, then 21 and 22, and what is left goes to BoxCommPotenza.
        if (r <= 8)
            return BoxBG;
        if (r <= 18)
            return BoxRicomm;
        if (r <= 20)
            return BoxSvpBG;
        if (r <= 22)
            return BoxSvpGB;
        return BoxCommPotenza;
    };
    std::map<QGroupBox*, int> righeFrame;
    auto metto = [&](QGroupBox* f, QWidget* a, QWidget* b, QWidget* c) {
        auto* g = static_cast<QGridLayout*>(f->layout());
        // Row 0 is the only one placed directly in BoxCom[0]. It takes columns 3 to 5 of grid row
        // 0, above BoxMacchina[0], which fills the same columns of grid row 1.
        const int base = f == BoxCom[0] ? 3 : 0;
        int& n = righeFrame[f];
        // The other frames count their own rows from 0: the map creates the counter at 0 on first
        // use, so rows 5 to 8 land on grid rows 0 to 3 of BoxBG.
        const int rigaGriglia = f == BoxCom[0] ? 0 : n++;
        if (a)
            g->addWidget(a, rigaGriglia, base + 0);
        if (b)
            g->addWidget(b, rigaGriglia, base + 1);
        if (c)
            g->addWidget(c, rigaGriglia, base + 2);
    };
    for (int r = 0; r < RigheCommutazione; ++r) {
        DatoComm[r] = new QLineEdit(this);
        DatoComm[r]->setObjectName(QStringLiteral("DatoComm_%1").arg(r));
        LimiteBattitura::imposto(DatoComm[r], lunghezzaCampo(r));
        DatoComm[r]->setAlignment(Qt::AlignRight);
        DatoComm[r]->setFixedWidth(Twip(900));
        DatoComm[r]->installEventFilter(this);
        // Label numbers follow the row numbers only up to 22. Row 24 has label 24, row 25 has
        // label 23, and row 23, the LED word shown by the check boxes, has none.
        QLabel* lab = r <= 22 ? LabComm[r] : (r == 24 ? LabComm[24] : r == 25 ? LabComm[23] : nullptr);
        QLabel* mis = r <= 22 ? MisComm[r] : (r == 25 ? MisComm[23] : nullptr);
        if (r == 24) {
            // the high-power return's engine speed: in the unit of the others
            MisGiriPotenza = CreoEtichetta(this, QStringLiteral("MisGiriPotenza"));
            MisGiriPotenza->setText(UnitaMostrata(testo(QStringLiteral("MISCOMM.5"))));
            ColoreTesto(MisGiriPotenza, BluScuro);
            mis = MisGiriPotenza;
        }
        // These two boxes are hidden but must exist: visualizzo fills them and controlloDati reads
        // the text of each row up to the last one received.
        if (r == 16 || r == 23) {
            DatoComm[r]->setParent(frameDi(r));
            DatoComm[r]->hide();
            if (lab && r == 16) {
                lab->setParent(frameDi(r));
                lab->hide();
                MisComm[16]->setParent(frameDi(r));
                MisComm[16]->hide();
            }
            continue;
        }
        metto(frameDi(r), lab, DatoComm[r], mis);
    }
    MisComm[24]->setParent(fraCompensazione);

    // The overlap sliders.
    QSlider** sl[4] = {&sldTempoBG, &sldPercBG, &sldTempoGB, &sldPercGB};
    const char* nomiSlider[4] = {"sldTempoBG", "sldPercBG", "sldTempoGB", "sldPercGB"};
    const char* nomiEstremi[8] = {"lblSvpMinTmpBG", "lblSvpMaxTmpBG", "lblSvpMinPercBG", "lblSvpMaxPercBG",
                                  "lblSvpMinTmpGB", "lblSvpMaxTmpGB", "lblSvpMinPercGB", "lblSvpMaxPercGB"};
    for (int k = 0; k < 4; ++k) {
        // The four sliders follow the order of the rows: k = 0 is row 19 and k = 3 is row 22, the
        // pairing sliderDi keeps as well.
        const int r = 19 + k;
        QGroupBox* f = frameDi(r);
        *sl[k] = new QSlider(Qt::Horizontal, f);
        (*sl[k])->setObjectName(QString::fromLatin1(nomiSlider[k]));
        (*sl[k])->setRange(int(riga(r).Minimo), int(riga(r).Massimo));
        EstremiSlider[2 * k] = CreoEtichetta(f, QString::fromLatin1(nomiEstremi[2 * k]));
        EstremiSlider[2 * k + 1] = CreoEtichetta(f, QString::fromLatin1(nomiEstremi[2 * k + 1]));
        EstremiSlider[2 * k]->setText(formato(riga(r).Minimo, riga(r)));
        EstremiSlider[2 * k + 1]->setText(formato(riga(r).Massimo, riga(r)));
        for (QLabel* l : {EstremiSlider[2 * k], EstremiSlider[2 * k + 1]})
            ColoreTesto(l, BluScuro);
        auto* g = static_cast<QGridLayout*>(f->layout());
        // The frame's two boxes take grid rows 0 and 1, so its sliders go below them, the first on
        // row 2 and the second on row 4.
        const int gr = 2 + 2 * (k % 2);
        g->addWidget(EstremiSlider[2 * k], gr, 0);
        g->addWidget(*sl[k], gr, 1);
        g->addWidget(EstremiSlider[2 * k + 1], gr, 2);
        // valueChanged also comes when the code moves the slider. Without the flag, showing a
        // value would run through lascioCampo and could send a write.
        connect(*sl[k], &QSlider::valueChanged, this, [this, r](int v) {
            if (!impostando_)
                slider(r, v);
        });
    }

    // LED options and the compensation.
    chkLedRedMezzoLitro = new QCheckBox(BoxCommPotenza);
    chkLedRedMezzoLitro->setObjectName(QStringLiteral("chkLedRedMezzoLitro"));
    chkLedRedSempre = new QCheckBox(BoxCommPotenza);
    chkLedRedSempre->setObjectName(QStringLiteral("chkLedRedSempre"));
    auto* gp = static_cast<QGridLayout*>(BoxCommPotenza->layout());
    // a check box right beside its caption, as an option reads
    auto accanto = [](QWidget* scelta, QWidget* didascalia) {
        auto* riga = new QHBoxLayout;
        riga->setContentsMargins(0, 0, 0, 0);
        riga->addWidget(scelta);
        riga->addWidget(didascalia, 1);
        return riga;
    };
    gp->addLayout(accanto(chkLedRedMezzoLitro, LabComm[25]), 3, 0, 1, 3);
    gp->addLayout(accanto(chkLedRedSempre, LabComm[26]), 4, 0, 1, 3);
    // clicked is emitted for the user's clicks and not by setChecked, so showing the values sends
    // nothing. Bits 2 and 5 are the masks 4 and 32 that visualizzo tests.
    connect(chkLedRedMezzoLitro, &QCheckBox::clicked, this, [this](bool s) { led(2, s); });
    connect(chkLedRedSempre, &QCheckBox::clicked, this, [this](bool s) { led(5, s); });
    for (QWidget* w : {static_cast<QWidget*>(chkLedRedMezzoLitro), static_cast<QWidget*>(chkLedRedSempre),
                       static_cast<QWidget*>(LabComm[25]), static_cast<QWidget*>(LabComm[26])})
        w->setVisible(FlagEdizione.RVM);

    chkCompGas = new QCheckBox(fraCompensazione);
    chkCompGas->setObjectName(QStringLiteral("chkCompGas"));
    DatoVSR[0] = new QLineEdit(fraCompensazione);
    DatoVSR[0]->setObjectName(QStringLiteral("DatoVSR_0"));
    LimiteBattitura::imposto(DatoVSR[0], 8);
    DatoVSR[0]->setAlignment(Qt::AlignRight);
    DatoVSR[0]->setFixedWidth(Twip(900));
    DatoVSR[0]->installEventFilter(this);
    auto* gc = static_cast<QGridLayout*>(fraCompensazione->layout());
    gc->addLayout(accanto(chkCompGas, LabComm[27]), 0, 0, 1, 3);
    gc->addWidget(LabComm[28], 1, 0);
    gc->addWidget(DatoVSR[0], 1, 1);
    gc->addWidget(MisComm[24], 1, 2);
    connect(chkCompGas, &QCheckBox::clicked, this, [this](bool s) { compensazione(s); });
    // Without VSR the frame is hidden, but its widgets are still built because visualizzo fills
    // them in either case.
    fraCompensazione->setVisible(vsr_);

    auto pulsante = [this](QWidget* genitore, const char* nome, const char* chiave, const char* suggerimento) {
        auto* b = new QPushButton(genitore);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(tasto(chiave));
        if (suggerimento)
            b->setToolTip(QString::fromLatin1(suggerimento));
        b->resize(Twip(1695), Twip(495));
        return b;
    };
    Esci = pulsante(this, "Esci", "ESCI", "ESC");
    CaratterePulsantePagina(Esci);
    Avanzate = pulsante(this, "Avanzate", "AVANZATE", nullptr);
    MisuraTastoAvanzate(Avanzate);
    TastoOKR = pulsante(BoxCom[1], "TastoOKR", "OK", nullptr);
    TastoAnnullaR = pulsante(BoxCom[1], "TastoAnnullaR", "ANNULLA1", nullptr);
    // the panel's buttons as every panel has them: the page buttons' size and type
    for (QPushButton* b : {TastoOKR, TastoAnnullaR}) {
        CaratterePulsantePagina(b);
        b->setFixedSize(Twip(1695), Twip(495));
    }
    g1->addWidget(TastoOKR, 3, 0, Qt::AlignCenter);
    g1->addWidget(TastoAnnullaR, 3, 1, Qt::AlignCenter);
    connect(Esci, &QPushButton::clicked, this, &Commutazione::clickEsci);
    connect(Avanzate, &QPushButton::clicked, this, &Commutazione::clickAvanzate);
    connect(TastoOKR, &QPushButton::clicked, this, &Commutazione::clickOK);
    connect(TastoAnnullaR, &QPushButton::clicked, this, &Commutazione::clickAnnulla);

    Commutatore = new ImmagineCliccabile(this);
    Commutatore->setObjectName(QStringLiteral("Commutatore"));
    Commutatore->setToolTip(QStringLiteral("F5"));
    Commutatore->setScaledContents(true);
    Commutatore->resize(Twip(1400), Twip(1400));
    Commutatore->click = [this] { clickCommutatore(); };

    for (QGroupBox* b : BoxCom)
        b->adjustSize();

    // The page's state, then its requests.
    CodicePagina = CodiceDi(Pagina::Commutazione);
    resize(Twip(12000), Twip(9630));
    PosizionoFormAlDisegno(this);
    BoxCom[2]->setEnabled(false);
    BoxCom[2]->hide();
    // The channels are requested before their slots are looked up. Both samples then start at -1,
    // which clickCommutatore and the A7 handling take as no reading yet.
    ImpostoCanaliRichiesti({{can::STATOALIM, 0}, {can::STATOCOM, 0}});
    for (int c : {can::STATOALIM, can::STATOCOM}) {
        const int slot = MappaPosizioniCanali[std::size_t(c)];
        if (slot >= 0)
            Campione[0].ValoreCanale[std::size_t(slot)] = Campione[1].ValoreCanale[std::size_t(slot)] =
                QStringLiteral("-1");
    }
    // A changeover request still pending from before would otherwise be served by this page's
    // first status answer, without a click.
    AzzeroRichiestaCommutazione();
    SvuotoLista();
    CodaRichieste letture(Lista::Lettura);
    letture.metto(RichiestaLettura(idlocale::BloccoC3), codicecommutazione::Lettura);
    if (vsr_)
        letture.metto(RichiestaLettura(idlocale::BloccoD3), codicecommutazione::Lettura);
    letture.chiudo();
    PosizionoLista(Lista::Lettura, 0);
    // The A7 request repeats: its answers bring the two state channels, and each one is an
    // occasion to send a changeover that was asked for.
    ImpostoListaCiclica({CreoTrama(RichiestaLettura(idlocale::StatoA7))}, TipoRichiesta::Interrogazione);
    // The map image's values stand until the ECU's arrive.
    CaricoCommutazioneDaFile(PercorsoImmagineMappa());
    if (vsr_)
        LeggoCompensazioneDaFile(PercorsoImmagineMappa());
    // No writing here: these are the file's values, and a compensation box changed by them must
    // not reach the ECU.
    visualizzo(false);
    ProporzionoImmagineComm(Commutatore);
    MostroImmagineComm(Commutatore, 0);
    visualizzoAvanzate(false);
    uscitaInCorso_ = false;
    // Nothing is edited before the ECU's own values are shown: a change checked
    // against the image's would be refused, or written over them. The end of
    // the reads (or their recovery) enables the page.
    abilito(false);
    AvvioLista(Lista::Lettura);
}

// ---- display ---------------------------------------------------------------------

QSlider* Commutazione::sliderDi(int r) const
{
    switch (r) {
    case 19:
        return sldTempoBG;
    case 20:
        return sldPercBG;
    case 21:
        return sldTempoGB;
    case 22:
        return sldPercGB;
    default:
        return nullptr;
    }
}

void Commutazione::rosso(QLineEdit* campo, bool r)
{
    campo->setStyleSheet(r ? QStringLiteral("background-color: #FF0000;") : QString());
    campo->setProperty("rosso", r);
}

void Commutazione::visualizzo(bool conScrittura)
{
    // Held while the widgets are filled, because the sliders signal their new values and those
    // signals must not count as edits.
    impostando_ = true;
    for (int r = 0; r < RigheCommutazione; ++r) {
        Parametro& p = riga(r);
        DatoComm[r]->setText(formato(p.Valore, p));
        DatoComm[r]->setToolTip(limiti(p));
        rosso(DatoComm[r], false);
        if (QSlider* s = sliderDi(r)) {
            // A slider cannot stand outside its range, so the box is brought to the same limit:
            // with a maximum of 100, a row holding 120 shows 100. Only the display changes here,
            // not the row.
            const double v = std::clamp(ConvertoTestoInNumero(DatoComm[r]->text()), p.Minimo, p.Massimo);
            if (v != ConvertoTestoInNumero(DatoComm[r]->text()))
                DatoComm[r]->setText(QString::number(v));
            s->setValue(int(v));
        }
    }
    const int led = int(riga(RigaOpzioniLed).Valore);
    chkLedRedMezzoLitro->setChecked(led & 4);
    chkLedRedSempre->setChecked(led & 32);
    const bool compensa = int(FlagVSR().Valore) & 0x80;
    // Compared before setChecked, which would wipe out the difference.
    const bool cambiata = chkCompGas->isChecked() != compensa;
    chkCompGas->setChecked(compensa);
    DatoVSR[0]->setEnabled(compensa);
    DatoVSR[0]->setText(formato(DCInjGMax().Valore, DCInjGMax()));
    DatoVSR[0]->setToolTip(limiti(DCInjGMax()));
    // Cleared before the call below, since compensazione returns at once while the flag is set.
    impostando_ = false;
    // The box's change is the user's, as far as the ECU is told.
    if (cambiata && conScrittura && vsr_)
        compensazione(compensa);
}

void Commutazione::regolaSovrapposizione()
{
    // The overlap frame needs the main view, an edition that has it and an ECU that sent at least
    // row 19: a last row of 18 hides it, 19 shows it.
    const bool mostra = !avanzata_ && ImmagineParametri.IndiceMassimoCommutazione >= 19
                        && (FlagEdizione.RVM || FlagEdizione.WN);
    BoxCom[2]->setVisible(mostra);
    BoxCom[2]->setEnabled(mostra);
    // The high-power rows begin at 23; with a shorter table their frame stays in view but cannot
    // be used.
    const bool potenza = ImmagineParametri.IndiceMassimoCommutazione >= 23;
    for (QWidget* w : {static_cast<QWidget*>(BoxCommPotenza), static_cast<QWidget*>(chkLedRedMezzoLitro),
                       static_cast<QWidget*>(chkLedRedSempre), static_cast<QWidget*>(DatoComm[24]),
                       static_cast<QWidget*>(DatoComm[25]), static_cast<QWidget*>(MisComm[23])})
        w->setEnabled(potenza);
    for (int n = 23; n <= 26; ++n)
        LabComm[n]->setEnabled(potenza);
    // The buttons stand below the lowest visible frame, so showing or hiding the overlap frame
    // needs a new layout. The null event tells resizeEvent that this is no real resize.
    if (!avanzata_)
        resizeEvent(nullptr);
}

void Commutazione::visualizzoAvanzate(bool avanzata)
{
    // Set first, because regolaSovrapposizione at the end reads it.
    avanzata_ = avanzata;
    BoxCom[0]->setVisible(!avanzata);
    BoxCom[0]->setEnabled(!avanzata);
    BoxCom[1]->setVisible(avanzata);
    BoxCom[1]->setEnabled(avanzata);
    for (QWidget* w : {static_cast<QWidget*>(Avanzate), static_cast<QWidget*>(Commutatore)}) {
        w->setVisible(!avanzata);
        w->setEnabled(!avanzata);
    }
    // The advanced view is left by its own OK or Cancel; Exit works again only from the main view.
    Esci->setEnabled(!avanzata);
    regolaSovrapposizione();
}

void Commutazione::lettureFinite()
{
    // Visibility first, from the number of rows just received, then the values. With true, a
    // compensation state that differs from the one shown so far is also sent back to the ECU.
    regolaSovrapposizione();
    visualizzo(true);
}

// ---- edits -------------------------------------------------------------------------

bool Commutazione::eventFilter(QObject* o, QEvent* e)
{
    auto* campo = qobject_cast<QLineEdit*>(o);
    if (!campo)
        return QWidget::eventFilter(o, e);
    // The compensation box belongs to no row: r stays -1 for it, as it does for a line edit that
    // is not one of the page's.
    const bool compensa = campo == DatoVSR[0];
    int r = -1;
    for (int i = 0; i < RigheCommutazione && !compensa; ++i)
        if (DatoComm[i] == campo)
            r = i;
    switch (e->type()) {
    // The boxes are padded with spaces to their length when left, so the padding is taken off on
    // entry, unless a typed text is waiting to be written.
    case QEvent::FocusIn:
        if (!CampoDaScrivere(campo))
            campo->setText(campo->text().trimmed());
        break;
    case QEvent::FocusOut:
        // A field left as it was writes nothing, whatever a reply showed in it meanwhile.
        if (!CampoDaScrivere(campo)) {
            if (r >= 0 && TestoNumerico(campo->text()))
                campo->setText(TestoAllineato(campo->text().trimmed(), lunghezzaCampo(r)));
        } else if (compensa)
            lascioCompensazione();
        else if (r >= 0)
            lascioCampo(r);
        break;
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        // Returning true swallows the key, so a character the filter refuses never reaches the
        // box.
        if (FiltroTastoNumerico(k, campo, !compensa, true, true))
            return true;
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

void Commutazione::lascioCampo(int r)
{
    QLineEdit* campo = DatoComm[r];
    // The question asked at exit takes the focus and so leaves the box; nothing is taken then.
    // clickEsci has already collected the open box through entroCampoInCorso.
    if (uscitaInCorso_)
        return;
    Parametro& p = riga(r);
    // An emptied box or pasted text is no number: the box gets back the value kept, and says so.
    if (!TestoNumerico(campo->text())) {
        campo->setText(TestoAllineato(formato(p.Valore, p), lunghezzaCampo(r)));
        QApplication::beep();
        avviso(testo(QStringLiteral("NON_NUMERO")).arg(formato(p.Minimo, p), formato(p.Massimo, p)));
        return;
    }
    rosso(campo, false);
    campo->setToolTip(limiti(p));
    double n = ConvertoTestoInNumero(campo->text());
    campo->setText(TestoAllineato(formato(n, p), lunghezzaCampo(r)));
    if (QSlider* s = sliderDi(r)) {
        // An overlap value outside its limits is moved to the nearer limit, since its slider can
        // show no other: with a maximum of 100, 120 becomes 100. In the other rows such a value is
        // kept and marked red by controlloDati.
        const double v = std::clamp(ConvertoTestoInNumero(campo->text()), p.Minimo, p.Massimo);
        if (v != ConvertoTestoInNumero(campo->text()))
            campo->setText(QString::number(v));
        impostando_ = true;
        s->setValue(int(ConvertoTestoInNumero(campo->text())));
        impostando_ = false;
    }
    // The value is read back from the formatted text, so the row holds exactly what the box shows:
    // with one decimal, a typed 12.34 is stored as 12.3. It is stored before the checks because
    // the order rules in controlloDati compare the rows, not the boxes.
    p.Valore = ConvertoTestoInNumero(campo->text());
    if (!controlloDati(false)) {
        // the edit just made is not sent: say why (the red box keeps it in its tooltip)
        avvisoRifiuto();
        return;
    }
    // Nothing is sent when the table equals what was last sent, or when entroCampoInCorso only
    // wants the value stored.
    if (!controlloModifiche(0) || soloValore_)
        return;
    scrivo(codicecommutazione::Tabella, Valori::Correnti);
    p.ValoreCopia = p.Valore;
}

void Commutazione::slider(int r, int valore)
{
    // Stops a move that changes nothing; any other goes through lascioCampo as if the number had
    // been typed.
    if (ConvertoTestoInNumero(DatoComm[r]->text()) == valore)
        return;
    DatoComm[r]->setText(QString::number(valore));
    lascioCampo(r);
}

void Commutazione::led(int bit, bool spuntata)
{
    if (impostando_)
        return;
    Parametro& p = riga(RigaOpzioniLed);
    int v = int(p.Valore);
    // Changes one bit and keeps the rest of the word: 36 with bit 5 cleared becomes 4.
    v = spuntata ? v | (1 << bit) : v & ~(1 << bit);
    p.Valore = v;
    if (!controlloDati(false) || !controlloModifiche(0))
        return;
    scrivo(codicecommutazione::Tabella, Valori::Correnti);
    p.ValoreCopia = p.Valore;
}

void Commutazione::compensazione(bool spuntata)
{
    if (impostando_)
        return;
    const int f = int(FlagVSR().Valore);
    // Only bit 7 belongs to the box; the others stay as they are, so 0x83 unticked becomes 0x03.
    FlagVSR().Valore = spuntata ? f | 0x80 : f & ~0x80;
    DatoVSR[0]->setEnabled(spuntata);
    // controlloModifiche is not asked here: when visualizzo calls this after the reads, the flag
    // may already equal its copy, and the write it wants would be dropped.
    if (!controlloDati(false))
        return;
    scrivo(codicecommutazione::Tabella, Valori::Correnti);
}

void Commutazione::lascioCompensazione()
{
    QLineEdit* campo = DatoVSR[0];
    if (uscitaInCorso_)
        return;
    Parametro& p = DCInjGMax();
    if (!TestoNumerico(campo->text())) {
        campo->setText(formato(p.Valore, p));
        QApplication::beep();
        avviso(testo(QStringLiteral("NON_NUMERO")).arg(formato(p.Minimo, p), formato(p.Massimo, p)));
        return;
    }
    const double n = ConvertoTestoInNumero(campo->text());
    // Unlike the table rows, this value is checked before it is stored: out of range, the box
    // turns red and DCInjGMax keeps its former value.
    if (n < p.Minimo || n > p.Massimo) {
        rifiuto_ = fuoriLimiti(campo, p);
        marcato_ = campo;
        QApplication::beep();
        rosso(campo, true);
        campo->setToolTip(rifiuto_);
        avvisoRifiuto();
        return;
    }
    campo->setText(formato(n, p));
    p.Valore = ConvertoTestoInNumero(campo->text());
    rosso(campo, false);
    campo->setToolTip(limiti(p));
    // The block travels whole: a refused row must not go out with it.
    if (!controlloDati(false)) {
        avvisoRifiuto();
        return;
    }
    // During an exit only the value is taken; otherwise the block goes out even if the number is
    // the same as before.
    if (!soloValore_)
        scrivo(codicecommutazione::Tabella, Valori::Correnti);
}

void Commutazione::scrivo(int codice, Valori valori)
{
    // Without a link this does nothing and reports nothing; callers that must know test
    // collegato() themselves.
    if (!collegato())
        return;
    // With VSR the change goes out as two writes: C3 is only queued at place 0, and D3 at place 1
    // starts the list. The start has to come with the last entry; without D3 that is C3 itself.
    if (vsr_) {
        MandoParametriCommutazione(codice, valori, 0, Invio::SoloCoda);
        PreparoBloccoD3(codice, valori, 1, Invio::Avvio);
    } else {
        MandoParametriCommutazione(codice, valori, 0, Invio::Avvio);
    }
}

// ---- checks ------------------------------------------------------------------------

bool Commutazione::righeInVistaAvanzata(int r) const { return !(r <= 4 || sovrapposizione(r)); }

// Stops at the first refusal and leaves its reason in rifiuto_ and its box in marcato_, which
// avvisoRifiuto uses. With mostra true a refused row is brought into view and the message given at
// once; with false the caller decides.
bool Commutazione::controlloDati(bool mostra)
{
    // The red field carries its reason; the exit, and the edit that is refused, say it in a message.
    auto segno = [this, mostra](int r, const QString& perche) {
        QApplication::beep();
        rosso(DatoComm[r], true);
        DatoComm[r]->setToolTip(perche);
        rifiuto_ = perche;
        marcato_ = DatoComm[r];
        if (mostra)
            avvisoRifiuto();
    };
    auto porto = [this, mostra](bool avanzataServe) {
        if (mostra && avanzata_ != avanzataServe)
            visualizzoAvanzate(avanzataServe);
    };
    // Cleared first, so that a reason left by an earlier check cannot be shown for this one.
    rifiuto_.clear();
    marcato_ = nullptr;
    for (int r = 0; r <= ultima(); ++r) {
        const Parametro& p = riga(r);
        // The range is checked on the text in the box, while the order rules further down compare
        // the stored values.
        const double n = ConvertoTestoInNumero(DatoComm[r]->text());
        if (n >= p.Minimo && n <= p.Massimo)
            continue;
        QGroupBox* f = r <= 4 ? BoxCom[0] : sovrapposizione(r) ? BoxCom[2] : BoxCom[1];
        // A refused row in the other view still stops the write: the block
        // travels whole, and the ECU must not get a value the page refused.
        if (f->isHidden() && mostra)
            porto(righeInVistaAvanzata(r));
        segno(r, fuoriLimiti(DatoComm[r], p));
        return false;
    }
    // the field marked is the one the ECU's order names; the text names both
    auto ordine = [&](int campo, bool avanzataServe, const char* chiave, int primo, int secondo) {
        porto(avanzataServe);
        segno(campo, testo(QLatin1String(chiave))
                         .arg(DatoComm[primo]->text().trimmed(), DatoComm[secondo]->text().trimmed()));
        return false;
    };
    // The three order rules are strict, so equal values are refused: rows 1 and 2 both at 40 mark
    // row 1. Row 2 must be above row 1, row 4 below row 3 and row 6 above row 5.
    if (!(riga(2).Valore > riga(1).Valore))
        return ordine(1, false, "ORDINE_TEMPERATURE", 2, 1);
    if (!(riga(4).Valore < riga(3).Valore))
        return ordine(3, false, "ORDINE_RITARDI", 4, 3);
    if (!(riga(6).Valore > riga(5).Valore))
        return ordine(5, true, "ORDINE_GIRI", 5, 6);
    // The compensation limit counts only while its box is ticked; otherwise the field is disabled
    // and the user could not correct it.
    if (vsr_ && chkCompGas->isChecked()) {
        const double n = ConvertoTestoInNumero(DatoVSR[0]->text());
        if (n < DCInjGMax().Minimo || n > DCInjGMax().Massimo) {
            rifiuto_ = fuoriLimiti(DatoVSR[0], DCInjGMax());
            marcato_ = DatoVSR[0];
            return false;
        }
    }
    return true;
}

bool Commutazione::controlloModifiche(int modo) const
{
    if (modo != 0 && modo != 1)
        return false;
    // Mode 0 asks what has changed since the last write, mode 1 what has changed since the values
    // were read. A row read as 40, then set to 45 and sent, is unchanged for mode 0 but still
    // makes Exit ask about saving. Other modes report no change.
    auto diverso = [modo](const Parametro& p) { return p.Valore != (modo == 0 ? p.ValoreCopia : p.ValoreLetto); };
    for (int r = 0; r <= ultima(); ++r)
        if (diverso(riga(r)))
            return true;
    return vsr_ && (diverso(FlagVSR()) || diverso(DCInjGMax()));
}

// ---- buttons -----------------------------------------------------------------------

void Commutazione::clickAvanzate()
{
    for (int r = 5; r <= ultima(); ++r) {
        if (!rigaAvanzata(r))
            continue;
        Parametro& p = riga(r);
        DatoComm[r]->setText(formato(p.Valore, p));
        // ValoreMemorizzato is the picture of the row that Cancel goes back to. ValoreCopia is set
        // with it, so that Cancel can later tell which rows were sent while the view was open.
        p.ValoreMemorizzato = p.ValoreCopia = p.Valore;
        rosso(DatoComm[r], false);
    }
    if (vsr_) {
        impostando_ = true;
        chkCompGas->setChecked(int(FlagVSR().Valore) & 0x80);
        impostando_ = false;
        for (Parametro* p : {&FlagVSR(), &DCInjGMax()})
            p->ValoreMemorizzato = p->ValoreCopia = p->Valore;
        DatoVSR[0]->setEnabled(chkCompGas->isChecked());
        DatoVSR[0]->setText(formato(DCInjGMax().Valore, DCInjGMax()));
        rosso(DatoVSR[0], false);
    }
    visualizzoAvanzate(true);
}

void Commutazione::clickOK()
{
    for (int r = 5; r <= ultima(); ++r) {
        QLineEdit* c = DatoComm[r];
        // Skips the overlap rows, the hidden boxes of rows 16 and 23, and the high-power boxes
        // when they are disabled because the ECU did not send their rows.
        if (!rigaAvanzata(r) || c->isHidden() || !c->isEnabled())
            continue;
        const double n = ConvertoTestoInNumero(c->text());
        if (!TestoNumerico(c->text()) || n < riga(r).Minimo || n > riga(r).Massimo) {
            rifiutoOK(c, fuoriLimiti(c, riga(r)));
            return;
        }
    }
    // The petrol-to-gas window must be a window: refused here, not only at the page's exit.
    const double minimo = ConvertoTestoInNumero(DatoComm[5]->text()), massimo = ConvertoTestoInNumero(DatoComm[6]->text());
    // Equal speeds are refused too: 1500 and 1500 leave no window. The test reads the boxes, and
    // the advanced view stays open until it passes.
    if (!(massimo > minimo)) {
        rifiutoOK(DatoComm[5], testo(QStringLiteral("ORDINE_GIRI"))
                                   .arg(DatoComm[5]->text().trimmed(), DatoComm[6]->text().trimmed()));
        return;
    }
    // Nothing is sent here, because each box was already written when it was left; OK only checks
    // and goes back to the main view.
    visualizzoAvanzate(false);
}

void Commutazione::rifiutoOK(QLineEdit* campo, const QString& perche)
{
    QApplication::beep();
    rosso(campo, true);
    campo->setFocus();
    avviso(perche);
}

void Commutazione::avvisoRifiuto()
{
    if (rifiuto_.isEmpty())
        return;
    // "correct the box marked in red": the keys are there, not where Tab was going
    if (marcato_ && marcato_->isVisibleTo(this) && marcato_->isEnabled())
        marcato_->setFocus(Qt::OtherFocusReason);
    avviso(rifiuto_);
}

void Commutazione::avviso(const QString& perche)
{
    // The message takes the focus from the field being left, whose leaving
    // checks again: one message at a time.
    if (avvisando_)
        return;
    // Stays set while the message is open, which is when leaving the field can lead back here; the
    // nested call returns without a second message.
    avvisando_ = true;
    MostroMessaggio(perche, stile::Avviso, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
    avvisando_ = false;
}

void Commutazione::clickAnnulla()
{
    bool daScrivere = false;
    for (int r = 5; r <= ultima(); ++r) {
        if (!rigaAvanzata(r))
            continue;
        Parametro& p = riga(r);
        p.Valore = p.ValoreMemorizzato;
        // A write is needed only if something was sent since the view opened. Opened at 10 and
        // sent as 12, the row goes back to 10 while its copy is 12, so it is written; an edit that
        // was refused left the copy at 10 and needs nothing.
        daScrivere = daScrivere || p.Valore != p.ValoreCopia;
    }
    if (vsr_)
        for (Parametro* p : {&FlagVSR(), &DCInjGMax()}) {
            p->Valore = p->ValoreMemorizzato;
            daScrivere = daScrivere || p->Valore != p->ValoreCopia;
        }
    visualizzoAvanzate(false);
    // The fields show what the table holds again, and the ECU gets back what it had.
    visualizzo(false);
    if (daScrivere && collegato()) {
        scrivo(codicecommutazione::Tabella, Valori::Correnti);
        // The block carried the whole table, so the copies of all the rows the ECU has are brought
        // level, not only those of the advanced view.
        for (int r = 0; r <= ultima(); ++r)
            riga(r).ValoreCopia = riga(r).Valore;
        FlagVSR().ValoreCopia = FlagVSR().Valore;
        DCInjGMax().ValoreCopia = DCInjGMax().Valore;
    }
}

void Commutazione::clickCommutatore()
{
    auto numero = [](int c) -> std::optional<double> {
        // A channel with no slot, or with a text that is not a number, gives no value, and the
        // click then does nothing.
        const int slot = c >= 0 && c < NumeroCanali ? MappaPosizioniCanali[std::size_t(c)] : -1;
        if (slot < 0)
            return std::nullopt;
        const QString t = Campione[0].ValoreCanale[std::size_t(slot)];
        if (!TestoNumerico(t))
            return std::nullopt;
        return ConvertoTestoInNumero(t);
    };
    const auto com = numero(can::STATOCOM), alim = numero(can::STATOALIM);
    // Only a request is left here. statoCommutazione sends the command on a later status answer,
    // using the state read then.
    if (com && alim && *com != -1 && *alim != -1)
        ChiedoCommutazione();
}

void Commutazione::entroCampoInCorso()
{
    auto* campo = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!campo || !CampoDaScrivere(campo) || !isAncestorOf(campo))
        return;
    // Makes the two leaving functions store the value without sending it, so that the answer to
    // the exit question decides what the ECU gets.
    soloValore_ = true;
    if (campo == DatoVSR[0])
        lascioCompensazione();
    for (int r = 0; r < RigheCommutazione; ++r)
        if (DatoComm[r] == campo)
            lascioCampo(r);
    soloValore_ = false;
}

// What the table holds and the ECU does not yet (a box taken on the way out) is written.
bool Commutazione::scrivoIlNonScritto(int codice)
{
    // True means that a write has started and its acknowledgement must finish the job. False
    // covers no link, nothing new and refused data alike, and then the caller goes on by itself.
    if (!collegato() || !controlloModifiche(0) || !controlloDati(false))
        return false;
    scrivo(codice, Valori::Correnti);
    for (int r = 0; r <= ultima(); ++r)
        riga(r).ValoreCopia = riga(r).Valore;
    FlagVSR().ValoreCopia = FlagVSR().Valore;
    DCInjGMax().ValoreCopia = DCInjGMax().Valore;
    return true;
}

void Commutazione::clickEsci()
{
    // Escape in a box typed into and not yet entered (held over a lost link,
    // say): its value is a change like any other, which the question offers;
    // it is never closed away without a word.
    entroCampoInCorso();
    // Set after the open box has been taken and before the question appears, so that the focus
    // lost to the question does not count as another edit.
    uscitaInCorso_ = true;
    // Compared with the values read, not with those sent: changes already in the ECU still need a
    // decision about the file.
    if (!controlloModifiche(1)) {
        ChiudoPagina(Pagina::Commutazione, false);
        return;
    }
    const int r = MostroMessaggio(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_55")),
                                  stile::SiNoAnnulla | stile::Domanda, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_2")));
    // Cleared as soon as the answer is known, because several paths below leave the page open and
    // its boxes must work again.
    uscitaInCorso_ = false;
    if (r == EsitoSi) {
        if (!controlloDati(true))
            return;
        QString errore;
        std::error_code ec;
        // Asked before saving, which may itself create the file. With the error code the call does
        // not throw, and a failure counts as no file.
        const bool esiste = std::filesystem::exists(PercorsoImmagineMappa(), ec);
        if (!SalvoCommutazioneSuFile(PercorsoImmagineMappa(), vsr_, &errore)) {
            // The page stays: the changes are still in it and can be saved again.
            MostroMessaggio(LeggoTestoLingua(Sezione, QStringLiteral("ERRORE_SALVATAGGIO")).arg(errore), stile::OK,
                            LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
            return;
        }
        SegnoPaginaModificata();
        // The maps are marked for saving only when working with the ECU on a file that was already
        // there, and the mark is false during the guided procedure.
        if (!ModoFile && esiste)
            StatoMenu.MappeDaSalvare = !StatoProceduraGuidata.ProceduraGuidata;
        // a value taken on the way out reaches the ECU first: the page closes on its answer
        if (scrivoIlNonScritto(codicecommutazione::Chiusura))
            return;
        // Reached when no write was started; otherwise the acknowledgement under Chiusura closes
        // the page.
        ChiudoPagina(Pagina::Commutazione, false);
    } else if (r == EsitoNo) {
        // Without the ECU there is nothing to write back: the page goes at once.
        if (!collegato()) {
            ChiudoPagina(Pagina::Commutazione, false);
            return;
        }
        // The values read at opening go back to the ECU under Ripristino, and the page stays until
        // the last of these writes is acknowledged.
        scrivo(codicecommutazione::Ripristino, Valori::Letti);
    } else {
        // the page stays: what was taken on the way out is written as any entry is
        scrivoIlNonScritto(codicecommutazione::Tabella);
    }
}

// ---- keys, layout, ports -------------------------------------------------------------

void Commutazione::keyPressEvent(QKeyEvent* e)
{
    // Keys pressed with Shift are left to the base class, so Shift+F5 does not ask for a
    // changeover and Shift+Escape does not leave.
    if (e->modifiers() & Qt::ShiftModifier) {
        QWidget::keyPressEvent(e);
        return;
    }
    // The switch is disabled in the advanced view, so F5 works only from the main one.
    if (e->key() == Qt::Key_F5 && Commutatore->isEnabled()) {
        clickCommutatore();
        return;
    }
    // Escape is the advanced panel's Cancel while it is up, else the page's Exit
    if (e->key() == Qt::Key_Escape && avanzata_ && TastoAnnullaR->isEnabled()) {
        clickAnnulla();
        return;
    }
    if (e->key() == Qt::Key_Escape && Esci->isEnabled()) {
        clickEsci();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Commutazione::resizeEvent(QResizeEvent* e)
{
    // The call from regolaSovrapposizione passes no event; only the placing below is wanted then.
    if (e)
        QWidget::resizeEvent(e);
    const int W = width(), H = height();
    sfondo_->setGeometry(0, 0, W, H);
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
    // Exit is placed first because the other heights are measured against it. With a button 30
    // pixels high its top is 36 above the bottom edge, which leaves 6 below.
    Esci->move(W / 2 - Esci->width() / 2, H - int(1.2 * Esci->height()));
    Esci->setVisible(true);
    // The frames take their final size before they are placed, as each position below uses their
    // widths and heights.
    for (QGroupBox* b : BoxCom)
        b->adjustSize();
    BoxCom[0]->move(W / 2 - BoxCom[0]->width() / 2, int(0.03 * H));
    BoxCom[2]->move(W / 2 - BoxCom[2]->width() / 2, BoxCom[0]->y() + int(1.02 * BoxCom[0]->height()));
    // A panel wider than the page starts at the left edge instead of at a negative position.
    BoxCom[1]->move(std::max(0, W / 2 - BoxCom[1]->width() / 2), int(0.03 * H));
    // Advanced goes under the lower frame that is showing, and the switch under Advanced, so the
    // order of these moves matters.
    const QWidget* sopra = BoxCom[2]->isHidden() ? BoxCom[0] : BoxCom[2];
    Avanzate->move(Esci->x(), sopra->y() + sopra->height() + int(0.1 * Avanzate->height()));
    Commutatore->move(W / 2 - Commutatore->width() / 2, Avanzate->y() + Avanzate->height() + Twip(80));
    // the values, Advanced and the switch as one block above the row; the advanced values, shown alone, the same
    CentroInAltezza({BoxCom[0], BoxCom[2], Avanzate, Commutatore}, Esci->y());
    // Centred between the top and Exit: with Exit at 600 and a panel 400 high it starts at 100,
    // and a panel too high for the space starts at 0.
    BoxCom[1]->move(BoxCom[1]->x(), std::max(0, (Esci->y() - BoxCom[1]->height()) / 2));
    // Exit, at the bottom, is reached after what stands above it
    QWidget::setTabOrder(Avanzate, Esci);
}

void Commutazione::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

void Commutazione::visualizzoStatoCommutatore() { VisualizzoStatoCommutatore(*this); }

void Commutazione::mostroImmagine(int indice) { MostroImmagineComm(Commutatore, indice); }

} // namespace gasecu
