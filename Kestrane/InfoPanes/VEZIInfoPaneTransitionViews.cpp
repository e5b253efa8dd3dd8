#include "InfoPanes/VEZIInfoPaneTransitionViews.h"

#include "DVDStandard/DVDContentProfiles.h"
#include "DVDUI/DVDPopupButton.h"
#include "DVDUI/DVDTimecodeTextField.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDTransitionInterface.h"
#include "DataObjects/adapter/DVDVisualContentInterface.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/Bundle.h"
#include "Utilities/VEZIColorWell.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDial>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

const QString kTransitionViewZephroInfo = QStringLiteral("ZephroInfo");
const QString kTransitionViewInternalName = QStringLiteral("InternalName");
const QString kTransitionViewLocalizedName = QStringLiteral("LocalizedName");
constexpr uint64_t kTransitionViewSameAsMode = 0xFFFFFF08ull;
constexpr uint32_t kTransitionViewAssetProperty = 7;

QString transitionViewText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString::fromLatin1(key), QStringLiteral("SlideshowProperties"));
}

double transitionViewNumber(const QVariantMap& description, const char* key, double fallback)
{
    const QVariant value = description.value(QString::fromLatin1(key));
    bool ok = false;
    const double number = value.toDouble(&ok);
    return value.isValid() && ok ? number : fallback;
}

// The choices of a pop-up or matrix: (localised title, internal value) in order.
QList<QPair<QString, QString>> transitionViewChoices(const QVariantMap& description)
{
    QList<QPair<QString, QString>> choices;
    for (const QVariant& entry : description.value(QStringLiteral("ParameterStrings")).toList()) {
        const QVariantMap choice = entry.toMap();
        choices.append({choice.value(kTransitionViewLocalizedName).toString(), choice.value(kTransitionViewInternalName).toString()});
    }
    return choices;
}

} // namespace

// ==== Base ====

VEZIInspectorTransitionParameterBaseView::~VEZIInspectorTransitionParameterBaseView()
{
    delete m_parameterView.data();
}

bool VEZIInspectorTransitionParameterBaseView::isRegisteredClass(const QString& className)
{
    static const QStringList classes{QStringLiteral("VEZIInspectorTransitionParameterView1"),
                                     QStringLiteral("VEZIInspectorTransitionParameterViewTable"),
                                     QStringLiteral("VEZIInspectorTransitionParameterViewVideo"),
                                     QStringLiteral("VEZIInspectorTransitionParameterViewOff")};
    return classes.contains(className);
}

std::unique_ptr<VEZIInspectorTransitionParameterBaseView> VEZIInspectorTransitionParameterBaseView::makeView(const QString& className,
                                                                                                            VEZIProject* project)
{
    std::unique_ptr<VEZIInspectorTransitionParameterBaseView> view;
    if (className == QLatin1String("VEZIInspectorTransitionParameterView1")) {
        view = std::make_unique<VEZIInspectorTransitionParameterView1>();
        view->makeContentView(true);
    } else if (className == QLatin1String("VEZIInspectorTransitionParameterViewTable")) {
        view = std::make_unique<VEZIInspectorTransitionParameterViewTable>();
    } else if (className == QLatin1String("VEZIInspectorTransitionParameterViewVideo")) {
        view = std::make_unique<VEZIInspectorTransitionParameterViewVideo>();
    } else if (className == QLatin1String("VEZIInspectorTransitionParameterViewOff")) {
        view = std::make_unique<VEZIInspectorTransitionParameterViewOff>();
    }
    if (view)
        view->setProject(project);
    return view;
}

