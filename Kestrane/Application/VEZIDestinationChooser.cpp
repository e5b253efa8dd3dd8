#include "Application/VEZIDestinationChooser.h"

#include "VEZIProjectDocument.h"
#include "VEZIShellPanels.h"

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Runs the panel; true and the first chosen path, or false when nothing was chosen.
bool choose(VEZIFilePanel::Kind kind, const std::string& title, const std::string& folder, std::string& path,
            const QString& prompt = {}, const QString& suggestedName = {})
{
    VEZIFilePanel panel;
    panel.kind = kind;
    panel.title = qs(title);
    panel.prompt = prompt;
    panel.directory = qs(folder);
    panel.suggestedName = suggestedName;
    const VEZIFilePanelResult chosen = VEZIShellPanels::shared().runFilePanel(panel);
    if (chosen.paths.isEmpty())
        return false;
    path = chosen.paths.first().toStdString();
    return true;
}

} // namespace

bool VEZIDestinationChooser::ChooseImageFile(const std::string& title, const std::string& proposedName,
                                             const std::string& folder, std::string& path, bool& failed)
{
    failed = false;
    return choose(VEZIFilePanel::kSave, title, folder, path, {}, qs(proposedName));
}

bool VEZIDestinationChooser::ChooseFolder(const std::string& title, const std::string& prompt,
                                          const std::string& folder, std::string& path)
{
    return choose(VEZIFilePanel::kFolder, title, folder, path, qs(prompt));
}

bool VEZIDestinationChooser::ConfirmDelete(const std::string& title, const std::string& message)
{
    const QStringList buttons{VEZIProjectDocument::appGeneral(QStringLiteral("Delete")),
                              VEZIProjectDocument::appGeneral(QStringLiteral("Cancel"))};
    return VEZIShellPanels::shared().runAlert(VEZIAlert{qs(title), qs(message), buttons}) == 0;
}
