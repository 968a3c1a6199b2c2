/*
 * Keeps a project in memory, reports changes through configChanged, and carries the project to and
 * from its JSON file. Setters and list edits run through small shared helpers that decide when the
 * signal goes out. Loading parses the file and hands the object to fromJson; saving leaves the
 * JSON object out and lets ProjectFileWriter compose the text that writeFileAtomically puts on
 * disk. toJson, fromJson and toFileText describe the same members, so a new member belongs in all
 * three. fileIndex shadows the file lists of virtualDirs and has to change or go whenever those
 * lists do.
 */
#include "projectconfig.h"

#include "safewrite.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <utility>

namespace {

// These spellings are the file format. A changed one makes existing files load that member as
// empty, and it may also move the member in the sorted order that toFileText() writes out by hand.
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

// Writes the project file text directly, byte for byte as the indented form of
// QJsonDocument::toJson() would write toJson(): four spaces a level, members in
// key order, strings escaped as Qt escapes them. Building the QJsonObject
// first costs more than serialising it, and large projects are saved on every
// build.
class ProjectFileWriter
{
public:
    explicit ProjectFileWriter(qsizetype expectedSize) { out.reserve(expectedSize); }

    // The bracket follows directly on what was written last, such as the ": " of key(). Setting
    // first makes the next item() leave out its comma.
    void open(char bracket)
    {
        out += bracket;
        ++depth;
        first = true;
    }
    // first becomes false because the closed container is itself an entry of the outer level, so a
    // sibling after it needs a comma. The depth drops before indent(), which puts the bracket
    // under the line that opened it. An empty list still takes two lines.
    void close(char bracket)
    {
        --depth;
        out += '\n';
        indent();
        out += bracket;
        first = false;
    }
    // Leaves the member half written: the caller must follow with exactly one value, either a
    // string or an open() and close() pair.
    void key(const QString &name)
    {
        item();
        string(name);
        out += ": ";
    }
    void textMember(const QString &name, const QString &value)
    {
        key(name);
        string(value);
    }
    void listMember(const QString &name, const QStringList &list)
    {
        key(name);
        open('[');
        for (const QString &entry : list) {
            item();
            string(entry);
        }
        close(']');
    }
    // Moves the buffer out, so this is the last call on a writer.
    QByteArray finish()
    {
        out += '\n';
        return std::move(out);
    }

private:
    // Starts a new entry on its own line. Two entries a and b at depth 2 come out as a line feed,
    // eight blanks and "a", then a comma, a line feed, eight blanks and "b".
    void item()
    {
        if (!first)
            out += ',';
        out += '\n';
        first = false;
        indent();
    }
    void indent()
    {
        // One block of blanks is appended as often as the depth needs, the last time only in part,
        // so deep nesting needs no longer literal.
        static const char spaces[] = "                                ";
        for (int left = 4 * depth; left > 0; left -= int(sizeof spaces - 1))
            out.append(spaces, std::min(left, int(sizeof spaces - 1)));
    }
    void string(const QString &text);

