#include "core/model/projectfile.h"

#include "core/model/projectconfig.h"
#include "core/model/projectpaths.h"
#include "core/platform/safewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString keyProjectName = QStringLiteral("projectName");
const QString keyProjectPath = QStringLiteral("projectPath");
const QString keyOutputDir = QStringLiteral("outputDir");
const QString keyCompilerPath = QStringLiteral("compilerPath");
const QString keyAssemblerPath = QStringLiteral("assemblerPath");
const QString keyLinkerPath = QStringLiteral("linkerPath");
// Written only when set: a project that takes its compiler's target reads
// and writes as it did before.
const QString keyTarget = QStringLiteral("target");
const QString keyVirtualDirs = QStringLiteral("virtualDirs");
const QString keyName = QStringLiteral("name");
const QString keyFiles = QStringLiteral("files");

// The run settings, each a member only when it is set: a project that is
// never run reads and writes as it did before they existed.
struct RunSettingKey
{
    const char *key;
    QString RunSettings::*member;
};
const RunSettingKey runSettingKeys[] = {
    {"runArguments", &RunSettings::arguments},
    {"runWorkingDirectory", &RunSettings::workingDirectory},
    {"runner", &RunSettings::runner},
};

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

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString mebibytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', bytes % (1024 * 1024) == 0 ? 0 : 1) +
           QStringLiteral(" MiB");
}

QString tooLarge(qint64 size, qint64 limit)
{
    return QStringLiteral("文件过大：") + (size > 0 ? mebibytes(size) : QString()) +
           QStringLiteral("，超过工程文件的上限 ") + mebibytes(limit);
}

// What a file of this type is, when it is not a regular file.
QString notARegularFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return systemError(EISDIR);
    if (S_ISFIFO(mode))
        return QStringLiteral("不是普通文件，而是管道 (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("不是普通文件，而是设备");
    if (S_ISSOCK(mode))
        return QStringLiteral("不是普通文件，而是套接字");
    return QStringLiteral("不是普通文件");
}

struct FileBytes
{
    std::optional<QByteArray> bytes;
    QString reason; // when there are none
};

FileBytes unreadable(const QString &reason)
{
    return {std::nullopt, reason};
}

// The whole content of the regular file at path, or the reason it is not
// read: anything else or larger than limit. Opening a FIFO for reading waits
// for a writer and a device such as /dev/zero never ends, so the type and
// size are checked before the file is opened; the open cannot block either,
// and the opened file is checked again, so a file swapped in between is
// caught too. Symbolic links are followed: a link to a project file opens
// that file.
FileBytes readRegularFile(const QString &path, qint64 limit)
{
    const QByteArray name = QFile::encodeName(path);
    const auto refusal = [limit](const struct stat &info) -> QString {
        if (!S_ISREG(info.st_mode))
            return notARegularFile(info.st_mode);
        if (info.st_size > limit)
            return tooLarge(info.st_size, limit);
        return QString();
    };
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return unreadable(systemError(errno));
    if (const QString refused = refusal(info); !refused.isEmpty())
        return unreadable(refused);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return unreadable(systemError(errno));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd); // a QFile that did not open does not own the descriptor
        return unreadable(file.errorString());
    }
    if (::fstat(fd, &info) != 0)
        return unreadable(systemError(errno));
    if (const QString refused = refusal(info); !refused.isEmpty())
        return unreadable(refused);

    // One byte more than the size the file had a moment ago shows that it
    // has grown since; it is then read on, up to the limit.
    QByteArray bytes(int(info.st_size) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > limit)
                return unreadable(tooLarge(0, limit));
            bytes.resize(int(std::min<qint64>(limit + 1, 2 * total)));
        }
        const qint64 chunk = file.read(bytes.data() + total, bytes.size() - total);
        if (chunk < 0)
            return unreadable(file.errorString());
        if (chunk == 0)
            break;
        total += chunk;
    }
    bytes.resize(int(total));
    return {bytes, QString()};
}

