#include "core/cmake/builtprogram.h"

#include "core/platform/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The identity of the file at path, not following a link: empty when
// nothing or no regular file stands there.
QByteArray identityOf(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return QByteArray();
    return QByteArray::number(qulonglong(status.st_dev)) + ' ' +
           QByteArray::number(qulonglong(status.st_ino)) + ' ' +
           QByteArray::number(qlonglong(status.st_size)) + ' ' +
           QByteArray::number(qlonglong(status.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(status.st_ctim.tv_nsec));
}

// The record's two lines: the path, then the identity.
QByteArray recordText(const QString &programPath, const QByteArray &identity)
{
    return programPath.toUtf8() + '\n' + identity + '\n';
}

} // namespace

QString builtProgramRecordPath(const QString &buildDirectory)
{
    // Among CMake's own files: the folder stays a build tree to every check,
    // and the reset that empties it hands the record on.
    return buildDirectory + QStringLiteral("/CMakeFiles/tarnwick-program.txt");
}

bool recordBuiltProgram(const QString &buildDirectory, const QString &programPath)
{
    const QByteArray identity = identityOf(programPath);
    if (identity.isEmpty())
        return false;
    const QString record = builtProgramRecordPath(buildDirectory);
    QDir().mkpath(QFileInfo(record).path());
    return writeFileAtomically(record, recordText(programPath, identity)).ok();
}

bool isRecordedBuiltProgram(const QString &buildDirectory, const QString &programPath)
{
    const QByteArray identity = identityOf(programPath);
    if (identity.isEmpty())
        return false;
    QFile record(builtProgramRecordPath(buildDirectory));
    // A record is two short lines; anything longer is not one.
    const qint64 longestRecord = 64 * 1024;
    if (!record.open(QIODevice::ReadOnly))
        return false;
    return record.read(longestRecord) == recordText(programPath, identity);
}
