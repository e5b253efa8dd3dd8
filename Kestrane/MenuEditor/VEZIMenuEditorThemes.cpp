// The menu editor and the theme system: saving the current menu as a theme and an object's look as a
// style (through the creator sheets on the theme palette's window), applying themes, styles and
// shapes (each one undo step), and new objects: a plain new button (centred, then cascading), and a
// new submenu, slideshow or track with a button that jumps to it.
#include "MenuEditor/VEZIMenuEditorModule.h"

#include "CoreUtils/QAVThemes/QAVStyle.h"
#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "MenuEditor/MenuFrameExporter.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Palettes/VEZIThemeCreatorController.h"
#include "Palettes/VEZIThemePaletteController.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/VEZIProjectItem.h"
#include "Utilities/VEZIRecordedErrors.h"
#include "Utilities/VEZISelectionCollector.h"
#include "Utilities/VEZIUndoStep.h"
#include "VEZIProjectDocument.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr int32_t kMenuThemeTextStyle = 102;
constexpr int32_t kMenuThemeButtonStyle = 103;
constexpr int32_t kMenuThemeDropZoneStyle = 104;
constexpr int32_t kMenuThemeMenuStyle = 105;
constexpr int32_t kMenuThemeGuideStyle = 106;
constexpr int32_t kMenuThemeLayoutStyle = 107;
constexpr float kMenuThemeCascadeStep = 10.0f;

void menuThemesAssert(const char* text, int line)
{
    _TSAssertionToLog(TSAssertionObject(), nullptr, "VEZIMenuEditorModule", __FILE__, line, QStringLiteral("%@"),
                      QString::fromLatin1(text));
}

// The first selected object among count objects of the menu.
template <class Count, class At>
DVDOID firstSelectedMenuObject(MethodsFromInterfaceLayer& ui, Count count, At at)
{
    const uint32_t n = count();
    for (uint32_t i = 0; i < n; ++i) {
        const DVDOID oid = at(i);
        if (isValidOID(oid) && ui.isSelected(oid))
            return oid;
    }
    return 0;
}

} // namespace

// ---- Sizes ----

QSize VEZIMenuEditorModule::_thumbnailSizeForAspectRatio(int32_t aspect)
{
    return aspect != 0 ? QSize(128, 72) : QSize(108, 81);
}

QSize VEZIMenuEditorModule::buttonThumbnailSize(const QSizeF& bounds)
{
    const double w = bounds.width() > 0 ? bounds.width() : 1.0;
    const double h = bounds.height() > 0 ? bounds.height() : 1.0;
    if (w / h > 1.5)
        return QSize(120, int(std::lround(120.0 * h / w)));
    return QSize(int(std::lround(80.0 * w / h)), 80);
}

float VEZIMenuEditorModule::_scaledSDHorizontalPixels(float pixels, const DVDResolutionSpec& resolution)
{
    return pixels * float(resolution.width()) / 720.0f;
}

float VEZIMenuEditorModule::_scaledSDVerticalPixels(float pixels, const DVDResolutionSpec& resolution)
{
    // The SD raster the pixels are given in: 480 lines for NTSC rates, 576 for PAL ones.
    return pixels * float(resolution.height()) / (resolution.isNTSC() ? 480.0f : 576.0f);
}

// ---- Saving themes and styles ----

void VEZIMenuEditorModule::createQAVTheme()
{
    if (!m_Project || !isValidOID(m_CurrentMenu))
        return;
    m_CurrentTheme = DVDThemeInterface(*m_Project).getTheme(m_CurrentMenu);
    if (!m_CurrentTheme)
        return;
    const QSize size = _thumbnailSizeForAspectRatio(DVDMenuInterface(*m_Project).getMenuAspectRatio(m_CurrentMenu));
    m_ThemeThumbnail = MenuFrameExporter::exportThumbnailForMenu(m_CurrentMenu, m_Project, size);
    openCreatorSheet(true);
}