QWidget* VEZIInspectorTransitionParameterBaseView::makeContentView(bool withDuration)
{
    delete m_parameterView.data();
    m_durationTimecode = nullptr;
    m_durationStepper = nullptr;
    m_durationSlider = nullptr;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("TransitionParameterView"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    m_parameterView = content;
    if (!withDuration)
        return content;
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(transitionViewText("TransitionDurationLabel"), content));
    m_durationTimecode = new DVDTimecodeTextField(content);
    m_durationTimecode->setObjectName(QStringLiteral("_durationTimecode"));
    m_durationStepper = new VEZIInspectorStepper(content);
    m_durationStepper->setObjectName(QStringLiteral("_durationStepper"));
    m_durationStepper->setWrapping(false);
    row->addWidget(m_durationTimecode, 1);
    row->addWidget(m_durationStepper);
    layout->addLayout(row);
    m_durationSlider = new QSlider(Qt::Horizontal, content);
    m_durationSlider->setObjectName(QStringLiteral("_durationSlider"));
    m_durationSlider->setRange(0, kSliderSteps);
    layout->addWidget(m_durationSlider);
    QObject::connect(m_durationTimecode, &QLineEdit::editingFinished, content, [this] {
        if (!m_refreshing && m_durationTimecode->isModified())
            setTransitionDuration(m_durationTimecode);
    });
    QObject::connect(m_durationStepper, &QDoubleSpinBox::valueChanged, content, [this] {
        if (!m_refreshing)
            setTransitionDuration(m_durationStepper);
    });
    // The slider stores where it is let go (and each keyboard step), not every position of a drag.
    QObject::connect(m_durationSlider, &QSlider::sliderReleased, content, [this] { setTransitionDuration(m_durationSlider); });
    QObject::connect(m_durationSlider, &QSlider::valueChanged, content, [this] {
        if (!m_refreshing && !m_durationSlider->isSliderDown())
            setTransitionDuration(m_durationSlider);
    });
    return content;
}

void VEZIInspectorTransitionParameterBaseView::setInfoDictionary(const QVariantMap& info)
{
    m_infoDictionary = info;
}

QVariantMap VEZIInspectorTransitionParameterBaseView::settings() const
{
    return m_infoDictionary.value(kTransitionViewZephroInfo).toMap();
}

void VEZIInspectorTransitionParameterBaseView::storeSettings(const QVariantMap& settings)
{
    m_infoDictionary.insert(kTransitionViewZephroInfo, settings);
    if (m_delegate)
        m_delegate->setParameterSetting(m_infoDictionary);
}

uint64_t VEZIInspectorTransitionParameterBaseView::frameLength() const
{
    if (!isValidOID(m_transitionID) || !m_project)
        return kDefaultFrameLength;
    DVDVisualContentInterface visuals(*m_project);
    DVDResolutionSpecPtr spec = visuals.getResolutionSpec(visuals.visualObjectIDFor(m_transitionID));
    if (!spec)
        spec = visuals.getDefaultResolutionSpec();
    if (!spec) {
        TSLog(QStringLiteral("Inspector"), 0, QStringLiteral("Assertion failed: %@"), QStringLiteral("resSpec"));
        return kDefaultFrameLength;
    }
    return spec->dvdTimePerFrame() ? spec->dvdTimePerFrame() : kDefaultFrameLength;
}

void VEZIInspectorTransitionParameterBaseView::refreshDuration()
{
    if (!isValidOID(m_transitionID) || !m_project || !m_durationTimecode)
        return;
    DVDTransitionInterface transitions(*m_project);
    DVDVisualContentInterface visuals(*m_project);
    DVDResolutionSpecPtr spec = visuals.getResolutionSpec(visuals.visualObjectIDFor(m_transitionID));
    if (!spec)
        spec = visuals.getDefaultResolutionSpec();
    const uint64_t actual = transitions.getActualEffectiveTransitionDuration(m_transitionID);
    uint64_t min = 0, max = 0;
    transitions.getValidTransitionDurationBoundaries(transitions.getMasterTransitionID(m_transitionID), &min, &max, nullptr);
    const bool was = std::exchange(m_refreshing, true);
    if (spec)
        m_durationTimecode->setTimecodeFormat(spec->timeCodeFormat());
    if (min != max) {
        m_durationTimecode->setMinTimecode(0);
        m_durationTimecode->setMaxTimecode(max);
        m_durationTimecode->setFromSCR(actual);
        m_durationStepper->setRange(double(min), double(max));
        m_durationStepper->setSingleStep(double(frameLength()));
        m_durationStepper->setValue(double(actual));
        const double position = max > min ? double(int64_t(actual - min)) / double(max - min) : 0.0;
        m_durationSlider->setValue(int(std::lround(std::clamp(position, 0.0, 1.0) * kSliderSteps)));
    } else {
        m_durationTimecode->setFromSCR(min);
        m_durationSlider->setValue(kSliderSteps / 2);
    }
    m_durationTimecode->setModified(false);
    m_refreshing = was;
    const bool enable = min != max && transitions.getTransitionMode(m_transitionID) != kTransitionViewSameAsMode;
    VEZIInspectorTransitionParameterBaseView::setControlsEnabled(enable);
}

