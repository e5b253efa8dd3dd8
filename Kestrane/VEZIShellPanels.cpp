#include "VEZIShellPanels.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "Runtime/UserDefaults.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <algorithm>
#include <QMessageBox>
#include <QPushButton>

namespace {
std::shared_ptr<VEZIShellPanels>& installedPanels()
{
    static std::shared_ptr<VEZIShellPanels> panels;
    return panels;
}
} // namespace

VEZIShellPanels& VEZIShellPanels::shared()
{
    static VEZIShellPanels standard;
    return installedPanels() ? *installedPanels() : standard;
}

void VEZIShellPanels::inProjectFolder(const std::function<void(const QString& folder)>& work)
{
    static const QString key = QStringLiteral("NSDefaultOpenDirectory");
    VEZIUserPreferences prefs;
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    defaults.setString(prefs.getDefaultProjectFolder(), key);
    work(defaults.stringForKey(key));
    const QString used = defaults.stringForKey(key);
    if (!used.isEmpty())
        prefs.setDefaultProjectFolder(used);
}

void VEZIShellPanels::setShared(std::shared_ptr<VEZIShellPanels> panels)
{
    installedPanels() = std::move(panels);
}

int VEZIShellPanels::runAlert(const VEZIAlert& alert)
{
    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(alert.title);
    // Plain text: a message holding "<" or "%@" is shown as it stands.
    box.setTextFormat(Qt::PlainText);
    if (alert.heading.isEmpty()) {
        box.setText(alert.message);
    } else {
        box.setText(alert.heading);
        box.setInformativeText(alert.message);
    }
    QList<QAbstractButton*> buttons;
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    for (qsizetype k = 0; k < titles.size(); ++k) {
        QPushButton* b = box.addButton(titles[k], k == 0 ? QMessageBox::AcceptRole
                                                         : (k == 1 ? QMessageBox::RejectRole : QMessageBox::DestructiveRole));
        buttons << b;
        if (k == 0)
            box.setDefaultButton(b);
    }
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

QString VEZIShellPanels::runOpenPanel(const QString& directory)
{
    return QFileDialog::getOpenFileName(nullptr, QString(), directory);
}

QString VEZIShellPanels::runSavePanel(const QString& directory, const QString& suggestedName)
{
    QString path = QFileDialog::getSaveFileName(nullptr, QString(), directory + u'/' + suggestedName,
                                                QStringLiteral("Vantaro Project (*.qavproj)"));
    if (!path.isEmpty() && !path.endsWith(QLatin1String(".qavproj"), Qt::CaseInsensitive))
        path += QLatin1String(".qavproj");
    return path;
}

void VEZIShellPanels::beep()
{
    QApplication::beep();
}

namespace {
// An open panel that also takes folders: the Open button accepts whatever is chosen in the list,
// files and folders alike, as long as it exists. A name typed into the name field goes the panel's
// own way: a file is taken, a folder is opened (as in any file panel), not imported.
class FilesAndFoldersDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    bool takesFolders = false;
    void accept() override
    {
        if (takesFolders && !m_typed) {
            const QStringList chosen = selectedFiles();
            if (!chosen.isEmpty() &&
                std::all_of(chosen.cbegin(), chosen.cend(), [](const QString& p) { return QFileInfo::exists(p); })) {
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QFileDialog::showEvent(event);
        if (m_watching)
            return;
        m_watching = true;
        // What the author typed differs from what the list put into the field.
        if (auto* nameField = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            connect(nameField, &QLineEdit::textEdited, this, [this](const QString& text) { m_typed = !text.isEmpty(); });
        for (const char* name : {"listView", "treeView"})
            if (auto* view = findChild<QAbstractItemView*>(QLatin1String(name)); view && view->selectionModel())
                connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { m_typed = false; });
    }

private:
    bool m_watching = false;
    bool m_typed = false; // the name field holds what the author typed (not the list's choice)
};
} // namespace

VEZIFilePanelResult VEZIShellPanels::runFilePanel(const VEZIFilePanel& panel)
{
    FilesAndFoldersDialog dialog(nullptr, panel.title, panel.directory);
    if (panel.kind == VEZIFilePanel::kOpen && panel.allowsFolders) {
        dialog.takesFolders = true;
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    }
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setLabelText(QFileDialog::Accept, panel.prompt.isEmpty() ? QStringLiteral("OK") : panel.prompt);
    QStringList patterns;
    for (const QString& type : panel.types)
        patterns << QStringLiteral("*.") + type;
    if (!panel.nameFilters.isEmpty())
        dialog.setNameFilters(panel.nameFilters);
    else if (!patterns.isEmpty())
        dialog.setNameFilter(patterns.join(u' '));
    switch (panel.kind) {
    case VEZIFilePanel::kFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    case VEZIFilePanel::kSave:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(panel.suggestedName);
        if (!panel.types.isEmpty())
            dialog.setDefaultSuffix(panel.types.first());
        break;
    case VEZIFilePanel::kOpen:
        dialog.setFileMode(panel.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        break;
    }
    VEZIFilePanelResult result;
    if (dialog.exec() == QDialog::Accepted)
        result.paths = dialog.selectedFiles();
    result.directory = dialog.directory().absolutePath();
    return result;
}
