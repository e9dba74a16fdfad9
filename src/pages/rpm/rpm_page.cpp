/*
 * Builds the RPM-signal page and carries the fitter's choices into block C8. A choice of source or
 * injection changes fields of the block in memory, fetches the parameters for the pair and queues
 * a write; the write's request code then tells scritturaFinita what to do once it is acknowledged.
 * The constructor queues the first read of C8, bloccoMemorizzato refreshes the controls from it,
 * and lettureFinite gives the exits back. Changes the code itself makes to the options run under
 * impostando_, so that the handlers do not take them for the fitter's. With a link, esci saves the
 * map image before it queues the closing write, and the page closes on that write's
 * acknowledgement.
 */
#include "pages/rpm/rpm_page.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_options.h"
#include "pages/rpm/rpm_diagnosis.h"
#include "pages/rpm/numeric_box.h"
#include "pages/rpm/rpm_params.h"
#include "params/codec.h"
#include "params/write_queue.h"
#include "platform/services.h"
#include "sensordb/sensor_database.h"
#include "shell/page_centre.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/focus_order.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

namespace gasecu {

namespace {

const QString Sezione = QStringLiteral("T_Giri");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString tasto(const char* chiave) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); }
QString segnalazione(const char* chiave)
{
    return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(chiave));
}

// Asked afresh at each use: esciGuidata clears the flag while the page is still open, and a kept
// copy would go stale.
bool guidata() { return StatoProceduraGuidata.ProceduraGuidata; }
bool rvm() { return FlagEdizione.RVM; }
bool qka() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::ConfigurazioneFonica); }
double valore(int campo) { return CampoGiri(campo).Valore; }
// The source is also the index of its AbilSensGiri button, so 0 to 2 each match one; another value
// matches none.
int sorgente() { return int(valore(c8::SorgenteGiri)); }
bool semi() { return IniezioneSemiSequenziale(valore(c8::FlagIniezione)); }

const QColor BluScuro(0, 0, 128);

// Both roles are set because Qt draws label text with WindowText and push button text with
// ButtonText.
void coloreTesto(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

QFrame* riquadro(QWidget* genitore, const QString& nome)
{
    auto* f = new QFrame(genitore);
    f->setObjectName(nome);
    f->setFrameShape(QFrame::StyledPanel);
    ImpostoColoreSfondo(f);
    return f;
}

QLabel* etichetta(QWidget* genitore, const QString& nome, const QString& t, int x, int y, int w, int h = 255)
{
    QLabel* l = CreoEtichetta(genitore, nome);
    l->setText(t);
    l->setGeometry(Twip(x), Twip(y), Twip(w), Twip(h));
    return l;
}

QPushButton* pulsante(QWidget* genitore, const QString& nome, const QString& t, int x, int y, int w = 1695)
{
    auto* b = new QPushButton(genitore);
    b->setObjectName(nome);
    b->setText(t);
    b->setGeometry(Twip(x), Twip(y), Twip(w), Twip(495));
    return b;
}

std::filesystem::path immagine() { return PercorsoImmagineMappa(); }

} // namespace

