// The formatter document's preparation (the settings and folders handed to the formatter, the
// image sized), the reading of layout files from a build folder, the destination's medium and the
// folder checks.
#include "UDFBridge/UI/FormatterDocument.h"

#include "Compiler/DVDInterThreadMessenger.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "UDFBridge/UI/FormatterProgress.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

namespace {

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

// ---- Preparation ----

void FormatterDocument::prepareInformation(bool value)
{
    TSAssert(mDoUI && "mDoUI");
    prepareInformationNoUI(value, QString());
    // The new image decides which candidates fit, and its DVD-ROM files bring their own.
    if (mDoOnlyFormat) {
        displayLayerBreakMenu();
        updateLayerBreakMenu();
    }
    if (showPreparedInformation)
        showPreparedInformation();
    mCancelCalled = false;
}

void FormatterDocument::prepareInformationNoUI(bool value, const QString& buildPath)
{
    FormatterDocumentRecord& r = *mFormatterRecord;
    const QString folder = buildPath.isEmpty() ? r.inputPath() : buildPath;

    if (!mUDFFormatter)
        mUDFFormatter = std::make_unique<CUDFDVDFormatter>(mActions.get());
    CUDFDVDFormatter& f = *mUDFFormatter;

    f.SetDVDStandard(r.dvdStandard());
    f.SetDiscMedia(r.discMedia());
    if (mVIDEO_TSFolderPresent) {
        f.SetHasHDDVDContentFlag(false);
        f.SetUDF250Flag(false);
    }
    // After the line above: HD wins when both folders are present.
    if (mHVDVD_TSFolderPresent) {
        f.SetHasHDDVDContentFlag(true);
        f.SetUDF250Flag(true);
    }
    f.SetTapeFormat(r.tapeFormat());
    f.SetDiscSizePhase1(r.discSize());
    f.SetDiscSide(r.discSideCount(), r.discSideNum());
    f.SetDiscDirection(r.discDirection());
    f.SetCopyrightedMaterial(r.discCopyrightManagement());
    f.SetCGMS(r.discCGMS());
    f.SetCSSPhase1(r.discCSS());
    f.SetRMA(r.regionCodes());
    f.SetMultiCopy(false);
    f.SetSimulationMode(r.simulationMode());
    f.SetBufferUnderrunFree(r.losslessLinking() == FourCC("ON  "));
    f.SetDiscName(r.discName().toLatin1().toStdString());
    f.GetRecord()->SetSourceFolder(folder.toStdString());

    const bool withData = r.withData() && !r.dataInputPath().isEmpty();
    if (folder.isEmpty() && !withData) {
        r.setDiscBlockCount(0);
        r.setVideoTSBlockCount(0);
        return;
    }
    f.ClearDirectoryStructure();
    if (isFolder(folder))
        f.AddContentOfFSRef(folder.toStdString(), true, false, value);
    mDataFolderPresent = withData && isFolder(r.dataInputPath());
    if (mDataFolderPresent) {
        f.AddContentOfFSRef(r.dataInputPath().toStdString(), false, true, value);
        f.SetDoJoliet(r.withJolietExtensions());
    }
    if (mProject && mProject->lintrelEnabled) {
        const QString lintrel = QDir(Platform::Bundle::named(QStringLiteral("Solvane")).resourcePath())
                                    .filePath(CDVDFormatter::FormattingString("Lintrl"));
        const bool found = !CDVDFormatter::FormattingString("Lintrl").isEmpty() && isFolder(lintrel);
        if (found)
            f.AddFSRef(lintrel.toStdString(), false, true);
        logKeyedText(found ? "LintrlFoundText" : "LintrlNotFoundText");
    }

    if (mDoUI && Platform::isMainThread()) {
        // An event served while an earlier preparation waited (the burn button, a control) may ask
        // again: the earlier one ends first, so only one thread ever prepares.
        while (mPreparationRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (mPreparationThread.joinable())
            mPreparationThread.join();
        mCancelCalled = false;
        clearFormatterCancel();
        mProgressController = std::make_unique<ModalProgressController>(this);
        mPreparationIdler = std::make_unique<CUDFPreparationProgressIdler>(mProgressController.get(), &f);
        f.SetProgressCallback(mPreparationIdler.get());
        mPreparationRunning = true;
        mPreparationThread = std::thread([this] { preparationThread(); });
        // The window's modal run keeps the event loop turning until the thread ends it; a cancel only
        // asks the formatter to stop, so the main thread never blocks on the thread.
        mProgressController->doProgress(CDVDFormatter::FormattingString("NimbrelStrPreparingProgressTitle"), 0.5);
        while (mPreparationRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (mPreparationThread.joinable()) // a preparation asked for meanwhile has joined it already
            mPreparationThread.join();
        f.SetProgressCallback(nullptr);
        mPreparationIdler.reset();
        mProgressController.reset();
    } else {
        clearFormatterCancel();
        doPreparing();
    }

    if (mCancelCalled) {
        r.setDiscBlockCount(0);
        r.setVideoTSBlockCount(0);
    } else {
        r.setDiscBlockCount(f.GetDiscBlockCount());
        r.setVideoTSBlockCount(f.GetVideoTSBlockCount());
    }
}

void FormatterDocument::preparationThread()
{
    doPreparing();
    if (mProgressController)
        mProgressController->endProgress();
    mPreparationRunning = false;
}

void FormatterDocument::clearFormatterCancel()
{
    if (CUDFBuilder* builder = mUDFFormatter ? mUDFFormatter->GetBuilder() : nullptr)
        builder->ClearCancel();
}

void FormatterDocument::doPreparing()
{
    if (mUDFFormatter)
        mUDFFormatter->Prepare();
}

bool FormatterDocument::cancelCalledInProgress(ModalProgressController*)
{
    mCancelCalled = true;
    if (mUDFFormatter)
        mUDFFormatter->CancelCurrentOperation();
    // The thread ends the window when the formatter has stopped.
    return !mPreparationRunning;
}

void FormatterDocument::logKeyedText(const char* key)
{
    if (mProject && mProject->logProject)
        DVDInterThreadMessenger::SendMessageStringWithoutArgsForProject(mProject->logProject, CDVDFormatter::FormattingString(key), EDVDLogFlags(0));
}

// ---- Layout files ----

bool FormatterDocument::readFromFile(const QString& path, const QString& type, bool isHDDVDContent)
{
    if (!mFormatterRecord->readFromFile(path, type, isHDDVDContent))
        return false;
    prepareInformationNoUI(false, QString());
    return true;
}

bool FormatterDocument::readMarkersFromFile(const QString& path, const QString& type, bool isHDDVDContent,
                                            bool clearDualLayerBreaks)
{
    if (!mFormatterRecord->readMarkersFromFile(path, type, isHDDVDContent, clearDualLayerBreaks, isProjectHD(),
                                               mDoOnlyFormat))
        return false;
    if (clearDualLayerBreaks)
        prepareInformationNoUI(false, QString());
    return true;
}

std::vector<FDocFileEntry> FormatterDocument::layoutFilesIn(const QString& folder)
{
    const QString type = CDVDFormatter::FormattingString("NimbrelStrFormatterDocumentType");
    std::vector<FDocFileEntry> entries;
    if (type.isEmpty() || !isFolder(folder))
        return entries;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.suffix() != type)
            continue;
        const QDateTime date = info.lastModified();
        if (date.isValid())
            entries.emplace_back(info.filePath(), date);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FDocFileEntry& a, const FDocFileEntry& b) { return a.compare(b); });
    return entries;
}