void VEZIInspectorTransitionParameterBaseView::setControlsEnabled(bool enabled)
{
    if (!m_durationTimecode)
        return;
    bool variable = false;
    if (isValidOID(m_transitionID) && m_project) {
        DVDTransitionInterface transitions(*m_project);
        uint64_t min = 0, max = 0;
        transitions.getValidTransitionDurationBoundaries(transitions.getMasterTransitionID(m_transitionID), &min, &max, nullptr);
        variable = min != max;
    }
    for (QWidget* control : std::initializer_list<QWidget*>{m_durationTimecode, m_durationStepper, m_durationSlider})
        control->setEnabled(enabled && variable);
}

void VEZIInspectorTransitionParameterBaseView::setTransitionDuration(QObject* sender)
{
    if (!isValidOID(m_transitionID) || !m_project || !sender)
        return;
    DVDTransitionInterface transitions(*m_project);
    uint64_t duration = 0;
    if (sender == m_durationTimecode) {
        m_durationTimecode->validateEditing();
        duration = m_durationTimecode->scrTime();
    } else if (sender == m_durationStepper) {
        const double value = m_durationStepper->value();
        duration = value > 0 ? uint64_t(value) : 0;
    } else if (sender == m_durationSlider) {
        uint64_t min = 0, max = 0;
        transitions.getValidTransitionDurationBoundaries(transitions.getMasterTransitionID(m_transitionID), &min, &max, nullptr);
        const double position = double(m_durationSlider->value()) / kSliderSteps;
        duration = min + uint64_t(double(max > min ? max - min : 0) * position);
    } else {
        return;
    }
    transitions.setTransitionDuration(m_transitionID, duration);
    refreshDuration();
}

// ==== General view ====

const QStringList& VEZIInspectorTransitionParameterView1::controlClasses()
{
    static const QStringList kinds{QStringLiteral("PlinthPopUpButton"), QStringLiteral("PlinthSlider"), QStringLiteral("PlinthTextField"),
                                   QStringLiteral("PlinthDial"),        QStringLiteral("PlinthStepper"), QStringLiteral("PlinthColorWell"),
                                   QStringLiteral("NSMatrix")};
    return kinds;
}

const QStringList& VEZIInspectorTransitionParameterView1::layoutNames()
{
    // The duration controls above one row per parameter.
    static const QStringList names{QStringLiteral("VEZIInspectorTransitionParameterViewDurationOnly"),
                                   QStringLiteral("VEZIInspectorTransitionParameterViewGeneral")};
    return names;
}

QString VEZIInspectorTransitionParameterView1::colorSettingString(double red, double green, double blue, double alpha)
{
    return QString::asprintf("%f %f %f %f", red, green, blue, alpha);
}

QString VEZIInspectorTransitionParameterView1::transitionName() const
{
    const QString localized = m_infoDictionary.value(kTransitionViewLocalizedName).toString();
    return localized.isEmpty() ? m_infoDictionary.value(kTransitionViewInternalName).toString() : localized;
}

void VEZIInspectorTransitionParameterView1::setInfoDictionary(const QVariantMap& info)
{
    VEZIInspectorTransitionParameterBaseView::setInfoDictionary(info);
    if (info.isEmpty())
        return;
    QStringList kinds;
    for (const QVariant& entry : info.value(QStringLiteral("ActiveParameters")).toList())
        kinds << entry.toMap().value(QStringLiteral("ControlClass")).toString();
    const QString nib = info.value(QStringLiteral("NibName")).toString();
    if (nib == m_parameterViewNibName && kinds == m_builtKinds && !m_controls.empty()) {
        // Same layout and the same kinds of control: only the descriptions and values are new.
        const QVariantList entries = info.value(QStringLiteral("ActiveParameters")).toList();
        for (size_t i = 0; i < m_controls.size() && i < size_t(entries.size()); ++i)
            m_controls[i].description = entries[int(i)].toMap();
        return;
    }
    if (nib == m_parameterViewNibName && kinds.isEmpty() && m_builtKinds.isEmpty() && m_parameterView)
        return;
    build(info);
}

