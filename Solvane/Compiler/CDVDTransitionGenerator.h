// Turns one transition in one language into the video asset a build multiplexes: a motion transition is
// its own asset; any other is rendered by the shared transition renderer and encoded into
// "TX_<checksum>.M2V" in the render folder ("Transition Data"), which a later build with the same
// transition takes up again without rendering. Every file a build uses is recorded in the build's
// transition table; RemoveUnusedIntermediateFiles clears out what the table does not name, and only
// files that this project's builds wrote under a checksum name.
//
//   CDVDTransitionGenerator generator(project, mapper, &table, rebuildAll, &messages, &progress, nullptr);
//   std::shared_ptr<DVDVideoAsset> asset;
//   const uint32_t status = generator.GenerateTransitionAsset(videoTS, transition, 0, wide, &asset);
#pragma once

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/CEncodeCheckSum.h"
#include "DataObjects/DVDObjectID.h"

#include <QString>

#include <cstdint>
#include <memory>

class CDVDMapper;
class DVDProject;
class DVDVideoAsset;
class VEZITransitionRenderer;

class CDVDTransitionGenerator : public CDVDCompileMessenger {
public:
    static constexpr uint32_t kCompFileErr = 0xC1030005;
    static constexpr uint32_t kCompInternalErr = 0xC1030006;
    static constexpr uint32_t kCompNoEncodingDiskSpace = 0xC103002E;
    static constexpr uint32_t kCompBuildCancelled = 0x41030008;
    static constexpr uint32_t kCompTransitionLogMsg = 0x4103003E;
    // The picture a transition starts from or ends at cannot be had (reported by name in the log).
    static constexpr uint32_t kCompTransitionPictureMissing = kCompInternalErr;

    // The renderer all generators of the process share; made by the compile controller.
    static uint32_t InitializeGlobalRenderer();
    static void ReleaseGlobalRenderer();
    static VEZITransitionRenderer* globalTransitionRenderer;
    // The generator whose encode runs, for the encoder's progress callback.
    static CDVDTransitionGenerator* transitionGeneratorPtr;

    // The table, the call structures and the text are borrowed; the progress call may be null and so
    // may the text.
    CDVDTransitionGenerator(DVDCompileProject* project, CDVDMapper* mapper, CEncodeCheckSumTable* table, bool reEncode,
                            const GeneralCallStruct* messengerCall, GeneralCallStruct* progressCall,
                            const QString* logText);
    ~CDVDTransitionGenerator() override;

    // 0 with the asset in out, or a status code.
    virtual uint32_t GenerateTransitionAsset(const QString& folder, DVDOID transition, uint8_t languageIndex,
                                             bool wide, std::shared_ptr<DVDVideoAsset>* out);
    // Records the transition's encode file in the table without rendering; 0.
    virtual uint32_t UpdateEncodeTable(const QString& folder, DVDOID transition, uint8_t languageIndex);

    // Deletes the render folder's files that the table does not name, among those this project's builds
    // wrote under a checksum name; nothing else. 0.
    static uint32_t RemoveUnusedIntermediateFiles(DVDProject* project, const QString& folder,
                                                  const CEncodeCheckSumTable& table);

    // "Transition Data" in the project bundle's writable resource folder, else in the folder.
    static QString GetRenderPath(DVDProject* project, const QString& folder);
    // The folder of the parse-info records of encode files in the render folder.
    static QString GetParamFolder(DVDProject* project, const QString& renderPath);
    // "TX_%llX.M2V".
    static QString EncodedFileName(uint64_t checkSum);
    // Free bytes an encode needs: bitrate × seconds ÷ 8, and a tenth of that on top.
    static uint64_t RequiredEncodeSpace(uint64_t bitRate, uint64_t seconds);
    // Whose list in a render folder's record is this project's.
    static QString ProjectKey(DVDProject* project, const QString& folder);

    // The average and maximum bit rates of an encode at the "TransitionBitrate" preference: the
    // preference and 1,000,000 more; an HD DVD build's (HD rates) three times both for a transition
    // wider than 720 pixels or progressive.
    void EncodeRates(int32_t preference, uint32_t width, bool progressive, int32_t& average, int32_t& maximum) const;

    // Whether the last GenerateTransitionAsset rendered and encoded (false: it took up an existing file).
    bool DidEncode() const { return mDidEncode; }
    const CEncodeCheckSum* CurrentCheckSum() const { return mCurrent.get(); }

protected:
    bool mHDRates = false;
    // The HD build hears of a finished export at once, and a stop asked then ends the job there.
    bool mReportsExportEnd = false;

private:
    uint32_t CreateEncodeDirectory(const QString& renderPath);
    void MakeTransitionCheckSum(const QString& folder, DVDOID transition, uint8_t languageIndex);
    uint32_t EncodeTransitionAsset(const QString& folder, DVDOID transition, uint8_t languageIndex, bool wide,
                                   std::shared_ptr<DVDVideoAsset>* out);
    void InvalidateEncodedFile();
    // Logs as an error that the transition (by its log name) has no start or end picture.
    void ReportMissingPicture(bool start);
    uint32_t ReportProgress(DVDOID transition, uint8_t languageIndex, uint32_t percent);
    static int16_t EncoderCallback(int32_t frame, int32_t done, int32_t total);

    DVDProject* dvd() const;

    CDVDMapper* mMapper;
    CEncodeCheckSumTable* mTable;
    std::unique_ptr<CEncodeCheckSum> mCurrent;
    bool mReEncode;
    GeneralCallStruct* mProgressCall;
    const QString* mLogText;
    bool mDidEncode = false;
};
