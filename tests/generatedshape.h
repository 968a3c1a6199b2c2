#pragma once

// What every generated CMakeLists.txt must look like whatever the project
// holds: the eight section titles in file order and the last usage line at
// the very end.

#include <QString>

// An empty text when the shape holds, otherwise what is wrong with it.
inline QString generatedShapeProblem(const QString &text)
{
    static const char *const sectionTitles[] = {
        "# CMakeLists.txt - Tarnwick 自动生成\n",
        "# 项目名称\n",
        "# 源文件配置（虚拟目录结构）\n",
        "# 包含目录\n",
        "# 链接库\n",
        "# 预编译宏定义\n",
        "# 自定义编译选项\n",
        "# 构建类型配置\n",
    };
    int from = 0;
    for (const char *title : sectionTitles) {
        const QString line = QString::fromUtf8(title);
        from = text.indexOf(line, from);
        if (from < 0)
            return QStringLiteral("missing or out of order: ") + line.trimmed();
        from += line.size();
    }
    if (!text.endsWith(QStringLiteral("#   make release                # 编译 Release 版本\n")))
        return QStringLiteral("does not end with the last usage line");
    return QString();
}
