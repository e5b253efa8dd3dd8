#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/DVDChoiceListNumbers.h"

#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDViewInfo.h"
#include "DataObjects/Scripts/DVDRegisterSet.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

namespace {
constexpr const char* kDVDScriptSource = "DataObjects/DVDScript";
const QString kLockedName = QStringLiteral("VTSItemLocked");
const QString kExtCompatibility = QStringLiteral("DVDExtVideoTitleSetCompatibilityString");
} // namespace

MethodsFromInterfaceLayer DVDProjectAdapterOf(const Tarnelobject* object)
{
    DVDMessageClient* client = object->getProject();
    if (!client)
        client = const_cast<Tarnelobject*>(object);
    return MethodsFromInterfaceLayer(*client);
}

// ---- Title-set membership of an item ----

namespace DVDVideoTitleSetItem {
bool isLockedToVideoTitleSet(const Tarnelobject* item)
{
    if (!item)
        return false;
    const DVDProperty* p = item->getPropertyByNameNr(Tarnelobject::kInspectList, 561);
    return p && p->currentValueForMessage().toULongLong() == 1;
}

bool setLockedToVideoTitleSet(Tarnelobject* item, bool locked)
{
    return item && DVDProjectAdapterOf(item).setSingleChoiceProperty(item->getID(), kLockedName, locked ? 1 : 0);
}

bool getExtCompatibilityWithVideoTitleSet(const Tarnelobject* item)
{
    if (!item)
        return false;
    const QVariantMap value =
        DVDProjectAdapterOf(item).getExtendedProperty(item->getID(), kExtCompatibility, {});
    return value.value(kExtCompatibility).toBool();
}

void setExtCompatibilityWithVideoTitleSet(Tarnelobject* item, bool compatible)
{
    if (item)
        DVDProjectAdapterOf(item).setExtendedProperty(item->getID(), kExtCompatibility,
                                                             {{kExtCompatibility, compatible}}, true, false);
}
} // namespace DVDVideoTitleSetItem

// ---- DVDScript ----

const QString DVDScript::kCommandFolderName = QStringLiteral("ScriptCommandFolder");

std::shared_ptr<DVDScript> DVDScript::createScript(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    auto s = std::make_shared<DVDScript>();
    return s->init(project, name, parent) ? s : nullptr;
}

bool DVDScript::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, false, false))
        return false;
    disableBroadcastMessagesRecursive(false);
    m_ScriptCommandFolderChildID = createAndAddChildProperty(
        DVDScriptCommandArray::createScriptCommandFolder(project, kCommandFolderName, this));
    m_ViewInfoChildID = createAndAddChildProperty(DVDViewInfo::createViewInfo(project, QStringLiteral("ViewInfo"), this));
    addUIntegerInspPropertyNr(34, 0, 0, kMaxCommands);            // "CommandsUsed"
    addUIntegerInspPropertyNr(33, kMaxCommands, 0, kMaxCommands); // "CommandsFree"
    addDynSCInspPropertyNr(561, 0, getChoiceList(kYesNoList));   // "VTSItemLocked"
    enableBroadcastMessagesRecursive(false);
    return true;
}

QString DVDScript::getBaseName() const
{
    return DVDObjectNameText("DefaultScriptName");
}

bool DVDScript::postProcess()
{
    m_ViewInfoChildID = findChildByName(QStringLiteral("ViewInfo"));
    m_ScriptCommandFolderChildID = findChildByName(kCommandFolderName);
    return Tarnelobject::postProcess();
}

void DVDScript::_postAttach(Tarnelobject* parent)
{
    Tarnelobject::_postAttach(parent);
    DVDVideoTitleSetArray::assignToVTS(this);
}

void DVDScript::_preDetach(Tarnelobject* parent)
{
    DVDVideoTitleSetArray::dismissFromVTS(this);
    Tarnelobject::_preDetach(parent);
}

MethodsFromInterfaceLayer DVDScript::projectAdapter() const
{
    return DVDProjectAdapterOf(this);
}

QString DVDScript::getScriptName() const
{
    return projectAdapter().getPropertyName(getID());
}

bool DVDScript::setScriptName(const QString& name)
{
    return projectAdapter().setNSStringProperty(getID(), QStringLiteral("Name"), name);
}

DVDScriptCommandArray* DVDScript::getCommandFolder() const
{
    return dynamic_cast<DVDScriptCommandArray*>(getChildObj(findChildByName(kCommandFolderName)));
}

uint32_t DVDScript::getNumCommands() const
{
    const DVDScriptCommandArray* folder = getCommandFolder();
    return folder ? folder->getNumChildren() : 0;
}

DVDScriptCommand* DVDScript::getCommandWithIndex(uint32_t index) const
{
    const DVDScriptCommandArray* folder = getCommandFolder();
    return folder ? folder->commandAt(index) : nullptr;
}

int32_t DVDScript::getCommandIndex(const DVDScriptCommand* command) const
{
    if (!command)
        return 0;
    uint32_t position = 0;
    projectAdapter().getNumAndPosOfSiblings(command->getID(), &position);
    return int32_t(position);
}

DVDScriptCommand* DVDScript::newCommandWithIndex(int32_t index)
{
    DVDScriptCommandArray* folder = getCommandFolder();
    if (!folder)
        return nullptr;
    MethodsFromInterfaceLayer ui = projectAdapter();
    const DVDOID oid = ui.sendAddChild(folder->getID());
    if (!oid || !isValidOID(oid))
        return nullptr;
    auto* command = dynamic_cast<DVDScriptCommand*>(getProject() ? getProject()->getObjectByID(oid) : nullptr);
    if (command && index >= 0 && uint32_t(index) < getNumCommands()) {
        const int32_t current = getCommandIndex(command);
        if (current >= 0 && current != index)
            ui.sendMoveChild(folder->getID(), uint32_t(current), uint32_t(index));
    }
    return command;
}

