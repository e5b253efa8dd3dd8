// The progress panel: two text lines, a bar of percent (or an indeterminate bar) and an optional
// Cancel button. It is shown application-modal but not run: the code that shows it goes on working
// and each update steps the panel's own event loop once, so the panel redraws and Cancel can be
// pressed. Cancel closes the panel, posts "QAVUserCancelledProgressNotification" and is remembered.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

inline const QString QAVUserCancelledProgressNotification = QStringLiteral("QAVUserCancelledProgressNotification");

class VEZIProgress : public QDialog {
public:
    explicit VEZIProgress(QWidget* parent = nullptr);
    ~VEZIProgress() override;

    void show() { showWithCancelButton(true); }
    void showWithCancelButton(bool withCancel);
    // The bar at done * 100 / total percent; a call that would not move it changes nothing. A
    // total of 0 or less is ignored. Steps the panel's event loop once; answers false.
    bool incrementProgress(double done, double total);
    void setText1(const QString& text);
    void setText2(const QString& text);
    // The first line shows the path's last component.
    void showFileName(const QString& path);
    // The second line reads "<value> %" (no decimals).
    void setPercent(double value);
    void cancelDialog();
    void bringWindowToFront();
    // One turn of the panel's event loop.
    void runSessionOnce();
    void setBarberPole();
    void setNormal();
    void enableCancelButton();
    void disableCancelButton();
    bool didUserCancel() const { return m_cancelled; }
    // The bar animates on its own either way; answers that it does.
    bool setUsesThreadedAnimation(bool threaded);

    // What the panel shows (also for tests).
    double fraction() const;
    double progressValue() const { return m_value; }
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
    double m_value = 0; // percent
    QEventLoop m_session;
};
