#pragma once

#include "core/model/projectpaths.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class ProjectConfig;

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
    // Why generate() refuses to write this project at this path.
    struct Refusal
    {
        enum Reason
        {
            None,
            UsersFile,      // what stands at the path is the user's
            OutsideProject, // the program's folder is outside the project folder
            ProgramName,    // the project's name cannot name its program
            Toolchain,      // the toolchain settings cannot build the project
            TooLarge        // its text would pass maxGeneratedChars
        };
        Reason reason = None;
        QString text; // in the user's words
    };
    static Refusal refusal(const ProjectConfig &config, const QString &path);
    // The most characters a generated text may hold: a project file the
    // reader accepts can still hold values enough for many times more.
    static constexpr qint64 maxGeneratedChars = 128 * 1024 * 1024;
    // Why this project's text is not built, judged from its values alone
    // before anything is allocated; empty when it may be. generateContent()
    // is called only for a project that passes.
    static QString sizeRefusal(const ProjectConfig &config);
    // Writes the file as generate() does, for a caller that has asked for the
    // refusal itself, and tells the outcome to that caller alone: no signal,
    // and on failure the error text that generate() would have emitted.
    bool write(const ProjectConfig *config, const QString &path, QString &error);
    // The same, given up without touching anything when cancelled() says so
    // before the file takes its place (Cancelled, no error text).
    enum class WriteResult
    {
        Written,
        Failed,
        Cancelled
    };
    WriteResult writeUnless(const ProjectConfig *config, const QString &path, QString &error,
                            const std::function<bool()> &cancelled);
    // Paths below projectFolder, the folder of the CMakeLists.txt, are
    // written relative to it.
    QString generateContent(const ProjectConfig *config, const QString &projectFolder = QString());
    QString getLastGeneratedPath() const { return lastGeneratedPath; }

    // A value as one CMake argument that holds exactly the value's characters:
    // unchanged when CMake reads it so as an unquoted argument, otherwise
    // quoted. A ${...} reference in it stays a reference.
    static QString cmakeArgument(const QString &value);
    // Always the quoted form, with CMake's escapes for a backslash, '"', line feed,
    // carriage return and tab.
    static QString quotedArgument(const QString &value);

    // The eight sections, in file order; generateContent joins them. A project
    // that names system packages has a ninth after the link libraries; for
    // any other generatePackages() is empty.
    QString generateHeader(const ProjectConfig *config);
    QString generateProjectConfig(const ProjectConfig *config);
    QString generateSourceFiles(const ProjectConfig *config);
    QString generateIncludeDirs(const ProjectConfig *config);
    QString generateLibraries(const ProjectConfig *config);
    QString generatePackages(const ProjectConfig *config);
    QString generateDefines(const ProjectConfig *config);
    QString generateCompilerOptions(const ProjectConfig *config);
    // What the link takes beside sources and libraries, and a bare-metal
    // program's outputs; empty when there is nothing of either, and then
    // no section stands in the file.
    QString generateLinkOptions(const ProjectConfig *config);
    QString generateBuildTargets(const ProjectConfig *config);
    // How a user builds with the make targets that generateBuildTargets()
    // writes, as the generate command tells it, without a final line feed.
    static QString makeTargetsUsage();

signals:
    void cmakeGenerated(const QString &path);
    void errorOccurred(const QString &error);

private:
    // The chain writes on a thread of its own and records the path here.
    friend class GenerationChain;
    QString lastGeneratedPath;
};

// A path of the project as the generated file names it: one below the
// project folder relative to it, so that the file reads the same on every
// checkout (CMake resolves a source or include directory against the folder
// of CMakeLists.txt, and a library file is given that folder). Any other
// entry, and every entry without a folder, stays as it is.
QString generatedPathForm(const QString &entry, ProjectPaths::EntryKind kind,
                          const QString &folder);
