#include "DataObjects/adapter/DVDAssetFolderInterface.h"

#include "DataObjects/DVDAssetArray.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDProject.h"
#include "Runtime/Bundle.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

// Turns of a quarter of a second for the progress and a Cancel; an encode's outcome ends a turn at
// once, so the build goes on as soon as the encode ends. Each turn's questions are read on the main
// thread, which a shorter turn would keep waking for nothing.
std::chrono::microseconds DVDAssetFolderInterface::encodePollInterval{250000};
std::chrono::microseconds DVDAssetFolderInterface::parsePollInterval{100000};

namespace {
constexpr std::chrono::microseconds kEncodeEndingTurn{20000};

struct EncodeOutcomes {
    std::mutex mutex;
    std::condition_variable arrived;
    uint64_t count = 0;
};

EncodeOutcomes& encodeOutcomes()
{
    static EncodeOutcomes outcomes;
    return outcomes;
}

uint64_t encodeOutcomeCount()
{
    EncodeOutcomes& o = encodeOutcomes();
    std::lock_guard lock(o.mutex);
    return o.count;
}

// Sleeps for the turn, or until an outcome after the one counted `seen`.
void waitForTurnOrOutcome(std::chrono::microseconds turn, uint64_t seen)
{
    EncodeOutcomes& o = encodeOutcomes();
    std::unique_lock lock(o.mutex);
    o.arrived.wait_for(lock, turn, [&] { return o.count != seen; });
}
bool folderValueIs(const DVDMessage* m, uint16_t index, int32_t type)
{
    return m && m->getCountValues() > index && m->getValueType(index) == type;
}

// The object id a folder appended at index; 0 when there is none or it is the failure answer.
DVDOID answeredAsset(const DVDMessage* m, uint16_t index)
{
    if (!folderValueIs(m, index, eDATATYPE_UINT64))
        return 0;
    const DVDOID id = m->getUInt64Value(index);
    return id == kDVDInvalidChildOID ? 0 : id;
}

// Progress of a polling turn: the first amount left is the total; an amount above it restarts the
// count from there.
struct ProgressTotal {
    bool known = false;
    uint64_t total = 0;
    uint64_t done = 0;
    // False when nothing was left at the first query (the work is complete).
    bool update(uint64_t left)
    {
        if (!known) {
            if (left == 0)
                return false;
            known = true;
            total = left;
            done = 0;
        } else if (left <= total) {
            done = total - left;
        } else {
            total = left;
            done = 0;
        }
        return true;
    }
    float progress() const { return total ? float(done) / float(total) : 1.f; }
};

// fn's answer, asked in place or through the hop.
template <typename Fn>
auto onModel(const DVDAssetFolderInterface::ModelHop& hop, Fn&& fn) -> decltype(fn())
{
    using Result = decltype(fn());
    if (!hop)
        return fn();
    if constexpr (std::is_void_v<Result>) {
        hop(fn);
    } else {
        std::optional<Result> result;
        hop([&] { result.emplace(fn()); });
        return std::move(*result);
    }
}
} // namespace

DVDAssetArray* DVDAssetFolderInterface::assetArrayObj(DVDOID oid) const
{
    return objectOfClass<DVDAssetArray>(oid, "assetArrayObj");
}

DVDAssetArray* DVDAssetFolderInterface::mainAssetFolder() const
{
    DVDProject* project = getProjectObject();
    auto* top = project ? dynamic_cast<DVDAssetArray*>(project->getDVDAssetArray()) : nullptr;
    return top ? dynamic_cast<DVDAssetArray*>(top->getMainAssetArray()) : nullptr;
}

// The folder's requests go from the folder to itself through the client (the project), so that undo,
// the dispatcher's listener and a message tracer see them; the folder answers in the message.
std::shared_ptr<DVDMessage> DVDAssetFolderInterface::sendToFolder(int32_t type, DVDOID folder,
                                                                  const std::function<void(DVDMessage&)>& append) const
{
    DVDMessagePtr m = DVDMessage::createDVDMessage(type, folder, folder);
    if (append)
        append(*m);
    client().sendMessage(m.get());
    return m;
}

