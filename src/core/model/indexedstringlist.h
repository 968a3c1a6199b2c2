#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Keeps an ordered list together with a hash index of its entries, so that
// the "is it already there?" question of the add operations costs O(1) even
// for lists of tens of thousands of source files.
//
// The free functions serve callers whose list must stay where it is (for
// example inside a value type they hand out); IndexedStringList bundles the
// list and its index for everyone else.
namespace StringIndex {

// Appends value unless the index already holds it; returns whether it did.
bool appendIfAbsent(QStringList &list, QSet<QString> &index, const QString &value);
// Removes every occurrence of value from both; returns how many list entries went.
int removeAll(QStringList &list, QSet<QString> &index, const QString &value);
// An index that answers contains() for every entry, repeated entries included.
QSet<QString> build(const QStringList &list);

} // namespace StringIndex

class IndexedStringList
{
public:
    IndexedStringList() = default;
    // Repeated entries are kept as they stand (a project file may hold them).
    explicit IndexedStringList(const QStringList &initial);

    void assign(const QStringList &entries);
    bool appendIfAbsent(const QString &value);
    int removeAll(const QString &value);
    // The entry at index becomes value, unless the list holds value already;
    // whether it did (false too for an index outside the list).
    bool replaceAt(int index, const QString &value);
    // The entry at from goes to the place to; false when either is outside
    // the list or they are the same.
    bool move(int from, int to);
    void clear();

    bool contains(const QString &value) const { return ensureIndex().contains(value); }
    const QStringList &list() const { return entries; }

private:
    // Built at the first question, not with the list: most lists read from a
    // file are never added to, and a load should cost no more than its parse.
    QSet<QString> &ensureIndex() const;

    QStringList entries;
    mutable QSet<QString> index;
    mutable bool indexed = true;
};
