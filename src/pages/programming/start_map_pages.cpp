#include "pages/programming/start_map_pages.h"
#include "pages/programming/programming_recovery.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "mapfiles/map_image.h"
#include "pages/programming/page_style.h"
#include "pages/programming/programming_choice.h"
#include "pages/programming/tunnel_continuations.h"
#include "params/builders.h"
#include "params/flow.h"
#include "params/map_read.h"
#include "params/write_queue.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/ini_profile.h"
#include "reprogram/download_files.h"
#include "reprogram/software_id.h"
#include "shell/focus_order.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/pages.h"
#include "shell/program.h"
#include "shell/ui.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

const QString SezioneInizio = QStringLiteral("InizioTunnel");
const QString SezioneFine = QStringLiteral("FineTunnel");

QString testo(const QString& chiave) { return LeggoTestoLingua(SezioneInizio, chiave); }
QString tasto(const char* chiave) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); }
QString conEstensione(const QString& t)
{
    return SostituiscoSegnaposto(t, QStringLiteral("Fxx"), ConfigurazioneCentralina.EstensioneMappa);
}


QPushButton* bottone(QWidget* g, const char* nome, const QString& t, const QString& suggerimento)
{
    auto* b = new QPushButton(t, g);
    b->setObjectName(QString::fromLatin1(nome));
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    b->setToolTip(suggerimento);
    return b;
}

QLabel* etichetta(QWidget* g, const QString& nome)
{
    QLabel* l = CreoEtichetta(g, nome);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    ColoroTesto(l, Qt::black);
    // what the page says while it is disabled (the map on its way) is read too
    QPalette p = l->palette();
    p.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
    l->setPalette(p);
    return l;
}

// The map image read before belongs to another map now.
void cancelloImmagineMappa()
{
    // work files: not waited for
    removeWorkFile(PercorsoImmagineMappa());
    removeWorkFile(PercorsoDiagnosiMappa());
    MappeLette = false;
}

bool tipoConDueCarburanti()
{
    return FlagEdizione.RVM || ConfigurazioneCentralina.ha(CapacitaFamiglia::DueCarburanti);
}

} // namespace

// ---- InizioTunnel ---------------------------------------------------------------------------

namespace {
void didascaliaPasso(QWidget* pagina, const QString& t)
{
    pagina->setWindowTitle(t);
    if (FinestraPrincipale* f = Finestra())
        f->impostoTitolo(t);
}
} // namespace

