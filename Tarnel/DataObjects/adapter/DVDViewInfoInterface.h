// The graph view's tile of an item (position, size, colour, group, image, thumbnail time, attention
// level), by the id of the item that owns it. The values live in the item's "ViewInfo" child; every
// change but the image marks the view info as set ("ViewInfoIsSet" 1), so the graph view can tell a
// tile the author placed from one it still has to lay out.
//
//   DVDViewInfoInterface view(*project);
//   view.setViewScreenPosition(trackID, QPointF(40, 80));
//   const bool placed = view.isViewInfoSet(trackID);
//
// An item without a view info answers the zero point, zero size, 0 or none; changes then do nothing.
#pragma once

#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

class DVDViewInfo;

class DVDViewInfoInterface : public MethodsFromInterfaceLayer {
public:
    using MethodsFromInterfaceLayer::MethodsFromInterfaceLayer;

    QPointF getViewScreenPosition(DVDOID item) const;
    void setViewScreenPosition(DVDOID item, QPointF point);
    // Width and height as a point, as the view info keeps them.
    QPointF getViewSize(DVDOID item) const;
    void setViewSize(DVDOID item, QPointF size);
    uint32_t getViewColor(DVDOID item) const;
    void setViewColor(DVDOID item, uint32_t color);
    DVDOID getViewGroupID(DVDOID item) const;
    // A group id that names nothing takes the item out of its group.
    void setViewGroupID(DVDOID item, DVDOID groupID);
    QVariant getViewImage(DVDOID item) const;
    // Leaves "ViewInfoIsSet" as it is.
    void setViewImage(DVDOID item, const QVariant& image);
    uint64_t getViewThumbframeTime(DVDOID item) const;
    void setViewThumbframeTime(DVDOID item, uint64_t time);
    uint32_t getViewAttentionLevel(DVDOID item) const;
    void setViewAttentionLevel(DVDOID item, uint32_t attentionLevel);

    // ---- Utility ----
    DVDOID getViewInfoChildID(DVDOID item) const;
    // "ViewInfoIsSet" of the item's view info becomes 1.
    void setViewInfo(DVDOID item);
    // True only for a stored value of exactly 1.
    bool isViewInfoSet(DVDOID item) const;

private:
    DVDViewInfo* viewInfoObj(DVDOID item) const;
    // The change, then the view info marked as set; nothing without a view info.
    void changeAndMark(DVDOID item, const std::function<void(DVDViewInfo&)>& change);
};
