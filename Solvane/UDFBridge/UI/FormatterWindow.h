// The formatter window ("FormatterDocument"): the settings of one format or burn shown over the
// document's FormatterDocumentRecord. Every control writes into the record, a control that changes
// the image's size prepares the document again, and the window asks the burn run's last questions.
//
//     FormatterWindow window(*document);
//     const int code = window.exec();   // 1031 after a successful run, 1032 after Cancel
//
// Alerts are application-modal message boxes named "FormatterAlert"; their texts come from the
// "formatting" strings table.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <utility>

class FormatterDocument;
class FormatterDocumentRecord;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

namespace Glaze {
class TextField;
}

class FormatterWindow : public QDialog {
public:
    // What the window's modal run ends with.
    static constexpr int kRunSucceeded = 1031;
    static constexpr int kRunCancelled = 1032;
    // Answers of the questions.
    static constexpr int kCancelled = -23;
    static constexpr int kPanelCancelled = -128;

    explicit FormatterWindow(FormatterDocument& document, QWidget* parent = nullptr);
    ~FormatterWindow() override;

    // The window's modal run over a windowed document (the shim's window run).
    static void runModal(FormatterDocument& document);

    FormatterDocument& document() const { return mDocument; }

    // ---- Showing and reading the record ----
    void displayInformation();
    void formatterRecordFromDialog();
    void setRMA(uint32_t codes);
    uint32_t getRMA() const;
    void _updateDiscSizeInformation(uint32_t discBlocks, uint32_t videoTSBlocks, bool bringWarning);
    void updateBurnButton();
    void updateBurnButtonName();
    void _adjustCancelAndBurnButtonRects();
    // The burn and Cancel buttons' frames: each fitted width at least 49; both the larger width when
    // neither is wider than 120; the burn button keeps its right edge and Cancel ends 5 left of it.
    static std::pair<QRect, QRect> adjustedButtonRects(const QRect& burn, int burnFitWidth, const QRect& cancel,
                                                       int cancelFitWidth);
    // The volume-name text reduced to capitals, digits and underscores.
    static QString _postOrthogonalizeVolumeText(const QString& text);

    // ---- Paths ----
    void setInternalInputPath(const QString& path, bool bringWarning);
    void updateDataInputPart(bool bringWarning);
    void setInternalDataInputPath(const QString& path, bool bringWarning);
    bool _enterInputPath(const QString& path);
    void _enterDataInputPath(const QString& path);

    // ---- Actions of the controls ----
    void doChooseInput();
    void doChooseDataInput();
    void doSetIncludeDVDROMData();
    void doSetJolietExtensions();
    void doSetEnableCopyRightManagement();
    void didChangeState();
    void doSelectCGMSOption();
    void doSelectCSSOption();
    void doSetDiscSize();
    void doSelectDiscMedia();
    void doSetLayerOptions();
    void doSelectDirection();
    void doSelectNumberOfSides();
    void setSeamless();
    void doRMASelection();
    void doCancel();
    void doBurn();
    void doSelectOutputDevice(int index);
    void doSelectOutputFormat(int index);
    // The text-field delegate: the field whose text changed, and whether editing ended.
    void controlTextDidChange(QLineEdit* field);
    void controlTextDidEndEditing(QLineEdit* field);

    // The document's pop-ups shown again (destination, output format, layer break).
    void showDestinationPopUps();
    void showLayerBreakMenu();

    // ---- Alerts and dialogs ----
    void _doVIDEO_TSPresentStopError();
    void _doHVDVD_TSPresentStopError();
    void _doVIDEO_TSandHVDVD_TSPresentStopError();
    bool _doDVD_ROMWarningAndStop();
    bool _doRMANotSetWarning(bool withCancel);
    void _doLayoutFileNotFoundWarning();
    void _doDVDContentNotFoundWarning();
    void _doROMDataOnlyWarning();
    void _doDelayedLayoutFileNotFoundWarningAfterEventLoop();
    void _doDelayedDVDContentNotFoundWarningAfterEventLoop();
    void _doDelayedROMDataOnlyWarningAfterEventLoop();
    int _doLayerbreakpointWarningDialog();
    int _doLayerbreakpointDVDRMediaWarningDialog();
    int _doDVDMediaEraseWarningDialog();
    bool _showMacrovisionEnabledWarning();
    int _runSeamlessWarningAlertPanel();
    bool _doDiscSizeWarningAndStop();
    bool _doVIDEO_TSPresentWarningAndStop();
    bool _doHVDVD_TSPresentWarningAndStop();
    bool _doVIDEO_TSandHVDVD_TSPresentWarningAndStop();
    // The reuse question for a build folder; 0, or -23 when cancelled.
    int _doReuseDialog(const QString& buildFolder, bool& reuse);
    // A folder chosen in an open panel: 0 and the folder, -128 when not confirmed, -23 without one.
    int _chooseFolderToReadFrom(QString& folder, const QString& title, const QString& startFolder);
    // Ends the window after a successful run (a document opened from a file closes instead).
    void endAfterSuccessfulRun();
    // The document's alerts of a windowed request before its window exists (filling it from the
    // project, checking its folder): shown on the application's main window.
    static void installAlertsBeforeWindow(FormatterDocument& document);

