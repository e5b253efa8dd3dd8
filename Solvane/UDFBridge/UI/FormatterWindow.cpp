// The formatter window: its controls over the document's record, the folder panels and the alerts
// of the document and its burn run.
#include "UDFBridge/UI/FormatterWindow.h"

#include "DVDUI/DVDProviderFormatter.h"
#include "Glaze/Glaze.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Format.h"
#include "UDFBridge/UI/FormatterDocument.h"
#include "UDFBuilder/Formatter/CDVDFormatter.h"
#include "UDFBuilder/Formatter/CLayerbreakArray.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString text(const char* key) { return CDVDFormatter::FormattingString(key); }

// An argument for a "%@" place: empty rather than "(null)".
QString argument(const QString& value) { return value.isNull() ? QStringLiteral("") : value; }

// The media choices of the window: media cell, size, layers, code, text key, two-layer media.
struct MediaChoice {
    bool hd;
    bool twelve;
    bool two;
    char code[5];
    const char* key;
};
constexpr MediaChoice kMedia[] = {
    {false, true, false, "4.7G", "kDVDStrMediaSize4_7Gb"}, {false, true, true, "8_5G", "kDVDStrMediaSize8_54Gb"},
    {false, false, false, "1.4G", "kDVDStrMediaSize1_46Gb"}, {false, false, true, "2.66", "kDVDStrMediaSize2_66Gb"},
    {true, true, false, "15_G", "kDVDStrMediaSize15Gb"},     {true, true, true, "30_G", "kDVDStrMediaSize30Gb"},
    {true, false, false, "4.5G", "kDVDStrMediaSize4_5Gb"},   {true, false, true, "9.4G", "kDVDStrMediaSize9_4Gb"},
};

const MediaChoice& mediaForCode(uint32_t code)
{
    for (const MediaChoice& m : kMedia)
        if (FourCC(m.code) == code)
            return m;
    return kMedia[0];
}

const MediaChoice& mediaForChoice(bool hd, bool twelve, bool two)
{
    for (const MediaChoice& m : kMedia)
        if (m.hd == hd && m.twelve == twelve && m.two == two)
            return m;
    return kMedia[0];
}

uint32_t macrovisionForIndex(int index)
{
    switch (index) {
    case 1: return FourCC("TYP1");
    case 2: return FourCC("TYP2");
    case 3: return FourCC("TYP3");
    default: return FourCC("OFF ");
    }
}

int indexForMacrovision(uint32_t level)
{
    if (level == FourCC("TYP1"))
        return 1;
    if (level == FourCC("TYP2"))
        return 2;
    if (level == FourCC("TYP3"))
        return 3;
    return 0;
}

QButtonGroup* radioGroup(QWidget* parent, QLayout* layout, const QString& name,
                         std::initializer_list<std::pair<int, const char*>> cells)
{
    auto* group = new QButtonGroup(parent);
    group->setObjectName(name);
    group->setExclusive(true);
    for (const auto& [tag, title] : cells) {
        auto* button = new QRadioButton(QString::fromUtf8(title), parent);
        group->addButton(button, tag);
        layout->addWidget(button);
    }
    return group;
}

void selectTag(QButtonGroup* group, int tag)
{
    if (QAbstractButton* button = group->button(tag))
        button->setChecked(true);
}

// With copying prohibited CSS follows its box and, in build and format, the analogue protection
// its pop-up; with any other CGMS choice both are off.
void followCGMS(FormatterDocumentRecord& r, bool onlyFormat, int cgms, QCheckBox* css, QComboBox* macrovision)
{
    if (cgms == 2) {
        r.setDiscCSS(css->isChecked() ? FourCC("ON  ") : FourCC("OFF "));
        if (!onlyFormat)
            r.setMacrovisionLevel(macrovisionForIndex(macrovision->currentIndex()));
        return;
    }
    r.setDiscCSS(FourCC("OFF "));
    css->setChecked(false);
    if (!onlyFormat) {
        r.setMacrovisionLevel(FourCC("OFF "));
        macrovision->setCurrentIndex(0);
    }
}

FormatterWindow::FolderPanel& folderPanel()
{
    static FormatterWindow::FolderPanel panel;
    return panel;
}

// A scroll area that asks for all its settings (the standard one asks for a small part): the
// window opens showing every row when the screen has room.
class SettingsScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

constexpr int kMinimumButtonWidth = 49;
constexpr int kSameWidthLimit = 120;
constexpr int kButtonGap = 5;

} // namespace

// ---- Set-up ----

FormatterWindow::FormatterWindow(FormatterDocument& document, QWidget* parent)
    : QDialog(parent), mDocument(document)
{
    setObjectName(QStringLiteral("FormatterDocument"));
    setWindowModality(Qt::ApplicationModal);
    buildControls();
    mDocument.setWindow(this);
    mDocument.updateBurnButtonName = [this] { updateBurnButtonName(); };
    mDocument.showLayoutFileNotFoundAlert = [this] { _doLayoutFileNotFoundWarning(); };
    mDocument.showBothFoldersStopError = [this] { _doVIDEO_TSandHVDVD_TSPresentStopError(); };
    mDocument.showPreparedInformation = [this] {
        _updateDiscSizeInformation(record().discBlockCount(), record().videoTSBlockCount(), false);
        if (mDocument.doOnlyFormat())
            showLayerBreakMenu();
    };
    awakeFromNib();
    // Every row shows, as far as the screen allows (a window's first size is otherwise cut to two
    // thirds of the screen). The sizes are those of the polished controls, filled in.
    ensurePolished();
    QSize size = sizeHint();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
}

FormatterWindow::~FormatterWindow()
{
    // Hiding the dialog ends the edit of the focused field; nothing may act on the window by then.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    if (mDocument.window() == this) {
        mDocument.setWindow(nullptr);
        mDocument.updateBurnButtonName = nullptr;
        mDocument.showLayoutFileNotFoundAlert = nullptr;
        mDocument.showBothFoldersStopError = nullptr;
        mDocument.showPreparedInformation = nullptr;
    }
}

void FormatterWindow::runModal(FormatterDocument& document)
{
    FormatterWindow window(document);
    window.exec();
}

void FormatterWindow::setFolderPanel(FolderPanel panel) { folderPanel() = std::move(panel); }

FormatterDocumentRecord& FormatterWindow::record() const { return *mDocument.record(); }

