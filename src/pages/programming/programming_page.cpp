#include "pages/programming/programming_page.h"
#include "pages/programming/programming_recovery.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "mapfiles/map_image.h"
#include "pages/programming/page_style.h"
#include "pages/programming/programming_choice.h"
#include "params/write_queue.h"
#include "platform/files.h"
#include "platform/services.h"
#include "reprogram/download_files.h"
#include "reprogram/software_id.h"
#include "shell/focus_order.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/pages.h"
#include "shell/program.h"
#include "shell/questions.h"
#include "shell/settings.h"
#include "shell/ui.h"

#include <QApplication>
#include <QFile>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <utility>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

const QString Sezione = QStringLiteral("TaraturaA");
constexpr int RuoloIndice = Qt::UserRole;

QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString tasto(const char* chiave) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); }

// A message of section SEGNALAZIONI, in the sentence case of the page's other
// texts, with the map extension for "Fxx".
QString avviso(const char* chiave, bool maiuscolo = false)
{
    QString t = SostituiscoSegnaposto(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(chiave)),
                                      QStringLiteral("Fxx"), ConfigurazioneCentralina.EstensioneMappa);
    return maiuscolo ? t.toUpper() : t;
}


bool tipoQKA() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::SoftwareVariatore); }

fs::path cartella(const QString& nome) { return resolveNoCase(CartellaProgramma, {nome}); }

// Why the loader or software folder of the data folder holds nothing to list:
// a link to a folder that is not there, or a loop of links. Empty otherwise.
QString cartellaIrraggiungibile(const QString& nome, const char* chiave)
{
    const auto voce = findEntryNoCase(CartellaProgramma, nome);
    std::error_code ec;
    if (!voce || !fs::is_symlink(fs::symlink_status(*voce, ec)) || fs::is_directory(fs::status(*voce, ec)))
        return {};
    return LeggoTestoLingua(QStringLiteral("TaraturaA"), QString::fromLatin1(chiave));
}
QString caricatoriIrraggiungibili() { return cartellaIrraggiungibile(CartellaCaricatori, "NESSUN_CARICATORE_COLLEGAMENTO"); }
QString softwareIrraggiungibile() { return cartellaIrraggiungibile(CartellaSoftware, "NESSUN_SOFTWARE_COLLEGAMENTO"); }

} // namespace

