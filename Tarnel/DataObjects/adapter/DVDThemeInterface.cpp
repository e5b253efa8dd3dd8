#include "DataObjects/adapter/DVDThemeInterface.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDButtonTheme.h"
#include "DataObjects/Menus/DVDGuide.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "DataObjects/adapter/DVDPathInterface.h"
#include "Runtime/FileAccess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

const QString DVDNotificationShapeUpdated = QStringLiteral("DVDNotificationShapeUpdated");
const QString DVD_OID_Key = QStringLiteral("DVD_OID_Key");

namespace {
const char* const kDVDThemeInterfaceSource = "DVDThemeInterface";
constexpr DVDOID kFailed = ~DVDOID(0);
// The shared folder kind of button shapes.
constexpr int32_t kShapesFolderKind = 2;

bool sameContents(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!Platform::openRegularFileForReading(fa) || !Platform::openRegularFileForReading(fb) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    }
    return true;
}

// Copies source over target through a temporary file beside it, so the old target stays whole
// until the new one is complete.
bool copyOver(const QString& source, const QString& target)
{
    QFile in(source);
    if (!Platform::openRegularFileForReading(in))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 16);
        if (block.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(block) != block.size())
            return false;
    }
    return out.commit();
}
} // namespace

DVDGuide* DVDThemeInterface::guideObj(DVDOID guide) const
{
    return objectOfClass<DVDGuide>(guide, "(obj == nil) || [obj isKindOfClass:[DVDGuide class]]");
}

DVDHighlightInfo* DVDThemeInterface::highlightInfoObj(DVDOID highlight) const
{
    return objectOfClass<DVDHighlightInfo>(highlight,
                                           "(obj == nil) || [obj isKindOfClass:[DVDHighlightInfo class]]");
}

DVDColorInfo* DVDThemeInterface::colorInfoObj(DVDOID colorInfoID) const
{
    return objectOfClass<DVDColorInfo>(colorInfoID, "(obj == nil) || [obj isKindOfClass:[DVDColorInfo class]]");
}

// ==== Themes and styles ====

QAVThemePtr DVDThemeInterface::getTheme(DVDOID oid) const
{
    // Only a menu describes a whole theme.
    auto* menu = dynamic_cast<DVDMenu*>(getDataObject(oid));
    if (!menu)
        return nullptr;
    const QVariantMap theme = menu->createThemeDictionary();
    return theme.isEmpty() ? nullptr : QAVTheme::createTempQAVThemeWithDictionary(theme);
}

QAVThemePtr DVDThemeInterface::getTheme(DVDOID oid, int32_t ofType) const
{
    Tarnelobject* object = getDataObject(oid);
    QVariantMap style;
    if (auto* menu = dynamic_cast<DVDMenu*>(object))
        style = menu->getStyleForType(ofType);
    else if (const auto* button = dynamic_cast<const DVDButton*>(object))
        style = DVDButtonTheme::getStyleForType(*button, ofType);
    if (style.isEmpty())
        return nullptr;
    return QAVTheme::createTempQAVThemeWithDictionary(style);
}

void DVDThemeInterface::sendInOneUndoFrame(DVDOID menu, int32_t type, const std::function<void(DVDMessage&)>& append)
{
    DVDProject* project = getProjectObject();
    DVDUndoManager* undo = project ? project->getUndoManager() : nullptr;
    const uint32_t frame = undo ? undo->openUndoFrame() : 0;
    DVDNotificationInterface(client()).sendComplexChangeNotification(menu);
    send(type, menu, append);
    if (undo)
        undo->closeUndoFrame(frame);
}

void DVDThemeInterface::applyTheme(DVDOID menu, const QAVTheme& theme, uint32_t matchPolicy, bool addNew,
                                   bool deleteOld)
{
    const QVariantMap dictionary = theme.getDictionary();
    sendInOneUndoFrame(menu, 3200, [&](DVDMessage& m) {
        m.appendNSDictionaryValue(dictionary);
        m.appendUInt32Value(matchPolicy);
        m.appendBoolValue(addNew);
        m.appendBoolValue(deleteOld);
    });
}