InizioTunnel::InizioTunnel(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(SezioneInizio);
    ImpostoColoreSfondo(this);
    setWindowIcon(IconaEdizione());
    resize(Twip(11520), Twip(8000));
    PosizionoFormAlDisegno(this);
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();

    CodicePagina = CodicePaginaInizioTunnel;
    // the count of the steps this ECU's installation step will bring, from the first step on
    StatoProceduraGuidata.NumeroPassi = NumeroPassiGuidati();
    StatoProceduraGuidata.AvantiGuidato = false;
    // the main window's caption says the step shown
    didascaliaPasso(this, SostituiscoNumeroPasso(testo(QStringLiteral("CAPTION"))));

    BoxTipo = new QGroupBox(testo(QStringLiteral("BOXTIPO.CAPTION")), this);
    BoxTipo->setObjectName(QStringLiteral("BoxTipo"));
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(testo(QStringLiteral("GPLMETANO.%1").arg(i)), BoxTipo);
        o->setObjectName(QStringLiteral("GPLMetano_%1").arg(i));
        ColoroTesto(o, BluScuroPagine);
        o->hide();
        o->setEnabled(false);
        connect(o, &QRadioButton::toggled, this, [this, i](bool acceso) {
            if (acceso)
                sceltaCarburante(i);
        });
        GPLMetano[std::size_t(i)] = o;
    }
    BoxSW = new QGroupBox(testo(QStringLiteral("BOXSW.CAPTION")), this);
    BoxSW->setObjectName(QStringLiteral("BoxSW"));
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(testo(QStringLiteral("TIPOSW.%1").arg(i)), BoxSW);
        o->setObjectName(QStringLiteral("TipoSW_%1").arg(i));
        ColoroTesto(o, BluScuroPagine);
        connect(o, &QRadioButton::toggled, this, [this, i](bool acceso) {
            if (acceso)
                sceltaTipoSW(i);
        });
        TipoSW[std::size_t(i)] = o;
    }
    ListaSW = new QListWidget(BoxSW);
    ListaSW->setObjectName(QStringLiteral("ListaSW"));
    connect(ListaSW, &QListWidget::itemClicked, this, [this] { clickListaSW(); });
    // the row the arrows move to shows selected, so it is the one chosen, as
    // a click chooses it; Tab passing through the list chooses nothing
    connect(ListaSW, &QListWidget::itemSelectionChanged, this, [this] {
        if (!ListaSW->selectedItems().isEmpty())
            clickListaSW();
    });
    ListaLab = new QListWidget(BoxSW);
    ListaLab->setObjectName(QStringLiteral("ListaLab"));
    ListaLab->hide();
    for (int i = 0; i < 3; ++i) {
        VersioneS[std::size_t(i)] = CreoEtichetta(BoxSW, QStringLiteral("VersioneS_%1").arg(i));
        Versione[std::size_t(i)] = CreoEtichetta(this, QStringLiteral("Versione_%1").arg(i));
        const QColor c = i == 1 ? QColor(255, 0, 0) : QColor(0, 0, 255);
        ColoroTesto(VersioneS[std::size_t(i)], c);
        ColoroTesto(Versione[std::size_t(i)], c);
    }
    // the code's three parts follow a caption that names them
    LabVersioneS = CreoEtichetta(BoxSW, QStringLiteral("LabVersioneS"));
    LabVersione = CreoEtichetta(this, QStringLiteral("LabVersione"));
    for (QLabel* l : {LabVersioneS, LabVersione})
        l->setText(testo(QStringLiteral("LABVERSIONE")));
    Segnalazione2 = etichetta(BoxSW, QStringLiteral("Segnalazione2"));
    TastoOK = bottone(BoxSW, "TastoOK", tasto("OK"), QString());
    connect(TastoOK, &QPushButton::clicked, this, [this] { clickOK(); });
    BoxSW->hide();
    BoxSW->setEnabled(false);
    Avanzate = bottone(this, "Avanzate", tasto("AVANZATE"), QString());
    MisuraTastoAvanzate(Avanzate);
    connect(Avanzate, &QPushButton::clicked, this, [this] { clickAvanzate(); });

    Segnalazione1 = etichetta(this, QStringLiteral("Segnalazione1"));
    Segnalazione = etichetta(this, QStringLiteral("Segnalazione"));
    BarraLettura = new QProgressBar(this);
    BarraLettura->setObjectName(QStringLiteral("BarraLettura"));
    BarraLettura->setRange(0, 100);
    BarraLettura->hide();
    InviaTar = bottone(this, "InviaTar", tasto("INVIA"), QStringLiteral("PgUp"));
    connect(InviaTar, &QPushButton::clicked, this, [this] { invio(); });
    // one Return on it programs the ECU: the keys never land on it by themselves
    SegnoControlloDistruttivo(InviaTar);
    EsciTar = bottone(this, "EsciTar", tasto("ESCI"), QStringLiteral("ESC"));
    connect(EsciTar, &QPushButton::clicked, this, [this] { esco(); });
    TastiPrimaDeiControlli(this, [this](QKeyEvent* e) { return tastoPagina(e); });

    passoTunnel_ = StatoProceduraGuidata.PassoCorrente;
    codiceProdotto_ = CodiceProdotto(IdentificazioneCentralina.CodiceCentralina).trimmed();

    CicloStatoCentralina();
    SvuotoLista(Lista::Lettura);
    SvuotoLista(Lista::Scrittura);

    if (tipoConDueCarburanti()) {
        for (QRadioButton* o : GPLMetano) {
            o->setEnabled(true);
            o->show();
        }
    } else if (ConfigurazioneCentralina.ha(CapacitaFamiglia::SoloGPL)) {
        GPLMetano[0]->setEnabled(true);
        GPLMetano[0]->show();
        GPLMetano[0]->setChecked(true);
    }
    Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.0")));
    Programmazione.aggiungo(this);
    dispongo();
}