bool FormatterDocument::readLayoutFileIn(const QString& folder, bool onlyMarker, bool isHD, bool clearDualLayerBreaks,
                                         const QString& buildFolder)
{
    const QString type = CDVDFormatter::FormattingString("NimbrelStrFormatterDocumentType");
    for (const FDocFileEntry& entry : layoutFilesIn(folder)) {
        // A file that does not read leaves the record as it was; the next one is tried.
        const bool read = onlyMarker ? readMarkersFromFile(entry.path(), type, isHD, clearDualLayerBreaks)
                                     : readFromFile(entry.path(), type, isHD);
        if (read) {
            mFormatterRecord->setInputPath(buildFolder);
            return true;
        }
    }
    return false;
}

bool FormatterDocument::_doReadLayoutFile_VIDEO_TS(const QString& buildFolder, bool onlyMarker)
{
    return readLayoutFileIn(QDir(buildFolder).filePath(QStringLiteral("VIDEO_TS")), onlyMarker, false, true,
                            buildFolder);
}

bool FormatterDocument::_doReadLayoutFile_HVDVD_TS(const QString& buildFolder, bool onlyMarker,
                                                   bool clearDualLayerBreaks)
{
    return readLayoutFileIn(QDir(buildFolder).filePath(QStringLiteral("HVDVD_TS")), onlyMarker, true,
                            clearDualLayerBreaks, buildFolder);
}