// The controls are built first and the read is started last, because the display and the answers
// to the read set controls that must already exist.
T_Giri::T_Giri(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    QFont grassetto = font();
    grassetto.setBold(true);

    BoxGiri = riquadro(this, QStringLiteral("BoxGiri"));
    BoxGiri->setGeometry(Twip(240), Twip(1200), Twip(11400), Twip(6600));
    etichetta(BoxGiri, QStringLiteral("BoxGiri_Caption"), testo(QStringLiteral("BOXGIRI.CAPTION")), 120, 60, 5000)
        ->setFont(grassetto);

    BoxAbil = riquadro(BoxGiri, QStringLiteral("BoxAbil"));
    BoxAbil->setGeometry(Twip(240), Twip(420), Twip(4800), Twip(1500));
    for (int i = 0; i < 3; ++i) {
        AbilSensGiri[i] = new QRadioButton(BoxAbil);
        AbilSensGiri[i]->setObjectName(QStringLiteral("AbilSensGiri_%1").arg(i));
        AbilSensGiri[i]->setText(testo(QStringLiteral("ABILSENSGIRI.%1").arg(i)));
        AbilSensGiri[i]->setGeometry(Twip(120), Twip(120 + 450 * i), Twip(4500), Twip(315));
        ImpostoColoreSfondo(AbilSensGiri[i]);
        connect(AbilSensGiri[i], &QRadioButton::clicked, this, [this, i] {
            // Qt sends clicked also for an option that is already chosen, so a second click on the
            // same source writes the block again and, for sources 1 and 2, goes on to the
            // calibration again.
            if (!impostando_ && AbilSensGiri[i]->isEnabled() && AbilSensGiri[i]->isChecked()) {
                avvio_ = AbilSensGiri[i];
                AbilitoSegnaleGiri(i);
            }
        });
    }
    BoxIniezione = riquadro(BoxGiri, QStringLiteral("BoxIniezione"));
    BoxIniezione->setGeometry(Twip(5280), Twip(420), Twip(3600), Twip(1050));
    for (int i = 0; i < 2; ++i) {
        CorvaneSemi[i] = new QRadioButton(BoxIniezione);
        CorvaneSemi[i]->setObjectName(QStringLiteral("CorvaneSemi_%1").arg(i));
        CorvaneSemi[i]->setText(testo(QStringLiteral("CORVANESEMI.%1").arg(i)));
        CorvaneSemi[i]->setGeometry(Twip(120), Twip(120 + 450 * i), Twip(3300), Twip(315));
        ImpostoColoreSfondo(CorvaneSemi[i]);
        connect(CorvaneSemi[i], &QRadioButton::clicked, this, [this, i] {
            if (!impostando_ && CorvaneSemi[i]->isEnabled() && CorvaneSemi[i]->isChecked()) {
                avvio_ = CorvaneSemi[i];
                sceltaIniezione(i);
            }
        });
    }
    IncrocioInj = new QCheckBox(BoxGiri);
    IncrocioInj->setObjectName(QStringLiteral("IncrocioInj"));
    IncrocioInj->setText(testo(QStringLiteral("INCROCIOINJ.CAPTION")));
    IncrocioInj->setGeometry(Twip(5400), Twip(1560), Twip(3400), Twip(315));
    ImpostoColoreSfondo(IncrocioInj);
    connect(IncrocioInj, &QCheckBox::clicked, this, [this] {
        if (!impostando_ && IncrocioInj->isEnabled())
            sceltaAnticipo();
    });
    Avanzate = pulsante(BoxGiri, QStringLiteral("Avanzate"), tasto("AVANZATE"), 9120, 480, 2040);
    MisuraTastoAvanzate(Avanzate);
    connect(Avanzate, &QPushButton::clicked, this, [this] {
        // Without a chosen source the click does nothing. With one it makes the same call that
        // scritturaFinita makes after a write with code Riquadro.
        for (QRadioButton* r : AbilSensGiri)
            if (r->isChecked()) {
                avvio_ = Avanzate;
                GestiscoTaraturaGiri(1);
                return;
            }
    });
    Sequenza = etichetta(BoxGiri, QStringLiteral("Sequenza"), QString(), 240, 2040, 10900);
    coloreTesto(Sequenza, BluScuro);
    Segnalazione = etichetta(this, QStringLiteral("Segnalazione"), QString(), 600, 7900, 10800, 495);
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setWordWrap(true);
    Segnalazione->setFont(grassetto);

    // Live labels: the engine speed (caption 9), then the injection times of
    // injectors 1 to 8 (fields 2 to 9, captions 1 to 8).
    for (int i = 0; i < 10; ++i) {
        LabTarGiri[i] = etichetta(this, QStringLiteral("LabTarGiri_%1").arg(i),
                                  i == 0 ? QString() : testo(QStringLiteral("LABTARGIRI.%1").arg(i)), 0, 240, 1100);
        coloreTesto(LabTarGiri[i], BluScuro);
        DatiTarGiri[i] = etichetta(this, QStringLiteral("DatiTarGiri_%1").arg(i), QString(), 0, 540, 1100, 315);
        DatiTarGiri[i]->setFrameShape(QFrame::Box);
        DatiTarGiri[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Values and captions are offset: value 0 goes with caption 9, and values 2 to 9 go with
    // captions 1 to 8. Caption 0 and value 1 are left without a partner, so they are hidden.
    for (QLabel* l : {LabTarGiri[0], DatiTarGiri[1]})
        l->hide();
    // each caption as wide as its words, unit and all
    for (QLabel* l : LabTarGiri)
        l->resize(std::max(l->width(), l->sizeHint().width()), l->height());

    costruiscoTaratura();

    // The exits are made hidden and at position 0; resizeEvent places them and shows either Esci
    // alone or the three guided ones.
    auto tastoUscita = [&](const char* nome, const char* chiave, const char* suggerimento, void (T_Giri::*azione)()) {
        QPushButton* b = pulsante(this, QString::fromLatin1(nome), tasto(chiave), 0, 0);
        b->setToolTip(QString::fromLatin1(suggerimento));
        b->setFont(grassetto);
        b->hide();
        connect(b, &QPushButton::clicked, this, azione);
        return b;
    };
    Esci = tastoUscita("Esci", "ESCI", "ESC", &T_Giri::esci);
    EsciTar = tastoUscita("EsciTar", "ESCI", "ESC", &T_Giri::esciGuidata);
    AvantiTar = tastoUscita("AvantiTar", "AVANTI", "PgUp", &T_Giri::avanti);
    IndietroTar = tastoUscita("IndietroTar", "INDIETRO", "PgDn", &T_Giri::indietro);
    // Page Up, Page Down and Escape are the page's, whichever control has the focus.
    TastiPrimaDeiControlli(this, [this](QKeyEvent* e) {
        // an open calibration box closes first, as its own Cancel does; a running one stays
        if (e->key() == Qt::Key_Escape && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            for (int p = 0; p < 3; ++p)
                if (BoxTGiri[p]->isVisible()) {
                    // With Cancel hidden or off nothing closes, yet the key still counts as used;
                    // otherwise Escape would fall through to the page's own exit below.
                    if (TastoEsciGiri[p]->isVisible() && TastoEsciGiri[p]->isEnabled())
                        TastoEsciGiri[p]->click();
                    return true;
                }
        // Tab goes round the open box's own controls, not onto what stands outside it
        if (BoxTaratura->isVisible() && TabDentroIlRiquadro(BoxTaratura, e))
            return true;
        return TastoPaginaGuidata(e->key(), e->modifiers(), {Esci, EsciTar, AvantiTar, IndietroTar}, guidata());
    });

    // The load.
    swVariatore_.clear();
    SwVariatoreScelto.clear();
    CodicePagina = CodiceDi(Pagina::T_Giri);
    resize(Twip(12000), Twip(9630));
    PosizionoFormAlDisegno(this);
    if (Finestra())
        Finestra()->impostoTitolo(guidata() ? SostituiscoNumeroPasso(testo(QStringLiteral("CAPTION.1")))
                                            : testo(QStringLiteral("CAPTION.0")));
    // The step at entry is kept because avanti moves PassoCorrente before esci has checked
    // anything; a failed check, a failed save or a cancelled question puts this value back.
    passoIngresso_ = StatoProceduraGuidata.PassoCorrente;
    if (guidata() && !rvm())
        nascondoNessunSegnale();
    // A negative first entry means that no injector order is known yet. Together with the zero
    // state on the next line it makes sceltaAnticipo refuse a tick, so nothing left by an earlier
    // page can allow one.
    ordine_.fill(-1);
    Campione[0].StatoCentralina[0] = 0;

    // Takes the second and third characters of the software code: "AMY1" gives "MY", and the
    // cyclic list then polls StatoCE instead of StatoA7 beside the engine speed.
    const QString sw = IdentificazioneCentralina.CodiceSoftware.mid(1, 2).toUpper().trimmed();
    ImpostoListaCiclica({CreoTrama(RichiestaLettura(idlocale::Giri)), CreoTrama(RichiestaLettura(sw == QLatin1String("MY") ? idlocale::StatoCE : idlocale::StatoA7))}, TipoRichiesta::Interrogazione);
    SvuotoLista();
    CodaRichieste(Lista::Lettura).metto(RichiestaLettura(idlocale::BloccoC8), codicegiri::Lettura).chiudo();
    PosizionoLista(Lista::Lettura, 0);

    bool anticipo = false;
    // The map image is read before any answer of the ECU, so the page can be drawn at once; when
    // C8 comes, bloccoMemorizzato repeats the copy and the display with the block as read.
    if (LeggoParametriGiriDaFile(immagine(), &anticipo))
        ImmagineParametri.AnticipoIniezioneAttivo = anticipo ? 1 : 0;
    CopioIngressoGiri();
    VisualizzoParametriGiri();
    if (IndiceLista(Lista::Lettura) != -1)
        AvvioLista(Lista::Lettura);
}

T_Giri::~T_Giri() { ChiudoDatabaseSensori(); }

// Used in the guided procedure outside the RVM edition. Button 1 moves up from 570 to 120 twips
// and button 2 from 1020 to 570, and the frame shrinks from 1500 to the 1050 of BoxIniezione.
void T_Giri::nascondoNessunSegnale()
{
    AbilSensGiri[0]->setEnabled(false);
    AbilSensGiri[0]->hide();
    // the two signals left close up under the frame's top, and the frame
    // ends under them, as the injection frame beside it does: no empty row
    for (int i = 1; i < 3; ++i)
        AbilSensGiri[i]->move(AbilSensGiri[i]->x(), Twip(120 + 450 * (i - 1)));
    BoxAbil->resize(BoxAbil->width(), BoxIniezione->height());
}

// ---- silent setting ------------------------------------------------------------

void T_Giri::impostoSorgente(int s)
{
    impostando_ = true;
    // Qt does not let an exclusive group lose its last checked button. The exclusivity is lifted
    // while the states are set, so that -1 really leaves the three unchecked, and is then put back
    // for the fitter's clicks.
    for (int i = 0; i < 3; ++i)
        AbilSensGiri[i]->setAutoExclusive(false);
    for (int i = 0; i < 3; ++i)
        AbilSensGiri[i]->setChecked(i == s);
    for (int i = 0; i < 3; ++i)
        AbilSensGiri[i]->setAutoExclusive(true);
    impostando_ = false;
    TastiSullaScelta({AbilSensGiri[0], AbilSensGiri[1], AbilSensGiri[2]});
}

void T_Giri::azzeroSorgenti() { impostoSorgente(-1); }

// With 0 or 1 one of the two buttons ends up checked, so the exclusivity can stay on here, unlike
// in impostoSorgente.
void T_Giri::impostoIniezione(int i)
{
    impostando_ = true;
    CorvaneSemi[0]->setChecked(i == 0);
    CorvaneSemi[1]->setChecked(i == 1);
    impostando_ = false;
    TastiSullaScelta({CorvaneSemi[0], CorvaneSemi[1]});
}

// ---- display -------------------------------------------------------------------

void T_Giri::VisualizzoParametriGiri()
{
    // In file mode only the signal source is refreshed; the tick, the list, the injection type and
    // Avanzate stay as they are.
    if (ModoFile) {
        impostoSorgente(sorgente());
        return;
    }
    if (guidata()) {
        azzeroSorgenti();
        Avanzate->setEnabled(true);
        impostoSorgente(sorgente());
        // In the guided procedure Avanzate is off for source 1 alone, and scritturaFinita does not
        // give it back after a plain write while that source is chosen.
        if (sorgente() == 1)
            Avanzate->setEnabled(false);
    } else {
        impostoSorgente(sorgente());
        Avanzate->setEnabled(true);
    }
    // The tick is offered for at most 4 cylinders, without semi-sequential injection and with an
    // injector order present. The value -1 stands for none, as bloccoC8 stores it in fields 13,
    // 14, 15 and 17 when the answer is too short.
    const bool anticipo = valore(c8::NumeroCilindriGiri) <= 4 && !semi() && valore(c8::OrdineIniettori4) != -1;
    impostando_ = true;
    IncrocioInj->setVisible(anticipo);
    IncrocioInj->setChecked(anticipo && ImmagineParametri.AnticipoIniezioneAttivo != 0);
    IncrocioInj->setEnabled(anticipo);
    impostando_ = false;

    impostando_ = true;
    cmbConfFonica->setCurrentIndex(-1);
    if (qka()) {
        cmbConfFonica->setEnabled(false);
        // Each choice has its own bit in the low half: 241 leaves 1 and selects entry 0, 248
        // leaves 8 and selects entry 3. No bit, or several as in 3, leaves the list without a
        // selection.
        const int c = int(valore(c8::ConfFonica)) & 0x0F;
        cmbConfFonica->setCurrentIndex(c == 1 ? 0 : c == 2 ? 1 : c == 4 ? 2 : c == 8 ? 3 : -1);
        // The list opens from 32 bytes up, the length from which bloccoC8 decodes fields 19 and
        // 20; with a shorter answer it stays locked.
        cmbConfFonica->setEnabled(ImmagineParametri.LunghezzaRispostaC8 > 31);
    }
    impostando_ = false;
    impostoIniezione(semi() ? 1 : 0);
}

// Tests the buttons and not the block: a source outside 0 to 2 leaves the three options unchecked,
// so it counts as no choice. The beep is the only sign given.
bool T_Giri::ControlloDati()
{
    const bool fonte = AbilSensGiri[0]->isChecked() || AbilSensGiri[1]->isChecked() || AbilSensGiri[2]->isChecked();
    const bool tipo = CorvaneSemi[0]->isChecked() || CorvaneSemi[1]->isChecked();
    if (fonte && tipo)
        return true;
    QApplication::beep();
    return false;
}

// ---- options --------------------------------------------------------------------

void T_Giri::AbilitoSegnaleGiri(int s)
{
    // Source 0 needs bit 0x02 of FlagGiri2. The click has already moved the button, so a refusal
    // sets it back from the block, whose source has not been changed yet.
    if (s == 0 && !(int(valore(c8::FlagGiri2)) & 0x02)) {
        MostroMessaggio(testo(QStringLiteral("SEGNALAZIONE.1")), stile::OK, segnalazione("TITOLO_1"));
        impostoSorgente(sorgente());
        return;
    }
    Segnalazione->clear();
    CampoGiri(c8::SorgenteGiri).Valore = s;
    if (!PrendoParametriGiri(valore(c8::FlagIniezione), s))
        return;
    // The types go by the injection type in use, so they are loaded anew before the write whose
    // acknowledgement leads to the calibration.
    if (s == 1)
        taratura_.caricoTipi();
    // Sources 1 and 2 are written with code Calibrazione, so that scritturaFinita goes on to
    // GestiscoTaraturaGiri(0). Source 0 has no signal to calibrate, and its write ends there.
    if (s == 1 || s == 2) {
        PreparoScritturaGiri(Valori::Correnti, codicegiri::Calibrazione);
    } else {
        PreparoScritturaGiri(Valori::Correnti, codicegiri::Scrittura);
        Avanzate->setEnabled(true);
    }
}

void T_Giri::CheckRPMSignal()
{
    // With Rpm off in the ECU configuration only source 0 is offered outside the guided procedure.
    // Another source found in the block goes through AbilitoSegnaleGiri(0), with its flag check
    // and its write, as if the fitter had clicked.
    if (guidata() || ConfigurazioneCentralina.Rpm)
        return;
    if (sorgente() != 0)
        AbilitoSegnaleGiri(0);
    AbilSensGiri[1]->setEnabled(false);
    AbilSensGiri[2]->setEnabled(false);
}

void T_Giri::sceltaIniezione(int i)
{
    // Button 1 sets bit 0x08 of the injection flags and button 0 clears it, the other bits kept:
    // 0x21 becomes 0x29 and goes back to 0x21.
    Parametro& f = CampoGiri(c8::FlagIniezione);
    if (i == 1) {
        f.Valore = double(int(f.Valore) | 0x08);
        impostando_ = true;
        IncrocioInj->setChecked(false);
        impostando_ = false;
        PreparoOrdineIniettori(int(valore(c8::NumeroCilindriGiri)), ordine_, ImmagineParametri.AnticipoIniezioneAttivo != 0,
                               true);
    } else {
        f.Valore = double(int(f.Valore) & ~0x08);
        IncrocioInj->setEnabled(true);
    }
    if (!PrendoParametriGiri(f.Valore, sorgente()))
        return;
    if (sorgente() == 1)
        taratura_.caricoTipi();
    // A new injection type brings new parameters, so a source in use goes through the calibration
    // again, as after a change of source.
    PreparoScritturaGiri(Valori::Correnti, sorgente() == 1 || sorgente() == 2 ? codicegiri::Calibrazione : codicegiri::Scrittura);
}

void T_Giri::sceltaAnticipo()
{
    // Ticking needs a live ECU state other than 0 and a known injector order; failing either, the
    // box goes back to the setting in force. Taking the tick off needs neither.
    if (IncrocioInj->isChecked() && (Campione[0].StatoCentralina[0] == 0 || ordine_[0] < 0)) {
        impostando_ = true;
        IncrocioInj->setChecked(ImmagineParametri.AnticipoIniezioneAttivo != 0);
        impostando_ = false;
        return;
    }
    ImmagineParametri.AnticipoIniezioneAttivo = IncrocioInj->isChecked() ? 1 : 0;
    // The order is prepared from the flag just changed, so the flag must be set before this call
    // and the write queued after it.
    PreparoOrdineIniettori(int(valore(c8::NumeroCilindriGiri)), ordine_, ImmagineParametri.AnticipoIniezioneAttivo != 0,
                           semi());
    PreparoScritturaGiri(Valori::Correnti, codicegiri::Scrittura);
}

void T_Giri::sceltaConfFonica(int i)
{
    // VisualizzoParametriGiri also moves this list. It does so with impostando_ set and the list
    // disabled, and either is enough to keep that from counting as a choice; index -1, no
    // selection, is ignored too.
    if (impostando_ || !cmbConfFonica->isEnabled() || i < 0 || i > 3)
        return;
    // The high four bits are set and one low bit marks the choice: entry 2 gives 240 + 4 = 244,
    // which VisualizzoParametriGiri shows as entry 2 again.
    CampoGiri(c8::ConfFonica).Valore = 240 + (1 << i);
    swVariatore_.clear();
    SelezionaSwVariatore();
}

// ---- exit -----------------------------------------------------------------------

void T_Giri::esci()
{
    // Bit 0x02 of FlagGiri3 records that TOnMinCutOff was changed. It is set before the save and
    // before the closing write, so that the file and the ECU both get it.
    const auto segnoCutOff = [] {
        if (CampoGiri(c8::TOnMinCutOff).cambiato())
            CampoGiri(c8::FlagGiri3).Valore = double(int(valore(c8::FlagGiri3)) | 0x02);
    };
    // A map image that cannot be stored keeps the page open and the ECU as it is:
    // the fitter would otherwise lose the changes the file was to keep.
    const auto salvo = [this](bool correzione) {
        const EsitoSalvataggioGiri esito = SalvoParametriGiriSuFile(immagine(), swVariatore_, correzione);
        // Only a failure that brings an error text keeps the page open; a save that stored nothing
        // and reports no error lets the exit go on.
        if (!esito.salvato && !esito.errore.isEmpty()) {
            qWarning().noquote() << "map image:" << esito.errore;
            MostroMessaggio(testo(QStringLiteral("ERRORE_MAPPA")), stile::Informazione, segnalazione("TITOLO_1"));
            StatoProceduraGuidata.PassoCorrente = passoIngresso_;
            return false;
        }
        SwVariatoreScelto = swVariatore_;
        return true;
    };
    if (guidata()) {
        if (!ControlloDati()) {
            // With a choice missing, Next stays on the page and the step is put back; otherwise
            // the page closes with nothing saved.
            if (StatoProceduraGuidata.AvantiGuidato)
                StatoProceduraGuidata.PassoCorrente = passoIngresso_;
            else
                ChiudoPagina(Pagina::T_Giri, false);
            return;
        }
        segnoCutOff();
        if (!salvo(true))
            return;
        // The page normally closes when the write with code Chiusura is acknowledged. Without a
        // link no acknowledgement would come, so it closes here, after the save.
        if (ModoFile || !CollegamentoAttivo()) {
            ChiudoPagina(Pagina::T_Giri, true);
            return;
        }
        PreparoScritturaGiri(Valori::Correnti, codicegiri::Chiusura);
        return;
    }
    if (!ControlloModificheGiri(swVariatore_)) {
        ChiudoPagina(Pagina::T_Giri, false);
        return;
    }
    // Turns the plain pair into the type the map options take, since the two headers cannot be
    // included together; an index outside the table stays nullopt.
    const auto req = [](int i) -> std::optional<RequisitoDiagnosi> {
        const auto r = RequisitoCodiceDiagnosi(i);
        if (!r)
            return std::nullopt;
        return RequisitoDiagnosi{r->first, r->second};
    };
    const bool d = LeggoOpzioneFileMappa(immagine(), 34, IdentificazioneCentralina.VersioneSoftware, req);
    const QString titolo = segnalazione("TITOLO_1");
    bool correzione = true;
    int risposta;
    // The wording depends on source, option and edition. Source 1 with the option on gets a second
    // question in the RVM edition, which settles correzione; the other editions ask a single,
    // different one and leave correzione true.
    if (sorgente() != 1 || !d) {
        risposta = MostroMessaggio(segnalazione("SEGNALAZIONE_55"), stile::SiNoAnnulla | stile::Domanda, titolo, 0);
    } else if (rvm()) {
        risposta = MostroMessaggio(segnalazione("SEGNALAZIONE_55"), stile::SiNoAnnulla | stile::Domanda, titolo, 0);
        if (risposta == EsitoSi) {
            const int seconda = MostroMessaggio(segnalazione("SEGNALAZIONE_90"), stile::SiNoAnnulla | stile::Domanda, titolo, 1);
            correzione = seconda == EsitoSi;
            // Yes and No to the second question both save and differ only in correzione; Cancel,
            // or closing the box, cancels the whole exit.
            risposta = seconda == EsitoSi || seconda == EsitoNo ? EsitoSi : EsitoAnnulla;
        }
    } else {
        risposta = MostroMessaggio(segnalazione("SEGNALAZIONE_85"), stile::SiNoAnnulla | stile::Domanda, titolo, 0);
    }
    if (risposta == EsitoSi) {
        SegnoPaginaModificata();
        segnoCutOff();
        if (!salvo(correzione))
            return;
        // With no link the write cannot go: the page closes on the saved image.
        if (ModoFile || !CollegamentoAttivo()) {
            ChiudoPagina(Pagina::T_Giri, false);
            return;
        }
        PreparoScritturaGiri(Valori::Correnti, codicegiri::Chiusura);
    } else if (risposta == EsitoNo) {
        // Choices are written to the ECU as they are made, so No has to write the values as read
        // back to it; without a link the page just closes.
        if (CollegamentoAttivo() && !ModoFile)
            PreparoScritturaGiri(Valori::Letti, codicegiri::Chiusura);
        else
            ChiudoPagina(Pagina::T_Giri, false);
    } else {
        StatoProceduraGuidata.PassoCorrente = passoIngresso_;
    }
}

void T_Giri::avanti()
{
    StatoProceduraGuidata.AvantiGuidato = true;
    // Set before esci because the page may close later, on the write's acknowledgement, when the
    // next step must already stand here: entered at step 3, it holds 4.
    StatoProceduraGuidata.PassoCorrente = passoIngresso_ + 1;
    esci();
}

void T_Giri::indietro()
{
    StatoProceduraGuidata.AvantiGuidato = false;
    StatoProceduraGuidata.PassoCorrente = passoIngresso_ - 1;
    // Back skips ControlloDati, the save and the closing write; what was written to the ECU while
    // the page was open stands.
    ChiudoPagina(Pagina::T_Giri, true);
}

void T_Giri::esciGuidata()
{
    if (MostroMessaggio(segnalazione("SEGNALAZIONE_54"), stile::SiNo | stile::Domanda, segnalazione("TITOLO_1"), 0) != EsitoSi)
        return;
    // The procedure is ended before the page closes, so that the close finds it already off.
    StatoProceduraGuidata.ProceduraGuidata = false;
    StatoProceduraGuidata.AvantiGuidato = false;
    swVariatore_.clear();
    ChiudoPagina(Pagina::T_Giri, false);
}

void T_Giri::keyPressEvent(QKeyEvent* e)
{
    if (TastoPaginaGuidata(e->key(), e->modifiers(), {Esci, EsciTar, AvantiTar, IndietroTar}, guidata()))
        return;
    // Enter on a list moves on, as Tab does
    QWidget* f = focusWidget();
    const bool lista = f == cmbConfFonica || f == PercSafTON || f == PercWinDP || f == PercWinTON;
    if (lista && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(e);
}

void T_Giri::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int W = width(), H = height();
    const bool g = guidata();
    for (QPushButton* b : {EsciTar, IndietroTar, AvantiTar})
        b->resize(Esci->size());
    BoxGiri->move((W - BoxGiri->width()) / 2, BoxGiri->y());
    DispongoTastiGuidati(this, Esci, IndietroTar, EsciTar, AvantiTar); // where every step has them
    // the frame ends above the row
    if (BoxGiri->y() + BoxGiri->height() > Esci->y())
        BoxGiri->resize(BoxGiri->width(), std::max(Esci->height(), Esci->y() - BoxGiri->y()));
    // a step's row reads Back, Exit, Next: Tab the same way
    QWidget::setTabOrder(IndietroTar, EsciTar);
    QWidget::setTabOrder(EsciTar, AvantiTar);
    // Visibility only: the enabled states belong to the dialogue.
    Esci->setVisible(!g);
    for (QPushButton* b : {EsciTar, IndietroTar, AvantiTar})
        b->setVisible(g);
    const int sinistra = BoxGiri->x(), destra = BoxGiri->x() + BoxGiri->width();
    LabTarGiri[9]->move(sinistra, LabTarGiri[9]->y());
    DatiTarGiri[0]->move(sinistra, DatiTarGiri[0]->y());
    const int primo = sinistra + LabTarGiri[9]->width() + Twip(120);
    const int ultimo = destra - DatiTarGiri[9]->width();
    // Eight columns have seven gaps, and the division drops the remainder: from 100 to 805 the gap
    // is 100 and the last column would stand at 800. It is therefore put at ultimo itself, flush
    // with the frame's right edge.
    const int passo = (ultimo - primo) / 7;
    for (int i = 0; i < 8; ++i) {
        const int x = i == 7 ? ultimo : primo + passo * i;
        DatiTarGiri[2 + i]->move(x, DatiTarGiri[2 + i]->y());
        LabTarGiri[1 + i]->move(x, LabTarGiri[1 + i]->y());
    }
    sfondo_->setGeometry(0, 0, W, H);
    ImpostoSfondoFinestra(sfondo_);
    // The background covers the whole page, so it goes beneath the controls or it would hide them.
    sfondo_->lower();
    CentroControlliPagina(this, {Esci, EsciTar, IndietroTar, AvantiTar});
}

// ---- ports ------------------------------------------------------------------------

void T_Giri::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

void T_Giri::bloccoMemorizzato(std::uint8_t idLocale)
{
    if (idLocale != idlocale::BloccoC8)
        return;
    // bloccoC8 has already set this flag from fields 13 and 14; the result of AnticipoDaOrdine
    // replaces it and is what the tick shows.
    ImmagineParametri.AnticipoIniezioneAttivo = AnticipoDaOrdine() ? 1 : 0;
    // Runs before CheckRPMSignal, which may change the source at once: the copy must take the
    // block as it was read. The display comes last, so that it shows the source finally in force.
    CopioIngressoGiri();
    CheckRPMSignal();
    if (sorgente() == 1)
        taratura_.caricoTipi();
    VisualizzoParametriGiri();
}

void T_Giri::lettureFinite()
{
    Esci->setEnabled(!guidata());
    for (QPushButton* b : {EsciTar, IndietroTar, AvantiTar})
        b->setEnabled(guidata());
    // The guided procedure writes as soon as the reading ends, so for sources 1 and 2 the
    // calibration follows without a click.
    if (guidata())
        PreparoScritturaGiri(Valori::Correnti, sorgente() == 1 || sorgente() == 2 ? codicegiri::Calibrazione : codicegiri::Scrittura);
}

void T_Giri::scritturaFinita(int codice)
{
    // Code Chiusura does not arrive here: its continuation closes the page itself.
    switch (codice) {
    case codicegiri::Scrittura:
        if (sorgente() != 1)
            Avanzate->setEnabled(true);
        break;
    case codicegiri::Calibrazione:
        GestiscoTaraturaGiri(0);
        break;
    case codicegiri::Riquadro:
        GestiscoTaraturaGiri(1);
        break;
    default:
        break;
    }
}

QComboBox* T_Giri::lista(ListaGiri l) const
{
    switch (l) {
    case ListaGiri::PercWinDP:
        return PercWinDP;
    case ListaGiri::PercWinTON:
        return PercWinTON;
    case ListaGiri::PercSafTON:
        return PercSafTON;
    }
    // Reached only with a value outside the enumeration; the function still has to return a list.
    return PercWinDP;
}

QStringList T_Giri::voci(ListaGiri l) const { return VociListaGiri(l); }

void T_Giri::selezionoVoce(ListaGiri l, int indice)
{
    QComboBox* c = lista(l);
    // The index may come from a value the ECU sent; one outside the entries leaves the selection
    // as it is instead of clearing it.
    if (indice >= 0 && indice < c->count())
        c->setCurrentIndex(indice);
}

void T_Giri::ripristinoDopoErrore(int codice)
{
    (void)codice;
    // The calibration is stopped first, its panel left open, so that it does not go on testing or
    // counting while the page's controls come back.
    taratura_.sospendo();
    AbilitoConservandoFuoco(this, true);
    Esci->setEnabled(!guidata());
    AbilSensGiri[0]->setEnabled(true);
    // The same condition as in CheckRPMSignal, so that an error does not open the two signals
    // where Rpm is off.
    for (int i = 1; i < 3; ++i)
        AbilSensGiri[i]->setEnabled(guidata() || ConfigurazioneCentralina.Rpm);
}

bool T_Giri::dopoTimeout(int codice)
{
    // A lost request and a refused one get the same recovery, whatever their code.
    ripristinoDopoErrore(codice);
    return false;
}

bool T_Giri::dopoRifiuto(int codice, bool)
{
    ripristinoDopoErrore(codice);
    return false;
}

// The plain write of the page's values, no signal count or automatic
// calibration waiting on it.
bool T_Giri::scritturaDiValori(int codice) const { return codice == codicegiri::Scrittura && !taratura_.conta(); }

} // namespace gasecu
