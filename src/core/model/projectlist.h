#pragma once

#include <array>
#include <cstddef>

// The lists of text entries a project holds. Every list works the same way
// (adds refuse a duplicate, removes drop every equal entry, entries are
// renamed and moved in place); they differ only in the data of their row
// below. A new list is one enumerator here and its row in projectLists, in
// the same order: the model, the project file and the file's reader take it
// from there.
enum class ProjectList
{
    IncludeDirs,
    Libraries,
    Defines,
    CompilerOptions,
    Packages,
    // Sources the user removed from an imported folder's directories; the
    // next import of the folder leaves them out. Shown in no list of the
    // window: the user edits it by removing and adding sources.
    ExcludedSources,
    LinkOptions,
};

struct ProjectListInfo
{
    ProjectList list;
    const char *key; // the list's member in the project file
    // A list that came after the first project files is written only when
    // it holds entries, so that every older project file reads and writes
    // as it did before the list existed.
    bool writtenWhenEmpty;
};

// clang-format off
inline constexpr ProjectListInfo projectLists[] = {
    {ProjectList::IncludeDirs,     "includeDirs",     true},
    {ProjectList::Libraries,       "libraries",       true},
    {ProjectList::Defines,         "defines",         true},
    {ProjectList::CompilerOptions, "compilerOptions", true},
    {ProjectList::Packages,        "packages",        false},
    {ProjectList::ExcludedSources, "excludedSources", false},
    {ProjectList::LinkOptions,     "linkOptions",     false},
};
// clang-format on

inline constexpr std::size_t projectListCount = std::size(projectLists);

constexpr std::size_t indexOf(ProjectList list)
{
    return static_cast<std::size_t>(list);
}

constexpr bool rowsFollowTheEnumeration()
{
    for (std::size_t i = 0; i < projectListCount; ++i) {
        if (indexOf(projectLists[i].list) != i)
            return false;
    }
    return true;
}
static_assert(rowsFollowTheEnumeration(), "one row per list, in the order of ProjectList");

// Lists indexed by ProjectList: the model's content and what a load puts in
// place.
template <typename List> class PerProjectList
{
public:
    List &operator[](ProjectList list) { return lists[indexOf(list)]; }
    const List &operator[](ProjectList list) const { return lists[indexOf(list)]; }

private:
    std::array<List, projectListCount> lists{};
};
