#include "Preferences/VEZIEncodingPrefsAsset.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDStandard/DVDStandard.h"
#include "DVDStandard/DVDStreamAttributes.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDVimoVideoAsset.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "DVDUtils/EncodingBridge/Vimo2MPEGBridge.h"
#include "Runtime/Bundle.h"
#include "VimoAccess/VimoDisplayShape.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kEncodingAspect4x3Nr = 508, kEncodingFieldOrderNr = 510, kEncodingTimecodeNr = 511,
                  kEncodingVBRNr = 512, kEncodingTwoPassNr = 514, kEncodingMotionNr = 515, kEncodingDropFrameNr = 507;
constexpr double kBitsPerMegabit = 1000000.0;

QString sheetText(const char* key)
{
    const QString k = QString::fromLatin1(key);
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(k, k, QStringLiteral("AssetBin"));
}

// "16:9", "4:3", or the ratio to one ("2.39:1") for other shapes.
QString shapeText(double aspect)
{
    if (!(aspect > 0.0))
        return sheetText("EncoderSettingsShapeUnknown");
    if (std::fabs(aspect / (16.0 / 9.0) - 1.0) < 0.03)
        return QStringLiteral("16:9");
    if (std::fabs(aspect / (4.0 / 3.0) - 1.0) < 0.03)
        return QStringLiteral("4:3");
    return QStringLiteral("%1:1").arg(QLocale().toString(aspect, 'f', 2));
}

QComboBox* sheetPopUp(QWidget* parent, const char* name, std::initializer_list<const char*> items)
{
    auto* popUp = new QComboBox(parent);
    popUp->setObjectName(QString::fromLatin1(name));
    for (const char* item : items)
        popUp->addItem(sheetText(item));
    return popUp;
}

QDoubleSpinBox* sheetRateField(QWidget* parent, const char* name, const DVDVideoCodecSpec* codec)
{
    auto* field = new QDoubleSpinBox(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setDecimals(1);
    field->setSingleStep(0.1);
    if (codec)
        field->setRange(codec->minBitrate() / kBitsPerMegabit, codec->maxBitrate() / kBitsPerMegabit);
    field->setSuffix(QStringLiteral(" Mbit/s"));
    return field;
}

} // namespace

QString VEZIEncodingPrefsAsset::rateText(double framesPerSecond)
{
    // Two decimals for the broadcast rates (29.97, 23.976 shown as 23.98), none for whole ones.
    const double whole = std::round(framesPerSecond);
    const QString number = std::fabs(framesPerSecond - whole) < 0.001 ? QLocale().toString(int(whole))
                                                                      : QLocale().toString(framesPerSecond, 'f', 2);
    return sheetText("EncoderSettingsRateFormat").arg(number);
}

bool VEZIEncodingPrefsAsset::showSettingsPanelForAsset(VEZIProject& project, DVDOID oid)
{
    VEZIEncodingPrefsAsset sheet(project, oid);
    if (!sheet.asset())
        return false;
    sheet.setWindowModality(Qt::ApplicationModal);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    sheet.apply();
    return true;
}

VEZIEncodingPrefsAsset::VEZIEncodingPrefsAsset(VEZIProject& project, DVDOID oid, QWidget* parent)
    : QDialog(parent), m_project(project), m_asset(oid)
{
    setObjectName(QStringLiteral("VEZIEncodingPrefsAsset"));
    setWindowTitle(sheetText("EncoderSettingsTitle"));
    if (DVDVimoVideoAsset* movie = asset())
        build(*movie);
}

DVDVimoVideoAsset* VEZIEncodingPrefsAsset::asset() const
{
    return dynamic_cast<DVDVimoVideoAsset*>(MethodsFromInterfaceLayer(m_project).getDataObject(m_asset));
}

