// The transients page's live values, charts and changeover switch, and the
// open-loop step buttons.
#include "pages/transients/open_loop_chart.h"
#include "pages/transients/transients_live.h"
#include "pages/transients/transients_page.h"
#include "pages/transients/transients_params.h"

#include "ident/configuration.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "live/channel_table.h"
#include "live/indicators.h"
#include "live/live_blocks.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "params/builders.h"
#include "params/changeover_switch.h"
#include "params/codec.h"
#include "params/records.h"
#include "shell/chart_look.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/ui.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace gasecu {

namespace {

const QString Sezione = QStringLiteral("TranRil");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }

ImmagineParametriT& im() { return ImmagineParametri; }

const QColor BluScuro(0, 0, 128);

// The live channels that go into slots of their own, and the text shown.
QString vivo(int canale) { return ValoreCanale(canale).value_or(QString()).trimmed(); }
// The number is read back from the formatted text of the sample, so it has that text's digits and
// not the full decoded value.
double numeroVivo(int canale) { return ConvertoTestoInNumero(vivo(canale)); }
QString testoAriaOBD()
{
    // Entry 11 is the OBD channel of the intake air. A negative slot means it is not among the
    // requested ones, and the text is then empty.
    const int s = MappaPosizioniOBD[11];
    return s >= 0 ? Campione[0].ValoreOBD[std::size_t(s)].trimmed() : QString();
}

void coloro(QWidget* w, std::uint32_t sfondo, std::uint32_t primoPiano = colore::Nero)
{
    // A label paints its palette background only with autoFillBackground on, so the two are set
    // together.
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ColoreQt(sfondo));
    p.setColor(QPalette::WindowText, ColoreQt(primoPiano));
    w->setAutoFillBackground(true);
    w->setPalette(p);
}

QString didascalia(int canale) { return TitoloConUnita(NomeCanale(canale), UnitaCanale(canale)); }

// A chart against the live time: styled from its channels, X in seconds.
void graficoTempo(QCustomPlot* g, std::initializer_list<int> canali)
{
    g->setBackground(Qt::white);
    g->axisRect()->setBackground(Qt::white);
    g->xAxis->setRange(0, 60);
    g->xAxis->setLabel(didascalia(can::CAMPIONI));
    // The order of the channels becomes the order of the graphs. bloccoVivo counts on it when it
    // adds points: graph 0 is TONINJB and graph 1 is TONINJG.
    std::vector<TracciaGrafico> tracce;
    for (int id : canali) {
        const Canale& c = TabellaCanali[std::size_t(id)];
        tracce.push_back({NomeCanale(id), UnitaCanale(id), ColoreQt(std::uint32_t(c.Colore)), c.SpessoreTraccia,
                          c.Minimo, c.Massimo, id == can::Lambda1 || id == can::Lambda2});
    }
    ImpostoTracceGrafico(g, tracce);
    // tall enough for the lambda title along its axis
    g->setMinimumHeight(Twip(2400));
    g->setMinimumWidth(Twip(3600));
}

} // namespace