TaraturaA::TaraturaA(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    ImpostoColoreSfondo(this);
    setWindowIcon(IconaEdizione());
    setWindowTitle(testo(QStringLiteral("CAPTION")));
    // the page fills the page area: its caption is the main window's
    if (Finestra())
        Finestra()->impostoTitolo(windowTitle());
    resize(Twip(11520), Twip(8000));
    PosizionoForm(this, 0);

    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();

    QFont grassetto = font();
    grassetto.setBold(true);
    auto bottone = [&](QWidget* g, const char* nome, const QString& t) {
        auto* b = new QPushButton(t, g);
        b->setObjectName(QString::fromLatin1(nome));
        b->setFont(grassetto);
        return b;
    };
    auto casella = [&](QWidget* g, const char* nome, const QString& t) {
        auto* c = new QCheckBox(t, g);
        c->setObjectName(QString::fromLatin1(nome));
        ColoroTesto(c, BluScuroPagine);
        return c;
    };

    BoxProg0 = new QGroupBox(testo(QStringLiteral("BOXPROG.0")), this);
    BoxProg0->setObjectName(QStringLiteral("BoxProg_0"));
    LMappe = new QTreeWidget(BoxProg0);
    LMappe->setObjectName(QStringLiteral("LMappe"));
    LMappe->setHeaderHidden(true);
    LMappe->installEventFilter(this);
    connect(LMappe, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* i) { clickNodo(i ? i->data(0, RuoloIndice).toInt() : -1); });
    // the arrow keys show the folder's maps as a click does
    connect(LMappe, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* i) {
        if (i)
            clickNodo(i->data(0, RuoloIndice).toInt());
    });

    lblMappature = CreoEtichetta(BoxProg0, QStringLiteral("lblMappature"));
    lblMappature->setText(testo(QStringLiteral("P_SOFTWARE")));
    ColoroTesto(lblMappature, BluScuroPagine);
    P_Software = casella(BoxProg0, "P_Software", testo(QStringLiteral("P_SOFTWARE")));
    P_Software->hide();
    // each box of the map column says what it holds
    const auto didascalia = [this](const char* nome, const char* chiave) {
        QLabel* l = CreoEtichetta(BoxProg0, QString::fromLatin1(nome));
        l->setText(testo(QString::fromLatin1(chiave)));
        ColoroTesto(l, BluScuroPagine);
        return l;
    };
    lblMappaScelta = didascalia("lblMappaScelta", "MAPPA_SCELTA");
    lblListaBLN = didascalia("lblListaBLN", "MAPPE_CARTELLA");
    lblSoftware = didascalia("lblSoftware", "SOFTWARE_MAPPA");
    lblElencoSw = didascalia("lblElencoSw", "SOFTWARE_COMPATIBILI");
    lblElencoSw->setWordWrap(true);
    lblElencoSw->hide();
    NomeBLN = new QLineEdit(BoxProg0);
    NomeBLN->setObjectName(QStringLiteral("NomeBLN"));
    NomeBLN->setReadOnly(true);
    NomeBLN->installEventFilter(this);
    ListaBLN = new QListWidget(BoxProg0);
    ListaBLN->setObjectName(QStringLiteral("ListaBLN"));
    ListaBLN->installEventFilter(this);
    // one click, a double click, Return or the arrow keys choose the map
    connect(ListaBLN, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) {
        if (i)
            ListaBLN->setToolTip(i->text());
        sceltaMappa();
    });
    connect(ListaBLN, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* i) {
        if (i && i->text().trimmed() != NomeBLN->text().trimmed())
            sceltaMappa();
    });
    connect(ListaBLN, &QListWidget::itemDoubleClicked, this, [this] { sceltaMappa(); });

    ProgCentralina = casella(BoxProg0, "ProgCentralina", testo(QStringLiteral("PROGCENTRALINA")));
    connect(ProgCentralina, &QCheckBox::toggled, this, [this](bool acceso) {
        // the program's own changes run this too, unless the box is disabled then
        if (!ProgCentralina->isEnabled() || !acceso)
            return;
        Segnalazione1->clear();
        if (NomeBLNSw->text().trimmed().isEmpty())
            impostoQuieto(ProgCentralina, false);
    });
    NomeBLNSw = new QLineEdit(BoxProg0);
    NomeBLNSw->setObjectName(QStringLiteral("NomeBLNSw"));
    NomeBLNSw->setReadOnly(true);
    NomeBLNSw->installEventFilter(this);
    ElencoSw = new QListWidget(BoxProg0);
    ElencoSw->setObjectName(QStringLiteral("ElencoSw"));
    ElencoSw->installEventFilter(this);
    ElencoSw->hide();
    ElencoSw->setEnabled(false);
    connect(ElencoSw, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) {
        if (i)
            ElencoSw->setToolTip(i->text().trimmed());
    });
    connect(ElencoSw, &QListWidget::itemDoubleClicked, this, [this] { sceltaSoftware(); });
    Avanzate = bottone(BoxProg0, "Avanzate", tasto("AVANZATE"));
    MisuraTastoAvanzate(Avanzate);
    connect(Avanzate, &QPushButton::clicked, this, [this] {
        Avanzate->hide();
        Avanzate->setEnabled(false);
        ElencoSw->setEnabled(true);
        ElencoSw->show();
        lblElencoSw->show();
        ElencoSw->setFocus();
    });
    for (int i = 0; i < 3; ++i) {
        Versione[std::size_t(i)] = CreoEtichetta(BoxProg0, QStringLiteral("Versione_%1").arg(i));
        ColoroTesto(Versione[std::size_t(i)], i == 1 ? QColor(255, 0, 0) : QColor(0, 0, 255));
    }
    chkSwVariatore = casella(BoxProg0, "chkSwVariatore", QString());
    cmbSWVariatore = new QComboBox(BoxProg0);
    cmbSWVariatore->setObjectName(QStringLiteral("cmbSWVariatore"));
    Programma = bottone(BoxProg0, "Programma", tasto("PROGRAMMA"));
    connect(Programma, &QPushButton::clicked, this, [this] { chiedo(ProgrammoMappa); });
    // one Return on it programs: the keys never land on it by themselves
    SegnoControlloDistruttivo(Programma);

    // in the programming box, beside the button it goes with
    AggCaricatore = bottone(BoxProg0, "AggCaricatore", testo(QStringLiteral("AGGCARICATORE")));
    connect(AggCaricatore, &QPushButton::clicked, this, [this] { aggiornoCaricatore(); });

    BoxProg1 = new QGroupBox(testo(QStringLiteral("BOXPROG.1")), this);
    BoxProg1->setObjectName(QStringLiteral("BoxProg_1"));
    SegnalazioneCar = CreoEtichetta(BoxProg1, QStringLiteral("SegnalazioneCar"));
    SegnalazioneCar->setAlignment(Qt::AlignCenter);
    SegnalazioneCar->setWordWrap(true);
    SegnalazioneCar->setFont(grassetto);
    ColoroTesto(SegnalazioneCar, Qt::black);
    ProgrammaC = bottone(BoxProg1, "ProgrammaC", tasto("PROGRAMMAC"));
    connect(ProgrammaC, &QPushButton::clicked, this, [this] { chiedo(ProgrammoCaricatore); });
    SegnoControlloDistruttivo(ProgrammaC);
    AnnullaCar = bottone(BoxProg1, "AnnullaCar", tasto("ESCI"));
    connect(AnnullaCar, &QPushButton::clicked, this, [this] { annulloCaricatore(); });
    CosaProgrammo = new QListWidget(BoxProg1);
    CosaProgrammo->setObjectName(QStringLiteral("CosaProgrammo"));
    CosaProgrammo->hide();
    // the loader box covers the programming box while it is open
    ImpostoColoreSfondo(BoxProg1);
    BoxProg1->setAutoFillBackground(true);
    BoxProg1->hide();
    BoxProg1->setEnabled(false);

    Segnalazione1 = CreoEtichetta(this, QStringLiteral("Segnalazione1"));
    Segnalazione1->setAlignment(Qt::AlignCenter);
    Segnalazione1->setWordWrap(true);
    Segnalazione1->setFont(grassetto);
    ColoroTesto(Segnalazione1, Qt::black);
    BarraPercentuale = new QProgressBar(this);
    BarraPercentuale->setObjectName(QStringLiteral("BarraPercentuale"));
    BarraPercentuale->setRange(0, 100);
    BarraPercentuale->hide();
    Esci = bottone(this, "Esci", tasto("ESCI"));
    connect(Esci, &QPushButton::clicked, this, [this] { chiedo(EsciPagina); });

    // the variator software is a QKA's only
    cmbSWVariatore->setEnabled(false);
    chkSwVariatore->setEnabled(false);
    cmbSWVariatore->setVisible(tipoQKA());
    chkSwVariatore->setVisible(tipoQKA());
    chkSwVariatore->setChecked(true);

    CodicePagina = CodicePaginaTaraturaA;
    const QString mappe = NomiFileEdizione.CartellaMappe;
    for (const QStringList& c : {QStringList{CartellaSoftware}, QStringList{CartellaCaricatori}, QStringList{mappe, "CNG"},
                                 QStringList{CartellaMappeUtente, "CNG"}, QStringList{CartellaMappeUtente, "LPG"},
                                 QStringList{mappe, "LPG"}})
        CreoCartella(resolveNoCase(CartellaProgramma, c));

    const auto& id = IdentificazioneCentralina;
    identificazione_ = {id.CodiceCentralina, id.NumeroSerie, id.SuffissoSerie};

    caricoAlbero();
    if (albero_.IndiceTrovato >= 0) {
        LMappe->setCurrentItem(elementi_[std::size_t(albero_.IndiceTrovato)]);
        clickNodo(albero_.IndiceTrovato);
    } else {
        elencoMappe(CartellaProgramma);
    }
    // said at once, rather than lists that stay empty
    if (const QString perche = softwareIrraggiungibile(); !perche.isEmpty())
        Segnalazione1->setText(perche);
    else if (const QString perche = caricatoriIrraggiungibili(); !perche.isEmpty())
        Segnalazione1->setText(perche);

    CicloStatoCentralina();
    FineLista(Lista::Lettura);
    SvuotoLista();

    Programmazione.aggiungo(this);
    if (servizi().loop) {
        timer_ = servizi().loop->createTimer();
        timer_->setInterval(150);
        timer_->setHandler([this] { cosaFaccio(); });
        timer_->setEnabled(true);
    }
    dispongo();
}