void VEZIMenuEditorModule::createQAVStyle(int32_t type)
{
    m_CurrentTheme.reset();
    if (!m_Project || !isValidOID(m_CurrentMenu))
        return;
    DVDMenuInterface menus(*m_Project);
    DVDThemeInterface looks(*m_Project);
    MethodsFromInterfaceLayer ui(*m_Project);
    const DVDOID menu = m_CurrentMenu;
    DVDOID object = 0;
    QAVThemePtr style;
    if (type == kMenuThemeButtonStyle) {
        object = firstSelectedMenuObject(ui, [&] { return menus.getNumMenuDVDButtons(menu); },
                                         [&](uint32_t i) { return menus.getMenuDVDButtonID(menu, i); });
    } else if (type == kMenuThemeDropZoneStyle) {
        object = firstSelectedMenuObject(ui, [&] { return menus.getNumMenuDropZones(menu); },
                                         [&](uint32_t i) { return menus.getMenuDropZoneID(menu, i); });
    } else if (type == kMenuThemeTextStyle) {
        object = firstSelectedMenuObject(ui, [&] { return menus.getNumMenuTextObjects(menu); },
                                         [&](uint32_t i) { return menus.getMenuTextObjectID(menu, i); });
        const DVDOID button = firstSelectedMenuObject(ui, [&] { return menus.getNumMenuDVDButtons(menu); },
                                                      [&](uint32_t i) { return menus.getMenuDVDButtonID(menu, i); });
        if (isValidOID(button))
            object = button;
    }
    if (isValidOID(object))
        style = looks.getTheme(object, type);
    if (!style)
        style = looks.getTheme(menu, type);
    if (!style)
        return;
    m_CurrentTheme = style;
    if ((type == kMenuThemeButtonStyle || type == kMenuThemeDropZoneStyle) && isValidOID(object)) {
        const QSize size = buttonThumbnailSize(DVDButtonInterface(*m_Project).getButtonBounds(object).size());
        m_ThemeThumbnail = MenuFrameExporter::exportButtonThumbnailForButton(object, menu, m_Project, size);
    } else if (type == kMenuThemeTextStyle) {
        m_ThemeThumbnail = style->getThumbnail();
    } else {
        m_ThemeThumbnail = MenuFrameExporter::exportThumbnailForMenu(
            menu, m_Project, _thumbnailSizeForAspectRatio(menus.getMenuAspectRatio(menu)));
    }
    openCreatorSheet(false);
}

VEZIThemeCreatorController* VEZIMenuEditorModule::creatorSheet() const
{
    return dynamic_cast<VEZIThemeCreatorController*>(m_CreatorSheet.data());
}

void VEZIMenuEditorModule::openCreatorSheet(bool forTheme)
{
    QWidget* palette = VEZIThemePaletteController::sharedThemePaletteController().window();
    if (!palette) {
        m_CurrentTheme.reset();
        m_ThemeThumbnail = QImage();
        return;
    }
    if (m_CreatorSheet)
        m_CreatorSheet->deleteLater();
    VEZIThemeCreatorController* sheet = forTheme ? new VEZIThemeCreatorController(m_CurrentTheme, m_ThemeThumbnail, palette)
                                                 : new VEZIStyleCreatorController(m_CurrentTheme, m_ThemeThumbnail, palette);
    sheet->setWindowFlag(Qt::Sheet);
    sheet->setWindowModality(Qt::WindowModal);
    m_CreatorSheet = sheet;
    std::weak_ptr<int> alive = m_UndoToken;
    QObject::connect(sheet, &QDialog::finished, sheet, [this, alive, forTheme](int result) {
        if (alive.expired())
            return;
        if (forTheme)
            themeSheetDidEnd(result == QDialog::Accepted ? 1 : 0);
        else
            styleSheetDidEnd(result == QDialog::Accepted ? 1 : 0);
    });
    if (!palette->isVisible())
        palette->show();
    sheet->open();
}

void VEZIMenuEditorModule::themeSheetDidEnd(int returnCode)
{
    finishSave(returnCode, true);
}

void VEZIMenuEditorModule::styleSheetDidEnd(int returnCode)
{
    finishSave(returnCode, false);
}