// Builds the live part around controls that must already exist: the five tabs with their layouts,
// the open-loop grid and its chart. It must run before the first live block, since bloccoVivo
// writes to several of these widgets without a null test.
void TranRil::costruiscoVivi(QWidget* const* schede, QBoxLayout* principale)
{
    auto etichetta = [this](QWidget* genitore, const QString& nome) {
        QLabel* l = CreoEtichetta(genitore, nome);
        l->setFrameShape(QFrame::Box);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(Twip(900));
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        coloro(l, colore::Bianco);
        return l;
    };
    auto dicitura = [](QWidget* genitore, const QString& t) {
        QLabel* l = CreoEtichetta(genitore, QString());
        l->setText(t);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, BluScuro);
        l->setPalette(p);
        return l;
    };
    for (int i = 0; i < 22; ++i)
        DatoA5[i] = nullptr;
    // One row of readouts per tab, under the tab's own controls.
    struct Lettura {
        int indice; // DatoA5 member, -1 for the named labels below
        QString didascalia;
        QLabel** dove = nullptr;
        const char* nome = nullptr;
    };
    const QString stato0 = testo(QStringLiteral("LABSTATO.0")), stato1 = testo(QStringLiteral("LABSTATO.1"));
    const QString aria = testo(QStringLiteral("LABVIVO.TARIA")), baro = testo(QStringLiteral("LABVIVO.PBARO"));
    // One list per tab, in display order. The numbers are DatoA5 indexes and must agree with those
    // bloccoVivo fills; each of 0 to 21 appears once. Entries with -1 carry the address of the
    // member that receives the label.
    const std::vector<Lettura> righe[5] = {
        {{0, stato0}, {1, stato1}, {3, didascalia(can::GIRI)}, {2, didascalia(can::CORREZPERC)}},
        {{-1, didascalia(can::TEMPERATURAH2O), &TempH2O[0], "TempH2O_0"},
         {-1, didascalia(can::CORREZPERC), &DatoSmagr, "DatoSmagr"}},
        {{-1, didascalia(can::TEMPERATURAH2O), &TempH2O[1], "TempH2O_1"},
         {6, didascalia(15)},
         {7, didascalia(can::CORREZPERC)}},
        {{8, didascalia(can::CORREZPERC)}, {4, aria}, {5, baro}, {9, didascalia(can::GIRI)},
         {10, didascalia(can::MAP)}, {11, didascalia(can::DELTAP)}, {12, didascalia(can::DCINJG)}},
        {{13, didascalia(can::GIRI)}, {14, didascalia(can::MAP)}, {15, didascalia(30)}, {16, didascalia(can::CORREZPERC)},
         {17, didascalia(can::DELTAP)}, {18, didascalia(can::DCINJG)}, {19, didascalia(can::TEMPERATURAH2O)},
         {20, aria}, {21, baro}},
    };
    const bool rvm = FlagEdizione.RVM;
    for (int s = 0; s < 5; ++s) {
        auto* g = new QGridLayout;
        int n = 0;
        for (const Lettura& l : righe[s]) {
            QLabel* valore = etichetta(schede[s], l.indice >= 0 ? QStringLiteral("DatoA5_%1").arg(l.indice)
                                                               : QString::fromLatin1(l.nome));
            if (l.indice >= 0)
                DatoA5[l.indice] = valore;
            else
                *l.dove = valore;
            QLabel* d = dicitura(schede[s], l.didascalia);
            // Engine speed, MAP, P1 - MAP and the gas duty cycle of the open-loop tab: RVM only.
            const bool nascosto = s == 3 && l.indice >= 9 && l.indice <= 12 && !rvm;
            // A hidden readout is still created and placed, so bloccoVivo can write to it in any
            // edition.
            d->setVisible(!nascosto);
            valore->setVisible(!nascosto);
            const int colonne = 4;
            // Caption and value take two neighbouring columns, four pairs to a row: the sixth
            // readout, n = 5, lands in row 1, columns 2 and 3.
            g->addWidget(d, n / colonne, 2 * (n % colonne));
            g->addWidget(valore, n / colonne, 2 * (n % colonne) + 1);
            ++n;
        }
        // Column 8 lies just past the last value column, 7, and takes the spare width so that the
        // readouts stay together on the left.
        g->setColumnStretch(8, 1);
        g->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        if (s == 4) {
            CmdVariatore = etichetta(schede[s], QStringLiteral("CmdVariatore"));
            CmdVariatore->setMinimumWidth(Twip(300));
            // The nine readouts of this tab fill rows 0 to 2, and 9 / 4 + 1 gives row 3, the first
            // free one.
            g->addWidget(dicitura(schede[s], testo(QStringLiteral("LABVIVO.VARIATORE"))), n / 4 + 1, 0);
            g->addWidget(CmdVariatore, n / 4 + 1, 1);
        }
        // The tabs may use different kinds of layout, and each kind has its own way to append the
        // readouts below what is there.
        QLayout* l = schede[s]->layout();
        if (auto* griglia = qobject_cast<QGridLayout*>(l))
            griglia->addLayout(g, griglia->rowCount(), 0, 1, std::max(1, griglia->columnCount()));
        else if (auto* forma = qobject_cast<QFormLayout*>(l))
            forma->addRow(g);
        else if (auto* scatola = qobject_cast<QBoxLayout*>(l))
            scatola->addLayout(g);
    }
    // The strategy states are texts, not numbers.
    for (int i : {0, 1})
        DatoA5[i]->setAlignment(Qt::AlignCenter);

    // Above the tabs: the injection times and the injectors.
    auto* sopra = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        sopra->addWidget(dicitura(this, didascalia(i == 0 ? can::TONINJB : can::TONINJG)));
        DatoM[i] = etichetta(this, QStringLiteral("DatoM_%1").arg(i));
        sopra->addWidget(DatoM[i]);
        sopra->addSpacing(Twip(600));
    }
    sopra->addStretch();
    sopra->addWidget(dicitura(this, testo(QStringLiteral("LABVIVO.CILINDRI"))));
    // All eight markers are made here and hidden. The live block shows as many as the engine
    // reports cylinders.
    for (int i = 0; i < 8; ++i) {
        auto* colonna = new QVBoxLayout;
        Cilindro[i] = CreoEtichetta(this, QStringLiteral("Cilindro_%1").arg(i));
        Cilindro[i]->setFixedSize(Twip(240), Twip(240));
        Cilindro[i]->setFrameShape(QFrame::Box);
        LabCil[i] = CreoEtichetta(this, QStringLiteral("LabCil_%1").arg(i));
        LabCil[i]->setText(QString::number(i + 1));
        LabCil[i]->setAlignment(Qt::AlignCenter);
        colonna->addWidget(Cilindro[i], 0, Qt::AlignHCenter);
        colonna->addWidget(LabCil[i]);
        sopra->addLayout(colonna);
        Cilindro[i]->hide();
        LabCil[i]->hide();
    }
    // Put in at position 0, so it stands above what the main layout already holds.
    principale->insertLayout(0, sopra);

    // The open-loop arrow rides under the grid, outside its layout.
    FrecciaOL = CreoEtichetta(ParamOL->parentWidget(), QStringLiteral("FrecciaOL"));
    FrecciaOL->setText(QString(QChar(0x25B2)));
    // No layout will size the arrow, so it takes the size of its text here. Its height is also the
    // gap left under the grid further down.
    FrecciaOL->adjustSize();
    FrecciaOL->hide();

    GraficoLambda->vivo()->setPen(QPen(ColoreQt(std::uint32_t(TabellaCanali[can::Lambda1].Colore))));
    // The points are keyed by engine speed and not by time, so a line would join samples taken at
    // different moments.
    GraficoLambda->vivo()->setLineStyle(QCPGraph::lsNone);
    GraficoLambda->vivo()->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 3));
    GraficoLambda->yAxis->setLabel(TitoloConUnita(NomeCanale(can::Lambda1), UnitaCanale(can::Lambda1)));

    // Under the tabs: injection times, the switch, lambda 1.
    auto* sotto = new QHBoxLayout;
    GraficoTON = new QCustomPlot(this);
    GraficoTON->setObjectName(QStringLiteral("GraficoTON"));
    graficoTempo(GraficoTON, {can::TONINJB, can::TONINJG});
    GraficoTON->yAxis->setRange(-0.5, 25); // a time of 0 clear of the axis line
    MotivoSenzaTracce(GraficoTON, GraficoTON->axisRect(),
                      LeggoTestoLingua(QStringLiteral("VisualDati"), QStringLiteral("GRAFICO_VUOTO")));
    Grafico = new QCustomPlot(this);
    Grafico->setObjectName(QStringLiteral("Grafico"));
    graficoTempo(Grafico, {can::Lambda1});
    // Sets the reasons for empty scales before the first block, from the probe bit the image holds
    // now.
    mostroMotiviSonda(int(im().C9[1].Valore) & 0x10);
    Commutatore = CreoEtichetta(this, QStringLiteral("Commutatore"));
    Commutatore->setToolTip(QStringLiteral("F5"));
    Commutatore->setFixedSize(Twip(1500), Twip(1000));
    // A label has no clicked signal, so its mouse events reach the page through the filter.
    Commutatore->installEventFilter(this);
    ProporzionoImmagineComm(Commutatore);
    MostroImmagineComm(Commutatore, 0);
    sotto->addWidget(GraficoTON, 1);
    sotto->addWidget(Commutatore, 0, Qt::AlignTop);
    SegnaLambda = CreoEtichetta(Grafico, QStringLiteral("SegnaLambda"));
    // A child of the chart placed by hand, so it lies over the plot and takes no room in the row.
    SegnaLambda->move(Twip(960), Twip(960));
    sotto->addWidget(Grafico, 1);
    principale->addLayout(sotto);
    // Kept for graficiFuoriMarchio, which does nothing while this is null.
    rigaGrafici_ = sotto;
    Grafico->installEventFilter(this);

    // The step buttons of the open-loop curve.
    auto* passi = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        AddPerc[i] = new QPushButton(ParamOL->parentWidget());
        AddPerc[i]->setObjectName(QStringLiteral("AddPerc_%1").arg(i));
        // A negative number brings its own sign, so a plus is added for positive steps alone.
        AddPerc[i]->setText((PassiOL[i] > 0 ? QStringLiteral("+") : QString()) + QString::number(PassiOL[i]));
        AddPerc[i]->setMaximumWidth(Twip(700));
        passi->addWidget(AddPerc[i]);
        // Copied for the lambda: each button keeps its own step after the loop variable is gone.
        const int passo = PassiOL[i];
        connect(AddPerc[i], &QPushButton::clicked, this, [this, passo] { passoOL(passo); });
    }
    passi->addStretch();
    chkMapMinOL = new QCheckBox(ParamOL->parentWidget());
    chkMapMinOL->setObjectName(QStringLiteral("chkMapMinOL"));
    lblMapMinOL = dicitura(ParamOL->parentWidget(), testo(QStringLiteral("LABMAPVISOL.0")));
    lblMapMinOL->setObjectName(QStringLiteral("lblMapMinOL"));
    txtMapMinOl = new QLineEdit(QStringLiteral("0"), ParamOL->parentWidget());
    txtMapMinOl->setObjectName(QStringLiteral("txtMapMinOl"));
    txtMapMinOl->setMaximumWidth(Twip(800));
    txtMapMinOl->setAlignment(Qt::AlignRight);
    // The pattern also accepts an empty text, so the field can be cleared while typing. The
    // handler below then puts 0 back when editing ends.
    txtMapMinOl->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtMapMinOl));
    connect(txtMapMinOl, &QLineEdit::editingFinished, this, [this] {
        if (txtMapMinOl->text().trimmed().isEmpty())
            txtMapMinOl->setText(QStringLiteral("0"));
    });
    // Made in every edition but shown in RVM alone. The live block tests the edition again before
    // it obeys the check box.
    for (QWidget* w : std::initializer_list<QWidget*>{chkMapMinOL, lblMapMinOL, txtMapMinOl}) {
        passi->addWidget(w);
        w->setVisible(rvm);
    }
    // Room for the arrow under the grid.
    if (auto* v = qobject_cast<QBoxLayout*>(ParamOL->parentWidget()->layout())) {
        // The gap goes in first and the buttons one place further, which gives grid, gap for the
        // arrow, buttons.
        v->insertSpacing(v->indexOf(ParamOL) + 1, FrecciaOL->height());
        v->insertLayout(v->indexOf(ParamOL) + 2, passi);
    }
}