InizioTunnel::~InizioTunnel() { Programmazione.rimuovo(this); }

void InizioTunnel::alloScaricamento() { Programmazione.rimuovo(this); }

fs::path InizioTunnel::mappaAvvio() const
{
    // the ECU code and the product-list key name folders: plain names only
    if (!isSafeFileName(codiceProdotto_) || !isSafeFileName(chiaveVersione_))
        return {};
    const QString carburante = GPLMetano[1]->isChecked() ? QStringLiteral("CNG") : QStringLiteral("LPG");
    return resolveNoCase(CartellaProgramma, {CartellaMappeAvvio, carburante, codiceProdotto_, chiaveVersione_,
                                             QStringLiteral("START") + ConfigurazioneCentralina.EstensioneMappa});
}

void InizioTunnel::sceltaCarburante(int)
{
    // a fuel is picked: the refusal that asked for one has had its answer
    if (Segnalazione1->text() == testo(QStringLiteral("SEGNALAZIONE.8")))
        Segnalazione1->clear();
    // the main window's caption says the step shown
    didascaliaPasso(this, SostituiscoNumeroPasso(testo(QStringLiteral("CAPTION"))));
    fileProdotti_ = FileElencoProdotti();
    ListaSW->clear();
    ListaLab->clear();
    if (isSafeFileName(codiceProdotto_)) {
        for (int n = 1;; ++n) {
            const QString chiave = QStringLiteral("VERSIONE_%1").arg(n);
            const QString v = LeggoProfilo(fileProdotti_, codiceProdotto_, chiave, QString());
            if (v.isEmpty())
                break;
            ListaSW->addItem(v);
            ListaLab->addItem(chiave);
        }
    }
    if (TipoSW[0]->isChecked())
        sceltaTipoSW(0);
    else
        TipoSW[0]->setChecked(true);
}

void InizioTunnel::mostroId(const QString& id)
{
    idMostrato_ = id;
    const PartiVersione v = DividoVersione(id);
    const QString parti[3] = {v.famiglia, v.versione, v.suffisso};
    int x = BoxTipo->x(), xs = TipoSW[0]->x();
    const bool mostrato = !id.trimmed().isEmpty();
    LabVersione->setVisible(mostrato);
    LabVersioneS->setVisible(mostrato);
    if (mostrato) {
        LabVersione->adjustSize();
        LabVersioneS->adjustSize();
        LabVersione->move(x, BoxTipo->y() + BoxTipo->height() + Twip(60));
        LabVersioneS->move(xs, TipoSW[1]->y() + TipoSW[1]->height() + Twip(60));
        x += LabVersione->width() + Twip(60);
        xs += LabVersioneS->width() + Twip(60);
    }
    int ys = TipoSW[1]->y() + TipoSW[1]->height() + Twip(60);
    int largo = 0;
    for (int i = 0; i < 3; ++i) {
        VersioneS[std::size_t(i)]->setText(parti[i]);
        VersioneS[std::size_t(i)]->adjustSize();
        largo += VersioneS[std::size_t(i)]->width();
    }
    // in the narrow box the code goes under its caption rather than past the box's edge
    if (mostrato && xs + largo > BoxSW->width() - Twip(100)) {
        xs = TipoSW[0]->x() + Twip(200);
        ys += LabVersioneS->height();
    }
    for (int i = 0; i < 3; ++i) {
        QLabel* l = Versione[std::size_t(i)];
        QLabel* s = VersioneS[std::size_t(i)];
        l->setText(parti[i]);
        l->adjustSize();
        l->move(x, BoxTipo->y() + BoxTipo->height() + Twip(60));
        s->move(xs, ys);
        x += l->width();
        xs += s->width();
    }
    // the list keeps its foot and starts below the code
    const int fondo = ListaSW->y() + ListaSW->height();
    const int cima = std::max(Twip(1400), mostrato ? ys + VersioneS[0]->height() + Twip(60) : 0);
    if (fondo - cima >= Twip(600))
        ListaSW->setGeometry(ListaSW->x(), cima, ListaSW->width(), fondo - cima);
}

