// The format-and-burn document: the settings of one format or burn of a built project (its
// FormatterDocumentRecord), the formatter that builds and writes the image, the destinations it can
// write to, and the layout file that a build leaves beside its VIDEO_TS (or HVDVD_TS) folder.
//
// The user interface makes it through QAVFormatterShim; the compilers open one without a window
// after writing the IFO files, fill it from the project, add the layer-break candidates and close
// it, which writes the layout file:
//
//     FormatterDocument* doc = FormatterDocumentRegistry::shared().openUntitledDocumentOfType(
//         FormatterDocument::kDocumentType, false);
//     doc->setFromProject(info);                       // fills the record and sizes the build
//     doc->addLayerbreakEntry(0, "Movie", 1234, "Chapter 2", true, false);
//     doc->close();                                    // VIDEO_TS/<project>.layout
//
// Every operation runs on the main thread; the windowed preparation runs the formatter's Prepare on
// a thread of its own while the main thread keeps its event loop.
#pragma once

#include "Burning/Devices/COutputDevice.h"
#include "DVDUtils/ModalProgress/ModalProgressController.h"
#include "UDFBridge/UI/FormatterDocumentRecord.h"
#include "UDFBridge/UI/FormatterLayerBreakMenu.h"
#include "UDFBridge/UI/FormatterProjectInfo.h"
#include "UDFBridge/UI/ModalProgressSheet.h"

#include <QDialog> // the progress controller keeps a guarded pointer to its window
#include <QString>
#include <QVariantMap>
#include <QDateTime>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class CDVDFormatterLogging;
class CFormatterDevice;
class CUDFDVDFormatter;
class CUDFPreparationProgressIdler;
class FormatterDocument;
class FormatterWindow;
class QAVFormatterShim;

// One candidate layout file found in a build folder.
class FDocFileEntry {
public:
    FDocFileEntry(const QString& path, const QDateTime& date) : _path(path), _date(date) {}
    const QString& path() const { return _path; }
    const QDateTime& date() const { return _date; }
    // Earlier modification dates first.
    bool compare(const FDocFileEntry& other) const { return _date < other._date; }

private:
    QString _path;
    QDateTime _date;
};

// A pop-up of the formatter window as the document keeps it: the items with their tags, the
// selection and whether it can be used. The window shows these; without a window they are the
// whole state.
struct FormatterPopUp {
    struct Item {
        QString title;
        int tag = 0;
    };
    std::vector<Item> items;
    int selectedIndex = -1;
    bool enabled = true;

    void removeAllItems()
    {
        items.clear();
        selectedIndex = -1;
    }
    void addItem(const QString& title, int tag) { items.push_back({title, tag}); }
    const Item* selectedItem() const
    {
        return selectedIndex >= 0 && size_t(selectedIndex) < items.size() ? &items[size_t(selectedIndex)] : nullptr;
    }
    int indexOfItemWithTag(int tag) const
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].tag == tag)
                return int(i);
        return -1;
    }
};

// The open formatter documents, at most one per project. Made and looked up on the main thread;
// the build thread reaches it through the main-thread hand-off.
class FormatterDocumentRegistry {
public:
    static FormatterDocumentRegistry& shared();

    // Whether new documents build their window (documents made while it is off have none).
    bool shouldCreateUI() const { return mShouldCreateUI; }
    void setShouldCreateUI(bool on) { mShouldCreateUI = on; }

    // A new untitled document of the type; nullptr for any other type. The registry owns it until
    // it is closed. display is not used: the caller shows the window when it wants it.
    FormatterDocument* openUntitledDocumentOfType(const QString& type, bool display);
    // The open documents in the order they were opened.
    const std::vector<std::unique_ptr<FormatterDocument>>& documents() const { return mDocuments; }
    // The open document filled from the project with that path, or nullptr.
    FormatterDocument* documentForProject(const QString& projectPath) const;
    // Forgets and deletes the document (the end of its close).
    void removeDocument(FormatterDocument* document);

private:
    std::vector<std::unique_ptr<FormatterDocument>> mDocuments;
    bool mShouldCreateUI = true;
};

