/*
 * Traces an object path of CMake's makefiles back to the source by cutting off the target folder
 * and the object suffix, and tests whether one path lies under another by text alone. Only the
 * choice between a source inside and outside the project looks at the disk.
 */
#include "core/pipeline/cmakeplaces.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString sourceOfCMakeObject(const QString &object, const QString &fileName,
                            const QString &projectDirectory)
{
    static const QLatin1String cmakeFiles("CMakeFiles/");
    int files = 0;
    if (!object.startsWith(cmakeFiles)) {
        // For "sub/CMakeFiles/demo.dir/a.c.o" the slash is found at 3, so files is 4; a miss, -1,
        // becomes 0.
        files = object.indexOf(QLatin1Char('/') + cmakeFiles) + 1;
        if (files == 0)
            return QString();
    }
    const int targetFolder = object.indexOf(QLatin1String(".dir/"), files + cmakeFiles.size());
    if (targetFolder < 0)
        return QString();
    QString source = object.mid(targetFolder + 5);
    for (const QLatin1String suffix : {QLatin1String(".o"), QLatin1String(".obj")}) {
        if (source.endsWith(suffix)) {
            source.chop(suffix.size());
            break;
        }
    }
    if (source.section(QLatin1Char('/'), -1) != fileName)
        return QString();
    // CMake writes a ".." of the source's path as "__".
    QStringList parts = source.split(QLatin1Char('/'));
    for (QString &part : parts)
        if (part == QLatin1String("__"))
            part = QStringLiteral("..");
    source = parts.join(QLatin1Char('/'));
    // A source outside the project is named by its whole path without the
    // leading slash; inside it, by its path in the project folder.
    const QString inProject = QDir::cleanPath(projectDirectory + QLatin1Char('/') + source);
    const QString elsewhere = QDir::cleanPath(QLatin1Char('/') + source);
    // The project folder wins when both files exist, and also when neither does.
    if (!QFileInfo::exists(inProject) && QFileInfo::exists(elsewhere))
        return elsewhere;
    return inProject;
}

bool isInsideFolder(const QString &path, const QString &folder)
{
    // The closing slash keeps /a/bc from counting as inside /a/b.
    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(inside) && path.size() > inside.size();
}