bool DVDScript::deleteCommandWithCmd(const DVDScriptCommand* command)
{
    const DVDScriptCommandArray* folder = getCommandFolder();
    if (!folder || !command)
        return false;
    return projectAdapter().sendDeleteChild(folder->getID(), uint32_t(getCommandIndex(command)));
}

int32_t DVDScript::moveCommandWithCmd(const DVDScriptCommand* command, int32_t index)
{
    const DVDScriptCommandArray* folder = getCommandFolder();
    if (!getID() || !command || !folder || index < 0 || uint32_t(index) >= getNumCommands())
        return -1;
    const int32_t current = getCommandIndex(command);
    if (current >= 0)
        projectAdapter().sendMoveChild(folder->getID(), uint32_t(current), uint32_t(index));
    return current;
}

// ---- DVDScriptArray ----

std::shared_ptr<DVDScriptArray> DVDScriptArray::createScriptFolder(DVDProject* project, const QString& name,
                                                                   Tarnelobject* parent)
{
    auto f = std::make_shared<DVDScriptArray>();
    return f->init(project, name, parent) ? f : nullptr;
}

bool DVDScriptArray::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return TarnelobjectArray::init(project, name, parent, eDVDScript_CLASSID,
                                   getClassNameOfClassWithID(eDVDScript_CLASSID), false, false);
}

void DVDScriptArray::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    TarnelobjectArray::encodeWithCoder(coder);
    for (const QString& name : m_VariableName)
        coder.encodeString(name);
}

void DVDScriptArray::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    TarnelobjectArray::initWithCoder(coder);
    if (coder.versionForClassName(archiveClassName()) > 0)
        for (QString& name : m_VariableName)
            name = coder.decodeString();
}

bool DVDScriptArray::roomForScript() const
{
    const auto* disk = dynamic_cast<const DVDDisk*>(getParentOfType(eDVDDisk_CLASSID));
    if (!disk || disk->getDVDScriptArray() != this || disk->getDVDStandardVersion() == 2)
        return true;
    return DVDRoomWithin(getNumChildren() + 1, kMaxScriptsDVDVideo, "MaxNumberScriptsDVDVideo");
}

std::shared_ptr<Tarnelobject> DVDScriptArray::createChild(DVDMessage*)
{
    if (!roomForScript())
        return nullptr;
    return DVDScript::createScript(getProject(), DVDObjectNameText("DefaultScriptName"), this);
}

void DVDScriptArray::triggerScriptTargets()
{
    if (DVDProject* project = getProject())
        project->triggerTargetChange(kScriptTargetChange);
}

uint32_t DVDScriptArray::createAndAddChildPropertyAtPos(uint32_t pos, const std::shared_ptr<Tarnelobject>& child,
                                                        QPointF offset)
{
    // Undo and redo put back what was there; a new, duplicated or pasted script must fit.
    if (!child || (!(getProject() && (getProject()->isUndoingOrRedoing() || getProject()->isLoading())) &&
                   !roomForScript()))
        return kNotFound;
    triggerScriptTargets();
    return TarnelobjectArray::createAndAddChildPropertyAtPos(pos, child, offset);
}

void DVDScriptArray::childChanged(int32_t classID)
{
    triggerScriptTargets();
    TarnelobjectArray::childChanged(classID);
}

QString DVDScriptArray::getVariableName(uint32_t index) const
{
    return index < kNumVariableNames ? m_VariableName[index] : QString();
}

// ---- DVDPrecondition ----

std::shared_ptr<DVDPrecondition> DVDPrecondition::createPrecondition(DVDProject* project, const QString& name,
                                                                     Tarnelobject* parent)
{
    auto p = std::make_shared<DVDPrecondition>();
    return p->init(project, name, parent) ? p : nullptr;
}

bool DVDPrecondition::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, true, false))
        return false;
    disableBroadcastMessagesRecursive(false);
    addUIntegerInspPropertyNr(252, 0);                        // "ParameterNumber"
    addUIntegerInspPropertyNr(253, 0);                        // "Value"
    addUIntegerInspPropertyNr(254, 0);                        // "OperationType"
    addULIntegerInspPropertyNr(255, 0);                       // "PreconditionTarget"
    addDynSCInspPropertyNr(256, 0, getChoiceList(kOnOffList)); // "PreconditionEnabled"
    enableBroadcastMessagesRecursive(false);
    return true;
}

void DVDRegisterScriptArchiveClasses()
{
    DVDRegisterDataObjectArchiveClass<DVDScript>(QStringLiteral("DVDScript"));
    DVDRegisterDataObjectArchiveClass<DVDScriptArray>(QStringLiteral("DVDScriptArray"));
    DVDRegisterDataObjectArchiveClass<DVDPrecondition>(QStringLiteral("DVDPrecondition"));
    DVDRegisterDataObjectArchiveClass<DVDScriptCommand>(QStringLiteral("DVDScriptCommand"));
    DVDRegisterDataObjectArchiveClass<DVDScriptCommandArray>(QStringLiteral("DVDScriptCommandArray"));
    DVDRegisterDataObjectArchiveClass<DVDRegisterSet>(QStringLiteral("DVDRegisterSet"));
}
