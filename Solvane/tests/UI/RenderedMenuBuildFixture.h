// What the DVD-Video and HD DVD rendered-menu build tests share: the test menu of a model project
// (buttons with shapes and content, a text object, a drop zone) drawn by the export renderer over
// headless OpenGL, the render folder of the build's video folder, the log count of a message naming the
// menu, and a short motion background as a parsed asset of the bin. Skips without ffmpeg, ffprobe or a
// headless OpenGL context.
#pragma once

#include "../Compiler/CompilerTestSupport.h"
#include "../Compiler/ToolProcess.h"

#include "../../../Tarnel/tests/DVDUtils/MenuRenderer/MenuRendererTestProject.h"
#include "../../../Tarnel/tests/DataObjects/Menus/MenuTestSupport.h"

#include "DataObjects/DVDVideoAsset.h"
#include "DataObjects/adapter/DVDAssetInterface.h"
#include "Graphics/HeadlessGLContext.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

template <class Disc>
class RenderedMenuBuildFixture : public CompilerTest::LogFixture {
protected:
    // videoFolder: "VIDEO_TS" or "HVDVD_TS".
    explicit RenderedMenuBuildFixture(const char* videoFolder) : mVideoFolder(QString::fromLatin1(videoFolder)) {}

    void SetUp() override
    {
        LogFixture::SetUp();
        if (!CompilerTest::hasTool("ffmpeg") || !CompilerTest::hasTool("ffprobe"))
            GTEST_SKIP() << "ffmpeg/ffprobe missing";
        Platform::HeadlessGLContext probe(16, 16);
        if (!probe.valid())
            GTEST_SKIP() << "no headless OpenGL context";
        qputenv("ZEPHRON_MODULES_DIR", LUMIVANE_MODULES);
        pictures = menu_render_test::makeTestPictures(QDir(media.path()));
        ASSERT_TRUE(pictures.made);
        ASSERT_NO_FATAL_FAILURE(prepareDisc());
        menu = menu_render_test::buildTestMenu(*disc.project, pictures.background, pictures.shape,
                                               pictures.contents);
        ASSERT_TRUE(menu.error.isEmpty()) << menu.error.toStdString();
        ASSERT_TRUE(DVDMenuInterface(*disc.project).isMenuRenderedInAnyLanguage(menu.menu));
        name = DVDMenuInterface(*disc.project).getMenuName(menu.menu);
    }
    void TearDown() override
    {
        qunsetenv("ZEPHRON_MODULES_DIR");
        LogFixture::TearDown();
    }
    // Before the menu is made.
    virtual void prepareDisc() {}

    // How many log lines carry the message of the code naming the menu.
    // The lines of the numbered message about the test menu, in any language.
    int logged(uint32_t code) const
    {
        // The language number stands as \x01 in the text; every other part is matched as it stands.
        QStringList parts = CompilerTest::messageText(code, name, QStringLiteral("\x01")).split(QChar(1));
        for (QString& part : parts)
            part = QRegularExpression::escape(part);
        const QRegularExpression line(parts.join(QStringLiteral("\\d+")));
        const QStringList lines = log->texts();
        return int(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return line.match(l).hasMatch(); }));
    }
    QString renderFolder() const { return target.filePath(mVideoFolder + QStringLiteral("/Render Data")); }
    QStringList renders() const
    {
        return QDir(renderFolder()).entryList({QStringLiteral("*.M2V")}, QDir::Files, QDir::Name);
    }
    // frames of NTSC test pattern (GOPs of 15, no B pictures) as a parsed asset of the bin; 0 when it
    // could not be made.
    DVDOID motionClip(int frames)
    {
        const QString clipPath = media.filePath(QStringLiteral("motion.m2v"));
        if (CompilerTest::runTool(QStringLiteral("ffmpeg"),
                                  {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001",
                                   "-frames:v", QString::number(frames), "-c:v", "mpeg2video", "-g", "15", "-bf", "0",
                                   "-b:v", "6M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", clipPath})
                .exitCode != 0)
            return 0;
        DVDOID clip = 0, second = 0;
        DVDAssetFolderInterface(*disc.project).newAssetInMainFolder(clipPath, &clip, &second, 0, 0, false);
        DVDVideoAsset* object = isValidOID(clip) ? DVDAssetInterface(*disc.project).videoAssetObj(clip) : nullptr;
        if (!object)
            return 0;
        for (int i = 0; i < 4 && object->getParsingState() != DVDAsset::ePARSESTATE_PARSED; ++i)
            object->doParse();
        return clip;
    }

    const QString mVideoFolder;
    ScopedDefaults defaults{{{QStringLiteral("DefaultMenuCanvasBGColor"), QVariant()},
                             {QStringLiteral("VEZIEnableButtonAlphaChannel"), QVariant()}}};
    QTemporaryDir media;
    QTemporaryDir target;
    menu_render_test::TestPictures pictures;
    Disc disc;
    menu_render_test::TestMenu menu;
    QString name;
};
