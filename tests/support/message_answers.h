#pragma once
// Answers the program's message boxes in a page test, in order, as a fitter
// would click them, and keeps the questions asked.
#include "shell/ui.h"

#include <QApplication>
#include <QLabel>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <vector>

namespace gasecu::test {

struct RisposteMessaggi {
    QObject contesto; // the answering timers go with the test
    std::vector<int> risposte;
    QStringList domande;

    // Button indexes of the next boxes, one each.
    void rispondo(std::vector<int> tasti)
    {
        risposte = std::move(tasti);
        QTimer::singleShot(0, &contesto, [this] { rispondoOra(); });
    }
    void rispondo(int tasto) { rispondo(std::vector<int>{tasto}); }
    void rispondoOra()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<MsgBox1*>(w); box && box->isVisible() && !risposte.empty()) {
                domande << box->findChild<QLabel*>(QStringLiteral("Segnalazione"))->text();
                const int i = risposte.front();
                risposte.erase(risposte.begin());
                if (!risposte.empty())
                    QTimer::singleShot(0, &contesto, [this] { rispondoOra(); });
                box->tasti[std::size_t(i)]->click();
                return;
            }
        if (!risposte.empty())
            QTimer::singleShot(10, &contesto, [this] { rispondoOra(); });
    }
};

} // namespace gasecu::test