void VEZIMenuEditorModule::finishSave(int returnCode, bool forTheme)
{
    VEZIThemeCreatorController* sheet = creatorSheet();
    if (returnCode == 1 && sheet && m_Project && m_CurrentTheme) {
        const bool proceed = sheet->isShared() || !m_Project->path().isEmpty() || _getSaveResponseFromUser(forTheme);
        if (proceed) {
            const int32_t result = QAVThemeManager::getSharedThemeManager().saveAndAddThemeToThemeManager(
                m_CurrentTheme, sheet->themeName(), m_ThemeThumbnail, sheet->isShared(), sheet->isSelfContained());
            if (result == QAVThemeManager::kSaveSucceeded) {
                Platform::NotificationCenter::defaultCenter().postNotification(VEZIThemeStyleNumChangedNotification, this);
            } else {
                VEZIShowRecordedErrors(VEZIProjectDocument::errorMessages(
                    forTheme ? QStringLiteral("ErrorSavingTheme") : QStringLiteral("ErrorSavingStyle")));
            }
        }
    }
    if (sheet) {
        sheet->hide();
        sheet->deleteLater();
    }
    m_CreatorSheet = nullptr;
    m_CurrentTheme.reset();
    m_ThemeThumbnail = QImage();
}

bool VEZIMenuEditorModule::_getSaveResponseFromUser(bool forTemplate)
{
    if (!m_Project)
        return false;
    bool save = false;
    if (m_SaveProjectAnswer) {
        save = *m_SaveProjectAnswer;
    } else {
        QMessageBox alert(QMessageBox::Warning, VEZIProjectDocument::errorMessages(QStringLiteral("SaveProjectWarningTitleKey")),
                          VEZIProjectDocument::errorMessages(forTemplate ? QStringLiteral("SaveProjectWarningTextTemplateKey")
                                                                         : QStringLiteral("SaveProjectWarningTextStyleKey")));
        QPushButton* saveButton =
            alert.addButton(VEZIProjectDocument::errorMessages(QStringLiteral("SaveProjectButtonKey")), QMessageBox::AcceptRole);
        alert.addButton(VEZIProjectDocument::appGeneral(QStringLiteral("Cancel")), QMessageBox::RejectRole);
        alert.exec();
        save = alert.clickedButton() == saveButton;
    }
    if (!save)
        return false;
    if (VEZIProjectDocument* document = projectDocument())
        document->saveDocumentAs();
    return !m_Project->path().isEmpty();
}

// ---- Applying themes, styles and shapes ----

void VEZIMenuEditorModule::applyQAVTheme(const QAVThemePtr& theme)
{
    applyQAVTheme(theme, m_CurrentMenu);
}

void VEZIMenuEditorModule::applyQAVTheme(const QAVThemePtr& theme, DVDOID menu)
{
    if (!m_Project || !isValidOID(menu))
        return;
    DVDMenuInterface menus(*m_Project);
    if (menus.isLayeredMenu(menu))
        return;
    if (theme) {
        const uint32_t buttons = menus.getNumMenuDVDButtons(menu);
        DVDDialogManagerInterface::sendStartProgressDialogNoCancelButton();
        DVDDialogManagerInterface::sendSetProgressToBarberPole();
        DVDDialogManagerInterface::sendSetProgressText1(VEZIProjectDocument::appGeneral(QStringLiteral("ApplyingTemplateProgressText")));
        // An empty menu takes the theme's own buttons; one with buttons is restyled only.
        DVDThemeInterface(*m_Project).applyThemeAddNonMatching(menu, *theme, buttons == 0);
    }
    // The progress ends on the next turn of the event loop.
    QTimer::singleShot(0, [] { DVDDialogManagerInterface::sendStopProgressDialog(); });
}

