// The project log: the workspace module that shows the transcripts of builds, encodes and
// simulations in three tabs (build, encode, simulate). It appends the lines that the dialog manager
// and the build, encode and simulation code post as notifications: a heading with a time stamp at
// each start, an icon and a colour for warnings and errors, and a scroll to the end with every line.
// Transcripts are never saved. Main thread only.
#pragma once

#include "Modules/QAVModule.h"
#include "Runtime/NotificationCenter.h"
#include "Utilities/QAVAdditions.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <optional>

class QComboBox;
class QTabWidget;
class QTextEdit;

inline const QString VEZIBuildWillBeginNotification = QStringLiteral("VEZIBuildWillBeginNotification");
inline const QString VEZIBuildDidEndNotification = QStringLiteral("VEZIBuildDidEndNotification");
inline const QString VEZIEncodeWillBeginNotification = QStringLiteral("VEZIEncodeWillBeginNotification");
inline const QString VEZIEncodeDidEndNotification = QStringLiteral("VEZIEncodeDidEndNotification");
inline const QString VEZISimulateWillBeginNotification = QStringLiteral("VEZISimulateWillBeginNotification");
inline const QString VEZISimulateDidEndNotification = QStringLiteral("VEZISimulateDidEndNotification");

// User-info keys of the log notifications.
inline const QString VEZIOutputTextKey = QStringLiteral("OutputText");
inline const QString VEZIOutputTextTypeFlagKey = QStringLiteral("OutputTextTypeFlag");
inline const QString VEZIOutputTextNeedsNewlineKey = QStringLiteral("OutputTextNeedsNewline");
inline const QString VEZIOutputTimestampKey = QStringLiteral("OutputTimestamp");
inline const QString VEZIForceShowKey = QStringLiteral("forceShow");

// The font named by the user default under nameKey at the size under sizeKey, when the name is not
// empty, the size above 0 and such a font exists; else the fallback.
QFont NorvMakeFontFromDefaults(const QString& nameKey, const QString& sizeKey, const QFont& fallback);

class VEZIProjectLogModule : public QAVModule, public NSObjectQAVAdditions {
public:
    enum Tab { kBuildTab = 0, kEncodeTab = 1, kSimulateTab = 2 };

    VEZIProjectLogModule();
    ~VEZIProjectLogModule() override;

    QString className() const override { return QStringLiteral("VEZIProjectLogModule"); }
    QString moduleClassName() const override { return className(); }

    bool loadView() override;
    void viewDidLoad() override;
    QSize viewMinSize() const override { return QSize(176, 161); }
    bool moduleEnforcesViewMinSize() const override { return true; }
    QWidget* tabAccessoryView() override;
    NorvModule* mainEditor() const override { return const_cast<VEZIProjectLogModule*>(this); }

    // ---- Tabs ----
    QTextEdit* activeTextView() const;
    // Only 0, 1 and 2.
    void selectLogResultsTabByIndex(int index);
    int selectedTabIndex() const;
    void deselectAll();
    void becomeActive();

    void setLogTextColor(const QColor& color) { m_Color = color; }
    QColor logTextColor() const { return m_Color; }

    // ---- Find and replace: the log takes part but never replaces ----
    bool allowsReplace() const { return false; }
    bool replaceCurrentSelectionWithString(const QString&) { return false; }
    int replaceAllStringsMatchingString(const QString&, const QString&, bool, bool, int) { return 0; }

    // ---- Notification handlers ----
    void buildWillBegin(const Platform::Notification& note);
    void buildDidProduceOutput(const Platform::Notification& note);
    void buildDidEnd(const Platform::Notification& note);
    void encodeWillBegin(const Platform::Notification& note);
    void encodeDidProduceOutput(const Platform::Notification& note);
    void encodeDidEnd(const Platform::Notification& note);
    void simulationWillBegin(const Platform::Notification& note);
    void simulationDidProduceOutput(const Platform::Notification& note);
    void simulationDidEnd(const Platform::Notification& note);
    // General output goes to the general transcript; the module does not observe it itself.
    void appDidProduceOutput(const Platform::Notification& note);

    QTextEdit* buildTextView() const { return m_BuildTranscriptTextView; }
    QTextEdit* encodeTextView() const { return m_EncodeTranscriptTextView; }
    QTextEdit* simulateTextView() const { return m_SimulateTranscriptTextView; }
    QTextEdit* generalTextView() const { return m_GeneralTranscriptTextView; }
    uint32_t transcriptBaseCharOffset() const { return m_TranscriptBaseCharOffset; }

    // The warning colour (red 180/255, green 115/255, blue 0).
    static QColor warningTextColor();

private:
    void _appendString(const QString& string, QTextEdit* view, bool isHeading);
    void _appendIconForMessageTypeFlag(int flag, QTextEdit* view);
    void _appendImage(const QIcon& icon, QTextEdit* view);
    void _handleOutputTextNotification(const Platform::Notification& note, QTextEdit* view);
    void _appendLocaleTimestamp(QTextEdit* view, bool isHeading);
    // The next text starts a line of its own when the transcript does not end with a line break.
    void startOnNewLine(QTextEdit* view);
    void _runDidBeginOrEnd(const Platform::Notification& note, QTextEdit* view, bool timestampIsHeading);
    void makeFontsIfNeeded();
    uint32_t transcriptLength(QTextEdit* view) const;

    QPointer<QTabWidget> m_LogResultsTabView;
    QPointer<QTextEdit> m_BuildTranscriptTextView;
    QPointer<QTextEdit> m_GeneralTranscriptTextView;
    QPointer<QTextEdit> m_EncodeTranscriptTextView;
    QPointer<QTextEdit> m_SimulateTranscriptTextView;
    QPointer<QComboBox> m_LogResultsTabSelector;
    QPointer<QWidget> m_TabAccessoryView;
    bool m_TranscriptNeedsNewline = false;
    uint32_t m_TranscriptBaseCharOffset = 0;
    std::optional<QFont> m_HeadingFont;
    std::optional<QFont> m_BodyFont;
    QColor m_Color; // none: the view's text colour
    bool m_observing = false;
    Platform::ObserverGroup m_observers{this};
};
