// stratel-layers [patch.zph]: over the recording bundle, builds a stack with a picture layer from memory, a
// YUV layer and a layer read from a patch file (the sample "Framed.zph" unless one is named), runs two
// frames, changes the picture and runs one more; prints the layer descriptions and then the calls the
// video output received.
#include "BundleNotes.h"
#include "Stratel.h"

#include "Zephron/ZephronSDK.h"

#include <QString>
#include <QUrl>
#include <QVariant>

#include <cstdio>
#include <vector>

namespace {

constexpr ZCode kVideoOutput = 0x766F0001;
constexpr ZCode kImageInput = 0x696D0000;
constexpr ZCode kAlphaInput = 0x616C0000;

ZModule* add(ZGroup* group, ZCode category, ZCode identifier, const char* tag)
{
    ZModule* module = Group_NewModule(group, nullptr, category, identifier);
    Module_SetTag(module, nullptr, tag);
    return module;
}

void connect(ZGroup* group, ZModule* from, ZCode output, ZModule* to, ZCode input)
{
    ZWire* wire = Group_NewWire(group, nullptr, "imag");
    Wire_Connect(wire, nullptr, Module_GetTerminalBySignature(from, nullptr, output));
    Wire_Connect(wire, nullptr, Module_GetTerminalBySignature(to, nullptr, input));
}

// Video output, source and mask importer, wired as the layer factory wires them.
SXOpaqueLayer sourceLayer(SXOpaqueStack stack, SXRect rect, ZCode category, ZCode type, ZCode output)
{
    SXOpaqueLayer layer = SXLayer_Create(stack, rect, nullptr, -1);
    ZGroup* group = SXLayer_GetGroupHandle(layer);
    ZModule* vout = add(group, Z_CODE('t', 'a', 'w', 'v'), kVideoOutput, "vout");
    ZModule* source = add(group, category, type, "mdia");
    ZModule* mask = add(group, Z_CODE('g', 'v', 'm', 'm'), Z_CODE('i', 'm', 'f', 'i'), "mask");
    connect(group, source, output, vout, kImageInput);
    connect(group, mask, 0, vout, kAlphaInput);
    return layer;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [patch.zph]\n", argv[0]);
        return 2;
    }
    BundleNotes notes;
    if (!SXEngine_Open(nullptr)) {
        std::fprintf(stderr, "The engine did not open.\n");
        return 1;
    }
    SXOpaqueStack stack = SXStack_Create(kSXStackCoordinatesFlipped, {720.0f, 480.0f});
    if (!stack) {
        SXEngine_Close();
        return 1;
    }
    SXStack_PerformStart(stack);

    std::vector<uint32_t> picture(320 * 240, 0xFF2060A0u);
    SXOpaqueLayer memory = sourceLayer(stack, {0, 0, 360, 240}, Z_CODE('g', 'v', 'm', 'm'), Z_CODE('i', 'm', 'f', 'i'), 0);
    const QString memoryName = QStringLiteral("memory");
    SXLayer_SetName(memory, &memoryName);
    SXOpaqueModule media = SXModule_Create(memory, Z_CODE('m', 'd', 'i', 'a'));
    SXModule_Media_InsertMediaFromImage(media, -1, 320, 240, 320 * 4, picture.data(), 1.0f, 1);
    SXOpaqueModule memoryOutput = SXModule_Create(memory, Z_CODE('v', 'o', 'u', 't'));
    SXModule_VideoOutput_SetLayerAlphaMode(memoryOutput, 0, 1, 0, 0);

    std::vector<uint8_t> frame(720 * 2 * 480, 0x80);
    SXOpaqueLayer yuv = sourceLayer(stack, {360, 0, 360, 240}, Z_CODE('t', 'a', 'm', 'p'), Z_CODE('t', 'a', 'm', 'p'),
                                    Z_CODE('i', 'm', 'g', 'o'));
    const QString yuvName = QStringLiteral("yuv");
    SXLayer_SetName(yuv, &yuvName);
    SXOpaqueModule importer = SXModule_Create(yuv, Z_CODE('m', 'd', 'i', 'a'));
    SXModule_YUVImporter_SetYUVFrameBuffer(importer, frame.data(), 720, 480, 1440, 0);
    SXModule_Delete(importer);

    const QUrl patchURL = argc == 2 ? QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]))
                                    : QUrl::fromLocalFile(QStringLiteral(STRATEL_PATCHES "/Framed.zph"));
    SXOpaqueLayer patch = SXLayer_Create(stack, {0, 240, 720, 240}, &patchURL, -1);
    if (patch) {
        const QString patchName = QStringLiteral("patch");
        SXLayer_SetName(patch, &patchName);
        SXOpaqueModule patchMedia = SXModule_Create(patch, Z_CODE('m', 'd', 'i', 'a'));
        SXModule_Media_RemoveMedia(patchMedia, 0);
        SXModule_Media_InsertMediaFromImage(patchMedia, -1, 320, 240, 320 * 4, picture.data(), 1.0f, 1);
        SXModule_Delete(patchMedia);
        SXOpaqueModule gate = SXModule_Create(patch, Z_CODE('r', 'c', 'o', 'n'));
        const QString key = QStringLiteral("ContentVisible");
        const QVariant yes(true);
        SXModule_SetParameter(gate, &key, &yes);
        SXModule_Delete(gate);
    } else {
        std::fprintf(stderr, "The patch file could not be read.\n");
    }

    SXStack_PerformIdle(stack, 1);
    SXStack_PerformIdle(stack, 1); // nothing changed: nothing uploads
    picture[0] = 0xFFFFFFFFu;
    SXModule_Media_UpdateMedia(media, 0);
    SXStack_PerformIdle(stack, 1);

    std::printf("-- layers --\n");
    std::fflush(stdout);
    SXStack_DumpLayers(stack);
    SXStack_PerformStop(stack);
    SXStack_Delete(stack);
    SXEngine_Close();
    std::printf("-- calls received by the video output --\n%s", notes.take().c_str());
    return patch ? 0 : 1;
}