void FormatterWindow::buildControls()
{
    auto* top = new QVBoxLayout(this);
    // The settings scroll when the window is smaller than they need; the sizes and the buttons
    // below them always show.
    auto* scroll = new SettingsScrollArea(this);
    scroll->setObjectName(QStringLiteral("mSettingsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* settings = new QWidget(scroll);
    auto* form = new QVBoxLayout(settings);
    form->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(settings);
    top->addWidget(scroll, 1);

    // Names and folders.
    auto* names = new QGridLayout;
    form->addLayout(names);
    int row = 0;
    names->addWidget(new QLabel(QStringLiteral("Project name:"), this), row, 0);
    mProjectName = new QLineEdit(this);
    mProjectName->setObjectName(QStringLiteral("mProjectName"));
    names->addWidget(mProjectName, row++, 1, 1, 2);
    names->addWidget(new QLabel(QStringLiteral("Disc name:"), this), row, 0);
    mVolumeName = new Glaze::TextField(this);
    mVolumeName->setObjectName(QStringLiteral("mVolumeName"));
    names->addWidget(mVolumeName, row++, 1, 1, 2);
    mFilePathTitle = new QLabel(this);
    names->addWidget(mFilePathTitle, row, 0);
    mFilePath = new QLineEdit(this);
    mFilePath->setObjectName(QStringLiteral("mFilePath"));
    names->addWidget(mFilePath, row, 1);
    mChooseInput = new QPushButton(QStringLiteral("Choose…"), this);
    names->addWidget(mChooseInput, row++, 2);
    mIncludeDVDROMButton = new QCheckBox(QStringLiteral("Include DVD-ROM data:"), this);
    names->addWidget(mIncludeDVDROMButton, row, 0);
    mDataFilePath = new QLineEdit(this);
    mDataFilePath->setObjectName(QStringLiteral("mDataFilePath"));
    names->addWidget(mDataFilePath, row, 1);
    mChooseDVDROMData = new QPushButton(QStringLiteral("Choose…"), this);
    names->addWidget(mChooseDVDROMData, row++, 2);
    mJolietExtensionCheckbox = new QCheckBox(QStringLiteral("Joliet file names"), this);
    names->addWidget(mJolietExtensionCheckbox, row++, 1);
    names->setColumnStretch(1, 1);

    // The groups in two columns, so that the window fits a small screen with every row showing:
    // destination, volume and copy protection on the left, the disc on the right.
    auto* columns = new QHBoxLayout;
    form->addLayout(columns);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    // Destination.
    auto* destination = new QGroupBox(QStringLiteral("Destination"), this);
    auto* destinationRows = new QGridLayout(destination);
    destinationRows->addWidget(new QLabel(QStringLiteral("Output device:"), destination), 0, 0);
    mOutputDeviceButton = new QComboBox(destination);
    mOutputDeviceButton->setObjectName(QStringLiteral("mOutputDeviceButton"));
    destinationRows->addWidget(mOutputDeviceButton, 0, 1);
    destinationRows->addWidget(new QLabel(QStringLiteral("Output format:"), destination), 1, 0);
    mOutputFormatButton = new QComboBox(destination);
    mOutputFormatButton->setObjectName(QStringLiteral("mOutputFormatButton"));
    destinationRows->addWidget(mOutputFormatButton, 1, 1);
    mDVDRSimMode = new QCheckBox(QStringLiteral("Simulation mode"), destination);
    destinationRows->addWidget(mDVDRSimMode, 2, 0);
    mLosslessLinking = new QCheckBox(QStringLiteral("Lossless linking"), destination);
    destinationRows->addWidget(mLosslessLinking, 2, 1);
    destinationRows->setColumnStretch(1, 1);
    left->addWidget(destination);

    // Disc.
    auto* disc = new QGroupBox(QStringLiteral("Disc"), this);
    auto* discRows = new QGridLayout(disc);
    auto rowOf = [&](const QString& label, int r) {
        discRows->addWidget(new QLabel(label, disc), r, 0);
        auto* line = new QHBoxLayout;
        discRows->addLayout(line, r, 1);
        return line;
    };
    mDiscMediaButton = radioGroup(disc, rowOf(QStringLiteral("Media:"), 0), QStringLiteral("mDiscMediaButton"),
                                  {{0, "DVD"}, {1, "HD DVD"}});
    mReplicaDiscSizeButton = radioGroup(disc, rowOf(QStringLiteral("Size:"), 1),
                                        QStringLiteral("mReplicaDiscSizeButton"), {{0, "8 cm"}, {1, "12 cm"}});
    mLayerOptionsButton = radioGroup(disc, rowOf(QStringLiteral("Layers:"), 2), QStringLiteral("mLayerOptionsButton"),
                                     {{0, "One"}, {1, "Two"}});
    mDirectionButton = radioGroup(disc, rowOf(QStringLiteral("Track path:"), 3), QStringLiteral("mDirectionButton"),
                                  {{0, "Opposite"}, {1, "Parallel"}});
    auto* breakRow = rowOf(QStringLiteral("Layer break:"), 4);
    mDualLayerBrkPtButton = new QPushButton(disc);
    mDualLayerBrkPtButton->setObjectName(QStringLiteral("mDualLayerBrkPtButton"));
    mLayerBreakMenu = new QMenu(mDualLayerBrkPtButton);
    mDualLayerBrkPtButton->setMenu(mLayerBreakMenu);
    breakRow->addWidget(mDualLayerBrkPtButton);
    mSeamlessCheckbox = new QCheckBox(QStringLiteral("Seamless"), disc);
    breakRow->addWidget(mSeamlessCheckbox);
    mNumDiscSidesButton = radioGroup(disc, rowOf(QStringLiteral("Sides:"), 5), QStringLiteral("mNumDiscSidesButton"),
                                     {{0, "One"}, {1, "Two"}});
    mDiscSideButton = radioGroup(disc, rowOf(QStringLiteral("Side:"), 6), QStringLiteral("mDiscSideButton"),
                                 {{0, "A"}, {1, "B"}});
    mDiscMediaSizeText = new QLabel(disc);
    discRows->addWidget(mDiscMediaSizeText, 7, 1);
    discRows->setColumnStretch(1, 1);
    right->addWidget(disc);
    right->addStretch();

    // Volume.
    auto* volume = new QGroupBox(QStringLiteral("Volume"), this);
    auto* volumeRows = new QGridLayout(volume);
    volumeRows->addWidget(new QLabel(QStringLiteral("Provider:"), volume), 0, 0);
    mProviderIdentifier = new QLineEdit(volume);
    volumeRows->addWidget(mProviderIdentifier, 0, 1);
    volumeRows->addWidget(new QLabel(QStringLiteral("Created:"), volume), 1, 0);
    mVolumeCreationTime = new QDateTimeEdit(volume);
    mVolumeCreationTime->setCalendarPopup(true);
    volumeRows->addWidget(mVolumeCreationTime, 1, 1);
    volumeRows->addWidget(new QLabel(QStringLiteral("Regions:"), volume), 2, 0);
    auto* regions = new QHBoxLayout;
    volumeRows->addLayout(regions, 2, 1);
    mRegionMatrix = new QButtonGroup(volume);
    mRegionMatrix->setObjectName(QStringLiteral("mRegionMatrix"));
    mRegionMatrix->setExclusive(false);
    for (int i = 0; i < 8; ++i) {
        auto* cell = new QCheckBox(QString::number(i + 1), volume);
        mRegionMatrix->addButton(cell, i);
        regions->addWidget(cell);
    }
    regions->addStretch();
    left->addWidget(volume);

    // Copy protection.
    auto* protection = new QGroupBox(QStringLiteral("Copy protection"), this);
    auto* protectionRows = new QGridLayout(protection);
    mEnableCopyRightCheckbox = new QCheckBox(QStringLiteral("Copyright management"), protection);
    protectionRows->addWidget(mEnableCopyRightCheckbox, 0, 0);
    mSectorSizeText = new QLabel(QStringLiteral("Sector size: %@"), protection);
    protectionRows->addWidget(mSectorSizeText, 0, 1);
    mCGMSText = new QLabel(QStringLiteral("CGMS:"), protection);
    protectionRows->addWidget(mCGMSText, 1, 0);
    mCGMSButton = new QComboBox(protection);
    mCGMSButton->addItems({QStringLiteral("Copying permitted"), QStringLiteral("One generation"),
                           QStringLiteral("Copying prohibited")});
    protectionRows->addWidget(mCGMSButton, 1, 1);
    mCSSButton = new QCheckBox(QStringLiteral("CSS"), protection);
    protectionRows->addWidget(mCSSButton, 2, 0);
    protectionRows->addWidget(new QLabel(QStringLiteral("Macrovision:"), protection), 3, 0);
    mMacrovisionButton = new QComboBox(protection);
    mMacrovisionButton->addItems(
        {QStringLiteral("Off"), QStringLiteral("Type 1"), QStringLiteral("Type 2"), QStringLiteral("Type 3")});
    protectionRows->addWidget(mMacrovisionButton, 3, 1);
    protectionRows->setColumnStretch(1, 1);
    left->addWidget(protection);
    left->addStretch();

    // Sizes and buttons.
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(new QLabel(QStringLiteral("Image:"), this));
    mDiscSizeText = new QLabel(this);
    sizes->addWidget(mDiscSizeText);
    sizes->addWidget(new QLabel(QStringLiteral("DVD-ROM data:"), this));
    mDiscSizeROMText = new QLabel(this);
    sizes->addWidget(mDiscSizeROMText);
    sizes->addStretch();
    top->addLayout(sizes);
    mButtonBar = new QWidget(this);
    mButtonBar->setMinimumHeight(36);
    mButtonBar->installEventFilter(this);
    mCancelButton = new QPushButton(text("CancelKey"), mButtonBar);
    mBurnButton = new QPushButton(mButtonBar);
    mBurnButton->setDefault(true);
    top->addWidget(mButtonBar);

    // Actions.
    connect(mChooseInput, &QPushButton::clicked, this, [this] { doChooseInput(); });
    connect(mChooseDVDROMData, &QPushButton::clicked, this, [this] { doChooseDataInput(); });
    connect(mIncludeDVDROMButton, &QCheckBox::clicked, this, [this] { doSetIncludeDVDROMData(); });
    connect(mJolietExtensionCheckbox, &QCheckBox::clicked, this, [this] { doSetJolietExtensions(); });
    connect(mEnableCopyRightCheckbox, &QCheckBox::clicked, this, [this] { didChangeState(); });
    connect(mCGMSButton, &QComboBox::activated, this, [this] { doSelectCGMSOption(); });
    connect(mCSSButton, &QCheckBox::clicked, this, [this] { doSelectCSSOption(); });
    connect(mMacrovisionButton, &QComboBox::activated, this, [this] { formatterRecordFromDialog(); });
    connect(mReplicaDiscSizeButton, &QButtonGroup::idClicked, this, [this] { doSetDiscSize(); });
    connect(mDiscMediaButton, &QButtonGroup::idClicked, this, [this] { doSelectDiscMedia(); });
    connect(mLayerOptionsButton, &QButtonGroup::idClicked, this, [this] { doSetLayerOptions(); });
    connect(mDirectionButton, &QButtonGroup::idClicked, this, [this] { doSelectDirection(); });
    connect(mNumDiscSidesButton, &QButtonGroup::idClicked, this, [this] { doSelectNumberOfSides(); });
    connect(mDiscSideButton, &QButtonGroup::idClicked, this, [this] { formatterRecordFromDialog(); });
    connect(mSeamlessCheckbox, &QCheckBox::clicked, this, [this] { setSeamless(); });
    connect(mRegionMatrix, &QButtonGroup::idClicked, this, [this] { doRMASelection(); });
    connect(mOutputDeviceButton, &QComboBox::activated, this, [this](int index) { doSelectOutputDevice(index); });
    connect(mOutputFormatButton, &QComboBox::activated, this, [this](int index) { doSelectOutputFormat(index); });
    connect(mDVDRSimMode, &QCheckBox::clicked, this, [this] { formatterRecordFromDialog(); });
    connect(mLosslessLinking, &QCheckBox::clicked, this, [this] { formatterRecordFromDialog(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { doCancel(); });
    connect(mBurnButton, &QPushButton::clicked, this, [this] { doBurn(); });
    for (QLineEdit* field : {static_cast<QLineEdit*>(mVolumeName), mFilePath, mDataFilePath}) {
        connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
        connect(field, &QLineEdit::editingFinished, this, [this, field] { controlTextDidEndEditing(field); });
    }
    for (QLineEdit* field : {mProviderIdentifier, mProjectName})
        connect(field, &QLineEdit::editingFinished, this, [this] { formatterRecordFromDialog(); });
    connect(mVolumeCreationTime, &QDateTimeEdit::editingFinished, this, [this] { formatterRecordFromDialog(); });
}

void FormatterWindow::awakeFromNib()
{
    FormatterDocumentRecord& r = record();
    mVolumeName->setFormatter(std::make_unique<DVDProviderFormatter>());
    if (!r.discNameSet())
        r.setDiscName(r.projectName());
    const QString name = text(mDocument.doOnlyFormat() ? "NimbrelStrBurnButtonnameF" : "NimbrelStrBurnButtonnameBF");
    setWindowFilePath(QDir::home().filePath(name));
    setWindowTitle(name);
    mSectorSizeString = mSectorSizeText->text();
    mDocument.awakeFromNibDestination();
    displayInformation();
    mDocument.generateDeviceMenu();
    showDestinationPopUps();
    _adjustCancelAndBurnButtonRects();
}

void FormatterWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (mWindowShownFirstTime)
        return;
    mWindowShownFirstTime = true;
    if (!record().inputPath().isEmpty())
        prepare(false);
}

bool FormatterWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mButtonBar && event->type() == QEvent::Resize)
        _adjustCancelAndBurnButtonRects();
    return QDialog::eventFilter(watched, event);
}

void FormatterWindow::prepare(bool value)
{
    // The document shows the outcome through showPreparedInformation.
    mDocument.prepareInformation(value);
}

void FormatterWindow::setEnabledGroup(QButtonGroup* group, bool enabled)
{
    for (QAbstractButton* button : group->buttons())
        button->setEnabled(enabled);
}

void FormatterWindow::showSectorSize(bool copyrightManagement)
{
    mSectorSizeText->setText(Platform::stringWithFormat(
        mSectorSizeString, text(copyrightManagement ? "kDVDStrSectorSize2054" : "kDVDStrSectorSize2048")));
}

void FormatterWindow::showPathColour(QLineEdit* field, bool exists)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, exists ? QColor(Qt::black) : QColor(Qt::red));
    field->setPalette(palette);
}

