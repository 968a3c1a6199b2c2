#pragma once

#include <QProcessEnvironment>
#include <QString>

// The compiler cache that a build adds by itself must not be the reason it
// fails: with a read-only HOME, ccache cannot make its cache and fails every
// compile.

// The folder ccache would keep its cache in, when ccache cannot write it (it
// is not there and cannot be made, or is read-only); empty when it can, or
// when ccache does not say where.
QString unwritableCcacheFolder(const QProcessEnvironment &environment);

// The line a compile shows when it builds without the cache for that reason.
QString ccacheSkippedText(const QString &folder);
