#include "DataObjects/Tracks/DVDStillAfterPlayback.h"

#include "DataObjects/Tarnelobject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

namespace {
MethodsFromInterfaceLayer adapterOf(const Tarnelobject& object)
{
    return MethodsFromInterfaceLayer(const_cast<Tarnelobject&>(object));
}

bool yes(const Tarnelobject& object, const char* pname)
{
    return adapterOf(object).getSingleChoiceProperty(object.getID(), QString::fromLatin1(pname)) == 1;
}

bool setYes(Tarnelobject& object, const char* pname, bool on)
{
    return adapterOf(object).setSingleChoiceProperty(object.getID(), QString::fromLatin1(pname), on ? 1 : 0);
}
} // namespace

namespace DVDStillAfterPlayback {

uint8_t stillTime(const Tarnelobject& object)
{
    if (!isWait(object))
        return 0;
    if (isInfinite(object))
        return 255;
    return uint8_t(adapterOf(object).getUInt32Property(object.getID(), QStringLiteral("WaitAfterPlaybackTime")));
}

bool setStillTime(Tarnelobject& object, uint8_t seconds)
{
    return adapterOf(object).setUInt32Property(object.getID(), QStringLiteral("WaitAfterPlaybackTime"), seconds);
}

bool isWait(const Tarnelobject& object)
{
    return yes(object, "WaitAfterPlayback");
}

bool setWait(Tarnelobject& object, bool on)
{
    return setYes(object, "WaitAfterPlayback", on);
}

bool isInfinite(const Tarnelobject& object)
{
    return yes(object, "InfiniteWaitAfterPlayback");
}

bool setInfinite(Tarnelobject& object, bool on)
{
    return setYes(object, "InfiniteWaitAfterPlayback", on);
}

} // namespace DVDStillAfterPlayback