// The text of a byte count for the formatter window ("4.7 GB").
namespace UDVDResources {
QString CreateNumToSizeStr(uint64_t bytes);
}

class FormatterDocument : public CWritingActionsTarget, public ModalProgressCaller, public ModalProgressCallback {
    // The window reads and sets the folder flags, the reuse answer and the layer-break marker.
    friend class FormatterWindow;

public:
    static constexpr const char* kDocumentType = "VantaroFormatter";
    // The build callback: reference constant, build folder, reuse flag, HD flag, this document;
    // true when the build succeeded.
    using DoFormattingCallback = std::function<bool(void* refcon, const QString& buildPath, bool reuse, bool isHD,
                                                    FormatterDocument* document)>;
    // Where the destination list comes from (all recorders, tape drives and file destinations by
    // default); the caller owns the devices it appends.
    using DeviceListSource = std::function<void(std::vector<CFormatterDevice*>&)>;

    // The output-format tags of the output-format pop-up.
    enum : int { kFormatDDP = 0, kFormatCMF = 1, kFormatImage = 2, kFormatStandard = 3, kFormatDDP2 = 4,
                 kFormatDDP3 = 5, kFormatCMF2 = 6 };

    // init: a new record, the destinations, format-only mode.
    explicit FormatterDocument(bool createUI = false);
    ~FormatterDocument() override;
    FormatterDocument(const FormatterDocument&) = delete;
    FormatterDocument& operator=(const FormatterDocument&) = delete;

    // ---- Lifecycle and settings ----
    QString windowNibName() const { return QStringLiteral("FormatterDocument"); }
    void setWithUI(bool on) { mDoUI = on; }
    bool withUI() const { return mDoUI; }
    void setDoOnlyFormat(bool on) { mDoOnlyFormat = on; }
    bool doOnlyFormat() const { return mDoOnlyFormat; }
    void setDoFormattingCallback(DoFormattingCallback callback, void* refcon);
    void setPreparationRunning(bool on) { mPreparationRunning = on; }
    bool preparationRunning() const { return mPreparationRunning; }
    void setProject(const FormatterProjectInfo* project);
    const FormatterProjectInfo* project() const { return mProject ? &*mProject : nullptr; }
    void setQAVFormatterShim(QAVFormatterShim* shim) { mQAVFormatterShim = shim; }
    QAVFormatterShim* formatterShim() const { return mQAVFormatterShim; }
    void setTransientParameters(const QVariantMap& parameters) { _transientParameters = parameters; }
    const QVariantMap& transientParameters() const { return _transientParameters; }
    void setWasCanceled(bool on) { mWasCanceled = on; }
    bool documentWasOpened() const { return mDocumentWasOpened; }
    void setDocumentWasOpened(bool on) { mDocumentWasOpened = on; }
    bool weHaveLegitProjectInfo() const { return mWeHaveLegitProjectInfo; }
    bool showDVDROMFileLayerBreaks() const { return mSHOW_DVDROM_FILE_LAYER_BREAKS; }

    // Fills the record from the project and sizes the build folder.
    void setFromProject(const FormatterProjectInfo& project);
    bool isProjectHD() const;
    // Settles an unknown DVD standard from the input folder; false when it holds both VIDEO_TS and
    // HVDVD_TS content.
    bool validateDVDStandard();
    // Writes the layout file (when there is something legitimate to write). Answers false when that
    // write failed; the failure is also logged. The registry's documents are deleted by their close.
    bool close();

    // The layout file at path (the type is not used) and at folder/name (the layout extension is
    // added to a name without one).
    bool writeToFile(const QString& path, const QString& type);
    bool writeFileAt(const QString& folder, const QString& name);
    // The folder and path that closing writes the layout file to; empty when closing writes none.
    QString layoutFilePath() const;
    // The layout file of a disc or project name in a build folder's VIDEO_TS or HVDVD_TS: the one
    // rule by which the file is written and looked for. A name names a file in that folder and
    // nothing else: only its last path component counts, one that names no file gives the default
    // name, and the layout extension always ends it (so that "Vol.2" is found again as "Vol.2.layout").
    static QString layoutFileName(const QString& name);
    static QString layoutFilePathIn(const QString& buildFolder, bool isHD, const QString& name);

