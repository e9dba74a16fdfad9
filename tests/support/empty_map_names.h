#pragma once
// The pages that save the ECU's maps as a user map, Save pressed by the keys
// with a name missing: the page names what is missing and hands the keys to
// it, the tree without a fuel folder, else the first empty box; the text stays
// once that box has the keys and goes once the fuel folder is chosen, and
// nothing is written to the ECU.
#include "widgets/map_name_fields.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace gasecu::test {

struct SalvataggioNomi {
    AlberoECampiMappa& pagina;
    QPushButton* salva;
    QLabel* messaggio;
    QTreeWidgetItem* carburante; // the LPG node
    std::function<void(QTreeWidgetItem*)> clicco;
    std::function<QString(const char*)> testo; // a key of the page's section
    std::function<int()> scritture;            // the requests that write to the ECU so far
    std::function<void()> lascioPassare;       // a second of the program's time
};

// The window must have the keyboard, so that the boxes see the keys come and go.
inline void ProvoNomiVuoti(const SalvataggioNomi& p)
{
    const struct {
        const char* nome;
        bool carburante; // LPG chosen, else the tree's root
        const char* nomi[4];
        const char* chiave;
        QLineEdit* AlberoECampiMappa::*casella; // null: the tree
    } casi[] = {
        {"all four empty", true, {"", "", "", ""}, "SEGNALAZIONE1.6", &AlberoECampiMappa::NomeMarca},
        {"the model empty", true, {"A", "", "", ""}, "SEGNALAZIONE1.7", &AlberoECampiMappa::NomeModello},
        {"the ECU empty", true, {"A", "B", "", "x"}, "SEGNALAZIONE1.8", &AlberoECampiMappa::NomeCentralina},
        {"the file name empty", true, {"A", "B", "C", ""}, "SEGNALAZIONE1.9", &AlberoECampiMappa::NomeOwlMod},
        {"no fuel folder", false, {"", "", "", ""}, "SEGNALAZIONE1.0", nullptr},
    };
    AlberoECampiMappa& a = p.pagina;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QTreeWidgetItem* n = c.carburante ? p.carburante : a.LMappe->topLevelItem(0);
        ASSERT_NE(n, nullptr);
        p.clicco(n);
        QLineEdit* caselle[] = {a.NomeMarca, a.NomeModello, a.NomeCentralina, a.NomeOwlMod};
        for (int i = 0; i < 4; ++i) {
            caselle[i]->setFocus();
            caselle[i]->selectAll();
            QTest::keyClick(caselle[i], Qt::Key_Backspace);
            QTest::keyClicks(caselle[i], c.nomi[i]);
        }
        p.salva->setFocus();
        const int prima = p.scritture();
        QTest::keyClick(p.salva, Qt::Key_Space);
        QCoreApplication::processEvents();
        ASSERT_FALSE(p.testo(c.chiave).isEmpty());
        EXPECT_EQ(p.messaggio->text().toStdString(), p.testo(c.chiave).toStdString());
        QWidget* atteso = c.casella ? static_cast<QWidget*>(a.*c.casella) : a.LMappe;
        EXPECT_EQ(QApplication::focusWidget(), atteso)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        p.lascioPassare();
        EXPECT_EQ(p.scritture(), prima) << "nothing is written to the ECU";
        if (!c.carburante) {
            // the fuel folder asked for chosen, its request goes from the line
            p.clicco(p.carburante);
            EXPECT_NE(p.messaggio->text().toStdString(), p.testo(c.chiave).toStdString());
        }
    }
}

} // namespace gasecu::test