// Writes the project file text directly, byte for byte as the indented form of
// QJsonDocument::toJson() would write toJson(): four spaces a level, members in
// key order, strings escaped as Qt escapes them, except that U+FEFF and U+FFFD
// are always escaped (the characters that Qt's reader does not give back as
// written). Building the QJsonObject first costs more than serialising it, and
// large projects are saved on every build.
class ProjectFileWriter
{
public:
    explicit ProjectFileWriter(qsizetype expectedSize) { out.reserve(expectedSize); }

    void open(char bracket)
    {
        out += bracket;
        ++depth;
        first = true;
    }
    void close(char bracket)
    {
        --depth;
        out += '\n';
        indent();
        out += bracket;
        first = false;
    }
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
    QByteArray finish()
    {
        out += '\n';
        return std::move(out);
    }

private:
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
        static const char spaces[] = "                                ";
        for (int left = 4 * depth; left > 0; left -= int(sizeof spaces - 1))
            out.append(spaces, std::min(left, int(sizeof spaces - 1)));
    }
    void string(const QString &text);

    QByteArray out;
    int depth = 0;
    bool first = true;
};

void ProjectFileWriter::string(const QString &text)
{
    static const char hexDigits[] = "0123456789abcdef";
    constexpr char16_t byteOrderMark = 0xFEFF;
    constexpr char16_t replacementCharacter = 0xFFFD;
    // Worst case six bytes per UTF-16 unit ("\u00XX"), plus the quotes.
    const qsizetype start = out.size();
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
        } else if (u == byteOrderMark || u == replacementCharacter) {
            // Two characters that Qt's reader does not give back as written
            // when they stand raw: it takes a U+FEFF at the start of a string
            // for a byte-order mark and drops it ("\uFEFFsrc" would come back
            // as "src"), and it compares a raw key with an escaped one through
            // UTF-8, where a lone surrogate reads as U+FFFD, so the
            // directories "a\uFFFD" and "a\uD800" would merge into one. As
            // escapes both come back intact wherever they stand.
            escape(u);
        } else if (!QChar::isSurrogate(u)) {
            *cursor++ = char(0xe0 | (u >> 12));
            *cursor++ = char(0x80 | ((u >> 6) & 0x3f));
            *cursor++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && src != end && src->isLowSurrogate()) {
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

// Qt's reader takes a raw U+FEFF at the start of any string for a byte-order
// mark and drops it, so "src" and U+FEFF + "src" written by another program
// would merge into one directory. Inside a string the bytes EF BB BF can only
// be that character, so they become the escape, which Qt gives back intact.
// Only the very first bytes of the file stay a byte-order mark; bytes that a
// backslash escapes stay as they are, an escape Qt refuses.
QByteArray escapeRawByteOrderMarks(const QByteArray &text, QVector<int> &escapedAt)
{
    static const QByteArray mark("\xEF\xBB\xBF");
    const int from = text.startsWith(mark) ? mark.size() : 0;
    int found = text.indexOf(mark, from);
    if (found < 0)
        return text;
    QByteArray escaped;
    escaped.reserve(text.size() + 16);
    int copied = 0;
    for (; found >= 0; found = text.indexOf(mark, found + mark.size())) {
        int backslashes = 0;
        while (found - backslashes > 0 && text.at(found - backslashes - 1) == '\\')
            ++backslashes;
        if (backslashes % 2 != 0)
            continue;
        escaped.append(text.constData() + copied, found - copied);
        escapedAt.append(found);
        escaped.append("\\ufeff");
        copied = found + mark.size();
    }
    escaped.append(text.constData() + copied, text.size() - copied);
    return escaped;
}

// Where the parser stopped, in the user's bytes: each escape written in place
// of a raw U+FEFF is three bytes longer than the character, and a place
// inside an escape is the place after the character.
int offsetInOriginal(int offset, const QVector<int> &escapedAt)
{
    constexpr int mark = 3;
    constexpr int escape = 6;
    int shift = 0;
    for (const int at : escapedAt) {
        const int escapedStart = at + shift;
        if (offset <= escapedStart)
            break;
        if (offset < escapedStart + escape)
            return at + mark;
        shift += escape - mark;
    }
    return offset - shift;
}

QString parseErrorText(const QByteArray &text, const QJsonParseError &error, int offset)
{
    const int lineStart = text.lastIndexOf('\n', offset - 1) + 1;
    const int line = text.left(lineStart).count('\n') + 1;
    const int column =
        QString::fromUtf8(text.constData() + lineStart, offset - lineStart).size() + 1;
    return QStringLiteral("JSON 格式错误（第 %1 行第 %2 列，偏移 %3）：%4")
        .arg(line)
        .arg(column)
        .arg(offset)
        .arg(error.errorString());
}

QString typeName(QJsonValue::Type type)
{
    switch (type) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("布尔值");
    case QJsonValue::Double:
        return QStringLiteral("数字");
    case QJsonValue::String:
        return QStringLiteral("字符串");
    case QJsonValue::Array:
        return QStringLiteral("数组");
    case QJsonValue::Object:
        return QStringLiteral("对象");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("未定义");
}

QString quoted(const QString &key)
{
    return QStringLiteral("“") + key + QStringLiteral("”");
}

// The first member the file format knows that holds a value of another type,
// as "where: should be, is": a missing member is fine (it reads as empty),
// a wrong one would lose what the user wrote there.
class TypeCheck
{
public:
    QString reason;

    void expect(const QJsonValue &value, QJsonValue::Type type, const QString &where)
    {
        if (reason.isEmpty() && !value.isUndefined() && value.type() != type)
            reason = where +
                     (where.endsWith(QStringLiteral("”")) ? QStringLiteral(" 应为")
                                                          : QStringLiteral("应为")) +
                     typeName(type) + QStringLiteral("，实为") + typeName(value.type());
    }
    void expectStrings(const QJsonValue &value, const QString &where)
    {
        expect(value, QJsonValue::Array, where);
        const QJsonArray array = value.toArray();
        for (int i = 0; i < array.size() && reason.isEmpty(); ++i)
            expect(array.at(i), QJsonValue::String,
                   where + QStringLiteral(" 的第 ") + QString::number(i + 1) +
                       QStringLiteral(" 项"));
    }
};

QString mistypedMember(const QJsonObject &json)
{
    TypeCheck check;
    for (const QString &key : {keyProjectName, keyProjectPath, keyOutputDir, keyCompilerPath,
                               keyAssemblerPath, keyLinkerPath})
        check.expect(json.value(key), QJsonValue::String, quoted(key));
    const QJsonValue dirs = json.value(keyVirtualDirs);
    check.expect(dirs, QJsonValue::Object, quoted(keyVirtualDirs));
    const QJsonObject dirObject = dirs.toObject();
    for (auto it = dirObject.constBegin(); it != dirObject.constEnd() && check.reason.isEmpty();
         ++it) {
        const QString where =
            quoted(keyVirtualDirs) + QStringLiteral(" 中的目录 ") + quoted(it.key());
        check.expect(it.value(), QJsonValue::Object, where);
        const QJsonObject dir = it.value().toObject();
        check.expect(dir.value(keyName), QJsonValue::String,
                     where + QStringLiteral(" 的 ") + quoted(keyName));
        check.expectStrings(dir.value(keyFiles), where + QStringLiteral(" 的 ") + quoted(keyFiles));
    }
    for (const ProjectListInfo &info : projectLists) {
        const QString key = QLatin1String(info.key);
        check.expectStrings(json.value(key), quoted(key));
    }
    return check.reason;
}

} // namespace

