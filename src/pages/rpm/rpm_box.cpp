// The calibration frame of T_Giri: the panels of the automatic RPM
// calibration (its engine is rpm_calibration.h), the RPM parameter box, and
// the live block A4.
#include "pages/rpm/rpm_page.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "live/sample.h"
#include "pages/rpm/numeric_box.h"
#include "pages/rpm/rpm_params.h"
#include "params/channels.h"
#include "params/codec.h"
#include "params/ports.h"
#include "platform/files.h"
#include "reprogram/software_id.h"
#include "shell/program.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"
#include "shell/field_write.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>


namespace gasecu {

namespace {

// Captions are looked up under this language section, apart from the shared button words (TASTI)
// and the message title (SEGNALAZIONI).
const QString Sezione = QStringLiteral("T_Giri");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString tasto(const char* chiave) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); }
bool guidata() { return StatoProceduraGuidata.ProceduraGuidata; }
double valore(int campo) { return CampoGiri(campo).Valore; }
// The field holds a double; it is cut to a whole number here, so the tests on 0 and 1 in this file
// compare integers.
int sorgente() { return int(valore(c8::SorgenteGiri)); }

// The box fields and their parameters; -1 marks the unused indexes.
constexpr int CampoCasella[8] = {c8::ImpulsiRPM, c8::TOut_Safety, -1, -1, c8::TOnMinCutOff, c8::GiriMaxAttendibilita,
                                 -1, c8::TOnMaxExtraInj};
// Only these indexes have a box: 2, 3 and 6 are not created by costruiscoTaratura, so a loop over
// the boxes goes through this list and not from 0 to 7.
constexpr int CaselleUsate[] = {0, 1, 4, 5, 7};

// Padded on the left to 8 characters; a comparison with what a box holds has to trim both sides,
// as comeMostrato does.
QString testoCampo(int campo, double v)
{
    return params::TestoFormato(v, CampoGiri(campo).Formato).rightJustified(8, QLatin1Char(' '));
}

// The box still shows its field's value: the fitter left it as it was shown.
bool comeMostrato(const CasellaNumerica* c, int campo)
{
    // Texts are compared, not numbers. With a two-decimal format a field of 2.504 shows as 2.50;
    // comparing numbers would see a change and OK would overwrite 2.504 with the rounded value.
    return c->text().trimmed() == testoCampo(campo, CampoGiri(campo).Valore).trimmed();
}

// Entries are matched by their number, so "5" and "5.0" are the same entry. The match is exact;
// when no entry holds the value the result is -1 and the callers leave the list where it stands.
int indiceVoce(const QStringList& voci, double v)
{
    for (int i = 0; i < voci.size(); ++i)
        if (ConvertoTestoInNumero(voci[i]) == v)
            return i;
    return -1;
}

} // namespace

