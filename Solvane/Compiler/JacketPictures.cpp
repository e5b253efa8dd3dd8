#include "Compiler/JacketPictures.h"
#include "Compiler/OutputFolderCleaning.h"

#include "Compiler/CDVDCompileMessenger.h"
#include "Compiler/DVDCompileProject.h"
#include "CoreUtils/ToolSupport/CStdException.h"
#include "CoreUtils/ToolSupport/CStdFile.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDVideoAsset.h"
#include "DVDUtils/StillEncoding/MpegStillEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <thread>

namespace JacketPictures {

namespace {

constexpr Size kNTSCJackets[3] = {{"J00___5S.MP2", 96, 64, COMP_JACKET_SMALL},
                                  {"J00___5M.MP2", 176, 112, COMP_JACKET_MEDIUM},
                                  {"J00___5L.MP2", 720, 480, COMP_JACKET_LARGE}};
constexpr Size kPALJackets[3] = {{"J00___6S.MP2", 96, 80, COMP_JACKET_SMALL},
                                 {"J00___6M.MP2", 176, 144, COMP_JACKET_MEDIUM},
                                 {"J00___6L.MP2", 720, 576, COMP_JACKET_LARGE}};

// How long the still's parse may take before the picture counts as unreadable.
constexpr auto kParseWaitLimit = std::chrono::seconds(60);

QDir JacketFolder(const Host& host)
{
    return QDir(QDir(host.targetDir).filePath(QStringLiteral("JACKET_P")));
}

} // namespace

const Size* SizesFor(bool ntsc)
{
    return ntsc ? kNTSCJackets : kPALJackets;
}

uint32_t CreateAll(const Host& host, const EngineRun& run)
{
    const DVDOID picture = host.project->getJacketPicture();
    if (picture == 0)
        return 0;
    host.messenger->SendMessageCode(COMP_JACKET_FOLDER);
    const QDir folder = JacketFolder(host);
    // Removed without following links (one at the folder's place goes as a link), then made anew
    // as a folder of this build's own.
    if (!OutputFolder::RemoveTree(folder.path()) || !QDir().mkpath(host.targetDir) || !QDir().mkdir(folder.path()))
        return COMP_FILE_ERR;
    const Size* sizes = SizesFor(host.project->isNTSC());
    // The folder goes on the disc as it is: when the step ends it holds the pictures and nothing else.
    // Parsing each temporary still leaves a parameter folder beside it; the folder is this build's
    // own, so whatever is not a picture of it is a by-product and goes.
    struct ByProducts {
        const QDir& folder;
        const Size* sizes;
        ~ByProducts()
        {
            QStringList pictures;
            for (int i = 0; i < 3; ++i)
                pictures << QString::fromLatin1(sizes[i].name);
            for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
                if (pictures.contains(entry.fileName()) && entry.isFile() && !entry.isSymLink())
                    continue;
                if (entry.isDir() && !entry.isSymLink())
                    OutputFolder::RemoveTree(entry.filePath());
                else
                    QFile::remove(entry.filePath());
            }
        }
    } byProducts{folder, sizes};
    for (int i = 0; i < 3; ++i) {
        host.messenger->SendMessageCode(sizes[i].message);
        if (const uint32_t status =
                MuxOne(host, picture, QString::fromLatin1(sizes[i].name), sizes[i].width, sizes[i].height, run))
            return status;
        if (i < 2 && host.stopRequested())
            return 0;
    }
    return 0;
}

uint32_t MuxOne(const Host& host, DVDOID picture, const QString& fileName, uint16_t width, uint16_t height,
                const EngineRun& run)
{
    const QDir folder = JacketFolder(host);
    const QString still = folder.filePath(QStringLiteral("TEMP.VBS"));
    const QString output = folder.filePath(fileName);
    DVDCompileProject& project = *host.project;
    const bool ntsc = project.isNTSC();
    // A picture that is not finished (a failure or a stop) leaves neither the output nor the still.
    bool finished = false;
    struct Cleanup {
        const QString& still;
        const QString& output;
        const bool& finished;
        ~Cleanup()
        {
            QFile::remove(still);
            if (!finished)
                QFile::remove(output);
        }
    } cleanup{still, output, finished};

    // The still's asset needs a project to live in; a build without an open project lends it one.
    std::shared_ptr<DVDProject> ownProject;
    DVDProject* model = project.dvdProject();
    if (!model) {
        ownProject = DVDProject::createProject();
        model = ownProject.get();
    }
    try {
        const std::shared_ptr<Platform::Image> image = project.getPictureAssetScaleImage(
            picture, width, height, project.getMenuDefaultBackgroundColor(), false, false);
        if (!image)
            throw CStdException(int32_t(COMP_MENU_STILL_ERR));
        if (MpegStillEncoder::doEncodeWithKolvarVariant(image, still, width, height, ntsc, false, false) != 0)
            throw CStdException(int32_t(COMP_MENU_STILL_ERR));
        auto asset = std::dynamic_pointer_cast<DVDVideoAsset>(DVDAsset::createAsset(model, nullptr, still));
        if (!asset)
            throw CStdException(int32_t(COMP_MENU_STILL_ERR));
        asset->removeFilesOnRelease(true);
        const auto parseUntil = std::chrono::steady_clock::now() + kParseWaitLimit;
        while (asset->getParsingState() != DVDAsset::ePARSESTATE_PARSED) {
            if (host.stopRequested())
                return 0;
            if (asset->getParsingLevel() == 0 || std::chrono::steady_clock::now() > parseUntil) {
                host.messenger->SetSupplementalErrorString(fileName);
                throw CStdException(int32_t(COMP_MENU_STILL_ERR));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            asset->doParse();
        }

        CStdFile file(QFile::encodeName(output).constData(), CStdFile::kModeCreateTruncate);
        if (!file.IsOpen())
            throw CStdException(int32_t(COMP_FILE_ERR));
        bool stopped = false;
        if (const uint32_t status = run(asset, file, stopped))
            return status;
        file.Close();
        finished = !stopped;
    } catch (CStdException& e) {
        return uint32_t(e.ErrorCode());
    }
    return 0;
}

} // namespace JacketPictures