QJsonObject ProjectFile::toJson(const ProjectConfig &config)
{
    QJsonObject json;
    json.insert(keyProjectName, config.getProjectName());
    json.insert(keyProjectPath, config.getProjectPath());
    json.insert(keyOutputDir, config.getOutputDir());
    json.insert(keyCompilerPath, config.getCompilerPath());
    json.insert(keyAssemblerPath, config.getAssemblerPath());
    json.insert(keyLinkerPath, config.getLinkerPath());
    if (!config.getTarget().isEmpty())
        json.insert(keyTarget, config.getTarget());

    QJsonObject dirs;
    const QMap<QString, VirtualDir> virtualDirs = config.getVirtualDirs();
    for (auto it = virtualDirs.cbegin(); it != virtualDirs.cend(); ++it) {
        QJsonObject dir;
        dir.insert(keyName, it->name);
        dir.insert(keyFiles, toArray(it->files));
        dirs.insert(it.key(), dir);
    }
    json.insert(keyVirtualDirs, dirs);

    for (const ProjectListInfo &info : projectLists) {
        const QStringList entries = config.entries(info.list);
        if (info.writtenWhenEmpty || !entries.isEmpty())
            json.insert(QLatin1String(info.key), toArray(entries));
    }
    const RunSettings run = config.getRunSettings();
    for (const RunSettingKey &setting : runSettingKeys)
        if (!(run.*setting.member).isEmpty())
            json.insert(QLatin1String(setting.key), run.*setting.member);
    return json;
}

