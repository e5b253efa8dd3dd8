// A button's texts per disc language. "Text" is what editors, styles and renderers read and write:
// the current language's text. "Text0" to "Text15" hold one text per position of the disc's
// language folder and follow the languages as they are added, moved and deleted.
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDFreezeScope.h"
#include "DataObjects/Menus/DVDLanguageChange.h"

#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/adapter/DVDDiskInterface.h"

namespace {
const char* const kDVDButtonLanguageSupportSource = "DataObjects/DVDButton";
} // namespace

uint32_t DVDButton::languageCount() const
{
    const DVDDisk* disk = getProject() ? getProject()->getDisk() : nullptr;
    const Tarnelobject* folder = disk ? disk->getChildObj(disk->findChildByName(QStringLiteral("Languages"))) : nullptr;
    return folder ? folder->getNumChildren() : 0;
}

void DVDButton::setLanguageFields()
{
    m_hasLanguageFolder = false;
    m_ActualLanguage = 0;
    m_ActualLanguageOID = 0;
    if (!buttonParentIsMenu() || !getProject() || !getProject()->getDisk())
        return;
    uint32_t index = 0;
    const DVDOID language = DVDDiskInterface(*getProject()).getCurrentLanguageAndIndex(&index);
    m_ActualLanguage = index;
    m_ActualLanguageOID = uint32_t(language);
    m_hasLanguageFolder = true;
}

void DVDButton::copyTextSlot(uint32_t from, uint32_t to)
{
    setAttribStringPropertyValueDirect(to, getProperty(kInspectList, from), true);
}

bool DVDButton::languageChangeApplies(uint32_t* count, uint32_t maxCount, const char* assertion) const
{
    // Undo and loading bring the texts back themselves.
    if (!getProject() || getProject()->isUndoingRedoingOrLoading() || m_FirstTextPropertyID == kNotFound)
        return false;
    *count = languageCount();
    if (*count > maxCount) {
        DVDModelAssertText(assertion, kDVDButtonLanguageSupportSource);
        return false;
    }
    return true;
}

void DVDButton::languageAdded(const DVDMessage& message)
{
    uint32_t n = 0;
    if (!languageChangeApplies(&n, uint32_t(kMaxLanguages), "numLanguages<=16"))
        return;
    if (message.getCountValues() < 1 || message.getValueType(0) != eDATATYPE_UINT32)
        return;
    const uint32_t p = message.getUInt32Value(0);
    if (n == 0 || p >= n)
        return;
    DVDFreezeScope freeze(mfreezeActualLanguage);
    insertASProperty(m_FirstTextPropertyID + p, m_FirstTextPropertyID + n - 1,
                     getProperty(kInspectList, m_FirstTextPropertyID));
    _resetActualLanguage();
}

void DVDButton::languageMoved(const DVDMessage& message)
{
    uint32_t n = 0;
    if (!languageChangeApplies(&n, uint32_t(kMaxLanguages), "numLanguages<=16"))
        return;
    if (message.getCountValues() < 2 || message.getValueType(0) != eDATATYPE_UINT32 ||
        message.getValueType(1) != eDATATYPE_UINT32)
        return;
    const uint32_t from = message.getUInt32Value(0), to = message.getUInt32Value(1);
    if (from >= uint32_t(kMaxLanguages) || to >= uint32_t(kMaxLanguages))
        return;
    DVDFreezeScope freeze(mfreezeActualLanguage);
    if (from != to)
        moveASProperty(m_FirstTextPropertyID + from, m_FirstTextPropertyID + to);
    _resetActualLanguage();
}

void DVDButton::languageDeleted(const DVDMessage& message)
{
    uint32_t n = 0;
    if (!languageChangeApplies(&n, uint32_t(kMaxLanguages) - 1, "numLanguages<16"))
        return;
    if (message.getCountValues() < 1 || message.getValueType(0) != eDATATYPE_UINT32)
        return;
    const uint32_t p = message.getUInt32Value(0);
    if (p > n)
        return;
    DVDFreezeScope freeze(mfreezeActualLanguage);
    removeASProperty(m_FirstTextPropertyID + p, m_FirstTextPropertyID + n + 1);
    _resetActualLanguage();
}

void DVDButton::diskPropChanged(const DVDMessage& message)
{
    if (DVDIsCurrentLanguageChange(message, getProject(), languageCount(), kDVDButtonLanguageSupportSource))
        _resetActualLanguage();
}

void DVDButton::_resetActualLanguage()
{
    if (!getProject() || !getProject()->getDisk() || m_FirstTextPropertyID == kNotFound)
        return;
    uint32_t index = 0;
    const DVDOID language = DVDDiskInterface(*getProject()).getCurrentLanguageAndIndex(&index);
    // Only the low half of the id is kept, so an id with a high half always counts as new; copying
    // an unchanged text has no effect.
    if (index != m_ActualLanguage || language != DVDOID(m_ActualLanguageOID)) {
        if (index < uint32_t(kMaxLanguages)) {
            const bool wasFrozen = mfreezeActualLanguage;
            mfreezeActualLanguage = true;
            copyTextSlot(m_FirstTextPropertyID + index, m_ActualTextPropertyID);
            mfreezeActualLanguage = wasFrozen;
        }
    }
    m_ActualLanguage = index;
    m_ActualLanguageOID = uint32_t(language);
}

bool DVDButton::skipProperty(const DVDProperty* property) const
{
    if (!property || m_FirstTextPropertyID == kNotFound)
        return false;
    const uint32_t index = property->getPropertyID();
    if (index < m_FirstTextPropertyID || index >= m_FirstTextPropertyID + uint32_t(kMaxLanguages))
        return false;
    return !m_hasLanguageFolder || index - m_FirstTextPropertyID >= languageCount() || isDropZone();
}
