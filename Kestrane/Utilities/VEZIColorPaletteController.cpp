#include "Utilities/VEZIColorPaletteController.h"
#include "Utilities/VEZITableTexts.h"
#include "DataObjects/DVDMessage.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDLanguageInterface.h"
#include "Glaze/Glaze.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Utilities/VEZIColorUtilities.h"
#include "Utilities/VEZIColorWell.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
constexpr int32_t kPaletteClassID = 44;

} // namespace

VEZIColorPaletteController::VEZIColorPaletteController(VEZIProject* project, DVDOID paletteID, int32_t colorMapType,
                                                       QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("VEZIColorPalette"));
    setWindowTitle(menuPropertiesText("Palette"));
    // A window of its own: it takes the look of the program's windows, not the system's.
    setPalette(Glaze::darkPalette());
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    for (int i = 0; i < 16; ++i) {
        auto* well = new VEZIColorWell(this);
        well->setObjectName(QStringLiteral("m_Color%1").arg(i));
        well->setTag(i);
        well->setAction([this](VEZIColorWell* w) { colorWellAction(w); });
        grid->addWidget(well, i / 8, i % 8);
        m_ColorWells[size_t(i)] = well;
    }
    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    auto* restore = new QPushButton(menuPropertiesText("Restore Default"), this);
    restore->setObjectName(QStringLiteral("restoreDefaults"));
    auto* save = new QPushButton(menuPropertiesText("Save as Default"), this);
    save->setObjectName(QStringLiteral("saveAsDefault"));
    auto* done = new QPushButton(menuPropertiesText("Done"), this);
    done->setObjectName(QStringLiteral("close"));
    done->setDefault(true);
    buttons->addWidget(restore);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(done);
    connect(restore, &QPushButton::clicked, this, [this] { restoreDefaults(); });
    connect(save, &QPushButton::clicked, this, [this] { saveAsDefault(); });
    connect(done, &QPushButton::clicked, this, [this] { close(); });
    // Undo and Redo in the sheet act on the project.
    auto* undoKey = new QShortcut(QKeySequence::Undo, this);
    connect(undoKey, &QShortcut::activated, this, [this] { undo(false); });
    auto* redoKey = new QShortcut(QKeySequence::Redo, this);
    connect(redoKey, &QShortcut::activated, this, [this] { undo(true); });

    m_observers.add(VEZIColorPanelColorDidChangeNotification, nullptr,
                    [this](const Platform::Notification& note) { handleColorWellColorChanged(note); });

    m_Project = project;
    m_PaletteID = paletteID;
    m_ColorMapObjectType = colorMapType;
    if (isBound()) {
        DVDColorPaletteInterface(*m_Project).getPalette(m_PaletteID, &m_DVDPalette);
        observePalettes();
    } else {
        restoreDefaults();
    }
    refreshColorWells();
}

VEZIColorPaletteController::~VEZIColorPaletteController()
{
    stopObservingPalettes();
    if (m_SelectedColorWell)
        m_SelectedColorWell->deactivate();
    m_observers.clear();
}

void VEZIColorPaletteController::observePalettes()
{
    if (!isBound())
        return;
    DVDColorPaletteInterface(*m_Project)
        .addDVDClassObserver(
            m_paletteObservers, [this](const Platform::Notification& note) { handleColorPaletteChanged(note); },
            eMESSAGE_PROPERTY_CHANGED, kPaletteClassID);
}

void VEZIColorPaletteController::stopObservingPalettes()
{
    m_paletteObservers.clear();
}

void VEZIColorPaletteController::setProject(VEZIProject* project, DVDOID paletteID, int32_t colorMapObjectType)
{
    stopObservingPalettes();
    m_Project = project;
    m_PaletteID = paletteID;
    m_ColorMapObjectType = colorMapObjectType;
    if (isBound()) {
        DVDColorPaletteInterface(*m_Project).getPalette(m_PaletteID, &m_DVDPalette);
        observePalettes();
    }
    refreshColorWells();
}