    QByteArray out;
    int depth = 0;
    // True only between an opening bracket and the first entry after it. One flag is enough for
    // all levels, since close() sets it to what the outer level needs.
    bool first = true;
};

void ProjectFileWriter::string(const QString &text)
{
    static const char hexDigits[] = "0123456789abcdef";
    // Worst case six bytes per UTF-16 unit ("\u00XX"), plus the quotes.
    const qsizetype start = out.size();
    // Reserving the worst case once lets the loop write through a bare pointer with no bounds
    // checks; the resize at the end cuts the rest off. The two units of a letter and a line feed
    // reserve 14 bytes and use 5: quote, letter, backslash, n, quote.
    out.resize(start + 6 * text.size() + 2);
    char *cursor = out.data() + start;
    const auto escape = [&cursor](char16_t u) {
        *cursor++ = '\\';
        *cursor++ = 'u';
        *cursor++ = hexDigits[(u >> 12) & 0xf];
        *cursor++ = hexDigits[(u >> 8) & 0xf];
        *cursor++ = hexDigits[(u >> 4) & 0xf];
        *cursor++ = hexDigits[u & 0xf];
    };
    *cursor++ = '"';
    const QChar *src = text.constData();
    const QChar *const end = src + text.size();
    while (src != end) {
        const char16_t u = (src++)->unicode();
        if (u < 0x80) {
            if (u >= 0x20 && u != '"' && u != '\\') {
                *cursor++ = char(u);
                continue;
            }
            switch (u) {
            case '"':
            case '\\':
                *cursor++ = '\\';
                *cursor++ = char(u);
                break;
            case '\b':
                *cursor++ = '\\';
                *cursor++ = 'b';
                break;
            case '\f':
                *cursor++ = '\\';
                *cursor++ = 'f';
                break;
            case '\n':
                *cursor++ = '\\';
                *cursor++ = 'n';
                break;
            case '\r':
                *cursor++ = '\\';
                *cursor++ = 'r';
                break;
            case '\t':
                *cursor++ = '\\';
                *cursor++ = 't';
                break;
            default:
                escape(u);
                break;
            }
        } else if (u < 0x800) {
            *cursor++ = char(0xc0 | (u >> 6));
            *cursor++ = char(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            *cursor++ = char(0xe0 | (u >> 12));
            *cursor++ = char(0x80 | ((u >> 6) & 0x3f));
            *cursor++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && src != end && src->isLowSurrogate()) {
            // Takes the low half as well, or the next round would see it as a lone surrogate.
            // U+1F600 arrives as d83d de00 and leaves as the four bytes f0 9f 98 80.
            const char32_t code = QChar::surrogateToUcs4(u, (src++)->unicode());
            *cursor++ = char(0xf0 | (code >> 18));
            *cursor++ = char(0x80 | ((code >> 12) & 0x3f));
            *cursor++ = char(0x80 | ((code >> 6) & 0x3f));
            *cursor++ = char(0x80 | (code & 0x3f));
        } else {
            // A lone surrogate has no UTF-8 form; Qt writes it as an escape.
            escape(u);
        }
    }
    *cursor++ = '"';
    out.resize(cursor - out.constData());
}

} // namespace

// The order of the files counts: the same paths in another order make a different directory.
bool operator==(const VirtualDir &a, const VirtualDir &b)
{
    return a.name == b.name && a.files == b.files;
}

// These defaults last only until a file is loaded, since fromJson() overwrites each of them, if
// need be with an empty text.
ProjectConfig::ProjectConfig(QObject *parent)
    : QObject(parent), projectName(QStringLiteral("Untitled")), compilerPath(QStringLiteral("gcc")),
      assemblerPath(QStringLiteral("gcc")), linkerPath(QStringLiteral("gcc")),
      outputDir(QStringLiteral("./build"))
{
}

ProjectConfig::~ProjectConfig() = default;

// Storing the value already held emits nothing, so a caller that writes back what it has just read
// does not count as an edit.
void ProjectConfig::setText(QString &member, const QString &value)
{
    if (member == value)
        return;
    member = value;
    emit configChanged();
}

void ProjectConfig::addUnique(IndexedStringList &list, const QString &value)
{
    if (!list.appendIfAbsent(value))
        return;
    emit configChanged();
}

// Emits even when nothing matched, unlike setText() and addUnique(). A caller that wants silence
// has to look first.
void ProjectConfig::removeAll(IndexedStringList &list, const QString &value)
{
    list.removeAll(value);
    emit configChanged();
}

void ProjectConfig::clearList(IndexedStringList &list)
{
    list.clear();
    emit configChanged();
}

void ProjectConfig::setProjectName(const QString &value)
{
    setText(projectName, value);
}
void ProjectConfig::setProjectPath(const QString &value)
{
    setText(projectPath, value);
}
void ProjectConfig::setCompilerPath(const QString &value)
{
    setText(compilerPath, value);
}
void ProjectConfig::setAssemblerPath(const QString &value)
{
    setText(assemblerPath, value);
}
void ProjectConfig::setLinkerPath(const QString &value)
{
    setText(linkerPath, value);
}
void ProjectConfig::setOutputDir(const QString &value)
{
    setText(outputDir, value);
}

void ProjectConfig::addIncludeDir(const QString &dir)
{
    addUnique(includeDirs, dir);
}
void ProjectConfig::removeIncludeDir(const QString &dir)
{
    removeAll(includeDirs, dir);
}
void ProjectConfig::clearIncludeDirs()
{
    clearList(includeDirs);
}

void ProjectConfig::addLibrary(const QString &library)
{
    addUnique(libraries, library);
}
void ProjectConfig::removeLibrary(const QString &library)
{
    removeAll(libraries, library);
}
void ProjectConfig::clearLibraries()
{
    clearList(libraries);
}

void ProjectConfig::addDefine(const QString &define)
{
    addUnique(defines, define);
}
void ProjectConfig::removeDefine(const QString &define)
{
    removeAll(defines, define);
}
void ProjectConfig::clearDefines()
{
    clearList(defines);
}

void ProjectConfig::addCompilerOption(const QString &option)
{
    addUnique(compilerOptions, option);
}
void ProjectConfig::removeCompilerOption(const QString &option)
{
    removeAll(compilerOptions, option);
}
void ProjectConfig::clearCompilerOptions()
{
    clearList(compilerOptions);
}

// Key and name start out the same here; only a loaded file can make them differ. An existing
// directory keeps its files.
void ProjectConfig::addVirtualDir(const QString &name)
{
    if (virtualDirs.contains(name))
        return;
    virtualDirs.insert(name, VirtualDir{name, {}});
    emit configChanged();
}

// Builds the set of a directory's paths on the first add, in one pass over the list, and reuses it
// afterwards, which keeps adding many files linear. Once it exists, edits of the list must update
// it too. The reference points into fileIndex, so use it before that container changes again.
QSet<QString> &ProjectConfig::filesIndex(const QString &dirKey, const QStringList &files)
{
    auto index = fileIndex.find(dirKey);
    if (index == fileIndex.end())
        index = fileIndex.insert(dirKey, StringIndex::build(files));
    return *index;
}

void ProjectConfig::removeVirtualDir(const QString &key)
{
    if (virtualDirs.remove(key) == 0)
        return;
    // An index left behind would make a new directory of the same name refuse its old paths as
    // duplicates.
    fileIndex.remove(key);
    emit configChanged();
}

void ProjectConfig::addSourceFile(const QString &dirKey, const QString &path)
{
    const auto it = virtualDirs.find(dirKey);
    if (it == virtualDirs.end())
        return;
    // The index is fetched before the path is appended, so a fresh one is built from the old list
    // and does not mistake the new path for a repeat.
    if (!StringIndex::appendIfAbsent(it->files, filesIndex(dirKey, it->files), path))
        return;
    emit configChanged();
}

void ProjectConfig::removeSourceFile(const QString &dirKey, const QString &path)
{
    const auto it = virtualDirs.find(dirKey);
    if (it == virtualDirs.end())
        return;
    // Without an index the list alone is edited, as building one for a single removal would gain
    // nothing. With one, both must lose the path, or it could not be added again.
    const auto index = fileIndex.find(dirKey);
    if (index == fileIndex.end())
        it->files.removeAll(path);
    else
        StringIndex::removeAll(it->files, *index, path);
    emit configChanged();
}

void ProjectConfig::clearVirtualDirs()
{
    virtualDirs.clear();
    fileIndex.clear();
    emit configChanged();
}

// The insertion order does not matter here because QJsonObject sorts its keys. toFileText() has no
// such help.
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

