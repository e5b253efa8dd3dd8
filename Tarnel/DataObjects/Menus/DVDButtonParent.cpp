#include "DataObjects/Menus/DVDButtonParent.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/Tarnelobject.h"

const DVDButtonParentP* DVDGetButtonParent(const Tarnelobject* object)
{
    const auto* role = dynamic_cast<const DVDButtonParentP*>(object);
    return role ? role->getButtonParent() : nullptr;
}

const DVDButtonParentP* DVDButtonParentForwarder::getButtonParent() const
{
    const Tarnelobject* self = forwardingObject();
    return self ? DVDGetButtonParent(self->getParent()) : nullptr;
}

const Tarnelobject* DVDButtonParentForwarder::buttonParentObject() const
{
    const DVDButtonParentP* owner = getButtonParent();
    return owner ? owner->buttonParentObject() : nullptr;
}

std::shared_ptr<DVDChoiceList> DVDMarkerButtonParent::getActualPictureLayerCL() const
{
    const Tarnelobject* self = buttonParentObject();
    return self && self->getProject() ? self->getProject()->getChoiceList(106) : nullptr;
}

bool DVDMenuButtonParent::isAssetPhotoshopAsset() const
{
    const DVDOID id = getActualAsset();
    const Tarnelobject* self = buttonParentObject();
    if (id == 0 || !self || !self->getProject())
        return false;
    const auto* asset = dynamic_cast<const DVDAsset*>(self->getProject()->getObjectPtr(id));
    return asset && asset->getAssetFormat() == DVDAsset::eASSETFORMAT_PICTURE_PSD;
}
