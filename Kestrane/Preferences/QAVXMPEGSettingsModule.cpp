#include "Preferences/QAVXMPEGSettingsModule.h"
#include "Utilities/VEZITableTexts.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "Preferences/VEZIPreferencesPane.h"
#include "Preferences/VEZIUserDefaultsController.h"
#include "Runtime/Bundle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

namespace {

constexpr double kMPEGSettingsBitsPerMegabit = 1000000.0;

QComboBox* mpegSettingsPopUp(QWidget* parent, const QString& name, std::initializer_list<const char*> items)
{
    auto* popUp = new QComboBox(parent);
    popUp->setObjectName(name);
    for (const char* item : items)
        popUp->addItem(preferencesText(item));
    return popUp;
}

QDoubleSpinBox* mpegSettingsRateField(QWidget* parent, const QString& name, const VEZICodecSpecInfo& codec)
{
    auto* field = new QDoubleSpinBox(parent);
    field->setObjectName(name);
    field->setDecimals(1);
    field->setSingleStep(0.1);
    field->setRange(codec.minBitrate / kMPEGSettingsBitsPerMegabit, codec.maxBitrate / kMPEGSettingsBitsPerMegabit);
    field->setSuffix(QStringLiteral(" Mbps"));
    return field;
}

} // namespace

QAVXMPEGSettingsModule::QAVXMPEGSettingsModule(const VEZICodecSpecInfo& codec, VEZIPreferencesPane* owner)
    : m_codec(codec), m_owner(owner), m_controller(&VEZIUserDefaultsController::shared())
{
    // What the encoder would use now, shown until the author edits it; priming stores nothing.
    m_controller->addInitialValues(VEZIUserPreferences().dictionaryWithDefaultEncodingKeysForCodec(codec));
}

QAVXMPEGSettingsModule::~QAVXMPEGSettingsModule()
{
    delete m_view.data();
}

QString QAVXMPEGSettingsModule::keyFor(const char* root) const
{
    return VEZIUserPreferences::keyStringFromRootString(QString::fromLatin1(root), m_codec);
}

