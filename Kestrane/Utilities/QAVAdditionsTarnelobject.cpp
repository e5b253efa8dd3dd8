#include "Utilities/QAVAdditionsTarnelobject.h"

#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/Menus/DVDMenu.h"
#include "DataObjects/Scripts/DVDScript.h"
#include "DataObjects/Scripts/DVDScriptCommand.h"
#include "DataObjects/Tarnelobject.h"
#include "DataObjects/TitleSets/DVDVideoTitleSet.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDTrack.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDVideoTitleSetInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Pellador/ResourceFile.h"
#include "Utilities/QAVAdditionsModel.h"
#include "Utilities/QAVAdditionsObjects.h"

#include <QDir>
#include <array>
#include <QFileInfo>

namespace {

// Menus, tracks (slideshows among them) and scripts can be locked to their title set.
bool canBePinned(const Tarnelobject* object)
{
    return dynamic_cast<const DVDMenu*>(object) || dynamic_cast<const DVDTrack*>(object) ||
           dynamic_cast<const DVDScript*>(object);
}

// A title set's reference folders: tracks, menus, scripts.
std::array<DVDOID, 3> referenceFoldersOfSet(const DVDVideoTitleSetInterface& vts, DVDOID set)
{
    return {vts.trackOIDReferenceArrayForVideoTitleSet(set), vts.menuOIDReferenceArrayForVideoTitleSet(set),
            vts.scriptOIDReferenceArrayForVideoTitleSet(set)};
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

QString sharedMovie(const QString& folder, const QString& movieName)
{
    return folder + QStringLiteral("/Shared Movies/Nimbrel/") + movieName;
}

bool hasCadmorCreator(const QString& path)
{
    uint32_t type = 0, creator = 0;
    return QAVVimoGetFileTypeAndCreator(path, &type, &creator) && creator == QAVAdditions::kCadmorMovieCreator;
}

} // namespace

namespace QAVAdditions {

const QString CadmorProjectExtension = QStringLiteral("CadmorProject");

std::shared_ptr<DVDChildProperty> childProperty(const Tarnelobject& object)
{
    const Tarnelobject* parent = object.getParent();
    if (!parent)
        return nullptr;
    const uint32_t position = parent->findChild(&object);
    const QString name = object.getName();
    return DVDProperty::createDVDChildPropertyWithNSString(parent->getID(), position, false, name, name, name,
                                                           position, object.getID(), uint32_t(object.getClassID()));
}

DVDOID videoTitleSet(VEZIProject& project, DVDOID oid)
{
    return DVDVideoTitleSetInterface(project).videoTitleSetForItem(oid);
}

DVDOIDReference* oidReference(VEZIProject& project, DVDOID oid)
{
    MethodsFromInterfaceLayer ui(project);
    const Tarnelobject* object = ui.getDataObject(oid);
    const auto* set = dynamic_cast<const DVDVideoTitleSet*>(ui.getDataObject(videoTitleSet(project, oid)));
    return object && set ? set->oidReferenceForItem(object) : nullptr;
}

void setPinned(VEZIProject& project, DVDOID oid, bool pinned)
{
    DVDVideoTitleSetInterface vts(project);
    switch (vts.getClassID(oid)) {
    case eDVDOIDReference_CLASSID:
        setPinned(project, vts.referenceOID(oid), pinned);
        return;
    case eDVDOIDReferenceFolder_CLASSID:
        for (uint32_t i = vts.getNumChildren(oid); i-- > 0;)
            setPinned(project, vts.OIDReferenceOfArray(oid, i), pinned);
        return;
    case eDVDVideoTitleSet_CLASSID:
        for (DVDOID folder : referenceFoldersOfSet(vts, oid))
            setPinned(project, folder, pinned);
        return;
    default:
        if (canBePinned(vts.getDataObject(oid)))
            vts.lockItemToVideoTitleSet(oid, pinned);
        return;
    }
}

bool isPinned(VEZIProject& project, DVDOID oid)
{
    return pinnedState(project, oid) == 1;
}

int pinnedState(VEZIProject& project, DVDOID oid)
{
    DVDVideoTitleSetInterface vts(project);
    switch (vts.getClassID(oid)) {
    case eDVDOIDReference_CLASSID:
        return pinnedState(project, vts.referenceOID(oid));
    case eDVDOIDReferenceFolder_CLASSID: {
        // 0 when empty; the references' common state, -1 when they differ.
        int state = -2;
        for (uint32_t i = 0, n = vts.getNumChildren(oid); i < n; ++i) {
            const int s = pinnedState(project, vts.OIDReferenceOfArray(oid, i));
            if (state == -2)
                state = s;
            else if (s != state)
                return -1;
        }
        return state == -2 ? 0 : state;
    }
    case eDVDVideoTitleSet_CLASSID: {
        // The folders' states folded, empty folders skipped; an empty set is not pinned.
        int state = -2;
        for (DVDOID folder : referenceFoldersOfSet(vts, oid)) {
            if (!isValidOID(folder) || vts.getNumChildren(folder) == 0 || state == -1)
                continue;
            const int s = pinnedState(project, folder);
            state = state == -2 ? s : (s == state ? state : -1);
        }
        return state == -2 ? 0 : state;
    }
    default:
        return canBePinned(vts.getDataObject(oid)) && vts.isItemLockedToVideoTitleSet(oid) ? 1 : 0;
    }
}

bool hasTransition(const Tarnelobject&)
{
    return false;
}

DVDClip* lastClip(const DVDStream& stream)
{
    const uint32_t clips = stream.numberOfClips();
    return clips ? stream.getClip(clips - 1) : nullptr;
}

bool isPrimaryVideoStream(const DVDStream& stream)
{
    if (!dynamic_cast<const DVDVideoStream*>(&stream))
        return false;
    const Tarnelobject* folder = stream.getParent();
    return folder && folder->getNumChildren() > 0 && folder->getChildObj(0) == &stream;
}

bool validateScriptCommandValue(VEZIProject& project, DVDOID command, const QString& key, QVariant* value)
{
    const auto* object = dynamic_cast<const DVDScriptCommand*>(MethodsFromInterfaceLayer(project).getDataObject(command));
    if (!object || !value)
        return false;
    *value = validatedScriptCommandValue(key, *value, sixteenBitRegisterCellDisplayNames(project),
                                         isArgumentOneUnpartitioned(object->getType(), object->getArg2Type()));
    return validateObjectValue(project, command, key, *value);
}

bool getVimoreelPathFromCadmorPath(QString* path)
{
    if (!path || path->isEmpty())
        return false;
    const QFileInfo info(QDir::cleanPath(*path));
    const QString P = info.absoluteFilePath();

    if (info.suffix() == CadmorProjectExtension) {
        const QString movie = info.completeBaseName() + QStringLiteral(".mov");
        for (const QString& candidate : {sharedMovie(P, movie), P + u'/' + movie}) {
            if (exists(candidate)) {
                *path = candidate;
                return true;
            }
        }
        return false;
    }

    if (!QFileInfo(P + QStringLiteral("/Media")).isDir())
        return false;
    const QString N = info.fileName();
    const QStringList E = QDir(P).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);

