// The title-set outline: the disc and its video title sets ("VTS %u" by position), under each set
// its track or slideshow, its menus and its scripts. Dragging assigns items to a set (a set takes
// one track or slideshow) and reorders the sets; a button adds a set.
#pragma once

#include "OutlineView/QAVProjectOutlineEditor.h"

#include <QHash>

class QAVVideoTitleSetModule : public QAVProjectOutlineEditor {
public:
    QAVVideoTitleSetModule();
    QString moduleClassName() const override { return QStringLiteral("QAVVideoTitleSetModule"); }
    // The outline with its rows' menu (pin, reset a set).
    bool loadView() override;

    void buildTree(QAVOutlineNode& root) override;
    // An item taken to another title set shows there, the set opened.
    bool opensMovedRows() const override { return true; }
    QString displayName(const QAVOutlineNode& node) const override;
    bool isStruckThrough(const QAVOutlineNode& node) const override;
    QPixmap iconForNode(const QAVOutlineNode& node) const override;
    uint16_t actionMaskForOID(DVDOID oid, uint16_t wanted = 0xFFFF) const override;
    bool canAddVideoTitleSet() const override;
    int validateDrop(const QMimeData& data, QAVOutlineNode* node, int childIndex) override;
    bool acceptDrop(const QMimeData& data, QAVOutlineNode* node, int childIndex) override;
    void dropManagerDidAddItems(const Platform::Notification& note) override;
    DVDOID dropTargetVTSOID() const { return m_dropTargetVTSOID; }

    // The new set's id; 0 (with the error shown) when none could be made.
    DVDOID addVideoTitleSet();
    // The pin command: enabled when a selected row can be pinned, checked when all of them are, and
    // titled for a title set, one item of its class, or several.
    bool validateLocalUserInterfaceItem(QAction* item) override;
    void setPinnedForSelectedItems(bool pinned);
    // The set of the selected item takes its attributes from that item (a pinned menu); beeps with
    // nothing selected. The command is enabled for one selected menu.
    void resetVideoTitleSet();
    int pinnedStateForSelectedItems() const;
    // The model objects of the drag in progress (struck-through sets while they are incompatible).
    void setDraggedItems(const QList<DVDOID>& oids) { m_draggedItems = oids; }
    bool isVTSCompatibleWithItems(DVDOID vts, const QList<DVDOID>& items) const;

    void outlineViewDraggingEntered(NorvExtendedOutlineView*, QDragEnterEvent* event) override;
    void outlineViewDraggingExited(NorvExtendedOutlineView*, QDragLeaveEvent*) override;

    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;
    // The disc-structure layer's news of title sets: operation 0 (an item joined) reads the set and
    // its rows again and opens it, 1 (an item left) reads them again, 2 (sets updated) reads every
    // named set and its rows again (what fits its set, and so what is struck through, may differ).
    void videoTitleSetsDidChange(const Platform::Notification& note);

protected:
    QList<int32_t> observedClassIDs() const override;

private:
    DVDOID videoTitleSetOfNode(const QAVOutlineNode* node) const;
    bool isStruckThroughNow(const QAVOutlineNode& node) const;
    // A title set that the items being dragged over the outline do not fit.
    bool isIncompatibleWithDraggedItems(const QAVOutlineNode& node) const;
    QList<DVDOID> m_draggedItems;
    DVDOID m_dropTargetVTSOID = 0;
    Platform::ObserverGroup m_vtsObservers{this};
    mutable QHash<DVDOID, bool> m_shownStruck; // by row object: struck through when last shown
};
