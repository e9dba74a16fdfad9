/*
 * Shows a page with a message and a bar while the ECU's map memory is read, and starts that read
 * itself from the constructor. A read begins only if RichiestaLetturaMappa was set beforehand; the
 * flag is used up by it. Once the first request is queued the page is passive: the continuations
 * for its request code take the blocks, move the bar through progresso() and unload the page at
 * the end. Unloading gives the home page back.
 */
#include "mapfiles/pages/map_read_page.h"
#include "mapfiles/pages/map_pages_recovery.h"

#include "link/request_codes.h"
#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "mapfiles/pages/map_pages_continuations.h"
#include "params/map_read.h"
#include "params/write_queue.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/ui.h"

#include "platform/file_set.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QProgressBar>

#include <filesystem>

namespace gasecu {

namespace {
const QString Sezione = QStringLiteral("LeggoOwl");
constexpr int CodiceLettura = codicecollegamento::LetturaMappa;
}

LeggoOwl::LeggoOwl(QWidget* genitore)
    : QWidget(genitore)
{
    setObjectName(Sezione);
    // a page of the main window over the home page, centred, with its caption
    // and no button: the read closes it
    setProperty("conBordo", true);
    setFixedSize(Twip(7170), Twip(2565));
    ImpostoColoreSfondo(this);
    SfondoPagina(this);
    setWindowIcon(IconaEdizione());
    setWindowTitle(LeggoTestoLingua(Sezione, QStringLiteral("CAPTION")));

    QFont grassetto = font();
    grassetto.setBold(true);

    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setGeometry(Twip(240), Twip(240), Twip(6690), Twip(1095));
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setWordWrap(true);
    Segnalazione->setFont(grassetto);
    QPalette p = Segnalazione->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    Segnalazione->setPalette(p);

    BarraLettura = new QProgressBar(this);
    BarraLettura->setObjectName(QStringLiteral("BarraLettura"));
    BarraLettura->setGeometry(Twip(240), Twip(1560), Twip(6690), Twip(375));
    BarraLettura->setTextVisible(false);
    BarraLettura->setRange(0, 1);
    BarraLettura->setValue(0);

    // Comes last because it writes to the label and sets the bar created above.
    avvioLettura();
}

void LeggoOwl::avvioLettura()
{
    // Pending reads are dropped even when no map read was asked for.
    SvuotoLista(Lista::Lettura);
    if (!RichiestaLetturaMappa)
        return;
    // Cleared at once, so a page built later does not read again unless asked to.
    RichiestaLetturaMappa = false;
    avviata_ = true;
    // A new image replaces the one the unsaved changes were made on.
    StatoMenu.MappeDaSalvare = false;
    StatoMenu.DiagnosiModificata = false;
    Segnalazione->setText(LeggoTestoLingua(Sezione, QStringLiteral("SEGNALAZIONE.0")));
    // work files: not waited for
    removeWorkFile(PercorsoImmagineMappa());
    removeWorkFile(PercorsoDiagnosiMappa());

    const Bytes prima = AvvioLetturaMappa(0xE0000, 0xE1F3F);
    BarraLettura->setRange(0, RichiesteLetturaMappa());
    BarraLettura->setValue(0);
    // The continuation of this page tests for this same code; with another one the blocks would
    // not reach it.
    CodaRichieste().metto(prima, CodiceLettura).avvio();
}

void LeggoOwl::closeEvent(QCloseEvent* e)
{
    // No close box: the read's end, its time-out or a refusal closes the page,
    // never the window manager half-way through.
    if (RegistroPagine::istanza().caricata(Pagina::LeggoOwl)) {
        e->ignore();
        return;
    }
    e->accept();
}

// There is one label, so the field is ignored; an empty key blanks it.
void LeggoOwl::segnalazione(CampoPagina, const QString& chiave)
{
    Segnalazione->setText(chiave.isEmpty() ? QString() : LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), chiave));
}

void LeggoOwl::progresso(int valore, int massimo)
{
    BarraLettura->setRange(0, massimo);
    // QProgressBar ignores a value outside its range, so 81 of 80 would leave the bar where it
    // was; the limit shows it full instead.
    BarraLettura->setValue(std::min(valore, massimo));
}

void LeggoOwl::alloScaricamento()
{
    // The home page may not be loaded, and then there is nothing to enable.
    if (QWidget* home = RegistroPagine::istanza().pagina(Pagina::SeqFasato))
        AbilitoConservandoFuoco(home, true);
}

void RegistroPaginaLeggoOwl()
{
    // Only a maker is stored here; the read waits until the registry builds the page.
    RegistroPagine::istanza().registro(Pagina::LeggoOwl, [] { return new LeggoOwl; });
    RegistroRecuperoLeggoOwl();
    RegistroSeguitiLeggoOwl();
}

} // namespace gasecu
