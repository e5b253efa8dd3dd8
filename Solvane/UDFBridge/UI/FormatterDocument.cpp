#include "UDFBridge/UI/FormatterDocument.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/Log.h"
#include "Runtime/MainThread.h"
#include "Runtime/UserDefaults.h"
#include "UDFBridge/UI/FormatterProgress.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// The media codes by the project's media index; 4 and anything unknown are a 4.7 GB disc.
uint32_t mediaForIndex(uint32_t index)
{
    static const uint32_t kMedia[] = {FourCC("1.4G"), FourCC("2.66"), FourCC("2.6G"), FourCC("3.65"), FourCC("4.7G"),
                                      FourCC("8_5G"), FourCC("4.5G"), FourCC("9.4G"), FourCC("15_G"), FourCC("30_G")};
    return index < std::size(kMedia) ? kMedia[index] : FourCC("4.7G");
}

} // namespace

// ---- The registry ----

FormatterDocumentRegistry& FormatterDocumentRegistry::shared()
{
    static FormatterDocumentRegistry registry;
    return registry;
}

FormatterDocument* FormatterDocumentRegistry::openUntitledDocumentOfType(const QString& type, bool)
{
    TSAssert(Platform::isMainThread() && "main thread");
    if (type != QLatin1String(FormatterDocument::kDocumentType))
        return nullptr;
    mDocuments.push_back(std::make_unique<FormatterDocument>(mShouldCreateUI));
    return mDocuments.back().get();
}

FormatterDocument* FormatterDocumentRegistry::documentForProject(const QString& projectPath) const
{
    for (const auto& document : mDocuments)
        if (document->project() && document->project()->projectPath == projectPath)
            return document.get();
    return nullptr;
}

void FormatterDocumentRegistry::removeDocument(FormatterDocument* document)
{
    const auto it = std::find_if(mDocuments.begin(), mDocuments.end(),
                                 [&](const auto& d) { return d.get() == document; });
    if (it == mDocuments.end())
        return;
    // Moved out first: the document's destructor must not find itself still registered.
    std::unique_ptr<FormatterDocument> doomed = std::move(*it);
    mDocuments.erase(it);
}

// ---- Lifecycle ----

FormatterDocument::FormatterDocument(bool createUI)
    : mFormatterRecord(std::make_unique<FormatterDocumentRecord>()), mCreateUI(createUI)
{
    mActions = std::make_unique<CTrueWritingActions>(this);
    try {
        mSHOW_DVDROM_FILE_LAYER_BREAKS = Platform::UserDefaults::standard().boolForKey(
            QStringLiteral("ShowDVDROMFileLayerbreaksInPulldownButton"));
    } catch (...) {
        mSHOW_DVDROM_FILE_LAYER_BREAKS = false;
    }
    initDestination();
}

FormatterDocument::~FormatterDocument()
{
    // A preparation thread still running uses the formatter: let it end first.
    if (mPreparationThread.joinable()) {
        if (mUDFFormatter)
            mUDFFormatter->CancelCurrentOperation();
        mPreparationThread.join();
    }
    deallocDestination();
    if (mUDFFormatter)
        mUDFFormatter->SetProgressCallback(nullptr);
    mUDFFormatter.reset();
    mActions.reset();
}

void FormatterDocument::setDoFormattingCallback(DoFormattingCallback callback, void* refcon)
{
    mDoFormattingCallback = std::move(callback);
    mDoFormattingCallbackRefcon = refcon;
}

void FormatterDocument::setProject(const FormatterProjectInfo* project)
{
    if (project)
        mProject = *project;
    else
        mProject.reset();
}