void VEZIEncodingPrefsAsset::build(DVDVimoVideoAsset& movie)
{
    auto* form = new QFormLayout(this);
    const _VideoAttributes* a = movie.getVideoAttributes();
    const double shape = movie.sourceDisplayAspect();
    form->addRow(sheetText("EncoderSettingsName"), new QLabel(MethodsFromInterfaceLayer(m_project).getPropertyName(m_asset), this));

    // What the movie is: its stored size, its rate and the shape it is shown at.
    m_source = new QLabel(sheetText("EncoderSettingsSourceFormat")
                              .arg(a->originalFrameWidth)
                              .arg(a->originalFrameHeight)
                              .arg(rateText(a->originalFrameRate), shapeText(shape)),
                          this);
    m_source->setObjectName(QStringLiteral("m_SourceLabel"));
    form->addRow(sheetText("EncoderSettingsSource"), m_source);

    // What it becomes: the disc's frame and rate, and the conversion when the rates differ.
    const bool ntsc = movie.isNTSC();
    QString target = sheetText("EncoderSettingsTargetFormat")
                         .arg(a->frameWidth)
                         .arg(a->frameHeight)
                         .arg(rateText(a->frameRate), ntsc ? QStringLiteral("NTSC") : QStringLiteral("PAL"));
    if (a->originalFrameRate > 0 && std::fabs(a->originalFrameRate - a->frameRate) >= 0.005)
        target += QLatin1Char('\n') + sheetText("EncoderSettingsRateConversion")
                                          .arg(rateText(a->originalFrameRate), rateText(a->frameRate));
    m_target = new QLabel(target, this);
    m_target->setObjectName(QStringLiteral("m_TargetLabel"));
    form->addRow(sheetText("EncoderSettingsTarget"), m_target);

    // The aspect ratio, named by what it does to this movie's picture.
    m_aspect = new QComboBox(this);
    m_aspect->setObjectName(QStringLiteral("m_AspectRatioPopUp"));
    const DVDStandard* standard = m_project.getDisk() ? m_project.getDisk()->getDVDStandard() : nullptr;
    const std::shared_ptr<DVDResolutionSpec> resolution = movie.getResolutionSpec();
    const bool canBe4x3 = standard && resolution && standard->canResolutionSpecBe4x3(resolution.get());
    if (shape > 0.0 && !VimoIsWideDisplayAspect(shape)) {
        m_aspect->addItem(sheetText("EncoderSettingsAspect4x3Own"), 1);
        m_aspect->addItem(sheetText("EncoderSettingsAspect16x9Pillarbox"), 0);
    } else {
        m_aspect->addItem(sheetText("EncoderSettingsAspect16x9Own"), 0);
        m_aspect->addItem(sheetText("EncoderSettingsAspect4x3Letterbox"), 1);
    }
    if (!canBe4x3)
        m_aspect->removeItem(m_aspect->findData(1));
    m_aspect->setEnabled(m_aspect->count() > 1);
    m_aspect->setCurrentIndex(std::max(0, m_aspect->findData(movie.encodingPropertyValue(kEncodingAspect4x3Nr) == 1 && canBe4x3 ? 1 : 0)));
    form->addRow(sheetText("EncoderSettingsAspectRatio"), m_aspect);

    const DVDVideoCodecSpec* codec = movie.getVideoSpec() ? movie.getVideoSpec()->codecSpec().get() : nullptr;
    EncodingParams p;
    movie.getEncodingParamsFromProperties(&p);
    m_pass = sheetPopUp(this, "m_PassPopUp", {"EncoderSettingsCBR", "EncoderSettingsVBR", "EncoderSettingsTwoPass"});
    m_pass->setCurrentIndex(!p.isVBR ? 0 : (p.isTwoPass ? 2 : 1));
    form->addRow(sheetText("EncoderSettingsEncoding"), m_pass);
    m_bitrate = sheetRateField(this, "m_BitrateField", codec);
    m_bitrate->setValue(p.bitRate / kBitsPerMegabit);
    form->addRow(sheetText("EncoderSettingsBitRate"), m_bitrate);
    m_maxBitrate = sheetRateField(this, "m_MaxBitrateField", codec);
    m_maxBitrate->setValue(p.maxBitRate / kBitsPerMegabit);
    m_maxBitrate->setEnabled(m_pass->currentIndex() != 0);
    form->addRow(sheetText("EncoderSettingsMaxBitRate"), m_maxBitrate);
    connect(m_pass, &QComboBox::currentIndexChanged, this, [this](int pass) { m_maxBitrate->setEnabled(pass != 0); });
    connect(m_bitrate, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (m_maxBitrate->value() < v)
            m_maxBitrate->setValue(v);
    });

    m_fieldOrder = sheetPopUp(this, "m_FieldOrderPopUp",
                              {"EncoderSettingsFieldAuto", "EncoderSettingsFieldTop", "EncoderSettingsFieldBottom"});
    m_fieldOrder->setCurrentIndex(int(std::clamp<int64_t>(movie.encodingPropertyValue(kEncodingFieldOrderNr), 0, 2)));
    form->addRow(sheetText("EncoderSettingsFieldOrder"), m_fieldOrder);
    m_motion = sheetPopUp(this, "m_MotionEstimationPopUp",
                          {"EncoderSettingsMotionGood", "EncoderSettingsMotionBetter", "EncoderSettingsMotionBest"});
    m_motion->setCurrentIndex(int(std::clamp<int64_t>(movie.encodingPropertyValue(kEncodingMotionNr), 0, 2)));
    form->addRow(sheetText("EncoderSettingsMotion"), m_motion);

    m_timecode = new QLineEdit(this);
    m_timecode->setObjectName(QStringLiteral("m_TimecodeField"));
    m_timecode->setInputMask(QStringLiteral("99:99:99:99"));
    const uint32_t tc = uint32_t(movie.encodingPropertyValue(kEncodingTimecodeNr));
    m_timecode->setText(QStringLiteral("%1:%2:%3:%4")
                            .arg(tc >> 24, 2, 10, QLatin1Char('0'))
                            .arg((tc >> 16) & 0xFF, 2, 10, QLatin1Char('0'))
                            .arg((tc >> 8) & 0xFF, 2, 10, QLatin1Char('0'))
                            .arg(tc & 0xFF, 2, 10, QLatin1Char('0')));
    form->addRow(sheetText("EncoderSettingsTimecode"), m_timecode);
    m_dropFrame = new QCheckBox(sheetText("EncoderSettingsDropFrame"), this);
    m_dropFrame->setObjectName(QStringLiteral("m_DropFrameCheckBox"));
    m_dropFrame->setChecked(movie.encodingPropertyValue(kEncodingDropFrameNr) == 1);
    m_dropFrame->setEnabled(p.frameRate == 30000.0 / 1001.0);
    form->addRow(QString(), m_dropFrame);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

