/*
 * Shows which requested channels are recorded and, on saving, writes those marks to the settings
 * and stops the recording. The constructor fills up to Righe rows from the shared channel list and
 * keeps the channel's id as item data, from which saving builds the keys. The lists and ticks are
 * disabled, so the one choice open to the user is DisMem, in editions that show it. Save, Exit and
 * a close request all end in esco(), which goes back to the live page once.
 */
#include "pages/recording/settings_page.h"
#include "pages/recording/recording_recovery.h"

#include "live/channel_table.h"
#include "live/recording.h"
#include "live/requested_channels.h"
#include "pages/recording/store_page.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/settings.h"
#include "shell/ui.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace gasecu {

namespace {

const QString Sezione = QStringLiteral("ImpReg");

// Channels the dialog does not list: the sensor enable word, the installation
// type, the error count and the ECU stamp.
bool elencato(int id)
{
    return id >= 0 && id != can::ABILSENS && id != can::TIPO_IMP && id != IdConteggioErrori && id != IdTempoCentralina;
}

QString nomeElenco(int id)
{
    if (id >= 0 && id < NumeroCanali)
        return TabellaCanali[std::size_t(id)].Nome;
    return QString::number(id);
}

} // namespace

ImpReg::ImpReg(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    ImpostoColoreSfondo(this);
    SfondoPagina(this);
    CodicePagina = std::uint8_t(CodiceDi(Pagina::ImpReg));
    setWindowTitle(LeggoTestoLingua(Sezione, QStringLiteral("CAPTION")));
    // Taken before the window title is replaced just below; esco() hands it back on the return to
    // the live page.
    titoloVivo_ = TitoloPaginaVivo();
    if (Finestra())
        Finestra()->impostoTitolo(windowTitle());
    QPalette blu = palette();
    blu.setColor(QPalette::WindowText, QColor(0, 0, 128));

    auto* griglia = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(LeggoTestoLingua(Sezione, QStringLiteral("LABIMPR.%1").arg(i % 2)), this);
        l->setObjectName(QStringLiteral("LabImpR_%1").arg(i));
        l->setPalette(blu);
        l->setAlignment(Qt::AlignCenter);
        // Column 2 is the gap between the two halves, so the four headings land in columns 0, 1, 3
        // and 4.
        griglia->addWidget(l, 0, i + (i >= 2 ? 1 : 0));
        LabImpR[std::size_t(i)] = l;
    }
    griglia->setColumnMinimumWidth(2, Twip(360));
    for (int r = 0; r < Righe; ++r) {
        auto* e = new QComboBox(this);
        e->setObjectName(QStringLiteral("Elenco_%1").arg(r));
        e->setEnabled(false);
        auto* m = new QCheckBox(this);
        m->setObjectName(QStringLiteral("Memorizzato_%1").arg(r));
        // Twelve rows go in the left half, and row 0 is left to the headings: r = 11 goes to
        // column 0, row 12, and r = 12 to column 3, row 1.
        const int colonna = r < 12 ? 0 : 3, riga = 1 + (r < 12 ? r : r - 12);
        griglia->addWidget(e, riga, colonna);
        griglia->addWidget(m, riga, colonna + 1, Qt::AlignHCenter);
        Elenco[std::size_t(r)] = e;
        Memorizzato[std::size_t(r)] = m;
    }
    int r = 0;
    for (const VoceCanaleRichiesto& v : ListaCanaliRichiesti) {
        if (r >= Righe)
            break;
        // A skipped channel uses up no row, since r moves on just after a row is filled.
        if (!elencato(v.IdCanale))
            continue;
        Elenco[std::size_t(r)]->addItem(nomeElenco(v.IdCanale), int(v.IdCanale));
        Elenco[std::size_t(r)]->setCurrentIndex(0);
        Memorizzato[std::size_t(r)]->setChecked(v.Registrato != 0);
        ++r;
    }
    for (QCheckBox* m : Memorizzato)
        m->setEnabled(false);

    DisMem = new QCheckBox(LeggoTestoLingua(Sezione, QStringLiteral("DISMEM.CAPTION")), this);
    DisMem->setObjectName(QStringLiteral("DisMem"));
    DisMem->setPalette(blu);
    // The box takes the current value even when the edition hides it, so saving then puts the same
    // value back.
    DisMem->setChecked(EscludoPrecedenti);
    DisMem->setVisible(FlagEdizione.RVM);
    DisMem->setEnabled(FlagEdizione.RVM);
    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Esci = new QPushButton(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("ESCI")), this);
    Esci->setObjectName(QStringLiteral("Esci"));
    Esci->setToolTip(QStringLiteral("ESC"));
    CaratterePulsantePagina(Esci);
    Salva = new QPushButton(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("SALVA")), this);
    Salva->setObjectName(QStringLiteral("Salva"));
    CaratterePulsantePagina(Salva);
    connect(Esci, &QPushButton::clicked, this, &ImpReg::esco);
    connect(Salva, &QPushButton::clicked, this, &ImpReg::salvo);

    // the lists and their note as one block in the middle of the room above
    // the row; the row at the bottom in the page buttons' size, as on every page
    for (QPushButton* b : {Esci, Salva})
        b->setFixedSize(Twip(1695), Twip(495));
    auto* colonna = new QVBoxLayout(this);
    {
        const QMargins m = colonna->contentsMargins();
        // The bottom margin is about a fifth of the button height: if Twip(495) were 33, int(39.6)
        // - 33 would leave 6.
        colonna->setContentsMargins(m.left(), m.top(), m.right(), int(1.2 * Twip(495)) - Twip(495));
    }
    colonna->addStretch();
    colonna->addLayout(griglia);
    colonna->addWidget(DisMem);
    colonna->addWidget(Segnalazione);
    colonna->addStretch();
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(Esci);
    tasti->addWidget(Salva);
    tasti->addStretch();
    colonna->addLayout(tasti);
    PosizionoFormAlDisegno(this); // within the page area, its buttons in sight
    // the lists are read-only here: the keys start on the first control in
    // use, never on Save, which stops the recording
    (DisMem->isEnabled() ? static_cast<QWidget*>(DisMem) : Esci)->setFocus(Qt::OtherFocusReason);
}

