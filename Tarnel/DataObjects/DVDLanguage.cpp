#include "DataObjects/DVDLanguage.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DataObjects/DVDModelTexts.h"

namespace {
constexpr int32_t kCurrentLanguageNr = 39;
constexpr int32_t kLanguageListNr = 9;
} // namespace

// ---- DVDLanguage ----

std::shared_ptr<DVDLanguage> DVDLanguage::createLanguage(DVDProject* project, const QString&, Tarnelobject* parent)
{
    auto language = std::make_shared<DVDLanguage>();
    if (!language->init(project, parent))
        return nullptr;
    return language;
}

QString DVDLanguage::nameForCode(DVDProject* project, uint64_t code)
{
    const auto list = project ? project->getChoiceList(kLanguageListNr) : nullptr;
    const uint32_t pos = list ? list->findValue(code) : DVDChoiceList::POS_NOTFOUND;
    return pos == DVDChoiceList::POS_NOTFOUND ? QString() : list->getItemName(pos);
}

bool DVDLanguage::init(DVDProject* project, Tarnelobject* parent)
{
    const uint16_t code = uint16_t(VEZIUserPreferences().getProjectDefaultLanguageCode());
    QString name = nameForCode(project, code);
    if (name.isEmpty()) // a code the list does not hold keeps the default language name
        name = getBaseName();
    if (!Tarnelobject::init(project, name, parent, true, false))
        return false;
    const bool wasDisabled = getIsBroadcastDisabled();
    disableBroadcastMessagesRecursive(false);
    m_languageId = addDynSCInspPropertyNr(kLanguageNr, uint64_t(code),
                                          project ? project->getChoiceList(kLanguageListNr) : nullptr);
    if (!wasDisabled)
        enableBroadcastMessagesRecursive(false);
    return true;
}

void DVDLanguage::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    Tarnelobject::initWithCoder(coder);
    m_languageId = findPropertyByNameNr(kInspectList, kLanguageNr);
}

QString DVDLanguage::getBaseName() const
{
    return DVDObjectNameText("DefaultLanguageName");
}

uint16_t DVDLanguage::getCode() const
{
    return uint16_t(getChoicePropertyValue(m_languageId));
}

bool DVDLanguage::setCode(uint16_t code)
{
    if (!getProject())
        return false;
    return MethodsFromInterfaceLayer(*getProject()).setUInt64Property(getID(), QStringLiteral("Language"), code);
}

bool DVDLanguage::changeProperty(DVDProperty* property, DVDMessage* message)
{
    const bool changed = Tarnelobject::changeProperty(property, message);
    if (!changed || !property)
        return changed;
    if (property->getPropertyID() == m_languageId) {
        // The name follows the code, as its own change message so that undo records it (and
        // replays it: nothing is sent while undoing or redoing).
        if (getProject() && getProject()->isUndoingOrRedoing())
            return changed;
        const QString name = nameForCode(getProject(), getChoicePropertyValue(m_languageId));
        if (!name.isEmpty() && name != getName()) {
            auto rename = DVDMessage::createDVDMessage(eMESSAGE_CHANGE_PROPERTY_BY_ID, getID(), getID());
            rename->appendUInt32Value(getNameId());
            rename->appendNSStringValue(name);
            sendMessage(rename.get());
        }
    } else if (property->getPropertyID() == getNameId()) {
        announceNameToCurrentLanguage();
    }
    return changed;
}

void DVDLanguage::announceNameToCurrentLanguage()
{
    // Views of the disc's current-language choice show this language's name.
    Tarnelobject* disk = getDVDDisk();
    if (!disk)
        return;
    DVDProperty* current = disk->getPropertyByNameNr(kInspectList, kCurrentLanguageNr);
    auto held = current ? current->weak_from_this().lock() : nullptr;
    if (!held)
        return;
    auto m = DVDMessage::createDVDMessage(eMESSAGE_PROPERTY_CHANGED, disk->getID(), modelBroadcastAddress());
    m->appendPropertyValue(held);
    m->appendUInt64Value(getID());
    m->appendUInt64Value(getID());
    sendMessage(m.get());
}

// ---- DVDLanguageArray ----

std::shared_ptr<DVDLanguageArray> DVDLanguageArray::createLanguageFolder(DVDProject* project, const QString& name,
                                                                         Tarnelobject* parent, bool defLanguage)
{
    auto folder = std::make_shared<DVDLanguageArray>();
    if (!folder->init(project, name, parent, defLanguage))
        return nullptr;
    return folder;
}

bool DVDLanguageArray::init(DVDProject* project, const QString& name, Tarnelobject* parent, bool defLanguage)
{
    if (!TarnelobjectArray::init(project, name, parent, eDVDLanguage_CLASSID, classNameForClassID(eDVDLanguage_CLASSID),
                                 false, false))
        return false;
    if (defLanguage) {
        const bool wasDisabled = getIsBroadcastDisabled();
        disableBroadcastMessagesRecursive(false);
        if (auto language = DVDLanguage::createLanguage(project, DVDObjectNameText("DefaultDefaultLanguageName"), this))
            createAndAddChildProperty(language);
        if (!wasDisabled)
            enableBroadcastMessagesRecursive(false);
    }
    return true;
}

std::shared_ptr<Tarnelobject> DVDLanguageArray::createChild(DVDMessage*)
{
    if (getNumChildren() >= kMaxLanguages) {
        DVDRecordModelError("MaxNumberOfLanguagesError");
        return nullptr;
    }
    return DVDLanguage::createLanguage(getProject(), DVDObjectNameText("DefaultLanguageName"), this);
}
