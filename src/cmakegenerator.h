#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class ProjectConfig;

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
CMakeFileState inspectCMakeFile(const QString &path);
// The error text for a path that inspectCMakeFile() calls Foreign.
QString foreignCMakeFileMessage(const QString &path);

// Whether the program built from a project can carry the project's name as
// its file name: no "/", no backslash (which CMake reads as one), no control
// character, neither "." nor "..", at most 255 bytes in UTF-8. An empty name
// is usable: its program is called "output". generate() refuses any other.
bool isUsableProgramName(const QString &projectName);
// The error text for a name that isUsableProgramName() refuses.
QString unusableProgramNameMessage(const QString &projectName);

// Turns a project into the text of a CMakeLists.txt and writes it. The text is
// a pure function of the project and the clock (only the time stamp varies).
class CMakeGenerator : public QObject
{
    Q_OBJECT

public:
    explicit CMakeGenerator(QObject *parent = nullptr);
    ~CMakeGenerator() override;

    // Emits exactly one of the two signals before it returns. Receivers run
    // inside this call, so a modal box in a handler delays the return. A
    // foreign file at the path, and a project whose name cannot name its
    // program, are refused before anything is touched.
    bool generate(const ProjectConfig *config, const QString &path);
    QString generateContent(const ProjectConfig *config);
    QString getLastGeneratedPath() const { return lastGeneratedPath; }

    // A value as one CMake argument that holds exactly the value's characters:
    // unchanged when CMake reads it so as an unquoted argument, otherwise
    // quoted. A ${...} reference in it stays a reference.
    static QString cmakeArgument(const QString &value);
    // Always the quoted form, with CMake's escapes for a backslash, '"', line feed,
    // carriage return and tab.
    static QString quotedArgument(const QString &value);

    // The eight sections, in file order; generateContent joins them.
    QString generateHeader(const ProjectConfig *config);
    QString generateProjectConfig(const ProjectConfig *config);
    QString generateSourceFiles(const ProjectConfig *config);
    QString generateIncludeDirs(const ProjectConfig *config);
    QString generateLibraries(const ProjectConfig *config);
    QString generateDefines(const ProjectConfig *config);
    QString generateCompilerOptions(const ProjectConfig *config);
    QString generateBuildTargets(const ProjectConfig *config);

signals:
    void cmakeGenerated(const QString &path);
    void errorOccurred(const QString &error);

private:
    QString lastGeneratedPath;
};
