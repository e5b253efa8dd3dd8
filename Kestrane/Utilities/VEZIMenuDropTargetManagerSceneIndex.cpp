// Chapter indexes: a track, slideshow or video (with its audio) dropped on a menu becomes a set of
// pages with one button per chapter, chained by their "_NEXT_" and "_PREV_" buttons, and a button on
// the dropped-on menu leads to the first page. The layout window asks for the theme the pages are
// built in; everything the action makes is one undo step.
#include "VEZIMenuDropTargetManager.h"

#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDAssetImportError.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/DVDThemeInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "MenuEditor/VEZISceneIndexLayoutController.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Log.h"
#include "VEZIRecordedErrors.h"
#include "VEZISelectionCollector.h"
#include "VEZIProjectDocument.h"
#include "VEZIVideoAudioPair.h"

#include <algorithm>

std::vector<DVDOID> VEZIMenuDropTargetManager::_normalButtons(DVDOID menu) const
{
    // Special buttons ("_NEXT_", "_PREV_", "_UP_" …) begin and end with "_"; the others are normal.
    std::vector<DVDOID> normal;
    DVDMenuInterface menus(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    for (uint32_t i = 0, count = menus.getNumMenuDVDButtons(menu); i < count; ++i) {
        const DVDOID button = menus.getMenuDVDButtonID(menu, i);
        const QString name = buttons.getButtonName(button);
        if (!(name.size() >= 2 && name.startsWith(u'_') && name.endsWith(u'_')))
            normal.push_back(button);
    }
    return normal;
}

void VEZIMenuDropTargetManager::createSceneIndex()
{
    if (!m_Project || !isValidOID(m_TargetOID))
        return;
    DVDMenuInterface menus(*m_Project);
    // An empty standard menu becomes the first page; on any other the new pages need a button there,
    // so the action starts only when one can be made.
    bool useExistingMenu = true;
    if (menus.getNumMenuButtons(m_TargetOID) != 0 || menus.isLayeredMenu(m_TargetOID)) {
        useExistingMenu = false;
        const DVDOID trial = menus.createMenuButton(m_TargetOID);
        if (!isValidOID(trial)) {
            VEZIShowRecordedErrors(dropTargetText(QStringLiteral("CreateButtonError")));
            return;
        }
        menus.deleteMenuButton(trial);
    }
    const VEZIProjectDocument::NotificationsPause pause(m_Project);
    _createSceneIndex(true, useExistingMenu);
}

void VEZIMenuDropTargetManager::createSceneIndexWithoutThumbnail()
{
    if (!m_Project || !isValidOID(m_TargetOID))
        return;
    const VEZIProjectDocument::NotificationsPause pause(m_Project);
    _createSceneIndex(false, false);
}

void VEZIMenuDropTargetManager::_createSceneIndex(bool setAsset, bool useExistingMenu)
{
    if (!hasDraggedItems())
        return;
    DVDDiskInterface disc(*m_Project);
    const bool ntsc = disc.isNTSC();
    const QString lastTheme = DVDMenuInterface(*m_Project).getMenuLastAppliedThemeID(m_TargetOID);
    const QAVThemePtr current =
        lastTheme.isEmpty() ? nullptr : QAVThemeManager::getSharedThemeManager().getThemeWithID(lastTheme, ntsc);
    QAVThemePtr theme;
    {
        VEZISceneIndexLayoutController sheet(ntsc, current);
        sheet.show();
        const int code = sheet.exec();
        if (code == 1)
            theme = sheet.theme();
        sheet.close();
        if (code != 1)
            return;
    }
    TSAssert(theme);
    if (!theme)
        return;

    const uint32_t frame = openUndoFrame(QStringLiteral("Create Chapter Index"));
    DVDTrackInterface tracks(*m_Project);
    MethodsFromInterfaceLayer ui(*m_Project);
    std::optional<VEZIVideoAudioPair> pair;
    int32_t itemCount = 0;
    if (m_PayloadType == eFILES) {
        DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
        pair = VEZIVideoAudioPair::pairWithPathArray(draggedPaths(), *m_Project);
        if (!pair) {
            if (errors.currentError() && !std::dynamic_pointer_cast<DVDParsingCanceledError>(errors.currentError()))
                VEZIShowRecordedErrors(dropTargetText(QStringLiteral("ChapterIndexError")));
            errors.clear();
            closeUndoFrame(frame);
            return;
        }
    } else if (m_PayloadType == ePROJECT_ITEMS && !draggedProjectItems().isEmpty()) {
        const VEZIProjectItem& first = draggedProjectItems().first();
        const int32_t classID = ui.getClassID(first.itemOID());
        if (first.dataTypeMask() == kDVDVideoAudioPair_ProjectItem)
            pair = VEZIVideoAudioPair(first.itemOID(), first.audioOID());
        else if (classID != eDVDTrack_CLASSID && classID != eDVDSlideShow_CLASSID)
            pair = VEZIVideoAudioPair::pairWithProjectItemArray(draggedProjectItems(), *m_Project);
        if (!pair)
            itemCount = classID == eDVDTrack_CLASSID || classID == eDVDSlideShow_CLASSID
                            ? int32_t(tracks.getNumTrackChapters(first.itemOID()))
                            : 0;
    }
    if (pair) {
        // The video (with its audio) becomes a track that comes back to this menu when it ends.
        setDraggedProjectItems({VEZIProjectItem::projectItemFromVideoAudioPair(pair->videoID(), pair->audioID())});
        m_PayloadType = ePROJECT_ITEMS;
        const DVDOID track = _createTrackFromProjectItem(0);
        if (!isValidOID(track)) {
            closeUndoFrame(frame);
            return;
        }
        itemCount = int32_t(tracks.getNumTrackChapters(track));
        replaceDraggedItemsBy(track, eDT_TRACK);
    }
    if (itemCount > 0)
        _createSceneIndexWithTheme(*theme, itemCount, setAsset, useExistingMenu);
    else
        Platform::systemLog(QStringLiteral("VEZIMenuDropTargetManager: no chapters to index"));
    closeUndoFrame(frame);
}

QList<DVDOID> VEZIMenuDropTargetManager::_createSceneIndexWithTheme(const QAVTheme& theme, int32_t itemCount,
                                                                   bool setAsset, bool useExistingMenu)
{
    QList<DVDOID> pages;
    TSAssert(itemCount > 0);
    if (itemCount <= 0)
        return pages;
    const VEZIUserPreferences preferences;
    const int32_t reading = preferences.getMenuAutoAssignButtonReading();
    const bool navigation = preferences.getMenuAutoAssignNavigation();
    DVDMenuInterface menus(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    DVDTrackInterface tracks(*m_Project);
    DVDThemeInterface looks(*m_Project);
    MethodsFromInterfaceLayer ui(*m_Project);

    const DVDOID track = m_PayloadType == ePROJECT_ITEMS && !draggedProjectItems().isEmpty()
                             ? draggedProjectItems().first().itemOID()
                             : kDVDInvalidChildOID;
    const int32_t trackClass = isValidOID(track) ? ui.getClassID(track) : 0;
    DVDOID firstVideoAsset = kDVDInvalidChildOID;
    uint64_t startFrame = 0;
    if (trackClass == eDVDTrack_CLASSID || trackClass == eDVDSlideShow_CLASSID) {
        const std::vector<DVDOID> chapters = tracks.getTrackChapterMarkerArray(track);
        VEZIPreventSelectionChangeNotifier selection;
        selection.sendPreventSelectionChanges(true);
        // The link button shows the track's first video at the thumbnail offset, or where its clip starts.
        firstVideoAsset = tracks.getTrackFirstVideoAsset(track);
        const auto offset = uint64_t(preferences.getVideoThumbnailOffset() *
                                     float(DVDDiskInterface(*m_Project).getDVDTimePerSecond()));
        const DVDOID firstClip = tracks.getTrackFirstVideoClip(track);
        startFrame = std::max(offset, isValidOID(firstClip) ? DVDClipInterface(*m_Project).getClipAssetOffset(firstClip) : 0);

        const auto layout = std::dynamic_pointer_cast<QAVLayoutStyle>(theme.getLayoutStyle());
        const int32_t perPage = layout ? int32_t(layout->getNumOfNormalButtons()) : 0;
        if (perPage == 0) {
            selection.sendPreventSelectionChanges(false);
            return pages;
        }
        const int32_t lastPage = itemCount % perPage ? itemCount / perPage : itemCount / perPage - 1;
        const auto newPage = [&](bool first) {
            const DVDOID page = first && useExistingMenu ? m_TargetOID : menus.createMenu();
            if (!isValidOID(page))
                return page;
            pages << page;
            looks.applyThemeAddNonMatching(page, theme, true);
            return page;
        };
        int32_t remaining = itemCount;
        size_t nextChapter = 0;
        for (int32_t index = 0; index <= lastPage; ++index) {
            const DVDOID page = newPage(index == 0);
            if (!isValidOID(page))
                break;
            std::vector<DVDOID> normal = _normalButtons(page);
            int32_t fill = perPage;
            if (index == lastPage && remaining < int32_t(normal.size())) {
                // The last page keeps only the buttons it fills.
                for (size_t i = size_t(remaining); i < normal.size(); ++i)
                    menus.deleteMenuButton(normal[i]);
                normal = _normalButtons(page);
                fill = remaining;
            }
            if (int32_t(normal.size()) < fill) {
                Platform::systemLog(QStringLiteral("VEZIMenuDropTargetManager: a chapter index page has %1 buttons for %2 chapters")
                                        .arg(normal.size())
                                        .arg(fill));
                fill = int32_t(normal.size());
            }
            for (int32_t i = 0; i < fill && nextChapter < chapters.size(); ++i, ++nextChapter) {
                const DVDOID button = normal[size_t(i)];
                const DVDOID marker = chapters[nextChapter];
                _setButtonText(button, ui.getPropertyName(marker));
                _setButtonNameAndTarget(button, marker);
                if (!isValidOID(tracks.getTrackMenuTarget(track, false)))
                    tracks.setTrackMenuTarget(track, button);
                if (isValidOID(buttons.getButtonContentAsset(button))) {
                    uint64_t offset = 0;
                    const DVDOID asset = tracks.GetTrackMarkerClipAssetIDAndOffset(track, marker, &offset);
                    buttons.setButtonContentAsset(button, asset);
                    buttons.setButtonStartFrame(button, offset);
                }
            }
            if (navigation)
                menus.autoAssignButtonNavigation(page, reading, reading);
            if (page != m_TargetOID)
                menus.addCreatedMenu(page, ~0u);
            remaining -= perPage;
        }
        if (!isValidOID(tracks.getTrackEndTarget(track)))
            tracks.setTrackEndTarget(track, m_TargetOID);
        selection.sendPreventSelectionChanges(false);
    }

    if (!pages.isEmpty() && pages.first() != 0 && !useExistingMenu) {
        DVDOID link = m_SubTargetOID;
        const bool showAsset = setAsset && isValidOID(firstVideoAsset);
        if (isValidOID(link)) {
            if (showAsset) {
                buttons.setButtonContentAsset(link, firstVideoAsset);
                buttons.setButtonStartFrame(link, startFrame);
            }
        } else {
            link = menus.createMenuButton(m_TargetOID);
            if (!isValidOID(link)) {
                VEZIShowRecordedErrors(dropTargetText(QStringLiteral("CreateButtonError")));
                return pages;
            }
            _setButtonRectAndDefaultStyle(link);
            if (showAsset) {
                buttons.setButtonContentAsset(link, firstVideoAsset);
                buttons.setButtonStartFrame(link, startFrame);
            }
            menus.addCreatedMenuButton(m_TargetOID, link, -1);
            _setButtonText(link, dropTargetText(QStringLiteral("ChapterIndexButtonText")));
        }
        _setButtonNameAndTarget(link, pages.first());
    }

    // The pages lead to each other; their way up leads back to the dropped-on menu.
    const auto special = [&](DVDOID page, const char* name) { return _getSpecialButtonOID(page, QLatin1String(name)); };
    const auto deleteIfAny = [&](DVDOID button) {
        if (isValidOID(button))
            menus.deleteMenuButton(button);
    };
    const auto upOf = [&](DVDOID page) {
        const DVDOID up = special(page, "_UP_");
        if (!isValidOID(up))
            return;
        if (useExistingMenu)
            menus.deleteMenuButton(up);
        else
            buttons.setButtonTarget(up, m_TargetOID);
    };
    if (pages.size() == 1) {
        deleteIfAny(special(pages[0], "_NEXT_"));
        deleteIfAny(special(pages[0], "_PREV_"));
        upOf(pages[0]);
    } else if (pages.size() > 1) {
        const qsizetype n = pages.size();
        if (isValidOID(special(pages[0], "_NEXT_"))) {
            deleteIfAny(special(pages[n - 1], "_NEXT_"));
            for (qsizetype k = 0; k + 1 < n; ++k)
                if (const DVDOID next = special(pages[k], "_NEXT_"); isValidOID(next))
                    buttons.setButtonTarget(next, pages[k + 1]);
        }
        if (const DVDOID firstPrev = special(pages[0], "_PREV_"); isValidOID(firstPrev)) {
            menus.deleteMenuButton(firstPrev);
            for (qsizetype k = n - 2; k >= 0; --k)
                if (const DVDOID prev = special(pages[k + 1], "_PREV_"); isValidOID(prev))
                    buttons.setButtonTarget(prev, pages[k]);
        }
        if (isValidOID(special(pages[0], "_UP_")))
            for (DVDOID page : pages)
                upOf(page);
    }
    return pages;
}