void VEZIColorPaletteController::colorWellAction(QObject* sender)
{
    auto* well = dynamic_cast<VEZIColorWell*>(sender);
    TSAssert(well != nullptr);
    if (!well)
        return;
    if (well != m_SelectedColorWell) {
        m_SelectedColorWell = well;
        m_OldColor = well->color();
        return;
    }
    if (well->color() == m_OldColor)
        return;
    if (isBound()) {
        DVDUndoManager* undo = m_Project->getUndoManager();
        const uint32_t frame = undo ? undo->openUndoFrame(menuPropertiesText("Palette")) : 0;
        DVDColorPaletteInterface(*m_Project).setPaletteColor(m_PaletteID, uint8_t(well->tag()),
                                                             VEZIColorUtilities::intValue(well->color()));
        if (undo)
            undo->closeUndoFrame(frame);
    } else {
        postColorPaletteChangedNotification();
    }
    m_OldColor = well->color();
}

void VEZIColorPaletteController::handleColorWellColorChanged(const Platform::Notification&)
{
    if (isBound() && m_SelectedColorWell) {
        // The well has normally written its colour already through its action.
        const uint32_t color = VEZIColorUtilities::intValue(m_SelectedColorWell->color());
        DVDColorPaletteInterface palettes(*m_Project);
        if (palettes.getPaletteColor(m_PaletteID, uint8_t(m_SelectedColorWell->tag())) != color)
            palettes.setPaletteColor(m_PaletteID, uint8_t(m_SelectedColorWell->tag()), color);
        return;
    }
    if (!isBound()) {
        postColorPaletteChangedNotification();
        refreshColorWells();
    }
}

void VEZIColorPaletteController::handleColorPaletteChanged(const Platform::Notification&)
{
    if (!isBound())
        return;
    DVDColorPaletteInterface(*m_Project).getPalette(m_PaletteID, &m_DVDPalette);
    refreshColorWells();
}

void VEZIColorPaletteController::restoreDefaults()
{
    DVDPalette defaults{};
    VEZIUserPreferences prefs;
    if (m_ColorMapObjectType != 0)
        prefs.getTrackDefaultColorPalette(defaults.data());
    else
        prefs.getMenuDefaultColorPalette(defaults.data());
    if (isBound()) {
        // Sixteen entries, one undo step.
        DVDUndoManager* undo = m_Project->getUndoManager();
        const uint32_t frame = undo ? undo->openUndoFrame(menuPropertiesText("Restore Default")) : 0;
        DVDColorPaletteInterface palettes(*m_Project);
        for (int i = 0; i < 16; ++i)
            palettes.setPaletteColor(m_PaletteID, uint8_t(i), defaults[size_t(i)]);
        if (undo)
            undo->closeUndoFrame(frame);
    } else {
        m_DVDPalette = defaults;
        VEZIColorPalette palette(m_DVDPalette);
        Platform::NotificationCenter::defaultCenter().postNotification(VEZIColorPaletteChangedNotification, &palette);
    }
    refreshColorWells();
}

void VEZIColorPaletteController::saveAsDefault()
{
    VEZIUserPreferences prefs;
    if (m_ColorMapObjectType != 0)
        prefs.setTrackDefaultColorPalette(m_DVDPalette.data());
    else
        prefs.setMenuDefaultColorPalette(m_DVDPalette.data());
}

void VEZIColorPaletteController::refreshColorWells()
{
    for (int i = 0; i < 16; ++i)
        if (VEZIColorWell* well = m_ColorWells[size_t(i)])
            well->setColor(VEZIColorUtilities::colorWithIntValueEx(m_DVDPalette[size_t(i)]));
}

void VEZIColorPaletteController::postColorPaletteChangedNotification()
{
    if (isBound() || !m_SelectedColorWell)
        return;
    const int index = m_SelectedColorWell->tag();
    if (index < 0 || index > 15)
        return;
    m_DVDPalette[size_t(index)] = VEZIColorUtilities::intValue(m_SelectedColorWell->color());
    VEZIColorPalette palette(m_DVDPalette);
    Platform::NotificationCenter::defaultCenter().postNotification(VEZIColorPaletteChangedNotification, &palette);
}

void VEZIColorPaletteController::close()
{
    done(1);
}

void VEZIColorPaletteController::undo(bool redo)
{
    if (!m_Project)
        return;
    DVDUndoManager* undo = m_Project->getUndoManager();
    KorrelUndoManager* korrel = undo ? undo->getKorrelUndoManager() : nullptr;
    if (!korrel)
        return;
    if (redo && korrel->canRedo())
        korrel->redo();
    else if (!redo && korrel->canUndo())
        korrel->undo();
}
