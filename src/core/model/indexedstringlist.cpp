#include "core/model/indexedstringlist.h"

#include <utility>

namespace StringIndex {

bool appendIfAbsent(QStringList &list, QSet<QString> &index, const QString &value)
{
    const int before = index.size();
    index.insert(value);
    if (index.size() == before)
        return false;
    list.append(value);
    return true;
}

int removeAll(QStringList &list, QSet<QString> &index, const QString &value)
{
    // An absent value cannot be in the list, so the linear pass is skipped.
    if (!index.remove(value))
        return 0;
    return list.removeAll(value);
}

QSet<QString> build(const QStringList &list)
{
    QSet<QString> index;
    index.reserve(list.size());
    for (const QString &entry : list)
        index.insert(entry);
    return index;
}

} // namespace StringIndex

IndexedStringList::IndexedStringList(const QStringList &initial)
    : entries(initial), indexed(initial.isEmpty())
{
}

void IndexedStringList::assign(const QStringList &newEntries)
{
    entries = newEntries;
    index.clear();
    indexed = entries.isEmpty();
}

QSet<QString> &IndexedStringList::ensureIndex() const
{
    if (!indexed) {
        index = StringIndex::build(entries);
        indexed = true;
    }
    return index;
}

bool IndexedStringList::appendIfAbsent(const QString &value)
{
    return StringIndex::appendIfAbsent(entries, ensureIndex(), value);
}

int IndexedStringList::removeAll(const QString &value)
{
    // A remove needs no index: one pass over the list does it either way.
    if (!indexed)
        return entries.removeAll(value);
    return StringIndex::removeAll(entries, index, value);
}

bool IndexedStringList::replaceAt(int at, const QString &value)
{
    if (at < 0 || at >= entries.size() || contains(value))
        return false;
    const QString old = std::exchange(entries[at], value);
    index.insert(value);
    // A file may hold the old value more than once; the others stay.
    if (!entries.contains(old))
        index.remove(old);
    return true;
}

bool IndexedStringList::move(int from, int to)
{
    if (from < 0 || to < 0 || from >= entries.size() || to >= entries.size() || from == to)
        return false;
    entries.move(from, to);
    return true;
}

void IndexedStringList::clear()
{
    entries.clear();
    index.clear();
    indexed = true;
}
