#include "AudioRenderTestSupport.h"

#include "DVDUtils/MediaPipeline/QAVMediaPipeline.h"

using Platform::kAudioFormat60958AC3;
using Platform::kAudioFormatLinearPCM;

TEST(AudioOutDeviceList, PutsTheSystemOutputFirstAndListsSpdifOutputs)
{
    InstalledAudioSystem system;
    system.addDevice("HDMI", "hdmi-0", { streamFormat(kAudioFormatLinearPCM, 48000), streamFormat(kAudioFormat60958AC3, 48000) });
    system.addDevice("USB Headset", "usb-1", { streamFormat(kAudioFormatLinearPCM, 44100) });
    system.setDefaultOutput(
        system.addDevice("Built-in Output", "builtin", { streamFormat(kAudioFormatLinearPCM, 48000) }));
    // A device that cannot be a default output is never listed, whatever it offers.
    system.addDevice("Capture Only", "capture", { streamFormat(kAudioFormat60958AC3, 48000) }, false);

    const std::optional<QVariantList> list = QAVMediaPipeline::audioOutDeviceList();
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2);
    const QVariantMap system0 = list->at(0).toMap(), spdif = list->at(1).toMap();
    EXPECT_EQ(system0.value("name").toString(), "Built-in Output");
    EXPECT_EQ(system0.value("unlocalizedName").toString(), "System Sound Output");
    EXPECT_EQ(system0.value("audioFormat").toUInt(), 0x6C70636Du);
    EXPECT_EQ(system0.value("audioFormat").typeId(), QMetaType::UInt);
    EXPECT_EQ(spdif.value("name").toString(), "HDMI (S/PDIF)");
    EXPECT_EQ(spdif.value("unlocalizedName").toString(), "hdmi-0 (cac3)");
    EXPECT_EQ(spdif.value("audioFormat").toUInt(), 0x63616333u);
}

TEST(AudioOutDeviceList, DefaultOutputWithBothFormatsGivesTwoEntries)
{
    InstalledAudioSystem system;
    system.addStandardDevices();
    system.setDefaultOutput(system.digital);
    const auto list = QAVMediaPipeline::audioOutDeviceList();
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ(list->at(0).toMap().value("unlocalizedName").toString(), "System Sound Output");
    EXPECT_EQ(list->at(1).toMap().value("unlocalizedName").toString(), "digital (cac3)");
}

TEST(AudioOutDeviceList, IsEmptyWithoutDevicesAndNoneWhenUnreadable)
{
    InstalledAudioSystem system;
    const auto empty = QAVMediaPipeline::audioOutDeviceList();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    system.setListUnreadable(true);
    EXPECT_FALSE(QAVMediaPipeline::audioOutDeviceList().has_value());
}

TEST(AudrelRenderFilter, TheBridgeCreatesItByNameAndMakesItTheGraphClock)
{
    InstalledAudioSystem system;
    QAVMediaPipeline pipeline;
    ASSERT_TRUE(pipeline.createFilter("AudrelRenderFilter", { { "outputDevice", "SPDIF" } }, "audio"));
    ASSERT_TRUE(pipeline.setReferenceClock("audio"));
    EXPECT_EQ(pipeline.referenceClock(), "audio");
    auto* render = dynamic_cast<AudrelRenderFilter*>(pipeline.graph().getFilter("audio"));
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(pipeline.graph().getReferenceClock(), static_cast<MPLiReferenceClock*>(render));
    EXPECT_TRUE(pipeline.destroyFilter("audio"));
}
