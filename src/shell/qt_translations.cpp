/*
 * Keeps Qt's own texts in step with LinguaCorrente. A table turns the language file's name into a
 * Qt locale, and the translator in use is held in a function-local static, so each call can take
 * out the previous one before it installs another.
 */
#include "shell/qt_translations.h"

#include "shell/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace gasecu {

namespace {

// The shipped language files; another language file gets Qt's English texts.
struct LinguaQt {
    const char* file;
    const char* locale;
};
constexpr LinguaQt LingueQt[] = {
    {"ITALIANO", "it"},
    {"ESPANOL", "es"},
};

std::unique_ptr<QTranslator>& caricato()
{
    static std::unique_ptr<QTranslator> t;
    return t;
}

} // namespace

QString LocaleLingua(const QString& lingua)
{
    const QString n = lingua.trimmed().toUpper();
    for (const LinguaQt& l : LingueQt)
        if (n == QLatin1String(l.file))
            return QString::fromLatin1(l.locale);
    return {};
}

bool CaricoTraduzioniQt()
{
    if (!QCoreApplication::instance())
        return true; // nothing shows Qt's texts without an application
    std::unique_ptr<QTranslator>& attuale = caricato();
    // Done before the locale is looked up, so a change to English, or a load that fails, does not
    // leave the previous language's texts showing.
    if (attuale) {
        QCoreApplication::removeTranslator(attuale.get());
        attuale.reset();
    }
    const QString locale = LocaleLingua(LinguaCorrente);
    if (locale.isEmpty())
        return true;
    auto t = std::make_unique<QTranslator>();
    if (!t->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(t.get());
    // installTranslator does not take ownership: left in t, the translator would be deleted on
    // return and its texts lost.
    attuale = std::move(t);
    return true;
}

} // namespace gasecu
