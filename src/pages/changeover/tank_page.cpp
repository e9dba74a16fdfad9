/*
 * Edits the tank-level table shared through ImmagineParametri: the sensor readings at empty and
 * full, and five thresholds held both as percentages and as raw values. The constructor builds the
 * widgets, queues the reading of block B6 and shows the values of the map image. An edit, a
 * reading taken from the sensor, a sensor choice or a default set changes the table first; mando
 * then checks it with controlloDati and sends the whole block. clickEsci decides whether the table
 * is saved to the map image, the values read are sent back, or the page stays open.
 */
#include "pages/changeover/tank_page.h"
#include "shell/typing_limit.h"

#include "link/frames.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "live/channel_table.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "pages/changeover/changeover_continuations.h"
#include "pages/changeover/page_common.h"
#include "pages/changeover/tank_table.h"
#include "params/acknowledgements.h"
#include "params/codec.h"
#include "params/decoder.h"
#include "params/write_queue.h"
#include "sensordb/sensor_database.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/field_write.h"
#include "shell/language.h"
#include "shell/page_centre.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/ui.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace gasecu {

using namespace commutazione;

namespace {

const QString Sezione = QStringLiteral("Serbatoio");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }

// A reference to the shared table, so an assignment through it changes what is sent and saved.
// Index 0 is empty, 1 is full, and 2 to 6 are the thresholds from lowest to highest.
auto& punti() { return ImmagineParametri.TabellaSerbatoio; }
bool collegato() { return CollegamentoAttivo(); }
QString formato(double v, const Parametro& p) { return params::TestoFormato(v, p.Formato); }

} // namespace