bool FormatterDocument::_doReadLayoutFile(const QString& buildFolder, bool onlyMarker)
{
    if (_doReadLayoutFile_VIDEO_TS(buildFolder, onlyMarker)) {
        _doReadLayoutFile_HVDVD_TS(buildFolder, true, false);
        return true;
    }
    return _doReadLayoutFile_HVDVD_TS(buildFolder, onlyMarker, true);
}

bool FormatterDocument::readFileAt(const QString& folder)
{
    const QString type = CDVDFormatter::FormattingString("NimbrelStrFormatterDocumentType");
    if (type.isEmpty() || !isFolder(folder))
        return false;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.suffix() != type)
            continue;
        if (!readFromFile(info.filePath(), type, false))
            return false;
        mFormatterRecord->setInputPath(folder);
        return true;
    }
    return false;
}

// ---- The destination's medium ----

bool FormatterDocument::isDVDRecordableMedia()
{
    if (!mUDFFormatter)
        return false;
    CFormatterDevice* device = mUDFFormatter->GetDevice();
    if (!device)
        return false;
    const int type = device->GetDeviceType();
    return type == kDeviceTypeDVDRecorder ||
           (type == kDeviceTypeAuthoringRecorder && mFormatterRecord->tapeFormat() == FourCC("    "));
}

bool FormatterDocument::isDVDRecordableMediaWith100MegPad()
{
    return isDVDRecordableMedia() && mUDFFormatter->GetAdd100MBToGeneralDiscs();
}

uint32_t FormatterDocument::getFreeSectorsOnDVDRMedia()
{
    return mUDFFormatter ? mUDFFormatter->GetFreeSectors() : 0;
}

uint32_t FormatterDocument::_getFreeSectors()
{
    return mUDFFormatter ? mUDFFormatter->GetFreeSectors() : 0;
}

// ---- Folders ----

bool FormatterDocument::hasVIDEO_TSfolder(const QString& folder)
{
    if (!isFolder(folder))
        return false;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.fileName() == QLatin1String("VIDEO_TS") && !info.isHidden())
            return true;
    }
    return false;
}

// By its name: a link at the folder's place goes as a link, and nothing it leads to is touched.
bool FormatterDocument::_deleteFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    return !error;
}

void FormatterDocument::_deleteVIDEO_TSfolder()
{
    const QString input = mFormatterRecord->inputPath();
    if (input.isEmpty())
        return;
    for (const char* name : {"AUDIO_TS", "VIDEO_TS", "JACKET_P"})
        _deleteFolder(QDir(input).filePath(QString::fromLatin1(name)));
}

bool FormatterDocument::_isDualLayerSize(uint32_t media)
{
    return media == FourCC("2.66") || media == FourCC("30_G") || media == FourCC("8_5G") || media == FourCC("9.4G");
}