void VEZIMenuEditorModule::applyQAVStyle(const QAVThemePtr& style)
{
    if (!m_Project || !style || !isValidOID(m_CurrentMenu))
        return;
    DVDMenuInterface menus(*m_Project);
    if (menus.isLayeredMenu(m_CurrentMenu))
        return;
    const int32_t type = style->getStyleType();
    if (type < kMenuThemeTextStyle || type > kMenuThemeLayoutStyle)
        return;
    const QAVStylePtr one = style->getStyleOfType(type);
    if (!one)
        return;
    DVDThemeInterface looks(*m_Project);
    MethodsFromInterfaceLayer ui(*m_Project);
    const DVDOID menu = m_CurrentMenu;
    const VEZIUndoStep step(m_Project, VEZIProjectDocument::appGeneral(QStringLiteral("ApplyStyleUndoKey")));
    auto applyToSelected = [&](uint32_t count, auto at, bool menuWhenNone) {
        bool any = false;
        for (uint32_t i = 0; i < count; ++i) {
            const DVDOID oid = at(i);
            if (isValidOID(oid) && ui.isSelected(oid)) {
                looks.applyStyle(oid, *one);
                any = true;
            }
        }
        if (!any && menuWhenNone)
            looks.applyStyle(menu, *one);
    };
    switch (type) {
    case kMenuThemeTextStyle:
        applyToSelected(menus.getNumMenuTextObjects(menu), [&](uint32_t i) { return menus.getMenuTextObjectID(menu, i); }, true);
        break;
    case kMenuThemeButtonStyle:
        applyToSelected(menus.getNumMenuDVDButtons(menu), [&](uint32_t i) { return menus.getMenuDVDButtonID(menu, i); }, true);
        break;
    case kMenuThemeDropZoneStyle:
        applyToSelected(menus.getNumMenuDropZones(menu), [&](uint32_t i) { return menus.getMenuDropZoneID(menu, i); }, false);
        break;
    case kMenuThemeMenuStyle:
    case kMenuThemeGuideStyle:
        looks.applyStyle(menu, *one);
        break;
    case kMenuThemeLayoutStyle: {
        const QAVStyleSettingPtr placement = one->findSettingByPersistentName(QStringLiteral("LayoutStyle_ButtonPlacement"));
        const auto* layout = dynamic_cast<const QAVLayoutStyle*>(one.get());
        const bool keepButtons = menus.getNumMenuDVDButtons(menu) > 0 && layout && layout->getNumOfAllButtons() > 0 &&
                                 placement && placement->getCheckStateOfSetting();
        looks.applyStyleAddNonMatching(menu, *one, !keepButtons);
        break;
    }
    default:
        break;
    }
}