bool QAVXMPEGSettingsModule::loadInterface()
{
    if (m_view)
        return true;
    auto* view = new QWidget;
    view->setObjectName(interfaceName());
    auto* form = new QFormLayout(view);
    m_bitrate = mpegSettingsRateField(view, QStringLiteral("m_BitrateField"), m_codec);
    form->addRow(preferencesText("Bit rate:"), m_bitrate);
    m_maxBitrate = mpegSettingsRateField(view, QStringLiteral("m_MaxBitrateField"), m_codec);
    form->addRow(preferencesText("Maximum bit rate:"), m_maxBitrate);
    m_pass = mpegSettingsPopUp(view, QStringLiteral("m_PassPopUp"), {"Constant bit rate", "One-pass variable bit rate", "Two-pass variable bit rate"});
    form->addRow(preferencesText("Encoding:"), m_pass);
    // Each item carries its stored value: 2 keeps each movie's own shape, 0 and 1 make every movie 4:3
    // or 16:9 (a movie of the other shape inside black bars).
    m_aspectRatio = new QComboBox(view);
    m_aspectRatio->setObjectName(QStringLiteral("m_AspectRatioPopUp"));
    m_aspectRatio->addItem(preferencesText("Same as the movie"), VEZIUserPreferences::kEncodingAspectRatioOfSource);
    m_aspectRatio->addItem(preferencesText("4:3"), 0);
    m_aspectRatio->addItem(preferencesText("16:9"), 1);
    m_aspectRatio->setEnabled(!VEZIUserPreferences::is16x9OnlyCodec(m_codec));
    form->addRow(preferencesText("Aspect ratio:"), m_aspectRatio);
    m_fieldOrder = mpegSettingsPopUp(view, QStringLiteral("m_FieldOrderPopUp"), {"Automatic", "Top field first", "Bottom field first"});
    form->addRow(preferencesText("Field order:"), m_fieldOrder);
    m_motion = mpegSettingsPopUp(view, QStringLiteral("m_MotionEstimationPopUp"), {"Good", "Better", "Best"});
    form->addRow(preferencesText("Motion estimation:"), m_motion);
    m_timecode = new QSpinBox(view);
    m_timecode->setObjectName(QStringLiteral("m_TimecodeField"));
    m_timecode->setRange(0, 0x7FFFFFFF);
    form->addRow(preferencesText("Start timecode (frames):"), m_timecode);
    m_dropFrame = new QCheckBox(preferencesText("Drop frame"), view);
    m_dropFrame->setObjectName(QStringLiteral("m_DropFrameCheckBox"));
    form->addRow(QString(), m_dropFrame);

    const auto megabits = [](double value) { return qlonglong(value * kMPEGSettingsBitsPerMegabit + 0.5); };
    QObject::connect(m_bitrate, &QDoubleSpinBox::valueChanged, view, [this, megabits](double v) {
        edit("EncodingBitrate", megabits(v));
        // The maximum is never below the rate.
        if (m_maxBitrate->value() < v)
            m_maxBitrate->setValue(v);
    });
    QObject::connect(m_maxBitrate, &QDoubleSpinBox::valueChanged, view,
                     [this, megabits](double v) { edit("EncodingMaxBitrate", megabits(std::max(v, m_bitrate->value()))); });
    QObject::connect(m_pass, &QComboBox::activated, view, [this](int item) {
        edit("EncodingPassVBR", item);
        refreshEnabling();
    });
    QObject::connect(m_aspectRatio, &QComboBox::activated, view,
                     [this](int item) { edit("EncodingAspectRatio", m_aspectRatio->itemData(item)); });
    QObject::connect(m_fieldOrder, &QComboBox::activated, view, [this](int item) { edit("EncodingFieldOrder", item); });
    QObject::connect(m_motion, &QComboBox::activated, view, [this](int item) { edit("EncodingMotionEstimation", item); });
    QObject::connect(m_timecode, &QSpinBox::valueChanged, view, [this](int v) { edit("EncodingTimecode", v); });
    QObject::connect(m_dropFrame, &QCheckBox::toggled, view, [this](bool on) { edit("EncodingDropFrame", on ? 1 : 0); });
    m_view = view;
    return true;
}

void QAVXMPEGSettingsModule::edit(const char* root, const QVariant& value)
{
    if (m_refreshing)
        return;
    m_controller->setValue(value, keyFor(root));
    if (m_owner)
        m_owner->didChange();
}

void QAVXMPEGSettingsModule::initializeFromDefaults()
{
    if (!m_view)
        return;
    const bool wasRefreshing = std::exchange(m_refreshing, true);
    const auto number = [this](const char* root) { return m_controller->value(keyFor(root)).toLongLong(); };
    m_bitrate->setValue(double(number("EncodingBitrate")) / kMPEGSettingsBitsPerMegabit);
    m_maxBitrate->setValue(double(number("EncodingMaxBitrate")) / kMPEGSettingsBitsPerMegabit);
    const auto choose = [](QComboBox* popUp, qlonglong item) {
        if (item >= 0 && item < popUp->count())
            popUp->setCurrentIndex(int(item));
    };
    choose(m_pass, number("EncodingPassVBR"));
    choose(m_aspectRatio,
           m_aspectRatio->findData(VEZIUserPreferences::is16x9OnlyCodec(m_codec) ? 1 : number("EncodingAspectRatio")));
    choose(m_fieldOrder, number("EncodingFieldOrder"));
    choose(m_motion, number("EncodingMotionEstimation"));
    m_timecode->setValue(int(std::clamp<qlonglong>(number("EncodingTimecode"), 0, 0x7FFFFFFF)));
    m_dropFrame->setChecked(number("EncodingDropFrame") != 0);
    refreshEnabling();
    m_refreshing = wasRefreshing;
}

void QAVXMPEGSettingsModule::refreshEnabling()
{
    if (m_maxBitrate && m_pass)
        m_maxBitrate->setEnabled(m_pass->currentIndex() != 0);
}
