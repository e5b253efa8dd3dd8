// The project document's commands that act on the whole project rather than on one editor: adding
// tracks, slideshows, stories, menus, scripts and languages; exporting and importing scripts and
// item descriptions; opening an object's editor; the safe-area and square-pixel toggles; stopping
// playback; and which of them are enabled. Changes go through the project's adapters, so undo,
// the edited mark and notifications follow from there. Main thread only.
//
//   VEZIDocumentCommands commands(document);
//   commands.addTrack();
//   commands.exportItemDescription();   // "<name>-SD-PAL.qavMenu" for a menu of a PAL DVD-Video disc
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "Glaze/GlazePrinting.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class NorvModule;
class QAction;
class QPrinter;
class VEZIProjectDocument;
class VEZIProjectWorkspaceModule;
class VEZIWorkspaceTemplate;

class VEZIDocumentCommands {
public:
    // The workspace is the document's own unless given.
    explicit VEZIDocumentCommands(VEZIProjectDocument& document, VEZIProjectWorkspaceModule* workspace = nullptr);

    // ---- Adding (all at the end; failures shown when the error context holds one) ----
    void addTrack();
    void addSlideshow();
    void addStory();
    void addMenu();
    void addScript();
    void addLanguage();
    // The new story's id (invalid when none was made; reported).
    DVDOID addStoryToTrackOID(DVDOID track);

    // ---- Scripts and item descriptions ----
    void importScript();
    bool exportScript() { return saveScriptWithOID(_selectedOID()); }
    bool saveScriptWithOID(DVDOID script);
    void importItemDescription();
    void exportItemDescription();
    // The file name proposed for an object's item description: its name, then "-SD"/"-HD" and
    // "-NTSC"/"-PAL" when the project has a standard, then the class's extension; none for a
    // class that has no item-description file.
    QString itemDescriptionFileName(DVDOID oid) const;
    // "qavDisc", "qavTrack", "qavSlideshow", "qavScript", "qavMenu"; none for other classes.
    static QString itemDescriptionExtension(int32_t classID);

    // ---- Editors, view toggles, playback ----
    // The editor showing the object (a button, marker or story entry opens its holder's editor);
    // none for an invalid id or a class without an editor.
    NorvModule* editOID(DVDOID oid);
    void setSafeTitleArea(QAction* item);
    void setSafeActionArea(QAction* item);
    void setSquarePixel(QAction* item);
    void setButtonOutlines(QAction* item);
    // The menu and subtitle editors' display states: the button state 0 normal, 1 selected, 2 activated;
    // the menu state 0 composite, 1 background, 2 overlay. Each editor follows the preference.
    static void setButtonDisplayState(int32_t state);
    static void setMenuDisplayState(int32_t state);
    // Applies the workspace template; with Option held the template manager's auto-sizing is the
    // opposite for this one application, and afterwards it is what it was.
    void applyTemplate(const std::shared_ptr<VEZIWorkspaceTemplate>& workspaceTemplate, bool optionHeld);
    // Stops what plays in the document's editors and viewer.
    static void stopPlayback(VEZIProjectDocument& document);
    // Simulates the active module's simulate id (the disc without one) in the simulator window; the
    // system beep when nothing could be simulated.
    void simulate();
    // Simulates from the object (a marker, a track, a menu…); the system beep when nothing could be.
    void simulateItem(DVDOID oid);
    // The simulate item's title names the class of what would be simulated; enabled for a valid id.
    bool validateSimulateItem(QAction* item, DVDOID oid);

    // ---- Printing the project graph ("QAVPaginationMode": 2 automatic, anything else fit to page) ----
    using PrintInfo = Glaze::PrintInfo;
    // The workspace's graph (made, out of sight, when the workspace has none) printed with a fresh
    // printInfo() on the shared printer, the shared accessory in the print dialog when showPanels;
    // the choices go back to the user defaults afterwards. False when nothing was printed (an alert
    // tells why, unless the dialog was cancelled).
    bool printShowingPrintPanel(bool showPanels);
    // Centred both ways, with the user's pagination and options.
    static std::shared_ptr<PrintInfo> printInfo();
    static void _updatePrintInfoFromDefaults(PrintInfo& info);
    static void _savePrintInfoToDefaults(const PrintInfo& info);
    // Where prints go; it keeps the author's choices of printer and paper for the next print.
    static QPrinter& sharedPrinter();

    // ---- Validation ----
    // Whether the command named by action ("addTrack:", "exportScript:" ...) is enabled.
    bool validateAction(const QString& action, QAction* item = nullptr);
    // The actions whose enabling depends on the project or the selection.
    static const QStringList& validatedActions();

    // ---- Object ids ----
    DVDOID _selectedOID() const;
    // The active module's simulate id when valid, else the disc's id (0 without a project).
    DVDOID _simulateOID() const;
    DVDOID _simulateDiscOID() const;
    // The module whose selection the commands use; by default the key window's active module.
    using ActiveModuleProvider = std::function<NorvModule*()>;
    static void setActiveModuleProvider(ActiveModuleProvider provider);

private:
    // Shows the error context's errors under the title (table "ErrorMessages"), then clears it.
    void showCurrentErrors(const QString& titleKey);
    DVDOID addTrackOrSlideshow(bool slideshow);

    VEZIProjectWorkspaceModule* workspace() const;

    VEZIProjectDocument& m_document;
    VEZIProjectWorkspaceModule* m_workspace;
};