TaraturaA::~TaraturaA()
{
    Programmazione.rimuovo(this);
    NotaConnessione(QString());
}

void TaraturaA::apertaDalMenu()
{
    if (LMappe->isEnabled())
        LMappe->setFocus();
}

void TaraturaA::alloScaricamento()
{
    if (timer_)
        timer_->setEnabled(false);
    Programmazione.rimuovo(this);
}

// ---- tree and lists ------------------------------------------------------------------

void TaraturaA::caricoAlbero()
{
    RichiestaAlbero r = AlberoProgrammazione(ConfigurazioneCentralina.LockHard);
    r.CartellaDaTrovare = UltimiPercorsi.SalvaOnline;
    // a slow folder walk does not eat the reply's time-out
    albero_ = InAttesaEsterna([&] { return CreoElencoFile(r, ElencoLoghiMarchi()); });
    mostroAlbero();
    percorsoMappe_.clear();
    cartellaRadice_.clear();
    azione_ = Nessuna;
}

void TaraturaA::mostroAlbero()
{
    const QSignalBlocker blocco(LMappe);
    LMappe->clear();
    elementi_.assign(albero_.Nodi.size(), nullptr);
    for (std::size_t i = 0; i < albero_.Nodi.size(); ++i) {
        const NodoAlbero& n = albero_.Nodi[i];
        QTreeWidgetItem* genitore =
            n.Genitore >= 0 && std::size_t(n.Genitore) < i ? elementi_[std::size_t(n.Genitore)] : nullptr;
        auto* e = genitore ? new QTreeWidgetItem(genitore) : new QTreeWidgetItem(LMappe);
        e->setText(0, TestoNodoMostrato(n));
        e->setData(0, RuoloIndice, int(i));
        if (!n.Logo.empty())
            e->setIcon(0, QIcon(CaricoImmagine(n.Logo, QSize(24, 24))));
        elementi_[i] = e;
    }
    for (QTreeWidgetItem* e : elementi_)
        if (e && !e->parent())
            e->setExpanded(true);
}

void TaraturaA::elencoMappe(const fs::path& c)
{
    cartellaLista_ = c;
    // refilling the list chooses no map: only the fitter's click or keys do
    const QSignalBlocker blocco(ListaBLN);
    ListaBLN->clear();
    ListaBLN->addItems(ElencoFile(c, QLatin1Char('*') + ConfigurazioneCentralina.EstensioneMappa));
    // and no row is current: Tab into the list would make the first map current, so
    // chosen (the view's own call, which also tells it a current row was set on purpose)
    ListaBLN->setCurrentIndex(QModelIndex());
}

void TaraturaA::impostoQuieto(QCheckBox* c, bool valore)
{
    c->setEnabled(false);
    c->setChecked(valore);
    c->setEnabled(true);
}

void TaraturaA::clickNodo(int indice)
{
    StatoScaricamento.NomeFileScarico.clear();
    StatoScaricamento.NomeFileScaricoSecondo.clear();
    NomeBLN->clear();
    NomeBLNSw->clear();
    impostoQuieto(P_Software, false);
    if (indice < 0 || std::size_t(indice) >= albero_.Nodi.size())
        return;
    const NodoAlbero& n = albero_.Nodi[std::size_t(indice)];
    percorsoMappe_.clear();
    cartellaRadice_.clear();
    if (n.Genitore < 0) {
        elencoMappe(CartellaProgramma);
    } else {
        cartellaRadice_ = n.Componenti.front().trimmed().toUpper();
        if (n.Figli.empty()) {
            percorsoMappe_ = n.percorsoCompleto();
            elencoMappe(n.Percorso);
        } else {
            elencoMappe(CartellaProgramma);
        }
    }
    cmbSWVariatore->clear();
}

fs::path TaraturaA::fileMappa() const
{
    return FileInCartella(cartellaLista_, NomeBLN->text()).value_or(fs::path());
}

void TaraturaA::mostroVersione(const QString& fileSoftware)
{
    QString id;
    if (const auto f = FileInCartella(CartellaFileSoftware(), fileSoftware); f && !SoftwareGuasto(*f))
        id = LeggoNomeSWDaIntestazione(*f);
    const PartiVersione v = DividoVersione(id);
    Versione[0]->setText(v.famiglia);
    Versione[1]->setText(v.versione);
    Versione[2]->setText(v.suffisso);
    dispongoVersione();
}

// The three parts in a row from the software name's left edge, beside the list's button.
void TaraturaA::dispongoVersione()
{
    int x = NomeBLNSw->x();
    for (QLabel* l : Versione) {
        l->adjustSize();
        l->move(x, Avanzate->y() + (Avanzate->height() - l->height()) / 2);
        x += l->width();
    }
}

