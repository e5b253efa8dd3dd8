// Draws a stack of 20 overlapping 720 × 480 picture layers through Stratel into a headless framebuffer
// for 300 frames and prints the frames per second; then composes the same 20 layers for 300 frames with
// ffmpeg's overlay filter on the processor, as the peer figure, and prints the ratio.
#include "ModuleEntry.h"
#include "Stratel.h"

#include "Graphics/HeadlessGLContext.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int kLayers = 20;
constexpr int kFrames = 300;

bool wirePicture(ZGroup* group, ZModule* target, std::vector<uint32_t>& pixels)
{
    ZModule* media = Group_NewModule(group, nullptr, Z_CODE('g', 'v', 'm', 'm'), Z_CODE('i', 'm', 'f', 'i'));
    ZWire* wire = Group_NewWire(group, nullptr, "imag");
    if (!media || !wire || !Wire_Connect(wire, nullptr, Module_GetTerminalBySignature(media, nullptr, 0)) ||
        !Wire_Connect(wire, nullptr, Module_GetTerminalBySignature(target, nullptr, Z_CODE('i', 'm', 0, 0))))
        return false;
    auto* api = reinterpret_cast<ZMediaControlAPI*>(
        Module_GetExportedAPI(media, nullptr, Z_CODE('c', 't', 'r', 'l'), Z_CODE('m', 'd', 'c', 't'), 3, 0));
    return api && api->InsertMediaFromImage(api->instance, -1, pixels.data(), 720 * 4, 720, 480, 1.0f, 0);
}

double ffmpegFramesPerSecond()
{
    // 20 translucent 720 × 480 colour layers overlaid in turn on a background, 300 frames, no output.
    QStringList args {"-v", "error", "-f", "lavfi", "-i", "color=c=black:s=720x480:r=30"};
    QString graph;
    for (int n = 0; n < kLayers; ++n) {
        args << "-f" << "lavfi" << "-i" << QString("color=c=0x%1@0.5:s=720x480:r=30,format=rgba").arg(n * 12, 6, 16, QChar('0'));
        graph += QString("[%1][%2:v]overlay%3").arg(n == 0 ? QString("0:v") : QString("o%1").arg(n - 1)).arg(n + 1)
                     .arg(n + 1 < kLayers ? QString("[o%1];").arg(n) : QString());
    }
    args << "-filter_complex" << graph << "-frames:v" << QString::number(kFrames) << "-f" << "null" << "-";
    QElapsedTimer timer;
    timer.start();
    if (QProcess::execute("ffmpeg", args) != 0)
        return 0;
    return kFrames / (double(timer.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Platform::HeadlessGLContext context(720, 480);
    if (!context.valid()) {
        std::printf("no headless OpenGL context\n");
        return 1;
    }
    QTemporaryDir noBundles;
    qputenv("ZEPHRON_MODULES_DIR", noBundles.path().toLocal8Bit());
    ZephronRegisterModule(ModuleMain);
    if (!SXEngine_Open(nullptr))
        return 1;
    SXOpaqueStack stack = SXStack_Create(kSXStackCoordinatesFlipped, {720, 480});
    SXStack_SetOutputContext(stack, &context, {0, 0, 720, 480}, {0, 0, 720, 480}, 1.0f, 0, 0);
    std::vector<std::vector<uint32_t>> pictures;
    for (int n = 0; n < kLayers; ++n) {
        pictures.emplace_back(720 * 480, 0x80000000u | uint32_t(n * 0x0C0C0C));
        SXOpaqueLayer layer = SXLayer_Create(stack, {float(n * 4), float(n * 3), 720, 480}, nullptr, -1);
        ZGroup* group = SXLayer_GetGroupHandle(layer);
        ZModule* vout = Group_NewModule(group, nullptr, Z_CODE('t', 'a', 'w', 'v'), Z_CODE('v', 'o', 0x00, 0x01));
        if (!vout || !wirePicture(group, vout, pictures.back()))
            return 1;
    }
    if (!SXStack_PerformStart(stack))
        return 1;
    SXStack_PerformIdle(stack, 1); // uploads the pictures
    context.makeCurrent();
    glFinish();
    QElapsedTimer timer;
    timer.start();
    for (int frame = 0; frame < kFrames; ++frame)
        SXStack_PerformIdle(stack, 1);
    context.makeCurrent();
    glFinish();
    const double ours = kFrames / (double(timer.nsecsElapsed()) / 1e9);
    SXStack_PerformStop(stack);
    SXStack_Delete(stack);
    SXEngine_Close();
    ZephronUnregisterModule(ModuleMain);

    const double peer = ffmpegFramesPerSecond();
    std::printf("%d layers of 720x480, %d frames: %.1f frames/s (ffmpeg overlay: %.1f frames/s, ratio %.2f)\n", kLayers,
                kFrames, ours, peer, peer > 0 ? ours / peer : 0.0);
    return 0;
}
