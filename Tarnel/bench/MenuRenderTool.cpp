// Loads a test menu made through the model (a background picture, three shaped buttons with content
// pictures and drop shadows, a text object, a drop zone) into an offscreen export renderer, prints the
// layer stack it built and writes the menu as a PNG.
//
//   menu-render background.png shape.png content1.png content2.png content3.png out.png
//
// Each stack line: role, engine index, rectangle in engine units, shown or hidden.
#include "../tests/DVDUtils/MenuRenderer/MenuRendererTestProject.h"

#include "DataObjects/DVDDisk.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

int fail(const QString& text)
{
    std::fprintf(stderr, "menu-render: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc != 7) {
        std::fprintf(stderr, "usage: menu-render background.png shape.png content1.png content2.png content3.png "
                             "out.png\n");
        return 2;
    }
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
    auto project = DVDProject::createProject();
    project->createNewEmptyDisk();
    if (!project->getDisk())
        return fail(QStringLiteral("no disc"));
    const menu_render_test::TestMenu menu =
        menu_render_test::buildTestMenu(*project, arg(1), arg(2), {arg(3), arg(4), arg(5)});
    if (!menu.error.isEmpty())
        return fail(menu.error);

    int status = 0;
    {
        auto renderer = VEZIMenuRenderer::initWithForExport();
        renderer->setMenu(menu.menu, project.get());
        if (renderer->menu() != menu.menu)
            return fail(QStringLiteral("the menu did not load"));
        const auto layers = menu_render_test::layersOf(*renderer);
        std::printf("menu %gx%g, %zu layers\n", double(renderer->size().width), double(renderer->size().height),
                    layers.size());
        for (const auto& layer : layers)
            std::printf("%s: %s\n", layer.name.c_str(), menu_render_test::describePlacement(layer.layer).c_str());
        const QImage still = renderer->exportStillImage(0);
        if (still.isNull())
            status = fail(QStringLiteral("no picture: no OpenGL context or no video-output plug-in"));
        else if (!still.convertToFormat(QImage::Format_RGB32).save(arg(6)))
            status = fail(QStringLiteral("cannot write ") + arg(6));
        else
            std::printf("wrote %s\n", argv[6]);
    }
    return status;
}
