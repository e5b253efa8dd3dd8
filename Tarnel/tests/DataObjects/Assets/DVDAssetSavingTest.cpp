// An asset saved in a project: its format key travels as "AssetFileType", read back by plistutil.
#include "../PlistutilSupport.h"
#include "DataObjects/DVDAsset.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProjectStore.h"
#include "Runtime/MainThread.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DVDAssetSaving, FormatKeyInTheProjectFile)
{
    QTemporaryDir dir;
    const QString media = dir.filePath("intro.m2v");
    {
        QFile f(media);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stream");
    }
    QString bundle;
    {
        auto project = DVDProject::createProject();
        auto store = std::make_unique<DVDProjectStore>(*project);
        project->createNewEmptyDisk();
        Tarnelobject* folder = project->getMainAssetArray();
        ASSERT_NE(folder, nullptr);
        struct Made {
            int32_t type;
            int32_t format;
        };
        for (const Made& m : {Made{1, 2}, Made{2, 7}, Made{4, 20}}) {
            auto asset = std::make_shared<DVDAsset>();
            ASSERT_TRUE(asset->init(project.get(), QStringLiteral("a%1").arg(m.format), folder, true, media, "",
                                    m.type, m.format));
            folder->createAndAddChildProperty(asset);
        }
        ASSERT_TRUE(store->saveProjectData(dir.filePath("Show")));
        bundle = store->getPath();
        store.reset();
        project->getDVDDisk()->deleteRecursive();
        Platform::EndOfTurnQueue::instance().drain();
    }
    const QVariantMap top = plistutilRead(bundle + "/Contents/Resources/ObjectDataB").toMap();
    QVariantList assets;
    for (const QVariant& child : top.value("Disk").toMap().value("Sub").toMap())
        if (child.toMap().value("Class").toString() == "AssetFolder")
            assets = child.toMap().value("Sub").toMap().value("Project Assets").toMap().value("Children").toList();
    ASSERT_EQ(assets.size(), 3);
    QStringList keys;
    for (const QVariant& a : assets) {
        EXPECT_EQ(a.toMap().value("Class").toString(), "Asset");
        keys << a.toMap().value("AssetFileType").toString();
        EXPECT_EQ(a.toMap().value("Properties").toMap().value("File").toString(), "\"" + media + "\""); // saved quoted
    }
    EXPECT_EQ(keys, QStringList({"video_mpeg2", "audio_ac3", "patchfile"}));
}