void TranRil::mostroImmagine(int indice) { MostroImmagineComm(Commutatore, indice); }

void TranRil::graficiFuoriMarchio()
{
    // Leaves quietly if the chart row has not been built yet.
    if (!rigaGrafici_)
        return;
    // the row's own right edge and the chart's height, neither of which the
    // margin moves
    const QRect riga = rigaGrafici_->geometry();
    // Asks where the mark begins within the height that the chart takes up.
    const int fine = InizioMarchio(this, Grafico->y(), Grafico->y() + Grafico->height());
    QMargins m = rigaGrafici_->contentsMargins();
    // The margin is what the row would overlap: a right edge at 810 and a mark starting at 700
    // give 110. A mark beyond the edge gives a negative number, held at 0.
    const int margine = std::max(0, riga.x() + riga.width() - fine);
    // An empty row has not been laid out yet. An unchanged margin is not set again, because
    // setting it makes the layout run once more.
    if (riga.isEmpty() || margine == m.right())
        return;
    m.setRight(margine);
    rigaGrafici_->setContentsMargins(m);
}

void TranRil::clickCommutatore()
{
    // This records the wish alone; the command leaves at the end of bloccoVivo, through
    // PassoCommutazione.
    if (Commutatore->isEnabled())
        ChiedoCommutazione();
}