bool VEZIEncodingPrefsAsset::apply()
{
    DVDVimoVideoAsset* movie = asset();
    if (!movie || !m_aspect)
        return false;
    EncodingParams p;
    movie->getEncodingParamsFromProperties(&p);
    p.is4x3 = m_aspect->currentData().toInt() == 1 ? 1 : 0;
    p.bitRate = int32_t(std::lround(m_bitrate->value() * kBitsPerMegabit));
    p.maxBitRate = int32_t(std::lround(std::max(m_maxBitrate->value(), m_bitrate->value()) * kBitsPerMegabit));
    p.isVBR = m_pass->currentIndex() != 0;
    p.isTwoPass = m_pass->currentIndex() == 2;
    p.fieldOrderMode = int16_t(m_fieldOrder->currentIndex() + 1);
    p.motionEstQuality = int16_t(m_motion->currentIndex());
    const QStringList parts = m_timecode->text().split(QLatin1Char(':'));
    uint32_t tc = 0;
    for (int i = 0; i < 4; ++i)
        tc = tc << 8 | uint32_t(std::clamp(parts.value(i).toInt(), 0, 255));
    p.startTimeCode = tc;
    p.isDropFrame = m_dropFrame->isChecked() ? 1 : 0;
    return movie->setEncodingPropertiesWithParams(p, true);
}