void VEZIInspectorTransitionParameterView1::build(const QVariantMap& info)
{
    m_controls.clear();
    m_errors.clear();
    QWidget* oldParent = m_parameterView ? m_parameterView->parentWidget() : nullptr;
    QLayout* oldLayout = oldParent ? oldParent->layout() : nullptr;
    QWidget* content = makeContentView(true);
    if (oldLayout)
        oldLayout->addWidget(content);
    m_parameterViewNibName = info.value(QStringLiteral("NibName")).toString();
    m_builtKinds.clear();
    const QVariantList entries = info.value(QStringLiteral("ActiveParameters")).toList();
    for (const QVariant& entry : entries)
        m_builtKinds << entry.toMap().value(QStringLiteral("ControlClass")).toString();
    if (!layoutNames().contains(m_parameterViewNibName)) {
        // A layout name from a description file names none of ours: the duration alone.
        m_errors << QStringLiteral("The transition \"%1\" names the unknown layout \"%2\"").arg(transitionName(), m_parameterViewNibName);
        TSLog(QStringLiteral("Inspector"), 0, QStringLiteral("%@"), m_errors.last());
        return;
    }
    if (m_parameterViewNibName == layoutNames().first() && !entries.isEmpty())
        m_errors << QStringLiteral("The transition \"%1\" has parameters its layout does not show").arg(transitionName());
    if (m_parameterViewNibName == layoutNames().first())
        return;
    auto* form = new QFormLayout;
    static_cast<QVBoxLayout*>(content->layout())->addLayout(form);
    for (int i = 0; i < entries.size(); ++i) {
        Control control;
        control.description = entries[i].toMap();
        control.kind = control.description.value(QStringLiteral("ControlClass")).toString();
        setupControl(control);
        if (control.widget) {
            control.widget->setParent(content);
            control.widget->setProperty("tag", i + 1);
            control.widget->setObjectName(QStringLiteral("TransitionParameter%1").arg(i + 1));
            form->addRow(control.description.value(kTransitionViewLocalizedName).toString(), control.widget);
        }
        m_controls.push_back(control);
    }
    for (size_t i = 0; i < m_controls.size(); ++i) {
        QWidget* widget = m_controls[i].widget;
        if (!widget || m_controls[i].refused)
            continue;
        const int index = int(i);
        if (auto* popUp = qobject_cast<QComboBox*>(widget))
            QObject::connect(popUp, &QComboBox::activated, widget, [this, index] { controlChanged(index); });
        else if (auto* dial = qobject_cast<QDial*>(widget))
            QObject::connect(dial, &QDial::valueChanged, widget, [this, index] {
                if (!m_refreshing)
                    controlChanged(index);
            });
        else if (auto* slider = qobject_cast<QSlider*>(widget))
            QObject::connect(slider, &QSlider::sliderReleased, widget, [this, index] { controlChanged(index); });
        else if (auto* field = qobject_cast<QLineEdit*>(widget))
            QObject::connect(field, &QLineEdit::editingFinished, widget, [this, index, field] {
                if (!m_refreshing && field->isModified())
                    controlChanged(index);
            });
        else if (auto* stepper = qobject_cast<QDoubleSpinBox*>(widget))
            QObject::connect(stepper, &QDoubleSpinBox::valueChanged, widget, [this, index] {
                if (!m_refreshing)
                    controlChanged(index);
            });
        else if (auto* well = dynamic_cast<VEZIColorWell*>(widget))
            well->setAction([this, index](VEZIColorWell*) {
                if (!m_refreshing)
                    controlChanged(index);
            });
        else if (auto* group = widget->findChild<QButtonGroup*>())
            QObject::connect(group, &QButtonGroup::idClicked, widget, [this, index] { controlChanged(index); });
    }
    // A slider also stores each keyboard step.
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (auto* slider = qobject_cast<QSlider*>(m_controls[i].widget); slider && !m_controls[i].refused) {
            const int index = int(i);
            QObject::connect(slider, &QSlider::valueChanged, slider, [this, index, slider] {
                if (!m_refreshing && !slider->isSliderDown())
                    controlChanged(index);
            });
        }
}

