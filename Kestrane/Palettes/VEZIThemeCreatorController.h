// The sheets that name a new theme or style: the thumbnail, a name field, and whether the element
// goes to the user's shared folder (else into the project) and whether it keeps copies of the media
// it uses (self-contained). The name is used as the bundle's file name: "/" and leading dots are
// taken out. Main thread only.
#pragma once

#include "CoreUtils/QAVThemes/QAVTheme.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QLabel;
class QLineEdit;

class VEZIThemeCreatorController : public QDialog {
public:
    VEZIThemeCreatorController(const QAVThemePtr& theme, const QImage& thumbnail, QWidget* parent = nullptr);

    QString themeName() const;
    bool isShared() const;
    bool isSelfContained() const;
    QLineEdit* nameField() const { return m_NameField; }
    QCheckBox* sharedCheckBox() const { return m_SharedCheckBox; }
    QCheckBox* selfContainedCheckBox() const { return m_SelfContainedCheckBox; }
    const QAVThemePtr& theme() const { return m_Theme; }
    const QImage& thumbnail() const { return m_Thumbnail; }

    // The name as a file name: without "/" and without leading dots, trimmed.
    static QString fileSystemName(const QString& name);
    // The size the sheet shows a thumbnail at: its own, or scaled down with its shape kept to fit
    // kThumbnailBox.
    static QSize displayedThumbnailSize(const QSize& thumbnail);
    static constexpr QSize kThumbnailBox{128, 128};
    QLabel* thumbnailView() const { return m_ThumbnailView; }

protected:
    // The title and the name field's initial text of the kind of sheet.
    void setUpTexts(const QString& title, const QString& initialName);

private:
    QAVThemePtr m_Theme;
    QImage m_Thumbnail;
    QLabel* m_ThumbnailView = nullptr;
    QLineEdit* m_NameField = nullptr;
    QCheckBox* m_SharedCheckBox = nullptr;
    QCheckBox* m_SelfContainedCheckBox = nullptr;
};

class VEZIStyleCreatorController : public VEZIThemeCreatorController {
public:
    VEZIStyleCreatorController(const QAVThemePtr& style, const QImage& thumbnail, QWidget* parent = nullptr);
    QString styleName() const { return themeName(); }
};
