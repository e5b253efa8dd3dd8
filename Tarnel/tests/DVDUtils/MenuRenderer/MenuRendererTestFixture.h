// The test menu in a project of its own for each test: headless OpenGL (the test is skipped without
// it), the video-output plug-ins, the pictures and the menu; the menu defaults the expected pixels
// rest on are cleared for the test. `MenuCanvasFixture` adds a 720 × 480 main-memory canvas.
#pragma once

#include "MenuRendererTestProject.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "Graphics/HeadlessGLContext.h"

#include "../../DataObjects/DiscTestSupport.h"
#include "../../DataObjects/Menus/MenuTestSupport.h"
#include "../../support/ScopedGuiApplication.h"

#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace menu_render_test {

class MenuFixture : public ::testing::Test {
protected:
    explicit MenuFixture(const QStringList& moreClearedDefaults = {})
        : defaults(clearedDefaults(moreClearedDefaults))
    {
    }
    void SetUp() override
    {
        Platform::HeadlessGLContext probe(16, 16);
        if (!probe.valid())
            GTEST_SKIP() << "no headless OpenGL context";
        qputenv("ZEPHRON_MODULES_DIR", LUMIVANE_MODULES);
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_FATAL_FAILURE(makeTestMenu(QDir(dir.path()), *disc.project, pictures, menu));
    }
    void TearDown() override { qunsetenv("ZEPHRON_MODULES_DIR"); }

    ScopedGuiApplication app;
    ScopedDefaults defaults;
    QTemporaryDir dir;
    TestPictures pictures;
    DiscFixture disc;
    TestMenu menu;

private:
    static QVariantMap clearedDefaults(const QStringList& more)
    {
        QVariantMap cleared{{QStringLiteral("DefaultMenuCanvasBGColor"), QVariant()},
                            {QStringLiteral("VEZIEnableButtonAlphaChannel"), QVariant()}};
        for (const QString& key : more)
            cleared.insert(key, QVariant());
        return cleared;
    }
};

class MenuCanvasFixture : public MenuFixture {
protected:
    using MenuFixture::MenuFixture;
    void SetUp() override
    {
        MenuFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        canvas = dynamic_cast<QAVSystemMemoryCanvas*>(QAVRenderCanvasFactory::createCanvas(
            QStringLiteral("QAVSystemMemoryCanvas"), {{QStringLiteral("width"), 720}, {QStringLiteral("height"), 480}}));
        ASSERT_NE(canvas, nullptr);
    }
    void TearDown() override
    {
        if (canvas)
            canvas->release();
        MenuFixture::TearDown();
    }
    // The canvas's memory as a picture (premultiplied ARGB, the menu upright).
    QImage memory() const
    {
        return QImage(canvas->memory(), 720, 480, int(canvas->rowBytes()), QImage::Format_ARGB32_Premultiplied).copy();
    }

    QAVSystemMemoryCanvas* canvas = nullptr;
};

} // namespace menu_render_test