void TaraturaA::sceltaMappa()
{
    QListWidgetItem* voce = ListaBLN->currentItem();
    const QString nome = voce ? voce->text().trimmed() : QString();
    if (nome.isEmpty() || percorsoMappe_.trimmed().isEmpty())
        return;
    NomeBLN->setText(nome);
    NomeBLN->setToolTip(nome);
    impostoQuieto(P_Software, true);
    const fs::path mappa = FileInCartella(cartellaLista_, nome).value_or(fs::path());
    const QStringList elenco = mappa.empty() ? QStringList()
                                             : SoftwareCompatibili(mappa, IdentificazioneCentralina.CodiceCentralina,
                                                                   ConfigurazioneCentralina.EstensioneCopia);
    ElencoSw->clear();
    ElencoSw->addItems(elenco);
    const QString proposto = elenco.isEmpty() ? QString() : elenco.front();
    NomeBLNSw->setText(proposto);
    NomeBLNSw->setToolTip(proposto);
    mostroVersione(proposto);
    if (proposto.isEmpty())
        ProgCentralina->setChecked(false);
    // the software proposed is damaged: said now, not only once Program is pressed
    Segnalazione1->clear();
    if (const auto f = FileInCartella(CartellaFileSoftware(), proposto); f && !proposto.isEmpty())
        if (const auto guasto = SoftwareGuasto(*f))
            Segnalazione1->setText(TestoRifiutoScarico(*f, *guasto));
    if (elenco.isEmpty())
        Segnalazione1->setText(softwareIrraggiungibile());
    caricoListaSwVariatore();
}

void TaraturaA::sceltaSoftware()
{
    QListWidgetItem* voce = ElencoSw->currentItem();
    if (!voce)
        return;
    NomeBLNSw->setText(voce->text());
    NomeBLNSw->setToolTip(voce->text().trimmed());
    ProgCentralina->setChecked(true);
    Segnalazione1->clear();
    mostroVersione(voce->text());
    chiudoElencoSw();
    Avanzate->setFocus();
}

void TaraturaA::chiudoElencoSw()
{
    ElencoSw->hide();
    ElencoSw->setEnabled(false);
    lblElencoSw->hide();
    Avanzate->show();
    Avanzate->setEnabled(true);
}

bool TaraturaA::controlloSwVariatore() const { return tipoQKA() && chkSwVariatore->isChecked(); }

void TaraturaA::caricoListaSwVariatore()
{
    const fs::path mappa = fileMappa();
    const QString id = mappa.empty() ? QString() : LeggoSecondoNomeSWDaS19(QString::fromStdString(mappa.string()));
    QStringList elenco;
    if (!CaricoElencoSoftwareQKA(elenco, FileElencoProdotti(), CartellaFileSoftware(),
                                 ConfigurazioneCentralina.TipoCentralina, id, true))
        return;
    cmbSWVariatore->clear();
    cmbSWVariatore->addItems(elenco);
    cmbSWVariatore->setEnabled(true);
    chkSwVariatore->setEnabled(true);
    if (cmbSWVariatore->count() > 0)
        cmbSWVariatore->setCurrentIndex(0);
}

// ---- actions -----------------------------------------------------------------------------

void TaraturaA::chiedo(int azione)
{
    if (azione_ == Nessuna)
        azione_ = azione;
}

void TaraturaA::segnalo(const QString& t, bool beep)
{
    if (beep)
        QApplication::beep();
    Segnalazione1->setText(t);
}

void TaraturaA::barraSpenta()
{
    BarraPercentuale->setValue(0);
    BarraPercentuale->setEnabled(false);
    BarraPercentuale->hide();
}

void TaraturaA::cosaFaccio()
{
    // the restart's wait given up with no time-out to tell (the port does not open)
    if (trattenuta_ && !inRiavvio())
        abilito(true);
    if (!PossoInviare() || !isEnabled())
        return;
    if (IdentificazioneCentralina.CodiceCentralina.trimmed().isEmpty() && azione_ != EsciPagina) {
        // asked while no ECU is identified (the link has just dropped): not kept, but told
        if (azione_ != Nessuna)
            segnalo(avviso("PROGRAMMA_SENZA_COLLEGAMENTO", false));
        azione_ = Nessuna;
        return;
    }
    switch (azione_) {
    case ProgrammoMappa:
        programmoMappa();
        break;
    case ProgrammoCaricatore:
        programmoCaricatore();
        break;
    case EsciPagina:
        esco();
        break;
    default:
        break;
    }
}

void TaraturaA::esco()
{
    azione_ = Nessuna;
    NotaConnessione(QString());
    ChiudoPagina(Pagina::TaraturaA, false);
}

