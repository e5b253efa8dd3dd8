// The burn run of the formatter document: from the record (or, without a window, from the project
// and the scripting parameters) to a disc, an image file or a master, under the modal progress
// sheet, with the final result reported once.
#include "UDFBridge/UI/FormatterDocument.h"

#include "Compiler/DVDInterThreadMessenger.h"
#include "CoreUtils/PMR/PMR.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/FinalResults/FinalResults.h"
#include "DVDUtils/SleepRequestsDisruptor/SleepRequestsDisruptor.h"
#include "Glaze/Glaze.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"
#include "Support/FileCache.h"
#include "Burning/Tape/DDPFormatConverter.h"
#include "UDFBridge/UI/FormatterWindow.h"
#include "UDFBridge/UI/FormatterProgress.h"
#include "UDFBridge/Utils/OCThreadCommunicator.h"
#include "UDFBridge/Utils/OCThreadExecutor.h"
#include "UDFBuilder/Formatter/DiscFolderCheck.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <unistd.h>

namespace {

constexpr int32_t kErrCanceled = -27;
constexpr int32_t kErrSpace = -34;
constexpr int32_t kErrBuilding = -60;
constexpr int32_t kErrSize = -67;
constexpr int32_t kErrFormatting = -123;
constexpr int32_t kErrFolderDamaged = -39; // the built folder is not whole
constexpr int32_t kErrDeviceBusy = int32_t(0x80020021);

QString formattingText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(QString::fromLatin1(key), QString(), QStringLiteral("formatting"));
}

bool isRecordableRecorder(int type, uint32_t tapeFormat)
{
    return type == kDeviceTypeDVDRecorder || (type == 251 && tapeFormat == FourCC("    "));
}

void logMeasurements(int type, const PMRTimer& total, const PMRTimer& build, const PMRTimer& format)
{
    QString media;
    QString formatMedia;
    switch (type) {
    case 4:
    case 251:
        media = formatMedia = QStringLiteral("Media destination was DVD Recordable Media.");
        break;
    case 252:
        media = QStringLiteral("Media destination was DLT Tpe Device.");
        formatMedia = QStringLiteral("Media destination was DLT Tape Device.");
        break;
    case 253:
        media = formatMedia = QStringLiteral("Media destination was Layer0/layer1 folder content on Hard Disc.");
        break;
    case 254:
        media = formatMedia = QStringLiteral("Media destination was image file on Hard Disc.");
        break;
    default:
        break;
    }
    const QString buildText = (type == 4 || (type >= 251 && type <= 254))
                                  ? QStringLiteral("Time required to create DVD Video content on Hard Disc.")
                                  : QString();
    for (const char* name : {"Premastering", "Export"}) {
        PMRInstrument* instrument = pmrContext_instrument(QString::fromLatin1(name));
        if (!instrument)
            continue;
        pmrInstrument_logDouble(instrument, QStringLiteral("Build and Format Time"), pmrTimer_delta(&total), media);
        pmrInstrument_logDouble(instrument, QStringLiteral("Build Time"), pmrTimer_delta(&build), buildText);
        pmrInstrument_logDouble(instrument, QStringLiteral("Format Time"), pmrTimer_delta(&format), formatMedia);
    }
}

// The burn run's notes and result go to the project's log (the build log), from whichever thread the
// formatter logs on; level 0 is a plain line, any other a warning.
class ProjectBuildLog : public CProjectLog {
public:
    explicit ProjectBuildLog(const DVDCompileProject* project) : mProject(project) {}
    void SendMessageStringWithoutArgs(const std::string& text, int level) override
    {
        DVDInterThreadMessenger::SendMessageStringWithoutArgsForProject(mProject, QString::fromStdString(text),
                                                                        level == 0 ? eDVDLogPlain : eDVDLogWarning);
    }

private:
    const DVDCompileProject* mProject; // may be null: the open project's log
};

} // namespace

