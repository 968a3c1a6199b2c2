/*
 * Changes made through set() and unset() first record the variable's earlier state, which the
 * destructor puts back when the object goes out of scope.
 */
#pragma once

// Variables of this process set or removed for one test and put back after it.

#include <QByteArray>
#include <QMap>
#include <QtGlobal>

#include <utility>

namespace testsupport {

class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment()
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            // The flag separates a variable that was set but empty from an absent one, since
            // qgetenv() returns an empty array for both.
            if (it.value().first)
                qputenv(it.key().constData(), it.value().second);
            else
                qunsetenv(it.key().constData());
        }
    }
    void set(const char *name, const QByteArray &value)
    {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char *name)
    {
        remember(name);
        qunsetenv(name);
    }

private:
    void remember(const char *name)
    {
        // Only the first change to a name is recorded, so setting A to 1 and then 2 still restores
        // the value from before both.
        if (!saved.contains(name))
            saved.insert(name, {qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    QMap<QByteArray, std::pair<bool, QByteArray>> saved;
};

} // namespace testsupport