void TranRil::puntoTempo(QCustomPlot* g, int traccia, double t, double y)
{
    g->graph(traccia)->addData(t, y);
}

Seguito TranRil::bloccoVivo(std::uint8_t localId, const Bytes& r)
{
    // Blocks with another identifier are not handled here and change nothing on the page.
    if (localId != idlocale::Transitori)
        return Seguito::Libero();
    auto& m = im();
    ContestoVivoTransitori c;
    // The context is built anew for each block, so a parameter or grid size changed in between
    // counts at once.
    c.parolaSonde = int(m.C9[1].Valore);
    c.parolaImpianto = ParolaImpiantoTranRil.Valore;
    c.djx = ConfigurazioneCentralina.ha(CapacitaFamiglia::CanaliInDecimi);
    c.righeMappa = TabAnticipi->rowCount();
    c.colonneMappa = TabAnticipi->columnCount();
    // Bit value 2 tells the map with rows by MAP from the one without: 2, 3 and 6 have it, while 4
    // does not.
    c.mappa16x8 = int(m.D1[4].Valore) & 2;
    // D2 holds both axes in its 24 values: the sixteen speeds at 0 to 15, then the eight pressures
    // at 16 to 23.
    for (int i = 0; i < 8; ++i)
        c.asseMAP[i] = m.D2[16 + i].Valore;
    for (int i = 0; i < 16; ++i)
        c.asseGiri[i] = m.D2[i].Valore;
    // Must come before the readouts below, since they take their texts from the sample this call
    // fills.
    const EsitoVivoTransitori e = DecodificoBloccoTransitori(r, c);

    auto mostro = [](QLabel* l, const QString& t) {
        if (l)
            l->setText(t);
    };
    for (int i : {3, 9, 13})
        mostro(DatoA5[i], vivo(can::GIRI));
    for (int i : {10, 14})
        mostro(DatoA5[i], vivo(can::MAP));
    mostro(DatoA5[6], vivo(can::DELTAQBRPMSTIMA));
    const QString correzione = vivo(can::CORREZPERC);
    for (QLabel* l : {DatoSmagr, DatoA5[7], DatoA5[16], DatoA5[8], DatoA5[2]})
        mostro(l, correzione);
    // One label fewer than above: DatoA5[16] shows the correction without the colour of its sign.
    for (QLabel* l : {DatoA5[7], DatoA5[8], DatoA5[2], DatoSmagr}) {
        const Colori k = ColoroEtichettaSegno(l->text());
        coloro(l, k.sfondo, k.testo);
    }
    mostro(DatoM[0], vivo(can::TONINJB));
    mostro(DatoM[1], vivo(can::TONINJG));
    for (QLabel* l : {TempH2O[0], TempH2O[1], DatoA5[19]})
        mostro(l, vivo(can::TEMPERATURAH2O));
    // If the advance is not requested, its label keeps the text it had, unlike the other readouts,
    // which become empty.
    if (SlotCanale(can::ANTICIPIATT) >= 0)
        mostro(DatoA5[15], vivo(can::ANTICIPIATT));
    for (int i : {5, 21})
        mostro(DatoA5[i], vivo(can::PRESSIONEBAROMETRICA));
    for (int i : {11, 17})
        mostro(DatoA5[i], vivo(can::DELTAP));
    for (int i : {12, 18})
        mostro(DatoA5[i], vivo(can::DCINJG));

    // The strategies of the return to petrol: on in these feed states.
    const int alim = int(numeroVivo(can::STATOALIM));
    const QString attiva = LeggoTestoLingua(QStringLiteral("STRATEGIA"), QStringLiteral("STATO.4"));
    const QString spenta = LeggoTestoLingua(QStringLiteral("STRATEGIA"), QStringLiteral("STATO.0"));
    // The two sets of states do not overlap, so at most one of the two labels shows the active
    // text.
    DatoA5[0]->setText(alim == 70 || alim == 71 || alim == 16 || alim == 17 ? attiva : spenta);
    DatoA5[1]->setText(alim == 18 || alim == 73 ? attiva : spenta);

    // statoAria_ remembers across blocks. A byte other than 0, 15 and 16 sets 1, and the first of
    // those three after it sets 2: the bytes 0, 3, 0 take it from its start to 1 and then to 2.
    // Without a status byte it stays as it was.
    if (e.statoAria) {
        const int s = *e.statoAria;
        if (s != 0 && s != 15 && s != 16)
            statoAria_ = 1;
        else if (statoAria_ == 1)
            statoAria_ = 2;
    }
    for (int i : {4, 20}) {
        DatoA5[i]->setText(testoAriaOBD());
        // White as long as the state is 1. Otherwise the colour depends on TempAriaOL being 1 or
        // not.
        coloro(DatoA5[i], statoAria_ == 1 ? colore::Bianco : m.TempAriaOL.Valore == 1 ? 0xFFFF00u : colore::Rosso);
    }

    const int cilindri = int(numeroVivo(36));
    // Bit i belongs to injector i + 1. With four cylinders a mask of 5 colours 1 and 3 green, and
    // 2 and 4 red.
    const auto maschera = std::int64_t(numeroVivo(37));
    for (int i = 0; i < 8; ++i) {
        const bool c = i + 1 <= cilindri;
        Cilindro[i]->setVisible(c);
        LabCil[i]->setVisible(c);
        if (c)
            coloro(Cilindro[i], (maschera >> i) & 1 ? colore::Verde : colore::Rosso);
    }
    // Values other than 0 and 1 show white. Without the byte the last colour stays.
    if (e.variatore)
        coloro(CmdVariatore, *e.variatore == 0 ? colore::Rosso : *e.variatore == 1 ? colore::Verde : colore::Bianco);

    // Without both indexes the cells painted by an earlier block stay as they are.
    if (e.cursore)
        mostroCursoreAnticipi(e.cursore->primaRiga, e.cursore->ultimaRiga, e.cursore->primaColonna,
                              e.cursore->ultimaColonna);
    AggiornoCommutatore(*this);

    const double giri = numeroVivo(can::GIRI);
    mostroFrecciaOL(giri);
    GraficoLambda->giri(giri);

    // The charts' time: one polling interval per block.
    TempoCampioni = TempoCampioni == -1 ? 0 : TempoCampioni + IntervalloCiclico() / 1000.0;
    // TempoCampioni is -1 before the first block, which therefore lands at 0. With an interval of
    // 500 ms the second lands at 0.5. Both time charts share this clock.
    const double t = TempoCampioni;
    {
        QCustomPlot* g = GraficoTON;
        // The 60-second window moves on by 20: the first sample past 60 changes it to 20 to 80, so
        // the last 40 seconds stay in view.
        if (t > g->xAxis->range().upper)
            g->xAxis->setRange(g->xAxis->range().lower + 20, g->xAxis->range().upper + 20);
        const double b = numeroVivo(can::TONINJB), gas = numeroVivo(can::TONINJG);
        const double y = std::max(b, gas);
        // The scale grows to the next whole number and is not lowered here: 27.3 raises the top
        // from 25 to 28.
        if (y > g->yAxis->range().upper)
            g->yAxis->setRangeUpper(std::floor(y) + 1);
        puntoTempo(g, 0, t, b);
        puntoTempo(g, 1, t, gas);
        // A queued replot waits for the event loop, so repeated requests are drawn once.
        g->replot(QCustomPlot::rpQueuedReplot);
    }
    const bool sonda1 = int(m.C9[1].Valore) & 0x10;
    mostroMotiviSonda(sonda1);
    if (sonda1) {
        QCustomPlot* g = Grafico;
        if (t > g->xAxis->range().upper)
            g->xAxis->setRange(g->xAxis->range().lower + 20, g->xAxis->range().upper + 20);
        puntoTempo(g, 0, t, numeroVivo(can::Lambda1));
        g->replot(QCustomPlot::rpQueuedReplot);
    }
    // Live samples on the open-loop chart: only under load, on its own tab.
    if (Cartelle->currentIndex() == schedatr::OpenLoop && m.StrategiaOL.Valore == 1
        && giri >= m.AsseGiri[0].Valore && giri <= m.AsseGiri[16].Valore) {
        // By default the engine counts as under load above three quarters of the barometric
        // pressure: with 100 a MAP of 76 passes and 75 does not. In RVM the typed limit replaces
        // this when its box is checked.
        double soglia = numeroVivo(can::PRESSIONEBAROMETRICA) * 0.75;
        if (FlagEdizione.RVM && chkMapMinOL->isChecked() && TestoNumerico(txtMapMinOl->text().trimmed()))
            soglia = ConvertoTestoInNumero(txtMapMinOl->text().trimmed());
        if (numeroVivo(can::MAP) > soglia) {
            if (sonda1)
                GraficoLambda->puntoLambda(giri, numeroVivo(can::Lambda1));
            // The quantity does not need the probe, so its point is added even when lambda has
            // none. It goes in as a percentage: 1.25 becomes 125.
            if (const QString q = vivo(can::QIST); TestoNumerico(q))
                GraficoLambda->puntoQuantita(giri, ConvertoTestoInNumero(q) * 100);
        }
    }
    // A changeover asked with F5 goes with this block.
    return PassoCommutazione(codicetr::Commutazione);
}

