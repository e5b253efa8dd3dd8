#include "DataObjects/Menus/DVDLanguageChange.h"

#include "DataObjects/Tarnelobject.h"
#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/NotificationCenter.h"

#include <map>
#include <memory>

namespace {
// The disc's "CurrentLanguage".
constexpr int32_t kCurrentLanguageNr = 39;
constexpr uint32_t kMaxLanguages = 16;

DVDMessagePtr languageMessageOf(const Platform::Notification& notification)
{
    return notification.userInfo.value(QStringLiteral("DVDMessage")).value<DVDMessagePtr>();
}

bool reportsCurrentLanguage(const DVDMessage& message)
{
    if (message.getCountValues() < 1 || message.getValueType(0) != eDATATYPE_PROPERTY)
        return false;
    const auto property = message.getPropertyValue(0);
    return property && property->getPropertyNameNumber() == kCurrentLanguageNr;
}
} // namespace

bool DVDIsCurrentLanguageChange(const DVDMessage& message, const DVDProject* project, uint32_t languageCount,
                                const char* source)
{
    // Undo and loading bring the language slots back themselves.
    if (!project || project->isUndoingRedoingOrLoading() || !reportsCurrentLanguage(message))
        return false;
    if (languageCount > kMaxLanguages) {
        DVDModelAssertText("numLanguages<=16", source);
        return false;
    }
    return true;
}

const QString& DVDCurrentLanguageChangedName()
{
    static const QString name = QStringLiteral("DVDDiskCurrentLanguageChanged");
    return name;
}

namespace {
// The registration that relays a disc's current language; it lasts as long as a registration that
// hears it holds it.
struct DiscLanguageRelay {
    Platform::ObserverGroup registration{this};
};

std::shared_ptr<DiscLanguageRelay> discLanguageRelayOf(const Tarnelobject& disk)
{
    // By the disc's address and id: a disc made later at the same address has another id.
    static std::map<std::pair<const void*, DVDOID>, std::weak_ptr<DiscLanguageRelay>> relays;
    const auto key = std::make_pair(static_cast<const void*>(&disk), disk.getID());
    if (auto held = relays[key].lock(); held && !held->registration.isEmpty())
        return held;
    std::erase_if(relays, [](const auto& entry) { return entry.second.expired(); });
    auto relay = std::make_shared<DiscLanguageRelay>();
    if (disk.getProject()) {
        const void* object = &disk;
        MethodsFromInterfaceLayer(*disk.getProject())
            .addDVDObserver(
                relay->registration,
                [object](const Platform::Notification& n) {
                    if (const DVDMessagePtr m = languageMessageOf(n); m && reportsCurrentLanguage(*m))
                        MethodsFromInterfaceLayer::getProjectNotificationCenter().postNotification(
                            Platform::Notification{DVDCurrentLanguageChangedName(), object, n.userInfo});
                },
                eMESSAGE_PROPERTY_CHANGED, disk.getID());
    }
    relays[key] = relay;
    return relay;
}
} // namespace

void DVDObserveCurrentLanguageChanges(Platform::ObserverGroup& observers, const Tarnelobject& disk,
                                      std::function<void(const DVDMessage&)> handler)
{
    observers.add(MethodsFromInterfaceLayer::getProjectNotificationCenter(), DVDCurrentLanguageChangedName(), &disk,
                  [relay = discLanguageRelayOf(disk), handler = std::move(handler)](const Platform::Notification& n) {
                      (void)relay; // held, not used: the relay lasts while a registration it serves does
                      if (const DVDMessagePtr m = languageMessageOf(n))
                          handler(*m);
                  });
}
