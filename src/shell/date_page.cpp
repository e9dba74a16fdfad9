/*
 * Runs a small modal dialog in which the user confirms or corrects the date before the program
 * goes on. The constructor fills three digit-only boxes from the day it is given; each edit then
 * repeats the date check, which colours the boxes and switches the confirm button. Confirming
 * checks once more, hands the date to the registered clock setter or else to timedatectl, and
 * closes. The outcome travels in Tasto_Premuto, which MostroCalendario reads after the dialog has
 * ended: 1 for confirm, 3 for cancel.
 */
#include "shell/language.h"
#include "shell/typing_limit.h"
#include "shell/look.h"
#include "shell/ui.h"
#include "platform/port.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace gasecu {

namespace {
// Positions and widths are in twips; the fixed top and height keep the boxes in one row. massimo
// limits the characters typed, and the validator belongs to the box, so Qt deletes both together.
QLineEdit* casella(QWidget* genitore, const char* nome, int sinistra, int larghezza, int massimo)
{
    auto* e = new QLineEdit(genitore);
    e->setObjectName(QLatin1String(nome));
    e->setGeometry(Twip(sinistra), Twip(1320), Twip(larghezza), Twip(315));
    LimiteBattitura::imposto(e, massimo);
    e->setAlignment(Qt::AlignCenter);
    // only digits (and backspace) get in
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    e->setAutoFillBackground(true);
    return e;
}
QLabel* fissa(QWidget* genitore, const QString& testo, int sinistra, int alto, int larghezza)
{
    auto* l = CreoEtichetta(genitore, QString());
    l->setText(testo);
    l->setGeometry(Twip(sinistra), Twip(alto), Twip(larghezza), Twip(255));
    l->setAlignment(Qt::AlignCenter);
    return l;
}
} // namespace

Calendario::Calendario(const QDate& dataToCheck, const QDate& oggi, QWidget* genitore)
    : QDialog(genitore, FinestraRiquadro), DataToCheck(dataToCheck)
{
    const QString sez = QStringLiteral("Calendario");
    setObjectName(sez);
    setFixedSize(Twip(6210), Twip(1800));
    setWindowTitle(LeggoTestoLingua(sez, QStringLiteral("CAPTION.0")));
    setWindowIcon(IconaEdizione());
    QFont f = font();
    f.setBold(true);
    setFont(f);

    for (int i = 0; i < 2; ++i) {
        auto* l = CreoEtichetta(this, QStringLiteral("lblCal_%1").arg(i));
        l->setText(LeggoTestoLingua(sez, QStringLiteral("LBLCAL.") + QString::number(i)));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, i == 0 ? Qt::red : Qt::blue);
        l->setPalette(p);
        if (i == 0) {
            l->setGeometry(Twip(120), Twip(120), Twip(5895), Twip(855));
            l->setWordWrap(true);
            QFont g = l->font();
            g.setPointSizeF(9.75);
            l->setFont(g);
        } else {
            l->setGeometry(Twip(120), Twip(1380), Twip(1400), Twip(255));
        }
    }
    giorno_ = casella(this, "txtGiorno", 1560, 375, 2);
    mese_ = casella(this, "txtMese", 2160, 375, 2);
    anno_ = casella(this, "txtAnno", 2760, 615, 4);
    // The captions end at 1060 + 255 = 1315, just above the boxes at 1320. The separators fill the
    // gaps exactly: the day box ends at 1560 + 375 = 1935, and 1935 + 225 = 2160 is where the
    // month box starts.
    fissa(this, LeggoTestoLingua(sez, QStringLiteral("LBLFORMATO.0")), 1560, 1060, 375);
    fissa(this, LeggoTestoLingua(sez, QStringLiteral("LBLFORMATO.1")), 2160, 1060, 375);
    fissa(this, LeggoTestoLingua(sez, QStringLiteral("LBLFORMATO.2")), 2760, 1060, 615);
    fissa(this, LeggoTestoLingua(sez, QStringLiteral("LBLSEPARATORE")), 1935, 1350, 225);
    fissa(this, LeggoTestoLingua(sez, QStringLiteral("LBLSEPARATORE")), 2535, 1350, 225);

    conferma_ = new QPushButton(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("CONFERMA")), this);
    conferma_->setObjectName(QStringLiteral("cmdConferma"));
    conferma_->setGeometry(Twip(3600), Twip(1290), Twip(1215), Twip(375));
    auto* annulla = new QPushButton(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("ANNULLA1")), this);
    annulla->setObjectName(QStringLiteral("cmdAnnulla"));
    annulla->setGeometry(Twip(4920), Twip(1290), Twip(1215), Twip(375));
    connect(conferma_, &QPushButton::clicked, this, &Calendario::conferma);
    // done(3) emits neither accepted nor rejected, so the handler of rejected below does not run
    // for this button and the value has to be set here.
    connect(annulla, &QPushButton::clicked, this, [this] {
        Tasto_Premuto = 3;
        done(3);
    });
    // Escape and the close box leave the program as Cancel does: the page says so
    connect(this, &QDialog::rejected, this, [this] { Tasto_Premuto = 3; });

    // 5 stands only until a way out of the dialog replaces it.
    Tasto_Premuto = 5;
    pronto_ = false;
    // The boxes are filled before their signals are connected and pronto_ is raised last, so the
    // first check runs once, on the complete date.
    giorno_->setText(QString::number(oggi.day()));
    mese_->setText(QString::number(oggi.month()));
    anno_->setText(QString::number(oggi.year()));
    for (QLineEdit* e : {giorno_, mese_, anno_})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (pronto_)
                ControlloDataInserita();
        });
    pronto_ = true;
    ControlloDataInserita();
}