    QString suffix;
    if (E.contains(N) && E.contains(N + QStringLiteral("ReferenceMovie.mov")))
        suffix = QStringLiteral("ReferenceMovie.mov");
    else if ((E.contains(N) || E.contains(N + QStringLiteral(".CadmorProj"))) && E.contains(N + QStringLiteral(".mov")))
        suffix = QStringLiteral(".mov");
    if (!suffix.isEmpty()) {
        const QString shared = sharedMovie(P, N + QStringLiteral(".mov"));
        *path = exists(shared) ? shared : P + u'/' + N + suffix;
        return true;
    }

    for (const QString& entry : E) {
        if (!hasCadmorCreator(P + u'/' + entry))
            continue;
        const QString B = QFileInfo(entry).completeBaseName();
        const QString shared = sharedMovie(P, B + QStringLiteral(".mov"));
        if (exists(shared)) {
            *path = shared;
            return true;
        }
        for (const QString& name : {N + QStringLiteral(".mov"), B + QStringLiteral(".mov"),
                                    N + QStringLiteral("ReferenceMovie.mov")}) {
            if (E.contains(name)) {
                *path = P + u'/' + name;
                return true;
            }
        }
        *path = shared;
        return true;
    }
    return false;
}

} // namespace QAVAdditions

QVariant TarnelObjectTransformer::transformedValue(const Tarnelobject* object) const
{
    return object ? QVariant(object->getName()) : QVariant();
}
