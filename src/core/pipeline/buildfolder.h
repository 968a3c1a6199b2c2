#pragma once

#include <QString>
#include <QStringList>

// What is in the folder a configure step is about to replace.
enum class BuildFolderState
{
    Missing,
    Empty,
    BuildTree, // holds CMakeCache.txt or CMakeFiles/
    Foreign,   // anything else: the user's files, a plain file, a symbolic link
};

BuildFolderState inspectBuildFolder(const QString &path);

// Prepares a build folder for a fresh build. Only a folder that is empty or a
// CMake build tree is touched; anything else is left exactly as it is and
// Refused. In a build tree, what builds made goes: CMake's files and the
// programs linked there with their outputs. Everything else is the user's
// (a program's data/ beside it) and stays, its names in keptEntries.
// A removal that fails part-way, or a folder with another file system mounted
// inside what would go (which is never entered), is NotRemoved, and a tree
// deeper than the walk goes TooDeep, neither touched; a missing folder that
// cannot be made (a read-only project folder) is NotCreated.
enum class BuildFolderReset
{
    Created,
    Replaced,
    Refused,
    NotRemoved,
    NotCreated,
    TooDeep
};

BuildFolderReset resetBuildFolder(const QString &path, QStringList *keptEntries = nullptr);

// Why a build folder could not be prepared, in the user's words; empty when it
// could.
QString buildFolderFailureText(BuildFolderReset reset, const QString &path);

// The line of the build's output that names the user's entries a reset kept.
QString keptEntriesText(const QStringList &kept);
