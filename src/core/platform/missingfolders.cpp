/*
 * Makes the missing part of a folder path and remembers which folders this call made, so that they
 * can be taken back.
 */
#include "core/platform/missingfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

MissingFolders createMissingFolders(const QString &folder)
{
    MissingFolders result;
    QStringList missing;
    // Climbs until a folder exists: with only /a there, /a/b/c gives /a/b, then /a/b/c.
    for (QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
         !QFileInfo::exists(path); path = QFileInfo(path).path()) {
        missing.prepend(path);
        if (path == QLatin1String("/"))
            break;
    }
    for (const QString &path : qAsConst(missing)) {
        // A folder that appeared meanwhile is no error, but it is not recorded either, so
        // removeCreated() leaves it alone.
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) {
            result.created.append(path);
        } else if (errno != EEXIST) {
            result.error = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
    }
    return result;
}

void MissingFolders::removeCreated() const
{
    for (auto it = created.crbegin(); it != created.crend(); ++it)
        ::rmdir(QFile::encodeName(*it).constData());
}