// What the lambda scales stand empty for: the probe not fitted, or (on the
// open-loop chart) an engine not under load.
void TranRil::mostroMotiviSonda(bool sonda1)
{
    const QString nome = NomeCanale(can::Lambda1);
    const QString assente = testo(QStringLiteral("SONDA_ASSENTE")).arg(nome);
    MotivoSenzaTracce(Grafico, Grafico->axisRect(),
                      sonda1 ? LeggoTestoLingua(QStringLiteral("VisualDati"), QStringLiteral("GRAFICO_VUOTO")) : assente);
    // With no probe both charts give the same reason. With one, the time chart gets the general
    // text for an empty chart and the open-loop chart the one about load.
    MotivoSenzaPunti(GraficoLambda->vivo(), sonda1 ? testo(QStringLiteral("SONDA_SOTTO_CARICO")).arg(nome) : assente);
}

void TranRil::mostroCursoreAnticipi(int primaRiga, int ultimaRiga, int primaColonna, int ultimaColonna)
{
    const int ix = SlotCanale(can::IX), iy = SlotCanale(can::IY);
    // Both index channels must be among the requested ones, as the previous pair is read from
    // their slots.
    if (ix < 0 || iy < 0)
        return;
    // Sample 1 holds the pair painted last, so comparing with it avoids repainting the grid at
    // each block while the cells are the same.
    const auto vecchiaRiga = IndiciDaTesto(Campione[1].ValoreCanale[std::size_t(ix)]);
    const auto vecchiaColonna = IndiciDaTesto(Campione[1].ValoreCanale[std::size_t(iy)]);
    if (vecchiaRiga && vecchiaColonna && vecchiaRiga->first == primaRiga && vecchiaRiga->second == ultimaRiga
        && vecchiaColonna->first == primaColonna && vecchiaColonna->second == ultimaColonna)
        return;
    QTableWidget* g = TabAnticipi;
    const int R = g->rowCount(), C = g->columnCount();
    // Noted before painting, to be set again afterwards.
    const int riga = g->currentRow(), colonna = g->currentColumn();
    auto pinto = [g](int r0, int r1, int c0, int c1, const QBrush& b) {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                if (QTableWidgetItem* it = g->item(r, c))
                    it->setBackground(b);
    };
    if (vecchiaRiga && vecchiaColonna && vecchiaRiga->first >= 0 && vecchiaRiga->first <= 7 && vecchiaColonna->first >= 0
        && vecchiaColonna->first <= 15)
        pinto(vecchiaRiga->first, std::min(vecchiaRiga->second, R - 1), vecchiaColonna->first,
              std::min(vecchiaColonna->second, C - 1), QBrush());
    auto dentro = [](int v, int massimo) { return v >= 0 && v <= massimo; };
    // The indexes must lie in an 8 by 16 map, and the last ones are then cut to the grid's real
    // size, which may have fewer rows.
    if (dentro(primaRiga, 7) && dentro(ultimaRiga, 7) && dentro(primaColonna, 15) && dentro(ultimaColonna, 15))
        pinto(primaRiga, std::min(ultimaRiga, R - 1), primaColonna, std::min(ultimaColonna, C - 1), QBrush(Qt::red));
    if (riga >= 0 && colonna >= 0 && !g->selectedRanges().isEmpty()) {
        const QTableWidgetSelectionRange sel = g->selectedRanges().constFirst();
        // NoUpdate moves the current cell without touching the selection. The first selected range
        // is then put back by itself.
        g->setCurrentCell(riga, colonna, QItemSelectionModel::NoUpdate);
        g->setRangeSelected(sel, true);
    }
    // Stores the pair just handled. Without this the next call would compare with an old pair and
    // leave the present cells red.
    Campione[1].ValoreCanale[std::size_t(ix)] = Campione[0].ValoreCanale[std::size_t(ix)];
    Campione[1].ValoreCanale[std::size_t(iy)] = Campione[0].ValoreCanale[std::size_t(iy)];
}