void FormatterWindow::showMedia(uint32_t code)
{
    const MediaChoice& m = mediaForCode(code);
    selectTag(mDiscMediaButton, m.hd ? 1 : 0);
    mDiscMediaSizeText->setText(text(m.key));
}

// ---- Showing the record ----

void FormatterWindow::displayInformation()
{
    TSAssert(mDocument.withUI() && "mDoUI");
    FormatterDocumentRecord& r = record();
    const bool onlyFormat = mDocument.doOnlyFormat();
    mUpdating = true;

    if (!r.projectName().isEmpty())
        mProjectName->setText(r.projectName());
    if (!r.discName().isEmpty())
        mVolumeName->setText(r.discName());
    if (!r.providerIdentifier().isEmpty())
        mProviderIdentifier->setText(r.providerIdentifier());
    if (r.volumeCreationTime().isValid())
        mVolumeCreationTime->setDateTime(r.volumeCreationTime());

    setInternalInputPath(r.inputPath(), false);
    setInternalDataInputPath(r.dataInputPath(), true);
    mIncludeDVDROMButton->setChecked(r.withData());
    mChooseDVDROMData->setEnabled(r.withData());
    mDataFilePath->setEnabled(r.withData());
    mJolietExtensionCheckbox->setEnabled(r.withData());
    mJolietExtensionCheckbox->setChecked(r.withJolietExtensions());

    selectTag(mReplicaDiscSizeButton, r.discSize() == FourCC("12CM") ? 1 : 0);
    const MediaChoice& media = mediaForCode(r.discMedia());
    showMedia(r.discMedia());
    const bool twoLayers = r.discLayerCount() == FourCC("TWO ");
    selectTag(mLayerOptionsButton, twoLayers ? 1 : 0);
    const bool parallel = r.discDirection() == FourCC("PTP ");
    selectTag(mDirectionButton, parallel ? 1 : 0);
    const bool layered = media.two && twoLayers;
    setEnabledGroup(mDirectionButton, layered);
    mDualLayerBrkPtButton->setEnabled(layered);
    mSeamlessCheckbox->setEnabled(layered && !parallel);
    mSeamlessCheckbox->setChecked(r.seamlessLayerBreak());
    mDocument.displayLayerBreakMenu();
    mDocument.updateLayerBreakMenu();
    showLayerBreakMenu();

    const bool twoSides = r.discSideCount() == FourCC("TWO ");
    selectTag(mNumDiscSidesButton, twoSides ? 1 : 0);
    setEnabledGroup(mDiscSideButton, twoSides);
    if (!twoSides)
        r.setDiscSideNum(FourCC("A   "));
    selectTag(mDiscSideButton, r.discSideNum() == FourCC("B   ") ? 1 : 0);

    setRMA(r.regionCodes());

    const bool copyright = r.discCopyrightManagement();
    const bool videoTS = mDocument.mVIDEO_TSFolderPresent;
    mEnableCopyRightCheckbox->setChecked(copyright);
    showSectorSize(copyright);
    mCGMSText->setEnabled(copyright);
    mCGMSButton->setEnabled(copyright);
    mCSSButton->setEnabled(copyright && videoTS);
    const uint32_t cgms = r.discCGMS();
    const int cgmsIndex = cgms == FourCC("ONE ") ? 1 : cgms == FourCC("PROH") ? 2 : 0;
    mCGMSButton->setCurrentIndex(cgmsIndex);
    mCSSButton->setChecked(r.discCSS() == FourCC("ON  "));
    if (copyright && videoTS)
        mCSSButton->setEnabled(cgmsIndex == 2);

    // Build and format offers what the project's video standard allows.
    if (!onlyFormat && mMacrovisionButton->count() > 3) {
        const FormatterProjectInfo* project = mDocument.project();
        if (project && !project->isNTSC)
            mMacrovisionButton->removeItem(3);
    }
    mMacrovisionButton->setCurrentIndex(std::min(indexForMacrovision(r.macrovisionLevel()),
                                                 mMacrovisionButton->count() - 1));

    if (onlyFormat) {
        mMacrovisionButton->setEnabled(false);
        if (mMacrovisionButton->currentIndex() != 0 && videoTS) {
            r.setDiscCopyrightManagement(true);
            mEnableCopyRightCheckbox->setChecked(true);
            mEnableCopyRightCheckbox->setEnabled(false);
            r.setDiscCGMS(FourCC("PROH"));
            mCGMSButton->setCurrentIndex(2);
            mCGMSButton->setEnabled(false);
            mCGMSText->setEnabled(true);
            mCSSButton->setEnabled(true);
            showSectorSize(true);
        } else if (mDocument.mHVDVD_TSFolderPresent && !videoTS) {
            mCSSButton->setEnabled(false);
        }
    } else {
        mEnableCopyRightCheckbox->setEnabled(false);
        mCGMSButton->setEnabled(false);
        mCSSButton->setEnabled(false);
        mMacrovisionButton->setEnabled(false);
    }

    mFilePathTitle->setText(text(onlyFormat ? "NimbrelStrSourceLocation" : "NimbrelStrBuildLocation"));
    mUpdating = false;
}

