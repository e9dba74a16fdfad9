#pragma once
// Answers the program's message boxes in a page test, in order, as a fitter
// would click them, and keeps the questions asked.
#include "shell/ui.h"

#include <QApplication>
#include <QLabel>
#include <QObject>
#include <QStringList>
#include <QPointer>
#include <QTest>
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

// Answers the first box that shows with Return, the keys as they stand when
// it opens, and every later box with its first button; keeps their texts and
// the styles their icons show. Waits for the boxes as long as it lives.
struct InvioSullaDomanda {
    QStringList testi;
    QStringList titoli;
    QTimer guarda;
    QPointer<MsgBox1> ultima;

    InvioSullaDomanda()
    {
        guarda.setInterval(0);
        QObject::connect(&guarda, &QTimer::timeout, [this] { guardo(); });
        guarda.start();
    }
    void guardo()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<MsgBox1*>(w); box && box->isVisible() && box != ultima) {
                ultima = box;
                testi << box->findChild<QLabel*>(QStringLiteral("Segnalazione"))->text();
                titoli << box->windowTitle();
                if (testi.size() == 1)
                    QTest::keyClick(box->focusWidget() ? box->focusWidget() : static_cast<QWidget*>(box), Qt::Key_Return);
                else
                    box->tasti[0]->click();
                return;
            }
    }
};

} // namespace gasecu::test
