// A menu's picture format towards the DVD standard (display mode, aspect ratio, resolution and the
// spec records derived from them), the files it is encoded into inside the project bundle, its
// guides, and its settings towards the title set that holds it.
#include "DataObjects/Menus/DVDMenu.h"

#include "DVDStandard/DVDStandard.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAudioAsset.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDModelTexts.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectBundle.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/Menus/DVDGuide.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "ErrorManagement/DVDError.h"
#include "ErrorManagement/DVDErrorContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const char* const kDVDMenuFormatSource = "DataObjects/DVDMenu";
constexpr int32_t kDVDMenuFormatResolutionList = 126;
// Display mode by aspect-ratio code and back (the same table both ways).
constexpr int32_t kDVDMenuFormatAspectOfDisplayMode[4] = {0, 2, 1, 3};
const char* const kDVDMenuFormatAspectNames[4] = {"4:3", "16:9Letterbox", "16:9PanScan", "16:9PanScanLetterbox"};
} // namespace

// ---- Display mode and aspect ratio ----

int32_t DVDMenu::aspectRatioOfDisplayMode(uint64_t mode)
{
    return mode < 4 ? kDVDMenuFormatAspectOfDisplayMode[mode] : 0;
}

uint32_t DVDMenu::displayModeOfAspectRatio(int32_t code)
{
    return code >= 0 && code < 4 ? uint32_t(kDVDMenuFormatAspectOfDisplayMode[code]) : 0;
}

uint32_t DVDMenu::getDisplayMode() const
{
    return uint32_t(valueAt(m_DisplayModeID));
}

bool DVDMenu::setDisplayMode(uint32_t mode)
{
    return setChoice("DisplayMode", mode);
}

int32_t DVDMenu::getAspectRatio() const
{
    return aspectRatioOfDisplayMode(getDisplayMode());
}

bool DVDMenu::_canChangeAspectRatioTo(int32_t code) const
{
    const DVDMenuSpecPtr spec = getMenuSpec();
    const DVDStandard* standard = getProject() ? DVDDiskInterface(*getProject()).getDVDStandard() : nullptr;
    if (!standard)
        return true;
    const uint32_t m = spec ? spec->maxButtonCount() : 0;
    const uint32_t c = standard->maxButtonCountForAspectRatio(code);
    return !(c < m && c < getNumDVDButtons());
}

void DVDMenu::_errorTooManyButtonsForAspectRatio(int32_t code) const
{
    const DVDStandard* standard = getProject() ? DVDDiskInterface(*getProject()).getDVDStandard() : nullptr;
    const QString name = code >= 0 && code < 4 ? DVDErrorMessageText(kDVDMenuFormatAspectNames[code]) : QString();
    const int count = standard ? int(standard->maxButtonCountForAspectRatio(code)) : 0;
    DVDErrorContext::currentErrorContext().recordError(
        DVDError::errorWithFormat(DVDErrorMessageText("TooManyMenuButtons"), name, count));
}

bool DVDMenu::setAspectRatio(int32_t code)
{
    if (!_canChangeAspectRatioTo(code)) {
        _errorTooManyButtonsForAspectRatio(code);
        return false;
    }
    setDisplayMode(displayModeOfAspectRatio(code));
    return true;
}

// ---- Resolution ----

QString DVDMenu::getResolution() const
{
    const auto* p = dynamic_cast<const DVDSingleChoiceProperty*>(getProperty(kInspectList, m_ResolutionID));
    return p ? p->getSelectedItemPName() : QString();
}

