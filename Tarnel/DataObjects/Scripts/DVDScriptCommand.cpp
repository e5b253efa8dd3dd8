#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/DVDChoiceListNumbers.h"

#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDStringConstants_Property.h"
#include "DataObjects/Scripts/DVDGPRMTrackers.h"
#include "DataObjects/Scripts/DVDRegisterSet.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

namespace {
constexpr const char* kDVDScriptCommandSource = "DataObjects/DVDScriptCommand";

// Choice lists of the command's fields.
enum : int32_t {
    kJumpTargetList = 35,
    kCommandAudioStreamList = 54,
    kCommandSubtitleStreamList = 55,
    kCommandAngleList = 56,
    kArgumentTypeList = 76,
    kCommandTypeList = 77,
    kSetOperatorList = 78,
    kCompareOperatorList = 79,
    kSPRMList = 81,
    kSpecialValueList = 82,
};
constexpr uint64_t kCompareEqual = 1;
} // namespace

// ---- DVDScriptCommand ----

std::shared_ptr<DVDScriptCommand> DVDScriptCommand::createDVDScriptCommand(DVDProject* project, const QString& name,
                                                                           Tarnelobject* parent)
{
    auto c = std::make_shared<DVDScriptCommand>();
    return c->init(project, name, parent) ? c : nullptr;
}

bool DVDScriptCommand::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    if (!Tarnelobject::init(project, name, parent, true, true, false))
        return false;
    disableBroadcastMessagesRecursive(false);
    auto cl = [this](int32_t nr) { return getChoiceList(nr); };
    auto choice = [&](int32_t nr, uint64_t value, int32_t list) { addDynSCInspPropertyNr(nr, value, cl(list)); };
    auto cell = [&](int32_t nr) { addRegisterCellRefPropertyNr(nr, 0, 0); };
    addStringInspPropertyNr(35, true, QString()); // "Comment"
    choice(293, kNop, kCommandTypeList);           // "CommandType"
    choice(294, 0, kSetOperatorList);              // "OperatorType"
    cell(297);                                     // "Argument1"
    choice(359, kArgGPRM, kArgumentTypeList);      // "Script2ndArgumentType"
    choice(360, 0, kSPRMList);                     // "Script2ndArgumentSPRMRegister"
    choice(363, 0, kSpecialValueList);             // "Script2ndArgumentSpecialValue"
    cell(361);                                     // "Script2ndArgumentGPRMRegister"
    addUIntegerInspPropertyNr(362, 0);             // "Script2ndArgumentImmediateValue"
    choice(490, 0, kJumpTargetList);               // "Script2ndArgumentItemID"
    choice(310, 0, kYesNoList);                    // "Compare"
    cell(298);                                     // "CompareArgument1"
    choice(364, kArgGPRM, kArgumentTypeList);      // "Script2ndCompareArgumentType"
    choice(365, 0, kSPRMList);                     // "Script2ndCompareArgumentSPRMRegister"
    choice(368, 0, kSpecialValueList);             // "Script2ndCompareArgumentSpecialValue"
    cell(366);                                     // "Script2ndCompareArgumentGPRMRegister"
    addUIntegerInspPropertyNr(367, 0);             // "Script2ndCompareArgumentImmediateValue"
    choice(491, 0, kJumpTargetList);               // "Script2ndCompareArgumentItemID"
    choice(296, kCompareEqual, kCompareOperatorList); // "CompareOperatorType"
    choice(299, 0, kJumpTargetList);               // "ScriptTarget"
    addUIntegerInspPropertyNr(315, 1);             // "GotoTarget"
    choice(300, 0, kYesNoList);                    // "SubtitleEnabled"
    choice(301, 1, kCommandSubtitleStreamList);           // "SubtitleValue"
    choice(534, 0, kYesNoList);                    // "SubtitleVisible"
    cell(302);                                     // "SubtitleGPRM"
    choice(303, 0, kYesNoList);                    // "AudioEnabled"
    choice(304, 1, kCommandAudioStreamList);              // "AudioValue"
    cell(305);                                     // "AudioGPRM"
    choice(306, 0, kYesNoList);                    // "AngleEnabled"
    choice(307, 1, kCommandAngleList);                    // "AngleValue"
    cell(308);                                     // "AngleGPRM"
    choice(309, 1, kYesNoList);                    // "SetSystemIsImmediate"
    addUIntegerInspPropertyNr(311, 0);             // "ButtonIndex"
    choice(312, 0, kYesNoList);                    // "GPRMTarget"
    choice(313, 0, kYesNoList);                    // "GPRMLoopTarget"
    choice(314, 0, kYesNoList);                    // "CounterMode"
    addUIntegerInspPropertyNr(316, 0);             // "ParentalLevel"
    _initPropertyChangeDelegates();
    enableBroadcastMessagesRecursive(false);
    return true;
}

