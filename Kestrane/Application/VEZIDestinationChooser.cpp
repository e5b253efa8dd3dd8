#include "Application/VEZIDestinationChooser.h"

#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"

namespace {
QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}
} // namespace

bool VEZIDestinationChooser::ChooseImageFile(const std::string& title, const std::string& proposedName,
                                             const std::string& folder, std::string& path, bool& failed)
{
    failed = false;
    VEZIFilePanel panel;
    panel.kind = VEZIFilePanel::kSave;
    panel.title = qs(title);
    panel.directory = qs(folder);
    panel.suggestedName = qs(proposedName);
    const VEZIFilePanelResult chosen = VEZIShellPanels::shared().runFilePanel(panel);
    if (chosen.paths.isEmpty())
        return false;
    path = chosen.paths.first().toStdString();
    return true;
}

bool VEZIDestinationChooser::ChooseFolder(const std::string& title, const std::string& prompt,
                                          const std::string& folder, std::string& path)
{
    VEZIFilePanel panel;
    panel.kind = VEZIFilePanel::kFolder;
    panel.title = qs(title);
    panel.prompt = qs(prompt);
    panel.directory = qs(folder);
    const VEZIFilePanelResult chosen = VEZIShellPanels::shared().runFilePanel(panel);
    if (chosen.paths.isEmpty())
        return false;
    path = chosen.paths.first().toStdString();
    return true;
}

bool VEZIDestinationChooser::ConfirmDelete(const std::string& title, const std::string& message)
{
    const QStringList buttons{VEZIProjectDocument::appGeneral(QStringLiteral("Delete")),
                              VEZIProjectDocument::appGeneral(QStringLiteral("Cancel"))};
    return VEZIShellPanels::shared().runAlert(VEZIAlert{qs(title), qs(message), buttons}) == 0;
}
