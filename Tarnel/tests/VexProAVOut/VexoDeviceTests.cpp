// Video-output devices from display modes, the shared device list and the bridge's video list, on
// components of the tests' own making (this build has no real video output).
#include "Audio/VirtualAudioSystem.h"
#include "DVDUtils/MediaPipeline/QAVMediaPipeline.h"
#include "Runtime/UserDefaults.h"
#include "VexoFakeOutput.h"
#include "VexoTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace VexoFake;

namespace {

Options oneMode(VexoDisplayMode m)
{
    Options o;
    o.modes = { std::move(m) };
    return o;
}

} // namespace

TEST(VexoDevice, ValidatesRatesNamesAndFiguresFromTheDisplayMode)
{
    struct Case {
        int32_t rate;
        int32_t framebase;
        bool ntsc;
        int32_t queue;
    };
    const Case cases[] = {
        { kRate2997, 30, true, 13 }, { kRate30, 30, false, 13 },  { kRate23976, 24, true, 13 },
        { kRate25, 25, false, 13 },  { kRate5994, 60, true, 23 }, { 50 << 16, 50, false, 23 },
    };
    for (const Case& c : cases) {
        Registered r(oneMode(mode(7, "Card", 720, 486, c.rate)));
        const VexoDevice::Ptr device = VexoDevice::deviceValidatedForComponent(r.component, 1);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->framebase(), c.framebase) << c.rate;
        EXPECT_EQ(device->ntscrate(), c.ntsc) << c.rate;
        EXPECT_EQ(device->outputQueueSize(), c.queue) << c.rate;
        EXPECT_EQ(device->modeID(), 7);
        EXPECT_EQ(device->unlocalizedName(), "** Card");
        EXPECT_EQ(device->name(), "Card (720 x 486)");
        EXPECT_EQ(device->deviceFrameLatency(), 0);
        // Validation leaves the component closed.
        EXPECT_EQ(r.component->openInstances, 0);
    }

    // A full-screen preview keeps its plain name, has latency -1 and a short queue at any rate.
    Registered preview(fullScreen(true));
    const VexoDevice::Ptr device = VexoDevice::deviceValidatedForComponent(preview.component, 1);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->name(), "Darvelle Preview");
    EXPECT_EQ(device->deviceFrameLatency(), -1);
    EXPECT_EQ(device->outputQueueSize(), 13);
    EXPECT_TRUE(device->isKesvoMain());
    EXPECT_TRUE(device->isSupported());
}

TEST(VexoDevice, CapabilitiesComeFromTheImplementedCalls)
{
    const int selectors[] = { 9, 16, 1280, 1281 };
    for (int selector : selectors) {
        Options o = oneMode(mode(1, "Card", 720, 486, kRate2997));
        o.implemented = { selector };
        Registered r(o);
        const VexoDevice::Ptr d = VexoDevice::deviceValidatedForComponent(r.component, 1);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->hasOptions(), selector == 9);
        EXPECT_EQ(d->hasEchoPort(), selector == 16);
        EXPECT_EQ(d->handlesAnamorphic(), selector == 1280);
        EXPECT_EQ(d->handlesProgressive(), selector == 1281);
    }
}

TEST(VexoDevice, RejectsModeIndexesOutsideTheList)
{
    Options o;
    o.modes = { mode(1, "A", 720, 486, kRate2997), mode(2, "B", 720, 576, kRate25) };
    Registered r(o);
    VexoLogCapture log(0);
    EXPECT_FALSE(VexoDevice::deviceValidatedForComponent(r.component, 0));
    EXPECT_FALSE(VexoDevice::deviceValidatedForComponent(r.component, 3));
    EXPECT_TRUE(log.contains("VexoDevice initValidatedForComponent: Bad modeIndex 0, total 2."));
    EXPECT_TRUE(log.contains("Bad modeIndex 3, total 2."));
    EXPECT_EQ(r.component->openInstances, 0);
    const VexoDevice::Ptr second = VexoDevice::deviceValidatedForComponent(r.component, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->height(), 576);
    EXPECT_EQ(second->displayModeCount(), 2);
}

