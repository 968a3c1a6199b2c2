#include "core/model/projectpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace ProjectPaths {

namespace {

QString absoluteIn(const QString &folder, const QString &entry)
{
    if (QDir::isAbsolutePath(entry) || folder.isEmpty())
        return QDir::cleanPath(QFileInfo(entry).absoluteFilePath());
    return QDir::cleanPath(folder + QLatin1Char('/') + entry);
}

// The same file under another name: a link, a second hard link.
struct Identity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;

    static Identity of(const QString &path)
    {
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return {};
        return {true, info.st_dev, info.st_ino};
    }
    bool operator==(const Identity &other) const
    {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
};

} // namespace

bool libraryIsPath(const QString &entry)
{
    return !entry.startsWith(QLatin1Char('-')) && entry.contains(QLatin1Char('/'));
}

QString saveAsRefusal(const ProjectConfig &config, const QString &projectFolder,
                      const QString &target)
{
    const QString path = absoluteIn(QString(), target);
    if (QFileInfo(path).fileName() == QLatin1String("CMakeLists.txt"))
        return QStringLiteral("这是工程生成的 CMakeLists.txt");
    // A target that exists is also compared by identity, which costs a look
    // at each listed file; one that does not can only match by name.
    const Identity targetIdentity = Identity::of(path);
    const auto names = [&](const QString &entry) {
        const QString listed = absoluteIn(projectFolder, entry);
        return listed == path || (targetIdentity.exists && Identity::of(listed) == targetIdentity);
    };

    const QMap<QString, VirtualDir> dirs = config.getVirtualDirs();
    for (auto it = dirs.cbegin(); it != dirs.cend(); ++it) {
        for (const QString &file : it->files) {
            if (names(file))
                return QStringLiteral("这是工程的源文件（虚拟目录 ") + it.key() +
                       QStringLiteral("）");
        }
    }
    const QStringList libraries = config.getLibraries();
    for (const QString &library : libraries) {
        if (libraryIsPath(library) && names(library))
            return QStringLiteral("这是工程的库文件");
    }
    return QString();
}

} // namespace ProjectPaths
