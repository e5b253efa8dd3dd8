// The formatter's questions about where an image or a master goes, asked through the shell's panels:
// a save panel for a disc-image file, a folder panel for tape-master files and the alert before
// master files already in that folder are deleted. The application delegate installs one for the
// program's life; the formatter asks it on the main thread.
#pragma once

#include "UDFBuilder/Formatter/CFormatterDevice.h"

class VEZIDestinationChooser : public CDestinationChooser {
public:
    bool ChooseImageFile(const std::string& title, const std::string& proposedName, const std::string& folder,
                         std::string& path, bool& failed) override;
    bool ChooseFolder(const std::string& title, const std::string& prompt, const std::string& folder,
                      std::string& path) override;
    bool ConfirmDelete(const std::string& title, const std::string& message) override;
};