void FormatterWindow::formatterRecordFromDialog()
{
    FormatterDocumentRecord& r = record();
    r.setDiscName(mVolumeName->text());
    r.setInputPath(mFilePath->text());
    r.setDataInputPath(mDataFilePath->text());
    r.setWithData(mIncludeDVDROMButton->isChecked());
    r.setProviderIdentifier(mProviderIdentifier->text());
    r.setVolumeCreationTime(mVolumeCreationTime->dateTime());
    r.setDiscSideNum(mDiscSideButton->checkedId() == 1 ? FourCC("B   ") : FourCC("A   "));
    r.setRegionCodes(getRMA());
    r.setSimulationMode(mDVDRSimMode->isEnabled() && mDVDRSimMode->isChecked() ? FourCC("ON  ") : FourCC("OFF "));
    r.setLosslessLinking(mLosslessLinking->isEnabled() && mLosslessLinking->isChecked() ? FourCC("ON  ")
                                                                                        : FourCC("OFF "));
}

void FormatterWindow::setRMA(uint32_t codes)
{
    for (int i = 0; i < 8; ++i)
        mRegionMatrix->button(i)->setChecked(((codes >> i) & 1u) == 0);
}

uint32_t FormatterWindow::getRMA() const
{
    uint32_t codes = 0;
    for (int i = 0; i < 8; ++i)
        if (!mRegionMatrix->button(i)->isChecked())
            codes |= 1u << i;
    return codes;
}

void FormatterWindow::_updateDiscSizeInformation(uint32_t discBlocks, uint32_t videoTSBlocks, bool)
{
    const FormatterDocumentRecord& r = record();
    const uint64_t image = mDocument.doOnlyFormat() ? uint64_t(discBlocks) * 2048 : 0;
    const uint64_t data = r.withData() && !r.dataInputPath().isEmpty() && discBlocks >= videoTSBlocks
                              ? uint64_t(discBlocks - videoTSBlocks) * 2048
                              : 0;
    mDiscSizeText->setText(UDVDResources::CreateNumToSizeStr(image));
    mDiscSizeROMText->setText(UDVDResources::CreateNumToSizeStr(data));
}

void FormatterWindow::updateBurnButton()
{
    FormatterDocumentRecord& r = record();
    FormatterDocument& d = mDocument;
    bool enable = false;
    if (!r.inputPath().isEmpty()) {
        bool videoTS = false, hvdvdTS = false;
        CUDFDVDFormatter::ContainsDVDFolderContent(r.inputPath().toStdString(), videoTS, hvdvdTS);
        d.mVIDEO_TSFolderPresent = videoTS;
        d.mHVDVD_TSFolderPresent = hvdvdTS;
        enable = videoTS || hvdvdTS || !d.doOnlyFormat() || (d.mDataFolderPresent && r.withData());
    }
    if (!enable && d.doOnlyFormat() && QFileInfo(r.dataInputPath()).isDir() && r.withData() &&
        !r.dataInputPath().isEmpty())
        enable = true;
    mBurnButton->setEnabled(enable);
}

