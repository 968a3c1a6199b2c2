#pragma once

#include <QString>
#include <QStringList>

// The folders of a path that did not exist yet, made one by one from the
// outermost, so that a save into a new folder can take back exactly what it
// made when the save itself fails.
struct MissingFolders
{
    QStringList created; // outermost first
    QString error;       // the system's reason when a folder could not be made

    bool ok() const { return error.isEmpty(); }
    // Removes the created folders again, innermost first, each only while empty.
    void removeCreated() const;
};

MissingFolders createMissingFolders(const QString &folder);