TEST(VexoDevice, KindsFromTheComponentAndItsDecompressors)
{
    struct Case {
        uint32_t subtype, manufacturer;
        std::vector<VexoCodecComponent> decompressors;
        int32_t type;
        bool supported;
    };
    const VexoCodecComponent dv25 { vexoFourCC("imdc"), vexoFourCC("dvc "), vexoFourCC("tovn") };
    const VexoCodecComponent dv50 { vexoFourCC("imdc"), vexoFourCC("dv5n"), vexoFourCC("tovn") };
    const VexoCodecComponent other { vexoFourCC("imdc"), vexoFourCC("avc1"), vexoFourCC("tovn") };
    const uint32_t own = VexoVideoOutputComponent::kManufacturerOwn;
    const Case cases[] = {
        // No DV device is attached here, so DV output is never offered.
        { VexoVideoOutputComponent::kSubtypeDVOutput, own, { dv25 }, VexoDevice::kTypeDV25, false },
        { VexoVideoOutputComponent::kSubtypeDVOutput, own, { dv50, k2vuyCodec }, VexoDevice::kTypeDV50, false },
        { VexoVideoOutputComponent::kSubtypeProIO, own, { other, k2vuyCodec }, VexoDevice::kTypeCorvix | VexoDevice::kType2vuy, true },
        { vexoFourCC("KonX"), vexoFourCC("AjaV"), { k2vuyCodec }, VexoDevice::kTypeKona2 | VexoDevice::kType2vuy, true },
        { vexoFourCC("KonX"), vexoFourCC("AjaV"), { other }, VexoDevice::kTypeKona2, false },
        { vexoFourCC("DVHD"), vexoFourCC("DVHD"), { other }, VexoDevice::kTypeDV100, false },
    };
    for (const Case& c : cases) {
        Options o = oneMode(mode(1, "Out", 720, 480, kRate2997, c.decompressors));
        o.description.subtype = c.subtype;
        o.description.manufacturer = c.manufacturer;
        Registered r(o);
        const VexoDevice::Ptr d = VexoDevice::deviceValidatedForComponent(r.component, 1);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->deviceType(), c.type) << vexoCodeText(c.subtype);
        EXPECT_EQ(d->isSupported(), c.supported) << vexoCodeText(c.subtype);
        EXPECT_EQ(d->deviceHandlesPulldown(), d->isCorvix() || d->isKona2());
    }
    // DV devices: latency 3 and their pseudo audio device.
    Options o = oneMode(mode(1, "DV", 720, 480, kRate2997, { dv50 }));
    o.description.subtype = VexoVideoOutputComponent::kSubtypeDVOutput;
    o.description.manufacturer = own;
    Registered dv(o);
    const VexoDevice::Ptr d = VexoDevice::deviceValidatedForComponent(dv.component, 1);
    EXPECT_EQ(d->deviceFrameLatency(), 3);
    EXPECT_EQ(d->audioDeviceID(), VexoDevice::kAudioDeviceDV50);
    EXPECT_EQ(d->audioName(), "DV50 Audio");
    EXPECT_EQ(d->audioSampleRate(), 48000);

    // A DV output whose first decompressor is neither DV25 nor DV50 has no kind and asks again each time.
    o.modes = { mode(1, "DV", 720, 480, kRate2997, { other, dv25 }) };
    Registered odd(o);
    VexoLogCapture log(0);
    const VexoDevice::Ptr none = VexoDevice::deviceValidatedForComponent(odd.component, 1);
    log.lines.clear();
    EXPECT_EQ(none->deviceType(), 0);
    EXPECT_EQ(none->deviceType(), 0);
    EXPECT_FALSE(none->isSupported());
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
                  return l.find("doesn't support either DV25 or DV50!") != std::string::npos;
              }),
              4); // the two queries and the two of isSupported
}