void TranRil::mostroFrecciaOL(double giri)
{
    // Hidden first, so that a speed outside the table leaves no arrow behind.
    FrecciaOL->hide();
    auto& m = im();
    double b[17], mm[16];
    for (int i = 0; i < 17; ++i)
        b[i] = m.AsseGiri[i].Valore;
    for (int i = 0; i < 16; ++i)
        mm[i] = m.PuntiMediGiri[i].Valore;
    const auto pos = ColonnaGiri(giri, b, mm);
    if (!pos)
        return;
    // The place is the grid's left edge and frame, plus the column's offset, plus the fraction of
    // its width. For a column at 120 that is 60 wide, fraction 0.5 adds 150. The viewport offset
    // follows horizontal scrolling.
    const int x = ParamOL->x() + ParamOL->frameWidth() + ParamOL->columnViewportPosition(pos->colonna)
                + int(std::lround(ParamOL->columnWidth(pos->colonna) * pos->frazione));
    FrecciaOL->move(x - FrecciaOL->width() / 2, ParamOL->geometry().bottom() + 1);
    FrecciaOL->raise();
    // Asks whether the grid is shown within its parent and not on the screen, so the arrow is also
    // prepared while another tab is in front.
    FrecciaOL->setVisible(ParamOL->isVisibleTo(ParamOL->parentWidget()));
}