QString FormatterDocument::checkImageFilePath(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("No image file path was given.");
    const QFileInfo info(path);
    if (info.isRelative())
        return QStringLiteral("The image file path \"%1\" is not absolute.").arg(path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("The folder of the image file \"%1\" does not exist.").arg(path);
    if (::access(QFile::encodeName(folder.absoluteFilePath()).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("The folder of the image file \"%1\" is not writable.").arg(path);
    if (info.exists() || info.isSymLink()) {
        if (info.isSymLink() || !info.isFile())
            return QStringLiteral("The image file path \"%1\" names something other than a regular file.").arg(path);
    }
    return {};
}

void FormatterDocument::startedInsertMedia()
{
    if (mProgress)
        mProgress->suspendProgress();
}

void FormatterDocument::finishedInsertMedia()
{
    if (mProgress)
        mProgress->resumeProgress();
}

bool FormatterDocument::checkSizes(CFormatterDevice& destination, CDVDFormatterLogging& logger, int32_t& code,
                                   QString& text)
{
    FormatterDocumentRecord& r = *mFormatterRecord;
    CUDFDVDFormatter& f = *mUDFFormatter;
    auto fail = [&](int32_t c, const char* key) {
        code = c;
        text = formattingText(key);
        return false;
    };
    // Sector counts are unsigned 32-bit; the sums below are taken in 64 bits so that nothing wraps.
    const int type = destination.GetDeviceType();
    const uint64_t total = f.GetDiscBlockCount();
    const uint64_t freeSectors = _getFreeSectors();
    const uint64_t capacity = CDVDFormatter::GetBlockSizeForMedia(r.discMedia());
    const bool recorder = isRecordableRecorder(type, r.tapeFormat());
    const bool doubleLayerMedium = destination.IsDVDRecordableDoubleLayerMedia();

    if (r.discLayerCount() != FourCC("TWO ")) {
        if (!recorder) {
            if (total > capacity)
                return fail(kErrSize, "kDVDStrFormatterErrSingleLayerImageTooBig");
            const uint64_t pad = (type == 252 || type == 253) ? 32 : 0;
            if (freeSectors < total + pad)
                return fail(kErrSpace, "kDVDStrFormatterErrSpace");
        } else if (doubleLayerMedium) {
            if (freeSectors / 2 < total)
                return fail(kErrSpace, "kDVDStrFormatterErrLayer0TooBig");
        } else if (freeSectors < total) {
            return fail(kErrSpace, "kDVDStrFormatterErrSpace");
        }
        return true;
    }

    uint32_t low = 0, high = 0;
    f.GetLayerSwitchRange(low, high);
    if (mSingleLayerRecordable)
        low = 0;
    if (!mDoOnlyFormat) {
        CLayerbreakArray& list = *r.layerbreakArray();
        list.ClearDVDROMLayerbreakRecordsOnly();
        if (auto* entries = f.Get_DVDROM_LayerBreak_Array())
            for (const auto& e : *entries)
                list.AddLayerbreakEntry(e.kind, QString::fromStdString(e.path), e.sector, QString::fromStdString(e.name),
                                       e.isDefault, e.isHD);
    }
    std::vector<uint32_t> locations, offsets;
    const int64_t layer0 = r.getLayerbreakPos(low, high, locations, offsets, f.GetVOBLayout().get());
    const int64_t layer1 = int64_t(total) - layer0;
    if (mSingleLayerRecordable) {
        if (layer0 < 0)
            return fail(kErrSize, "kDVDStrFormatterErrLayer");
    } else {
        const bool onMedium = type == kDeviceTypeDVDRecorder && doubleLayerMedium;
        const uint64_t room = onMedium ? freeSectors : capacity;
        if (total > room)
            return fail(kErrSize, "kDVDStrFormatterErrDualLayerImageTooBig");
        if (layer0 < 0)
            return fail(kErrSize, "kDVDStrFormatterErrLayer");
        if (r.seamlessLayerBreak())
            logger.logMessage(formattingText("kDVDStrFormatterWarningSeamlessLayerbreakSet").toStdString(), 1);
        if (uint64_t(layer0) > room / 2)
            return fail(kErrSize, "kDVDStrFormatterErrLayer0TooBig");
        if (uint64_t(layer1) > room / 2)
            return fail(kErrSize, "kDVDStrFormatterErrLayer1TooBig");
        if (r.discDirection() == FourCC("OTP ") && layer0 < layer1)
            return fail(kErrSize, "kDVDStrFormatterErrLayer1GreaterThanLayer0");
        if (!onMedium) {
            bool space = true;
            if (type == 252)
                space = freeSectors >= uint64_t(layer0) + 32 && freeSectors >= uint64_t(layer1) + 32;
            else if (type == 251 && r.tapeFormat() != FourCC("    "))
                space = freeSectors >= uint64_t(layer0) && freeSectors >= uint64_t(layer1);
            else if (type == 253)
                space = freeSectors >= total + 48;
            else if (type == 254)
                space = freeSectors >= total;
            if (!space)
                return fail(kErrSpace, "kDVDStrFormatterErrSpace");
        }
    }
    f.SetLayerSwitch(uint32_t(layer0), &locations, &offsets);
    return true;
}

void FormatterDocument::doBurn(void* /*sender*/)
{
    FormatterDocumentRecord& r = *mFormatterRecord;

    // The build folder: the record's input folder, else the compiler folder of the defaults.
    QString buildPath = mDoUI ? r.inputPath() : QString();
    if (buildPath.isEmpty()) {
        buildPath = VEZIUserPreferences().getCompilerDirectory();
        TSAssert(!buildPath.isEmpty() && QFileInfo(buildPath).isWritable());
    }
    FinalResults_Initalize();
    // Each run starts with no failure recorded: the device layer keeps the first failure until it is
    // reset, and a run that failed (a file name since mended) would otherwise fail every later run of
    // the same window before it wrote.
    NimbrelError_Reset();
    ProjectBuildLog projectLog(mProject ? mProject->logProject : nullptr);
    CDVDFormatterLogging logger(&projectLog);
    // The window's settings are the run's.
    FormatterWindow* ui = mDoUI ? mWindow : nullptr;
    if (ui)
        ui->formatterRecordFromDialog();

    int32_t resultCode = 0;
    QString resultText;
    bool success = true;
    bool showResults = false;
    bool sleepDisabled = false;
    bool communicatorStarted = false;
    bool timings = false;
    PMRTimer totalTimer, buildTimer, formatTimer;
    pmrTimer_init(&totalTimer);
    pmrTimer_init(&buildTimer);
    pmrTimer_init(&formatTimer);
    CFormatterDevice* destination = nullptr;

    auto fail = [&](int32_t code, const char* key) {
        resultCode = code;
        resultText = formattingText(key);
        showResults = true;
        success = false;
    };
    auto stop = [&] {
        resultCode = kErrCanceled;
        resultText.clear();
        showResults = false;
        success = false;
    };

    [&] {
        // Which content the folder holds, and which the build will make.
        mVIDEO_TSFolderPresent = false;
        mHVDVD_TSFolderPresent = false;
        if (!r.inputPath().isEmpty()) {
            bool videoTS = false, hvdvdTS = false;
            CUDFDVDFormatter::ContainsDVDFolderContent(r.inputPath().toStdString(), videoTS, hvdvdTS);
            mVIDEO_TSFolderPresent = videoTS;
            mHVDVD_TSFolderPresent = hvdvdTS;
        }
        if (!mDoOnlyFormat) {
            if (isProjectHD() && mVIDEO_TSFolderPresent) {
                if (ui)
                    ui->_doVIDEO_TSPresentStopError();
                stop();
                return;
            }
            if (!isProjectHD() && mHVDVD_TSFolderPresent) {
                if (ui)
                    ui->_doHVDVD_TSPresentStopError();
                stop();
                return;
            }
            mHVDVD_TSFolderPresent = isProjectHD();
            mVIDEO_TSFolderPresent = !isProjectHD();
        } else if (mVIDEO_TSFolderPresent && mHVDVD_TSFolderPresent) {
            if (showBothFoldersStopError)
                showBothFoldersStopError();
            stop();
            return;
        } else if (mVIDEO_TSFolderPresent || mHVDVD_TSFolderPresent) {
            // Formatting a folder: what it holds is what the disc is, whether or not a layout file
            // came with it (a new record says DVD-Video, and the DVD-Video fix-ups must never touch an
            // HD manager).
            r.setDVDStandard(mHVDVD_TSFolderPresent ? FourCC("HD  ") : FourCC("SD  "));
        }

        if (mDoUI) {
            if (ui) {
                // The questions before anything is touched.
                if (r.withData() && !QFileInfo(r.dataInputPath()).isDir() && ui->_doDVD_ROMWarningAndStop()) {
                    stop();
                    return;
                }
                if (mDoOnlyFormat && r.selectedLayerbreakTag() == -2 && ui->_doLayerbreakpointWarningDialog() != 0) {
                    stop();
                    return;
                }
                if (!mDoOnlyFormat && !mReuseSet) {
                    bool reuse = mReuse;
                    if (ui->_doReuseDialog(r.inputPath(), reuse) != 0) {
                        stop();
                        return;
                    }
                    mReuse = reuse;
                    mReuseSet = true;
                }
            }
            destination = getWhereToRecord(mDestinationPopUp.selectedItem());
        } else {
            const QVariantMap& p = _transientParameters;
            const QString device = p.value(QStringLiteral("device")).toString();
            if (p.isEmpty() || device == QLatin1String("DVD Burner")) {
                destination = getFirstDVD_RDevice();
            } else if (device == QLatin1String("Hard Drive")
                       && p.value(QStringLiteral("outputFormat")).toString() == QLatin1String("Image")) {
                // The path comes from a script: refuse anything but a file in a writable folder.
                const QString image = p.value(QStringLiteral("image")).toString();
                const QString why = checkImageFilePath(image);
                if (!why.isEmpty()) {
                    resultCode = kErrBuilding;
                    resultText = why;
                    showResults = true;
                    success = false;
                    return;
                }
                r.setDeviceString(QStringLiteral("output to file"));
                destination = getImageFileDevice();
                if (destination)
                    destination->SetCFURL(QFileInfo(image).absoluteFilePath().toStdString());
            }
        }
        if (!destination) {
            fail(kErrBuilding, "kDVDStrFormatterErrBuilding");
            return;
        }
        timings = true;

        // Make the medium ready.
        if (!mUDFFormatter)
            mUDFFormatter = std::make_unique<CUDFDVDFormatter>(mActions.get());
        CUDFDVDFormatter& f = *mUDFFormatter;
        f.SetLogging(&logger);
        OCThreadCommunicator::start();
        communicatorStarted = true;
        f.SetDevice(destination);
        f.SetTapeFormat(r.tapeFormat());
        if (!f.InsertMedia(1)) {
            if (NimbrelError_GetError() == kErrDeviceBusy) {
                resultCode = kErrDeviceBusy;
                resultText = QStringLiteral("Device is busy");
            } else {
                if (!mDoUI)
                    mWasCanceled = true;
                resultCode = kErrCanceled;
                resultText.clear();
            }
            showResults = true;
            success = false;
            return;
        }

        // The last questions (asked through the window; a windowless run has nobody to ask).
        const int type = destination->GetDeviceType();
        mSingleLayerRecordable = false;
        if (ui) {
            if (type == kDeviceTypeDVDRecorder && destination->IsRewritableMedia() &&
                destination->RewritableMediaHasContent() && ui->_doDVDMediaEraseWarningDialog() != 0) {
                stop();
                return;
            }
            if (r.discLayerCount() == FourCC("TWO ") &&
                ((type == kDeviceTypeDVDRecorder && !destination->IsDVDRecordableDoubleLayerMedia()) ||
                 (type == 251 && r.tapeFormat() == FourCC("    ")))) {
                if (ui->_doLayerbreakpointDVDRMediaWarningDialog() != 0) {
                    stop();
                    return;
                }
                mSingleLayerRecordable = true;
            }
            if (r.regionCodes() == 255 && ui->_doRMANotSetWarning(true)) {
                stop();
                return;
            }
        }

        // Build (for build and format) and prepare.
        Platform::NotificationCenter::defaultCenter().postNotification(
            QString::fromLatin1(TarnelDisableSleepNotification), this);
        sleepDisabled = true;
        pmrTimer_begin(&totalTimer);
        if (mDoFormattingCallback) {
            pmrTimer_begin(&buildTimer);
            if (!mDoFormattingCallback(mDoFormattingCallbackRefcon, buildPath, mReuse, isProjectHD(), this)) {
                fail(kErrBuilding, "kDVDStrFormatterErrBuilding");
                return;
            }
            pmrTimer_end(&buildTimer);
            _doReadLayoutFile(buildPath, mDoUI);
        }
        pmrTimer_begin(&formatTimer);
        if (mDoUI) {
            prepareInformation(true);
            if (NimbrelError_GetError() == 82) {
                fail(kErrSize, "No HD DVD ver 1.0 Content Found warning");
                return;
            }
        } else {
            prepareInformationNoUI(true, buildPath);
        }

        // What the destination cannot write is only noted.
        if (r.tapeFormat() == FourCC("    ")) {
            COutputDevice* output = f.GetDevice() ? f.GetDevice()->GetDevice() : nullptr;
            auto note = [&](bool unsupported, const char* text) {
                if (unsupported)
                    logger.logMessage(text, 1);
            };
            note(r.discCGMS() != FourCC("PERM") && !(output && output->SupportsCGMS()), "Device does not support CGMS");
            note(r.discCSS() == FourCC("ON  ") && !(output && output->SupportsCSS()), "Device does not support CSS");
            note(r.macrovisionLevel() != FourCC("OFF ") && !(output && output->SupportsMacrovision()),
                 "Device does not support Macrovision");
        }
        // A folder whose information files do not match its video files (a VOB cut short or missing,
        // an information file damaged or gone, a video file no information file names) is no disc:
        // nothing is written of it.
        if (const QString fault = DiscFolderCheck::check(r.inputPath().isEmpty() ? buildPath : r.inputPath());
            !fault.isEmpty()) {
            resultCode = kErrFolderDamaged;
            resultText = fault;
            showResults = true;
            success = false;
            return;
        }
        f.SetDiscSizePhase2();
        f.SetCSSPhase2();
        if (!checkSizes(*destination, logger, resultCode, resultText)) {
            showResults = true;
            success = false;
            return;
        }

        // The writing run under the progress sheet.
        ModalProgressSheet sheet;
        sheet.setTextOfField_1(formattingText("NimbrelStrFormatting"));
        sheet.setCallback(this);
        mProgress = &sheet;
        CFileCache::StartCache(buildPath.toStdString());
        VarnelThread_Start();
        // The end of the formatter thread looks at once instead of at the next half-second turn.
        f.SetFinishedNotice([&sheet] { sheet.wake(); });
        try {
            if (f.Start()) {
                _oldstate = 0;
                // Without a window of its own the run's sheet is the application's main window's,
                // whichever window (a floating module) is active.
                QWidget* window = ui ? static_cast<QWidget*>(ui) : Glaze::mainWindow();
                if (!window)
                    window = QApplication::activeWindow();
                sheet.runModalSession(window);
            }
        } catch (...) {
            resultCode = kErrFormatting;
            resultText = formattingText("kDVDStrFormatterErrFormatting");
            success = false;
        }
        f.SetFinishedNotice({});
        CFileCache::StopCache();
        VarnelThread_Stop();
        mProgress = nullptr;
        showResults = true;

        // An HD master written as tape-image files becomes one DDP 3.00 or CMF 2.00 set.
        CFormatterDevice* written = f.GetDevice();
        if (success && written && written->GetDeviceType() == 253 &&
            (r.tapeFormat() == FourCC("DDP3") || r.tapeFormat() == FourCC("CMF2"))) {
            r.setImageFilePath(QString::fromStdString(written->GetCFURL()));
            std::string why;
            const int converted = DDPFormatConverter::convertFormatWithRecord(&r, &why);
            if (converted != 0) {
                resultCode = converted;
                resultText = why.empty() ? formattingText("kDVDStrFormatterErrFormatting") : QString::fromStdString(why);
                success = false;
            }
        }
    }();

    if (timings) {
        pmrTimer_end(&totalTimer);
        pmrTimer_end(&formatTimer);
        logMeasurements(destination->GetDeviceType(), totalTimer, buildTimer, formatTimer);
    }

    // One final result.
    std::string message;
    // The run logs its one result below, the formatter's message in it: the formatter logging its
    // own as well put "finished successfully" in the log twice, and beside the reason of a run that
    // failed before anything was written.
    if (mUDFFormatter)
        mUDFFormatter->SetLogging(nullptr);
    const int32_t status = mUDFFormatter ? mUDFFormatter->FinishAndCopyMessage(message) : 0;
    if (sleepDisabled)
        Platform::NotificationCenter::defaultCenter().postNotification(
            QString::fromLatin1(TarnelEnableSleepNotification), this);
    if (communicatorStarted)
        OCThreadCommunicator::stop();
    int32_t result;
    QString text;
    int logFlag = 1;
    // A run the author stopped before writing (the save panel or the medium's question cancelled)
    // reports that it was stopped: the formatter's status then only tells how far it had come (its
    // text "Working…"), which is no reason for a failure.
    const bool stoppedBeforeWriting = !success && resultCode == kErrCanceled;
    if (!stoppedBeforeWriting && (success || status < 0)) {
        result = status;
        text = status == kErrSpace ? formattingText("kDVDStrFormatterErrSpace") : QString::fromStdString(message);
        logFlag = status >= 0 ? 0 : 1;
    } else {
        result = resultCode;
        text = resultText;
    }
    FinalResults_SetResult(result);
    FinalResults_SetResultMessageString(text);
    mLastResultReport = FinalResults_GetResults();
    mLastResultTitle = FinalResults_GetResultTitle();
    logger.logMessage(mLastResultReport.toStdString(), logFlag);
    mLastResult = result;
    mLastResultText = text;
    // Nobody answers an alert of a windowless run (a script, a burn started from the menu): its
    // result goes to its caller and the log.
    if (showResults && mDoUI)
        FinalResults_ShowResults();
    FinalResults_Delete();
    if (mUDFFormatter) {
        mUDFFormatter->SetLogging(nullptr);
        mUDFFormatter->ClearStatus();
    }
    // A successful windowed run ends the window; a failed one leaves it for another try.
    if (ui && success && result >= 0)
        ui->endAfterSuccessfulRun();
}

void FormatterDocument::idleProgress()
{
    if (!mUDFFormatter || !mProgress)
        return;
    try {
        CUDFDVDFormatter& f = *mUDFFormatter;
        int part = 0, total = 0, state = 0;
        std::string text;
        const int32_t status = f.GetStatus(part, total, text, state);
        if (state != _oldstate) {
            _oldstate = state;
            mProgress->setTextOfField_2(QString::fromStdString(text));
            bool enable = true;
            if (state == 1) {
                CFormatterDevice* device = f.GetDevice();
                enable = !(device && isRecordableRecorder(device->GetDeviceType(), mFormatterRecord->tapeFormat()));
            } else if (state == 3 || state == 8) {
                enable = false;
            }
            mProgress->enableCancelButton(enable);
        }
        mProgress->setProgress(part, total);
        if (state == 6 || state == 7) {
            if (state == 7)
                f.ShutDown();
            if (f.writingIsFinished())
                mProgress->stopModalSession();
        } else if (status < 0) {
            f.Abort();
            mProgress->stopModalSession();
        }
        OCThreadCommunicator::idle();
    } catch (...) {
    }
}

int32_t FormatterDocument::cancelProgress()
{
    if (!mUDFFormatter)
        return 0;
    CFormatterDevice* device = mUDFFormatter->GetDevice();
    if (device && device->IsTimeCritical() && mFormatterRecord->simulationMode() != FourCC("ON  ")) {
        // A sheet on the window the run's progress sheet belongs to (the run's own window, or the
        // main window for a windowless run), whichever window is active; texts from the strings table.
        QWidget* window = mProgress ? mProgress->parentWindow() : nullptr;
        if (!window)
            window = mDoUI && mWindow ? static_cast<QWidget*>(mWindow) : Glaze::mainWindow();
        QMessageBox box(QMessageBox::Warning, QString(), formattingText("Stopping disc writing"),
                        QMessageBox::NoButton, window);
        box.setObjectName(QStringLiteral("FormatterAlert"));
        if (window)
            box.setWindowFlag(Qt::Sheet);
        box.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        box.setInformativeText(formattingText("Stopping may produce unreliable disc"));
        QPushButton* dontStop = box.addButton(formattingText("Don't Stop"), QMessageBox::RejectRole);
        box.addButton(formattingText("Stop"), QMessageBox::AcceptRole);
        box.setDefaultButton(dontStop);
        box.exec();
        if (box.clickedButton() == static_cast<QAbstractButton*>(dontStop))
            return -50;
    }
    mUDFFormatter->Abort();
    return 0;
}
