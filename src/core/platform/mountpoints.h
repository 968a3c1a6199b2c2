#pragma once

#include <QByteArray>
#include <QSet>

// The mount points of this process's view of the file systems, as byte paths
// (from /proc/self/mountinfo), that lie strictly below folder, given as a
// path without links. A walk that must not enter another file system skips
// them by name, before it touches them: a dead network or FUSE mount does
// not answer even a stat. Empty when the list cannot be read.
QSet<QByteArray> mountPointsBelow(const QByteArray &folder);
