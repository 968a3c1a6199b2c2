#pragma once

#include <QString>

// What a file looked like when the program last read or wrote it, so that a
// change by another program (an editor, a checkout) is noticed before the
// program would silently overwrite or ignore it.
struct FileStamp
{
    QString path;
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0; // editors that save by renaming leave a new inode

    static FileStamp of(const QString &path);
    bool operator==(const FileStamp &other) const
    {
        return path == other.path && exists == other.exists && size == other.size &&
               modifiedNs == other.modifiedNs && inode == other.inode;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};