void DVDThemeInterface::applyStyle(DVDOID menu, const QAVStyle& style, uint32_t matchPolicy, bool addNew,
                                   bool deleteOld)
{
    const QVariantMap dictionary = style.getDictionary();
    sendInOneUndoFrame(menu, 3201, [&](DVDMessage& m) {
        m.appendUInt32Value(uint32_t(style.getType()));
        m.appendNSDictionaryValue(dictionary);
        m.appendUInt32Value(matchPolicy);
        m.appendBoolValue(addNew);
        m.appendBoolValue(deleteOld);
    });
}

void DVDThemeInterface::applyTheme(DVDOID menu, const QAVTheme& theme, bool replace)
{
    applyTheme(menu, theme, replace ? 1 : 2, true, replace);
}

void DVDThemeInterface::applyStyle(DVDOID menu, const QAVStyle& style, bool replace)
{
    applyStyle(menu, style, replace ? 1 : 2, true, replace);
}

void DVDThemeInterface::applyThemeAddNonMatching(DVDOID menu, const QAVTheme& theme, bool addNonMatching)
{
    applyTheme(menu, theme, 1, addNonMatching, false);
}

void DVDThemeInterface::applyStyleAddNonMatching(DVDOID menu, const QAVStyle& style, bool addNonMatching)
{
    applyStyle(menu, style, 1, addNonMatching, false);
}

// ==== Guides ====

QString DVDThemeInterface::getGuideName(DVDOID guide) const
{
    const DVDGuide* g = guideObj(guide);
    return g ? getPropertyName(g->getID()) : QString();
}

void DVDThemeInterface::setGuideName(DVDOID guide, const QString& name)
{
    if (const DVDGuide* g = guideObj(guide))
        setPropertyName(g->getID(), name);
}

int32_t DVDThemeInterface::getGuideType(DVDOID guide) const
{
    const DVDGuide* g = guideObj(guide);
    return g ? int32_t(g->getType()) : 0;
}

void DVDThemeInterface::setGuideType(DVDOID guide, int32_t guideType)
{
    if (DVDGuide* g = guideObj(guide))
        g->setType(uint64_t(guideType));
}

float DVDThemeInterface::getGuideOffet(DVDOID guide) const
{
    const DVDGuide* g = guideObj(guide);
    return g ? g->getOffset() : 0.0f;
}

void DVDThemeInterface::setGuideOffet(DVDOID guide, float offset)
{
    if (DVDGuide* g = guideObj(guide))
        g->setOffset(offset);
}

// ==== Shapes ====

DVDOID DVDThemeInterface::importShape(const QString& path, bool shared, bool replaceIfExist)
{
    DVDProject* project = getProjectObject();
    DVDAssetFolderInterface folders(client());
    const DVDAssetArray* main = folders.mainAssetFolder();
    const DVDAssetArray* super = main ? main->getSuperAssetArray() : nullptr;
    if (!project || !super)
        return kFailed;

    QString file = path;
    const DVDAssetArray* folder = nullptr;
    bool refresh = false;
    if (!shared) {
        folder = super->getProjectShapeAssetArray();
    } else {
        const QString sharedFolder = DVDPathInterface::sharedWritablePathForType(kShapesFolderKind, true);
        if (sharedFolder.isEmpty())
            return kFailed;
        QDir().mkpath(sharedFolder);
        const QString target = QDir(sharedFolder).filePath(QFileInfo(path).fileName());
        if (!QFileInfo::exists(target)) {
            if (!copyOver(path, target))
                return kFailed;
        } else if (!replaceIfExist) {
            return 0;
        } else if (!sameContents(path, target)) {
            if (!copyOver(path, target))
                return kFailed;
            refresh = true;
        }
        folder = super->getUserShapeAssetArray();
        file = target;
    }
    if (!folder)
        return kFailed;

    DVDUndoManager* undo = project->getUndoManager();
    DVDOID shape = kFailed, second = 0;
    if (undo)
        undo->stopUndoRecording();
    folders.newAsset(folder->getID(), file, &shape, &second);
    if (undo)
        undo->resumeUndoRecording();
    if (!isValidOID(shape))
        return kFailed;

    if (refresh) {
        // The asset was made from the new file already; reading it again brings every user of
        // the shape up to date.
        if (auto* asset = dynamic_cast<DVDAsset*>(getDataObject(shape)))
            asset->refresh();
        Platform::NotificationCenter::defaultCenter().postNotification(
            DVDNotificationShapeUpdated, &client(), QVariantMap{{DVD_OID_Key, QVariant::fromValue<qulonglong>(shape)}});
    }
    return shape;
}