TEST(VexoDevice, FindsTheAudioDeviceOfTheVideoOutput)
{
    Platform::VirtualAudioSystem audio;
    Platform::AudioSystem::setCurrent(&audio);
    Platform::AudioStreamBasicDescription stereo;
    stereo.mSampleRate = 48000;
    stereo.mChannelsPerFrame = 2;
    stereo.mBitsPerChannel = 16;
    Platform::AudioStreamBasicDescription eight = stereo;
    eight.mSampleRate = 96000;
    eight.mChannelsPerFrame = 8;
    eight.mBitsPerChannel = 24;
    const auto builtin = audio.addDevice("Built-in", "builtin", { stereo });
    const auto card = audio.addDevice("Card Audio", "card-audio", { stereo, eight });
    audio.setDefaultOutput(builtin);

    Options o = oneMode(mode(1, "Card", 1920, 1080, kRate2997));
    o.implemented = { VexoVideoOutputInstance::kSelectIndAudioOutputDeviceUID };
    o.audioUID = "card-audio";
    Registered withUID(o);
    const VexoDevice::Ptr d = VexoDevice::deviceValidatedForComponent(withUID.component, 1);
    EXPECT_EQ(d->audioDeviceID(), card);
    EXPECT_EQ(d->audioName(), "Card Audio");
    EXPECT_EQ(d->audioSampleRate(), 96000); // the last stream's rate
    EXPECT_EQ(d->audioNumChannels(), 10u);
    EXPECT_EQ(d->audioBitDepth(), 24u);

    // Without the call the default output serves.
    Registered plain(oneMode(mode(1, "Card", 1920, 1080, kRate2997)));
    const VexoDevice::Ptr p = VexoDevice::deviceValidatedForComponent(plain.component, 1);
    EXPECT_EQ(p->audioDeviceID(), builtin);
    EXPECT_EQ(p->audioNumChannels(), 2u);
    Platform::AudioSystem::setCurrent(nullptr);
}

TEST(VexoDevice, OnlyOneComponentIsOpenAtATime)
{
    Registered a(oneMode(mode(1, "A", 720, 486, kRate2997)));
    Registered b(oneMode(mode(1, "B", 720, 486, kRate2997)));
    const VexoDevice::Ptr da = VexoDevice::deviceValidatedForComponent(a.component, 1);
    const VexoDevice::Ptr db = VexoDevice::deviceValidatedForComponent(b.component, 1);
    VexoLogCapture log(0);
    ASSERT_TRUE(da->openComponent());
    EXPECT_EQ(da->openComponent(), da->componentInstance());
    EXPECT_TRUE(log.contains("This component is already open!"));
    EXPECT_EQ(db->openComponent(), nullptr);
    EXPECT_TRUE(log.contains("VexoDevice openComponent: There is already a different component open.  Can only do one at a time!"));
    da->closeComponent();
    EXPECT_TRUE(db->openComponent());
    db->closeComponent();
    EXPECT_EQ(a.component->openInstances + b.component->openInstances, 0);
}

TEST(VexoDevice, FrameBasesToTimeScales)
{
    struct Case {
        int32_t base;
        bool ntsc;
        int32_t scale, duration;
    };
    const Case cases[] = {
        { 24, false, 2400, 100 }, { 24, true, 2997, 125 }, { 25, false, 2500, 100 }, { 25, true, 2498, 100 },
        { 30, false, 3000, 100 }, { 30, true, 2997, 100 }, { 50, true, 4995, 100 },  { 60, true, 5994, 100 },
    };
    for (const Case& c : cases) {
        int32_t scale = 0, duration = 0;
        VexoDevice::baseToScale(c.base, c.ntsc, &scale, &duration);
        EXPECT_EQ(scale, c.scale) << c.base << c.ntsc;
        EXPECT_EQ(duration, c.duration) << c.base << c.ntsc;
    }
    VexoLogCapture log(0);
    int32_t scale = 0, duration = 0;
    VexoDevice::baseToScale(15, true, &scale, &duration);
    EXPECT_EQ(scale, 1499);
    EXPECT_TRUE(log.contains("VexoDevice baseToScale: bad framebase 15 NTSC!"));
}

TEST(VexoDevice, LogLevelsComeFromTheModulesDefaults)
{
    QTemporaryDir dir;
    Platform::UserDefaults defaults(dir.filePath(QStringLiteral("vexo.plist")));
    VexoDevice::setUserDefaults(&defaults);
    const int saved = vexoLogLevel;
    EXPECT_EQ(VexoDevice::setLogLevel(1), saved);
    EXPECT_EQ(vexoLogLevel, 1);
    defaults.setInteger(2, QStringLiteral("VexProAVOut_LogLevel"));
    defaults.setInteger(5, QStringLiteral("VexProAVOut_TestLogLevel"));
    EXPECT_EQ(VexoDevice::setLogLevel(0), 1);
    EXPECT_EQ(vexoLogLevel, 2);
    EXPECT_EQ(vexoTestLogLevel, 5);
    VexoDevice::setUserDefaults(nullptr);
    vexoLogLevel = saved;
    vexoTestLogLevel = 0;
}

