#pragma once
// The offline pages in the whole program: opened from the home menu's
// utilities on a temporary data folder, message boxes answered as a user would.
#include "tests/app/program_fixture.h"

#include "home/home_page.h"
#include "platform/files.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QLabel>
#include <QTimer>

#include <deque>

namespace gasecu::test {

// Answers the program's message boxes in turn with the given buttons (0 the
// first; Invio the Return key on the button that holds the keys) and keeps
// what each one said.
class Risposte {
public:
    Risposte()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { guardo(); });
        timer_.start();
    }
    static constexpr int Invio = -1;
    void aggiungo(int tasto) { tasti_.push_back(tasto); }
    QStringList mostrati;
    // Runs while each box is shown, before it is answered.
    std::function<void()> alMessaggio;

private:
    void guardo()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<MsgBox1*>(w);
            if (!box || !box->isVisible() || box == ultimo_)
                continue;
            ultimo_ = box;
            if (auto* l = box->findChild<QLabel*>(QStringLiteral("Segnalazione")))
                mostrati << l->text();
            if (alMessaggio)
                alMessaggio();
            const int t = tasti_.empty() ? 0 : tasti_.front();
            if (!tasti_.empty())
                tasti_.pop_front();
            if (t == Invio) {
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : static_cast<QWidget*>(box), Qt::Key_Return);
                return;
            }
            box->tasti[std::size_t(std::min<int>(t, int(box->tasti.size()) - 1))]->click();
            return;
        }
    }
    QTimer timer_;
    std::deque<int> tasti_;
    QPointer<MsgBox1> ultimo_;
};

class ProgrammaOffline : public Programma {
protected:
    // The page of a utilities option, opened from the home menu (no link needed).
    template <class P>
    P* apro(Pagina p)
    {
        if (!avviato_) {
            avvio(modello("QKS"));
            if (HasFatalFailure())
                return nullptr;
            avviato_ = true;
        }
        auto* seq = dynamic_cast<SeqFasato*>(home);
        if (!seq)
            return nullptr;
        seq->clickFunzione(3);
        seq->clickOpzione(RigaDi(p).opzioneUtilita);
        return dynamic_cast<P*>(RegistroPagine::istanza().pagina(p));
    }
    static std::filesystem::path programma() { return CartellaProgramma; }
    static void scrivo(const std::filesystem::path& f, const QByteArray& dati)
    {
        ASSERT_TRUE(createFolders(f.parent_path()));
        ASSERT_TRUE(writeFileWhole(f, dati));
    }
    static QByteArray leggo(const std::filesystem::path& f) { return readFileWhole(f).value_or("<none>"); }
    static QString testo(const char* sezione, const char* chiave) { return LeggoTestoLingua(sezione, chiave); }

    bool avviato_ = false;
};

} // namespace gasecu::test
