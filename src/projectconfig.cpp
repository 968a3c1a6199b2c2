#include "projectconfig.h"

#include "safewrite.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString keyProjectName = QStringLiteral("projectName");
const QString keyProjectPath = QStringLiteral("projectPath");
const QString keyOutputDir = QStringLiteral("outputDir");
const QString keyCompilerPath = QStringLiteral("compilerPath");
const QString keyAssemblerPath = QStringLiteral("assemblerPath");
const QString keyLinkerPath = QStringLiteral("linkerPath");
const QString keyVirtualDirs = QStringLiteral("virtualDirs");
const QString keyIncludeDirs = QStringLiteral("includeDirs");
const QString keyLibraries = QStringLiteral("libraries");
const QString keyDefines = QStringLiteral("defines");
const QString keyCompilerOptions = QStringLiteral("compilerOptions");
const QString keyName = QStringLiteral("name");
const QString keyFiles = QStringLiteral("files");

QJsonArray toArray(const QStringList &list)
{
    QJsonArray array;
    for (const QString &entry : list)
        array.append(entry);
    return array;
}

// Hand-edited files may hold anything: a non-array gives no entries, and an
// element that is not a string keeps its place as an empty entry.
QStringList toStringList(const QJsonValue &value)
{
    QStringList list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    for (const QJsonValue &element : array)
        list.append(element.toString());
    return list;
}

} // namespace

bool operator==(const VirtualDir &a, const VirtualDir &b)
{
    return a.name == b.name && a.files == b.files;
}

ProjectConfig::ProjectConfig(QObject *parent)
    : QObject(parent), projectName(QStringLiteral("Untitled")),
      compilerPath(QStringLiteral("gcc")), assemblerPath(QStringLiteral("gcc")),
      linkerPath(QStringLiteral("gcc")), outputDir(QStringLiteral("./build"))
{
}

ProjectConfig::~ProjectConfig() = default;

void ProjectConfig::setText(QString &member, const QString &value)
{
    if (member == value)
        return;
    member = value;
    emit configChanged();
}

void ProjectConfig::addUnique(QStringList &list, const QString &value)
{
    if (list.contains(value))
        return;
    list.append(value);
    emit configChanged();
}

void ProjectConfig::removeAll(QStringList &list, const QString &value)
{
    list.removeAll(value);
    emit configChanged();
}

void ProjectConfig::clearList(QStringList &list)
{
    list.clear();
    emit configChanged();
}

void ProjectConfig::setProjectName(const QString &value) { setText(projectName, value); }
void ProjectConfig::setProjectPath(const QString &value) { setText(projectPath, value); }
void ProjectConfig::setCompilerPath(const QString &value) { setText(compilerPath, value); }
void ProjectConfig::setAssemblerPath(const QString &value) { setText(assemblerPath, value); }
void ProjectConfig::setLinkerPath(const QString &value) { setText(linkerPath, value); }
void ProjectConfig::setOutputDir(const QString &value) { setText(outputDir, value); }

void ProjectConfig::addIncludeDir(const QString &dir) { addUnique(includeDirs, dir); }
void ProjectConfig::removeIncludeDir(const QString &dir) { removeAll(includeDirs, dir); }
void ProjectConfig::clearIncludeDirs() { clearList(includeDirs); }

void ProjectConfig::addLibrary(const QString &library) { addUnique(libraries, library); }
void ProjectConfig::removeLibrary(const QString &library) { removeAll(libraries, library); }
void ProjectConfig::clearLibraries() { clearList(libraries); }

void ProjectConfig::addDefine(const QString &define) { addUnique(defines, define); }
void ProjectConfig::removeDefine(const QString &define) { removeAll(defines, define); }
void ProjectConfig::clearDefines() { clearList(defines); }

void ProjectConfig::addCompilerOption(const QString &option) { addUnique(compilerOptions, option); }
void ProjectConfig::removeCompilerOption(const QString &option)
{
    removeAll(compilerOptions, option);
}
void ProjectConfig::clearCompilerOptions() { clearList(compilerOptions); }

void ProjectConfig::addVirtualDir(const QString &name)
{
    if (virtualDirs.contains(name))
        return;
    virtualDirs.insert(name, VirtualDir{name, {}});
    emit configChanged();
}

void ProjectConfig::removeVirtualDir(const QString &key)
{
    if (virtualDirs.remove(key) == 0)
        return;
    emit configChanged();
}

void ProjectConfig::addSourceFile(const QString &dirKey, const QString &path)
{
    const auto it = virtualDirs.find(dirKey);
    if (it == virtualDirs.end())
        return;
    addUnique(it->files, path);
}

void ProjectConfig::removeSourceFile(const QString &dirKey, const QString &path)
{
    const auto it = virtualDirs.find(dirKey);
    if (it == virtualDirs.end())
        return;
    removeAll(it->files, path);
}

void ProjectConfig::clearVirtualDirs()
{
    virtualDirs.clear();
    emit configChanged();
}

QJsonObject ProjectConfig::toJson() const
{
    QJsonObject json;
    json.insert(keyProjectName, projectName);
    json.insert(keyProjectPath, projectPath);
    json.insert(keyOutputDir, outputDir);
    json.insert(keyCompilerPath, compilerPath);
    json.insert(keyAssemblerPath, assemblerPath);
    json.insert(keyLinkerPath, linkerPath);

    QJsonObject dirs;
    for (auto it = virtualDirs.cbegin(); it != virtualDirs.cend(); ++it) {
        QJsonObject dir;
        dir.insert(keyName, it->name);
        dir.insert(keyFiles, toArray(it->files));
        dirs.insert(it.key(), dir);
    }
    json.insert(keyVirtualDirs, dirs);

    json.insert(keyIncludeDirs, toArray(includeDirs));
    json.insert(keyLibraries, toArray(libraries));
    json.insert(keyDefines, toArray(defines));
    json.insert(keyCompilerOptions, toArray(compilerOptions));
    return json;
}

void ProjectConfig::fromJson(const QJsonObject &json)
{
    // A missing or mistyped text reads as empty, never as the constructor's
    // default: the file says what the project is.
    projectName = json.value(keyProjectName).toString();
    projectPath = json.value(keyProjectPath).toString();
    outputDir = json.value(keyOutputDir).toString();
    compilerPath = json.value(keyCompilerPath).toString();
    assemblerPath = json.value(keyAssemblerPath).toString();
    linkerPath = json.value(keyLinkerPath).toString();

    virtualDirs.clear();
    const QJsonObject dirs = json.value(keyVirtualDirs).toObject();
    for (auto it = dirs.constBegin(); it != dirs.constEnd(); ++it) {
        const QJsonObject dir = it.value().toObject();
        // The key, not "name", identifies the directory; both are kept.
        virtualDirs.insert(it.key(), VirtualDir{dir.value(keyName).toString(),
                                                toStringList(dir.value(keyFiles))});
    }

    includeDirs = toStringList(json.value(keyIncludeDirs));
    libraries = toStringList(json.value(keyLibraries));
    defines = toStringList(json.value(keyDefines));
    compilerOptions = toStringList(json.value(keyCompilerOptions));

    emit configChanged();
}

bool ProjectConfig::loadConfig(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (document.isNull())
        return false;
    // A top-level array yields an empty object and so an empty project.
    fromJson(document.object());
    return true;
}

bool ProjectConfig::saveConfig(const QString &path)
{
    return writeFileAtomically(path, QJsonDocument(toJson()).toJson()).ok();
}
