// stratel-trace [-n] [-p] [-s]: opens the engine over the recording bundle, builds a stack, runs a few idle
// passes and deletes it; prints Stratel's own lines (switched on by -n normal, -p periodical, -s stack traces)
// and then the calls the bundle received.
#include "BundleNotes.h"
#include "Stratel.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    uint8_t normal = 0, periodical = 0, traces = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-n"))
            normal = 1;
        else if (!std::strcmp(argv[i], "-p"))
            periodical = 1;
        else if (!std::strcmp(argv[i], "-s"))
            traces = 1;
        else {
            std::fprintf(stderr, "usage: %s [-n] [-p] [-s]\n", argv[0]);
            return 2;
        }
    }
    BundleNotes notes;
    SXEngine_SetLogging(normal, periodical, traces);
    if (!SXEngine_Open(nullptr)) {
        std::fprintf(stderr, "The engine did not open.\n");
        return 1;
    }
    SXOpaqueStack stack = SXStack_Create(kSXStackCoordinatesFlipped, {720.0f, 480.0f});
    if (!stack) {
        SXEngine_Close();
        return 1;
    }
    const QString name = QStringLiteral("trace");
    SXStack_SetName(stack, &name);
    SXStack_SetNominalFrameRate(stack, 29.97);
    SXStack_PerformStart(stack);
    for (int i = 0; i < 3; ++i)
        SXStack_PerformIdle(stack, 1);
    SXStack_ProcessMouse(stack, 360.0f, 120.0f, 1, nullptr);
    SXStack_PerformStop(stack);
    SXStack_Delete(stack);
    SXEngine_Close();

    std::printf("-- calls received by the bundle --\n%s", notes.take().c_str());
    return 0;
}
