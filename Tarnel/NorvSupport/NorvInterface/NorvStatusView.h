// A one-line status bar: a message shown by priority, with an optional progress indicator. A
// finished status (no progress) of priority below 300 clears itself after 5 seconds.
#pragma once

#include <QTimer>
#include <QWidget>

class QProgressBar;
namespace Glaze {
class TextField;
}

class NorvStatusView : public QWidget {
public:
    static constexpr int kNoProgress = -2;
    static constexpr int kIndeterminate = -1;

    explicit NorvStatusView(QWidget* parent = nullptr);

    // progress: -2 none, -1 indeterminate, 0..100 determinate.
    void setStatusString(const QString& status, int progress, int priority);
    void setStatusString(const QString& status, int priority) { setStatusString(status, kNoProgress, priority); }
    void clear();

    QString statusString() const;
    int currentPriority() const { return m_curPriority; }
    bool isShowingProgress() const;
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    bool hasPendingClear() const { return m_clearTimer.isActive(); }
    void clearCompletedStatusOperation(); // what the 5-second timer does

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QProgressBar* m_progressIndicator;
    Glaze::TextField* m_statusField;
    int m_curPriority = 0;
    QTimer m_clearTimer;
};
