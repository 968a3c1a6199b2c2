/*
 * Gives the application its identity and the Fusion style, then installs Qt's own Simplified
 * Chinese texts.
 */
#include "startup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

void prepareApplication(QApplication &app)
{
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kestrane.Tarnwick"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    auto *qtTexts = new QTranslator(&app);
    // A missing translation file is no error: Qt's texts then stay untranslated. The translator
    // belongs to app either way.
    if (qtTexts->load(QStringLiteral("qtbase_zh_CN"),
                      QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
}