void TaraturaA::programmoMappa()
{
    azione_ = Nessuna;
    resetDopoRifiuto_ = false;
    rifiutoCancellazione_ = false;
    NotaConnessione(QString());
    CursoreAttesa(true);
    Segnalazione1->clear();
    struct Cursore {
        ~Cursore() { CursoreAttesa(false); }
    } cursore;
    if (!CollegamentoAttivo())
        return segnalo(avviso("PROGRAMMA_SENZA_COLLEGAMENTO", false));
    const bool variatore = controlloSwVariatore();
    const QString nomeVariatore = cmbSWVariatore->currentText().trimmed();
    auto& s = StatoScaricamento;

    if (!P_Software->isChecked() || (variatore && nomeVariatore.isEmpty()))
        return segnalo(avviso("SEGNALAZIONE_24"));
    s.NomeFileScarico.clear();
    s.NomeFileScaricoSecondo.clear();
    if (NomeBLN->text().trimmed().isEmpty()) {
        segnalo(avviso("SEGNALAZIONE_16"));
        ListaBLN->setFocus();
        return;
    }
    if (percorsoMappe_.trimmed().isEmpty()) {
        segnalo(avviso("SEGNALAZIONE_16"));
        LMappe->setFocus();
        return;
    }

    // the map and the variator file present, the map from where it belongs
    const fs::path software = CartellaFileSoftware();
    const fs::path mappa = fileMappa();
    const auto fileVariatore = variatore ? FileInCartella(software, nomeVariatore) : std::optional<fs::path>();
    const bool inMappe = NellaCartellaMappe(percorsoMappe_);
    const QString indirizzi = mappa.empty() ? QString() : LeggoIndirizziS19(mappa);
    if (!mappa.empty() && indirizzi.isEmpty()) {
        // an empty map is said to be empty, not to be out of place
        const EsitoFileScarico vuota = PreparoFileScarico(mappa, RegoleMappa());
        if (vuota.errore == ErroreFileScarico::FileVuoto || vuota.errore == ErroreFileScarico::Vuoto) {
            segnalo(TestoRifiutoScarico(mappa, vuota));
            ListaBLN->setFocus();
            return;
        }
    }
    if (mappa.empty() || (variatore && !fileVariatore) || !OrigineMappaValida(indirizzi, inMappe)) {
        // A map there whose origin cannot be read because it is no map file
        // is damaged, not misplaced.
        if (!mappa.empty() && (!variatore || fileVariatore) && !MappaS19Leggibile(mappa))
            segnalo(avviso("MAPPA_DANNEGGIATA").arg(QFile::decodeName(QByteArray::fromStdString(mappa.native()))));
        else
            segnalo(avviso("SEGNALAZIONE_52"));
        ListaBLN->setFocus();
        return;
    }
    const QString idVariatore = fileVariatore ? LeggoNomeSWDaIntestazione(*fileVariatore) : QString();
    const QString idMappa = LeggoNomeSWDaS19(mappa);
    const QString idVariatoreMappa = LeggoSecondoNomeSWDaS19(QString::fromStdString(mappa.string()));
    if (variatore && !ConfrontoVersioneSoftware(idVariatoreMappa, idVariatore))
        return segnalo(avviso("SEGNALAZIONE_53"));

    QString idSoftware;
    fs::path secondo;
    if (ProgCentralina->isChecked()) {
        auto avanzate = [this] {
            Avanzate->setEnabled(true);
            Avanzate->setFocus();
        };
        if (NomeBLNSw->text().trimmed().isEmpty()) {
            segnalo(avviso("SEGNALAZIONE_49"));
            return avanzate();
        }
        const auto file = FileInCartella(software, NomeBLNSw->text());
        if (!file) {
            segnalo(avviso("SEGNALAZIONE_17"));
            return avanzate();
        }
        // a damaged file is refused by its name, before its id is compared
        if (const auto guasto = SoftwareGuasto(*file)) {
            segnalo(TestoRifiutoScarico(*file, *guasto));
            return avanzate();
        }
        idSoftware = VerificoCompatibilitaSW(LeggoNomeSWDaIntestazione(*file),
                                             CodiceProdotto(IdentificazioneCentralina.CodiceCentralina));
        if (idSoftware.trimmed().isEmpty()) {
            segnalo(avviso("SEGNALAZIONE_53"));
            return avanzate();
        }
        secondo = *file;
    } else {
        idSoftware = IdentificazioneCentralina.CodiceSoftware.trimmed();
    }
    if (!idMappa.trimmed().isEmpty() && !ConfrontoNomeSoftware(idMappa, idSoftware)) {
        segnalo(avviso("SEGNALAZIONE_58"), false);
        ListaBLN->setFocus();
        return;
    }

    // the map whole before it is turned into the download file: the conversion
    // passes over lines it does not send
    const EsitoFileScarico controllo = PreparoFileScarico(mappa, RegoleMappa());
    if (!controllo.file) {
        segnalo(TestoRifiutoScarico(mappa, controllo));
        ListaBLN->setFocus();
        return;
    }
    const fs::path ulp = PercorsoFileScaricoMappa();
    if (!ConvertoS19InAppoggio(mappa, secondo.empty() ? QString() : QString::fromStdString(secondo.string()), ulp,
                               idSoftware, variatore, fileVariatore.value_or(fs::path()))) {
        segnalo(avviso("SEGNALAZIONE_18"));
        ListaBLN->setFocus();
        return;
    }

    // a user map is remembered, the maps folder's own is not
    UltimiPercorsi.SalvaOnline = inMappe ? QString() : percorsoMappe_;
    UltimiPercorsi.SalvaFileOnline = inMappe ? QString() : NomeBLN->text().trimmed().left(std::max<qsizetype>(0, NomeBLN->text().trimmed().size() - 4));
    ScrivoImpostazioni(FileImpostazioni(),
                       {{QStringLiteral("ULTIMI_PERCORSI"), QStringLiteral("SALVAONLINE"), UltimiPercorsi.SalvaOnline.trimmed()},
                        {QStringLiteral("ULTIMI_PERCORSI"), QStringLiteral("SALVAFILEONLINE"),
                         UltimiPercorsi.SalvaFileOnline.trimmed()}});
    const AvvioProcesso a = Programmazione.avvio({TipoProcesso::Mappa, ulp, secondo});
    if (!a.avviato)
        return segnalo(a.messaggio);
    Segnalazione1->setText(avviso("SEGNALAZIONE_82", false));
    InizioProcessoPagina(this);
}

// ---- loader ------------------------------------------------------------------------------

