// DVDViewInfo: what the graph view remembers of one object it shows as a tile (position, size,
// colour, group, thumbnail time, attention level, whether it was ever set). Held as the child
// named "ViewInfo" of the disc, menus, scripts, stories, tracks, slideshows and groups.
//
// Its "ViewInfoGroup" is a group property: a change of its value moves the view info between the
// groups' member lists (DVDGroupArray).
#pragma once

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/Tarnelobject.h"

#include <QPointF>

class DVDViewInfo : public Tarnelobject {
public:
    static constexpr int32_t kPositionNr = 345;
    static constexpr int32_t kColorNr = 346;
    static constexpr int32_t kGroupNr = 347;
    static constexpr int32_t kSizeNr = 350;
    static constexpr int32_t kThumbframeTimeNr = 496;
    static constexpr int32_t kAttentionLevelNr = 547;
    static constexpr int32_t kIsSetNr = 553;
    // The project's list of groups ("not set", then the groups).
    static constexpr int32_t kGroupChoiceListNr = 87;

    // Name-editable, without size; the properties at their initial values.
    bool init(DVDProject* project, const QString& name, Tarnelobject* parent);
    // make_shared + init; none when registration failed.
    static std::shared_ptr<DVDViewInfo> createViewInfo(DVDProject* project, const QString& name, Tarnelobject* parent);
    // Makes a view info named "ViewInfo" and adds it as a child of owner; none when that failed.
    static DVDViewInfo* addViewInfoTo(Tarnelobject& owner);

    int32_t getClassID() const override { return eDVDViewInfo_CLASSID; }
    uint32_t getGroupPropID() const { return m_GroupPropID; }

    // ---- Interface layer: writes go as change messages from the project (undoable, broadcast) ----
    void setViewScreenPositionWithPoint(QPointF point);
    QPointF getViewScreenPosition() const;
    void setViewSize(QPointF size);
    QPointF getViewSize() const;
    void setViewColor(uint32_t color);
    uint32_t getViewColor() const;
    // None writes 0.
    void setViewGroup(const Tarnelobject* group);
    Tarnelobject* getViewGroup() const;
    DVDOID getViewGroupID() const;
    void setViewThumbframeTime(uint64_t time);
    uint64_t getViewThumbframeTime() const;
    void setViewAttentionLevel(uint32_t level);
    uint32_t getViewAttentionLevel() const;
    // No image is stored.
    void setViewImage(const QVariant&) {}
    QVariant getViewImage() const { return QVariant(); }
    // "ViewInfoIsSet": 1 once the graph view stored something for the object.
    bool isViewInfoSet() const;
    void markViewInfoSet();

    QString archiveClassName() const override { return QStringLiteral("DVDViewInfo"); }
    // After the base record: finds "ViewInfoGroup" again.
    void initWithCoder(Platform::SequentialUnarchiver& coder) override;

private:
    DVDProperty* propertyNr(int32_t nr) const { return getPropertyByNameNr(kInspectList, nr); }
    bool sendPointChange(int32_t nr, QPointF point);

    uint32_t m_GroupPropID = kNotFound;
};