void FormatterWindow::updateBurnButtonName()
{
    const bool drive = mDocument.isRealDevice();
    const char* key = mDocument.doOnlyFormat() ? (drive ? "NimbrelStrBurnButtonnameB" : "NimbrelStrBurnButtonnameF")
                                               : (drive ? "NimbrelStrBurnButtonnameBB" : "NimbrelStrBurnButtonnameBF");
    mBurnButton->setText(text(key));
    _adjustCancelAndBurnButtonRects();
}

std::pair<QRect, QRect> FormatterWindow::adjustedButtonRects(const QRect& burn, int burnFitWidth,
                                                             const QRect& cancel, int cancelFitWidth)
{
    int burnWidth = std::max(burnFitWidth, kMinimumButtonWidth);
    int cancelWidth = std::max(cancelFitWidth, kMinimumButtonWidth);
    if (burnWidth <= kSameWidthLimit && cancelWidth <= kSameWidthLimit)
        burnWidth = cancelWidth = std::max(burnWidth, cancelWidth);
    const int right = burn.x() + burn.width(); // the burn button keeps its right edge
    QRect newBurn(right - burnWidth, burn.y(), burnWidth, burn.height());
    QRect newCancel(newBurn.x() - kButtonGap - cancelWidth, cancel.y(), cancelWidth, cancel.height());
    return {newBurn, newCancel};
}

void FormatterWindow::_adjustCancelAndBurnButtonRects()
{
    if (!mButtonBar)
        return;
    const int height = mBurnButton->sizeHint().height();
    const int y = std::max(0, (mButtonBar->height() - height) / 2);
    const QRect burn(mButtonBar->width() - 8 - mBurnButton->width(), y, mBurnButton->width(), height);
    const QRect cancel(mCancelButton->geometry().x(), y, mCancelButton->width(), height);
    const auto [newBurn, newCancel] =
        adjustedButtonRects(burn, mBurnButton->sizeHint().width(), cancel, mCancelButton->sizeHint().width());
    // The right edge is the bar's, whatever the old width was.
    const QRect placedBurn(mButtonBar->width() - 8 - newBurn.width(), y, newBurn.width(), height);
    mBurnButton->setGeometry(placedBurn);
    mCancelButton->setGeometry(placedBurn.x() - kButtonGap - newCancel.width(), y, newCancel.width(), height);
    mButtonBar->update();
}

QString FormatterWindow::_postOrthogonalizeVolumeText(const QString& value)
{
    static const QString kAllowed = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    QString out;
    for (QChar c : value)
        if (kAllowed.contains(c))
            out += c;
    return out;
}

// ---- Paths ----

void FormatterWindow::setInternalInputPath(const QString& path, bool bringWarning)
{
    mFilePath->setText(path);
    updateDataInputPart(bringWarning);
    updateBurnButton();
}

void FormatterWindow::updateDataInputPart(bool bringWarning)
{
    const bool enable = mDocument.doOnlyFormat() || !record().inputPath().isEmpty();
    mChooseDVDROMData->setEnabled(enable && record().withData());
    if (!enable)
        setInternalDataInputPath(QString(), false);
    _updateDiscSizeInformation(record().discBlockCount(), record().videoTSBlockCount(), bringWarning);
}

void FormatterWindow::setInternalDataInputPath(const QString& path, bool bringWarning)
{
    FormatterDocument& d = mDocument;
    if (!path.isEmpty()) {
        mDataFilePath->setText(path);
        d.mDataFolderPresent = QFileInfo(path).isDir();
        showPathColour(mDataFilePath, d.mDataFolderPresent);
    } else {
        mDataFilePath->clear();
        d.mDataFolderPresent = false;
    }
    mDataFilePath->setEnabled(record().withData());
    mJolietExtensionCheckbox->setEnabled(record().withData());
    _updateDiscSizeInformation(record().discBlockCount(), record().videoTSBlockCount(), bringWarning);
}

bool FormatterWindow::_enterInputPath(const QString& path)
{
    FormatterDocumentRecord& r = record();
    FormatterDocument& d = mDocument;
    r.setInputPath(path);
    setInternalInputPath(path, true);
    if (!d.doOnlyFormat())
        return true;
    const bool read = !path.isEmpty() && d._doReadLayoutFile(path, false);
    if (read && !d.validateDVDStandard())
        return false;
    r.setInputPath(path); // the layout file may name another folder: the chosen one counts
    if (read) {
        d.mWeHaveLegitProjectInfo = true;
        displayInformation();
        d.generateDeviceMenu();
        d.updateDeviceStringFormSelection();
        showDestinationPopUps();
    } else {
        d.mWeHaveLegitProjectInfo = false;
        r.layerbreakArray()->ClearLayerbreakArray();
        r.setSelectedLayerbreakTag(-1);
    }
    prepare(false);
    return true;
}

void FormatterWindow::_enterDataInputPath(const QString& path)
{
    record().setDataInputPath(path);
    setInternalDataInputPath(path, true);
    if (record().withData())
        prepare(false);
}

// ---- Actions ----

int FormatterWindow::_chooseFolderToReadFrom(QString& folder, const QString& title, const QString& startFolder)
{
    QString chosen;
    const QString start = startFolder.isEmpty() ? QDir::homePath() : startFolder;
    bool confirmed = false;
    if (folderPanel()) {
        confirmed = folderPanel()(title, start, chosen);
    } else {
        QFileDialog panel(this, title, start);
        panel.setFileMode(QFileDialog::Directory);
        panel.setOption(QFileDialog::ShowDirsOnly, true);
        panel.setLabelText(QFileDialog::Accept, text("kDVDStrFormatterChooseButton"));
        confirmed = panel.exec() == QDialog::Accepted;
        if (confirmed && !panel.selectedFiles().isEmpty())
            chosen = panel.selectedFiles().front();
    }
    if (!confirmed)
        return kPanelCancelled;
    if (chosen.isEmpty())
        return kCancelled;
    folder = chosen;
    return 0;
}

void FormatterWindow::doChooseInput()
{
    FormatterDocument& d = mDocument;
    FormatterDocumentRecord& r = record();
    d.mReuse = false;
    d.mWeHaveLegitProjectInfo = false;
    const QString start = QFileInfo(r.inputPath()).isDir() ? r.inputPath() : QString();
    QString folder;
    int status = 0;
    if (d.doOnlyFormat()) {
        status = _chooseFolderToReadFrom(folder, text("kDVDStrFormatterChooseSourceTitle"), start);
        if (status == kPanelCancelled)
            return;
    } else {
        status = _chooseFolderToReadFrom(folder, text("kDVDStrFormatterChooseBuildTitle"), start);
        if (status != 0)
            return;
        bool reuse = d.mReuse;
        status = _doReuseDialog(folder, reuse);
        if (status == 0) {
            d.mReuse = reuse;
            d.mReuseSet = true;
        }
    }
    if (status != 0)
        folder.clear();
    else
        showPathColour(mFilePath, true);
    sourceFolderNotice(_enterInputPath(folder), false);
    doSelectOutputDevice(mOutputDeviceButton->currentIndex());
}

void FormatterWindow::doChooseDataInput()
{
    FormatterDocument& d = mDocument;
    const QString start = QFileInfo(record().dataInputPath()).isDir() ? record().dataInputPath() : QString();
    QString folder;
    const int status = _chooseFolderToReadFrom(folder, text("kDVDStrFormatterChooseDVD_ROMTitle"), start);
    if (status == kPanelCancelled)
        return;
    if (status != 0)
        folder.clear();
    else
        showPathColour(mDataFilePath, true);
    _enterDataInputPath(folder);
    updateBurnButton();
    if (d.doOnlyFormat() && d.mDataFolderPresent && !d.mVIDEO_TSFolderPresent && !d.mHVDVD_TSFolderPresent)
        _doROMDataOnlyWarning();
}