void InizioTunnel::sceltaTipoSW(int indice)
{
    Segnalazione2->clear();
    if (indice == 0) {
        nomeSoftware_ = isSafeFileName(codiceProdotto_)
            ? LeggoProfilo(fileProdotti_, codiceProdotto_, QStringLiteral("STANDARD"), QString()).trimmed()
            : QString();
        chiaveVersione_ = QStringLiteral("STANDARD");
        ListaSW->hide();
        ListaSW->setEnabled(false);
        const auto f = FileInCartella(CartellaFileSoftware(), nomeSoftware_);
        const auto guasto = f ? SoftwareGuasto(*f) : std::nullopt;
        mostroId(f && !guasto ? LeggoNomeSWDaIntestazione(*f) : QString());
        if (guasto)
            Segnalazione2->setText(TestoRifiutoScarico(*f, *guasto));
    } else {
        nomeSoftware_.clear();
        chiaveVersione_.clear();
        // no row current as well as none chosen: Tab into the list makes none
        // current unchosen, so the first Down chooses the first row, also of a list of one
        ListaSW->setCurrentIndex(QModelIndex());
        ListaSW->setEnabled(true);
        ListaSW->show();
        mostroId(QString());
    }
}

void InizioTunnel::clickListaSW()
{
    const QList<QListWidgetItem*> scelte = ListaSW->selectedItems();
    const int i = scelte.isEmpty() ? -1 : ListaSW->row(scelte.front());
    const auto f = i >= 0 ? FileInCartella(CartellaFileSoftware(), ListaSW->item(i)->text()) : std::nullopt;
    // a damaged file stays chosen, so that sending refuses it by its name
    const auto guasto = f ? SoftwareGuasto(*f) : std::nullopt;
    const QString id = f && !guasto ? LeggoNomeSWDaIntestazione(*f) : QString();
    mostroId(id);
    Segnalazione2->setText(guasto ? TestoRifiutoScarico(*f, *guasto) : QString());
    if (id.isEmpty() && !guasto) {
        nomeSoftware_.clear();
        chiaveVersione_.clear();
        return;
    }
    nomeSoftware_ = ListaSW->item(i)->text().trimmed();
    chiaveVersione_ = i < ListaLab->count() ? ListaLab->item(i)->text() : QString();
}

void InizioTunnel::clickAvanzate()
{
    BoxSW->setEnabled(true);
    BoxSW->show();
    BoxSW->raise();
    BoxTipo->setEnabled(false);
    InviaTar->setEnabled(false);
    Avanzate->setEnabled(false);
    (TipoSW[1]->isChecked() ? TipoSW[1] : TipoSW[0])->setFocus();
}

void InizioTunnel::clickOK()
{
    Segnalazione2->clear();
    if (TipoSW[1]->isChecked() && ListaSW->selectedItems().isEmpty()) {
        Segnalazione2->setText(testo(QStringLiteral("SEGNALAZIONE.13")));
        return;
    }
    BoxSW->setEnabled(false);
    BoxSW->hide();
    BoxTipo->setEnabled(true);
    InviaTar->setEnabled(true);
    Avanzate->setEnabled(true);
    // the box's button had the keys: they come back to the one that opened it
    Avanzate->setFocus();
}