void TaraturaA::aggiornoCaricatore()
{
    if (!CollegamentoAttivo())
        return segnalo(avviso("PROGRAMMA_SENZA_COLLEGAMENTO", false));
    SegnalazioneCar->clear();
    Segnalazione1->clear();
    paroleCaricatore_ = false;
    CosaProgrammo->clear();
    const fs::path c = cartella(CartellaCaricatori);
    auto nessuno = [this] {
        QApplication::beep();
        const QString perche = caricatoriIrraggiungibili();
        Segnalazione1->setText(perche.isEmpty() ? testo(QStringLiteral("SEGNALAZIONECAR.3")) : perche);
        ProgrammaC->setEnabled(false);
    };
    const auto kernel = CercoKernel(c, ConfigurazioneCentralina.TipoCentralina);
    // a newer kernel that cannot be read is told, not passed over for an older one
    if (const auto guasto = CercoKernelGuasto(c, ConfigurazioneCentralina.TipoCentralina, kernel)) {
        ProgrammaC->setEnabled(false);
        return segnalo(TestoRifiutoScarico(guasto->file, guasto->esito));
    }
    if (!kernel)
        return nessuno();
    CosaProgrammo->addItem(kernel->nome);
    SegnalazioneCar->setText(TestoConfrontoCaricatore(
        VersioneCaricatoreCentralina(IdentificazioneCentralina.CodiceCaricatore), kernel->versione));
    if (!FileInCartella(c, kernel->nome + QStringLiteral(".S19")))
        return nessuno();
    BoxProg0->setEnabled(false);
    AggCaricatore->setEnabled(false);
    Esci->setEnabled(false);
    BoxProg1->setEnabled(true);
    BoxProg1->show();
    ProgrammaC->setEnabled(true);
    ProgrammaC->show();
    BoxProg1->raise();
    // the keys go into the open box, on its way out
    AnnullaCar->setFocus();
}

void TaraturaA::annulloCaricatore()
{
    BoxProg0->setEnabled(true);
    Esci->setEnabled(true);
    AggCaricatore->setEnabled(true);
    // how an update ended under the panel stays said on the page
    if (!std::exchange(paroleCaricatore_, false))
        Segnalazione1->clear();
    BoxProg1->setEnabled(false);
    BoxProg1->hide();
    AggCaricatore->setFocus();
}

void TaraturaA::programmoCaricatore()
{
    azione_ = Nessuna;
    resetDopoRifiuto_ = false;
    rifiutoCancellazione_ = false;
    NotaConnessione(QString());
    Segnalazione1->clear();
    if (!CollegamentoAttivo())
        return segnalo(avviso("PROGRAMMA_SENZA_COLLEGAMENTO", false));
    StatoScaricamento.NomeFileScarico.clear();
    StatoScaricamento.NomeFileScaricoSecondo.clear();
    if (CosaProgrammo->count() == 0)
        return segnalo(avviso("SEGNALAZIONE_40"));
    CosaProgrammo->setCurrentRow(0);
    const auto file = FileInCartella(cartella(CartellaCaricatori), CosaProgrammo->item(0)->text() + QStringLiteral(".S19"));
    if (!file)
        return segnalo(avviso("SEGNALAZIONE_41"));
    // The ECU's loader is written over: asked first, Return keeps it.
    if (!ConfermoDistruzione(TestoConNome(testo(QStringLiteral("AGGIORNO_CARICATORE")),
                                          QString::fromStdString(file->filename().string()))))
        return;
    if (!CollegamentoAttivo())
        return segnalo(avviso("PROGRAMMA_SENZA_COLLEGAMENTO", false));
    MappeLette = false; // the maps read from the ECU no longer count
    const AvvioProcesso a = Programmazione.avvio({TipoProcesso::Caricatore, {}, *file});
    if (!a.avviato)
        return segnalo(a.messaggio);
    paroleCaricatore_ = true;
    InizioProcessoPagina(this);
}

// ---- what the process and the link report ----------------------------------------------

void TaraturaA::testoStato(TipoProcesso tipo, const QString& t)
{
    if (tipo != TipoProcesso::Mappa && tipo != TipoProcesso::Caricatore)
        return;
    Segnalazione1->setText(t);
}

void TaraturaA::cancellazioneNonEseguita(TipoProcesso tipo, const Bytes&)
{
    if (tipo != TipoProcesso::Mappa && tipo != TipoProcesso::Caricatore)
        return;
    // told at once, as the erase page tells it; the step's time-out still ends
    // the programming, and the page stays greyed until then
    Segnalazione1->setText(avviso("CANCELLAZIONE_RIFIUTATA_ATTESA", false));
    Programmazione.dicoCancellazioneNonEseguita();
}

void TaraturaA::avanzamento(TipoProcesso tipo, int percento, bool visibile)
{
    if (tipo != TipoProcesso::Mappa && tipo != TipoProcesso::Caricatore)
        return;
    BarraPercentuale->setValue(std::clamp(percento, 0, 100));
    BarraPercentuale->setEnabled(visibile);
    BarraPercentuale->setVisible(visibile);
}

void TaraturaA::fine(TipoProcesso tipo, EsitoProcesso esito)
{
    if (tipo != TipoProcesso::Mappa && tipo != TipoProcesso::Caricatore)
        return;
    barraSpenta();
    // a refusal the ECU is reset after: the page is greyed until it is back
    if (!resetDopoRifiuto_)
        FineProcessoPagina(this);
    abilito(true);
    if (tipo == TipoProcesso::Caricatore && esito == EsitoProcesso::Completato) {
        caricatoreScritto();
    } else if (tipo == TipoProcesso::Mappa && esito == EsitoProcesso::Completato) {
        BoxProg0->setEnabled(true);
        // the map is in: a second Return leaves, it never programs again
        Esci->setFocus(Qt::OtherFocusReason);
    }
}

void TaraturaA::caricatoreScritto()
{
    SegnalazioneCar->setText(Segnalazione1->text());
    ProgrammaC->setEnabled(false);
    ProgrammaC->hide();
    AnnullaCar->setFocus();
}

Seguito TaraturaA::proseguoPagina(int codicePagina)
{
    if (codicePagina != CodicePaginaTaraturaA)
        return Seguito::Nessuno();
    // the session is up: nothing of the page is in flight
    return Seguito::Fine().poi([this] { dopoSessione(); });
}