bool DVDMenu::setResolution(const QString& name)
{
    const auto list = getChoiceList(kDVDMenuFormatResolutionList);
    for (uint32_t i = 0, n = list ? list->getNumItems() : 0; i < n; ++i) {
        if (list->getPName(i).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const DVDStandard* standard = getProject() ? DVDDiskInterface(*getProject()).getDVDStandard() : nullptr;
        if (getAspectRatio() != 0 || !standard || standard->canResolutionBe4x3(list->getPName(i)) ||
            _canChangeAspectRatioTo(1))
            return setChoice("Resolution", list->getItemValue(i));
        _errorTooManyButtonsForAspectRatio(1);
        return false;
    }
    return false;
}

// ---- Spec records ----

DVDResolutionSpecPtr DVDMenu::getResolutionSpec() const
{
    const DVDStandard* standard = getProject() ? DVDDiskInterface(*getProject()).getDVDStandard() : nullptr;
    const QString name = getResolution();
    return standard && !name.isEmpty() ? standard->resolutionSpecWithResolution(name) : nullptr;
}

DVDMenuSpecPtr DVDMenu::getMenuSpec() const
{
    const DVDStandard* standard = getProject() ? DVDDiskInterface(*getProject()).getDVDStandard() : nullptr;
    const QString name = getResolution();
    if (!standard || name.isEmpty())
        return nullptr;
    return standard->menuSpecWithResolution(name, getAspectRatio(), getAudioSpec(), getVideoCodecSpec());
}

std::shared_ptr<DVDAudioSpec> DVDMenu::getAudioSpec() const
{
    for (uint32_t n = 0; n < uint32_t(kMaxLanguages); ++n)
        if (const auto* audio = dynamic_cast<const DVDAudioAsset*>(assetOf(getAudioAssetIDAtIndex(0, n))))
            return audio->getAudioSpec();
    return nullptr;
}

DVDVideoCodecSpecPtr DVDMenu::getVideoCodecSpec() const
{
    // Video assets carry no codec description of their own yet: every background comes to the
    // disc as MPEG-2 of the disc's standard.
    const DVDStandard* standard = getProject() ? DVDDiskInterface(*getProject()).getDVDStandard() : nullptr;
    return standard ? standard->mpeg2CodecSpec() : nullptr;
}

// ---- Encoded material ----

QString DVDMenu::encodedFolder(bool overlay) const
{
    const auto* shell = dynamic_cast<const VEZIProject*>(getProject());
    const QString bundle = shell ? shell->path() : QString();
    if (bundle.isEmpty())
        return QString();
    return QDir(DVDProjectBundle::resourcePath(bundle)).filePath(overlay ? QStringLiteral("Overlay")
                                                                         : QStringLiteral("Menu"));
}

QString DVDMenu::getMenuEncodedFileName() const
{
    const DVDProperty* p = getProperty(kInspectList, m_EncodedMenuFilenameId);
    return p ? p->getNSStringValue() : QString();
}

void DVDMenu::setMenuEncodedFileName(const QString& name)
{
    DVDProperty* p = getProperty(kInspectList, m_EncodedMenuFilenameId);
    if (!p) {
        DVDModelAssertText("[self getPropertyByName:\"EncodedMenuFile\"]", kDVDMenuFormatSource);
        return;
    }
    p->setNSStringValue(name);
}

bool DVDMenu::getMenuIsEncoded() const
{
    return valueAt(m_IsMenuEncodedId) != 0;
}

void DVDMenu::setMenuIsEncoded(bool encoded)
{
    if (!getProperty(kInspectList, m_IsMenuEncodedId)) {
        DVDModelAssertText("[self getPropertyByName:\"IsMenuEncoded\"]", kDVDMenuFormatSource);
        return;
    }
    if (getMenuIsEncoded() != encoded)
        setChoicePropertyValueDirect(m_IsMenuEncodedId, encoded ? 1 : 0, true);
}

QString DVDMenu::getOverlayEncodedFileName() const
{
    const DVDProperty* p = getProperty(kInspectList, m_EncodedOverlayFilenameId);
    return p ? p->getNSStringValue() : QString();
}

void DVDMenu::setOverlayEncodedFileName(const QString& name)
{
    DVDProperty* p = getProperty(kInspectList, m_EncodedOverlayFilenameId);
    if (!p) {
        DVDModelAssertText("[self getPropertyByName:\"EncodedOverlayFile\"]", kDVDMenuFormatSource);
        return;
    }
    p->setNSStringValue(name);
}

bool DVDMenu::getOverlayIsEncoded() const
{
    return valueAt(m_IsOverlayEncodedId) != 0;
}

void DVDMenu::setOverlayIsEncoded(bool encoded)
{
    if (!getProperty(kInspectList, m_IsOverlayEncodedId)) {
        DVDModelAssertText("[self getPropertyByName:\"IsOverlayEncoded\"]", kDVDMenuFormatSource);
        return;
    }
    if (getOverlayIsEncoded() != encoded)
        setChoicePropertyValueDirect(m_IsOverlayEncodedId, encoded ? 1 : 0, true);
}

QString DVDMenu::encodedPath(uint32_t nameIndex, bool overlay)
{
    const DVDProperty* p = getProperty(kInspectList, nameIndex);
    const QString name = p ? p->getNSStringValue() : QString();
    if (name.isEmpty())
        return QString();
    // The stored name comes from the project file: only a plain file name inside the bundle's own
    // folder is followed.
    const QString folder = encodedFolder(overlay);
    const bool plain = !name.contains(QLatin1Char('/')) && name != QStringLiteral(".") && name != QStringLiteral("..");
    const QString path = plain && !folder.isEmpty() ? QDir(folder).filePath(name) : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        if (overlay)
            setOverlayEncodedFileName(QString());
        else
            setMenuEncodedFileName(QString());
        return QString();
    }
    return path;
}