Serbatoio::Serbatoio(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    if (Finestra())
        Finestra()->impostoTitolo(StatoProceduraGuidata.ProceduraGuidata
                                      ? SostituiscoNumeroPasso(testo(QStringLiteral("CAPTION.1")))
                                      : testo(QStringLiteral("CAPTION.0")));
    QFont grassetto = font();
    grassetto.setBold(true);

    BoxSerbatoio = new QFrame(this);
    BoxSerbatoio->setObjectName(QStringLiteral("BoxSerbatoio"));
    ImpostoColoreSfondo(BoxSerbatoio);
    BoxSerbatoio->resize(Twip(10200), Twip(6400));

    // The level scale, bottom to top: empty, the five thresholds, full.
    const int colonna = Twip(3600);
    // Index order is not screen order. Level 0 gives 5200, levels 2 to 6 give 4580 up to 2100 in
    // steps of 620, and level 1 gives 5200 - 3720 = 1480, the top row.
    auto yLivello = [](int i) { return Twip(5200 - 620 * (i <= 1 ? (i == 0 ? 0 : 6) : i - 1)); };
    for (int i = 0; i < 7; ++i) {
        Livello[i] = new QLineEdit(BoxSerbatoio);
        Livello[i]->setObjectName(QStringLiteral("Livello_%1").arg(i));
        // Empty and full hold raw readings and take up to eight characters; the thresholds take
        // six. The same limits later give the width to which the texts are right-aligned.
        LimiteBattitura::imposto(Livello[i], i < 2 ? 8 : 6);
        Livello[i]->setAlignment(Qt::AlignRight);
        Livello[i]->installEventFilter(this);
        Livello[i]->setGeometry(i < 2 ? Twip(6300) : colonna, yLivello(i), Twip(900), Twip(300));
    }
    Zero = new QLineEdit(QStringLiteral("0"), BoxSerbatoio);
    Cento = new QLineEdit(QStringLiteral("100"), BoxSerbatoio);
    for (QLineEdit* l : {Zero, Cento}) {
        l->setObjectName(l == Zero ? QStringLiteral("Zero") : QStringLiteral("Cento"));
        l->setReadOnly(true);
        l->setAlignment(Qt::AlignRight);
        l->setGeometry(Twip(2400), l == Zero ? yLivello(0) : yLivello(1), Twip(600), Twip(300));
    }
    // Units 0 to 6 stand beside the level field of the same index. Units 7 and 8 belong to the
    // fixed 0 and 100 fields and are placed after the loop.
    for (int n = 0; n < 9; ++n) {
        LabS[n] = CreoEtichetta(BoxSerbatoio, QStringLiteral("LabS_%1").arg(n));
        LabS[n]->setText(UnitaMostrata(LeggoTestoLingua(QStringLiteral("UNITA_MISURA"),
                                                        n < 2 ? QStringLiteral("UNITA_2") : QStringLiteral("UNITA_1"))));
        ColoreTesto(LabS[n], BluScuro);
        if (n < 7)
            LabS[n]->setGeometry(Livello[n]->geometry().right() + Twip(60), Livello[n]->y(), Twip(n < 2 ? 540 : 420), Twip(300));
    }
    LabS[7]->setGeometry(Zero->geometry().right() + Twip(60), Zero->y(), Twip(540), Twip(300));
    LabS[8]->setGeometry(Cento->geometry().right() + Twip(60), Cento->y(), Twip(540), Twip(300));
    for (int n = 0; n < 6; ++n) {
        LabS1[n] = CreoEtichetta(BoxSerbatoio, QStringLiteral("LabS1_%1").arg(n));
        LabS1[n]->setText(testo(QStringLiteral("LABS1.%1").arg(n)));
        // Each band is named in the row of the level it starts at: the reserve
        // at 0, each LED and the extra full at its threshold; between the units
        // of the thresholds and the level fields of empty and full.
        const QWidget* riga = n == 0 ? static_cast<QWidget*>(Zero) : Livello[n + 1];
        LabS1[n]->setGeometry(Twip(4980), riga->y(), Twip(1290), riga->height());
        LabS1[n]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ColoreTesto(LabS1[n], BluScuro);
    }
    for (int i = 0; i < 2; ++i) {
        Acquisizione[i] = new QPushButton(BoxSerbatoio);
        Acquisizione[i]->setObjectName(QStringLiteral("Acquisizione_%1").arg(i));
        Acquisizione[i]->setText(testo(QStringLiteral("ACQUISIZIONE.%1").arg(i)));
        Acquisizione[i]->setGeometry(Twip(7800), Livello[i]->y() - Twip(100), Twip(2300), Twip(495));
        connect(Acquisizione[i], &QPushButton::clicked, this, [this, i] { clickAcquisizione(i); });
    }
    // The three buttons lie on the same spot, and mostroPredefinito shows the one that fits. A
    // blank text for the third falls back on that of the second.
    for (int k = 0; k < 3; ++k) {
        Predefiniti[k] = new QPushButton(BoxSerbatoio);
        Predefiniti[k]->setObjectName(QStringLiteral("Predefiniti_%1").arg(k));
        QString t = testo(QStringLiteral("PREDEFINITI.%1").arg(k));
        if (k == 2 && t.trimmed().isEmpty())
            t = testo(QStringLiteral("PREDEFINITI.1"));
        Predefiniti[k]->setText(t);
        Predefiniti[k]->setGeometry(Twip(120), Twip(5800), Twip(3000), Twip(495));
        connect(Predefiniti[k], &QPushButton::clicked, this, [this, k] { clickPredefiniti(k); });
    }
    BoxSens = new QGroupBox(BoxSerbatoio);
    BoxSens->setObjectName(QStringLiteral("BoxSens"));
    BoxSens->setTitle(testo(QStringLiteral("BOXSENS.CAPTION")));
    ImpostoColoreSfondo(BoxSens);
    BoxSens->setGeometry(Twip(120), Twip(120), Twip(2200), Twip(1300));
    for (int k = 0; k < 3; ++k) {
        SceltaSens[k] = new QRadioButton(BoxSens);
        SceltaSens[k]->setObjectName(QStringLiteral("SceltaSens_%1").arg(k));
        SceltaSens[k]->setText(testo(QStringLiteral("SCELTASENS.%1").arg(k)));
        SceltaSens[k]->setGeometry(Twip(120), Twip(300 + 320 * k), Twip(2000), Twip(300));
        ColoreTesto(SceltaSens[k], BluScuro);
        // toggled also fires for the button being switched off, so the off signal is ignored. It
        // fires for changes made by code as well, which is why visualizzo disables the button
        // first.
        connect(SceltaSens[k], &QRadioButton::toggled, this, [this, k](bool on) {
            if (on)
                sceltaSensore(k);
        });
    }
    LabSerb[0] = CreoEtichetta(BoxSerbatoio, QStringLiteral("LabSerb_0"));
    LabSerb[0]->setText(testo(QStringLiteral("LABSERB.0")));
    LabSerb[0]->setGeometry(Twip(120), Twip(1600), Twip(900), Twip(300));
    DuePunti[0] = CreoEtichetta(BoxSerbatoio, QStringLiteral("DuePunti_0"));
    DuePunti[0]->setText(QStringLiteral(": "));
    DuePunti[0]->setGeometry(Twip(1020), Twip(1600), Twip(200), Twip(300));
    for (QLabel* l : {LabSerb[0], DuePunti[0]})
        ColoreTesto(l, BluScuro);
    DatoTempo = new QLineEdit(BoxSerbatoio);
    DatoTempo->setObjectName(QStringLiteral("DatoTempo"));
    LimiteBattitura::imposto(DatoTempo, 8);
    DatoTempo->setAlignment(Qt::AlignRight);
    DatoTempo->setGeometry(Twip(1220), Twip(1600), Twip(900), Twip(300));
    DatoTempo->installEventFilter(this);

    // The two unit buttons take turns in one place; resizeEvent positions them. The second starts
    // hidden, in step with modo_ 0, where the thresholds are percentages.
    for (int k = 0; k < 2; ++k) {
        UniTar[k] = new QPushButton(this);
        UniTar[k]->setObjectName(QStringLiteral("UniTar_%1").arg(k));
        CaratterePulsantePagina(UniTar[k]);
        UniTar[k]->setText(testo(QStringLiteral("UNITAR.%1").arg(k)));
        UniTar[k]->resize(std::max(Twip(1695), UniTar[k]->sizeHint().width() + Twip(120)), Twip(495));
        connect(UniTar[k], &QPushButton::clicked, this, [this, k] { clickUniTar(k); });
    }
    UniTar[1]->hide();
    UniTar[1]->setEnabled(false);
    Esci = new QPushButton(this);
    Esci->setObjectName(QStringLiteral("Esci"));
    Esci->setText(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("ESCI")));
    Esci->setToolTip(QStringLiteral("ESC"));
    Esci->setFont(grassetto);
    Esci->resize(Twip(1695), Twip(495));
    connect(Esci, &QPushButton::clicked, this, &Serbatoio::clickEsci);

    // The page's state, then its requests.
    CodicePagina = CodiceDi(Pagina::Serbatoio);
    resize(Twip(12000), Twip(9630));
    PosizionoFormAlDisegno(this);
    modo_ = 0;
    scritturaEseguita_ = false;
    // The step at entry is kept because clickEsci has to put it back whenever leaving is called
    // off.
    passoIniziale_ = StatoProceduraGuidata.PassoCorrente;
    // The list is emptied before the page's own cyclic requests are set, so none of an earlier
    // page's stay in it.
    SvuotoLista();
    ImpostoListaCiclica({CreoTrama(RichiestaLettura(idlocale::Serbatoio)), TramaStato()}, TipoRichiesta::Interrogazione);
    ImpostoCanaliRichiesti({{can::LIVELLOGAS, 1}});
    // The tank reading lands in slot 0: until the first reply nothing is there
    // to acquire (an earlier page may have left a value in it).
    Campione[0].ValoreCanale[0] = QStringLiteral("********");
    CodaRichieste(Lista::Lettura).metto(RichiestaLettura(idlocale::BloccoB6), codiceserbatoio::Lettura).chiudo();
    PosizionoLista(Lista::Lettura, 0);
    LeggoParametriSerbatoioDaFile(PercorsoImmagineMappa(), ModoFile);
    // Shown after the map image has been read, since visualizzo takes its texts from the table.
    // modo_ must be set by then as well.
    visualizzo();
    ImpostoIntervalloInvio(TipoRichiesta::Richiesta);
}