    FormatterDocumentRecord* record() { return mFormatterRecord.get(); }
    const FormatterDocumentRecord* record() const { return mFormatterRecord.get(); }
    CUDFDVDFormatter* formatter() const { return mUDFFormatter.get(); }

    // ---- Used by the compilers while they write the layout file (kind: 0-based title-set index) ----
    void addLayerbreakEntry(int32_t kind, const QString& trackName, uint32_t blockNumber, const QString& name,
                            bool isDefault, bool isHDDVDContent);
    void addLayerbreakEntryBit(int32_t kind, uint32_t blockNumber, uint64_t bitNumber);

    // ---- Preparation ----
    // Windowed documents: prepares on a thread under a progress window; in format-only mode the
    // layer-break menu is then rebuilt and its candidates enabled by what fits the new image; the
    // window shows the result; the cancel is cleared.
    void prepareInformation(bool value);
    // Hands the settings and the folders to the formatter and sizes the image; afterwards the
    // record's block counts hold the image's size, or 0 and 0.
    void prepareInformationNoUI(bool value, const QString& buildPath);
    void doPreparing();
    // The progress window's Cancel: asks the formatter to stop and lets the window run on until the
    // preparation thread has ended.
    bool cancelCalledInProgress(ModalProgressController* controller) override;
    ModalProgressController* _mProgressController() const { return mProgressController.get(); }
    bool cancelCalled() const { return mCancelCalled; }

    // ---- Layout files of a build folder ----
    bool readFromFile(const QString& path, const QString& type, bool isHDDVDContent);
    bool readMarkersFromFile(const QString& path, const QString& type, bool isHDDVDContent, bool clearDualLayerBreaks);
    bool _doReadLayoutFile(const QString& buildFolder, bool onlyMarker);
    bool _doReadLayoutFile_VIDEO_TS(const QString& buildFolder, bool onlyMarker);
    bool _doReadLayoutFile_HVDVD_TS(const QString& buildFolder, bool onlyMarker, bool clearDualLayerBreaks);
    bool readFileAt(const QString& folder);
    // The layout files of a folder (searched recursively), earliest modification first.
    static std::vector<FDocFileEntry> layoutFilesIn(const QString& folder);

    // ---- The destination's medium ----
    bool isDVDRecordableMedia();
    bool isDVDRecordableMediaWith100MegPad();
    uint32_t getFreeSectorsOnDVDRMedia();
    uint32_t _getFreeSectors();

    // ---- Folders ----
    static bool hasVIDEO_TSfolder(const QString& folder);
    static bool _deleteFolder(const QString& path);
    void _deleteVIDEO_TSfolder();
    static bool _isDualLayerSize(uint32_t media);
    bool videoTSFolderPresent() const { return mVIDEO_TSFolderPresent; }
    bool hvdvdTSFolderPresent() const { return mHVDVD_TSFolderPresent; }

    // ---- Destinations ----
    // The destination list is made when it is first asked for, not with the document: a document
    // that only writes the layout file looks for no drive, and one that writes an image file lists
    // the file destinations alone. The drives are scanned for once anything asks about a drive (the
    // window's destination menu, a recorder destination). With a source set, the source makes the
    // whole list at once.
    static void setDeviceListSource(DeviceListSource source);
    void initDestination();
    // How many times this document has scanned for drives (0 or 1).
    int driveScanCount() const { return mDriveScans; }
    void deallocDestination();
    void awakeFromNibDestination() {}
    size_t getDeviceListSize() const;
    CFormatterDevice* getDeviceAt(size_t index) const;
    CFormatterDevice* getImageFileDevice() const;
    CFormatterDevice* getImageTapeDevice() const;
    CFormatterDevice* getFirstDVD_RDevice() const;
    // The device a destination item (with the selected output format) writes to, or nullptr.
    CFormatterDevice* getWhereToRecord(const FormatterPopUp::Item* item) const;
    void generateDeviceMenu();
    void didSelectOutputDevice(const FormatterPopUp::Item* item);
    void doSelectOutputDevice(int index);
    void doSelectOutputFormat(int index);
    void updateDeviceStringFormSelection();
    uint32_t tapeFormat() const;
    void updateDeviceString(const FormatterPopUp::Item* item);
    // The tape format code of an output-format tag ('    ' for the image, the standard DVD and none).
    static uint32_t tapeFormatForTag(int tag);