void TranRil::passoOL(int passo)
{
    // Tested before anything changes, so a step that could not be sent leaves the curve as it was.
    if (!PossoInviare())
        return;
    auto& m = im();
    // The selected cells of the value row, or all sixteen.
    int c0 = 0, c1 = 15;
    const auto sel = ParamOL->selectedRanges();
    // A selection counts when the current cell is in row 1, the value row; otherwise the step
    // applies to all sixteen columns.
    if (!sel.isEmpty() && ParamOL->currentRow() == 1) {
        c0 = sel.constFirst().leftColumn();
        c1 = sel.constFirst().rightColumn();
    }
    // Setting a cell's text raises the table's change signal, so mostrando_ is on during the loop.
    // The former state is put back, not plain false, in case the flag was already on.
    const bool prima = mostrando_;
    mostrando_ = true;
    for (int c = c0; c <= c1; ++c) {
        Parametro& p = m.CurvaOL[c];
        // std::clamp needs its limits in order, while Minimo may be the larger of the two, so they
        // are sorted first. With limits 0 and 100, a value of 98 and a step of +5 give 100.
        const double v = std::clamp(p.Valore + passo, std::min(p.Minimo, p.Massimo), std::max(p.Minimo, p.Massimo));
        p.Valore = v;
        ParamOL->item(1, c)->setText(params::TestoFormato(v, p.Formato));
    }
    mostrando_ = prima;
    // The chart is reloaded after the loop, once for all the changed columns.
    GraficoLambda->caricoCurve();
    // The block goes out only if the check passes. When the write queue has been acknowledged, the
    // DB write continuation makes these values the copies.
    if (ControlloDatiOL())
        PreparoBloccoDB(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
}

} // namespace gasecu