ProjectContent ProjectFile::contentOf(const QJsonObject &json)
{
    // A missing or mistyped text reads as empty, never as the constructor's
    // default: the file says what the project is.
    ProjectContent content;
    content.projectName = json.value(keyProjectName).toString();
    content.projectPath = json.value(keyProjectPath).toString();
    content.outputDir = json.value(keyOutputDir).toString();
    content.compilerPath = json.value(keyCompilerPath).toString();
    content.assemblerPath = json.value(keyAssemblerPath).toString();
    content.linkerPath = json.value(keyLinkerPath).toString();
    content.target = json.value(keyTarget).toString();

    const QJsonObject dirs = json.value(keyVirtualDirs).toObject();
    for (auto it = dirs.constBegin(); it != dirs.constEnd(); ++it) {
        const QJsonObject dir = it.value().toObject();
        // The key, not "name", identifies the directory; both are kept.
        content.virtualDirs.insert(
            it.key(), VirtualDir{dir.value(keyName).toString(), toStringList(dir.value(keyFiles))});
    }

    for (const ProjectListInfo &info : projectLists)
        content.lists[info.list] = toStringList(json.value(QLatin1String(info.key)));
    for (const RunSettingKey &setting : runSettingKeys)
        content.run.*setting.member = json.value(QLatin1String(setting.key)).toString();
    return content;
}

ProjectFileRead ProjectFile::parse(const QByteArray &text)
{
    ProjectFileRead read;
    QVector<int> escapedAt;
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(escapeRawByteOrderMarks(text, escapedAt), &error);
    if (document.isNull()) {
        const int offset = offsetInOriginal(error.offset, escapedAt);
        read.ok = false;
        read.reason =
            text.isEmpty() ? QStringLiteral("文件是空的") : parseErrorText(text, error, offset);
        return read;
    }
    if (!document.isObject()) {
        read.ok = false;
        read.reason = QStringLiteral("顶层不是 JSON 对象，而是") + typeName(QJsonValue::Array);
        return read;
    }
    read.json = document.object();
    if (const QString mistyped = mistypedMember(read.json); !mistyped.isEmpty()) {
        read.ok = false;
        read.reason = mistyped;
        read.json = QJsonObject();
    }
    return read;
}

ProjectFileRead ProjectFile::read(const QString &path, qint64 limit)
{
    const FileBytes file = readRegularFile(path, limit);
    if (!file.bytes) {
        ProjectFileRead read;
        read.ok = false;
        read.reason = file.reason;
        return read;
    }
    return parse(*file.bytes);
}

ProjectFileResult ProjectFile::load(ProjectConfig &config, const QString &path)
{
    const ProjectFileRead read = ProjectFile::read(path);
    if (read.ok) {
        ProjectContent content = contentOf(read.json);
        ProjectPaths::resolve(content, QFileInfo(path).absolutePath());
        config.replaceContent(std::move(content));
    }
    return read;
}