void TaraturaA::dopoSessione()
{
    if (std::exchange(resetDopoRifiuto_, false))
        Segnalazione1->setText(Programmazione.testoInterruzione(avviso(
            std::exchange(rifiutoCancellazione_, false) ? "CANCELLAZIONE_RIFIUTATA_INTATTA" : "PROGRAMMAZIONE_RIFIUTATA_INTATTA",
            false)));
    // the link is up: words that asked to wait for it are over
    else if (const QString t = Segnalazione1->text();
             t == avviso("PROGRAMMA_PERSO_COLLEGAMENTO", false) || t == avviso("PROGRAMMA_SENZA_COLLEGAMENTO", false))
        Segnalazione1->clear();
    FineProcessoPagina(this);
    abilito(true);
    BoxProg0->setEnabled(!BoxProg1->isVisible());
    const auto& id = IdentificazioneCentralina;
    if (identificazione_ == std::array<QString, 3>{id.CodiceCentralina, id.NumeroSerie, id.SuffissoSerie})
        return;
    // another ECU: its maps and software are chosen again
    identificazione_ = {id.CodiceCentralina, id.NumeroSerie, id.SuffissoSerie};
    caricoAlbero();
    StatoScaricamento.NomeFileScarico.clear();
    StatoScaricamento.NomeFileScaricoSecondo.clear();
    NomeBLN->clear();
    NomeBLNSw->clear();
    impostoQuieto(P_Software, false);
    impostoQuieto(ProgCentralina, false);
    cmbSWVariatore->clear();
    elencoMappe(CartellaProgramma);
    MappeLette = false;
}

// The wait ends when the ECU is back or the wait is given up: its attempts
// run out, or the link-lost page tells the fitter (a port that does not open).
bool TaraturaA::inRiavvio() const
{
    return Programmazione.riavvioFinale() && !RegistroPagine::istanza().caricata(Pagina::OutAgganci);
}

void TaraturaA::abilito(bool abilitata)
{
    // the ECU's restart that ends a programming is still the programming's:
    // the page stays held, saying so, until the ECU is back or given up
    trattenuta_ = abilitata && inRiavvio();
    if (trattenuta_)
        abilitata = false;
    AbilitoConservandoFuoco(this, abilitata);
}

bool TaraturaA::dopoTimeout(int c)
{
    // Program pressed while the ECU had an answer to give is not carried out by the next link, and the page says so.
    if (azione_ == ProgrammoMappa || azione_ == ProgrammoCaricatore) {
        azione_ = Nessuna;
        segnalo(avviso("PROGRAMMA_PERSO_COLLEGAMENTO", false));
    }
    // The ECU restarting at the process's own request: the process goes on from it.
    if (RiaggancioInCorso())
        return false;
    // Any other silence stops it: nothing more of it reaches the ECU.
    const TipoProcesso t = Programmazione.tipo();
    const bool mio = t == TipoProcesso::Mappa || t == TipoProcesso::Caricatore;
    const bool fermato = mio && Programmazione.interrotto();
    if (!fermato && !CodiceDellaPagina(Pagina::TaraturaA, c))
        return false;
    barraSpenta();
    // the wait for the restart that ends a map programming, given up: the map was checked
    if (c == CodiceFase(TipoProcesso::Mappa, Fase::Riconnessione))
        return false;
    // the wait for the ECU's restart on its new loader, given up: the loader was checked
    if (c == CodiceFase(TipoProcesso::Caricatore, Fase::Riconnessione)) {
        Segnalazione1->setText(avviso("SEGNALAZIONE_70", false));
        caricatoreScritto();
        return false;
    }
    // the restart itself unanswered: it follows the check, so the map is whole and checked
    if (c == CodiceFase(TipoProcesso::Mappa, Fase::Reset)) {
        Segnalazione1->setText(avviso("SEGNALAZIONE_70", false));
        return false;
    }
    const bool rifiutata = Programmazione.cancellazioneRifiutata(c);
    Segnalazione1->setText(Programmazione.testoInterruzione(
        avviso(rifiutata ? "CANCELLAZIONE_RIFIUTATA_INTATTA" : "PROGRAMMAZIONE_FERMATA_INTATTA", false)));
    // the ECU answered the erase without carrying it out: the status line says
    // so again, not that the ECU is silent
    if (rifiutata)
        Programmazione.dicoCancellazioneNonEseguita();
    return false;
}

bool TaraturaA::dopoRifiuto(int codice, bool senzaReset)
{
    const bool cancellazione = InFase(Programmazione.tipo(), Fase::Cancellazione, codice);
    Programmazione.rifiutata(codice);
    resetDopoRifiuto_ = !senzaReset;
    rifiutoCancellazione_ = cancellazione;
    Programmazione.interrotto();
    barraSpenta();
    // the step refused and the answer the link has just written beside it
    Programmazione.dicoRifiuto(codice, TestoStato(FinestraPrincipale::Campo::Segnalazione1));
    // a refused erase is told as the erase page tells it: nothing was erased
    const char* parole = cancellazione ? (senzaReset ? "CANCELLAZIONE_RIFIUTATA_INTATTA" : "CANCELLAZIONE_RIFIUTATA_ATTESA")
                                       : (senzaReset ? "SEGNALAZIONE_32" : "SEGNALAZIONE_22");
    Segnalazione1->setText(Programmazione.testoInterruzione(avviso(parole, false)));
    if (senzaReset)
        FineProcessoPagina(this);
    return false;
}

Seguito TaraturaA::dopoReset(int)
{
    barraSpenta();
    Esci->setFocus();
    return Seguito::Nessuno();
}

// ---- keys and layout ----------------------------------------------------------------------

