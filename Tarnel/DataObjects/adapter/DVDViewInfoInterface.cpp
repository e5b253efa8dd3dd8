#include "DataObjects/adapter/DVDViewInfoInterface.h"

#include "DataObjects/DVDViewInfo.h"

namespace {
const QString kViewInfoName = QStringLiteral("ViewInfo");
const QString kViewInfoIsSetName = QStringLiteral("ViewInfoIsSet");
} // namespace

DVDOID DVDViewInfoInterface::getViewInfoChildID(DVDOID item) const
{
    return getChildIDByPersname(item, kViewInfoName);
}

DVDViewInfo* DVDViewInfoInterface::viewInfoObj(DVDOID item) const
{
    const DVDOID viewInfo = getViewInfoChildID(item);
    return isValidOID(viewInfo) ? objectOfClass<DVDViewInfo>(viewInfo, "viewInfoObj") : nullptr;
}

void DVDViewInfoInterface::changeAndMark(DVDOID item, const std::function<void(DVDViewInfo&)>& change)
{
    if (DVDViewInfo* info = viewInfoObj(item)) {
        change(*info);
        setViewInfo(item);
    }
}

QPointF DVDViewInfoInterface::getViewScreenPosition(DVDOID item) const
{
    const DVDViewInfo* info = viewInfoObj(item);
    return info ? info->getViewScreenPosition() : QPointF();
}

void DVDViewInfoInterface::setViewScreenPosition(DVDOID item, QPointF point)
{
    changeAndMark(item, [&](DVDViewInfo& info) { info.setViewScreenPositionWithPoint(point); });
}

QPointF DVDViewInfoInterface::getViewSize(DVDOID item) const
{
    const DVDViewInfo* info = viewInfoObj(item);
    return info ? info->getViewSize() : QPointF();
}

void DVDViewInfoInterface::setViewSize(DVDOID item, QPointF size)
{
    changeAndMark(item, [&](DVDViewInfo& info) { info.setViewSize(size); });
}

uint32_t DVDViewInfoInterface::getViewColor(DVDOID item) const
{
    const DVDViewInfo* info = viewInfoObj(item);
    return info ? info->getViewColor() : 0;
}

void DVDViewInfoInterface::setViewColor(DVDOID item, uint32_t color)
{
    changeAndMark(item, [&](DVDViewInfo& info) { info.setViewColor(color); });
}

DVDOID DVDViewInfoInterface::getViewGroupID(DVDOID item) const
{
    const DVDViewInfo* info = viewInfoObj(item);
    const Tarnelobject* group = info ? info->getViewGroup() : nullptr;
    return group ? group->getID() : 0;
}

void DVDViewInfoInterface::setViewGroupID(DVDOID item, DVDOID groupID)
{
    changeAndMark(item, [&](DVDViewInfo& info) { info.setViewGroup(getDataObject(groupID)); });
}

QVariant DVDViewInfoInterface::getViewImage(DVDOID item) const
{
    const DVDViewInfo* info = viewInfoObj(item);
    return info ? info->getViewImage() : QVariant();
}

void DVDViewInfoInterface::setViewImage(DVDOID item, const QVariant& image)
{
    if (DVDViewInfo* info = viewInfoObj(item))
        info->setViewImage(image);
}

uint64_t DVDViewInfoInterface::getViewThumbframeTime(DVDOID item) const
{
    const DVDViewInfo* info = viewInfoObj(item);
    return info ? info->getViewThumbframeTime() : 0;
}

void DVDViewInfoInterface::setViewThumbframeTime(DVDOID item, uint64_t time)
{
    changeAndMark(item, [&](DVDViewInfo& info) { info.setViewThumbframeTime(time); });
}

uint32_t DVDViewInfoInterface::getViewAttentionLevel(DVDOID item) const
{
    const DVDViewInfo* info = viewInfoObj(item);
    return info ? info->getViewAttentionLevel() : 0;
}

void DVDViewInfoInterface::setViewAttentionLevel(DVDOID item, uint32_t attentionLevel)
{
    changeAndMark(item, [&](DVDViewInfo& info) { info.setViewAttentionLevel(attentionLevel); });
}

void DVDViewInfoInterface::setViewInfo(DVDOID item)
{
    const DVDOID viewInfo = getViewInfoChildID(item);
    if (isValidOID(viewInfo))
        setSingleChoiceProperty(viewInfo, kViewInfoIsSetName, 1);
}

bool DVDViewInfoInterface::isViewInfoSet(DVDOID item) const
{
    const DVDOID viewInfo = getViewInfoChildID(item);
    return isValidOID(viewInfo) && getSingleChoiceProperty(viewInfo, kViewInfoIsSetName) == 1;
}
