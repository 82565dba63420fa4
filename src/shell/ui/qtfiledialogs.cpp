#include "shell/ui/qtfiledialogs.h"

#include "shell/filedialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QPointer>

namespace marlo::shell {

namespace {

QWidget* ownerOrActive(QWidget* owner)
{
    return owner ? owner->window() : QApplication::activeWindow();
}

} // namespace

QFileDialog* makeFileDialog(const FileDialogRequest& request)
{
    auto* dialog = new QFileDialog(ownerOrActive(request.owner), request.title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (request.save)
        dialog->setFileMode(QFileDialog::AnyFile);
    else if (request.multiple)
        dialog->setFileMode(QFileDialog::ExistingFiles);
    else
        dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);

    const QStringList filters = qtNameFilters(request.filter, request.filterColonSplits);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    if (!request.initialFolder.isEmpty())
        dialog->setDirectory(request.initialFolder);
    if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);
    QString suffix = request.defaultSuffix.trimmed();
    while (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog->setDefaultSuffix(suffix);
    return dialog;
}

QStringList QtFileDialogs::choose(const FileDialogRequest& request)
{
    QPointer<QFileDialog> dialog = makeFileDialog(request);
    QStringList chosen;
    if (dialog->exec() == QDialog::Accepted && dialog)
        chosen = dialog->selectedFiles();
    delete dialog;
    return chosen;
}

QString QtFileDialogs::chooseFolder(const QString& title, const QString& start, QWidget* owner)
{
    return QFileDialog::getExistingDirectory(ownerOrActive(owner), title, start,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

std::optional<QColor> QtFileDialogs::chooseColor(const QColor& start, QWidget* owner)
{
    const QColor chosen =
        QColorDialog::getColor(start, ownerOrActive(owner), QString(), QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
}

} // namespace marlo::shell
