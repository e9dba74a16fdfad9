/*
 * Shows a modal message box built from a style number, whose low four bits choose the buttons; the
 * same number also decides the icon and the wording of a generic title. mostro creates the box,
 * puts it in a shared list of guarded pointers, waits in exec and then reads the answer from
 * EsitoMessaggio, not from exec's return value. Buttons, closeEvent and chiudoTutte therefore have
 * to store that field before the wait ends. chiudoTutte and aperta reach the open boxes through
 * the same list.
 */
#include "shell/language.h"
#include "shell/look.h"
#include "shell/questions.h"
#include "shell/ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QStyle>
#include <algorithm>

namespace gasecu {

namespace {

struct Tasto {
    const char* chiave;
    // The same key gives the same number in whichever set it stands: ANNULLA is 2 in all three
    // sets that have it.
    int esito;
};
struct InsiemeTasti {
    const char* nome;
    std::vector<Tasto> tasti;
    // One left edge per entry of tasti, in the same order: the constructor reads both lists with
    // one index.
    std::vector<int> sinistra; // form units
};

const InsiemeTasti& insieme(int stile)
{
    // The row's position is the number looked up, so rows cannot be reordered.
    static const InsiemeTasti insiemi[] = {
        {"TastoOK", {{"OK", 1}}, {1680}},
        {"TastoOKCancel", {{"OK", 1}, {"ANNULLA", 2}}, {720, 2640}},
        {"TastoAbortRetryIgnore", {{"INTERROMPI", 3}, {"RIPROVA", 4}, {"IGNORA", 5}}, {240, 1680, 3120}},
        {"TastoSiNoAnnulla", {{"SI", 6}, {"NO", 7}, {"ANNULLA", 2}}, {240, 1680, 3120}},
        {"TastoSiNo", {{"SI", 6}, {"NO", 7}}, {720, 2640}},
        {"TastoRiprovaAnnulla", {{"RIPROVA", 4}, {"ANNULLA", 2}}, {720, 2640}},
    };
    // Higher bits are masked off: style 36 is 32 + 4, so it gives row 4, TastoSiNo.
    const int n = stile & 0x0F;
    // sets 6 to 15 have no buttons of their own: an OK button keeps the box closable
    return insiemi[n <= 5 ? n : 0];
}

std::vector<QPointer<MsgBox1>>& aperte()
{
    // A box can open while another waits, hence a list. An entry turns null by itself when its box
    // is destroyed.
    static std::vector<QPointer<MsgBox1>> v;
    return v;
}

// The generic titles follow what the box is: "Confirm" over a question,
// "Attention" over the rest. A title of its own stays.
QString titoloDi(const QString& titolo, int stile)
{
    const QString attenzione = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1"));
    const QString conferma = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_2"));
    // A generic title passed in is chosen again from the style, so "Attention" over a question
    // still becomes "Confirm".
    const bool generico = titolo.isEmpty() || titolo == attenzione || titolo == conferma;
    if (!generico)
        return titolo;
    const QString t = DomandaDiStile(stile) ? conferma : attenzione;
    return t.isEmpty() ? LeggoTestoLingua(QStringLiteral("MsgBox1"), QStringLiteral("CAPTION")) : t;
}

QPixmap immagineIcona(IconaMessaggio icona, int lato)
{
    // Preset for Informazione, whose case only breaks.
    QStyle::StandardPixmap p = QStyle::SP_MessageBoxInformation;
    switch (icona) {
    case IconaMessaggio::Nessuna:
        return {};
    case IconaMessaggio::Errore:
        p = QStyle::SP_MessageBoxCritical;
        break;
    case IconaMessaggio::Domanda:
        p = QStyle::SP_MessageBoxQuestion;
        break;
    case IconaMessaggio::Avviso:
        p = QStyle::SP_MessageBoxWarning;
        break;
    case IconaMessaggio::Informazione:
        break;
    }
    return QApplication::style()->standardIcon(p).pixmap(lato, lato);
}

} // namespace

MsgBox1::MsgBox1(const QString& testo, int stile, const QString& titolo, int tastoPredefinito, QWidget* genitore)
    : QDialog(genitore, FinestraRiquadro)
{
    setObjectName(QStringLiteral("MsgBox1"));
    setModal(true);
    setFixedSize(Twip(4755), Twip(2205));
    ImpostoColoreSfondo(this);
    setWindowIcon(IconaEdizione());
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setWindowTitle(titoloDi(titolo, stile));

    // The icon the style asks for, left of the text.
    auto* segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    const IconaMessaggio icona = IconaDiStile(stile);
    if (icona == IconaMessaggio::Nessuna) {
        segnalazione->setGeometry(Twip(120), Twip(240), Twip(4455), Twip(1215));
    } else {
        const int lato = Twip(480);
        auto* disegno = CreoEtichetta(this, QStringLiteral("Icona"));
        disegno->setProperty("icona", int(icona));
        disegno->setPixmap(immagineIcona(icona, lato));
        disegno->setGeometry(Twip(120), Twip(240) + (Twip(1215) - lato) / 2, lato, lato);
        segnalazione->setGeometry(Twip(720), Twip(240), Twip(3915), Twip(1215));
    }
    segnalazione->setAlignment(Qt::AlignCenter);
    segnalazione->setWordWrap(true);
    QFont fs = segnalazione->font();
    fs.setBold(false);
    segnalazione->setFont(fs);
    QPalette p = segnalazione->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    segnalazione->setPalette(p);
    // Font, wrapping and text have to be set before the height is measured below.
    segnalazione->setText(testo);
    // A long text (a file named on a line of its own) makes the box taller
    // rather than lose its last lines.
    const int alta = segnalazione->heightForWidth(segnalazione->width());
    // Zero when the text fits. If it needs 100 pixels and the label has 80, label and box grow by
    // 20 and the buttons move down by 20.
    const int oltre = std::max(0, alta - segnalazione->height());
    if (oltre > 0) {
        segnalazione->resize(segnalazione->width(), alta);
        setFixedSize(width(), height() + oltre);
    }

    const InsiemeTasti& s = insieme(stile);
    for (std::size_t i = 0; i < s.tasti.size(); ++i) {
        auto* b = new QPushButton(this);
        // A lone button has the bare name of its set; others add their index, so NO is
        // TastoSiNo_1.
        b->setObjectName(s.tasti.size() == 1 ? QString::fromLatin1(s.nome)
                                             : QString::fromLatin1(s.nome) + QLatin1Char('_') + QString::number(i));
        b->setText(LeggoTestoLingua(QStringLiteral("TASTI"), QLatin1String(s.tasti[i].chiave)));
        b->setGeometry(Twip(s.sinistra[i]), Twip(1680) + oltre, Twip(1335), Twip(375));
        QPalette pb = b->palette();
        pb.setColor(QPalette::Button, QColor(192, 192, 192));
        b->setPalette(pb);
        // The focused button is the one Return presses and the one marked:
        // the mark follows Tab, so the fitter sees what a key will answer.
        b->setAutoDefault(true);
        const int esito = s.tasti[i].esito;
        b->setProperty("esito", esito);
        // esito is captured by value because the loop variable is gone by the time of the click.
        connect(b, &QPushButton::clicked, this, [this, esito] {
            EsitoMessaggio = esito;
            done(esito);
        });
        tasti.push_back(b);
    }
    // Any style outside sets 1 to 5 has the single OK button, so the caller's index is replaced by
    // 0. For the others an index out of range sets no default here.
    const int predefinito = (stile & 0x0F) >= 1 && (stile & 0x0F) <= 5 ? tastoPredefinito : 0;
    if (predefinito >= 0 && predefinito < int(tasti.size())) {
        tasti[predefinito]->setDefault(true);
        tasti[predefinito]->setFocus();
    }
}

// Closing the window without a button counts as no answer, overwriting whatever the field held.
void MsgBox1::closeEvent(QCloseEvent* e)
{
    EsitoMessaggio = EsitoNessuno;
    QDialog::closeEvent(e);
}

int MsgBox1::mostro(const QString& testo, int stile, const QString& titolo, int tastoPredefinito)
{
    InstalloTipoRiquadri(); // a box can come before the main window
    // Guarded because the box has a parent and may be destroyed with it while exec is still
    // waiting; 99 is then the result.
    QPointer<MsgBox1> box = new MsgBox1(testo, stile, titolo, tastoPredefinito, MDISeqF::istanza());
    aperte().push_back(box);
    box->exec();
    int esito = 99;
    if (box) {
        esito = box->EsitoMessaggio;
        delete box;
    }
    // Drops only the null entries, so boxes still waiting further up the call stack stay listed.
    std::erase_if(aperte(), [](const QPointer<MsgBox1>& b) { return b.isNull(); });
    return esito;
}

void MsgBox1::chiudoTutte()
{
    // Nothing is erased here: done only ends the wait, and each box's own mostro deletes it and
    // tidies the list afterwards.
    for (auto& b : aperte()) {
        if (b) {
            b->EsitoMessaggio = EsitoNessuno;
            b->done(99);
        }
    }
}

bool MsgBox1::aperta()
{
    // A box already closed but not yet deleted by mostro is still listed, hence the visibility
    // test.
    for (auto& b : aperte())
        if (b && b->isVisible())
            return true;
    return false;
}

} // namespace gasecu
