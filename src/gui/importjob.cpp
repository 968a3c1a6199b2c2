#include "gui/importjob.h"

#include "core/pipeline/compilersearchdirs.h"
#include "gui/inputdiscarder.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

// Shared by the window and the thread; the thread writes the findings before
// it sets done, the window reads them only after.
struct ImportJob
{
    std::atomic<bool> cancel{false};
    std::atomic<int> foldersRead{0};
    std::atomic<bool> done{false};
    ImportFindings findings;
};

// A walk that ends this soon shows no progress dialog at all.
constexpr int progressDelayMs = 400;
constexpr int pollMs = 25;

QString progressText(int folders)
{
    return QStringLiteral("正在查找源文件……已读取 %1 个文件夹").arg(folders);
}

} // namespace

ImportFindings findImport(QWidget *parent, const QString &folder, SourceImportBasis basis,
                          const QString &compiler)
{
    auto job = std::make_shared<ImportJob>();
    QThread *thread = QThread::create([job, folder, basis = std::move(basis), compiler]() mutable {
        SourceTreeWalk &walk = job->findings.walk;
        walk = walkSourceTree(folder, {&job->cancel, &job->foldersRead});
        if (walk.rootOpened && !walk.cancelled) {
            basis.systemIncludeDirs = compilerSystemIncludeDirs(compiler);
            if (!job->cancel)
                job->findings.plan = planSourceImport(basis, folder, walk);
        }
        job->done = true;
    });
    // The thread object outlives a cancelled wait: it goes once the thread ends.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();

    QProgressDialog progress(progressText(0), QStringLiteral("取消"), 0, 0, parent);
    progress.setWindowTitle(QStringLiteral("导入文件夹"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(progressDelayMs);
    const InputDiscarder discarder(&progress);

    QEventLoop loop;
    bool cancelled = false;
    const auto stop = [&] {
        cancelled = true;
        job->cancel = true;
        loop.quit();
    };
    // The button and closing the dialog cancel; so does Esc, which only rejects.
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, stop);
    QObject::connect(&progress, &QDialog::rejected, &loop, stop);
    QTimer poll;
    poll.setInterval(pollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (job->done) {
            loop.quit();
            return;
        }
        progress.setLabelText(progressText(job->foldersRead));
    });
    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, &progress, &QProgressDialog::show);
    poll.start();
    show.start(progressDelayMs);
    if (!job->done)
        loop.exec();
    if (cancelled) {
        ImportFindings dropped;
        dropped.cancelled = true;
        return dropped;
    }
    return std::move(job->findings);
}