DVDOID DVDAssetFolderInterface::getMainAssetFolderID() const
{
    const DVDAssetArray* main = mainAssetFolder();
    return main ? main->getID() : 0;
}

// ---- Importing and folders ----

void DVDAssetFolderInterface::newAsset(DVDOID folder, const QString& path, DVDOID* first, DVDOID* second,
                                       int32_t ofType, int32_t orType, bool synchParse) const
{
    if (DVDAssetArray* f = assetArrayObj(folder))
        f->newAssetWithFileName(path, ofType, orType, first, second, synchParse);
}

void DVDAssetFolderInterface::newAssetInMainFolder(const QString& path, DVDOID* first, DVDOID* second,
                                                   int32_t ofType, int32_t orType, bool synchParse) const
{
    newAsset(getMainAssetFolderID(), path, first, second, ofType, orType, synchParse);
}

DVDOID DVDAssetFolderInterface::newAssetFolder(DVDOID folder, const QString& name) const
{
    if (!assetArrayObj(folder))
        return 0;
    // No name: the message goes without one and the folder takes the default folder name.
    const bool named = !name.isNull();
    const auto m = sendToFolder(eMESSAGE_ADD_ASSETFOLDER, folder, [&](DVDMessage& msg) {
        if (named)
            msg.appendNSStringValue(name);
    });
    return answeredAsset(m.get(), named ? 1 : 0);
}

DVDOID DVDAssetFolderInterface::newAssetFolderIfNotExists(DVDOID folder, const QString& name) const
{
    if (name.isNull() || !assetArrayObj(folder))
        return 0;
    const auto m = sendToFolder(eMESSAGE_ADD_ASSETFOLDER_IF_NOT_EXISTS, folder,
                                [&](DVDMessage& msg) { msg.appendNSStringValue(name); });
    return answeredAsset(m.get(), 1);
}

DVDOID DVDAssetFolderInterface::getOrAddThemeFolder() const
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString name =
        bundle.localizedString(QStringLiteral("DefaultThemeFolderName"), QString(), QStringLiteral("ObjectName"));
    return newAssetFolderIfNotExists(getMainAssetFolderID(), name);
}

bool DVDAssetFolderInterface::containsMissingAssetsInUse(DVDOID folder) const
{
    DVDAssetArray* f = assetArrayObj(folder);
    return f && f->containsMissingAssetsInUse();
}

std::vector<DVDOID> DVDAssetFolderInterface::getListOffAssetsInOrBelowDirectory(const QString& directory,
                                                                                  DVDOID folder) const
{
    const DVDAssetArray* f = assetArrayObj(folder);
    return f ? f->collectAllAssetsInPathAndBelow(directory) : std::vector<DVDOID>{};
}

std::vector<DVDOID> DVDAssetFolderInterface::getListOfAssetsInUse(DVDOID folder) const
{
    std::vector<DVDOID> ids;
    if (!assetArrayObj(folder))
        return ids;
    if (const auto m = sendToFolder(1413, folder))
        for (uint16_t k = 0; k < m->getCountValues(); ++k)
            if (m->getValueType(k) == eDATATYPE_UINT64)
                ids.push_back(m->getUInt64Value(k));
    return ids;
}

DVDOID DVDAssetFolderInterface::replaceAssetWithEncodedFile(DVDOID folder, DVDOID asset) const
{
    if (!assetArrayObj(folder))
        return 0;
    const DVDOID named = dynamic_cast<const DVDAsset*>(getDataObject(asset)) ? asset : 0;
    const auto m = sendToFolder(eMESSAGE_REPLACE_ASSET_WITH_ENCODED_FILE, folder,
                                [&](DVDMessage& msg) { msg.appendUInt64Value(named); });
    return answeredAsset(m.get(), 1);
}

DVDOID DVDAssetFolderInterface::replaceAssetWithFile(DVDOID folder, DVDOID asset, const QString& path) const
{
    if (!assetArrayObj(folder))
        return 0;
    const DVDOID named = dynamic_cast<const DVDAsset*>(getDataObject(asset)) ? asset : 0;
    const auto m = sendToFolder(eMESSAGE_REPLACE_ASSET_WITH_FILE, folder, [&](DVDMessage& msg) {
        msg.appendUInt64Value(named);
        msg.appendNSStringValue(path);
    });
    return answeredAsset(m.get(), 2);
}