bool DVDThemeInterface::deleteShape(DVDOID shape)
{
    const DVDOID folder = getParentID(shape);
    DVDProject* project = getProjectObject();
    DVDUndoManager* undo = project ? project->getUndoManager() : nullptr;
    if (undo)
        undo->stopUndoRecording();
    const bool deleted = sendDeleteChildWithOID(folder, shape);
    if (undo)
        undo->resumeUndoRecording();
    return deleted;
}

void DVDThemeInterface::addObserverForShapeUpdated(Platform::ObserverGroup& observers,
                                                   Platform::NotificationHandler handler)
{
    observers.add(DVDNotificationShapeUpdated, nullptr, std::move(handler));
}

void DVDThemeInterface::removeObserverForShapeUpdated(Platform::ObserverGroup& observers)
{
    observers.remove(DVDNotificationShapeUpdated);
}

// ==== Highlight info ====

uint8_t DVDThemeInterface::getHighlightColorIndex(DVDOID highlight, int32_t colorSet, int32_t colorInfo) const
{
    const DVDHighlightInfo* h = highlightInfoObj(highlight);
    return h ? h->getHighlightColorIndexWithColorSet(colorSet, colorInfo) : 0;
}

void DVDThemeInterface::setHighlightColorIndex(DVDOID highlight, int32_t colorSet, int32_t colorInfo,
                                               uint8_t colorIndex)
{
    if (DVDHighlightInfo* h = highlightInfoObj(highlight))
        h->setHighlightColorIndexWithColorSet(colorSet, colorInfo, colorIndex);
}

uint8_t DVDThemeInterface::getHighlightContrastIndex(DVDOID highlight, int32_t colorSet, int32_t colorInfo) const
{
    const DVDHighlightInfo* h = highlightInfoObj(highlight);
    return h ? h->getHighlightContrastIndexWithColorSet(colorSet, colorInfo) : 0;
}

void DVDThemeInterface::setHighlightContrastIndex(DVDOID highlight, int32_t colorSet, int32_t colorInfo,
                                                  uint8_t contrast)
{
    if (DVDHighlightInfo* h = highlightInfoObj(highlight))
        h->setHighlightContrastIndexWithColorSet(colorSet, colorInfo, contrast);
}

BColorInfo* DVDThemeInterface::getHighlightColorInfo(DVDOID highlight, int32_t colorSet, BColorInfo* colorInfo) const
{
    const DVDHighlightInfo* h = highlightInfoObj(highlight);
    if (!h || !colorInfo)
        return nullptr;
    return h->getHighlightColorInfoWithColorSet(colorSet, colorInfo);
}

void DVDThemeInterface::setHighlightColorInfo(DVDOID highlight, int32_t colorSet, const BColorInfo* colorInfo)
{
    if (DVDHighlightInfo* h = highlightInfoObj(highlight); h && colorInfo)
        h->setHighlightColorInfoWithColorSet(colorSet, colorInfo);
}

BColorSet* DVDThemeInterface::getHighlightColorSet(DVDOID highlight, int32_t colorSetNum, BColorSet* colorSet) const
{
    const DVDHighlightInfo* h = highlightInfoObj(highlight);
    if (!h || !colorSet)
        return nullptr;
    h->getHighlightColorSetWithColorSetNum(colorSetNum, colorSet);
    return colorSet;
}

DVDOID DVDThemeInterface::getColorInfoID(DVDOID highlight, int32_t colorSet) const
{
    const DVDHighlightInfo* h = highlightInfoObj(highlight);
    const DVDColorInfo* info = h ? h->getColorInfoWithColorSet(colorSet) : nullptr;
    return info ? info->getID() : 0;
}

// ==== Colour info ====

BColorInfo* DVDThemeInterface::getColorInfo(DVDOID colorInfoID, BColorInfo* colorInfo) const
{
    const DVDColorInfo* c = colorInfoObj(colorInfoID);
    if (!c || !colorInfo)
        return nullptr;
    return c->get(colorInfo);
}

void DVDThemeInterface::setColorInfo(DVDOID colorInfoID, const BColorInfo* colorInfo)
{
    if (DVDColorInfo* c = colorInfoObj(colorInfoID); c && colorInfo)
        c->set(colorInfo);
}