void FormatterDocument::setFromProject(const FormatterProjectInfo& project)
{
    FormatterDocumentRecord& r = *mFormatterRecord;
    mProject = project;
    mWeHaveLegitProjectInfo = true;
    // Build and format: the layer-break pop-up offers the project's own marker.
    _defaultMarkerString = project.layerBreakMarkerTitle;
    r.setDiscName(project.diskName);
    // The record's setDiscName names the project too; the project file's name wins.
    if (!project.projectPath.isEmpty()) {
        const QString base = QFileInfo(project.projectPath).completeBaseName();
        r.setProjectName(base.isEmpty() ? QFileInfo(project.projectPath).fileName() : base);
    }
    r.setProviderIdentifier(project.diskProviderID);

    QString input = project.lastBuildPath;
    if (input.isEmpty())
        input = VEZIUserPreferences().getCompilerDirectory();
    r.setInputPath(input);

    r.setDataInputPath(project.dvdROMContentPath);
    r.setWithJolietExtensions(project.unicodeEnabled);
    r.setWithData(project.dvdLayout == 1);
    r.setDVDStandard(project.isHD() ? FourCC("HD  ") : FourCC("SD  "));
    r.setDiscMedia(mediaForIndex(project.mediaIndex));
    r.setDiscLayerCount(project.layerType == 1 ? FourCC("TWO ") : FourCC("ONE "));
    r.setDiscSize(project.physicalSize != 0 ? FourCC("12CM") : FourCC("8CM "));
    r.setDiscDirection(project.trackPathDirection == 1 ? FourCC("PTP ") : FourCC("OTP "));
    r.setDiscSideCount(project.numberOfSides == 2 ? FourCC("TWO ") : FourCC("ONE "));
    r.setDiscSideNum(project.diskSide == 1 ? FourCC("B   ") : FourCC("A   "));
    r.setSeamlessLayerBreak(project.seamlessLayerBreak);
    // The project keeps the regions where the disc plays, the record those where it does not.
    r.setRegionCodes(project.regionCode ^ 0xFFu);
    r.setDiscCopyrightManagement(project.cssProtection);
    r.setDiscCGMS(project.copyGeneration == 1 ? FourCC("ONE ") : project.copyGeneration == 2 ? FourCC("PROH")
                                                                                            : FourCC("PERM"));
    // "CopyrightProtection" 0 is "Format for CSS", and the disc is formatted for it only with copyright
    // management on and no copy permitted (the inspector offers it only then).
    const bool formatsForCSS = project.copyrightProtection == 0 && project.cssProtection && project.copyGeneration == 2;
    r.setDiscCSS(formatsForCSS ? FourCC("ON  ") : FourCC("OFF "));
    switch (project.macrovisionLevel) {
    case 1: r.setMacrovisionLevel(FourCC("TYP1")); break;
    case 2: r.setMacrovisionLevel(FourCC("TYP2")); break;
    case 3: r.setMacrovisionLevel(FourCC("TYP3")); break;
    default: r.setMacrovisionLevel(FourCC("OFF ")); break;
    }

    if (mDoUI && mDoOnlyFormat) {
        if (!r.inputPath().isEmpty() && !_doReadLayoutFile(r.inputPath(), false)) {
            prepareInformationNoUI(false, QString());
            mWeHaveLegitProjectInfo = false;
            if (showLayoutFileNotFoundAlert)
                showLayoutFileNotFoundAlert();
        }
        // A layout file that was read has prepared already.
    } else {
        prepareInformationNoUI(false, QString());
    }
}

bool FormatterDocument::isProjectHD() const
{
    return mProject && mProject->isHD();
}

bool FormatterDocument::validateDVDStandard()
{
    if (!mFormatterRecord || mFormatterRecord->dvdStandard() != FourCC("UNK "))
        return true;
    bool videoTS = false, hvdvdTS = false;
    CUDFDVDFormatter::ContainsDVDFolderContent(mFormatterRecord->inputPath().toStdString(), videoTS, hvdvdTS);
    mVIDEO_TSFolderPresent = videoTS;
    mHVDVD_TSFolderPresent = hvdvdTS;
    if (videoTS && hvdvdTS) {
        if (showBothFoldersStopError)
            showBothFoldersStopError();
        return false;
    }
    if (videoTS)
        mFormatterRecord->setDVDStandard(FourCC("SD  "));
    else if (hvdvdTS)
        mFormatterRecord->setDVDStandard(FourCC("HD  "));
    return true;
}

QString FormatterDocument::layoutFilePath() const
{
    const FormatterDocumentRecord& r = *mFormatterRecord;
    if (mWasCanceled || r.inputPath().isEmpty() || !mWeHaveLegitProjectInfo ||
        (mVIDEO_TSFolderPresent && mHVDVD_TSFolderPresent))
        return {};
    return layoutFilePathIn(r.inputPath(), isProjectHD(), r.projectName());
}

QString FormatterDocument::layoutFileName(const QString& name)
{
    QString file = QFileInfo(name).fileName();
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String(".."))
        file = CDVDFormatter::FormattingString("NimbrelStrDefaultProjectName");
    const QString extension = CDVDFormatter::FormattingString("NimbrelStrLayoutExtension");
    if (QFileInfo(file).suffix() != extension)
        file += QLatin1Char('.') + extension;
    return file;
}

QString FormatterDocument::layoutFilePathIn(const QString& buildFolder, bool isHD, const QString& name)
{
    const QString folder = QDir(buildFolder).filePath(isHD ? QStringLiteral("HVDVD_TS") : QStringLiteral("VIDEO_TS"));
    return QDir(folder).filePath(layoutFileName(name));
}

bool FormatterDocument::close()
{
    bool written = true;
    const QString path = layoutFilePath();
    if (!path.isEmpty())
        written = writeFileAt(QFileInfo(path).path(), QFileInfo(path).fileName());
    FormatterDocumentRegistry::shared().removeDocument(this); // may delete this
    return written;
}

bool FormatterDocument::writeToFile(const QString& path, const QString& type)
{
    return mFormatterRecord->writeToFile(path, type);
}

bool FormatterDocument::writeFileAt(const QString& folder, const QString& name)
{
    const QString type = CDVDFormatter::FormattingString("NimbrelStrFormatterDocumentType");
    QString fileName = name;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + CDVDFormatter::FormattingString("NimbrelStrLayoutExtension");
    return writeToFile(QDir(folder).filePath(fileName), type);
}

void FormatterDocument::addLayerbreakEntry(int32_t kind, const QString& trackName, uint32_t blockNumber,
                                           const QString& name, bool isDefault, bool isHDDVDContent)
{
    mFormatterRecord->addLayerbreakEntry(kind + 1, trackName, blockNumber, name, isDefault, isHDDVDContent);
}

void FormatterDocument::addLayerbreakEntryBit(int32_t kind, uint32_t blockNumber, uint64_t bitNumber)
{
    mFormatterRecord->addLayerbreakEntryBit(kind + 1, blockNumber, bitNumber);
}
