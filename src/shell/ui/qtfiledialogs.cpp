#include "shell/ui/qtfiledialogs.h"

#include "shell/filedialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>

namespace marlo::shell {

namespace {

QWidget* ownerOrActive(QWidget* owner)
{
    return owner ? owner->window() : QApplication::activeWindow();
}

// Qt's dialog, except that an open dialog takes the names typed into its name
// box whatever its filter shows. Qt's own dialog keeps only the typed names
// its filtered list holds (it selects them there, and takes the selection),
// and with none of them it does not let Open be pressed.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* owner, const QString& title)
        : QFileDialog(owner, title)
    {
        // The widgets of the non-native dialog; the option is set first.
        setOption(QFileDialog::DontUseNativeDialog);
        nameBox_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        list_ = findChild<QListView*>(QStringLiteral("listView"));
        buttons_ = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // After the dialog's own handlers of the same signals, which set Open.
        if (nameBox_)
            connect(nameBox_, &QLineEdit::textChanged, this, &FileDialog::enableOpenForTypedFiles);
        if (list_ && list_->selectionModel()) {
            connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    &FileDialog::enableOpenForTypedFiles);
            connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    &FileDialog::enableOpenForTypedFiles);
        }
    }

    void accept() override
    {
        // With names in the box, the dialog goes by them alone (a missing one
        // is reported, a folder entered, as Qt does), not by what its list
        // selected of them.
        if (acceptMode() == AcceptOpen && nameBox_ && !nameBox_->text().isEmpty() && list_
            && list_->selectionModel())
            list_->selectionModel()->clearSelection();
        QFileDialog::accept();
    }

private:
    void enableOpenForTypedFiles()
    {
        if (acceptMode() != AcceptOpen || !nameBox_ || !buttons_)
            return;
        // The dialog makes its buttons anew when its mode is set.
        QPushButton* open = buttons_->button(QDialogButtonBox::Open);
        if (open && !typedExistingFiles(nameBox_->text(), directory().absolutePath()).isEmpty())
            open->setEnabled(true);
    }

    QLineEdit* nameBox_ = nullptr;
    QListView* list_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

} // namespace

QFileDialog* makeFileDialog(const FileDialogRequest& request)
{
    auto* dialog = new FileDialog(ownerOrActive(request.owner), request.title);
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