void VEZIMenuEditorModule::applyShapeOID(DVDOID shape)
{
    if (!m_Project || !isValidOID(m_CurrentMenu))
        return;
    DVDMenuInterface menus(*m_Project);
    if (menus.isLayeredMenu(m_CurrentMenu))
        return;
    MethodsFromInterfaceLayer ui(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    const VEZIUndoStep step(m_Project, VEZIProjectDocument::appGeneral(QStringLiteral("ApplyShapeUndoKey")));
    const uint32_t count = menus.getNumMenuButtons(m_CurrentMenu);
    for (uint32_t i = 0; i < count; ++i) {
        const DVDOID oid = menus.getMenuButtonID(m_CurrentMenu, i);
        if (isValidOID(oid) && ui.isSelected(oid))
            buttons.setButtonShapeAsset(oid, shape);
    }
}

// ---- New objects ----

void VEZIMenuEditorModule::_broadcastSelectionChangeToButton(DVDOID button)
{
    if (m_Project && isValidOID(button))
        VEZIProjectItem::postProjectSelectionDidChange(button, *m_Project);
}

DVDOID VEZIMenuEditorModule::_createNewButton()
{
    if (!m_Project || !isValidOID(m_CurrentMenu))
        return 0;
    DVDMenuInterface menus(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    MethodsFromInterfaceLayer ui(*m_Project);
    // The new button comes in the menu's button style.
    const DVDOID button = menus.createMenuButton(m_CurrentMenu);
    const DVDMenuSpecPtr format = menus.getMenuSpec(m_CurrentMenu);
    if (!format)
        menuThemesAssert("menu format", __LINE__);
    const float W = format ? float(format->width()) : 0.0f;
    const float H = format ? float(format->height()) : 0.0f;
    if (!isValidOID(button))
        return button;
    QRectF rect = buttons.getButtonRect(button);
    float dx = kMenuThemeCascadeStep, dy = kMenuThemeCascadeStep;
    if (format && format->resolutionSpec()) {
        dx = _scaledSDHorizontalPixels(kMenuThemeCascadeStep, *format->resolutionSpec());
        dy = _scaledSDVerticalPixels(kMenuThemeCascadeStep, *format->resolutionSpec());
    }
    if (isValidOID(m_LastCreatedButtonOID) && menus.getMenuButtonIndex(m_CurrentMenu, m_LastCreatedButtonOID) != -1) {
        const QRectF last = buttons.getButtonRect(m_LastCreatedButtonOID);
        rect.moveTopLeft(last.topLeft() + QPointF(dx, dy));
    } else {
        rect.moveTopLeft(QPointF(W / 2 - rect.width() / 2, H / 2 - rect.height() / 2));
        m_CascadeButtonOIDs.clear();
    }
    // The button's caption stands beside its shape (a themed button's above it): the place it takes
    // is its bounds.
    const QRectF shape = buttons.getButtonRect(button), bounds = buttons.getButtonBounds(button);
    const QMarginsF caption(std::max(0.0, shape.left() - bounds.left()), std::max(0.0, shape.top() - bounds.top()),
                            std::max(0.0, bounds.right() - shape.right()), std::max(0.0, bounds.bottom() - shape.bottom()));
    rect = _freePlaceForNewButton(rect, QSizeF(W, H), QPointF(dx, dy), caption);
    buttons.setButtonRect(button, rect);
    if (m_MenuRenderer)
        m_MenuRenderer->deselectAllButtons();
    ui.setSelected(button, true);
    _broadcastSelectionChangeToButton(button);
    m_LastCreatedButtonOID = button;
    m_CascadeButtonOIDs.push_back(button);
    return button;
}

QRectF VEZIMenuEditorModule::_freePlaceForNewButton(QRectF rect, QSizeF menuSize, QPointF step, QMarginsF caption)
{
    // A new button never lands on a button the menu holds, but for the run of new buttons it cascades
    // from (shown apart by the cascade's step), and it stays inside the menu, caption and all: from its
    // place it moves on down the cascade, else to the first place in reading order on the cascade's
    // steps that is clear of every button, the run's own included, and a new run starts there. On a
    // menu with no such place left it takes the place that covers the fewest buttons, so that no two
    // new buttons are piled on one spot.
    if (!m_Project || !isValidOID(m_CurrentMenu) || step.x() <= 0 || step.y() <= 0 || menuSize.isEmpty())
        return rect;
    DVDMenuInterface menus(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    std::vector<QRectF> taken, run;
    for (uint32_t i = 0, n = menus.getNumMenuButtons(m_CurrentMenu); i < n; ++i) {
        const DVDOID other = menus.getMenuButtonID(m_CurrentMenu, i);
        if (!isValidOID(other))
            continue;
        const bool ofRun =
            std::find(m_CascadeButtonOIDs.begin(), m_CascadeButtonOIDs.end(), other) != m_CascadeButtonOIDs.end();
        (ofRun ? run : taken).push_back(buttons.getButtonBounds(other));
    }
    const QRectF menu(QPointF(0, 0), menuSize);
    // Shapes and captions alike: the others' bounds, the new button's shape with its caption's margins.
    const auto covered = [&](const QRectF& at, const std::vector<QRectF>& others) {
        const QRectF whole = at.marginsAdded(caption);
        return size_t(std::count_if(others.begin(), others.end(), [&](const QRectF& t) { return t.intersects(whole); }));
    };
    const auto inside = [&](const QRectF& at) { return menu.contains(at.marginsAdded(caption)); };
    if (inside(rect) && covered(rect, taken) == 0)
        return rect;
    const auto startRun = [this](const QRectF& at) {
        m_CascadeButtonOIDs.clear();
        return at;
    };
    for (QRectF at = rect.translated(step); inside(at); at.translate(step))
        if (covered(at, taken) == 0)
            return startRun(at);
    // Leaving the run: its buttons are in the way like the others.
    taken.insert(taken.end(), run.begin(), run.end());
    std::optional<QRectF> best;
    size_t fewest = 0;
    for (double y = caption.top(); y + rect.height() + caption.bottom() <= menuSize.height(); y += step.y())
        for (double x = caption.left(); x + rect.width() + caption.right() <= menuSize.width(); x += step.x()) {
            const QRectF at(QPointF(x, y), rect.size());
            const size_t n = covered(at, taken);
            if (n == 0)
                return startRun(at);
            if (!best || n < fewest) {
                best = at;
                fewest = n;
            }
        }
    // A button larger than the menu keeps its place.
    return best ? startRun(*best) : rect;
}

void VEZIMenuEditorModule::_reportNewButtonRefused()
{
    // The model recorded why (a full menu): the author is told, and nothing else is made.
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    const QString message = errors.currentError() ? errors.currentError()->message() : QString();
    DVDDialogManagerInterface::sendShowErrorDialog(message, DVDErrorMessageText("Cannot Create ButtonKey"));
    errors.clear();
}

// The button comes first: a menu that holds no more buttons gets no item without its button either.
void VEZIMenuEditorModule::addSubmenuWithMenuButton()
{
    if (!m_Project || !isValidOID(m_CurrentMenu))
        return;
    DVDMenuInterface menus(*m_Project);
    VEZIPreventSelectionChangeNotifier guard;
    guard.sendPreventSelectionChanges(true);
    const DVDOID button = _createNewButton();
    if (!isValidOID(button)) {
        guard.sendPreventSelectionChanges(false);
        _reportNewButtonRefused();
        return;
    }
    const DVDOID menu = menus.createMenu();
    if (!isValidOID(menu)) {
        menus.deleteMenuButton(button);
        guard.sendPreventSelectionChanges(false);
        return;
    }
    const QAVThemePtr theme = QAVThemeManager::getSharedThemeManager().getThemeWithID(
        menus.getMenuLastAppliedThemeID(m_CurrentMenu), DVDDiskInterface(*m_Project).isNTSC());
    menus.addCreatedMenu(menu, ~0u);
    guard.sendPreventSelectionChanges(false);
    if (theme)
        DVDThemeInterface(*m_Project).applyTheme(menu, *theme);
    menus.addCreatedMenuButton(m_CurrentMenu, button, -1);
    DVDButtonInterface(*m_Project).setButtonTarget(button, menu);
    _broadcastSelectionChangeToButton(button);
}

void VEZIMenuEditorModule::addSlideshowWithMenuButton()
{
    if (!m_Project || !isValidOID(m_CurrentMenu))
        return;
    const DVDOID button = _createNewButton();
    if (!isValidOID(button)) {
        _reportNewButtonRefused();
        return;
    }
    DVDTrackInterface tracks(*m_Project);
    const DVDOID slideshow = tracks.createSlideShow();
    if (!isValidOID(slideshow)) {
        DVDMenuInterface(*m_Project).deleteMenuButton(button);
        return;
    }
    tracks.createEmptyStreamsForTrack(slideshow);
    tracks.addCreatedSlideShow(slideshow, ~0u);
    DVDMenuInterface(*m_Project).addCreatedMenuButton(m_CurrentMenu, button, -1);
    DVDButtonInterface(*m_Project).setButtonTarget(button, slideshow);
    tracks.setTrackEndTarget(slideshow, button);
}

void VEZIMenuEditorModule::addTrackWithMenuButton()
{
    if (!m_Project || !isValidOID(m_CurrentMenu))
        return;
    const DVDOID button = _createNewButton();
    if (!isValidOID(button)) {
        _reportNewButtonRefused();
        return;
    }
    DVDTrackInterface tracks(*m_Project);
    const DVDOID track = tracks.createTrack();
    if (!isValidOID(track)) {
        DVDMenuInterface(*m_Project).deleteMenuButton(button);
        return;
    }
    tracks.createEmptyStreamsForTrack(track);
    tracks.addCreatedTrack(track, ~0u);
    DVDMenuInterface(*m_Project).addCreatedMenuButton(m_CurrentMenu, button, -1);
    DVDButtonInterface(*m_Project).setButtonTarget(button, tracks.getTrackMarkerID(track, 0));
    tracks.setTrackEndTarget(track, button);
}