QString DVDMenu::getMenuEncodedPath()
{
    return encodedPath(m_EncodedMenuFilenameId, false);
}

QString DVDMenu::getOverlayEncodedPath()
{
    return encodedPath(m_EncodedOverlayFilenameId, true);
}

void DVDMenu::deleteEncodedMaterial()
{
    for (const QString& path : {getMenuEncodedPath(), getOverlayEncodedPath()}) {
        if (path.isEmpty())
            continue;
        QFile::remove(path);
        const QString side = path + QStringLiteral(".qt");
        if (QFileInfo(side).isFile())
            QFile::remove(side);
    }
}

// ---- Guides ----

DVDGuideArray* DVDMenu::guideFolder() const
{
    const DVDOID id = adapter().getChildIDByPersname(getID(), QStringLiteral("GuideFolder"));
    return dynamic_cast<DVDGuideArray*>(objectOf(id));
}

uint32_t DVDMenu::numGuides() const
{
    const DVDGuideArray* folder = guideFolder();
    return folder ? folder->getNumChildren() : 0;
}

DVDGuide* DVDMenu::guideAtIndex(uint32_t index) const
{
    const DVDGuideArray* folder = guideFolder();
    Tarnelobject* child = folder && index < folder->getNumChildren() ? folder->getChildObj(index) : nullptr;
    auto* guide = dynamic_cast<DVDGuide*>(child);
    if (child && !guide)
        DVDModelAssertText("[child isKindOfClass:[DVDGuide class]]", kDVDMenuFormatSource);
    return guide;
}

int32_t DVDMenu::guideIndex(const DVDGuide* guide) const
{
    const DVDGuideArray* folder = guideFolder();
    const uint32_t pos = folder && guide ? folder->findChild(guide) : kNotFound;
    return pos == kNotFound ? -1 : int32_t(pos);
}

DVDOID DVDMenu::createGuide()
{
    const DVDGuideArray* folder = guideFolder();
    return folder ? adapter().sendCreateChild(folder->getID()) : 0;
}

DVDGuide* DVDMenu::newGuideWithIndex(int32_t index)
{
    const DVDGuideArray* folder = guideFolder();
    if (!folder)
        return nullptr;
    MethodsFromInterfaceLayer ui = adapter();
    const DVDOID id = ui.sendAddChild(folder->getID());
    const uint32_t position = isValidOID(id) ? folder->findChildByOID(id) : kNotFound;
    if (position != kNotFound && index >= 0 && uint32_t(index) < folder->getNumChildren() && uint32_t(index) != position)
        ui.sendMoveChild(folder->getID(), position, uint32_t(index));
    Tarnelobject* made = objectOf(id);
    auto* guide = dynamic_cast<DVDGuide*>(made);
    if (made && !guide)
        DVDModelAssertText("[guide isKindOfClass:[DVDGuide class]]", kDVDMenuFormatSource);
    return guide;
}

// ---- Title set ----

bool DVDMenu::isLockedToVideoTitleSet() const
{
    return DVDVideoTitleSetItem::isLockedToVideoTitleSet(this);
}

bool DVDMenu::setLockedToVideoTitleSet(bool locked)
{
    return DVDVideoTitleSetItem::setLockedToVideoTitleSet(this, locked);
}

bool DVDMenu::setExtCompatibilityWithVideoTitleSet(bool compatible)
{
    DVDVideoTitleSetItem::setExtCompatibilityWithVideoTitleSet(this, compatible);
    return true;
}

bool DVDMenu::getExtCompatibilityWithVideoTitleSet() const
{
    return DVDVideoTitleSetItem::getExtCompatibilityWithVideoTitleSet(this);
}
