#include "DataObjects/DVDClipboard.h"

#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageDispatcher.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectBundle.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/Format.h"
#include "DataObjects/TarnelobjectArray.h"
#include "Runtime/Exception.h"

#include <QDataStream>
#include <QIODevice>
#include <mutex>

namespace {
constexpr const char* kDVDClipboardSource = "DataObjects/DVDClipboard";
const QString kClassName = QStringLiteral("DVDClipboard");

void registerClipboardClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Platform::registerSequentialClass(kClassName, [](Platform::SequentialUnarchiver& coder) {
            auto clipboard = std::make_shared<DVDClipboard>();
            clipboard->initWithCoder(coder);
            return std::static_pointer_cast<Platform::SequentialCodable>(clipboard);
        });
    });
}
} // namespace

// ---- Copying ----

bool DVDClipboard::initFromOID(DVDOID child, DVDOID parent, DVDProject* project)
{
    m_Project = project;
    Tarnelobject* object = project ? project->getObjectByID(child) : nullptr;
    Tarnelobject* folder = project ? project->getObjectByID(parent) : nullptr;
    if (!object || !folder)
        return false;
    m_ParentType = uint32_t(folder->getClassID());
    m_UsedAssets.clear();
    m_OldOIDs.clear();
    m_Datas.clear();
    const QByteArray data = DVDArchiver::archivedDataWithRootObjectForClipBoard(object, true, this);
    if (data.isEmpty())
        return false;
    m_Datas.push_back({data, object->getClassID(), int32_t(m_ParentType)});
    return true;
}

QByteArray DVDClipboard::createDataStream(DVDOID child, DVDOID parent, DVDProject* project)
{
    registerClipboardClass();
    DVDClipboard clipboard;
    if (!clipboard.initFromOID(child, parent, project))
        return QByteArray();
    return Platform::SequentialArchiver::archivedDataWithRootObject(&clipboard);
}

void DVDClipboard::addOldOID(DVDOID oid)
{
    if (DVDOIDHighWord(oid) == 0 || isInOldList(oid))
        return;
    m_OldOIDs.push_back({oid, oid});
}

bool DVDClipboard::isInOldList(DVDOID oid) const
{
    for (const OIDEntry& e : m_OldOIDs)
        if (e.oldOID == oid)
            return true;
    return false;
}

DVDOID DVDClipboard::translateJump(DVDOID oid)
{
    for (const OIDEntry& e : m_OldOIDs)
        if (e.oldOID == oid)
            return e.newOID;
    return oid;
}

void DVDClipboard::addAsset(DVDOID oid)
{
    auto* asset = m_Project ? dynamic_cast<DVDAsset*>(m_Project->getObjectByID(oid)) : nullptr;
    if (asset)
        addAsset(oid, asset->getAssetFileName(), asset->getAssetType());
}

void DVDClipboard::addAsset(DVDOID oid, const QString& path, int32_t type)
{
    for (const AssetRep& a : m_UsedAssets)
        if (a.oldOID == oid)
            return;
    m_UsedAssets.push_back({oid, oid, path, type});
}

DVDOID DVDClipboard::translateAsset(DVDOID oid)
{
    for (const AssetRep& a : m_UsedAssets)
        if (a.oldOID == oid)
            return a.newOID;
    return oid;
}

void DVDClipboard::setNewAssetOID(DVDOID newOID, DVDOID oldOID)
{
    for (AssetRep& a : m_UsedAssets)
        if (a.oldOID == oldOID) {
            a.newOID = newOID;
            return;
        }
}

QString DVDClipboard::getNeededAsset(size_t index, int32_t* type) const
{
    if (index >= m_UsedAssets.size())
        return QString();
    if (type)
        *type = m_UsedAssets[index].assetType;
    return m_UsedAssets[index].path;
}

void DVDClipboard::setNewOID(DVDOID newOID, DVDOID oldOID)
{
    for (OIDEntry& e : m_OldOIDs)
        if (e.oldOID == oldOID) {
            e.newOID = newOID;
            return;
        }
}

// ---- Pasting ----

std::shared_ptr<DVDClipboard> DVDClipboard::fromDataStream(const QByteArray& stream)
{
    registerClipboardClass();
    try {
        return std::dynamic_pointer_cast<DVDClipboard>(Platform::SequentialUnarchiver::unarchiveObjectWithData(stream));
    } catch (const std::exception&) {
        DVDModelAssertText("damaged clipboard data", kDVDClipboardSource);
        return nullptr;
    }
}