void VEZIInspectorTransitionParameterView1::setupControl(Control& control)
{
    const QVariantMap& d = control.description;
    const QString name = d.value(kTransitionViewInternalName).toString();
    const auto refuse = [&](const QString& why) {
        control.refused = true;
        m_errors << QStringLiteral("The transition \"%1\" has a parameter \"%2\" %3; it is not offered").arg(transitionName(), name, why);
        TSLog(QStringLiteral("Inspector"), 0, QStringLiteral("%@"), m_errors.last());
    };
    const int kind = int(controlClasses().indexOf(control.kind));
    switch (kind) {
    case 0: {
        auto* popUp = new QComboBox;
        for (const auto& choice : transitionViewChoices(d))
            popUp->addItem(choice.first);
        control.widget = popUp;
        break;
    }
    case 1: {
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, kSliderSteps);
        control.widget = slider;
        break;
    }
    case 2:
        control.widget = new QLineEdit;
        if (transitionViewNumber(d, "ScaleFactor", 1.0) == 0.0)
            refuse(QStringLiteral("with a ScaleFactor of 0"));
        break;
    case 3: {
        auto* dial = new QDial;
        dial->setRange(0, kSliderSteps);
        dial->setWrapping(true);
        dial->setTracking(true);
        dial->setFixedSize(40, 40);
        control.widget = dial;
        if (transitionViewNumber(d, "Max", 0.0) == 0.0)
            refuse(QStringLiteral("with a Max of 0"));
        break;
    }
    case 4: {
        auto* stepper = new QDoubleSpinBox;
        stepper->setDecimals(3);
        stepper->setWrapping(false);
        stepper->setKeyboardTracking(false);
        stepper->setRange(transitionViewNumber(d, "Min", 0.0), transitionViewNumber(d, "Max", 0.0));
        control.widget = stepper;
        if (transitionViewNumber(d, "ScaleFactor", 1.0) == 0.0)
            refuse(QStringLiteral("with a ScaleFactor of 0"));
        break;
    }
    case 5: {
        auto* well = new VEZIColorWell;
        control.widget = well;
        break;
    }
    case 6: {
        auto* matrix = new QWidget;
        auto* column = new QVBoxLayout(matrix);
        column->setContentsMargins(0, 0, 0, 0);
        auto* group = new QButtonGroup(matrix);
        int id = 0;
        for (const auto& choice : transitionViewChoices(d)) {
            auto* cell = new QRadioButton(choice.first, matrix);
            cell->setProperty("internalName", choice.second);
            group->addButton(cell, id++);
            column->addWidget(cell);
        }
        control.widget = matrix;
        break;
    }
    default:
        // An unknown kind: no control, nothing refreshed or stored.
        m_errors << QStringLiteral("The transition \"%1\" has a parameter \"%2\" of the unknown kind \"%3\"").arg(transitionName(), name, control.kind);
        TSLog(QStringLiteral("Inspector"), 0, QStringLiteral("%@"), m_errors.last());
        return;
    }
    if (control.refused)
        control.widget->setEnabled(false);
    else
        refreshControl(control);
}

void VEZIInspectorTransitionParameterView1::refreshParameterSettings()
{
    if (m_infoDictionary.isEmpty())
        return;
    for (const Control& control : m_controls)
        if (control.widget && !control.refused)
            refreshControl(control);
}