QString DVDScriptCommand::getBaseName() const
{
    return DVDObjectNameText("DefaultScriptCommandName");
}

void DVDScriptCommand::_initPropertyChangeDelegates()
{
    if (m_delegates)
        return;
    m_delegates = std::make_unique<DVDPropertyChangeDelegates>();
    DVDProject* project = getProject();
    m_delegates->addDelegate(
        std::make_shared<DVDPropertyTracker_GPRMSizeChange>(this, kArgument1Nr, kArg2ImmediateNr, project));
    m_delegates->addDelegate(
        std::make_shared<DVDPropertyTracker_GPRMSizeChange>(this, kCompareArgument1Nr, kCompArg2ImmediateNr, project));
    m_delegates->addDelegate(std::make_shared<DVDPropertyTracker_Validate16BitGPRM>(this, project));
    m_delegates->addDelegate(std::make_shared<DVDPropertyTracker_GPRMScriptCommandUsage>(this, project));
}

bool DVDScriptCommand::changeProperty(DVDProperty* property, DVDMessage* message)
{
    // A change a tracker makes to this command while it changes goes straight to the property.
    // The guard is this command's own: another command changed meanwhile tells its trackers, so
    // its cells' usage lists stay right.
    if (m_changing || !m_delegates)
        return Tarnelobject::changeProperty(property, message);
    m_changing = true;
    m_delegates->propertyWillChange(property);
    const bool changed = Tarnelobject::changeProperty(property, message);
    m_delegates->propertyDidChange(property);
    m_changing = false;
    return changed;
}

bool DVDScriptCommand::postProcess()
{
    const bool done = Tarnelobject::postProcess();
    _initPropertyChangeDelegates();
    // The fields were read after the command was attached: count the cells they name now.
    _releaseGPRMUsage();
    _lockGPRMUsage();
    return done;
}

void DVDScriptCommand::_postAttach(Tarnelobject* parent)
{
    Tarnelobject::_postAttach(parent);
    _lockGPRMUsage();
}

void DVDScriptCommand::_preDetach(Tarnelobject* parent)
{
    _releaseGPRMUsage();
    Tarnelobject::_preDetach(parent);
}

void DVDScriptCommand::_lockGPRMUsage()
{
    DVDPropertyTracker_GPRMScriptCommandUsage(this, getProject())._lockGPRMUsage();
}

void DVDScriptCommand::_releaseGPRMUsage()
{
    DVDPropertyTracker_GPRMScriptCommandUsage(this, getProject())._releaseGPRMUsage();
}

bool DVDScriptCommand::setCellPropertyQuietly(int32_t nameNumber, DVDOID cell)
{
    const bool was = m_changing;
    m_changing = true;
    const bool done = adapter().setSingleChoiceProperty(getID(), getPropertyStringWithNumber(nameNumber), cell);
    m_changing = was;
    return done;
}

// ---- Accessors ----

MethodsFromInterfaceLayer DVDScriptCommand::adapter() const
{
    return DVDProjectAdapterOf(this);
}

uint64_t DVDScriptCommand::choice(const char* pname) const
{
    return adapter().getSingleChoiceProperty(getID(), QString::fromLatin1(pname));
}

bool DVDScriptCommand::setChoice(const char* pname, uint64_t value)
{
    return adapter().setSingleChoiceProperty(getID(), QString::fromLatin1(pname), value);
}

