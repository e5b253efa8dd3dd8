// The palette sheet: sixteen colour wells (tags 0-15) that edit a 16-entry subpicture palette.
//
// Bound to a project palette, each change is one undoable palette change through the palette
// adapter and the wells follow the model's change messages for every palette. Detached (no project
// or no palette id) it edits its own copy and posts VEZIColorPaletteChangedNotification on the
// default centre, whose object is a VEZIColorPalette with the sixteen new colours.
//
// The first click on a well only chooses it (and gives it to the shared colour panel); colours
// picked for it afterwards are written into the entry of its tag.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "DataObjects/Menus/DVDColorRecords.h"
#include "Runtime/NotificationCenter.h"

#include <QColor>
#include <QDialog>
#include <array>

class VEZIColorWell;
class VEZIProject;

inline const QString VEZIColorPaletteChangedNotification = QStringLiteral("VEZIColorPaletteChangedNotification");

// A palette carried by a notification.
class VEZIColorPalette {
public:
    explicit VEZIColorPalette(const DVDPalette& palette) : m_DVDPalette(palette) {}
    DVDPalette dvdPalette() const { return m_DVDPalette; }

private:
    DVDPalette m_DVDPalette;
};

class VEZIColorPaletteController : public QDialog {
public:
    // colorMapType 0: the menu defaults; any other value: the track (subtitle) defaults.
    VEZIColorPaletteController(VEZIProject* project, DVDOID paletteID, int32_t colorMapType, QWidget* parent = nullptr);
    ~VEZIColorPaletteController() override;

    void setProject(VEZIProject* project, DVDOID paletteID, int32_t colorMapObjectType);
    bool isBound() const { return m_Project && isValidOID(m_PaletteID); }

    void colorWellAction(QObject* sender);
    void handleColorWellColorChanged(const Platform::Notification& note);
    void handleColorPaletteChanged(const Platform::Notification& note);
    void restoreDefaults();
    void saveAsDefault();
    void refreshColorWells();
    void postColorPaletteChangedNotification();
    // Ends the sheet with return code 1.
    void close();

    const DVDPalette& palette() const { return m_DVDPalette; }
    VEZIColorWell* colorWell(int index) const { return m_ColorWells.at(size_t(index)); }
    VEZIColorWell* selectedColorWell() const { return m_SelectedColorWell; }

private:
    void observePalettes();
    void stopObservingPalettes();
    void undo(bool redo);

    DVDOID m_PaletteID = 0;
    VEZIProject* m_Project = nullptr;
    DVDPalette m_DVDPalette{};
    int32_t m_ColorMapObjectType = 0;
    VEZIColorWell* m_SelectedColorWell = nullptr;
    QColor m_OldColor;
    std::array<VEZIColorWell*, 16> m_ColorWells{};
    Platform::ObserverGroup m_observers{this};
    Platform::ObserverGroup m_paletteObservers{this};
};