    FormatterPopUp& destinationPopUp() { return mDestinationPopUp; }
    FormatterPopUp& outputFormatPopUp() { return mOutputFormatPopUp; }
    bool isRealDevice() const { return mIsRealDevice; }
    bool simulationEnabled() const { return mSimulationEnabled; }
    bool losslessEnabled() const { return mLosslessEnabled; }

    // ---- Hooks of the window and the burn run (none without a window) ----
    // The burn button's title follows the destination.
    std::function<void()> updateBurnButtonName;
    // Shown when a windowed format-only request finds no layout file in the build folder.
    std::function<void()> showLayoutFileNotFoundAlert;
    // Shown when the input folder holds both VIDEO_TS and HVDVD_TS content.
    std::function<void()> showBothFoldersStopError;
    // After a windowed preparation: the window shows the sizes and the layer-break menu it left.
    std::function<void()> showPreparedInformation;

    // CWritingActionsTarget: the formatter's media and recording events (the burn run shows them).
    // While the burn run's progress sheet exists the media sheet takes its place.
    void startedInsertMedia() override;
    void finishedInsertMedia() override;
    void startRecordingProgress() override {}
    void updateRecordingProgress(double) override {}
    void finishRecordingProgress() override {}

    // ---- The burn run (FormatterDocumentBurn.cpp) ----
    // From the record (or, without a window, the project and the transient parameters) to a disc,
    // image file or master; the outcome is the final result, kept by lastResult()/lastResultText()
    // and logged. Only a run with a window shows it in an alert: a windowless run leaves it to its
    // caller (lastResultTitle()/lastResultReport() are the alert's texts).
    void doBurn(void* sender);
    // The progress sheet's callbacks during the writing run.
    void idleProgress() override;
    int32_t cancelProgress() override;
    void setRecordingMessage(const QString&) {}
    bool cancelWriting() const { return false; }
    bool writingIsFinished() const { return false; }
    // The image path a scripted "Hard Drive" request names: empty when it may be written, else the
    // reason (absolute path, existing writable folder, and no existing entry other than a file).
    static QString checkImageFilePath(const QString& path);
    int32_t lastResult() const { return mLastResult; }
    const QString& lastResultText() const { return mLastResultText; }
    const QString& lastResultTitle() const { return mLastResultTitle; }
    const QString& lastResultReport() const { return mLastResultReport; }
    bool reuse() const { return mReuse; }

    // ---- The layer-break pop-up (FormatterLayerBreakMenu.cpp) ----
    // The window's fixed items: "-1" and "0" both mean no entry chosen.
    void resetLayerBreakPopUp();
    void displayLayerBreakMenu();
    void updateLayerBreakMenu();
    void doSelectLayerBreak(LayerBreakMenuItem* item);
    void doSelectLayerBrkPoint(const LayerBreakMenuItem& item);
    LayerBreakMenuItem* _findLayerBreakSubmenuItemWithTag(int tag);
    void _deleteLayerBreakMenuEntries();
    bool isInLayerbreakRange(uint32_t sector);
    // Parallel track path: whether both layers of an image of total blocks, broken at sector, fit
    // the layer capacity of the medium (media and size codes of the record).
    static bool layerBreakFits(uint32_t sector, uint32_t total, uint32_t media, uint32_t size);
    LayerBreakPopUp& layerBreakPopUp() { return mDualLayerBrkPtButton; }
    const std::vector<std::unique_ptr<LayerBreakSubmenu>>& layerBreakSubmenus() const { return _layerBreakMenuArray; }
    LayerBreakMenuItem* currentLayerbreakChoice() const { return mCurrentLayerbreakChoice; }
    void setShowDVDROMFileLayerBreaks(bool on) { mSHOW_DVDROM_FILE_LAYER_BREAKS = on; }
    // "Track::Marker" of the project's layer-break marker (build and format); empty without one.
    const QString& defaultMarkerString() const { return _defaultMarkerString; }

