#pragma once
// Every way a question can end once its box shows: a button, a key, its
// frame's close box, or the program closing every box. A watcher ends the next
// box the given way and keeps what the box was as it opened.
#include "shell/host.h"
#include "shell/questions.h"
#include "shell/ui.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace gasecu::test {

enum class FineDomanda { Si, No, Annulla, Invio, Escape, Chiusura, DalProgramma };

inline const char* NomeFine(FineDomanda f)
{
    switch (f) {
    case FineDomanda::Si: return "Yes";
    case FineDomanda::No: return "No";
    case FineDomanda::Annulla: return "Cancel";
    case FineDomanda::Invio: return "Return";
    case FineDomanda::Escape: return "Escape";
    case FineDomanda::Chiusura: return "CloseBox";
    case FineDomanda::DalProgramma: return "ClosedByTheProgram";
    }
    return "?";
}
inline std::ostream& operator<<(std::ostream& o, FineDomanda f) { return o << NomeFine(f); }

// The endings a question of Yes and No (and Cancel) has.
inline std::vector<FineDomanda> FiniSiNo()
{
    return {FineDomanda::Si, FineDomanda::No, FineDomanda::Invio, FineDomanda::Escape, FineDomanda::Chiusura,
            FineDomanda::DalProgramma};
}
inline std::vector<FineDomanda> FiniSiNoAnnulla()
{
    auto f = FiniSiNo();
    f.push_back(FineDomanda::Annulla);
    return f;
}

inline QPushButton* TastoDellEsito(MsgBox1& box, int esito)
{
    for (QPushButton* b : box.tasti)
        if (b->property("esito").toInt() == esito)
            return b;
    return nullptr;
}

// What a question showed as it opened.
struct DomandaVista {
    bool vista = false;
    QString testo, titolo;
    IconaMessaggio icona = IconaMessaggio::Nessuna;
    std::vector<int> esiti;   // its buttons, left to right
    int esitoDelFuoco = 0;    // the button with the keys as it opened (0: none)
};

// Ends the next box that shows the given way, as long as it lives.
class ChiudoLaDomanda {
public:
    explicit ChiudoLaDomanda(FineDomanda fine) : fine_(fine)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { guardo(); });
        timer_.start();
    }
    const DomandaVista& vista() const { return vista_; }

private:
    void guardo()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<MsgBox1*>(w);
            if (!box || !box->isVisible())
                continue;
            timer_.stop();
            vista_.vista = true;
            vista_.testo = box->findChild<QLabel*>(QStringLiteral("Segnalazione"))->text();
            vista_.titolo = box->windowTitle();
            if (auto* i = box->findChild<QLabel*>(QStringLiteral("Icona")))
                vista_.icona = IconaMessaggio(i->property("icona").toInt());
            for (QPushButton* b : box->tasti) {
                vista_.esiti.push_back(b->property("esito").toInt());
                if (box->focusWidget() == b)
                    vista_.esitoDelFuoco = vista_.esiti.back();
            }
            finisco(*box);
            return;
        }
    }
    void finisco(MsgBox1& box)
    {
        auto premo = [&box](int tasto) {
            QWidget* w = box.focusWidget() ? box.focusWidget() : static_cast<QWidget*>(&box);
            QKeyEvent giu(QEvent::KeyPress, tasto, Qt::NoModifier);
            QApplication::sendEvent(w, &giu);
        };
        auto clicco = [&box](int esito) {
            QPushButton* b = TastoDellEsito(box, esito);
            if (!b) {
                ADD_FAILURE() << "the question has no button " << esito;
                box.close();
                return;
            }
            b->click();
        };
        switch (fine_) {
        case FineDomanda::Si: clicco(EsitoSi); break;
        case FineDomanda::No: clicco(EsitoNo); break;
        case FineDomanda::Annulla: clicco(EsitoAnnulla); break;
        case FineDomanda::Invio: premo(Qt::Key_Return); break;
        case FineDomanda::Escape: premo(Qt::Key_Escape); break;
        case FineDomanda::Chiusura: box.close(); break;
        case FineDomanda::DalProgramma: MsgBox1::chiudoTutte(); break;
        }
    }
    FineDomanda fine_;
    QTimer timer_;
    DomandaVista vista_;
};

} // namespace gasecu::test