bool TaraturaA::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut && o == ElencoSw && ElencoSw->isVisible()) {
        chiudoElencoSw();
        return QWidget::eventFilter(o, e);
    }
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Escape && o == ElencoSw && ElencoSw->isVisible()) {
        // Escape closes the software list, not the page; the keys go back to its button
        chiudoElencoSw();
        Avanzate->setFocus();
        return true;
    }
    if (k != Qt::Key_Return && k != Qt::Key_Enter)
        return QWidget::eventFilter(o, e);
    if (o == LMappe) {
        if (QTreeWidgetItem* i = LMappe->currentItem())
            clickNodo(i->data(0, RuoloIndice).toInt());
        return true;
    }
    if (o == ListaBLN) {
        sceltaMappa();
        return true;
    }
    if (o == ElencoSw) {
        sceltaSoftware();
        return true;
    }
    if (o == NomeBLN || o == NomeBLNSw) {
        focusNextChild();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TaraturaA::keyPressEvent(QKeyEvent* e)
{
    // Escape closes the innermost level: the loader panel, then the page
    if (e->key() == Qt::Key_Escape && !(e->modifiers() & Qt::ShiftModifier) && BoxProg1->isVisible()) {
        if (AnnullaCar->isEnabled() && AnnullaCar->isVisible())
            AnnullaCar->click();
        return;
    }
    if (e->key() == Qt::Key_Escape && !(e->modifiers() & Qt::ShiftModifier) && Esci->isEnabled()) {
        chiedo(EsciPagina);
        return;
    }
    QWidget::keyPressEvent(e);
}

void TaraturaA::closeEvent(QCloseEvent* e)
{
    // the window's own close button leaves through the page's exit
    e->ignore();
    chiedo(EsciPagina);
}

void TaraturaA::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    dispongo();
}

void TaraturaA::dispongo()
{
    const int w = width(), h = height();
    sfondo_->setGeometry(0, 0, w, h);
    const int bw = Twip(1695), bh = Twip(495); // the page buttons' size
    Esci->setGeometry((w - bw) / 2, h - int(bh * 1.2), bw, bh);
    const int barraH = Twip(300);
    BarraPercentuale->setGeometry(Twip(600), Esci->y() - int(barraH * 1.5), w - Twip(1200), barraH);
    const int segnH = Twip(600);
    const int boxW = std::min(w - Twip(400), Twip(10800));
    const int boxX = (w - boxW) / 2, boxY = Twip(120);
    Segnalazione1->setGeometry(boxX, BarraPercentuale->y() - segnH - Twip(100), boxW, segnH);
    const int aggW = std::max(Twip(2400), AggCaricatore->sizeHint().width() + Twip(120));
    const int aggY = Segnalazione1->y() - bh - Twip(50);
    const int boxH = std::max(Twip(3000), aggY + bh - boxY);
    BoxProg0->setGeometry(boxX, boxY, boxW, boxH);
    BoxProg1->setGeometry(boxX, boxY, boxW, boxH);
    const int pcW = std::max(Twip(1800), ProgrammaC->sizeHint().width() + Twip(120));
    AnnullaCar->setGeometry((boxW - bw) / 2 - pcW / 2, BoxProg1->height() - bh - Twip(150), bw, bh);
    ProgrammaC->setGeometry(AnnullaCar->x() + int(bw * 1.2), AnnullaCar->y(), pcW, bh);
    SegnalazioneCar->setGeometry(Twip(200), Twip(400), boxW - Twip(400), AnnullaCar->y() - Twip(600));

    // inside the programming box: the tree on the left, the map column on the right
    const int m = Twip(150), top = Twip(330);
    const int colW = (boxW - 3 * m) / 2;
    const int progW = std::max(Twip(1800), Programma->sizeHint().width() + Twip(120));
    Programma->setGeometry(boxW - m - progW, boxH - int(bh * 1.1) - Twip(60), progW, bh);
    AggCaricatore->setGeometry(m, Programma->y(), std::min(aggW, colW), bh);
    LMappe->setGeometry(m, top + Twip(300), colW, AggCaricatore->y() - Twip(60) - top - Twip(300));
    const int x2 = 2 * m + colW;
    lblMappature->setGeometry(m, top, colW, Twip(285));
    const int rh = Twip(315);
    int y = top;
    P_Software->setGeometry(x2, y, colW, rh);
    lblMappaScelta->setGeometry(x2, y, colW, Twip(285));
    NomeBLN->setGeometry(x2, y + Twip(300), colW, rh);
    const int listaH = std::max(Twip(900), (Programma->y() - y - Twip(3000)) / 2);
    lblListaBLN->setGeometry(x2, NomeBLN->y() + rh + Twip(60), colW, Twip(285));
    ListaBLN->setGeometry(x2, lblListaBLN->y() + Twip(300), colW, listaH);
    y = ListaBLN->y() + listaH + Twip(120);
    ProgCentralina->setGeometry(x2, y, colW, rh);
    lblSoftware->setGeometry(x2, y + Twip(330), colW, Twip(285));
    NomeBLNSw->setGeometry(x2, lblSoftware->y() + Twip(300), colW, rh);
    // under Advanced's row, which holds the software's version
    // (as high as its words need at the column's width)
    lblElencoSw->setGeometry(x2, NomeBLNSw->y() + Twip(360) + Avanzate->height() + Twip(60), colW,
                             std::max(Twip(285), lblElencoSw->heightForWidth(colW)));
    ElencoSw->setGeometry(x2, lblElencoSw->geometry().bottom() + Twip(15), colW, std::max(Twip(600), listaH - Twip(600)));
    // (the list shows in its place once it is pressed)
    Avanzate->move(x2 + colW - Avanzate->width(), NomeBLNSw->y() + Twip(360));
    dispongoVersione();
    cmbSWVariatore->clear();
    cmbSWVariatore->setGeometry(x2, ElencoSw->y() + ElencoSw->height() + Twip(150), colW - Twip(400), rh);
    chkSwVariatore->setGeometry(cmbSWVariatore->x() + cmbSWVariatore->width() + Twip(100), cmbSWVariatore->y(),
                                Twip(300), rh);
    BoxProg0->show();
    // Tab along the controls as they now stand, the bottom row left to right
    TabInOrdineDelloSchermo(this);
}

void RegistroPaginaTaraturaA()
{
    RegistroPagine::istanza().registro(Pagina::TaraturaA, [] { return new TaraturaA; });
    RegistroRecuperoTaraturaA();
}

} // namespace gasecu
