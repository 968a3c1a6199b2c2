#include "core/platform/mountpoints.h"

#include <QFile>
#include <QList>

namespace {

// mountinfo writes a space, a tab, a line feed and a backslash of a path as
// three octal digits after a backslash.
QByteArray unescaped(const QByteArray &field)
{
    QByteArray path;
    path.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            bool octal = true;
            int value = 0;
            for (int k = 1; k <= 3; ++k) {
                const char digit = field.at(i + k);
                octal = octal && digit >= '0' && digit <= '7';
                value = value * 8 + (digit - '0');
            }
            if (octal) {
                path += char(value);
                i += 3;
                continue;
            }
        }
        path += c;
    }
    return path;
}

} // namespace

QSet<QByteArray> mountPointsBelow(const QByteArray &folder)
{
    QSet<QByteArray> below;
    QFile mountinfo(QStringLiteral("/proc/self/mountinfo"));
    if (!mountinfo.open(QIODevice::ReadOnly))
        return below;
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    // The file is generated as it is read: readAll, not its size, gives it all.
    const QList<QByteArray> lines = mountinfo.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // id parent major:minor root mount-point options ...
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QByteArray point = unescaped(fields.at(4));
        if (point.startsWith(prefix) && point.size() > prefix.size())
            below.insert(point);
    }
    return below;
}
