/*
 * Loads Qt's Chinese texts and installs them application-wide.
 */
#include "core/platform/qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void loadQtTranslation()
{
    // Parented because installTranslator takes no ownership, and the translator must outlive this
    // call.
    auto *qtTexts = new QTranslator(QCoreApplication::instance());
    if (qtTexts->load(QStringLiteral("qtbase_zh_CN"),
                      QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
}
