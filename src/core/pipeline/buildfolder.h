#pragma once

#include <QString>

// What is in the folder a configure step is about to replace.
enum class BuildFolderState
{
    Missing,
    Empty,
    BuildTree, // holds CMakeCache.txt or CMakeFiles/
    Foreign,   // anything else: the user's files, a plain file, a symbolic link
};

BuildFolderState inspectBuildFolder(const QString &path);

// Prepares an empty build folder. Only a folder that is empty or a CMake build
// tree is emptied first; anything else is left exactly as it is and Refused.
// A removal that fails part-way, or a folder with another file system mounted
// inside it (which is never entered), is NotRemoved; a missing folder that
// cannot be made (a read-only project folder) is NotCreated.
enum class BuildFolderReset
{
    Created,
    Replaced,
    Refused,
    NotRemoved,
    NotCreated
};

BuildFolderReset resetBuildFolder(const QString &path);

// Why a build folder could not be prepared, in the user's words; empty when it
// could.
QString buildFolderFailureText(BuildFolderReset reset, const QString &path);