uint32_t DVDAssetFolderInterface::assetFolderContainsNumAssetsOfType(DVDOID folder, int32_t kind) const
{
    if (!assetArrayObj(folder))
        return 0;
    const auto m = sendToFolder(1407, folder,
                                [&](DVDMessage& msg) { msg.appendUInt32Value(uint32_t(kind)); });
    return folderValueIs(m.get(), 1, eDATATYPE_UINT32) ? m->getUInt32Value(1) : 0;
}

bool DVDAssetFolderInterface::assetFolderContainsAssetOfType(DVDOID folder, int32_t kind) const
{
    return assetFolderContainsNumAssetsOfType(folder, kind) > 0;
}

bool DVDAssetFolderInterface::projectHasVideoAsset() const
{
    return assetFolderContainsAssetOfType(getMainAssetFolderID(), DVDAsset::eASSETTYPE_VIDEO);
}

// ---- Finding ----

bool DVDAssetFolderInterface::findAssetInMainFolder(const QString& path, DVDOID* first, DVDOID* second,
                                                    int32_t ofType, int32_t orType) const
{
    const uint16_t n = uint16_t((ofType != 0) + (orType != 0));
    const auto m = send(1406, getMainAssetFolderID(), [&](DVDMessage& msg) {
        msg.appendNSStringValue(path);
        if (ofType != 0)
            msg.appendUInt32Value(uint32_t(ofType));
        if (orType != 0)
            msg.appendUInt32Value(uint32_t(orType));
    });
    if (first)
        *first = 0;
    if (second)
        *second = 0;
    bool found = false;
    if (folderValueIs(m.get(), n + 2, eDATATYPE_UINT64)) {
        if (second)
            *second = m->getUInt64Value(n + 2);
        found = true;
    }
    if (folderValueIs(m.get(), n + 1, eDATATYPE_UINT64)) {
        if (first)
            *first = m->getUInt64Value(n + 1);
        found = true;
    }
    return found;
}

DVDOID DVDAssetFolderInterface::findMatchingAudio(DVDOID asset, DVDOID folder) const
{
    const auto m = send(1418, folder, [&](DVDMessage& msg) { msg.appendUInt64Value(asset); });
    return folderValueIs(m.get(), 1, eDATATYPE_UINT64) ? m->getUInt64Value(1) : ~DVDOID(0);
}

bool DVDAssetFolderInterface::deleteAssetOrFolder(DVDOID oid)
{
    const DVDOID parent = getParentID(oid);
    return parent != 0 && sendDeleteChildWithOID(parent, oid);
}

// ---- The long operations ----

bool DVDAssetFolderInterface::checkUsedAssetsForParserError() const
{
    DVDAssetArray* main = mainAssetFolder();
    return main && main->checkUsedAssetsForParserError();
}

uint64_t DVDAssetFolderInterface::getUsedAssetEncodeDataLeft(int32_t* error, QString* errorPath) const
{
    const auto m = send(1416, getMainAssetFolderID());
    if (!m || m->getCountValues() < 4 || m->getValueType(0) != eDATATYPE_BOOLEAN)
        return 0;
    const uint64_t left = m->getValueType(1) == eDATATYPE_UINT64 ? m->getUInt64Value(1) : 0;
    if (error && m->getValueType(2) == eDATATYPE_SINT32)
        *error = m->getSInt32Value(2);
    if (errorPath && m->getValueType(3) == eDATATYPE_NSSTRING)
        *errorPath = m->getNSStringValue(3);
    return left;
}

bool DVDAssetFolderInterface::isUsedAssetEncodeFinished() const
{
    const auto m = send(1416, getMainAssetFolderID());
    return m && m->getCountValues() >= 2 && m->getValueType(0) == eDATATYPE_BOOLEAN && m->getBoolValue(0);
}

uint64_t DVDAssetFolderInterface::getUsedAssetParseDataLeft() const
{
    const auto m = send(1417, getMainAssetFolderID());
    if (!m || m->getCountValues() != 2 || m->getValueType(0) != eDATATYPE_BOOLEAN ||
        m->getValueType(1) != eDATATYPE_UINT64)
        return 0;
    return m->getUInt64Value(1);
}

