// The rendered-menu compiler: a menu whose picture only the menu renderer can compose (text, shapes,
// drop zones, motion effects). The export renderer draws the menu's background, still or moving, and
// its subpicture overlay; the background is encoded into "<checksum>.M2V" in the render folder
// ("Render Data"), where a later build with the same menu content takes it up again without
// rendering, and is multiplexed like any other menu background. Every render file a build uses goes
// into the build's menu table; RemoveUnusedIntermediateFiles clears out afterwards what the table does
// not name, and only files that this project's builds wrote under a checksum name.
//
//   CDVDRenderedMenuCompiler compiler(project, mapper, muxPassValue, &menuTable, &info.progressCall, rebuildAll);
//   compiler.DoCompileMenu(menuIndex, &info, cellsAdded);
#pragma once

#include "Compiler/CDVDMotionMenuCompiler.h"
#include "Compiler/CEncodeCheckSum.h"

#include <QImage>

#include <memory>

class DVDMPEG2VideoAsset;
class DVDProject;
class VEZIMenuRenderer;

class CDVDRenderedMenuCompiler : public CDVDMotionMenuCompiler {
public:
    static constexpr uint32_t COMP_BUILD_CANCELLED_LOG_MSG = 0x41030008u;
    static constexpr uint32_t COMP_MENU_RENDER_LOG_MSG = 0x41030038u;
    static constexpr uint32_t COMP_MENU_RENDER_SKIP_LOG_MSG = 0x41030039u;
    // Bit rates of a rendered background.
    static constexpr int32_t kBackgroundBitRate = 7000000;
    static constexpr int32_t kBackgroundMaxBitRate = 8000000;

    // The export renderer all rendered menus of the process share; made and released by the build
    // controller. 0, or COMP_INTERNAL_ERR when none can be made (each rendering then makes its own).
    static uint32_t InitializeGlobalRenderer();
    static void ReleaseGlobalRenderer();
    static VEZIMenuRenderer* GlobalRenderer();

    // The table is borrowed; it owns the records this compiler adds.
    CDVDRenderedMenuCompiler(DVDCompileProject* project, CDVDMapper& mapper, unsigned long muxPassValue,
                             CEncodeCheckSumTable* table, const GeneralCallStruct* call, unsigned char rebuildAll);
    ~CDVDRenderedMenuCompiler() override;

    uint32_t Mux(const QString& videoTsFolder, CVobuTable& table, unsigned char languageIndex) override;
    // The rendered overlay as one subpicture unit per display representation.
    uint32_t SetMenuSubPicture(CDVDMuxer* muxer, uint64_t duration, unsigned char languageIndex) override;

    // The background and overlay of one language: rendered, or taken up from an earlier build.
    uint32_t GenerateMenuAssets(const QString& videoTsFolder, unsigned char languageIndex);
    void MakeRenderedMenuCheckSum(const QString& videoTsFolder, unsigned char languageIndex);
    uint32_t GenerateRenderedVideo(unsigned char languageIndex);

    // "Render Data" in the project bundle's writable resource folder, else in the VIDEO_TS folder.
    static QString GetRenderPath(DVDProject* project, const QString& videoTsFolder);
    // "%llX.M2V".
    static QString EncodedFileName(uint64_t checkSum);
    // Deletes the render folder's files that the table does not name, among those this project's builds
    // wrote under a checksum name; nothing else. 0.
    static uint32_t RemoveUnusedIntermediateFiles(DVDProject* project, const QString& videoTsFolder,
                                                  const CEncodeCheckSumTable* table);
    // The encoder's progress, passed to the compiler whose encoding runs; 1 stops the encoding.
    static int16_t EncoderCallback(int32_t, int32_t done, int32_t total);

    bool IsStillMenu(unsigned char languageIndex) const;
    bool IsPersistentEncodeUpToDate() const;
    // The field order the background is encoded with: 2 top field first, 3 bottom field first.
    int16_t BackgroundFieldOrder(unsigned char languageIndex) const;

    const CEncodeCheckSum* CurrentCheckSum() const { return mCheckSum.get(); }
    const QImage& OverlayImage() const { return mOverlayImage; }

protected:
    // Renders and encodes the motion background of the language into the encoded file.
    virtual uint32_t RenderMotionBackground(VEZIMenuRenderer& renderer, unsigned char languageIndex);
    // Renders the still of the language and encodes it into the encoded file.
    virtual uint32_t RenderStillBackground(VEZIMenuRenderer& renderer, unsigned char languageIndex);

    std::shared_ptr<DVDMPEG2VideoAsset> mRenderedAsset;
    QImage mOverlayImage;
    CEncodeCheckSumTable* mCheckSumTable = nullptr;
    std::unique_ptr<CEncodeCheckSum> mCheckSum;
    uint8_t mRebuildAll = 0;

private:
    DVDProject* dvd() const;
};