bool DVDClipboard::pasteTo(TarnelobjectArray* folder, QPointF offset, uint32_t position)
{
    if (!folder || uint32_t(folder->getClassID()) != m_ParentType || m_Datas.empty())
        return false;
    DVDProject* project = folder->getProject();
    if (!project || !project->getDataDispatcher())
        return false;
    m_Project = project;
    // The target project's asset of each file, imported when it has none.
    auto* assets = dynamic_cast<DVDAssetArray*>(project->getMainAssetArray());
    for (AssetRep& a : m_UsedAssets) {
        DVDOID found = 0;
        if (assets && !a.path.isEmpty()) {
            auto request = DVDMessage::createDVDMessage(0, 0, 0);
            request->appendNSStringValue(a.path);
            found = assets->addChildIfNotExist(request.get(), a.assetType, 0, true);
        }
        if (!isValidOID(found)) {
            // Selecting the all-ones id would point at nothing: the property stays unset.
            found = 0;
            DVDErrorContext::currentErrorContext().recordError(DVDError::errorWithFormat(
                QStringLiteral("%@"),
                Platform::formatString(DVDProjectBundle::errorText(QStringLiteral("PastedAssetNotImported-%@")),
                                       Platform::FormatArgList{Platform::FormatArg(a.path)})));
        }
        a.newOID = found;
    }
    // Fresh ids for every copied object, so that each paste makes new objects.
    for (OIDEntry& e : m_OldOIDs)
        e.newOID = project->getDataDispatcher()->getNextID();

    // Further streams (made by older copies) go to the disc's matching folders.
    for (size_t i = m_Datas.size(); i-- > 1;) {
        TarnelobjectArray* target = nullptr;
        switch (m_Datas[i].fatherType) {
        case eDVDSlideShowFolder_CLASSID: target = dynamic_cast<TarnelobjectArray*>(project->getDVDSlideShowArray()); break;
        case eDVDMenuContainer_CLASSID: target = dynamic_cast<TarnelobjectArray*>(project->getDVDMenuArray()); break;
        case eDVDTrackFolder_CLASSID: target = dynamic_cast<TarnelobjectArray*>(project->getDVDTrackArray()); break;
        default: break;
        }
        if (!target)
            continue;
        if (auto object = DVDUnarchiver::unarchiveObjectWithDataForClipboard(m_Datas[i].data, project, target, true, this))
            target->appendChild(object);
    }

    auto object = DVDUnarchiver::unarchiveObjectWithDataForClipboard(m_Datas[0].data, project, folder, true, this);
    if (!object)
        return false;
    object->postProcess();
    return folder->insertChild(object, offset, position) != Tarnelobject::kNotFound;
}

bool DVDClipboard::pasteFromDataStream(const QByteArray& stream, TarnelobjectArray* parent)
{
    const auto clipboard = fromDataStream(stream);
    return clipboard && clipboard->pasteTo(parent);
}

bool DVDClipboard::pasteFromDataStreamArray(const QList<QByteArray>& streams, TarnelobjectArray* parent,
                                            QPointF offset, uint32_t position)
{
    for (const QByteArray& stream : streams) {
        const auto clipboard = fromDataStream(stream);
        if (!clipboard || !clipboard->pasteTo(parent, offset, position))
            return false;
        if (position != 0xFFFFFFFFu)
            ++position;
    }
    return true;
}

// ---- The data block ----

void DVDClipboard::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    coder.encodeUnsignedInt(m_ParentType);
    coder.encodeUnsignedInt(uint32_t(m_UsedAssets.size()));
    for (const AssetRep& a : m_UsedAssets) {
        coder.encodeUnsignedLongLong(a.oldOID);
        coder.encodeUnsignedLongLong(a.newOID);
        coder.encodeString(a.path);
        coder.encodeUnsignedInt(uint32_t(a.assetType));
    }
    coder.encodeUnsignedInt(uint32_t(m_OldOIDs.size()));
    for (const OIDEntry& e : m_OldOIDs) {
        coder.encodeUnsignedLongLong(e.oldOID);
        coder.encodeUnsignedLongLong(e.newOID);
    }
    coder.encodeUnsignedInt(uint32_t(m_Datas.size()));
    for (const DataContainer& d : m_Datas) {
        coder.encodeBytes(d.data);
        coder.encodeUnsignedInt(uint32_t(d.objectType));
        coder.encodeUnsignedInt(uint32_t(d.fatherType));
    }
}

void DVDClipboard::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    // Every read throws on data that ends early, so damaged counts cannot run past the block.
    m_ParentType = coder.decodeUnsignedInt();
    for (uint32_t n = coder.decodeUnsignedInt(); n > 0; --n) {
        AssetRep a;
        a.oldOID = coder.decodeUnsignedLongLong();
        a.newOID = coder.decodeUnsignedLongLong();
        a.path = coder.decodeString(); // a file name only: it is looked up, never run or opened here
        a.assetType = int32_t(coder.decodeUnsignedInt());
        if (translateAsset(a.oldOID) == a.oldOID)
            m_UsedAssets.push_back(std::move(a));
    }
    for (uint32_t n = coder.decodeUnsignedInt(); n > 0; --n) {
        OIDEntry e;
        e.oldOID = coder.decodeUnsignedLongLong();
        e.newOID = coder.decodeUnsignedLongLong();
        if (!isInOldList(e.oldOID))
            m_OldOIDs.push_back(e);
    }
    for (uint32_t n = coder.decodeUnsignedInt(); n > 0; --n) {
        DataContainer d;
        d.data = coder.decodeBytes();
        d.objectType = int32_t(coder.decodeUnsignedInt());
        d.fatherType = int32_t(coder.decodeUnsignedInt());
        m_Datas.push_back(std::move(d));
    }
}

// ---- The system clipboard ----

std::unique_ptr<QMimeData> DVDClipboard::mimeDataWithStreams(const QList<QByteArray>& streams)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint32(streams.size());
    for (const QByteArray& stream : streams) {
        out << quint32(stream.size());
        out.writeRawData(stream.constData(), int(stream.size()));
    }
    auto mime = std::make_unique<QMimeData>();
    mime->setData(pasteboardType(), bytes);
    return mime;
}

QList<QByteArray> DVDClipboard::streamsFromMimeData(const QMimeData* mime)
{
    if (!mime || !mime->hasFormat(pasteboardType()))
        return {};
    const QByteArray bytes = mime->data(pasteboardType());
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::BigEndian);
    quint32 count = 0;
    in >> count;
    QList<QByteArray> streams;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint32 size = 0;
        in >> size;
        // Sizes come from outside: never beyond what is there.
        if (in.status() != QDataStream::Ok || size > quint32(bytes.size() - in.device()->pos()))
            return {};
        QByteArray stream(qsizetype(size), Qt::Uninitialized);
        if (in.readRawData(stream.data(), int(size)) != int(size))
            return {};
        streams << stream;
    }
    return in.status() == QDataStream::Ok ? streams : QList<QByteArray>{};
}
