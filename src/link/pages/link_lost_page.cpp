/*
 * Shows the advice that the link is lost, with the reason the port gives, and resets the attempt
 * count when it closes. The page registry creates the window through a registered function, and
 * showing it means loading it there, centring it and giving it the focus. The OK button only sets
 * a request, which a 200 ms timer picks up to have the registry unload the page. A close from
 * outside is turned into the same unloading, so both ways end in the same closing steps.
 */
#include "link/pages/link_lost_page.h"

#include "link/scheduler.h"
#include "link/status.h"
#include "platform/services.h"
#include "shell/language.h"
#include "shell/ui.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace gasecu {

// Joins the numbered lines from 0 upwards; the first blank one ends the text, even if higher
// numbers follow. The port's error, when there is one, comes last after an empty line.
QString TestoOutAgganci()
{
    QString testo;
    for (int n = 0;; ++n) {
        const QString riga = LeggoTestoLingua(QStringLiteral("OutAgganci"), QStringLiteral("SEGNALAZIONE.") + QString::number(n));
        if (riga.trimmed().isEmpty())
            break;
        testo += riga + QStringLiteral("\r\n");
    }
    if (const QString perche = TestoErrorePorta(); !perche.isEmpty())
        testo += QStringLiteral("\r\n") + perche;
    return testo;
}

OutAgganci::OutAgganci(QWidget* genitore) : QWidget(genitore, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("OutAgganci"));
    setFixedSize(Twip(6270), Twip(3135));
    ImpostoColoreSfondo(this);
    setWindowIcon(IconaEdizione());
    RichiestaChiusura = 0;
    setWindowTitle(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));

    QFont grassetto = font();
    grassetto.setBold(true);
    grassetto.setPointSizeF(9.75);

    Esci = new QPushButton(this);
    Esci->setObjectName(QStringLiteral("Esci"));
    Esci->setGeometry(Twip(2520), Twip(2400), Twip(1215), Twip(495));
    Esci->setFont(grassetto);
    Esci->setText(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("OK")));
    connect(Esci, &QPushButton::clicked, this, [this] { RichiestaChiusura = 99; });

    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setGeometry(Twip(240), Twip(240), Twip(5895), Twip(1935));
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setWordWrap(true);
    Segnalazione->setFont(grassetto);
    QPalette p = Segnalazione->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    Segnalazione->setPalette(p);
    Segnalazione->setText(TestoOutAgganci());
    // The label grows with its text (the port's own reason, longer languages);
    // the button and the page follow it.
    const int altezzaTesto = std::max(Twip(1935), Segnalazione->heightForWidth(Twip(5895)));
    Segnalazione->setGeometry(Twip(240), Twip(240), Twip(5895), altezzaTesto);
    Esci->move(Twip(2520), Twip(240) + altezzaTesto + Twip(225));
    // QRect::bottom() is top + height - 1, so the 1 is added back before the lower margin.
    setFixedSize(Twip(6270), Esci->geometry().bottom() + 1 + Twip(240));
    setProperty("centrata", true);

    if (EventLoop* loop = servizi().loop) {
        CosaFaccio = loop->createTimer();
        CosaFaccio->setInterval(200);
        // The close waits for the next tick, so the button's own event is over.
        CosaFaccio->setHandler([this] {
            if (RichiestaChiusura != 99)
                return;
            // Stopped before the unloading, so that no further tick asks for it again.
            CosaFaccio->setEnabled(false);
            RegistroPagine::istanza().scarico(Pagina::OutAgganci);
        });
        CosaFaccio->setEnabled(true);
    }
}

OutAgganci::~OutAgganci() = default;

// chiusa_ lets these steps run once and tells closeEvent that the window may go. With Tentativi at
// 0, the count towards TentativiPerCollegamentoPerso starts over.
void OutAgganci::alloScaricamento()
{
    if (chiusa_)
        return;
    chiusa_ = true;
    if (CosaFaccio)
        CosaFaccio->setEnabled(false);
    AbilitoFinestra(true);
    StatoCollegamento.Tentativi = 0;
}

void OutAgganci::closeEvent(QCloseEvent* e)
{
    // Closed from outside (window manager): the same closing steps.
    if (!chiusa_ && RegistroPagine::istanza().caricata(Pagina::OutAgganci)) {
        // The event is refused while the registry still holds the page, which leaves the closing
        // to scarico. Once chiusa_ is set or the page is no longer loaded, the event is accepted.
        e->ignore();
        RegistroPagine::istanza().scarico(Pagina::OutAgganci);
        return;
    }
    e->accept();
}

void RegistroPaginaOutAgganci()
{
    RegistroPagine::istanza().registro(Pagina::OutAgganci, [] { return new OutAgganci; });
}

void MostroOutAgganci()
{
    QWidget* w = RegistroPagine::istanza().carico(Pagina::OutAgganci);
    if (!w)
        return;
    CentroNellAreaPagine(w);
    w->show();
    w->raise();
    w->activateWindow();
    w->setFocus();
}

} // namespace gasecu
