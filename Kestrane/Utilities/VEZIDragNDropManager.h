// The base of the drop managers: what a drop of files or project items on a target becomes. It
// reduces a drag to one drag type (the numbers are fixed: editors switch on them), holds the
// dragged items (paths or project items) with their payload type, imports dropped files into the
// project's main asset folder as project items, and keeps the containers a drop made (addedItems).
// The subclasses (tracks, menus) post QAVDropManagerWillAddItemsNotification before they add and
// QAVDropManagerDidAddItemsNotification after it, with the manager as object; the did-add comes
// also when the drop failed or added nothing.
//
// A drag is the QMimeData of the drop: project items (VEZIDragDropProjectItemsPboardType) win over
// file URLs (local files only). Managers are shared: work a manager puts off to a later turn (the
// delayed action, 10 ms after the drop returned) keeps it alive, and does nothing once the project
// has gone.
//
//   const int32_t type = VEZIDragNDropManager::determineDragTypeFromSender(*event->mimeData(), project);
//   if (auto manager = VEZIDragNDropManager::dragAndDropManagerForTargetOID(target, type, &project))
//       accepted = manager->performDefaultDragOperation(*event->mimeData(), 0, event->position(), module);
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "VEZIProjectItem.h"

#include <QList>
#include <QPointF>
#include <QStringList>
#include <functional>
#include <memory>

class QMimeData;
class QAVModule;
class VEZIProject;
class DVDMessageClient;

inline const QString QAVDropManagerWillAddItemsNotification = QStringLiteral("QAVDropManagerWillAddItemsNotification");
inline const QString QAVDropManagerDidAddItemsNotification = QStringLiteral("QAVDropManagerDidAddItemsNotification");

// Drag types; 2, 7, 18 and 19 are never produced.
enum VEZIDragType : int32_t {
    eDT_NONE = 0,
    eDT_VIDEO = 1,
    eDT_GRAPHIC = 3,
    eDT_SHAPE = 4,
    eDT_LAYEREDGRAPHIC = 5,
    eDT_TRACK = 6,
    eDT_MENU = 8,
    eDT_AUDIO = 9,
    eDT_SLIDESHOW = 10,
    eDT_VIDEOS = 11,
    eDT_GRAPHICS = 12,
    eDT_TRACKS = 13,
    eDT_MENUS = 14,
    eDT_SLIDESHOWS = 15,
    eDT_AUDIOS = 16,
    eDT_VIDEOAUDIOPAIR = 17,
    eDT_THEME = 20,
    eDT_STYLE = 21, // a style of none of the three kinds below
    eDT_BUTTONSTYLE = 22,
    eDT_TEXTSTYLE = 23,
    eDT_DROPZONESTYLE = 24,
    eDT_SCRIPT = 25,
    eDT_STORY = 26,
    eDT_STORIES = 27,
    eDT_DIRECTORY = 28,
    eDT_SUBTITLECLIP = 33,
};

enum VEZIDragPayloadType : int32_t { eFILES = 0, ePROJECT_ITEMS = 1 };

class VEZIDragNDropManager;

// An operation of a drop manager, held by what offers it (a target of the drop palette) until the
// author chooses it.
struct VEZISelector {
    std::function<void(VEZIDragNDropManager&)> selector;
};

class VEZIDragNDropManager : public std::enable_shared_from_this<VEZIDragNDropManager> {
public:
    virtual ~VEZIDragNDropManager() = default;

    // ---- Choosing a manager ----
    // The manager of the right kind for a drop on the target (a track, slideshow or menu, or the
    // folder of those; the disc and no target go by the drag type): none when nothing here takes it.
    static std::shared_ptr<VEZIDragNDropManager> dragAndDropManagerForTargetOID(DVDOID target, int32_t dragType,
                                                                               VEZIProject* project);
    // The factory masks over 1 << drag type, tested in this order for drops without a target.
    static constexpr uint32_t kTrackDragTypesMask = 0x30206;     // video, audio, audios, pair
    static constexpr uint32_t kMenuDragTypesMask = 0x100028;     // picture, layered picture, theme
    static constexpr uint32_t kSlideShowDragTypesMask = 0x10001000; // pictures, folder

    // ---- Classification ----
    static int32_t determineDragTypeFromSender(const QMimeData& drag, VEZIProject& project, bool quickCheck = true,
                                               bool explicitCheckForVideoAudioPair = false);
    static int32_t determineDragTypeFromPathArray(const QStringList& paths, VEZIProject& project, bool quickCheck = true,
                                                  bool explicitCheckForVideoAudioPair = false);
    static int32_t determineDragTypeFromProjectItemArray(const QList<VEZIProjectItem>& items, uint64_t mask,
                                                         VEZIProject& project);
    // Whether the combined mask a drag gives is the one of the items read from it. A drag is outside
    // input: a mask that claims other kinds (forged, or items that are no longer in the project) is
    // refused rather than believed.
    static bool dragMaskMatchesItems(uint64_t mask, const QList<VEZIProjectItem>& items);
    // The local files a drag offers (file URLs only).
    static QStringList pathsFromDrag(const QMimeData& drag);
    // The dragged video items as pair items with their matching audio (possibly none).
    static QList<VEZIProjectItem> convertVideoProjectItemsToVideoAudioPairProjectItems(
        const QList<VEZIProjectItem>& items, VEZIProject& project);

