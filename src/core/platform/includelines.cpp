/*
 * Scans C source line by line for the headers its #include lines name, without running a
 * preprocessor, so lines inside comments or inactive #if branches count too. Text in memory and
 * text read from a descriptor go through the same collector, which takes complete lines and
 * reports where the unfinished one begins. The caller must hand over that last piece itself, once
 * no more text follows.
 */
#include "core/platform/includelines.h"

#include <QSet>

#include <cerrno>

#include <unistd.h>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The header an #include line names, or an empty text for any other line;
// angled tells the form.
QByteArray headerOf(const char *line, const char *end, bool &angled)
{
    const char *p = line;
    while (p < end && isBlank(*p))
        ++p;
    if (p == end || *p != '#')
        return {};
    ++p;
    while (p < end && isBlank(*p))
        ++p;
    static const char keyword[] = "include";
    // No blank is required after the keyword, so #include<time.h> counts; #include_next stops at
    // the "_" when the opening mark is looked for.
    for (const char *k = keyword; *k; ++k, ++p) {
        if (p == end || *p != *k)
            return {};
    }
    while (p < end && isBlank(*p))
        ++p;
    if (p == end || (*p != '"' && *p != '<'))
        return {};
    angled = *p == '<';
    const char close = angled ? '>' : '"';
    const char *start = ++p;
    while (p < end && *p != close)
        ++p;
    // A missing closing mark or an empty name makes the line count as no include.
    if (p == end || p == start)
        return {};
    return QByteArray(start, int(p - start));
}

// Keeps the sets of seen names beside the ordered lists, so that repeats are found quickly while
// the order of first mention stays. State carries over between calls, which lets one collector
// take a file in pieces.
class IncludeCollector
{
public:
    void line(const char *begin, const char *end)
    {
        bool angled = false;
        const QByteArray header = headerOf(begin, end, angled);
        if (header.isEmpty())
            return;
        const QString name = QString::fromUtf8(header);
        QSet<QString> &seen = angled ? seenAngled : seenQuoted;
        if (seen.contains(name))
            return;
        seen.insert(name);
        (angled ? headers.angled : headers.quoted).append(name);
    }
    // Every complete line of text; returns where the unfinished last one starts.
    int lines(const char *text, int size)
    {
        int start = 0;
        for (int i = 0; i < size; ++i) {
            if (text[i] == '\n') {
                line(text + start, text + i);
                start = i + 1;
            }
        }
        return start;
    }

    IncludedHeaders headers;

private:
    QSet<QString> seenQuoted;
    QSet<QString> seenAngled;
};

// An #include line is short; a longer unfinished line is kept only by its start.
constexpr int longestLineKept = 4096;

void appendMissing(QStringList &into, const QStringList &names)
{
    if (names.isEmpty())
        return;
    // Nothing to compare with, so the list is taken whole; this relies on names holding no
    // repeats, as a collector's lists do.
    if (into.isEmpty()) {
        into = names;
        return;
    }
    QSet<QString> held(into.cbegin(), into.cend());
    for (const QString &name : names) {
        if (!held.contains(name)) {
            held.insert(name);
            into << name;
        }
    }
}

} // namespace

void IncludedHeaders::merge(const IncludedHeaders &other)
{
    appendMissing(quoted, other.quoted);
    appendMissing(angled, other.angled);
}

IncludedHeaders includedHeaders(const QByteArray &text)
{
    IncludeCollector collector;
    const int rest = collector.lines(text.constData(), text.size());
    collector.line(text.constData() + rest, text.constData() + text.size());
    return collector.headers;
}

IncludedHeaders includedHeaders(int descriptor, qint64 byteLimit)
{
    IncludeCollector collector;
    QByteArray pending;
    char buffer[65536];
    qint64 total = 0;
    while (total < byteLimit) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end the loop, and the names found so far are still
        // returned.
        if (got <= 0)
            break;
        total += got;
        pending.append(buffer, int(got));
        const int rest = collector.lines(pending.constData(), pending.size());
        // Keeps just the unfinished line, so an include split between two reads, "#incl" and "ude
        // <a.h>", is whole when its line feed arrives.
        pending.remove(0, rest);
        // Without this, a file with no line feeds would gather in memory up to the byte limit.
        if (pending.size() > longestLineKept)
            pending.truncate(longestLineKept);
    }
    collector.line(pending.constData(), pending.constData() + pending.size());
    return collector.headers;
}