    // Where folder panels come from (a file dialog by default); tests answer them directly.
    using FolderPanel = std::function<bool(const QString& title, const QString& startFolder, QString& folder)>;
    static void setFolderPanel(FolderPanel panel);

    // ---- Controls, by the names of the interface file ----
    Glaze::TextField* mVolumeName = nullptr;
    QLineEdit* mProjectName = nullptr;
    QLabel* mFilePathTitle = nullptr;
    QLineEdit* mFilePath = nullptr;
    QPushButton* mChooseInput = nullptr;
    QCheckBox* mIncludeDVDROMButton = nullptr;
    QLineEdit* mDataFilePath = nullptr;
    QCheckBox* mJolietExtensionCheckbox = nullptr;
    QPushButton* mChooseDVDROMData = nullptr;
    QComboBox* mOutputDeviceButton = nullptr;
    QCheckBox* mDVDRSimMode = nullptr;
    QCheckBox* mLosslessLinking = nullptr;
    QComboBox* mOutputFormatButton = nullptr;
    QButtonGroup* mDiscMediaButton = nullptr;
    QButtonGroup* mLayerOptionsButton = nullptr;
    QButtonGroup* mDirectionButton = nullptr;
    QPushButton* mDualLayerBrkPtButton = nullptr;
    QButtonGroup* mNumDiscSidesButton = nullptr;
    QButtonGroup* mDiscSideButton = nullptr;
    QButtonGroup* mReplicaDiscSizeButton = nullptr;
    QLineEdit* mProviderIdentifier = nullptr;
    QDateTimeEdit* mVolumeCreationTime = nullptr;
    QButtonGroup* mRegionMatrix = nullptr;
    QCheckBox* mEnableCopyRightCheckbox = nullptr;
    QLabel* mSectorSizeText = nullptr;
    QLabel* mCGMSText = nullptr;
    QComboBox* mCGMSButton = nullptr;
    QCheckBox* mCSSButton = nullptr;
    QComboBox* mMacrovisionButton = nullptr;
    QLabel* mDiscMediaSizeText = nullptr;
    QLabel* mDiscSizeText = nullptr;
    QLabel* mDiscSizeROMText = nullptr;
    QPushButton* mBurnButton = nullptr;
    QPushButton* mCancelButton = nullptr;
    QCheckBox* mSeamlessCheckbox = nullptr;
    // The layer-break pop-up's menu (rebuilt from the document's pop-up).
    QMenu* layerBreakMenu() const { return mLayerBreakMenu; }
    QString sectorSizeString() const { return mSectorSizeString; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void awakeFromNib();
    FormatterDocumentRecord& record() const;
    // Prepares the document again and shows the new sizes and layer-break candidates.
    void prepare(bool value);
    void setEnabledGroup(QButtonGroup* group, bool enabled);
    void showSectorSize(bool copyrightManagement);
    void showPathColour(QLineEdit* field, bool exists);
    // The media code of the media, size and layer choices; also its text and two-layer property.
    void showMedia(uint32_t code);
    // The volume-name field reduced, or the default disc name when nothing is left.
    void reduceVolumeName();
    // After a source folder was entered in format-only mode without a layout file: the notice that
    // fits the folder, at once or on the event loop's next turn.
    void sourceFolderNotice(bool entered, bool nextTurn);
    int alert(const char* titleKey, const QString& message, const QStringList& buttons, int defaultButton = 0);
    int alert(const char* titleKey, const char* messageKey, const QStringList& buttons, int defaultButton = 0);
    static int alertOn(QWidget* parent, const char* titleKey, const QString& message, const QStringList& buttons,
                       int defaultButton = 0);

    FormatterDocument& mDocument;
    QMenu* mLayerBreakMenu = nullptr;
    QWidget* mButtonBar = nullptr;
    QString mSectorSizeString;
    bool mWindowShownFirstTime = false;
    bool mUpdating = false; // controls set by the window itself do not act
};