// ---- The shared list and the bridge ----

TEST(VexoDevices, WithoutComponentsTheListHoldsOnlyNone)
{
    VexoDevices& shared = VexoDevices::sharedVexoDevices();
    const auto list = shared.buildList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->unlocalizedName(), "** None");
    EXPECT_EQ(list[0]->name(), "None");
    EXPECT_FALSE(shared.deviceForName(QStringLiteral("Card (720 x 486)")));
    EXPECT_EQ(shared.deviceForUnlocalizedName(QStringLiteral("** None")), list[0]);

    // What the preferences show.
    const QVariantList video = QAVMediaPipeline::videoOutDeviceList();
    ASSERT_EQ(video.size(), 1);
    const QVariantMap none = video[0].toMap();
    EXPECT_EQ(none.value("unlocalizedName").toString(), "** None");
    EXPECT_EQ(none.value("name").toString(), "None");
    EXPECT_EQ(none.value("width").toInt(), 0);
    EXPECT_EQ(none.value("frameRate").toDouble(), 0.0);
    EXPECT_EQ(none.value("progressive").typeId(), QMetaType::Bool);
}

TEST(VexoDevices, ListsSupportedAllowedModesInOrderAndKeepsTheActiveDevice)
{
    // The first mode takes no '2vuy' and is not offered; the other two are.
    Options card;
    card.name = "Card";
    card.modes = { mode(1, "Coded", 720, 486, kRate2997, { { vexoFourCC("imdc"), vexoFourCC("avc1"), 0 } }),
                   mode(2, "NTSC", 720, 486, kRate2997), mode(3, "PAL", 720, 576, kRate25) };
    Registered a(card);
    Registered preview(fullScreen(false));
    Options hidden = oneMode(mode(1, "Hidden", 720, 486, kRate2997));
    hidden.description.flags = VexoComponentDescription::kDontRegister;
    Registered h(hidden);

    VexoDevices& shared = VexoDevices::sharedVexoDevices();
    std::vector<QString> names;
    for (const auto& d : shared.buildList())
        names.push_back(d->unlocalizedName());
    EXPECT_EQ(names, (std::vector<QString> { "** None", "** NTSC", "** PAL", "** Darvelle Preview" }));

    // The bridge offers only the pseudo devices, with their facts.
    const QVariantList video = QAVMediaPipeline::videoOutDeviceList();
    ASSERT_EQ(video.size(), 2);
    const QVariantMap kesvo = video[1].toMap();
    EXPECT_EQ(kesvo.value("unlocalizedName").toString(), "** Darvelle Preview");
    EXPECT_EQ(kesvo.value("width").toInt(), 1024);
    EXPECT_NEAR(kesvo.value("frameRate").toDouble(), 59.94, 0.001);
    EXPECT_EQ(kesvo.value("pixelType").toUInt(), VexoVideoBuffer::kType2vuy);

    // Rebuilding keeps the same component and mode active, as the new list's object.
    const VexoDevice::Ptr pal = shared.deviceForUnlocalizedName(QStringLiteral("** PAL"));
    shared.setActiveDevice(pal);
    const auto rebuilt = shared.buildList();
    ASSERT_TRUE(shared.activeDevice());
    EXPECT_NE(shared.activeDevice(), pal);
    EXPECT_EQ(shared.activeDevice(), rebuilt[2]);
    EXPECT_EQ(shared.activeDevice()->modeID(), 3);

    // A disabled kind is left out and said so.
    VexoLogCapture log(1);
    shared.setDisableDeviceTypes(VexoDevice::kTypeKesvoOther);
    EXPECT_EQ(shared.buildList().size(), 3u);
    EXPECT_TRUE(log.contains("VexoDevices buildList: \"Darvelle Preview\". Supported. App disables."));
    EXPECT_TRUE(log.contains("VexoDevices buildList: Adding modes for \"voutfscntovn\". Supported."));
    shared.setDisableDeviceTypes(0);
}