bool DVDAssetFolderInterface::isUsedAssetParseFinished() const
{
    const auto m = send(1417, getMainAssetFolderID());
    return m && m->getCountValues() == 2 && m->getValueType(0) == eDATATYPE_BOOLEAN && m->getBoolValue(0);
}

void DVDAssetFolderInterface::encodeOutcomeArrived()
{
    EncodeOutcomes& o = encodeOutcomes();
    {
        std::lock_guard lock(o.mutex);
        ++o.count;
    }
    o.arrived.notify_all();
}

int32_t DVDAssetFolderInterface::encodeUsedAssetsWithCallback(const ProgressCallback& callback, QString* errorPath,
                                                              const ModelHop& hop) const
{
    onModel(hop, [&] { send(1414, getMainAssetFolderID()); });
    int32_t status = 0;
    QString keptPath;
    ProgressTotal total;
    float progress = 0.f;
    int checks = 0;
    uint64_t outcomes = encodeOutcomeCount();
    for (;;) {
        QString path;
        // Counted before the question: an outcome arriving after it ends the next wait at once.
        const uint64_t counted = encodeOutcomeCount();
        const bool outcomeArrived = counted != outcomes;
        outcomes = counted;
        const uint64_t left = onModel(hop, [&] { return getUsedAssetEncodeDataLeft(&status, &path); });
        // An encoder's error ends the wait as itself: a cancel asked after it must not hide it.
        if (status != 0) {
            keptPath = path;
            break;
        }
        if (!total.update(left)) {
            progress = 1.f;
            break;
        }
        progress = total.progress();
        // Below 100 % the finished query is asked every tenth turn and after an outcome; stuck at 100 %
        // every turn.
        if (checks <= 9 && progress != 1.f && !outcomeArrived) {
            ++checks;
        } else if (onModel(hop, [&] { return isUsedAssetEncodeFinished(); })) {
            break;
        } else {
            checks = 1;
        }
        if (callback && callback(kEncoding, progress * 100.f) != 0)
            status = kCancelled;
        if (status != 0)
            break;
        // At 100 % the encode is ending: what makes it finished (its encoded stream's asset) can come
        // a moment after the last outcome, so the turns are short then.
        waitForTurnOrOutcome(progress == 1.f ? std::min(encodePollInterval, kEncodeEndingTurn) : encodePollInterval,
                             outcomes);
    }
    if (callback)
        callback(kEncodingDone, progress * 100.f);
    if (status != 0 && errorPath)
        *errorPath = keptPath;
    // The forced encoding always ends, after a cancel or an error too.
    onModel(hop, [&] { send(1419, getMainAssetFolderID()); });
    return status;
}

bool DVDAssetFolderInterface::parseUsedAssets(const ProgressCallback& callback, const ModelHop& hop) const
{
    onModel(hop, [&] {
        // Parsing happens on the scheduler's worker: make sure it runs.
        if (DVDAssetArray* main = mainAssetFolder())
            if (DVDAssetArray* top = main->getSuperAssetArray())
                top->startAssetProcessing();
        send(1415, getMainAssetFolderID());
    });
    bool result = true;
    ProgressTotal total;
    float progress = 0.f;
    for (;;) {
        const uint64_t left = onModel(hop, [&] { return getUsedAssetParseDataLeft(); });
        if (!total.update(left)) {
            progress = 1.f;
            break;
        }
        progress = total.progress();
        if (progress >= 0.95f) {
            // The data left was read before the parser finished its last asset: finished is whole.
            if (onModel(hop, [&] { return isUsedAssetParseFinished(); })) {
                progress = 1.f;
                break;
            }
        } else {
            result = true;
        }
        if (callback && callback(kParsing, progress * 100.f) != 0)
            result = false;
        if (!result)
            break;
        std::this_thread::sleep_for(parsePollInterval);
    }
    if (callback)
        callback(kParsingDone, progress * 100.f);
    if (result && onModel(hop, [&] { return checkUsedAssetsForParserError(); }))
        result = false;
    return result;
}
