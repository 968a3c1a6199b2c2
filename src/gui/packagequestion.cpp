#include "gui/packagequestion.h"

#include "core/pipeline/pkgconfigcheck.h"

#include <QInputDialog>
#include <QProcessEnvironment>

bool askForPackage(QWidget *parent, const QString &title, const QString &label, QString &text)
{
    // The user's own environment: its PKG_CONFIG_PATH decides what is
    // installed, as it does for the build.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString shownLabel = label;
    if (pkgConfigProgram(environment).isEmpty())
        shownLabel.prepend(QStringLiteral("未找到 pkg-config，无法列出已安装的包。\n"));

    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(shownLabel);
    dialog.setComboBoxEditable(true);
    dialog.setComboBoxItems({});
    dialog.setTextValue(QString());

    PackageListing listing;
    QObject::connect(&listing, &PackageListing::finished, &dialog, [&listing, &dialog] {
        QStringList modules = listing.modules();
        if (modules.isEmpty())
            return;
        // An empty first entry stands chosen, so that OK on an untouched
        // dialog adds nothing rather than the first module; what the user
        // has typed meanwhile stays.
        modules.prepend(QString());
        const QString typed = dialog.textValue();
        dialog.setComboBoxItems(modules);
        dialog.setTextValue(typed);
    });
    listing.start(environment);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    listing.stop();
    if (accepted)
        text = dialog.textValue();
    return accepted;
}
