// The parameter views of the inspector's Transition tab: the view below the type pop-up that edits
// a transition's duration and its parameters.
//  - VEZIInspectorTransitionParameterBaseView: the three duration controls (timecode field,
//    stepper, slider between the valid minimum and maximum) and their arithmetic.
//  - VEZIInspectorTransitionParameterView1: the general view. Its layout is one of ours, picked by
//    the description's "NibName" from a closed list, and it makes one control per
//    "ActiveParameters" entry of the kind the entry's "ControlClass" names (pop-up, slider, text
//    field, dial, stepper, colour well, radio matrix), converting with "Min", "Max", "ScaleFactor",
//    "TranslateFactor" and "ParameterStrings".
//  - VEZIInspectorTransitionParameterViewTable: every setting as a key/value row.
//  - VEZIInspectorTransitionParameterViewVideo: the video transition's asset pop-up.
//  - VEZIInspectorTransitionParameterViewOff: shown when the object has no transition of its own.
// A view edits a copy of the transition's parameter dictionary; a change hands the whole dictionary
// to its delegate (the pane), which stores it in one change. Descriptions come from files users can
// write: a class or layout name that is not registered here is refused, and an entry whose
// "ScaleFactor" (text field, stepper) or "Max" (dial) is 0 is refused with an error naming the
// transition, since dividing by it would store infinity or NaN.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class DVDPopupButton;
class DVDTimecodeTextField;
class QSlider;
class QWidget;
class VEZIInspectorStepper;
class VEZIProject;

class VEZIInspectorTransitionParameterDelegate {
public:
    virtual ~VEZIInspectorTransitionParameterDelegate() = default;
    // Stores the whole parameter dictionary as the transition's parameters.
    virtual void setParameterSetting(const QVariantMap& info) = 0;
};

class VEZIInspectorTransitionParameterBaseView {
public:
    static constexpr int kDurationTimecodeTag = 200;
    static constexpr int kDurationStepperTag = 201;
    static constexpr int kDurationSliderTag = 202;
    static constexpr int kSliderSteps = 1000;
    // One NTSC frame in DVD time, without a transition or a project.
    static constexpr uint64_t kDefaultFrameLength = 900900;

    virtual ~VEZIInspectorTransitionParameterBaseView();

    // The view of a registered class name ("VEZIInspectorTransitionParameterView1", "…ViewTable",
    // "…ViewVideo", "…ViewOff"); none for any other name.
    static std::unique_ptr<VEZIInspectorTransitionParameterBaseView> makeView(const QString& className, VEZIProject* project);
    static bool isRegisteredClass(const QString& className);

    QWidget* view() const { return m_parameterView; }
    void setProject(VEZIProject* project) { m_project = project; }
    void setDelegate(VEZIInspectorTransitionParameterDelegate* delegate) { m_delegate = delegate; }
    virtual void setTransitionID(DVDOID transition) { m_transitionID = transition; }
    DVDOID transitionID() const { return m_transitionID; }
    virtual void setInfoDictionary(const QVariantMap& info);
    const QVariantMap& infoDictionary() const { return m_infoDictionary; }
    QVariantMap settings() const;
    virtual void refreshParameterSettings() {}
    void refreshDuration();
    virtual void setControlsEnabled(bool enabled);
    // The duration controls' action.
    void setTransitionDuration(QObject* sender);
    // One frame of the transition's resolution in DVD time.
    uint64_t frameLength() const;

    DVDTimecodeTextField* durationTimecode() const { return m_durationTimecode; }
    VEZIInspectorStepper* durationStepper() const { return m_durationStepper; }
    QSlider* durationSlider() const { return m_durationSlider; }

protected:
    VEZIInspectorTransitionParameterBaseView() = default;
    // Makes the content view (replacing any before it) with the duration controls; returns their row.
    QWidget* makeContentView(bool withDuration);
    void storeSettings(const QVariantMap& settings);

    QPointer<QWidget> m_parameterView;
    DVDTimecodeTextField* m_durationTimecode = nullptr;
    VEZIInspectorStepper* m_durationStepper = nullptr;
    QSlider* m_durationSlider = nullptr;
    QVariantMap m_infoDictionary;
    VEZIInspectorTransitionParameterDelegate* m_delegate = nullptr;
    VEZIProject* m_project = nullptr;
    DVDOID m_transitionID = 0;
    bool m_refreshing = false;
};

class VEZIInspectorTransitionParameterView1 : public VEZIInspectorTransitionParameterBaseView {
public:
    // The control kinds ("ControlClass").
    static const QStringList& controlClasses();
    // The layouts a description may name ("NibName").
    static const QStringList& layoutNames();

    void setInfoDictionary(const QVariantMap& info) override;
    void refreshParameterSettings() override;
    void setControlsEnabled(bool enabled) override;

    // The parameter controls in tag order (tag = position + 1); a refused entry's control is disabled.
    struct Control {
        QWidget* widget = nullptr;
        QString kind;
        QVariantMap description;
        bool refused = false;
    };
    const std::vector<Control>& controls() const { return m_controls; }
    const QString& layoutName() const { return m_parameterViewNibName; }
    // The errors of the last build (refused layout or entries), each naming the transition.
    const QStringList& errors() const { return m_errors; }

    // The colour setting's text: "%f %f %f %f" of red, green, blue and alpha.
    static QString colorSettingString(double red, double green, double blue, double alpha);

    // ---- Changes (the controls' actions) ----
    void controlChanged(int index);

private:
    void build(const QVariantMap& info);
    void setupControl(Control& control);
    void refreshControl(const Control& control);
    void store(const Control& control, const QVariant& value);
    QString transitionName() const;

    std::vector<Control> m_controls;
    QString m_parameterViewNibName;
    QStringList m_builtKinds;
    QStringList m_errors;
};

class VEZIInspectorTransitionParameterViewTable : public VEZIInspectorTransitionParameterBaseView {
public:
    VEZIInspectorTransitionParameterViewTable();
    void refreshParameterSettings() override;
    void setControlsEnabled(bool enabled) override;
    // The "Value" column's edit of a row.
    void setValue(int row, const QString& text);
    QStringList keys() const;

private:
    class QStandardItemModel* m_model = nullptr;
    class QTableView* m_parameterTableView = nullptr;
    bool m_enabled = true;
};

class VEZIInspectorTransitionParameterViewVideo : public VEZIInspectorTransitionParameterBaseView {
public:
    VEZIInspectorTransitionParameterViewVideo();
    void setTransitionID(DVDOID transition) override;
    void setControlsEnabled(bool enabled) override;
    DVDPopupButton* assetPopUp() const { return m_assetPopUp; }

private:
    DVDPopupButton* m_assetPopUp = nullptr;
};

class VEZIInspectorTransitionParameterViewOff : public VEZIInspectorTransitionParameterBaseView {
public:
    VEZIInspectorTransitionParameterViewOff();
};