void FormatterWindow::doSetIncludeDVDROMData()
{
    const bool on = mIncludeDVDROMButton->isChecked();
    record().setWithData(on);
    mChooseDVDROMData->setEnabled(on);
    mDataFilePath->setEnabled(on);
    mJolietExtensionCheckbox->setEnabled(on);
    if (mDocument.doOnlyFormat() && record().inputPath().isEmpty())
        updateBurnButton();
    prepare(false);
}

void FormatterWindow::doSetJolietExtensions()
{
    record().setWithJolietExtensions(mJolietExtensionCheckbox->isChecked());
    prepare(false);
}

void FormatterWindow::didChangeState()
{
    formatterRecordFromDialog();
    doSetEnableCopyRightManagement();
}

void FormatterWindow::doSetEnableCopyRightManagement()
{
    FormatterDocumentRecord& r = record();
    FormatterDocument& d = mDocument;
    const bool on = mEnableCopyRightCheckbox->isChecked();
    const bool onlyFormat = d.doOnlyFormat();
    if (!on && d.project() && d.project()->macrovisionInATrack && !_showMacrovisionEnabledWarning()) {
        mEnableCopyRightCheckbox->setChecked(true);
        return;
    }
    showSectorSize(on);
    r.setDiscCopyrightManagement(on);
    mCGMSText->setEnabled(on);
    if (on) {
        if (onlyFormat && mMacrovisionButton->currentIndex() == 0)
            mCGMSButton->setEnabled(true);
        const int cgms = mCGMSButton->currentIndex();
        if (onlyFormat && d.mVIDEO_TSFolderPresent)
            mCSSButton->setEnabled(cgms == 2);
        followCGMS(r, onlyFormat, cgms, mCSSButton, mMacrovisionButton);
    } else {
        r.setDiscCGMS(FourCC("PERM"));
        mCGMSButton->setCurrentIndex(0);
        mCGMSButton->setEnabled(false);
        r.setDiscCSS(FourCC("OFF "));
        mCSSButton->setChecked(false);
        mCSSButton->setEnabled(false);
        if (!onlyFormat) {
            mMacrovisionButton->setEnabled(false);
            mMacrovisionButton->setCurrentIndex(0);
            r.setMacrovisionLevel(FourCC("OFF "));
        }
    }
}

void FormatterWindow::doSelectCGMSOption()
{
    FormatterDocumentRecord& r = record();
    const bool onlyFormat = mDocument.doOnlyFormat();
    const int index = mCGMSButton->currentIndex();
    r.setDiscCGMS(index == 1 ? FourCC("ONE ") : index == 2 ? FourCC("PROH") : FourCC("PERM"));
    if (onlyFormat && mDocument.mVIDEO_TSFolderPresent)
        mCSSButton->setEnabled(index == 2);
    followCGMS(r, onlyFormat, index, mCSSButton, mMacrovisionButton);
}

void FormatterWindow::doSelectCSSOption()
{
    record().setDiscCSS(mCSSButton->isChecked() ? FourCC("ON  ") : FourCC("OFF "));
}

void FormatterWindow::doSetDiscSize()
{
    record().setDiscSize(mReplicaDiscSizeButton->checkedId() == 1 ? FourCC("12CM") : FourCC("8CM "));
    doSelectDiscMedia();
}

void FormatterWindow::doSelectDiscMedia()
{
    FormatterDocumentRecord& r = record();
    const MediaChoice& m = mediaForChoice(mDiscMediaButton->checkedId() == 1, mReplicaDiscSizeButton->checkedId() == 1,
                                          mLayerOptionsButton->checkedId() == 1);
    mDiscMediaSizeText->setText(text(m.key));
    r.setDiscMedia(FourCC(m.code));
    mDocument.didSelectOutputDevice(mDocument.destinationPopUp().selectedItem());
    showDestinationPopUps();
    if (mDocument.doOnlyFormat() && mLayerOptionsButton->checkedId() == 1)
        prepare(false);
    else if (mDocument.doOnlyFormat())
        showLayerBreakMenu();
}

void FormatterWindow::doSetLayerOptions()
{
    FormatterDocumentRecord& r = record();
    const bool two = mLayerOptionsButton->checkedId() == 1;
    setEnabledGroup(mDirectionButton, two);
    mDualLayerBrkPtButton->setEnabled(two);
    mSeamlessCheckbox->setEnabled(two && mDirectionButton->checkedId() == 0);
    if (!two) {
        r.setSeamlessLayerBreak(false);
        mSeamlessCheckbox->setChecked(false);
    }
    r.setDiscLayerCount(two ? FourCC("TWO ") : FourCC("ONE "));
    doSelectDiscMedia();
}

void FormatterWindow::doSelectDirection()
{
    FormatterDocumentRecord& r = record();
    if (mDirectionButton->checkedId() == 0) {
        r.setDiscDirection(FourCC("OTP "));
        mSeamlessCheckbox->setEnabled(true);
    } else {
        r.setDiscDirection(FourCC("PTP "));
        r.setSeamlessLayerBreak(false);
        mSeamlessCheckbox->setChecked(false);
        mSeamlessCheckbox->setEnabled(false);
    }
    doSelectDiscMedia();
}

void FormatterWindow::doSelectNumberOfSides()
{
    FormatterDocumentRecord& r = record();
    const bool two = mNumDiscSidesButton->checkedId() == 1;
    r.setDiscSideCount(two ? FourCC("TWO ") : FourCC("ONE "));
    setEnabledGroup(mDiscSideButton, two);
    if (!two) {
        selectTag(mDiscSideButton, 0);
        r.setDiscSideNum(FourCC("A   "));
    }
}

void FormatterWindow::setSeamless()
{
    if (mSeamlessCheckbox->isChecked() && _runSeamlessWarningAlertPanel() != 1) {
        mSeamlessCheckbox->setChecked(false);
        return;
    }
    record().setSeamlessLayerBreak(mSeamlessCheckbox->isChecked());
}

void FormatterWindow::doRMASelection()
{
    formatterRecordFromDialog();
    if (record().regionCodes() == 255)
        _doRMANotSetWarning(false);
}

void FormatterWindow::doCancel()
{
    mDocument.setWasCanceled(true);
    if (mDocument.documentWasOpened())
        close();
    else
        done(kRunCancelled);
}

void FormatterWindow::doBurn() { mDocument.doBurn(this); }

void FormatterWindow::endAfterSuccessfulRun()
{
    if (mDocument.documentWasOpened())
        close();
    else
        done(kRunSucceeded);
}

void FormatterWindow::doSelectOutputDevice(int index)
{
    mDocument.doSelectOutputDevice(index);
    showDestinationPopUps();
}

void FormatterWindow::doSelectOutputFormat(int index)
{
    mDocument.doSelectOutputFormat(index);
    showDestinationPopUps();
}

