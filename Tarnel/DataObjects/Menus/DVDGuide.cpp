#include "DataObjects/Menus/DVDGuide.h"

#include "CoreUtils/QAVScalingUtilities.h"
#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/Menus/DVDTransitionOwnerRoles.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

namespace {
const char* const kDVDGuideSource = "DataObjects/DVDGuide";
constexpr int32_t kGuideTypeList = 110;
const QString kTypeName = QStringLiteral("GuideType");
const QString kOffsetName = QStringLiteral("GuideOffset");
} // namespace

// ---- DVDGuide ----

std::shared_ptr<DVDGuide> DVDGuide::createGuide(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return createGuide(project, name, parent, false, 0);
}

std::shared_ptr<DVDGuide> DVDGuide::createGuide(DVDProject* project, const QString& name, Tarnelobject* parent,
                                                bool horizontal, float offset)
{
    auto guide = std::make_shared<DVDGuide>();
    return guide->init(project, name, parent, horizontal, offset) ? guide : nullptr;
}

bool DVDGuide::init(DVDProject* project, const QString& name, Tarnelobject* parent, bool horizontal, float offset)
{
    if (!Tarnelobject::init(project, name, parent, true, false))
        return false;
    disableBroadcastMessagesRecursive(false);
    m_GuideTypePropertyID =
        addSingleChoiceInspPropertyNrWithValue(kGuideTypeNr, horizontal ? 1 : 0, getChoiceList(kGuideTypeList));
    m_GuideOffsetPropertyID = addFloatInspPropertyNr(kGuideOffsetNr, unitFromPixels(offset, horizontal));
    enableBroadcastMessagesRecursive(false);
    return true;
}

QString DVDGuide::getBaseName() const
{
    return DVDObjectNameText("DefaultGuideName");
}

void DVDGuide::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    m_GuideTypePropertyID = findPropertyByNameNr(kInspectList, kGuideTypeNr);
    m_GuideOffsetPropertyID = findPropertyByNameNr(kInspectList, kGuideOffsetNr);
}

bool DVDGuide::isHorizontal() const
{
    const DVDProperty* p = getPropertyByNameNr(kInspectList, kGuideTypeNr);
    return p && p->currentValueForMessage().toULongLong() == 1;
}

uint64_t DVDGuide::getType() const
{
    return DVDProjectAdapterOf(this).getSingleChoiceProperty(getID(), kTypeName);
}

bool DVDGuide::setType(uint64_t type)
{
    return DVDProjectAdapterOf(this).setUInt64Property(getID(), kTypeName, type);
}

float DVDGuide::getOffset() const
{
    const float unit = DVDProjectAdapterOf(this).getFloatProperty(getID(), kOffsetName);
    const DVDResolutionSpecPtr spec = _resolutionSpecFromParent();
    const VEZIPoint pixels = QAVScalingUtilities::sharedInstance().pixelPointFromUnitPoint({unit, unit}, spec.get());
    return isHorizontal() ? pixels.y : pixels.x;
}

bool DVDGuide::setOffset(float pixels)
{
    return DVDProjectAdapterOf(this).setFloatProperty(getID(), kOffsetName, unitFromPixels(pixels, isHorizontal()));
}

float DVDGuide::unitFromPixels(float pixels, bool horizontal) const
{
    const DVDResolutionSpecPtr spec = _resolutionSpecFromParent();
    const VEZIPoint unit = QAVScalingUtilities::sharedInstance().unitPointFromPixelPoint({pixels, pixels}, spec.get());
    return horizontal ? unit.y : unit.x;
}

DVDResolutionSpecPtr DVDGuide::_resolutionSpecFromParent() const
{
    DVDResolutionSpecPtr spec;
    if (const Tarnelobject* menu = getParent() ? getParent()->getParentOfType(eDVDMenu_CLASSID) : nullptr) {
        const auto* visual = dynamic_cast<const DVDTransitionMenuP*>(menu);
        if (!visual)
            DVDModelAssertText("[menu conformsToProtocol:@protocol(DVDVisualContaining)]", kDVDGuideSource);
        if (visual)
            spec = visual->getResolutionSpec();
    }
    if (!spec) {
        const DVDStandard* first = DVDStandardVersion1::sharedInstance(true);
        spec = first ? first->resolutionSpecDefault() : nullptr;
        DVDModelAssert(spec, kDVDGuideSource);
    }
    const auto* disk = dynamic_cast<const DVDDisk*>(getDVDDisk());
    const DVDStandard* standard = disk ? disk->getDVDStandard() : nullptr;
    return standard && spec ? standard->resolutionSpecWithD1LowerBounds(spec) : spec;
}

// ---- DVDGuideArray ----

std::shared_ptr<DVDGuideArray> DVDGuideArray::createGuideFolder(DVDProject* project, const QString& name,
                                                                Tarnelobject* parent)
{
    auto folder = std::make_shared<DVDGuideArray>();
    return folder->init(project, name, parent) ? folder : nullptr;
}

bool DVDGuideArray::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return TarnelobjectArray::init(project, name, parent, eDVDGuide_CLASSID,
                                   getClassNameOfClassWithID(eDVDGuide_CLASSID), false, false);
}

std::shared_ptr<Tarnelobject> DVDGuideArray::createChild(DVDMessage*)
{
    return createChildHoriz(false, 0);
}

std::shared_ptr<DVDGuide> DVDGuideArray::createChildHoriz(bool horizontal, float offset)
{
    return DVDGuide::createGuide(getProject(), DVDObjectNameText("DefaultGuideName"), this, horizontal, offset);
}

void DVDRegisterGuideArchiveClasses()
{
    DVDRegisterDataObjectArchiveClass<DVDGuide>(QStringLiteral("DVDGuide"));
    DVDRegisterDataObjectArchiveClass<DVDGuideArray>(QStringLiteral("DVDGuideArray"));
}
