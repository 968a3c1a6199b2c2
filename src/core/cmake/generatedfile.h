#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

class FileHandle;

// The generated CMakeLists.txt as a file: the lines that mark it as this
// program's, the one line in which two generations of a project differ, and
// what may be replaced at its path.

// The line that frames the header and every section title.
const QString &generatedSeparatorLine();
// The second line of every generated file: with the separator above it, what
// tells a generated file from the user's.
const QString &generatedTitleLine();

// "# 生成时间：" and the local time of the generation, with its line feed.
QString timeStampLine(const QDateTime &when);
// A stamp line as timeStampLine() writes it, any time, with its line feed.
bool isTimeStampLine(const QByteArray &line);

// The first line at which a CMakeLists.txt differs from the text the generator
// would write, each line as it stands with its line feed (the last line of a
// file may lack one). A side that has ended has no line there. The time stamp
// line counts as equal whenever both sides hold a time stamp in it: a file
// generated a second ago is still the project's.
struct LineDifference
{
    int lineNumber = 0; // from 1
    std::optional<QByteArray> expected;
    std::optional<QByteArray> found;
};
std::optional<LineDifference> firstDifference(const QByteArray &expected, const QByteArray &found);

// What stands at the path of a CMakeLists.txt. Only a file that this program
// wrote (its first two lines are the header the generator writes), an empty
// file or no file at all may be replaced; anything else is the user's:
// another file, a folder, a FIFO or a symbolic link, live or dangling, since
// writing through a link would replace or create whatever it points to.
enum class CMakeFileState
{
    Absent,
    Empty,
    Generated,
    Foreign
};
// opened, when given, receives the file as it was judged, for a reader that
// must read what was judged and nothing swapped in since.
CMakeFileState inspectCMakeFile(const QString &path, FileHandle *opened = nullptr);
// The same judgement of a file already opened (without following a link):
// what the writer checks once more on the very file it is about to replace.
CMakeFileState inspectOpenCMakeFile(int fd);
// The error text for a path that inspectCMakeFile() calls Foreign.
QString foreignCMakeFileMessage(const QString &path);
// What to do about a source tree whose own CMakeLists.txt or build folder
// stands where the project's would go: the advice of every refusal of them.
QString ownFolderAdvice();