void VEZIInspectorTransitionParameterView1::refreshControl(const Control& control)
{
    const QVariantMap& d = control.description;
    const QVariant value = settings().value(d.value(kTransitionViewInternalName).toString());
    const double scale = transitionViewNumber(d, "ScaleFactor", 1.0);
    const double translate = transitionViewNumber(d, "TranslateFactor", 0.0);
    const double min = transitionViewNumber(d, "Min", 0.0);
    const double max = transitionViewNumber(d, "Max", 0.0);
    const bool was = std::exchange(m_refreshing, true);
    if (auto* popUp = qobject_cast<QComboBox*>(control.widget)) {
        // The last choice with the value.
        int index = -1;
        const auto choices = transitionViewChoices(d);
        for (int i = 0; i < choices.size(); ++i)
            if (choices[i].second == value.toString())
                index = popUp->findText(choices[i].first);
        popUp->setCurrentIndex(index);
    } else if (auto* dial = qobject_cast<QDial*>(control.widget)) {
        dial->setValue(int(std::lround(float(value.toDouble() / max) * kSliderSteps)));
    } else if (auto* slider = qobject_cast<QSlider*>(control.widget)) {
        const double position = max > min ? (value.toDouble() - min) / (max - min) : 0.0;
        slider->setValue(int(std::lround(std::clamp(position, 0.0, 1.0) * kSliderSteps)));
    } else if (auto* field = qobject_cast<QLineEdit*>(control.widget)) {
        field->setText(QString::number(double(float(translate) + float(scale) * float(value.toDouble()))));
        field->setModified(false);
    } else if (auto* stepper = qobject_cast<QDoubleSpinBox*>(control.widget)) {
        stepper->setValue(double(float(translate) + float(scale) * float(value.toDouble())));
    } else if (auto* well = dynamic_cast<VEZIColorWell*>(control.widget)) {
        const QStringList parts = value.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() == 4)
            well->setColor(QColor::fromRgbF(parts[0].toFloat(), parts[1].toFloat(), parts[2].toFloat(), parts[3].toFloat()));
    } else if (auto* group = control.widget ? control.widget->findChild<QButtonGroup*>() : nullptr) {
        // The last cell titled as the first choice with the value, else the first cell.
        QString title;
        for (const auto& choice : transitionViewChoices(d))
            if (choice.second == value.toString()) {
                title = choice.first;
                break;
            }
        QAbstractButton* chosen = group->buttons().isEmpty() ? nullptr : group->buttons().first();
        for (QAbstractButton* cell : group->buttons())
            if (!title.isEmpty() && cell->text() == title)
                chosen = cell;
        if (chosen)
            chosen->setChecked(true);
    }
    m_refreshing = was;
}

void VEZIInspectorTransitionParameterView1::store(const Control& control, const QVariant& value)
{
    QVariantMap values = settings();
    values.insert(control.description.value(kTransitionViewInternalName).toString(), value);
    storeSettings(values);
    refreshParameterSettings();
}

void VEZIInspectorTransitionParameterView1::controlChanged(int index)
{
    if (index < 0 || size_t(index) >= m_controls.size()) {
        TSLog(QStringLiteral("Inspector"), 0, QStringLiteral("Assertion failed: %@"), QStringLiteral("tag within the parameters"));
        return;
    }
    const Control& control = m_controls[size_t(index)];
    if (!control.widget || control.refused)
        return;
    const QVariantMap& d = control.description;
    const QVariant current = settings().value(d.value(kTransitionViewInternalName).toString());
    const double scale = transitionViewNumber(d, "ScaleFactor", 1.0);
    const double translate = transitionViewNumber(d, "TranslateFactor", 0.0);
    const double min = transitionViewNumber(d, "Min", 0.0);
    const double max = transitionViewNumber(d, "Max", 0.0);
    if (auto* popUp = qobject_cast<QComboBox*>(control.widget)) {
        for (const auto& choice : transitionViewChoices(d))
            if (choice.first == popUp->currentText()) {
                if (choice.second != current.toString())
                    store(control, choice.second);
                return;
            }
    } else if (auto* dial = qobject_cast<QDial*>(control.widget)) {
        store(control, double(float(double(dial->value()) / kSliderSteps) * float(max)));
    } else if (auto* slider = qobject_cast<QSlider*>(control.widget)) {
        const double value = min + (max - min) * double(slider->value()) / kSliderSteps;
        if (!current.isValid() || std::abs(value - current.toDouble()) > 1e-9 * std::max(1.0, std::abs(max - min)))
            store(control, value);
    } else if (auto* field = qobject_cast<QLineEdit*>(control.widget)) {
        const double shown = field->text().toDouble();
        double stored = double((float(shown) - float(translate)) / float(scale));
        if (stored > max)
            stored = max;
        else if (stored < min)
            stored = min;
        store(control, stored);
    } else if (auto* stepper = qobject_cast<QDoubleSpinBox*>(control.widget)) {
        store(control, double((float(stepper->value()) - float(translate)) / float(scale)));
    } else if (auto* well = dynamic_cast<VEZIColorWell*>(control.widget)) {
        const QColor rgb = well->color().toRgb();
        if (!rgb.isValid())
            return;
        store(control, colorSettingString(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()));
    } else if (auto* group = control.widget->findChild<QButtonGroup*>()) {
        if (QAbstractButton* cell = group->checkedButton()) {
            const QString chosen = cell->property("internalName").toString();
            if (chosen != current.toString())
                store(control, chosen);
        }
    }
}

