#include "pages/link/link_lost_page.h"

#include "link/scheduler.h"
#include "link/status.h"
#include "platform/services.h"
#include "shell/language.h"
#include "shell/ui.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace gasecu {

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

QString TestoACapo(const QString& testo, const QFontMetrics& fm, int larghezza)
{
    // A port path is one long word: it may break after its separators, and a
    // piece still wider than the line anywhere, so that none of it is cut.
    static const QString separatori = QStringLiteral("/\\_-.:");
    const QChar spazio(0x200B);
    QString fuori;
    QString pezzo;
    auto chiudoPezzo = [&] {
        QString riga;
        for (const QChar c : pezzo) {
            if (!riga.isEmpty() && fm.horizontalAdvance(riga + c) > larghezza) {
                fuori += riga + spazio;
                riga.clear();
            }
            riga += c;
        }
        fuori += riga;
        pezzo.clear();
    };
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QChar c = testo[i];
        if (c.isSpace()) {
            chiudoPezzo();
            fuori += c;
            continue;
        }
        pezzo += c;
        const bool segue = i + 1 < testo.size() && !testo[i + 1].isSpace();
        if (separatori.contains(c) && segue) {
            chiudoPezzo();
            fuori += spazio;
        }
    }
    chiudoPezzo();
    return fuori;
}

namespace {
// The fitter has read that the ECU does not answer: the page held while the
// link is down is his again, so that he can leave it.
void ChiusaDalTecnico()
{
    ConfermoPerdita();
    // he knows: asked again only once he chooses again
    TacioAvvisoPerdita();
    AbilitoPaginaAttiva(true);
}
} // namespace

OutAgganci::OutAgganci(QWidget* genitore) : QDialog(genitore, FinestraRiquadro)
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
    Esci->setAutoDefault(true);
    Esci->setDefault(true);
    connect(Esci, &QPushButton::clicked, this, [this] { chiedoChiusura(); });

    // The advice reads as a list: each line from the left edge, so that its
    // numbers stand one under the other, in the weight of every caption.
    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setGeometry(Twip(240), Twip(240), Twip(5895), Twip(1935));
    Segnalazione->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Segnalazione->setWordWrap(true);
    QPalette p = Segnalazione->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    Segnalazione->setPalette(p);
    const QString avviso = TestoOutAgganci();
    Segnalazione->setText(TestoACapo(avviso, QFontMetrics(Segnalazione->font()), Twip(5895)));
    // the port's path can be copied whole, and read whole in the tip
    Segnalazione->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Segnalazione->setToolTip(avviso.trimmed());
    // The label grows with its text (the port's own reason, longer languages);
    // the button and the page follow it.
    const int altezzaTesto = std::max(Twip(1935), Segnalazione->heightForWidth(Twip(5895)));
    Segnalazione->setGeometry(Twip(240), Twip(240), Twip(5895), altezzaTesto);
    Esci->move(Twip(2520), Twip(240) + altezzaTesto + Twip(225));
    setFixedSize(Twip(6270), Esci->geometry().bottom() + 1 + Twip(240));
    setProperty("centrata", true);

    if (EventLoop* loop = servizi().loop) {
        CosaFaccio = loop->createTimer();
        CosaFaccio->setInterval(200);
        // The close waits for the next tick, so the button's own event is over.
        CosaFaccio->setHandler([this] {
            if (RichiestaChiusura != 99)
                return;
            CosaFaccio->setEnabled(false);
            ChiusaDalTecnico();
            RegistroPagine::istanza().scarico(Pagina::OutAgganci);
        });
        CosaFaccio->setEnabled(true);
    }
    Esci->setFocus(Qt::OtherFocusReason);
}

OutAgganci::~OutAgganci() = default;

void OutAgganci::chiedoChiusura()
{
    RichiestaChiusura = 99;
    // Without the link's timer nothing would poll for the request.
    if (!CosaFaccio) {
        ChiusaDalTecnico();
        RegistroPagine::istanza().scarico(Pagina::OutAgganci);
    }
}

void OutAgganci::reject() { chiedoChiusura(); }
void OutAgganci::accept() { chiedoChiusura(); }

void OutAgganci::keyPressEvent(QKeyEvent* e)
{
    const auto m = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int k = e->key();
    if ((m == Qt::AltModifier && k == Qt::Key_O)
        || (m == Qt::NoModifier && (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space))) {
        chiedoChiusura();
        return;
    }
    QDialog::keyPressEvent(e);
}

void OutAgganci::alloScaricamento()
{
    if (chiusa_)
        return;
    chiusa_ = true;
    if (CosaFaccio)
        CosaFaccio->setEnabled(false);
    AbilitoFinestra(true);
    AzzeroTentativi();
}

void OutAgganci::closeEvent(QCloseEvent* e)
{
    // Closed from outside (window manager): the same closing steps.
    if (!chiusa_ && RegistroPagine::istanza().caricata(Pagina::OutAgganci)) {
        e->ignore();
        ChiusaDalTecnico();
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
    if (auto* box = qobject_cast<OutAgganci*>(w))
        box->Esci->setFocus(Qt::OtherFocusReason);
}

} // namespace gasecu