void InizioTunnel::invio()
{
    if (!CollegamentoAttivo() || !isEnabled()
        || IdentificazioneCentralina.CodiceCaricatore.trimmed().isEmpty())
        return;
    auto& s = StatoScaricamento;
    s.NomeFileScarico.clear();
    s.NomeFileScaricoSecondo.clear();
    StatoProceduraGuidata.AvantiGuidato = true;
    auto rifiuto = [this](const QString& t) { Segnalazione1->setText(t); };

    if (!GPLMetano[0]->isChecked() && !GPLMetano[1]->isChecked())
        return rifiuto(testo(QStringLiteral("SEGNALAZIONE.8")));
    if (ConvertoTestoInNumero(IdentificazioneCentralina.CodiceCaricatore.mid(7, 4)) < 0)
        return rifiuto(testo(QStringLiteral("SEGNALAZIONE.11")));
    if (nomeSoftware_.isEmpty())
        return rifiuto(testo(QStringLiteral("SEGNALAZIONE.2")));
    const fs::path mappa = mappaAvvio();
    std::error_code ec;
    if (mappa.empty() || !fs::is_regular_file(mappa, ec))
        return rifiuto(testo(QStringLiteral("SEGNALAZIONE.1")));
    const QString indirizzi = LeggoIndirizziS19(mappa);
    if (indirizzi.isEmpty() || indirizzi.mid(4, 4) == QLatin1String("0000"))
        return rifiuto(testo(QStringLiteral("SEGNALAZIONE.12")));
    const fs::path cartellaSoftware = CartellaFileSoftware();
    const auto software = FileInCartella(cartellaSoftware, nomeSoftware_);
    // a damaged software file is refused by its name, before its id is compared
    if (software)
        if (const auto guasto = SoftwareGuasto(*software))
            return rifiuto(TestoRifiutoScarico(*software, *guasto));
    const QString id = software ? LeggoNomeSWDaIntestazione(*software).toUpper() : QString();
    if (!ConfrontoNomeSoftware(LeggoNomeSWDaS19(mappa), id))
        return rifiuto(conEstensione(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_58")))
                           .toUpper());
    if (!software)
        return rifiuto(testo(QStringLiteral("SEGNALAZIONE.2")));
    if (VerificoCompatibilitaSW(id, codiceProdotto_).trimmed().isEmpty())
        return rifiuto(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_53")));

    // the software goes too when the ECU runs another one
    const bool conSoftware = IdentificazioneCentralina.CodiceSoftware.trimmed().toUpper() != id;
    const fs::path secondo = conSoftware ? *software : fs::path();
    const fs::path ulp = PercorsoFileScaricoMappa();
    // the start map whole before it is turned into the download file
    const EsitoFileScarico controllo = PreparoFileScarico(mappa, RegoleMappa());
    if (!controllo.file)
        return rifiuto(TestoRifiutoScarico(mappa, controllo));
    if (!ConvertoS19InAppoggio(mappa, conSoftware ? QString::fromStdString(secondo.string()) : QString(), ulp, id, false,
                               fs::path()))
        return rifiuto(testo(QStringLiteral("SEGNALAZIONE.9")));
    BarraLettura->setRange(0, 100);
    Segnalazione1->clear();
    const AvvioProcesso a = Programmazione.avvio({TipoProcesso::MappaAvvio, ulp, secondo});
    if (!a.avviato)
        return rifiuto(a.messaggio);
    resetDopoRifiuto_ = false;
    // greyed from now until the next step shows or the page says how it ended
    InizioProcessoPagina(this);
    // only once every check has passed: a refusal keeps the map image read before
    cancelloImmagineMappa();
}

void InizioTunnel::esco()
{
    if (!EsciTar->isEnabled() || ProcessoInCorso(this))
        return;
    const QString t = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_54"));
    const QPointer<QWidget> io(this);
    if (MostroMessaggio(t, stile::SiNo | stile::Domanda, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")))
        != EsitoSi)
        return;
    StatoProceduraGuidata.ProceduraGuidata = false;
    StatoProceduraGuidata.AvantiGuidato = false;
    CursoreAttesa(false);
    // the set-up went on while the question was open: the step it shows now is the one left
    const auto passo = PaginaPassoTunnel(StatoProceduraGuidata.PaginaPasso);
    const bool qui = io && RegistroPagine::istanza().pagina(Pagina::InizioTunnel) == io;
    // a read back still under way ends as the home page's polling begins: its answers are no step of it
    ChiudoPagina(qui || !passo ? Pagina::InizioTunnel : *passo, false);
}

void InizioTunnel::barraSpenta()
{
    BarraLettura->setValue(0);
    BarraLettura->setEnabled(false);
    BarraLettura->hide();
}

// The new map is read back into the map image, 50 words a request.
Seguito InizioTunnel::leggoMappaNuova()
{
    cancelloImmagineMappa();
    Segnalazione1->clear();
    Segnalazione->setText(conEstensione(testo(QStringLiteral("SEGNALAZIONE.7"))));
    BarraLettura->setValue(0);
    BarraLettura->setRange(0, RichiesteLetturaMappa());
    BarraLettura->setEnabled(true);
    BarraLettura->show();
    InviaTar->setEnabled(false);
    // the first read goes to the send tick after the pause between messages
    return Seguito::DopoP3([] {
        auto& s = StatoScaricamento;
        s.IndirizzoInizio = 0xE0000;
        s.IndirizzoFine = 0xE1F3F;
        s.IndirizzoLettura = 0xE0000;
        const Bytes prima = AvvioLetturaMappa(0xE0000, 0xE1F3F);
        return Seguito::Accodo(prima, codicetunnel::LetturaMappa, TimeoutDi(TipoRichiesta::Richiesta),
                               IntervalloDi(TipoRichiesta::Richiesta));
    });
}

void InizioTunnel::testoStato(TipoProcesso tipo, const QString& t)
{
    if (tipo == TipoProcesso::MappaAvvio)
        Segnalazione->setText(t);
}

void InizioTunnel::testoSecondario(TipoProcesso tipo, const QString& t)
{
    if (tipo == TipoProcesso::MappaAvvio)
        Segnalazione1->setText(t);
}

void InizioTunnel::avanzamento(TipoProcesso tipo, int percento, bool visibile)
{
    if (tipo != TipoProcesso::MappaAvvio)
        return;
    BarraLettura->setRange(0, 100);
    BarraLettura->setValue(std::clamp(percento, 0, 100));
    BarraLettura->setEnabled(visibile);
    BarraLettura->setVisible(visibile);
}

void InizioTunnel::fine(TipoProcesso tipo, EsitoProcesso esito)
{
    if (tipo != TipoProcesso::MappaAvvio || esito == EsitoProcesso::Completato)
        return; // the read-back follows over the new session
    barraSpenta();
    // a refusal the ECU is reset after: the page says so once it is back
    if (!resetDopoRifiuto_)
        FineProcessoPagina(this);
    if (esito == EsitoProcesso::FileVuoto)
        Segnalazione1->clear();
    EsciTar->setEnabled(true);
    InviaTar->setEnabled(true);
}

Seguito InizioTunnel::proseguoPagina(int codicePagina)
{
    if (codicePagina != CodicePaginaInizioTunnel)
        return Seguito::Nessuno();
    abilito(true);
    if (CodiceRichiesta == CodiceFase(TipoProcesso::MappaAvvio, Fase::Riconnessione))
        return leggoMappaNuova();
    // the session is up: nothing of the page is in flight
    return Seguito::Fine().poi([this] {
        resetDopoRifiuto_ = false;
        FineProcessoPagina(this);
    });
}

void InizioTunnel::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

bool InizioTunnel::dopoTimeout(int c)
{
    const bool riavvio = c == CodiceFase(TipoProcesso::MappaAvvio, Fase::Riconnessione);
    // The ECU restarting at the start map's own request: the sending goes on
    // from it, the page saying so through every attempt of the wait.
    if (RiaggancioInCorso())
        return false;
    if (riavvio) {
        // the wait given up
        Segnalazione->clear();
        Segnalazione1->clear();
        barraSpenta();
        EsciTar->setEnabled(true);
        FineProcessoPagina(this);
    }
    // Any other silence stops it: nothing more of it reaches the ECU.
    const bool fermato = Programmazione.tipo() == TipoProcesso::MappaAvvio && Programmazione.interrotto();
    if (riavvio || (!fermato && !CodiceDellaPagina(Pagina::InizioTunnel, c)))
        return false;
    Segnalazione->setText(Programmazione.testoInterruzione(testo(QStringLiteral("SEGNALAZIONE.5"))));
    Segnalazione1->clear();
    barraSpenta();
    EsciTar->setEnabled(true);
    InviaTar->setEnabled(true);
    resetDopoRifiuto_ = false;
    FineProcessoPagina(this);
    return false;
}

bool InizioTunnel::dopoRifiuto(int codice, bool senzaReset)
{
    Programmazione.rifiutata(codice);
    resetDopoRifiuto_ = !senzaReset && ProcessoInCorso(this);
    Programmazione.interrotto();
    if (!resetDopoRifiuto_)
        FineProcessoPagina(this);
    Segnalazione1->clear();
    barraSpenta();
    EsciTar->setEnabled(true);
    Segnalazione->setText(Programmazione.testoInterruzione(
        testo(senzaReset ? QStringLiteral("SEGNALAZIONE.15") : QStringLiteral("SEGNALAZIONE.17"))));
    return false;
}

void InizioTunnel::segnalazione(CampoPagina campo, const QString& chiave)
{
    QLabel* l = campo == CampoPagina::Segnalazione ? Segnalazione : Segnalazione1;
    l->setText(chiave.isEmpty() ? QString() : testo(chiave));
}

void InizioTunnel::progresso(int valore, int massimo)
{
    BarraLettura->setRange(0, std::max(1, massimo));
    BarraLettura->setValue(std::clamp(valore, 0, std::max(1, massimo)));
}

bool InizioTunnel::tastoPagina(QKeyEvent* e)
{
    // the open box keeps Tab: what lies under it waits until it closes
    if (BoxSW->isVisible() && TabDentroIlRiquadro(BoxSW, e))
        return true;
    const auto m = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (m == Qt::NoModifier && (e->key() == Qt::Key_Escape || e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown)) {
        // Escape closes the innermost level: the Advanced box through its
        // own button (which says why when a choice is missing), then the page
        if (e->key() == Qt::Key_Escape && BoxSW->isVisible())
            clickOK();
        else if (e->key() == Qt::Key_Escape && EsciTar->isEnabled() && EsciTar->isVisible())
            esco();
        else if (e->key() == Qt::Key_PageUp && InviaTar->isEnabled() && InviaTar->isVisible())
            invio();
        return true;
    }
    if (e->key() == Qt::Key_F4 && m == Qt::AltModifier) {
        // the hidden fuel comes out, LPG first
        for (QRadioButton* o : GPLMetano)
            if (!o->isEnabled()) {
                o->setEnabled(true);
                o->show();
                break;
            }
        return true;
    }
    return false;
}

void InizioTunnel::keyPressEvent(QKeyEvent* e)
{
    if (!tastoPagina(e))
        QWidget::keyPressEvent(e);
}

void InizioTunnel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    dispongo();
}

void InizioTunnel::dispongo()
{
    const int w = width(), h = height();
    sfondo_->setGeometry(0, 0, w, h);
    // Exit and Send where every step has Exit and Next
    DispongoTastiGuidati(this, nullptr, nullptr, EsciTar, InviaTar);
    const int bh = EsciTar->height();
    BarraLettura->setGeometry(Twip(600), EsciTar->y() - int(bh * 1.1) - Twip(100), w - Twip(1200), bh);
    const int segnH = Twip(700);
    Segnalazione->setGeometry(Twip(100), BarraLettura->y() - Twip(200) - segnH, w - Twip(200), segnH);
    Segnalazione1->setGeometry(Twip(100), Segnalazione->y() - Twip(200) - segnH, w - Twip(200), segnH);

    const int tipoW = Twip(3000), tipoH = Twip(1100);
    BoxTipo->setGeometry((w - tipoW) / 2, Twip(300), tipoW, tipoH);
    GPLMetano[0]->setGeometry(Twip(300), Twip(350), tipoW - Twip(600), Twip(300));
    GPLMetano[1]->setGeometry(Twip(300), Twip(700), tipoW - Twip(600), Twip(300));
    Avanzate->move((w - Avanzate->width()) / 2, BoxTipo->y() + tipoH + Twip(450));
    const int swW = Twip(4200);
    BoxSW->setGeometry(std::max(Twip(100), BoxTipo->x() - swW - Twip(200)), BoxTipo->y() + tipoH + Twip(50), swW,
                       std::max(Twip(3000), Segnalazione1->y() - BoxTipo->y() - tipoH - Twip(100)));
    TipoSW[0]->setGeometry(Twip(200), Twip(350), swW - Twip(400), Twip(300));
    TipoSW[1]->setGeometry(Twip(200), Twip(700), swW - Twip(400), Twip(300));
    ListaSW->setGeometry(Twip(200), Twip(1400), swW - Twip(400), std::max(Twip(600), BoxSW->height() - Twip(2600)));
    Segnalazione2->setGeometry(Twip(100), ListaSW->y() + ListaSW->height() + Twip(60), swW - Twip(200), Twip(500));
    TastoOK->setGeometry((swW - Twip(1215)) / 2, BoxSW->height() - bh - Twip(120), Twip(1215), bh);
    mostroId(idMostrato_);
    // Tab along the controls as they now stand, the bottom row left to right
    TabInOrdineDelloSchermo(this);
}

// ---- FineTunnel --------------------------------------------------------------------------------

FineTunnel::FineTunnel(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(SezioneFine);
    ImpostoColoreSfondo(this);
    setWindowIcon(IconaEdizione());
    resize(Twip(11520), Twip(8000));
    PosizionoFormAlDisegno(this);
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
    CodicePagina = CodicePaginaFineTunnel;
    // the main window's caption says the step shown
    didascaliaPasso(this, SostituiscoNumeroPasso(LeggoTestoLingua(SezioneFine, QStringLiteral("CAPTION"))));
    EsciTar = bottone(this, "EsciTar", tasto("FINE"), QStringLiteral("ESC"));
    connect(EsciTar, &QPushButton::clicked, this, [this] { esco(); });
    TastiPrimaDeiControlli(this, [this](QKeyEvent* e) { return tastoPagina(e); });
    Segnalazione = etichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setText(LeggoTestoLingua(SezioneFine, QStringLiteral("SEGNALAZIONE.0")));

    CicloStatoCentralina();
    SvuotoLista(Lista::Lettura);
    // The end-of-set-up mark: the ECU's mode, then its word in the programming information.
    CodaRichieste()
        .scrivo(idlocale::ModoCalibrazione, {0x01}, codicetunnel::Invio)
        .metto(RichiestaScritturaMemoria(CostanteIndirizzo(6), Bytes{0x01, 0x00}), codicetunnel::Invio)
        .avvio();
}

void FineTunnel::esco()
{
    if (!EsciTar->isEnabled())
        return;
    StatoProceduraGuidata.ProceduraGuidata = false;
    StatoProceduraGuidata.AvantiGuidato = false;
    ChiudoPagina(Pagina::FineTunnel, false);
}

void FineTunnel::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

bool FineTunnel::tastoPagina(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Escape || (e->modifiers() & Qt::ShiftModifier))
        return false;
    if (EsciTar->isEnabled() && EsciTar->isVisible())
        esco();
    return true;
}

void FineTunnel::keyPressEvent(QKeyEvent* e)
{
    if (!tastoPagina(e))
        QWidget::keyPressEvent(e);
}

void FineTunnel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int w = width(), h = height();
    sfondo_->setGeometry(0, 0, w, h);
    DispongoTastiGuidati(this, nullptr, nullptr, EsciTar, nullptr); // where every step has Exit
    const int sh = Twip(900);
    Segnalazione->setGeometry(Twip(100), h / 2 - sh, w - Twip(200), sh);
}

void RegistroPagineTunnel()
{
    RegistroPagine::istanza().registro(Pagina::InizioTunnel, [] { return new InizioTunnel; });
    RegistroPagine::istanza().registro(Pagina::FineTunnel, [] { return new FineTunnel; });
    RegistroRecuperoTunnel();
    RegistroSeguitiTunnel();
}

} // namespace gasecu