// The first part that differs decides, and an equal date passes. Against 15/03/2024, 14/03/2024
// fails, while 01/04/2024 passes on its month although its day is lower.
bool Calendario::ControlloDataNonAnteriore(int g, int m, int a) const
{
    if (a != DataToCheck.year())
        return a > DataToCheck.year();
    if (m != DataToCheck.month())
        return m > DataToCheck.month();
    return g >= DataToCheck.day();
}

// An empty box fails toInt, so a half-typed date counts as invalid. The earliest year accepted is
// 2008, and QDate::isValid turns down days the month lacks, such as 31/04. Each call also
// refreshes the colours and the button.
bool Calendario::ControlloDataInserita()
{
    bool okG = false, okM = false, okA = false;
    const int g = giorno_->text().toInt(&okG), m = mese_->text().toInt(&okM), a = anno_->text().toInt(&okA);
    const bool valida = okG && okM && okA && g >= 1 && g <= 31 && m >= 1 && m <= 12 && a > 2007
        && QDate::isValid(a, m, g) && ControlloDataNonAnteriore(g, m, a);
    ColoroCampiData(valida);
    return valida;
}

void Calendario::ColoroCampiData(bool valida)
{
    for (QLineEdit* e : {giorno_, mese_, anno_}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, valida ? QColor(0, 255, 0) : QColor(255, 0, 0));
        e->setPalette(p);
    }
    conferma_->setEnabled(valida);
}

void Calendario::conferma()
{
    if (!ControlloDataInserita())
        return;
    const QDate data(anno_->text().toInt(), mese_->text().toInt(), giorno_->text().toInt());
    QString errore;
    // A registered ImpostatoreData takes precedence; timedatectl is used only when there is none.
    auto imposto = [](const QDate& d, QString* e) {
        if (auto* i = Porta<ImpostatoreData>::attiva())
            return i->imposto(d, e);
        return ImpostoDataConTimedatectl(d, e);
    };
    if (!imposto(data, &errore)) {
        // start-up goes on with the clock as it is; the fitter is told why
        MostroMessaggio(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("ERRORE_DATA_SISTEMA"))
                            + (errore.isEmpty() ? QString() : QStringLiteral("\n") + errore),
                        stile::Avviso, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")), 0);
    }
    // 1 means that a valid date was confirmed, not that the clock was changed: a failed setting
    // arrives here too.
    Tasto_Premuto = 1;
    done(1);
}

int MostroCalendario(const QDate& dataBuild, const QDate& oggi)
{
    InstalloTipoRiquadri(); // before the main window, which installs it too
    // The dialog lives on the stack and exec() blocks until it closes, so its result can still be
    // read before it is destroyed.
    Calendario c(dataBuild, oggi);
    c.exec();
    return c.Tasto_Premuto;
}

} // namespace gasecu