void FormatterWindow::showDestinationPopUps()
{
    const bool was = mUpdating;
    mUpdating = true;
    auto mirror = [](QComboBox* box, const FormatterPopUp& popUp) {
        box->clear();
        for (const FormatterPopUp::Item& item : popUp.items)
            box->addItem(item.title, item.tag);
        box->setCurrentIndex(popUp.selectedIndex);
        box->setEnabled(popUp.enabled && !popUp.items.empty());
    };
    mirror(mOutputDeviceButton, mDocument.destinationPopUp());
    mirror(mOutputFormatButton, mDocument.outputFormatPopUp());
    mDVDRSimMode->setEnabled(mDocument.simulationEnabled());
    mLosslessLinking->setEnabled(mDocument.losslessEnabled());
    mDVDRSimMode->setChecked(record().simulationMode() == FourCC("ON  "));
    mLosslessLinking->setChecked(record().losslessLinking() == FourCC("ON  "));
    updateBurnButtonName();
    mUpdating = was;
}

void FormatterWindow::showLayerBreakMenu()
{
    LayerBreakPopUp& popUp = mDocument.layerBreakPopUp();
    if (popUp.items.empty())
        mDocument.resetLayerBreakPopUp();
    mLayerBreakMenu->clear();
    const auto& submenus = mDocument.layerBreakSubmenus();
    for (size_t i = 0; i < popUp.items.size(); ++i) {
        const LayerBreakMenuItem& item = popUp.items[i];
        if (item.separator) {
            mLayerBreakMenu->addSeparator();
            continue;
        }
        if (item.submenu >= 0 && size_t(item.submenu) < submenus.size()) {
            LayerBreakSubmenu& submenu = *submenus[size_t(item.submenu)];
            QMenu* menu = mLayerBreakMenu->addMenu(item.title);
            menu->setObjectName(submenu.title);
            for (LayerBreakMenuItem& entry : submenu.items) {
                QAction* action = menu->addAction(entry.title);
                action->setData(entry.tag);
                action->setEnabled(entry.enabled);
                action->setCheckable(true);
                action->setChecked(entry.checked);
                const int tag = entry.tag;
                connect(action, &QAction::triggered, this, [this, tag] {
                    mDocument.doSelectLayerBreak(mDocument._findLayerBreakSubmenuItemWithTag(tag));
                    showLayerBreakMenu();
                });
            }
            continue;
        }
        QAction* action = mLayerBreakMenu->addAction(item.title);
        action->setData(item.tag);
        action->setEnabled(item.enabled);
        const LayerBreakMenuItem copy = item;
        connect(action, &QAction::triggered, this, [this, copy] {
            mDocument.doSelectLayerBrkPoint(copy);
            showLayerBreakMenu();
        });
    }
    const LayerBreakMenuItem* selected = popUp.selectedItem();
    mDualLayerBrkPtButton->setText(selected ? selected->title : QString());
}

// ---- Text fields ----

void FormatterWindow::reduceVolumeName()
{
    const QString reduced = _postOrthogonalizeVolumeText(mVolumeName->text());
    if (reduced != mVolumeName->text())
        mVolumeName->setText(reduced);
    if (reduced.isEmpty())
        mVolumeName->setText(text("NimbrelStrDefaultDiscName"));
}

void FormatterWindow::sourceFolderNotice(bool entered, bool nextTurn)
{
    const FormatterDocument& d = mDocument;
    if (!d.doOnlyFormat() || !entered || d.mWeHaveLegitProjectInfo)
        return;
    if (d.mDataFolderPresent && !d.mVIDEO_TSFolderPresent && !d.mHVDVD_TSFolderPresent)
        nextTurn ? _doDelayedROMDataOnlyWarningAfterEventLoop() : _doROMDataOnlyWarning();
    else if (d.mVIDEO_TSFolderPresent || d.mHVDVD_TSFolderPresent)
        nextTurn ? _doDelayedLayoutFileNotFoundWarningAfterEventLoop() : _doLayoutFileNotFoundWarning();
    else
        nextTurn ? _doDelayedDVDContentNotFoundWarningAfterEventLoop() : _doDVDContentNotFoundWarning();
}

void FormatterWindow::controlTextDidChange(QLineEdit* field)
{
    FormatterDocument& d = mDocument;
    FormatterDocumentRecord& r = record();
    if (field == mVolumeName) {
        reduceVolumeName();
    } else if (field == mFilePath) {
        const QString path = field->text();
        if (QFileInfo(path).isDir()) {
            showPathColour(field, true);
            sourceFolderNotice(_enterInputPath(path), true);
        } else {
            showPathColour(field, false);
            mBurnButton->setEnabled(d.doOnlyFormat() && path.isEmpty() && r.withData() &&
                                    !r.dataInputPath().isEmpty());
            d.mVIDEO_TSFolderPresent = false;
            d.mHVDVD_TSFolderPresent = false;
        }
        doSelectOutputDevice(mOutputDeviceButton->currentIndex());
    } else if (field == mDataFilePath) {
        const QString path = field->text();
        if (QFileInfo(path).isDir()) {
            showPathColour(field, true);
            if (d.doOnlyFormat() && !d.mVIDEO_TSFolderPresent && !d.mHVDVD_TSFolderPresent)
                mBurnButton->setEnabled(true);
        } else {
            showPathColour(field, false);
            d.mDataFolderPresent = false;
            if (d.doOnlyFormat())
                mBurnButton->setEnabled(d.mVIDEO_TSFolderPresent || d.mHVDVD_TSFolderPresent);
        }
    }
    formatterRecordFromDialog();
}

void FormatterWindow::controlTextDidEndEditing(QLineEdit* field)
{
    FormatterDocument& d = mDocument;
    FormatterDocumentRecord& r = record();
    if (field == mVolumeName) {
        reduceVolumeName();
    } else if (field == mFilePath) {
        const QString path = field->text();
        if (path.isEmpty() && d.doOnlyFormat() && r.withData() && !r.dataInputPath().isEmpty()) {
            _enterInputPath(path);
            mBurnButton->setEnabled(true);
        }
    } else if (field == mDataFilePath) {
        const QString path = field->text();
        if (QFileInfo(path).isDir()) {
            showPathColour(field, true);
            _enterDataInputPath(path);
            if (d.doOnlyFormat() && d.mDataFolderPresent && !d.mVIDEO_TSFolderPresent && !d.mHVDVD_TSFolderPresent) {
                _doDelayedROMDataOnlyWarningAfterEventLoop();
                mBurnButton->setEnabled(true);
            }
        } else {
            showPathColour(field, false);
            if (d.doOnlyFormat())
                mBurnButton->setEnabled(d.mVIDEO_TSFolderPresent || d.mHVDVD_TSFolderPresent);
        }
    }
    formatterRecordFromDialog();
}

// ---- Alerts ----

int FormatterWindow::alert(const char* titleKey, const QString& message, const QStringList& buttons,
                           int defaultButton)
{
    return alertOn(this, titleKey, message, buttons, defaultButton);
}