uint32_t DVDScriptCommand::uint32Value(const char* pname) const
{
    return adapter().getUInt32Property(getID(), QString::fromLatin1(pname));
}

bool DVDScriptCommand::setUInt32Value(const char* pname, uint32_t value)
{
    return adapter().setUInt32Property(getID(), QString::fromLatin1(pname), value);
}

Tarnelobject* DVDScriptCommand::objectOf(const char* pname) const
{
    const DVDOID oid = choice(pname);
    return isValidOID(oid) ? adapter().getDataObject(oid) : nullptr;
}

bool DVDScriptCommand::setObject(const char* pname, const Tarnelobject* object)
{
    return setChoice(pname, object ? object->getID() : 0);
}

uint16_t DVDScriptCommand::streamValue(const char* pname) const
{
    const uint64_t v = choice(pname);
    return v ? uint16_t(v - 1) : 0;
}

int32_t DVDScriptCommand::getType() const { return int32_t(choice("CommandType")); }
bool DVDScriptCommand::setType(int32_t type) { return setChoice("CommandType", uint64_t(uint32_t(type))); }
int32_t DVDScriptCommand::getOPType() const { return int32_t(choice("OperatorType")); }
bool DVDScriptCommand::setOPType(int32_t type) { return setChoice("OperatorType", uint64_t(uint32_t(type))); }
int32_t DVDScriptCommand::getArg2Type() const { return int32_t(choice("Script2ndArgumentType")); }
bool DVDScriptCommand::setArg2Type(int32_t type) { return setChoice("Script2ndArgumentType", uint64_t(uint32_t(type))); }
int32_t DVDScriptCommand::getCompOPType() const { return int32_t(choice("CompareOperatorType")); }
bool DVDScriptCommand::setCompOPType(int32_t type) { return setChoice("CompareOperatorType", uint64_t(uint32_t(type))); }
int32_t DVDScriptCommand::getCompArg2Type() const { return int32_t(choice("Script2ndCompareArgumentType")); }
bool DVDScriptCommand::setCompArg2Type(int32_t type)
{
    return setChoice("Script2ndCompareArgumentType", uint64_t(uint32_t(type)));
}

QString DVDScriptCommand::getComment() const
{
    return adapter().getNSStringProperty(getID(), QStringLiteral("Comment"));
}

bool DVDScriptCommand::setComment(const QString& comment)
{
    return adapter().setNSStringProperty(getID(), QStringLiteral("Comment"), comment.isNull() ? QString("") : comment);
}

Tarnelobject* DVDScriptCommand::getArg1() const { return objectOf("Argument1"); }
bool DVDScriptCommand::setArg1WithValue(const Tarnelobject* cell) { return setObject("Argument1", cell); }
Tarnelobject* DVDScriptCommand::getArg2GPRMValue() const { return objectOf("Script2ndArgumentGPRMRegister"); }
bool DVDScriptCommand::setArg2GPRMValue(const Tarnelobject* cell) { return setObject("Script2ndArgumentGPRMRegister", cell); }
Tarnelobject* DVDScriptCommand::getArg2Item() const { return objectOf("Script2ndArgumentItemID"); }
bool DVDScriptCommand::setArg2ItemWithTarget(const Tarnelobject* t) { return setObject("Script2ndArgumentItemID", t); }
Tarnelobject* DVDScriptCommand::getCompArg1() const { return objectOf("CompareArgument1"); }
bool DVDScriptCommand::setCompArg1WithValue(const Tarnelobject* cell) { return setObject("CompareArgument1", cell); }
Tarnelobject* DVDScriptCommand::getCompArg2GPRMValue() const { return objectOf("Script2ndCompareArgumentGPRMRegister"); }
bool DVDScriptCommand::setCompArg2GPRMValue(const Tarnelobject* cell)
{
    return setObject("Script2ndCompareArgumentGPRMRegister", cell);
}
Tarnelobject* DVDScriptCommand::getCompArg2Item() const { return objectOf("Script2ndCompareArgumentItemID"); }
bool DVDScriptCommand::setCompArg2ItemWithTarget(const Tarnelobject* t)
{
    return setObject("Script2ndCompareArgumentItemID", t);
}
Tarnelobject* DVDScriptCommand::getJumpTarget() const { return objectOf("ScriptTarget"); }
bool DVDScriptCommand::setJumpTarget(const Tarnelobject* target) { return setObject("ScriptTarget", target); }
Tarnelobject* DVDScriptCommand::getSubtitleGPRMValue() const { return objectOf("SubtitleGPRM"); }
bool DVDScriptCommand::setSubtitleGPRMValue(const Tarnelobject* cell) { return setObject("SubtitleGPRM", cell); }
Tarnelobject* DVDScriptCommand::getAudioGPRMValue() const { return objectOf("AudioGPRM"); }
bool DVDScriptCommand::setAudioGPRMValue(const Tarnelobject* cell) { return setObject("AudioGPRM", cell); }
Tarnelobject* DVDScriptCommand::getAngleGPRMValue() const { return objectOf("AngleGPRM"); }
bool DVDScriptCommand::setAngleGPRMValue(const Tarnelobject* cell) { return setObject("AngleGPRM", cell); }

