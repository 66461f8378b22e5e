#include "russiantexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

void UseRussianToolkitTexts()
{
    static QPointer<QTranslator> installed; // goes with the application that owns it
    QCoreApplication *app = QCoreApplication::instance();
    if (installed || !app)
        return;
    auto *texts = new QTranslator(app);
    // Built in, or else where the system keeps Qt's translations.
    const bool loaded = texts->load(QStringLiteral(":/translations/qtbase_ru.qm"))
        || texts->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded && QCoreApplication::installTranslator(texts))
        installed = texts;
    else
        delete texts;
}
