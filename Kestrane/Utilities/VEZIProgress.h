// The progress panel: two text lines, a bar of thousandths (or an indeterminate bar) and an
// optional Cancel button. It is shown application-modal but not run: the code that shows it goes
// on working and keeps the event loop turning. Cancel posts
// "QAVUserCancelledProgressNotification" and is remembered until the panel is closed.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

inline const QString QAVUserCancelledProgressNotification = QStringLiteral("QAVUserCancelledProgressNotification");

class VEZIProgress : public QDialog {
public:
    explicit VEZIProgress(QWidget* parent = nullptr);
    ~VEZIProgress() override;

    void showWithCancelButton(bool withCancel);
    // The bar at value / total of its length.
    void incrementProgress(double value, double total);
    void setText1(const QString& text);
    void setText2(const QString& text);
    void setBarberPole();
    void setNormal();
    void enableCancelButton();
    void disableCancelButton();
    bool didUserCancel() const { return m_cancelled; }
    // The bar animates on its own either way; answers that it does.
    bool setUsesThreadedAnimation(bool threaded);

    // What the panel shows (also for tests).
    double fraction() const;
    bool isBarberPole() const;
    QString text1() const;
    QString text2() const;
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void userCancelled();

    QLabel* m_text1;
    QLabel* m_text2;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_cancelled = false;
};
