#include "UDFBridge/QAVDLTReaderShim.h"

#include "Burning/Tape/CDVDTapeReader.h"
#include "UDFBridge/UI/FormatterProgress.h"
#include "UDFBridge/Utils/OCThreadCommunicator.h"
#include "UDFBuilder/Formatter/CFormatterDevice.h"
#include "UDFBuilder/Utilities/NimbrelErrorHandler.h"

#include "Glaze/Glaze.h"
#include "PowerPlant/Resources.h"
#include "Runtime/Bundle.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int16_t kReadFailedEntry = 81; // of the general texts: "… ^0" with the error text

QString formatting(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Solvane"))
        .localizedString(QString::fromUtf8(key), QString(), QStringLiteral("formatting"));
}

// An alert whose texts are never markup (an error text may hold a path with "<").
int runAlert(QWidget* window, QMessageBox::Icon icon, const QString& title, const QString& message,
             const QString& button, const char* name)
{
    QMessageBox box(icon, QString(), title, QMessageBox::NoButton, window);
    box.setObjectName(QString::fromLatin1(name));
    box.setTextFormat(Qt::PlainText);
    if (!message.isEmpty())
        box.setInformativeText(message);
    box.addButton(button, QMessageBox::AcceptRole);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    return box.exec();
}

} // namespace

QAVDLTReaderShim::QAVDLTReaderShim() = default;

QAVDLTReaderShim::~QAVDLTReaderShim()
{
    delete mInDevice;
}

CFormatterDevice* QAVDLTReaderShim::getFromWhereToRead()
{
    std::vector<CFormatterDevice*> devices;
    CFormatterDevice::GetTapeDeviceList(devices);
    CFormatterDevice* drive = nullptr;
    for (CFormatterDevice* device : devices) {
        if (!drive && device->GetDeviceType() == kDeviceTypeTapeDrive)
            drive = device;
        else
            delete device;
    }
    return drive;
}

int32_t QAVDLTReaderShim::getWhereToWrite()
{
    const QString title = formatting("kDVDStrFormatterSaveDiscImageTitle");
    const QString proposed = formatting("NimbrelStrImageDocument");
    std::string path;
    if (CDestinationChooser* chooser = CFormatterDevice::GetDestinationChooser()) {
        bool failed = false;
        if (!chooser->ChooseImageFile(title.toStdString(), proposed.toStdString(), QDir::homePath().toStdString(),
                                      path, failed) || path.empty())
            return -43;
    } else {
        const QString chosen =
            QFileDialog::getSaveFileName(getMyWindow(), title, QDir::home().filePath(proposed));
        if (chosen.isEmpty())
            return -43;
        path = QDir::toNativeSeparators(chosen).toStdString();
    }
    mOutputURL = path;
    return 0;
}

QWidget* QAVDLTReaderShim::getMyWindow()
{
    // The workspace window lives in the user interface above this library: it is the window that
    // stays main while a floating module (which cannot be main) is the active one.
    if (QWidget* window = Glaze::mainWindow())
        return window;
    return QApplication::activeWindow();
}

void QAVDLTReaderShim::_showNoTapeError()
{
    runAlert(getMyWindow(), QMessageBox::Warning, formatting("No Tape Found Error"),
             formatting("No Tape Found Errortext"), formatting("CancelKey"), "NoTapeFoundAlert");
}

void QAVDLTReaderShim::showFailure(const QString& message)
{
    runAlert(getMyWindow(), QMessageBox::Critical, message, QString(), QStringLiteral("OK"), "TapeReadFailedAlert");
}

QString QAVDLTReaderShim::failureMessage(const QString& errorText)
{
    OpenNimbrelResources();
    unsigned char format[256];
    PowerPlant::GetIndString(format, kGeneralTextsList, kReadFailedEntry);
    QString text = QString::fromLatin1(reinterpret_cast<const char*>(format + 1), format[0]);
    if (text.isEmpty())
        return errorText;
    return text.replace(QStringLiteral("^0"), errorText);
}

void QAVDLTReaderShim::startedInsertMedia()
{
    if (mProgress)
        mProgress->suspendProgress();
}

void QAVDLTReaderShim::finishedInsertMedia()
{
    if (mProgress)
        mProgress->resumeProgress();
}

int32_t QAVDLTReaderShim::doReading()
{
    delete mInDevice;
    mInDevice = getFromWhereToRead();
    if (!mInDevice) {
        _showNoTapeError();
        return 0;
    }
    OpenNimbrelResources();
    if (getWhereToWrite() != 0)
        return 0;

    CTrueWritingActions actions(this);
    OCThreadCommunicator::start();
    auto reader = std::make_unique<CDVDTapeReader>(mInDevice, mOutputURL, &actions);

    FormatterProgress progress;
    mProgress = &progress;
    progress.show(getMyWindow());
    progress.setTextOfField_1(formatting("kDVDStrDLTReaderReadingTape"));

    reader->DoReading();
    TReadingState shown = kReadingNone;
    bool first = true;
    for (;;) {
        long done = 0, total = 0;
        std::string text;
        TReadingState state = kReadingNone;
        const int32_t status = reader->GetStatus(done, total, text, &state);
        if (first || state != shown) {
            progress.setTextOfField_2(QString::fromStdString(text));
            shown = state;
            first = false;
        }
        progress.setProgress(int32_t(done), int32_t(total));
        if (progress.didUserCancel())
            reader->Abort();
        if (state == kReadingFinished || status < 0)
            break;
        OCThreadCommunicator::idle();
        if (progress.runSession() != FormatterProgress::kRunContinues)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(333340));
    }
    progress.closeProgress();
    mProgress = nullptr;

    // The reader aborts and joins its thread when it still runs.
    reader.reset();
    if (NimbrelError_GetError() != 0)
        showFailure(failureMessage(NimbrelError_GetErrorString(true)));
    OCThreadCommunicator::stop();
    mOutputURL.clear();
    return 0;
}