void VEZIInspectorTransitionParameterView1::setControlsEnabled(bool enabled)
{
    for (const Control& control : m_controls)
        if (control.widget)
            control.widget->setEnabled(enabled && !control.refused);
    VEZIInspectorTransitionParameterBaseView::setControlsEnabled(enabled);
    if (m_parameterView)
        m_parameterView->update();
}

// ==== Table view ====

VEZIInspectorTransitionParameterViewTable::VEZIInspectorTransitionParameterViewTable()
{
    QWidget* content = makeContentView(true);
    m_model = new QStandardItemModel(0, 2, content);
    m_model->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    m_parameterTableView = new QTableView(content);
    m_parameterTableView->setObjectName(QStringLiteral("_parameterTableView"));
    m_parameterTableView->setModel(m_model);
    m_parameterTableView->verticalHeader()->hide();
    m_parameterTableView->horizontalHeader()->setStretchLastSection(true);
    content->layout()->addWidget(m_parameterTableView);
    QObject::connect(m_model, &QStandardItemModel::itemChanged, content, [this](QStandardItem* item) {
        if (!m_refreshing && item->column() == 1)
            setValue(item->row(), item->text());
    });
}

QStringList VEZIInspectorTransitionParameterViewTable::keys() const
{
    return settings().keys();
}

void VEZIInspectorTransitionParameterViewTable::refreshParameterSettings()
{
    if (m_infoDictionary.isEmpty())
        return;
    const bool was = std::exchange(m_refreshing, true);
    const QVariantMap values = settings();
    m_model->setRowCount(0);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        auto* key = new QStandardItem(it.key());
        key->setEditable(false);
        auto* value = new QStandardItem(it.value().toString());
        value->setEditable(m_enabled);
        m_model->appendRow({key, value});
    }
    m_refreshing = was;
}

void VEZIInspectorTransitionParameterViewTable::setValue(int row, const QString& text)
{
    const QStringList names = keys();
    if (row < 0 || row >= names.size())
        return;
    QVariantMap values = settings();
    const QVariant old = values.value(names[row]);
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    // A number stays a number.
    values.insert(names[row], old.canConvert<double>() && old.typeId() != QMetaType::QString && isNumber ? QVariant(number) : QVariant(text));
    storeSettings(values);
}

void VEZIInspectorTransitionParameterViewTable::setControlsEnabled(bool enabled)
{
    m_enabled = enabled;
    m_parameterTableView->setSelectionMode(enabled ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (QStandardItem* value = m_model->item(row, 1))
            value->setEditable(enabled);
    VEZIInspectorTransitionParameterBaseView::setControlsEnabled(enabled);
}

// ==== Video view ====

VEZIInspectorTransitionParameterViewVideo::VEZIInspectorTransitionParameterViewVideo()
{
    QWidget* content = makeContentView(true);
    auto* form = new QFormLayout;
    m_assetPopUp = new DVDPopupButton(content);
    m_assetPopUp->setObjectName(QStringLiteral("_assetPopUp"));
    form->addRow(transitionViewText("TransitionVideoLabel"), m_assetPopUp);
    static_cast<QVBoxLayout*>(content->layout())->addLayout(form);
}

void VEZIInspectorTransitionParameterViewVideo::setTransitionID(DVDOID transition)
{
    VEZIInspectorTransitionParameterBaseView::setTransitionID(transition);
    if (m_project && isValidOID(transition))
        m_assetPopUp->setParentID(transition, kTransitionViewAssetProperty, m_project);
}

void VEZIInspectorTransitionParameterViewVideo::setControlsEnabled(bool enabled)
{
    m_assetPopUp->setEnabled(enabled);
    VEZIInspectorTransitionParameterBaseView::setControlsEnabled(enabled);
}

// ==== Off view ====

VEZIInspectorTransitionParameterViewOff::VEZIInspectorTransitionParameterViewOff()
{
    QWidget* content = makeContentView(false);
    auto* label = new QLabel(transitionViewText("NoTransitionText"), content);
    label->setAlignment(Qt::AlignCenter);
    content->layout()->addWidget(label);
}