int FormatterWindow::alertOn(QWidget* parent, const char* titleKey, const QString& message, const QStringList& buttons,
                             int defaultButton)
{
    QMessageBox box(QMessageBox::Warning, QString(), text(titleKey), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("FormatterAlert"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setInformativeText(message);
    std::vector<QAbstractButton*> added;
    for (int i = 0; i < buttons.size(); ++i) {
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        added.push_back(box.addButton(buttons[i], role));
    }
    if (defaultButton >= 0 && size_t(defaultButton) < added.size())
        box.setDefaultButton(static_cast<QPushButton*>(added[size_t(defaultButton)]));
    box.exec();
    const auto it = std::find(added.begin(), added.end(), box.clickedButton());
    // Closing the box without a button is the last button (Cancel where there is one).
    return it == added.end() ? int(added.size()) - 1 : int(it - added.begin());
}

int FormatterWindow::alert(const char* titleKey, const char* messageKey, const QStringList& buttons,
                           int defaultButton)
{
    return alert(titleKey, text(messageKey), buttons, defaultButton);
}

namespace {
QStringList ok() { return {text("OKKey")}; }
QStringList okCancel() { return {text("OKKey"), text("CancelKey")}; }
QStringList continueCancel() { return {text("ContinueKey"), text("CancelKey")}; }
} // namespace

void FormatterWindow::_doVIDEO_TSPresentStopError()
{
    alert("VIDEO_TS folder found", "Stop Build due to VIDEO_TS", ok());
}

void FormatterWindow::_doHVDVD_TSPresentStopError()
{
    alert("HVDVD_TS folder found", "Stop Build due to HVDVD_TS", ok());
}

namespace {
QString bothFoldersMessage(const FormatterDocument& document)
{
    return Platform::stringWithFormat(text("Both VIDEO_TS and HVDVD_TS folders found Error"),
                                      argument(document.record()->inputPath()));
}
} // namespace

void FormatterWindow::_doVIDEO_TSandHVDVD_TSPresentStopError()
{
    alert("VIDEO_TS and HVDVD_TS folders found", bothFoldersMessage(mDocument), ok());
}

void FormatterWindow::installAlertsBeforeWindow(FormatterDocument& document)
{
    document.showLayoutFileNotFoundAlert = [] {
        alertOn(Glaze::mainWindow(), "layout file not found", text("layout file not found warning"), ok());
    };
    document.showBothFoldersStopError = [&document] {
        alertOn(Glaze::mainWindow(), "VIDEO_TS and HVDVD_TS folders found", bothFoldersMessage(document), ok());
    };
}

bool FormatterWindow::_doDVD_ROMWarningAndStop()
{
    return alert("DVD-ROM content title", "DVD-ROM folder location is invalid", okCancel()) == 1;
}

bool FormatterWindow::_doRMANotSetWarning(bool withCancel)
{
    if (withCancel)
        return alert("RMA not set", "RMA continue warning", okCancel()) == 1;
    alert("RMA not set", "RMA not set warning", ok());
    return false;
}

void FormatterWindow::_doLayoutFileNotFoundWarning()
{
    alert("layout file not found", "layout file not found warning", ok());
}

void FormatterWindow::_doDVDContentNotFoundWarning()
{
    alert("No DVD Content Found", "No DVD Content Found warning", ok());
}

void FormatterWindow::_doROMDataOnlyWarning() { alert("ROM Data Only", "ROM Data Only warning", ok()); }

void FormatterWindow::_doDelayedLayoutFileNotFoundWarningAfterEventLoop()
{
    QTimer::singleShot(0, this, [this] { _doLayoutFileNotFoundWarning(); });
}

void FormatterWindow::_doDelayedDVDContentNotFoundWarningAfterEventLoop()
{
    QTimer::singleShot(0, this, [this] { _doDVDContentNotFoundWarning(); });
}

void FormatterWindow::_doDelayedROMDataOnlyWarningAfterEventLoop()
{
    QTimer::singleShot(0, this, [this] { _doROMDataOnlyWarning(); });
}

int FormatterWindow::_doLayerbreakpointWarningDialog()
{
    const QString message =
        Platform::stringWithFormat(text("dual layer break point warning"), argument(mDocument.defaultMarkerString()));
    return alert("dual layer break point title", message, continueCancel()) == 1 ? kCancelled : 0;
}

int FormatterWindow::_doLayerbreakpointDVDRMediaWarningDialog()
{
    const QString message = Platform::stringWithFormat(text("kDVDStrFormatterWarningDualLayerDVDRMedia"),
                                                       argument(mDocument.defaultMarkerString()));
    return alert("dual layer break point title", message, continueCancel()) == 1 ? kCancelled : 0;
}

int FormatterWindow::_doDVDMediaEraseWarningDialog()
{
    // The text has no place for the layer-break marker the other media warnings name.
    return alert("NimbrelStrWritMediaWarningTitle", "NimbrelStrWritEraseWarning", continueCancel()) == 1 ? kCancelled : 0;
}

bool FormatterWindow::_showMacrovisionEnabledWarning()
{
    return alert("Macrovision Currently EnabledKey", "Disabling copyright management message Key", continueCancel()) ==
           0;
}

int FormatterWindow::_runSeamlessWarningAlertPanel()
{
    return alert("SeamlessLayerBreakWarningTitle", "SeamlessLayerBreakWarningText", okCancel()) == 0 ? 1 : 0;
}

bool FormatterWindow::_doDiscSizeWarningAndStop()
{
    const uint64_t image = uint64_t(record().discBlockCount()) * 2048;
    const uint64_t capacity = uint64_t(CDVDFormatter::GetBlockSizeForMedia(record().discMedia())) * 2048;
    if (image <= capacity)
        return false;
    return alert("kDVDStrFormatterMightNotBeEnoughRoomTitle", "kDVDStrFormatterMightNotBeEnoughRoom", okCancel()) == 1;
}

bool FormatterWindow::_doVIDEO_TSPresentWarningAndStop()
{
    return alert("VIDEO_TS folder found", "Include VIDEO_TS with HVDVD_TS", okCancel()) == 1;
}

bool FormatterWindow::_doHVDVD_TSPresentWarningAndStop()
{
    return alert("HVDVD_TS folder found", "Include HVDVD_TS with VIDEO_TS", okCancel()) == 1;
}

bool FormatterWindow::_doVIDEO_TSandHVDVD_TSPresentWarningAndStop()
{
    return alert("VIDEO_TS and HVDVD_TS folders found", "VIDEO_TS and HVDVD_TS folders included", okCancel()) == 1;
}

int FormatterWindow::_doReuseDialog(const QString& buildFolder, bool& reuse)
{
    const bool hd = mDocument.isProjectHD();
    const QString folderName = hd ? QStringLiteral("HVDVD_TS") : QStringLiteral("VIDEO_TS");
    const QString discName = mDocument.project() ? mDocument.project()->diskName : record().discName();
    const QDir build(buildFolder);
    if (!buildFolder.isEmpty() && QFileInfo(FormatterDocument::layoutFilePathIn(buildFolder, hd, discName)).isFile()) {
        const int answer =
            alert(hd ? "Same HVDVD_TS Exists" : "Same VIDEO_TS Exists", hd ? "Reuse HVDVD_TS" : "Reuse VIDEO_TS",
                  {text("Reuse"), text("CancelKey"), text("Delete")});
        if (answer == 1)
            return kCancelled;
        reuse = answer == 0;
        return 0;
    }
    if (!buildFolder.isEmpty() && QFileInfo::exists(build.filePath(folderName))) {
        const int answer = alert(hd ? "HVDVD_TS Exists" : "VIDEO_TS Exists", hd ? "Delete HVDVD_TS" : "Delete VIDEO_TS",
                                 {text("Delete"), text("CancelKey")});
        if (answer == 1)
            return kCancelled;
        reuse = false;
    }
    return 0;
}
