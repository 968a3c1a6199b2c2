#pragma once

#include <QByteArray>
#include <QStringList>

// The headers that the #include lines of a C file name, as written between
// the quotes ("net/http.h") or the angle brackets (<time.h>), each once per
// form, in the order of first mention. Lines are read as the preprocessor
// starts them: blanks, "#", blanks, "include".
struct IncludedHeaders
{
    QStringList quoted;
    QStringList angled;

    // Adds those of other's names it does not hold yet.
    void merge(const IncludedHeaders &other);
};

// Reads at most byteLimit bytes from the descriptor, which it does not close.
IncludedHeaders includedHeaders(int descriptor, qint64 byteLimit = 32 * 1024 * 1024);

// The same for text already in memory.
IncludedHeaders includedHeaders(const QByteArray &text);