uint16_t DVDScriptCommand::getArg2SPRMValue() const { return uint16_t(choice("Script2ndArgumentSPRMRegister")); }
bool DVDScriptCommand::setArg2SPRMValue(uint16_t v) { return setChoice("Script2ndArgumentSPRMRegister", v); }
uint16_t DVDScriptCommand::getArg2SpecialValue() const { return uint16_t(choice("Script2ndArgumentSpecialValue")); }
bool DVDScriptCommand::setArg2SpecialValue(uint16_t v) { return setChoice("Script2ndArgumentSpecialValue", v); }
uint16_t DVDScriptCommand::getCompArg2SPRMValue() const { return uint16_t(choice("Script2ndCompareArgumentSPRMRegister")); }
bool DVDScriptCommand::setCompArg2SPRMValue(uint16_t v) { return setChoice("Script2ndCompareArgumentSPRMRegister", v); }
uint16_t DVDScriptCommand::getCompArg2SpecialValue() const
{
    return uint16_t(choice("Script2ndCompareArgumentSpecialValue"));
}
bool DVDScriptCommand::setCompArg2SpecialValue(uint16_t v) { return setChoice("Script2ndCompareArgumentSpecialValue", v); }

uint16_t DVDScriptCommand::getArg2ImmediateValue() const
{
    return uint16_t(uint32Value("Script2ndArgumentImmediateValue") & 0xFFFF);
}
bool DVDScriptCommand::setArg2ImmediateValue(uint16_t v) { return setUInt32Value("Script2ndArgumentImmediateValue", v); }
uint16_t DVDScriptCommand::getCompArg2ImmediateValue() const
{
    return uint16_t(uint32Value("Script2ndCompareArgumentImmediateValue") & 0xFFFF);
}
bool DVDScriptCommand::setCompArg2ImmediateValue(uint16_t v)
{
    return setUInt32Value("Script2ndCompareArgumentImmediateValue", v);
}
uint8_t DVDScriptCommand::getGotoTarget() const { return uint8_t(uint32Value("GotoTarget") & 0xFF); }
bool DVDScriptCommand::setGotoTarget(uint8_t line) { return setUInt32Value("GotoTarget", line); }
uint8_t DVDScriptCommand::getParentalLevel() const { return uint8_t(uint32Value("ParentalLevel") & 0xFF); }
bool DVDScriptCommand::setParentalLevel(uint8_t level) { return setUInt32Value("ParentalLevel", level); }
uint8_t DVDScriptCommand::getTargetButtonIndex() const { return uint8_t(uint32Value("ButtonIndex") & 0xFF); }
bool DVDScriptCommand::setTargetButtonIndex(uint8_t index) { return setUInt32Value("ButtonIndex", index); }

