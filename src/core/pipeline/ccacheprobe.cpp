#include "core/pipeline/ccacheprobe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace {

// ccache answers from its configuration alone, in milliseconds; one that
// does not is taken to be able to cache.
const int answerTimeoutMs = 3000;

QString cacheFolder(const QProcessEnvironment &environment)
{
    QProcess ccache;
    ccache.setProcessEnvironment(environment);
    ccache.setStandardInputFile(QProcess::nullDevice());
    ccache.start(QStringLiteral("ccache"), {QStringLiteral("-k"), QStringLiteral("cache_dir")},
                 QIODevice::ReadOnly);
    if (!ccache.waitForFinished(answerTimeoutMs)) {
        ccache.kill();
        ccache.waitForFinished(-1);
        return QString();
    }
    if (ccache.exitStatus() != QProcess::NormalExit || ccache.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(ccache.readAllStandardOutput()).trimmed();
}

// Whether a folder can be written or, where it is missing, made: the nearest
// part of its path that exists must be a folder that can be written.
bool canWriteFolder(const QString &folder)
{
    QString path = QDir::cleanPath(folder);
    for (;;) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            return info.isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return false;
        path.truncate(slash);
    }
}

} // namespace

QString unwritableCcacheFolder(const QProcessEnvironment &environment)
{
    const QString folder = cacheFolder(environment);
    if (folder.isEmpty() || !folder.startsWith(QLatin1Char('/')) || canWriteFolder(folder))
        return QString();
    return folder;
}

QString ccacheSkippedText(const QString &folder)
{
    return QStringLiteral("⚠️ ccache 无法写入缓存目录 ") + folder +
           QStringLiteral("，本次不用编译缓存");
}
