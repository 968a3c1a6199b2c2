#pragma once

#include "core/model/sourceimport.h"
#include "core/platform/sourcetreewalk.h"

#include <QString>

class QWidget;

// What the walk of a folder and its plan gave.
struct ImportFindings
{
    bool cancelled = false;
    SourceTreeWalk walk;
    SourceImportPlan plan;
};

// Walks the folder and works out its plan on a thread of its own, while the
// window paints and only the progress dialog listens: it shows after a
// moment, counts the folders read and offers "取消". A cancel returns at
// once, even when the walk hangs in a file system that does not answer;
// the thread then ends on its own, and its result is dropped.
ImportFindings findImport(QWidget *parent, const QString &folder, SourceImportBasis basis,
                          const QString &compiler);