QByteArray ProjectFile::toText(const ProjectConfig &config, const QString &projectFolder)
{
    const auto stored = [&projectFolder](QStringList entries, ProjectPaths::EntryKind kind) {
        if (!projectFolder.isEmpty() && kind != ProjectPaths::EntryKind::Text) {
            for (QString &entry : entries)
                entry = ProjectPaths::storedForm(entry, kind, projectFolder);
        }
        return entries;
    };
    PerProjectList<QStringList> lists;
    for (const ProjectListInfo &info : projectLists)
        lists[info.list] = stored(config.entries(info.list), ProjectPaths::kindOf(info.list));

    // Roughly one line per path; the writer grows the buffer if this is short.
    qsizetype expected = 1024;
    const QMap<QString, VirtualDir> dirs = config.getVirtualDirs();
    for (const VirtualDir &dir : dirs) {
        expected += 2 * dir.name.size() + 96;
        for (const QString &file : dir.files)
            expected += file.size() + 24;
    }
    for (const ProjectListInfo &info : projectLists)
        for (const QString &entry : lists[info.list])
            expected += entry.size() + 16;

    ProjectFileWriter writer(expected);
    const auto writeDirectories = [&writer, &dirs, &stored] {
        writer.key(keyVirtualDirs);
        writer.open('{');
        for (auto it = dirs.cbegin(); it != dirs.cend(); ++it) {
            writer.key(it.key());
            writer.open('{');
            writer.listMember(keyFiles, stored(it->files, ProjectPaths::EntryKind::Path));
            writer.textMember(keyName, it->name);
            writer.close('}');
        }
        writer.close('}');
    };
    const auto text = [&writer](const QString &key, const QString &value) {
        return [&writer, key, value] { writer.textMember(key, value); };
    };

    // The members in the order in which the JSON object sorts its keys.
    QVector<std::pair<QString, std::function<void()>>> members = {
        {keyProjectName, text(keyProjectName, config.getProjectName())},
        {keyProjectPath, text(keyProjectPath, config.getProjectPath())},
        {keyOutputDir, text(keyOutputDir, config.getOutputDir())},
        {keyCompilerPath, text(keyCompilerPath, config.getCompilerPath())},
        {keyAssemblerPath, text(keyAssemblerPath, config.getAssemblerPath())},
        {keyLinkerPath, text(keyLinkerPath, config.getLinkerPath())},
        {keyVirtualDirs, writeDirectories},
    };
    if (!config.getTarget().isEmpty())
        members.append({keyTarget, text(keyTarget, config.getTarget())});
    for (const ProjectListInfo &info : projectLists) {
        const QStringList &entries = lists[info.list];
        if (info.writtenWhenEmpty || !entries.isEmpty()) {
            const QString key = QLatin1String(info.key);
            members.append({key, [&writer, key, &entries] { writer.listMember(key, entries); }});
        }
    }
    const RunSettings run = config.getRunSettings();
    for (const RunSettingKey &setting : runSettingKeys)
        if (!(run.*setting.member).isEmpty())
            members.append({QLatin1String(setting.key),
                            text(QLatin1String(setting.key), run.*setting.member)});
    std::sort(members.begin(), members.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });

    writer.open('{');
    for (const auto &member : qAsConst(members))
        member.second();
    writer.close('}');
    return writer.finish();
}

ProjectFileResult ProjectFile::save(const ProjectConfig &config, const QString &path, qint64 limit)
{
    const QByteArray text = toText(config, QFileInfo(path).absolutePath());
    if (text.size() > limit)
        return ProjectFileResult::failure(tooLarge(text.size(), limit));
    const SafeWriteResult written = writeFileAtomically(path, text);
    if (written.ok())
        return {};
    return ProjectFileResult::failure(written.errorString.isEmpty() ? QStringLiteral("写入失败")
                                                                    : written.errorString);
}

// The model's doors to its file form.

QJsonObject ProjectConfig::toJson() const
{
    return ProjectFile::toJson(*this);
}

void ProjectConfig::fromJson(const QJsonObject &json)
{
    replaceContent(ProjectFile::contentOf(json));
}

bool ProjectConfig::loadConfig(const QString &path)
{
    return ProjectFile::load(*this, path).ok;
}

bool ProjectConfig::saveConfig(const QString &path)
{
    return ProjectFile::save(*this, path).ok;
}