    // ---- The window (FormatterWindow.cpp); none for windowless documents ----
    // The window asks the burn run's questions and ends its modal run when the run succeeds.
    void setWindow(FormatterWindow* window) { mWindow = window; }
    FormatterWindow* window() const { return mWindow; }

private:
    // The sector a candidate's submenu item stands for.
    uint32_t layerBreakEntrySector(size_t index) const;
    QString layerBreakChoiceTitle(size_t index) const;
    void showLayerBreakChoice(const QString& title, int tag);
    void removeShownLayerBreakChoice();
    // The size and layer-break checks before writing; false with the failure's code and text.
    bool checkSizes(CFormatterDevice& destination, CDVDFormatterLogging& logger, int32_t& code, QString& text);
    bool readLayoutFileIn(const QString& folder, bool onlyMarker, bool isHD, bool clearDualLayerBreaks,
                          const QString& buildFolder);
    // The body of the preparation thread.
    void preparationThread();
    // Each preparation starts uncancelled, whatever a late cancel of the previous one left behind.
    void clearFormatterCancel();
    void logKeyedText(const char* key);
    CFormatterDevice* hardDiskDeviceForFormat(int formatTag) const;

    std::unique_ptr<FormatterDocumentRecord> mFormatterRecord;
    std::optional<FormatterProjectInfo> mProject;
    bool mDocumentWasOpened = false;
    bool mDoUI = false;
    bool mCreateUI = false;
    bool mDoOnlyFormat = true;
    bool mWeHaveLegitProjectInfo = false;
    bool mIsRealDevice = false;
    bool mReuseSet = false;
    bool mReuse = false;
    bool mWasCanceled = false;
    DoFormattingCallback mDoFormattingCallback;
    void* mDoFormattingCallbackRefcon = nullptr;
    std::unique_ptr<CTrueWritingActions> mActions;
    std::unique_ptr<CUDFDVDFormatter> mUDFFormatter;
    std::unique_ptr<ModalProgressController> mProgressController;
    std::unique_ptr<CUDFPreparationProgressIdler> mPreparationIdler;
    QAVFormatterShim* mQAVFormatterShim = nullptr;
    // Written by the preparation thread, read by the main thread.
    std::atomic<bool> mPreparationRunning{false};
    std::atomic<bool> mCancelCalled{false};
    std::thread mPreparationThread;
    bool mSHOW_DVDROM_FILE_LAYER_BREAKS = false;
    bool mVIDEO_TSFolderPresent = false;
    bool mHVDVD_TSFolderPresent = false;
    bool mDataFolderPresent = false;
    QVariantMap _transientParameters;
    // Made on demand (listDestinations): nothing listed yet, the file destinations, or everything.
    enum class Listed { Nothing, Files, All };
    void listDestinations(Listed wanted) const;
    mutable std::vector<CFormatterDevice*> mDeviceList; // owned
    mutable Listed mListed = Listed::Nothing;
    mutable int mDriveScans = 0;
    FormatterPopUp mDestinationPopUp;
    FormatterPopUp mOutputFormatPopUp;
    bool mSimulationEnabled = false;
    bool mLosslessEnabled = false;
    // The burn run's state.
    ModalProgressSheet* mProgress = nullptr;
    int _oldstate = 0;
    bool mSingleLayerRecordable = false;
    // The layer-break pop-up.
    LayerBreakPopUp mDualLayerBrkPtButton;
    std::vector<std::unique_ptr<LayerBreakSubmenu>> _layerBreakMenuArray;
    LayerBreakMenuItem* mCurrentLayerbreakChoice = nullptr;
    QString _defaultMarkerString;
    int32_t mLastResult = 0;
    QString mLastResultText;
    QString mLastResultTitle;
    QString mLastResultReport;
    FormatterWindow* mWindow = nullptr;
};
