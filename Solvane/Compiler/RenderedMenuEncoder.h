// The rendering side of a rendered menu, shared by the DVD-Video and HD DVD rendered-menu compilers
// (Compiler/CDVDRenderedMenuCompiler, HDCompiler/CHDDVDRenderedMenuCompiler): for one menu in one
// language the export renderer draws the background, moving or still, and the subpicture overlay; the
// background is encoded into "<checksum>.M2V" in the render folder ("Render Data"), where a later
// build with the same menu content takes it up again without rendering, and is opened as the parsed
// video asset the compiler multiplexes. An encode only ever appears under its checksum name complete.
// Every render file a build uses goes into the build's menu table; RemoveUnusedIntermediateFiles
// clears out afterwards what the table does not name, and only files this project's builds wrote.
// The two disc formats differ in their bit rates (Rates) and in what their compilers lend (Host).
//
//   CRenderedMenuEncoder render(host, CRenderedMenuEncoder::kDVDVideoRates, &menuTable, rebuildAll);
//   if (const uint32_t status = render.GenerateMenuAssets(videoTS, menu, wide, language)) return status;
//   muxer.AttachVideoInput(render.RenderedAsset(), ...);  ...render.Overlay()...
#pragma once

#include "Compiler/CEncodeCheckSum.h"
#include "DataObjects/DVDObjectID.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CDVDCompileMessenger;
class DVDCompileProject;
class DVDMPEG2VideoAsset;
class DVDProject;
class VEZIMenuRenderer;
namespace Platform {
class Image;
}

class CRenderedMenuEncoder {
public:
    static constexpr uint32_t COMP_BUILD_CANCELLED_LOG_MSG = 0x41030008u;
    static constexpr uint32_t COMP_MENU_RENDER_LOG_MSG = 0x41030038u;
    static constexpr uint32_t COMP_MENU_RENDER_SKIP_LOG_MSG = 0x41030039u;
    static constexpr uint32_t COMP_FILE_ERR = 0xC1030005u;
    static constexpr uint32_t COMP_INTERNAL_ERR = 0xC1030006u;
    static constexpr uint32_t COMP_MENU_STILL_ERR = 0xC103000Eu;
    static constexpr uint32_t COMP_NO_ENCODING_DISK_SPACE = 0xC103002Eu;

    // The bit rates of a rendered motion background; with tripleAboveSD, a background wider than 720
    // pixels or progressive has three times both.
    struct Rates {
        int32_t average;
        int32_t maximum;
        bool tripleAboveSD;
    };
    static constexpr Rates kDVDVideoRates{7000000, 8000000, false};
    static constexpr Rates kHDDVDRates{7000000, 9000000, true};
    static void EncodeRates(const Rates& rates, uint32_t width, bool progressive, int32_t& average, int32_t& maximum);

    // What the menu's compiler lends the rendering.
    struct Host {
        DVDCompileProject* project = nullptr;
        CDVDCompileMessenger* messenger = nullptr;
        // The compiler's progress of done of total; 0x41030008 when the build is being cancelled.
        std::function<uint32_t(long done, long total)> progress;
        // Enters the rendering phase of the language into the compiler's progress record.
        std::function<void(uint8_t languageIndex)> reportRendering;
        // Bytes free on the volume that holds the folder.
        std::function<uint64_t(const QString& folder)> diskFree;
        // The compiler's still encoder: the picture into an MPEG-2 still at path.
        std::function<uint32_t(const std::shared_ptr<Platform::Image>& image, const QString& path, uint16_t width,
                               uint16_t height, double frameRate, uint8_t is16x9)>
            encodeStill;
    };

    // The table is borrowed; it owns the records added to it.
    CRenderedMenuEncoder(Host host, const Rates& rates, CEncodeCheckSumTable* table, bool rebuildAll);
    ~CRenderedMenuEncoder();
    CRenderedMenuEncoder(const CRenderedMenuEncoder&) = delete;
    CRenderedMenuEncoder& operator=(const CRenderedMenuEncoder&) = delete;

    // The export renderer all rendered menus of the process share; made and released by the build
    // controllers. 0, or COMP_INTERNAL_ERR when none can be made (each rendering then makes its own).
    static uint32_t InitializeGlobalRenderer();
    static void ReleaseGlobalRenderer();

    // "Render Data" in the project bundle's writable resource folder, else in the folder.
    static QString GetRenderPath(DVDProject* project, const QString& folder);
    // "%llX.M2V".
    static QString EncodedFileName(uint64_t checkSum);
    // Deletes the render folder's files that the table does not name, among those this project's builds
    // wrote under a checksum name; nothing else. 0.
    static uint32_t RemoveUnusedIntermediateFiles(DVDProject* project, const QString& folder,
                                                  const CEncodeCheckSumTable* table);
    // The encoder's progress, passed to the rendering that runs; 1 stops the encoding.
    static int16_t EncoderCallback(int32_t, int32_t done, int32_t total);

    // The background and overlay of the menu in one language: rendered, or taken up from an earlier
    // build; its record joins the table.
    uint32_t GenerateMenuAssets(const QString& folder, DVDOID menu, bool wide, uint8_t languageIndex);
    void MakeRenderedMenuCheckSum(const QString& folder, DVDOID menu, uint8_t languageIndex);
    uint32_t GenerateRenderedVideo(DVDOID menu, bool wide, uint8_t languageIndex);
    // The field order the background is encoded with: 2 top field first, 3 bottom field first.
    int16_t BackgroundFieldOrder(DVDOID menu, uint8_t languageIndex) const;

    // The picture of the last rendering at which a two-cell menu's loop cell begins: the renderer starts
    // the loop its loop duration before the end of the motion.
    uint32_t LoopStartFrame(DVDOID menu) const;

    bool IsPersistentEncodeUpToDate() const;
    const CEncodeCheckSum* CurrentCheckSum() const { return mCheckSum.get(); }
    // The last rendering's asset (none once released) and overlay.
    const std::shared_ptr<DVDMPEG2VideoAsset>& RenderedAsset() const { return mRenderedAsset; }
    void ReleaseRenderedAsset() { mRenderedAsset.reset(); }
    const QImage& Overlay() const { return mOverlayImage; }

private:
    uint32_t RenderMotionBackground(VEZIMenuRenderer& renderer, DVDOID menu, bool wide, uint8_t languageIndex);
    uint32_t RenderStillBackground(VEZIMenuRenderer& renderer, DVDOID menu, bool wide, uint8_t languageIndex);
    // Notes the file as written by this project's builds.
    void RecordWritten(const QString& path) const;
    // Logs that the background of the menu in the language could not be encoded, with the status.
    void ReportEncodeFailure(DVDOID menu, uint8_t languageIndex, uint32_t status) const;
    DVDProject* dvd() const;

    Host mHost;
    Rates mRates;
    CEncodeCheckSumTable* mCheckSumTable = nullptr;
    bool mRebuildAll = false;
    std::unique_ptr<CEncodeCheckSum> mCheckSum;
    std::shared_ptr<DVDMPEG2VideoAsset> mRenderedAsset;
    QImage mOverlayImage;
};