void ImpReg::salvo()
{
    // Rows that were not filled have no current index and are left out. A ticked row for channel 7
    // becomes Mem7 = 1 in CANALI_A0, an unticked one Mem7 = 0.
    QList<VoceProfilo> voci;
    for (std::size_t r = 0; r < Elenco.size(); ++r)
        if (Elenco[r]->currentIndex() >= 0)
            voci.push_back({QStringLiteral("CANALI_A0"), QStringLiteral("Mem%1").arg(Elenco[r]->currentData().toInt()),
                            Memorizzato[r]->isChecked() ? QStringLiteral("1") : QStringLiteral("0")});
    ScrivoImpostazioni(FileImpostazioni(), voci);
    EscludoPrecedenti = DisMem->isChecked();
    // The recording is stopped before its file is forgotten, and both happen before the live page
    // is back.
    FermoRegistrazione();
    DimenticoFileRegistrazione();
    esco();
}

void ImpReg::esco()
{
    if (chiusa_)
        return;
    chiusa_ = true;
    TornoAllaPaginaVivo(Pagina::ImpReg, titoloVivo_);
}

void ImpReg::keyPressEvent(QKeyEvent* e)
{
    // Shift+Esc is left to the default handling, and so is plain Esc while Esci is disabled.
    if (e->key() == Qt::Key_Escape && !(e->modifiers() & Qt::ShiftModifier) && Esci->isEnabled())
        Esci->click();
    else
        QWidget::keyPressEvent(e);
}

void ImpReg::closeEvent(QCloseEvent* e)
{
    // The request becomes the normal exit, or nothing at all while Esci is disabled.
    e->ignore();
    if (Esci->isEnabled())
        esco();
}

void RegistroPaginaImpReg()
{
    RegistroPagine::istanza().registro(Pagina::ImpReg, [] { return new ImpReg; });
    // The timeout row goes in together with the page, so a request lost while this dialog is open
    // finds its recovery.
    RegistroRecuperoImpReg();
}

} // namespace gasecu