    // ---- State ----
    VEZIProject* project() const { return m_Project; }
    DVDOID targetOID() const { return m_TargetOID; }
    void setTargetOID(DVDOID target) { m_TargetOID = target; }
    // Retargets a manager an editor keeps: target and project, the sub-target cleared.
    void setTargetOID(DVDOID target, VEZIProject& project);
    DVDOID subTargetOID() const { return m_SubTargetOID; }
    QPointF dropPoint() const { return m_DropPoint; }
    int32_t payloadType() const { return m_PayloadType; }
    int32_t dragType() const { return m_DragType; }
    const QStringList& draggedPaths() const { return m_DraggedPaths; }
    const QList<VEZIProjectItem>& draggedProjectItems() const { return m_DraggedProjectItems; }
    // Reads the items and payload of the drag; dragged videos become pair items. A drag with neither
    // type leaves the manager without items (payload and drag type unchanged).
    void setDraggedItemsArrayAndPayloadType(const QMimeData& drag);
    // Ids of the containers the drops of this manager made, in creation order.
    const QList<DVDOID>& addedItems() const { return m_AddedItems; }
    void oidWasAdded(DVDOID oid) { m_AddedItems << oid; }

    // ---- The delayed action ----
    // The work of a drop runs 10 ms after the drop returned, never inside it; the timer keeps the
    // manager alive and the dragged items stay held until the action has run. Nothing is scheduled
    // without held items or an action.
    using DragSelector = decltype(VEZISelector::selector);
    static constexpr int kDelayedActionMilliseconds = 10;
    void setupDelayedDefaultAction(DragSelector selector);
    // The action the author chose on the drop palette: the holder's operation, scheduled the same way.
    void setupDelayedAction(const VEZISelector& holder);
    void performDragSelector();

    // ---- Hooks of the subclasses ----
    // The drag operation a drop of that type on the target gets: Qt::CopyAction to accept, 0 to refuse.
    virtual int validateDrop(int32_t dragType, DVDOID proposedTarget, bool layered);
    // A drop directly on the target; module is the editor module of an outline or graph view, none
    // for a drop inside an editor.
    virtual bool performDefaultDragOperation(const QMimeData& drag, DVDOID subTarget, QPointF dropPoint,
                                             QAVModule* module = nullptr);
    // The author holds the drag still over the target (screenPoint: the pointer on the screen,
    // dropPoint: in the target view): a manager that offers a drop palette opens it. The base offers none.
    virtual void createDropTargetWindow(const QMimeData& drag, const QPoint& screenPoint, DVDOID subTarget,
                                        QPointF dropPoint);

    // ---- Importing dropped files ----
    // Turns the dragged files into assets and project items by the drag type; failed imports are
    // shown as one error. True when the items now are project items.
    bool _importDraggedFilesAndReportErrors();
    // A dropped folder of pictures (the file-system folder becomes an asset folder of the bin, an
    // asset folder gives its pictures): the number of pictures now held as items, the drag type
    // then eDT_GRAPHICS. Hidden entries and subfolders are skipped; no picture tells the author.
    int _makeGraphicsArrayFromDirectory();
    // The default slide length ("SlideLength" seconds, 5 when unset) in DVD time of the disc.
    static uint64_t defaultSlideDuration(VEZIProject& project);

protected:
    VEZIDragNDropManager(DVDOID target, VEZIProject& project);
    bool hasDraggedItems() const { return m_HasDraggedItems; }
    int draggedItemCount() const;
    // Keeps the first count items.
    void keepFirstDraggedItems(int count);
    // Replaces the held items by project items (an action that turned them into other objects).
    void setDraggedProjectItems(const QList<VEZIProjectItem>& items);
    void postWillAddItems();
    void postDidAddItems();
    // Whether the project the manager was made for is still there (for work put off to a later turn).
    bool projectIsAlive() const;
    // One undo step of the project named by the key of the "DropTarget" table (0 without an undo manager).
    uint32_t openUndoFrame(const QString& nameKey);
    void closeUndoFrame(uint32_t frame);
    static QString dropTargetText(const QString& key);

    VEZIProject* m_Project;
    DVDOID m_TargetOID;
    DVDOID m_SubTargetOID = 0;
    QPointF m_DropPoint;
    int32_t m_PayloadType = eFILES;
    int32_t m_DragType = eDT_NONE;

private:
    bool _convertPathArrayToProjectItemArray(bool* success);
    std::optional<QList<VEZIProjectItem>> _convertPathsToGraphicsArray(bool* success);
    std::optional<QList<VEZIProjectItem>> _convertPathsToVideoAudioPairArray(bool* success);
    std::optional<QList<VEZIProjectItem>> _convertPathsToAudioArray(bool* success);
    std::optional<QList<VEZIProjectItem>> convertPathsToAssetItems(int32_t assetType, bool synchParse, bool* success);
    bool _newPictureAssetFromPath(const QString& path, DVDOID folder, DVDOID* asset);
    void _runNoPicturesAlertPanel();
    void _setupDelayedAction();

    DragSelector m_DragSelector;

    std::weak_ptr<DVDMessageClient> m_ProjectGuard;
    bool m_ProjectWasShared = false;
    bool m_HasDraggedItems = false;
    QStringList m_DraggedPaths;
    QList<VEZIProjectItem> m_DraggedProjectItems;
    QList<DVDOID> m_AddedItems;
};