    json.insert(keyIncludeDirs, toArray(includeDirs.list()));
    json.insert(keyLibraries, toArray(libraries.list()));
    json.insert(keyDefines, toArray(defines.list()));
    json.insert(keyCompilerOptions, toArray(compilerOptions.list()));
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
    // The old sets describe lists that are gone; addSourceFile() builds new ones from the loaded
    // lists when it needs them.
    fileIndex.clear();
    const QJsonObject dirs = json.value(keyVirtualDirs).toObject();
    for (auto it = dirs.constBegin(); it != dirs.constEnd(); ++it) {
        const QJsonObject dir = it.value().toObject();
        // The key, not "name", identifies the directory; both are kept.
        virtualDirs.insert(
            it.key(), VirtualDir{dir.value(keyName).toString(), toStringList(dir.value(keyFiles))});
    }

    includeDirs.assign(toStringList(json.value(keyIncludeDirs)));
    libraries.assign(toStringList(json.value(keyLibraries)));
    defines.assign(toStringList(json.value(keyDefines)));
    compilerOptions.assign(toStringList(json.value(keyCompilerOptions)));

    // One signal for the whole load, sent last, so that a listener finds the finished project and
    // not half of it.
    emit configChanged();
}

// Fails when the file cannot be opened or is not JSON. In both cases fromJson() has not run yet,
// so the project in memory stays as it was.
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

QByteArray ProjectConfig::toFileText() const
{
    // Roughly one line per path; the writer grows the buffer if this is short.
    qsizetype expected = 1024;
    for (const VirtualDir &dir : virtualDirs) {
        // The name counts twice because it is written as the key and again as the "name" member.
        // Sizes are in UTF-16 units, so a Chinese path, at three bytes a character, takes more
        // than is guessed here.
        expected += 2 * dir.name.size() + 96;
        for (const QString &file : dir.files)
            expected += file.size() + 24;
    }
    for (const IndexedStringList *list : {&includeDirs, &libraries, &defines, &compilerOptions})
        for (const QString &entry : list->list())
            expected += entry.size() + 16;

    // The members in the order in which the JSON object sorts its keys.
    ProjectFileWriter writer(expected);
    // Sorting is by character code, so compilerOptions precedes compilerPath ('O' before 'P'), and
    // within a directory files precedes name.
    writer.open('{');
    writer.textMember(keyAssemblerPath, assemblerPath);
    writer.listMember(keyCompilerOptions, compilerOptions.list());
    writer.textMember(keyCompilerPath, compilerPath);
    writer.listMember(keyDefines, defines.list());
    writer.listMember(keyIncludeDirs, includeDirs.list());
    writer.listMember(keyLibraries, libraries.list());
    writer.textMember(keyLinkerPath, linkerPath);
    writer.textMember(keyOutputDir, outputDir);
    writer.textMember(keyProjectName, projectName);
    writer.textMember(keyProjectPath, projectPath);
    writer.key(keyVirtualDirs);
    writer.open('{');
    // The directories are written in the order in which virtualDirs yields them, which must be key
    // order for the text to match toJson().
    for (auto it = virtualDirs.cbegin(); it != virtualDirs.cend(); ++it) {
        writer.key(it.key());
        writer.open('{');
        writer.listMember(keyFiles, it->files);
        writer.textMember(keyName, it->name);
        writer.close('}');
    }
    writer.close('}');
    writer.close('}');
    return writer.finish();
}

// A failed save leaves the earlier file in place, since the bytes go through QSaveFile. Only
// success or failure is passed on; the error text of the result is dropped.
bool ProjectConfig::saveConfig(const QString &path)
{
    return writeFileAtomically(path, toFileText()).ok();
}
