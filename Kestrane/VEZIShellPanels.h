// The shell's questions and file panels. Every question is application-modal and runs its own
// event loop, so reports that worker threads hand to the main thread are served while it waits.
// Tests install a double with setShared.
#pragma once

#include <utility>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct VEZIAlert {
    VEZIAlert(QString title_ = {}, QString message_ = {}, QStringList buttons_ = {}, QString heading_ = {})
        : title(std::move(title_)), message(std::move(message_)), buttons(std::move(buttons_)), heading(std::move(heading_))
    {
    }
    QString title;
    QString message;    // shown as it stands: never used as a format, never read as markup
    QStringList buttons; // the first is the default button
    // The question itself, shown in the box above the message (the message then explains it): a title
    // alone is not seen where no window manager draws one.
    QString heading;
};

// A file panel of the commands that choose folders and item files: what it shows and where it
// opens, and what the author chose. The folder the panel was in when it closed is answered also
// when it was cancelled (paths empty).
struct VEZIFilePanel {
    enum Kind { kOpen, kSave, kFolder };
    Kind kind = kOpen;
    QString title;
    QString prompt;
    QString directory;
    QString suggestedName;  // save panels
    QStringList types;      // extensions without the dot; a save panel's first one is required
    QStringList nameFilters; // open panels: named filters ("Pictures (*.png *.jpg)"), the first chosen; before types
    bool multiple = false;  // open panels
    bool allowsFolders = false; // open panels: folders may be chosen as well as files
};
struct VEZIFilePanelResult {
    QStringList paths;
    QString directory;
};

class VEZIShellPanels {
public:
    virtual ~VEZIShellPanels() = default;
    // The index of the chosen button; -1 when the alert was closed without one.
    virtual int runAlert(const VEZIAlert& alert);
    // One existing file chosen in the folder; none when cancelled.
    virtual QString runOpenPanel(const QString& directory);
    // The path to save to (the extension "qavproj" is added when missing); none when cancelled.
    virtual QString runSavePanel(const QString& directory, const QString& suggestedName);
    virtual void beep();
    virtual VEZIFilePanelResult runFilePanel(const VEZIFilePanel& panel);

    // Runs work with the panels' start folder ("NSDefaultOpenDirectory") set to the author's project
    // folder, then makes the folder last used there the project folder. work gets the folder.
    static void inProjectFolder(const std::function<void(const QString& folder)>& work);

    static VEZIShellPanels& shared();
    // None puts the standard panels back.
    static void setShared(std::shared_ptr<VEZIShellPanels> panels);
};