// ---- display ---------------------------------------------------------------------

void Serbatoio::rosso(QWidget* campo, bool r)
{
    // An empty style sheet gives the field its normal look back. The property follows the colour,
    // so the mark can be read as a flag.
    campo->setStyleSheet(r ? QStringLiteral("background-color: #FF0000;") : QString());
    campo->setProperty("rosso", r);
}

void Serbatoio::marco(QWidget* campo, const char* perche)
{
    rosso(campo, true);
    // In a silent check the field still turns red, but there is no beep, no change of focus and no
    // message.
    if (muto_)
        return;
    QApplication::beep();
    campo->setFocus();
    // The message takes the focus from the marked box, whose leaving checks
    // again: one message at a time.
    if (avvisando_)
        return;
    avvisando_ = true;
    MostroMessaggio(testo(QString::fromLatin1(perche)), stile::Avviso,
                    LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
    avvisando_ = false;
}

void Serbatoio::mostroSoglie()
{
    // Levels 0 and 1 are left out because they are raw readings in both modes. Text and unit
    // change together, so a number never stands beside the other mode's unit.
    for (int i = 2; i < 7; ++i) {
        const Parametro& p = modo_ == 0 ? punti()[i].Percentuale : punti()[i].Grezzo;
        Livello[i]->setText(TestoAllineato(formato(p.Valore, p), LimiteBattitura::di(Livello[i])));
        LabS[i]->setText(modo_ == 0 ? QStringLiteral("%") : QStringLiteral("mV"));
    }
}

void Serbatoio::mostroPredefinito()
{
    // All three are hidden and disabled first, so the button of an earlier sensor choice cannot
    // stay active under the new one.
    for (QPushButton* b : Predefiniti) {
        b->hide();
        b->setEnabled(false);
    }
    const int k = SetPredefinitoSerbatoio();
    Predefiniti[k]->show();
    Predefiniti[k]->setEnabled(true);
}

void Serbatoio::visualizzo()
{
    for (int i = 0; i < 2; ++i)
        Livello[i]->setText(formato(punti()[i].Grezzo.Valore, punti()[i].Grezzo));
    // The thresholds are written as percentages here; in raw mode mostroSoglie then replaces them.
    for (int i = 2; i < 7; ++i)
        Livello[i]->setText(formato(punti()[i].Percentuale.Valore, punti()[i].Percentuale));
    if (modo_ == 1)
        mostroSoglie();
    // Selecting the option the table stands for stores its settings; disabled, it writes nothing.
    const int k = OpzioneSensoreSerbatoio();
    SceltaSens[k]->setEnabled(false);
    // setChecked sends no signal when the button is already checked, so in that case the handler
    // is called directly. Either way the option's settings are applied once.
    if (SceltaSens[k]->isChecked())
        sceltaSensore(k);
    else
        SceltaSens[k]->setChecked(true);
    DatoTempo->setText(formato(TempoSerbatoio().Valore, TempoSerbatoio()));
    SceltaSens[k]->setEnabled(true);
    // Bit 1 of the plant configuration decides: 3 & 2 gives 2 and shows the sensor box, 1 & 2
    // gives 0 and hides it. A disabled box also makes controlloDati skip the sensor and time
    // checks.
    const bool metano = int(ConfigImpiantoSerbatoio().Valore) & 2;
    BoxSens->setEnabled(metano);
    BoxSens->setVisible(metano);
    for (QWidget* w : {static_cast<QWidget*>(LabSerb[0]), static_cast<QWidget*>(DuePunti[0]),
                       static_cast<QWidget*>(DatoTempo)})
        w->setVisible(FlagEdizione.RVM);
    DatoTempo->setEnabled(FlagEdizione.RVM);
    mostroPredefinito();
}

// ---- edits -----------------------------------------------------------------------

bool Serbatoio::eventFilter(QObject* o, QEvent* e)
{
    // The cast gives null for an object that is no line edit. Anything other than the seven levels
    // and the time field goes to the base class untouched.
    auto* campo = qobject_cast<QLineEdit*>(o);
    int i = -1;
    for (int k = 0; k < 7; ++k)
        if (Livello[k] == campo)
            i = k;
    const bool tempo = campo && campo == DatoTempo;
    if (i < 0 && !tempo)
        return QWidget::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::FocusIn:
        // Back from a refusal the text typed is kept, still to be written.
        if (!CampoDaScrivere(campo)) {
            // The text is remembered for the levels, which get it back when something that is no
            // number is typed. The alignment blanks are taken off for editing and return when the
            // field is left.
            if (!tempo)
                testoPrecedente_ = campo->text();
            campo->setText(campo->text().trimmed());
        }
        break;
    case QEvent::FocusOut:
        if (tempo) {
            // The time field has its own path: it is compared with the stored value, not restored
            // from testoPrecedente_.
            if (CampoDaScrivere(campo))
                lascioTempo();
            break;
        }
        // A field left as it was writes nothing, whatever a reply showed in it meanwhile.
        if (!CampoDaScrivere(campo)) {
            if (TestoNumerico(campo->text()))
                campo->setText(TestoAllineato(campo->text().trimmed(), LimiteBattitura::di(campo)));
            break;
        }
        // A text that is no number gives way to the one before, and says so;
        // nothing was changed, so nothing is written.
        if (!TestoNumerico(campo->text())) {
            campo->setText(testoPrecedente_);
            if (!avvisando_ && !muto_) {
                QApplication::beep();
                avvisando_ = true;
                MostroMessaggio(testo(QStringLiteral("NON_NUMERO")), stile::Avviso,
                                LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
                avvisando_ = false;
            }
            break;
        }
        lascioLivello(i);
        break;
    case QEvent::KeyPress:
        // Neither a minus nor a decimal separator is accepted in these fields. Enter moves on from
        // the time field; in a level field it is swallowed and the edit stays pending until the
        // focus leaves.
        if (FiltroTastoNumerico(static_cast<QKeyEvent*>(e), campo, false, false, tempo))
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

// Puts the field's number into the table and then asks for the write. The value is stored before
// it is checked because controlloDati compares table values, so a refused number stays in the
// table until it is corrected.
void Serbatoio::lascioLivello(int i)
{
    QLineEdit* campo = Livello[i];
    if (!TestoNumerico(campo->text()))
        return;
    // The mark stays until the check that set it passes.
    const double n = ConvertoTestoInNumero(campo->text());
    campo->setText(TestoAllineato(formato(n, punti()[i].Grezzo), LimiteBattitura::di(campo)));
    if (i < 2) {
        punti()[i].Grezzo.Valore = n;
        // Moving empty or full changes the scale on which the thresholds' raw values rest, so
        // these are worked out again. Their percentages stay, so the fields need a refresh in raw
        // mode alone.
        RicalcoloElettriciSerbatoio();
        if (modo_ == 1)
            mostroSoglie();
    } else if (modo_ == 0) {
        // Both forms are updated whichever one was typed: the order check reads the raw values,
        // the check of the full threshold reads the percentage, and the unit switch shows either
        // without converting.
        punti()[i].Percentuale.Valore = n;
        punti()[i].Grezzo.Valore = ConvertoLivelloInGrezzo(n);
    } else {
        punti()[i].Grezzo.Valore = n;
        punti()[i].Percentuale.Valore = ConvertoLivelloInPercentuale(n);
    }
    mando(Valori::Correnti, codiceserbatoio::Scrittura);
}

void Serbatoio::lascioTempo()
{
    const double n = ConvertoTestoInNumero(DatoTempo->text());
    const double prima = TempoSerbatoio().Valore;
    DatoTempo->setText(formato(n, TempoSerbatoio()));
    // Read back from the formatted text, so the value compared and stored is the one the box
    // shows.
    TempoSerbatoio().Valore = ConvertoTestoInNumero(DatoTempo->text());
    // Passing through the box is no edit: nothing to write.
    if (TempoSerbatoio().Valore != prima)
        mando(Valori::Correnti, codiceserbatoio::Scrittura);
}

void Serbatoio::clickAcquisizione(int i)
{
    if (!collegato())
        return;
    testoPrecedente_ = Livello[i]->text();
    const QString lettura = Campione[0].ValoreCanale[0];
    // A reading made wholly of asterisks means no value: "********" has 8 asterisks in 8
    // characters and the field keeps its text, while "1234" has none in 4 and is taken over.
    if (!lettura.trimmed().isEmpty() && lettura.count(QLatin1Char('*')) != lettura.trimmed().size())
        Livello[i]->setText(lettura);
    punti()[i].Grezzo.Valore = ConvertoTestoInNumero(Livello[i]->text());
    lascioLivello(i);
}

void Serbatoio::sceltaSensore(int k)
{
    ApplicoSensoreSerbatoio(k);
    // A button disabled by visualizzo stops here, so showing values that were read sends nothing
    // back. A failed check also stops here, before mando would repeat its message.
    if (SceltaSens[k]->isEnabled() && controlloDati())
        mando(Valori::Correnti, codiceserbatoio::Scrittura);
    // Refreshed even when nothing was sent, because the fitting default set follows from the
    // sensor just applied.
    mostroPredefinito();
}

void Serbatoio::clickPredefiniti(int k)
{
    // The built-in set stands where the database has no row or a Null column.
    AproDatabaseSensori(CartellaProgramma, NomiFileEdizione.NomeDatabaseSensori);
    ApplicoSetPredefinitoSerbatoio(k);
    ChiudoDatabaseSensori();
    for (int i = 0; i < 2; ++i)
        Livello[i]->setText(TestoAllineato(formato(punti()[i].Grezzo.Valore, punti()[i].Grezzo), LimiteBattitura::di(Livello[i])));
    // The raw thresholds are recomputed from the new set before mostroSoglie, which would
    // otherwise show the old ones in raw mode.
    RicalcoloElettriciSerbatoio();
    mostroSoglie();
    mando(Valori::Correnti, codiceserbatoio::Scrittura);
}

void Serbatoio::clickUniTar(int k)
{
    UniTar[k]->hide();
    UniTar[k]->setEnabled(false);
    UniTar[1 - k]->show();
    UniTar[1 - k]->setEnabled(true);
    // Button 0 leads to modo_ 1, raw values, and button 1 back to modo_ 0, percentages. The table
    // is not touched and nothing is sent.
    modo_ = 1 - k;
    mostroSoglie();
}

// Checks the levels, then the sensor choice, then the time, and stops at the first failure. The
// silent form runs the same checks once more with muto_ set, so both forms give the same answer
// and the same red marks.
bool Serbatoio::controlloDati(bool avviso)
{
    if (!avviso) {
        muto_ = true;
        const bool esito = controlloDati(true);
        muto_ = false;
        return esito;
    }
    // The marks show what this check finds, and only that.
    for (QLineEdit* l : Livello)
        rosso(l, false);
    bool esito = true;
    // The lambda lets a failed level check end this group at once while the code after it still
    // runs.
    [&] {
        for (int i = 0; i < 7; ++i)
            if (!TestoNumerico(Livello[i]->text())) {
                marco(Livello[i], "CONTROLLO_NUMERO");
                esito = false;
                return;
            }
        const double pieno = punti()[6].Percentuale.Valore;
        // Both ends are allowed: 81 and 100 pass, 80 is refused.
        if (pieno < 81 || pieno > 100) {
            marco(Livello[6], "CONTROLLO_PIENO");
            esito = false;
            return;
        }
        const double e0 = punti()[0].Grezzo.Valore, e1 = punti()[1].Grezzo.Valore;
        // The sensor may rise or fall as the tank fills. With empty at 100 and full at 900 the raw
        // thresholds must rise strictly from 2 to 6; with 900 and 100 they must fall. Two equal
        // thresholds fail either way.
        if (e1 > e0) {
            for (int j = 2; j <= 5; ++j)
                if (!(punti()[j].Grezzo.Valore < punti()[j + 1].Grezzo.Valore)) {
                    marco(Livello[j], "CONTROLLO_ORDINE");
                    esito = false;
                    return;
                }
        } else {
            // Walks down from the highest threshold and marks the upper one of the first pair out
            // of order. Equal readings at empty and full also come this way.
            for (int k = 6; k >= 3; --k)
                if (!(punti()[k].Grezzo.Valore < punti()[k - 1].Grezzo.Valore)) {
                    marco(Livello[k], "CONTROLLO_ORDINE");
                    esito = false;
                    return;
                }
        }
        // Empty and full must lie at least 20 apart: 500 and 515 differ by 15 and are refused, 500
        // and 520 pass.
        if (std::abs(e1 - e0) < 20) {
            marco(Livello[0], "CONTROLLO_ESCURSIONE");
            esito = false;
        }
    }();
    if (!esito || !BoxSens->isEnabled())
        return esito;
    // With the sensor box in use one option must be chosen. No field is marked for this; the focus
    // goes to the first option.
    if (!SceltaSens[0]->isChecked() && !SceltaSens[1]->isChecked() && !SceltaSens[2]->isChecked()) {
        if (muto_)
            return false;
        QApplication::beep();
        SceltaSens[0]->setFocus();
        MostroMessaggio(testo(QStringLiteral("CONTROLLO_SENSORE")), stile::Avviso,
                        LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
        return false;
    }
    // The time counts for the second option alone, and in the edition that shows the field. 0 and
    // 10000 are both accepted.
    if (FlagEdizione.RVM && SceltaSens[1]->isChecked()) {
        const double t = ConvertoTestoInNumero(DatoTempo->text());
        if (!TestoNumerico(DatoTempo->text()) || t < 0 || t > 10000) {
            marco(DatoTempo, "CONTROLLO_TEMPO");
            return false;
        }
        rosso(DatoTempo, false);
    }
    return esito;
}

// Sends block B6 whole, whichever value changed. Current values must pass the check first; the
// values read earlier go back unchecked. The flags are set after the check, so a refused write
// does not count as one carried out.
void Serbatoio::mando(Valori valori, int codice)
{
    const bool correnti = valori == Valori::Correnti;
    if (correnti && !controlloDati())
        return;
    CopiaSerbatoioInviata = correnti;
    scritturaEseguita_ = true;
    PreparoMessaggio(RichiestaScrittura(idlocale::BloccoB6, DatiBloccoB6(correnti)), codice);
}

// ---- exit, keys, layout -------------------------------------------------------------

void Serbatoio::clickEsci()
{
    // A refused value still on the page is a change too: the question comes
    // first, and only Yes needs the values right.
    const bool validi = controlloDati(false);
    if (!scritturaEseguita_ && validi) {
        ChiudoPagina(Pagina::Serbatoio, false);
        return;
    }
    const int r = MostroMessaggio(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_55")),
                                  stile::SiNoAnnulla | stile::Domanda, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_2")));
    if (r == EsitoSi) {
        if (!validi) {
            // The first check was silent; this one repeats it aloud, so the user is told which
            // value holds up the save.
            controlloDati();
            StatoProceduraGuidata.PassoCorrente = passoIniziale_;
            return;
        }
        QString errore;
        std::error_code ec;
        // Asked before the save, so the answer tells whether an image was already there.
        const bool esiste = std::filesystem::exists(PercorsoImmagineMappa(), ec);
        if (!SalvoParametriSerbatoioSuFile(PercorsoImmagineMappa(), &errore)) {
            MostroMessaggio(testo(QStringLiteral("ERRORE_SALVATAGGIO")).arg(errore), stile::OK,
                            LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
            StatoProceduraGuidata.PassoCorrente = passoIniziale_;
            return;
        }
        SegnoPaginaModificata(!StatoProceduraGuidata.ProceduraGuidata);
        if (esiste && !ModoFile)
            StatoMenu.MappeDaSalvare = !StatoProceduraGuidata.ProceduraGuidata;
        // Without the ECU the values are kept in the map image only.
        if (!collegato()) {
            ChiudoPagina(Pagina::Serbatoio, StatoProceduraGuidata.ProceduraGuidata);
            return;
        }
        // The page is not closed here: the write goes out with the closing code in place of the
        // ordinary one.
        mando(Valori::Correnti, codiceserbatoio::Chiusura);
    } else if (r == EsitoNo) {
        // Nothing written: the ECU still holds what was read.
        if (collegato() && scritturaEseguita_)
            mando(Valori::Letti, codiceserbatoio::Chiusura);
        else
            ChiudoPagina(Pagina::Serbatoio, false);
    } else {
        StatoProceduraGuidata.PassoCorrente = passoIniziale_;
    }
}

void Serbatoio::keyPressEvent(QKeyEvent* e)
{
    // Escape works like the Exit button and needs it visible and enabled, so in the guided
    // procedure, where resizeEvent hides it, the key goes to the base class. With Shift, Ctrl or
    // Alt held it does too.
    if (!(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && e->key() == Qt::Key_Escape
        && Esci->isEnabled() && Esci->isVisible()) {
        clickEsci();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Serbatoio::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int W = width(), H = height();
    sfondo_->setGeometry(0, 0, W, H);
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
    // Exit is placed first because the centring of the tank box and the position of the unit
    // buttons are taken from it. A height of 40 puts its top 48 above the lower edge.
    Esci->move(W / 2 - Esci->width() / 2, H - int(1.2 * Esci->height()));
    BoxSerbatoio->move(W / 2 - BoxSerbatoio->width() / 2, Twip(120));
    CentroInAltezza({BoxSerbatoio}, Esci->y());
    const bool guidata = StatoProceduraGuidata.ProceduraGuidata;
    Esci->setVisible(!guidata);
    Esci->setEnabled(!guidata);
    // the unit switch stands after Exit in the bottom row, clear of the edition's mark
    UniTar[0]->move(Esci->x() + Esci->width() + Esci->width() / 5, Esci->y());
    UniTar[1]->move(UniTar[0]->pos());
    QWidget::setTabOrder(Esci, UniTar[0]);
    QWidget::setTabOrder(UniTar[0], UniTar[1]);
}

// Qt takes the focus from a widget that is disabled, and here losing the focus can start a write,
// hence the helper in place of a plain setEnabled.
void Serbatoio::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

} // namespace gasecu