// Builds the frame and its three panels and leaves the whole hidden and disabled; mostroPannello
// brings it up. TastoOKGiri, TastoEsciGiri and BoxTGiri share the panel number as their index.
void T_Giri::costruiscoTaratura()
{
    BoxTaratura = new QFrame(BoxGiri);
    BoxTaratura->setObjectName(QStringLiteral("BoxTaratura"));
    BoxTaratura->setFrameShape(QFrame::StyledPanel);
    ImpostoColoreSfondo(BoxTaratura);
    BoxTaratura->setGeometry(Twip(240), Twip(2400), Twip(10920), Twip(4080));
    auto* titolo = CreoEtichetta(BoxTaratura, QStringLiteral("BoxTaratura_Caption"));
    titolo->setText(testo(QStringLiteral("BOXTARATURA")));
    titolo->setGeometry(Twip(120), Twip(40), Twip(6000), Twip(255));
    // The three panels lie on the same rectangle, so no two may be visible together;
    // mostroPannello keeps to that.
    for (int p = 0; p < 3; ++p) {
        BoxTGiri[p] = new QFrame(BoxTaratura);
        BoxTGiri[p]->setObjectName(QStringLiteral("BoxTGiri_%1").arg(p));
        ImpostoColoreSfondo(BoxTGiri[p]);
        BoxTGiri[p]->setGeometry(Twip(120), Twip(330), Twip(10680), Twip(3660));
        TastoOKGiri[p] = new QPushButton(BoxTGiri[p]);
        TastoOKGiri[p]->setObjectName(QStringLiteral("TastoOKGiri_%1").arg(p));
        TastoOKGiri[p]->setText(tasto(p == 1 ? "CONFERMA" : "OK"));
        TastoOKGiri[p]->setGeometry(Twip(3600), Twip(3060), Twip(1500), Twip(435));
        TastoEsciGiri[p] = new QPushButton(BoxTGiri[p]);
        TastoEsciGiri[p]->setObjectName(QStringLiteral("TastoEsciGiri_%1").arg(p));
        TastoEsciGiri[p]->setText(testo(QStringLiteral("TASTOESCIGIRI.%1").arg(p)));
        TastoEsciGiri[p]->setGeometry(Twip(5580), Twip(3060), Twip(1500), Twip(435));
        // in the page buttons' type, as every panel's buttons
        CaratterePulsantePagina(TastoOKGiri[p]);
        CaratterePulsantePagina(TastoEsciGiri[p]);
    }
    auto lab = [](QWidget* g, const QString& nome, int x, int y, int w) {
        QLabel* l = CreoEtichetta(g, nome);
        l->setGeometry(Twip(x), Twip(y), Twip(w), Twip(300));
        l->setWordWrap(true);
        return l;
    };
    // Panel 0: waiting for the engine.
    MsgGiri = lab(BoxTGiri[0], QStringLiteral("MsgGiri"), 240, 240, 10200);
    MsgGiri->resize(MsgGiri->width(), Twip(1200));
    SegnalazioneGiri[0] = lab(BoxTGiri[0], QStringLiteral("SegnalazioneGiri_0"), 240, 1560, 10200);
    // Panel 1: the count.
    QLabel* labT[2];
    for (int i = 0; i < 2; ++i) {
        labT[i] = lab(BoxTGiri[1], QStringLiteral("LabTGiri_%1").arg(i), 240, 240 + 420 * i, 5200);
        labT[i]->setText(testo(QStringLiteral("LABTGIRI.%1").arg(i)));
    }
    GiriUC = lab(BoxTGiri[1], QStringLiteral("GiriUC"), 5600, 240, 2400);
    GiriUC->setFrameShape(QFrame::Box);
    TipoSRPM = lab(BoxTGiri[1], QStringLiteral("TipoSRPM"), 5600, 660, 4800);
    TipoSRPM->setFrameShape(QFrame::Box);
    Msg_Giri = lab(BoxTGiri[1], QStringLiteral("Msg_Giri"), 5600, 1080, 4800);
    SegnalazioneGiri[1] = lab(BoxTGiri[1], QStringLiteral("SegnalazioneGiri_1"), 240, 1800, 10200);
    // Panel 2: the parameter box.
    QWidget* p2 = BoxTGiri[2];
    // Captions: the left column holds the type and the typed fields, the right one the lists.
    const int rigaCaption[11] = {0, 1, 2, 3, 4, 4, 0, 1, 2, 3, 4};
    // Captions 0 to 5 go left, 6 to 10 right. Caption 3 is on row 3: 120 + 480 * 3 = 1560, raised
    // by 75 to 1485 with height 465, so its middle is at 1717.5, the same as that of a field 315
    // high placed at 1560. Captions 4 and 5 share row 4, which works because 5 is hidden.
    for (int i = 0; i < 11; ++i) {
        LParGiri[i] = lab(p2, QStringLiteral("LParGiri_%1").arg(i), i < 6 ? 240 : 5540, 120 + 480 * rigaCaption[i], 2900);
        LParGiri[i]->setText(testo(QStringLiteral("LPARGIRI.%1").arg(i)));
        // a long caption takes two lines, centred on its field's row
        LParGiri[i]->setGeometry(LParGiri[i]->x(), LParGiri[i]->y() - Twip(75), LParGiri[i]->width(), Twip(465));
        LParGiri[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    TipoSegnaleGiri = new QComboBox(p2);
    TipoSegnaleGiri->setObjectName(QStringLiteral("TipoSegnaleGiri"));
    TipoSegnaleGiri->setGeometry(Twip(3200), Twip(120), Twip(2300), Twip(315));
    // The activated signal comes only from a choice made by the user, not from setCurrentIndex, so
    // filling the list does not start sceltaTipoSegnale.
    connect(TipoSegnaleGiri, &QComboBox::activated, this, [this](int i) { sceltaTipoSegnale(i); });
    // The row of each box, which must agree with the row of its caption in rigaCaption: box 7 is
    // on row 3 because its caption is number 3, as Didascalia in ControlloDati_Giri also says.
    const int riga[8] = {1, 2, -1, -1, 4, 4, -1, 3};
    for (int k : CaselleUsate) {
        DatiTarRPM[k] = new CasellaNumerica(p2, QStringLiteral("DatiTarRPM_%1").arg(k), 8, k == 4 || k == 7);
        DatiTarRPM[k]->setGeometry(Twip(3200), Twip(120 + 480 * riga[k]), Twip(1400), Twip(315));
        CasellaNumerica* c = DatiTarRPM[k];
        // On leaving a box a number is rewritten in its field's format; text that is no number
        // stays as typed, so the fitter can see and correct it. The pointer and the index are
        // captured by value because both change with the loop.
        connect(c, &CasellaNumerica::lasciato, this, [c, k] {
            if (!TestoNumerico(c->text()))
                return;
            // The red mark of an earlier refusal goes as soon as the text is a number; the range
            // is tested only on OK.
            c->coloreNormale();
            c->setText(testoCampo(CampoCasella[k], ConvertoTestoInNumero(c->text())));
        });
    }
    // Field 5 is filled and tested, never shown.
    DatiTarRPM[5]->hide();
    LParGiri[5]->hide();
    auto elenco = [&](const char* nome, const QStringList& voci, int x, int y) {
        auto* c = new QComboBox(p2);
        c->setObjectName(QString::fromLatin1(nome));
        c->addItems(voci);
        c->setGeometry(Twip(x), Twip(y), Twip(1400), Twip(315));
        return c;
    };
    PercSafTON = elenco("PercSafTON", VociPercSafTON(), 8500, 120);
    PercWinDP = elenco("PercWinDP", VociPercWinDP(), 8500, 1080);
    PercWinTON = elenco("PercWinTON", VociPercWinTON(), 8500, 600);
    for (QComboBox* c : {PercSafTON, PercWinDP, PercWinTON})
        SeguoScelta(c);
    cmbConfFonica = new QComboBox(p2);
    cmbConfFonica->setObjectName(QStringLiteral("cmbConfFonica"));
    for (int i = 0; i < 4; ++i)
        cmbConfFonica->addItem(testo(QStringLiteral("CMBCONFFONICA.%1").arg(i)));
    cmbConfFonica->setGeometry(Twip(8500), Twip(1560), Twip(2000), Twip(315));
    connect(cmbConfFonica, &QComboBox::activated, this, [this](int i) { sceltaConfFonica(i); });
    // Filling the list has already put it on entry 0, so SelezionaSwVariatore finds a valid index
    // here even while the list is hidden.
    cmbConfFonica->setEnabled(false);
    cmbConfFonica->hide();
    LParGiri[9]->hide();
    cmbSWVariatore = new QComboBox(p2);
    cmbSWVariatore->setObjectName(QStringLiteral("cmbSWVariatore"));
    cmbSWVariatore->setGeometry(Twip(8500), Twip(2040), Twip(2000), Twip(315));
    // Unlike activated, this signal also follows changes made by code. SelezionaSwVariatore counts
    // on it to bring swVariatore_ into line with the entry it selects, and blocks it while it
    // refills the list. The text is stored untrimmed because it is later compared with the entries
    // as they are.
    connect(cmbSWVariatore, &QComboBox::currentIndexChanged, this, [this](int) {
        const QString t = cmbSWVariatore->currentText().trimmed();
        swVariatore_ = t.isEmpty() ? QString() : cmbSWVariatore->currentText();
    });
    cmbSWVariatore->hide();
    LParGiri[10]->hide();
    lblVerEcuTap = lab(p2, QStringLiteral("lblVerEcuTap"), 5540, 2520, 5000);
    // The text is put together once, while the page is built, from the identification as it stands
    // then: at most 11 characters of the code, a space and at most 5 of the version.
    lblVerEcuTap->setText(IdentificazioneCentralina.CodiceSoftwareTap.left(11).trimmed() + QLatin1Char(' ')
                          + IdentificazioneCentralina.VersioneBetaSoftwareTap.left(5).trimmed());
    lblVerEcuTap->hide();
    if (ConfigurazioneCentralina.ha(CapacitaFamiglia::ConfigurazioneFonica)) {
        cmbConfFonica->show();
        LParGiri[9]->show();
    }
    TastoTarGiri = new QPushButton(p2);
    TastoTarGiri->setObjectName(QStringLiteral("TastoTarGiri_0"));
    TastoTarGiri->setText(testo(QStringLiteral("TASTOTARGIRI.0")));
    TastoTarGiri->setGeometry(Twip(780), Twip(3060), Twip(2700), Twip(435)); // wide enough for its bold caption
    CaratterePulsantePagina(TastoTarGiri);

    // Panels 0 and 1 are steps of the calibration engine, so their buttons go to taratura_. Panel
    // 2 holds typed values, which the page must check and store itself before it ends the engine's
    // run.
    connect(TastoOKGiri[0], &QPushButton::clicked, this, [this] { taratura_.ok(); });
    connect(TastoOKGiri[1], &QPushButton::clicked, this, [this] { taratura_.conferma(); });
    connect(TastoOKGiri[2], &QPushButton::clicked, this, [this] { okRiquadro(); });
    connect(TastoEsciGiri[0], &QPushButton::clicked, this, [this] { taratura_.annullo(); });
    connect(TastoEsciGiri[1], &QPushButton::clicked, this, [this] { taratura_.annullo(); });
    connect(TastoEsciGiri[2], &QPushButton::clicked, this, [this] { annulloRiquadro(); });
    // Starts the automatic count from inside the parameter box: panel 2 gives way to panel 0.
    connect(TastoTarGiri, &QPushButton::clicked, this, [this] { GestiscoTaraturaGiri(0); });
    BoxTaratura->setEnabled(false);
    BoxTaratura->hide();
}

// The frame is enabled before its panels because chiusa leaves it disabled, and a child of a
// disabled parent stays disabled whatever its own setting. The panels not shown are disabled too,
// so their buttons cannot be reached by keyboard.
void T_Giri::mostroPannello(int p)
{
    BoxTaratura->setEnabled(true);
    BoxTaratura->show();
    for (int i = 0; i < 3; ++i) {
        BoxTGiri[i]->setEnabled(i == p);
        BoxTGiri[i]->setVisible(i == p);
    }
}

// Locks the rest of the page while a panel is open. chiusa gives these controls back except
// Avanzate, which annullata, okRiquadro and annulloRiquadro set themselves; a control added here
// needs its counterpart there.
void T_Giri::bloccoComandi()
{
    for (QWidget* w : std::initializer_list<QWidget*>{Avanzate, BoxAbil, BoxIniezione, IncrocioInj, Esci, EsciTar,
                                                      AvantiTar, IndietroTar})
        w->setEnabled(false);
}

// Mode 0 starts the automatic calibration and mode 1 opens the parameter box; other values do
// nothing.
void T_Giri::GestiscoTaraturaGiri(int modo)
{
    if (modo == 0) {
        taratura_.avvio();
        return;
    }
    if (modo != 1)
        return;
    mostroPannello(2);
    bloccoComandi();
    VisualizzoDatiTarGiri();
    // While this is set sceltaTipoSegnale returns at once, so filling the list cannot copy a
    // signal type's parameters over the fields just shown.
    impostando_ = true;
    TipoSegnaleGiri->clear();
    // With a source other than 1 there are no signal types to choose from: the list holds one
    // entry, the caption of the source, and stays disabled. The clamp keeps the index inside the
    // captions 0 to 2, so a value of 5 would show caption 2.
    if (sorgente() != 1) {
        const int s = std::clamp(sorgente(), 0, 2);
        TipoSegnaleGiri->addItem(AbilSensGiri[s]->text(), -1);
        DatiTarRPM[0]->setReadOnly(false);
        TipoSegnaleGiri->setEnabled(false);
        TipoSegnaleGiri->setCurrentIndex(0);
    } else {
        // The types are reloaded before the list is filled from them. The rows must stay in the
        // order of tipi(), because SelezionaSwVariatore uses the row number as an index into it.
        taratura_.caricoTipi();
        for (const TipoSegnale& t : taratura_.tipi())
            TipoSegnaleGiri->addItem(t.nome, t.impulsi);
        TipoSegnaleGiri->setEnabled(false);
        TipoSegnaleGiri->setCurrentIndex(TipoSegnaleGiri->count() > 0 ? 0 : -1);
        DatiTarRPM[0]->setReadOnly(false);
        // Row 0 is left out of the search: it is the one that leaves the pulses free to be typed,
        // and it stays selected when nothing matches. If ImpulsiRPM is 4 and row 2 carries 4, row
        // 2 is selected and the pulses box becomes read-only. The first of several equal rows
        // wins.
        for (int i = 1; i < TipoSegnaleGiri->count(); ++i)
            if (TipoSegnaleGiri->itemData(i).toInt() == int(valore(c8::ImpulsiRPM))) {
                TipoSegnaleGiri->setCurrentIndex(i);
                DatiTarRPM[0]->setReadOnly(true);
                break;
            }
        TipoSegnaleGiri->setEnabled(true);
    }
    impostando_ = false;
    // Comes after the list has its final row, since the software offered depends on it.
    SelezionaSwVariatore();
    DoFuocoAllaPagina(BoxTGiri[2]);
}

// ---- what the calibration shows ----------------------------------------------------

void T_Giri::attesa()
{
    MsgGiri->setText(testo(QStringLiteral("MSGGIRI.0")));
    SegnalazioneGiri[0]->clear();
    mostroPannello(0);
    bloccoComandi();
    // The button keeps its own state from an earlier run, and enabling the panel would bring that
    // back; it is turned on only by motore(true).
    TastoOKGiri[0]->setEnabled(false);
    // Cancel is the one control left while the page waits: it holds the keys
    TastoEsciGiri[0]->setEnabled(true);
    TastoEsciGiri[0]->setFocus(Qt::OtherFocusReason);
}

// Answer to the engine's 5 second check. With true the step can go on; with false the panel stays
// and the check is repeated.
void T_Giri::motore(bool avviato)
{
    TastoEsciGiri[0]->setEnabled(true);
    // OK comes on beside Cancel, which keeps the keys: a Return meant for
    // Cancel never presses OK. Only keys that had gone come to it.
    if (avviato) {
        TastoOKGiri[0]->setEnabled(true);
        DoFuocoAlPasso(TastoOKGiri[0]);
        return;
    }
    // The engine is not running yet, so the way out of the page, locked by attesa, is given back:
    // the fitter is not held here while the check repeats.
    if (guidata())
        EsciTar->setEnabled(true);
    else
        Esci->setEnabled(true);
    DoFuocoAlPasso(TastoEsciGiri[0]);
}

void T_Giri::conteggioAvviato()
{
    SegnalazioneGiri[0]->clear();
    mostroPannello(1);
    // a count left from before already allows confirming
    DoFuocoAlPasso(TastoOKGiri[1], {TastoEsciGiri[1]});
}

// Comes with each count while counting, ahead of tipoTrovato. The type is emptied first, so a
// count that is not numeric, for which tipoTrovato is not called, leaves no old type beside it.
void T_Giri::conteggioLetto(const QString& conteggio)
{
    GiriUC->setText(conteggio);
    TipoSRPM->clear();
}

void T_Giri::tipoTrovato(const QString& nome, bool confermabile)
{
    Msg_Giri->clear();
    TipoSRPM->setText(nome);
    // Confirm is enabled in place of OK, whose panel went with the keys.
    const bool prima = TastoOKGiri[1]->isEnabled();
    TastoOKGiri[1]->setEnabled(confermabile);
    // Counts keep arriving, so the keys may move only when Confirm passes from disabled to
    // enabled; moving them each time would take them from a fitter who has gone to Cancel.
    if (!prima && confermabile)
        DoFuocoAlPasso(TastoOKGiri[1], {TastoEsciGiri[1]});
}

void T_Giri::rifiuto(int pannello, const QString& chiave)
{
    QApplication::beep();
    // Only panels 0 and 1 have a message line; another number is brought to the nearer of the two.
    // The panel stays open, so the fitter can try again or cancel.
    SegnalazioneGiri[std::clamp(pannello, 0, 1)]->setText(testo(chiave));
}

// Called by TaraturaGiri::annullo after chiusa and RipristinoIngressoGiri, so the fields read here
// are those left by that restore. Avanzate has to be set here because chiusa does not touch it.
void T_Giri::annullata()
{
    if (guidata()) {
        azzeroSorgenti();
        Avanzate->setEnabled(false);
        if (!FlagEdizione.RVM)
            nascondoNessunSegnale();
    } else {
        impostoSorgente(sorgente());
        Avanzate->setEnabled(true);
    }
    impostoIniezione(IniezioneSemiSequenziale(valore(c8::FlagIniezione)) ? 1 : 0);
    // Advanced, enabled again only now, may be what started it
    ridoTasti(nullptr);
}

// Common end of a run, reached through termino from confirming, cancelling and both buttons of the
// parameter box. It undoes bloccoComandi; what depends on how the run ended is left to the caller.
void T_Giri::chiusa()
{
    BoxAbil->setEnabled(true);
    BoxIniezione->setEnabled(true);
    // Enabled only if shown, so a hidden control does not become active.
    IncrocioInj->setEnabled(IncrocioInj->isVisible());
    // Esci belongs to the page opened on its own, the other three to the guided set-up: one group
    // or the other is enabled, never both.
    Esci->setEnabled(!guidata());
    for (QPushButton* b : {EsciTar, AvantiTar, IndietroTar})
        b->setEnabled(guidata());
    BoxTaratura->setEnabled(false);
    BoxTaratura->hide();
    ridoTasti(guidata() ? nullptr : Esci);
}

// Gives the keys back to the control that started the run if it can still take them, otherwise to
// the one passed. A null argument leaves them where they are. Since a disabled control is skipped,
// callers enable Avanzate before calling.
void T_Giri::ridoTasti(QWidget* altrimenti)
{
    QWidget* w = avvio_ && avvio_->isVisible() && avvio_->isEnabled() ? avvio_.data() : altrimenti;
    if (w)
        w->setFocus(Qt::OtherFocusReason);
}

void T_Giri::VisualizzoDatiTarGiri()
{
    // Source 0 works without a pulse count: the calibration button, the pulses box and its caption
    // go away together.
    TastoTarGiri->setVisible(sorgente() != 0);
    TastoTarGiri->setEnabled(sorgente() != 0);
    for (int k : CaselleUsate) {
        const Parametro& p = CampoGiri(CampoCasella[k]);
        DatiTarRPM[k]->setText(testoCampo(CampoCasella[k], p.Valore));
        // The tooltip gives the range from the field's own limits, the same ones
        // ControlloDati_Giri tests for the boxes other than the pulses.
        DatiTarRPM[k]->setToolTip(params::TestoFormato(p.Minimo, p.Formato) + QStringLiteral("...")
                                  + params::TestoFormato(p.Massimo, p.Formato));
        DatiTarRPM[k]->coloreNormale();
    }
    DatiTarRPM[0]->setVisible(sorgente() != 0);
    DatiTarRPM[0]->setEnabled(sorgente() != 0);
    LParGiri[1]->setVisible(sorgente() != 0);
    PercSafTON->setEnabled(true);
    PercWinDP->setEnabled(true);
    // A value found in no entry does not move the list, which then shows an entry that is not the
    // field's value; okRiquadro therefore writes a list only if something was chosen in it.
    const int s = indiceVoce(VociPercSafTON(), valore(c8::PercSafetyTOn));
    if (s >= 0)
        PercSafTON->setCurrentIndex(s);
    // This field holds the row number itself, while the other two lists hold the number written in
    // the entry. A value of 3 selects row 3; one of 15 shows row 12 but stays 15 in the field
    // unless the fitter chooses.
    PercWinDP->setCurrentIndex(std::clamp(int(valore(c8::PercWinDP)), 0, 12));
    const int w = indiceVoce(VociPercWinTON(), valore(c8::PercWinTON));
    if (w >= 0)
        PercWinTON->setCurrentIndex(w);
    // Must come after the three rows are set, so that what is shown here does not count as the
    // fitter's choice when okRiquadro asks SceltaDaScrivere.
    for (QComboBox* c : {PercSafTON, PercWinDP, PercWinTON})
        SceltaMostrata(c);
    PercWinTON->setVisible(sorgente() != 1);
    PercWinTON->setEnabled(sorgente() != 1);
    LParGiri[7]->setVisible(sorgente() != 1);
}

// Tests the boxes in two passes before okRiquadro stores anything. The number test goes through
// its whole list, so several boxes can be marked at once; the range tests stop at the first
// refusal, and run only if the number test refused nothing.
bool T_Giri::ControlloDati_Giri()
{
    // the caption of each typed field
    static constexpr int Didascalia[8] = {1, 2, -1, -1, 4, 5, -1, 3};
    bool ok = true;
    auto rifiuto = [&](int k, const QString& perche) {
        QApplication::beep();
        DatiTarRPM[k]->coloreRosso();
        if (DatiTarRPM[k]->isVisible())
            DatiTarRPM[k]->setFocus();
        // one message for the first field refused; the others are marked
        if (ok) {
            // The rpm field is never shown: its refusal names its range.
            const QString t = DatiTarRPM[k]->isVisible() ? perche : testo(QStringLiteral("SEGNALAZIONEGIRI.2"));
            MostroMessaggio(t, stile::Avviso, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
        }
        ok = false;
    };
    auto nome = [this](int k) { return LParGiri[Didascalia[k]]->text().trimmed(); };
    // A box left showing the ECU's "no value" word holds no value to check: it goes back as read.
    auto senzaValore = [this](int k) {
        return comeMostrato(DatiTarRPM[k], CampoCasella[k]) && SenzaValoreLetto(CampoGiri(CampoCasella[k]));
    };
    for (int k : {0, 1, 4, 5})
        if (!TestoNumerico(DatiTarRPM[k]->text()))
            rifiuto(k, testo(QStringLiteral("NON_NUMERO")).arg(nome(k)));
    if (!ok)
        return false;
    // ImpulsiRPM travels in one byte.
    const double impulsi = ConvertoTestoInNumero(DatiTarRPM[0]->text());
    // These limits are fixed here and not taken from the field, which is why box 0 is missing from
    // the loop below: 255 passes, 256 is refused.
    if (impulsi < 0 || impulsi > 255) {
        rifiuto(0, testo(QStringLiteral("FUORI_LIMITI"))
                       .arg(nome(0), DatiTarRPM[0]->text().trimmed(), QStringLiteral("0"), QStringLiteral("255")));
        return false;
    }
    // Both limits are allowed values. A box outside them still passes if it is untouched and its
    // field was read without a value.
    for (int k : {1, 4, 5, 7}) {
        const Parametro& p = CampoGiri(CampoCasella[k]);
        const double v = ConvertoTestoInNumero(DatiTarRPM[k]->text());
        if ((v < p.Minimo || v > p.Massimo) && !senzaValore(k)) {
            rifiuto(k, testo(QStringLiteral("FUORI_LIMITI"))
                           .arg(nome(k), DatiTarRPM[k]->text().trimmed(),
                                testoCampo(CampoCasella[k], p.Minimo).trimmed(),
                                testoCampo(CampoCasella[k], p.Massimo).trimmed()));
            return false;
        }
    }
    return true;
}

// Fills the software list from the signal type and the chosen configuration, then shows or hides
// it with its caption and version label. It runs again after each change of type.
void T_Giri::SelezionaSwVariatore()
{
    const int t = TipoSegnaleGiri->currentIndex();
    const int c = cmbConfFonica->currentIndex();
    bool mostrato = false;
    // Clearing and refilling would otherwise fire currentIndexChanged and overwrite swVariatore_
    // before it is looked for in the new list.
    cmbSWVariatore->blockSignals(true);
    cmbSWVariatore->clear();
    const std::vector<TipoSegnale>& tipi = taratura_.tipi();
    // The rows match tipi() only with source 1; with the others the single row is a caption, and
    // its index 0 would point at an unrelated type.
    if (t >= 0 && c >= 0 && sorgente() == 1 && t < int(tipi.size())) {
        const QString nome = NomeSwVariatore(tipi[std::size_t(t)].codiceSw, c, IdentificazioneCentralina.CodiceCentralina);
        if (!nome.isEmpty()) {
            // The file and the folder are looked up without regard to case, for file systems that
            // distinguish it; if nothing is found the plain path is passed on.
            QStringList elenco;
            const QString prodotti = NomiFileEdizione.NomeFileProdotti;
            const std::filesystem::path fileProdotti =
                findEntryNoCase(CartellaProgramma, prodotti).value_or(CartellaProgramma / prodotti.toStdString());
            const std::filesystem::path software =
                findEntryNoCase(CartellaProgramma, CartellaSoftware).value_or(CartellaProgramma / "SOFTWARE");
            mostrato = CaricoElencoSoftwareQKA(elenco, fileProdotti, software, ConfigurazioneCentralina.TipoCentralina,
                                               nome, false);
            cmbSWVariatore->addItems(elenco);
            // A blank entry closes the list so that no software can be chosen. It also means the
            // list is not empty here even when nothing was loaded; then only mostrato decides
            // whether it is shown.
            cmbSWVariatore->addItem(QString());
        }
    }
    cmbSWVariatore->blockSignals(false);
    if (cmbSWVariatore->count() == 0) {
        mostrato = false;
    } else {
        // Starts from the first entry and looks for the software chosen before. An empty
        // swVariatore_ equals the blank entry, so after a change of type the blank one is
        // selected; a name no longer listed falls back to entry 0.
        int scelta = 0;
        for (int i = 0; i < cmbSWVariatore->count(); ++i)
            if (cmbSWVariatore->itemText(i) == swVariatore_)
                scelta = i;
        // Refilling with signals blocked may already have put the list on the wanted row, and
        // setting the same row again sends no signal. Passing through -1 forces one, so
        // swVariatore_ ends up equal to what is shown.
        cmbSWVariatore->setCurrentIndex(-1);
        cmbSWVariatore->setCurrentIndex(scelta);
    }
    cmbSWVariatore->setVisible(mostrato);
    LParGiri[10]->setVisible(mostrato);
    lblVerEcuTap->setVisible(mostrato);
}

void T_Giri::sceltaTipoSegnale(int i)
{
    if (impostando_ || !TipoSegnaleGiri->isEnabled() || i < 0)
        return;
    // Only row 0 lets the pulses be typed; the other rows bring their own number.
    DatiTarRPM[0]->setReadOnly(i != 0);
    const bool copiato = ParametriTipoSegnale(valore(c8::FlagIniezione), i, TipoSegnaleGiri->itemData(i).toInt());
    (void)copiato;
    // The fields may have just taken the type's parameters, so the boxes are filled again. The old
    // software name is dropped before the list is rebuilt, or it could be selected again for the
    // new type.
    VisualizzoDatiTarGiri();
    swVariatore_.clear();
    SelezionaSwVariatore();
}

// Nothing is stored unless all the boxes pass. The fields are filled first, then the write is
// prepared from their current values, and only then is the panel closed.
void T_Giri::okRiquadro()
{
    if (!ControlloDati_Giri())
        return;
    // Only what the fitter changed goes into the fields: a box left as shown and
    // a list he chose nothing in (it shows its first entry for a value none of
    // its entries holds) leave their field as it was, so the write gives the
    // ECU back what it sent.
    for (int k : CaselleUsate)
        if (!comeMostrato(DatiTarRPM[k], CampoCasella[k]))
            CampoGiri(CampoCasella[k]).Valore = ConvertoTestoInNumero(DatiTarRPM[k]->text());
    if (SceltaDaScrivere(PercSafTON))
        CampoGiri(c8::PercSafetyTOn).Valore = ConvertoTestoInNumero(PercSafTON->currentText());
    // The row number is what is stored; max turns the -1 of a list without a selection into 0.
    if (SceltaDaScrivere(PercWinDP))
        CampoGiri(c8::PercWinDP).Valore = std::max(0, PercWinDP->currentIndex());
    if (SceltaDaScrivere(PercWinTON))
        CampoGiri(c8::PercWinTON).Valore = ConvertoTestoInNumero(PercWinTON->currentText());
    PreparoScritturaGiri(Valori::Correnti, codicegiri::Scrittura);
    taratura_.termino();
    Avanzate->setEnabled(true);
    // the values taken, the keys go on to leaving the page (Next in the set-up)
    if (guidata())
        AvantiTar->setFocus();
    else
        Esci->setFocus(Qt::OtherFocusReason);
}

// Typed texts go no further, since only okRiquadro moves them from the boxes to the fields. No
// write is prepared here, unlike TaraturaGiri::annullo.
void T_Giri::annulloRiquadro()
{
    taratura_.termino();
    if (guidata()) {
        azzeroSorgenti();
        Avanzate->setEnabled(false);
    } else {
        Avanzate->setEnabled(true);
        // the keys go back to the control that opened the box
        ridoTasti(Avanzate);
    }
}

// Only the block Giri is handled; the answer is the same for the others.
Seguito T_Giri::bloccoVivo(std::uint8_t localId, const Bytes& r)
{
    if (localId == idlocale::Giri)
        bloccoGiri(r);
    return Seguito::Libero();
}

// Updates the live channels, the page's labels and, last, the calibration engine from one reply.
void T_Giri::bloccoGiri(const Bytes& r)
{
    // rpm, count, cylinders, 8 injection times, 8 order bytes, mode. A short
    // reply shows what it holds: a field past its end reads 0, the order needs
    // all its 8 bytes (31 in all) and the mode its own (32).
    auto numero = [&](std::size_t pos, int n) { return ConvertoByteRisposta(r, pos, n); };
    Campione[0].ValoreCanale[0] = TestoSlot(numero(3, 2), FormatoCanale(can::GIRI));
    DatiTarGiri[0]->setText(Campione[0].ValoreCanale[0].trimmed());
    // 65535 is taken as no count. As 0 it makes conteggio report the type as not confirmable, so
    // it cannot be accepted as a signal.
    int conteggio = int(numero(5, 2));
    if (conteggio == 65535)
        conteggio = 0;
    const QString testoConteggio = TestoSlot(conteggio, QStringLiteral("#0"));
    Campione[0].ValoreCanale[1] = testoConteggio;
    Campione[0].ValoreCanale[2] = TestoSlot(numero(7, 1), QStringLiteral("#0"));
    // The page has rows for eight cylinders, so the number is limited for the display while the
    // channel above keeps it as read. With 4, labels 1 to 4 and values 2 to 5 are visible; the
    // times of the hidden rows are still updated.
    const int cilindri = std::clamp(int(numero(7, 1)), 0, 8);
    for (int i = 0; i < 8; ++i) {
        const bool c = i < cilindri;
        LabTarGiri[1 + i]->setVisible(c);
        DatiTarGiri[2 + i]->setVisible(c);
        const double ms = ConvertoTickInMillisecondi(numero(8 + 2 * std::size_t(i), 2));
        Campione[0].ValoreCanale[std::size_t(3 + i)] = TestoSlot(ms, QStringLiteral("#0.00"));
        DatiTarGiri[2 + i]->setText(Campione[0].ValoreCanale[std::size_t(3 + i)].trimmed());
    }
    QStringList seq;
    const bool conOrdine = r.size() >= 31;
    for (int i = 0; i < 8; ++i) {
        const std::uint8_t b = conOrdine ? r[23 + std::size_t(i)] : std::uint8_t(0xFF);
        // 0xFF marks an empty place and becomes -1, which the sequence skips. Otherwise the low
        // four bits count from 0: 0x03 gives cylinder 4, and 0x12 gives 3. A reply too short for
        // the order yields eight empty places.
        ordine_[std::size_t(i)] = b == 0xFF ? -1 : (b & 0x0F) + 1;
        if (ordine_[std::size_t(i)] > 0)
            seq << QString::number(ordine_[std::size_t(i)]);
    }
    QString sequenza = seq.join(QLatin1Char('-'));
    // The mode is added only to an existing sequence. 0 and 1 borrow the captions of the two
    // CorvaneSemi buttons, 2 has its own text, and other values add nothing.
    if (r.size() >= 32 && !sequenza.isEmpty()) {
        const int modo = r[31];
        if (modo == 0 || modo == 1)
            sequenza += QLatin1Char(' ') + CorvaneSemi[modo]->text();
        else if (modo == 2)
            sequenza += QLatin1Char(' ') + testo(QStringLiteral("FULLGROUP"));
    }
    Sequenza->setText(sequenza);
    // The engine gets each count, also when no calibration is running, and decides by its own step
    // whether to use it.
    taratura_.conteggio(conteggio, testoConteggio);
}

} // namespace gasecu