bool DVDScriptCommand::getIsCompare() const { return flag("Compare"); }
bool DVDScriptCommand::setIsCompareWithValue(bool on) { return setFlag("Compare", on); }
bool DVDScriptCommand::getSytemImmediate() const { return flag("SetSystemIsImmediate"); }
bool DVDScriptCommand::setSytemImmediateWithValue(bool on) { return setFlag("SetSystemIsImmediate", on); }
bool DVDScriptCommand::getSubtitleEnabled() const { return flag("SubtitleEnabled"); }
bool DVDScriptCommand::setSubtitleEnabledWithValue(bool on) { return setFlag("SubtitleEnabled", on); }
bool DVDScriptCommand::getSubtitleVisible() const { return flag("SubtitleVisible"); }
bool DVDScriptCommand::setSubtitleVisibleWithValue(bool on) { return setFlag("SubtitleVisible", on); }
bool DVDScriptCommand::getAudioEnabled() const { return flag("AudioEnabled"); }
bool DVDScriptCommand::setAudioEnabledWithValue(bool on) { return setFlag("AudioEnabled", on); }
bool DVDScriptCommand::getAngleEnabled() const { return flag("AngleEnabled"); }
bool DVDScriptCommand::setAngleEnabledWithValue(bool on) { return setFlag("AngleEnabled", on); }
bool DVDScriptCommand::getTargetGPRMBased() const { return flag("GPRMTarget"); }
bool DVDScriptCommand::setTargetGPRMBasedWithValue(bool on) { return setFlag("GPRMTarget", on); }
bool DVDScriptCommand::getTargetIsLoop() const { return flag("GPRMLoopTarget"); }
bool DVDScriptCommand::setTargetIsLoopWithValue(bool on) { return setFlag("GPRMLoopTarget", on); }
bool DVDScriptCommand::getCounterMode() const { return flag("CounterMode"); }
bool DVDScriptCommand::setCounterModeWithValue(bool on) { return setFlag("CounterMode", on); }

uint16_t DVDScriptCommand::getAudioValue() const { return streamValue("AudioValue"); }
bool DVDScriptCommand::setAudioValue(uint16_t stream) { return setChoice("AudioValue", uint64_t(stream) + 1); }
uint16_t DVDScriptCommand::getAngleValue() const { return streamValue("AngleValue"); }
bool DVDScriptCommand::setAngleValue(uint16_t angle) { return setChoice("AngleValue", uint64_t(angle) + 1); }
uint16_t DVDScriptCommand::getSubtitleStream() const { return streamValue("SubtitleValue"); }
bool DVDScriptCommand::setSubtitleStreamWithValue(uint16_t stream)
{
    return setChoice("SubtitleValue", uint64_t(stream) + 1);
}

uint16_t DVDScriptCommand::getSubtitleValue() const
{
    return uint16_t(getSubtitleStream() + (getSubtitleVisible() ? 64 : 0));
}

bool DVDScriptCommand::setSubtitleValue(uint16_t value)
{
    const bool stream = setSubtitleStreamWithValue(value & 0x3F);
    const bool visible = setSubtitleVisibleWithValue((value & 0x40) != 0);
    return stream && visible;
}

// ---- DVDScriptCommandArray ----

std::shared_ptr<DVDScriptCommandArray> DVDScriptCommandArray::createScriptCommandFolder(DVDProject* project,
                                                                                        const QString& name,
                                                                                        Tarnelobject* parent)
{
    auto f = std::make_shared<DVDScriptCommandArray>();
    return f->init(project, name, parent) ? f : nullptr;
}

bool DVDScriptCommandArray::init(DVDProject* project, const QString& name, Tarnelobject* parent)
{
    return TarnelobjectArray::init(project, name, parent, eDVDScriptCommand_CLASSID,
                                   getClassNameOfClassWithID(eDVDScriptCommand_CLASSID), false, false);
}

std::shared_ptr<Tarnelobject> DVDScriptCommandArray::createChild(DVDMessage*)
{
    return DVDScriptCommand::createDVDScriptCommand(getProject(), DVDObjectNameText("DefaultScriptCommandName"), this);
}

DVDScriptCommand* DVDScriptCommandArray::commandAt(uint32_t index) const
{
    return dynamic_cast<DVDScriptCommand*>(getChildObj(index));
}
