#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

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
    // inside this call, so a modal box in a handler delays the return.
    bool generate(const ProjectConfig *config, const QString &path);
    QString generateContent(const ProjectConfig *config);
    QString getLastGeneratedPath() const { return lastGeneratedPath; }

    // A value as one CMake argument: unchanged when CMake would read it as one
    // unquoted argument anyway, otherwise as a quoted argument.
    static QString cmakeArgument(const QString &value);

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
