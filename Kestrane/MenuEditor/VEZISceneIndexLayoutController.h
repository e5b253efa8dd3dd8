// The window that asks which layout a chapter index is built in: a "Theme" and a "Layout" tab, each
// with a row of source buttons (where the theme manager's elements come from) and a scrolling grid
// of thumbnails. Only themes and layout styles whose layout places at least one normal button are
// listed. The choice follows the selected thumbnail of the visible tab; OK is enabled only while the
// choice has normal buttons. Run modally with exec(): 1 for OK (or a double click on a thumbnail),
// 0 for Cancel or a closed window; the window's frame is kept in the user defaults under the name
// "VEZISceneIndexLayout" each time it ends, and it opens centred when none is kept.
//
//   VEZISceneIndexLayoutController sheet(project.isNTSC(), currentTheme);
//   if (sheet.exec() == 1) build(sheet.theme());
#pragma once

#include "CoreUtils/QAVThemes/QAVTheme.h"
#include "Palettes/VEZIContentMatrix.h"

#include <QDialog>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QAVThemeManager;

class VEZISceneIndexLayoutController : public QDialog, private VEZIContentMatrixDelegate {
public:
    // Kinds of the theme manager's lists.
    static constexpr int32_t kThemeKind = 101;
    static constexpr int32_t kLayoutStyleKind = 107;
    // The second tab's source that lists the layout styles of the current theme.
    static constexpr int32_t kLocationCurrentTheme = 6;
    static const QString kFrameName;
    // The user-defaults key the frame is kept under.
    static QString savedFrameKey();

    // The theme manager defaults to the shared one.
    VEZISceneIndexLayoutController(bool isNTSC, QAVThemePtr currentTheme, QAVThemeManager* manager = nullptr,
                                   QWidget* parent = nullptr);
    ~VEZISceneIndexLayoutController() override;

    // The chosen theme or layout style; none when nothing is chosen.
    QAVThemePtr theme() const { return m_Theme; }

    // Actions.
    void doOK();
    void doCancel();
    // From a tab's source buttons: the checked button's tag is the location to list.
    void changeThemeSource(QObject* sender);
    void changeLayoutSource(QObject* sender);

    // The window's parts.
    QPushButton* okButton() const { return m_OKButton; }
    QTabWidget* tabView() const { return m_TabView; }
    QScrollArea* themeScrollView() const { return m_ThemeScrollView; }
    QScrollArea* layoutScrollView() const { return m_LayoutScrollView; }
    QButtonGroup* themeSourceMatrix() const { return m_ThemeSourceMatrix; }
    QButtonGroup* layoutSourceMatrix() const { return m_LayoutSourceMatrix; }
    VEZIContentMatrix* themeContentMatrix() const { return m_ThemeContentMatrix; }
    VEZIContentMatrix* layoutContentMatrix() const { return m_LayoutContentMatrix; }
    const QList<QAVThemePtr>& themeArray() const { return m_ThemeArray; }
    const QList<QAVThemePtr>& layoutArray() const { return m_LayoutArray; }
    int32_t themeSourceLocation() const { return m_ThemeSourceLocation; }
    int32_t layoutSourceLocation() const { return m_LayoutSourceLocation; }

    void reject() override { doCancel(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void windowDidLoad();
    void windowWillClose();
    void tabViewDidSelectTabViewItem(int index);
    void matrixSelectionDidChange(VEZIContentMatrix& matrix) override;
    bool matrixWriteCellsToPasteboard(VEZIContentMatrix& matrix, const QList<int>& cells) override;
    void matrixDoubleAction(VEZIContentMatrix& matrix) override;

    // The location the checked button of a source row names; none (logged) for another sender.
    std::optional<int32_t> sourceLocation(QObject* sender, const char* selector) const;
    void _setupButtons();
    void _refreshCurrentStyleArray();
    void _reloadThemeMatrixData();
    void _reloadLayoutMatrixData();
    // Fills the tab's scroll view with a new matrix of the listed items (none when there are none).
    void reloadMatrix(QScrollArea* scrollView, VEZIContentMatrix*& matrix, const QList<QAVThemePtr>& items,
                      bool autoresizes);
    void _getThemeAtIndex(int32_t index, bool isLayoutStyle);
    void _setTheme(QAVThemePtr theme);
    void saveFrame();
    void restoreFrame();
    static bool hasNormalButtons(const QAVThemePtr& item);
    QWidget* makeTab(const QString& identifier, QScrollArea*& scrollView, QButtonGroup*& sources,
                     const QList<int32_t>& locations);

    QPushButton* m_OKButton = nullptr;
    QTabWidget* m_TabView = nullptr;
    QAVThemeManager* m_QAVThemeManager;
    QAVThemePtr m_Theme;
    bool m_IsNTSC;
    QScrollArea* m_ThemeScrollView = nullptr;
    QButtonGroup* m_ThemeSourceMatrix = nullptr;
    VEZIContentMatrix* m_ThemeContentMatrix = nullptr;
    int32_t m_ThemeSourceLocation = kQAVThemeLocationStock;
    QList<QAVThemePtr> m_ThemeArray;
    QScrollArea* m_LayoutScrollView = nullptr;
    QButtonGroup* m_LayoutSourceMatrix = nullptr;
    VEZIContentMatrix* m_LayoutContentMatrix = nullptr;
    int32_t m_LayoutSourceLocation = kQAVThemeLocationStock;
    QList<QAVThemePtr> m_LayoutArray;
    QList<QAVThemePtr> m_CurrentStyleArray;
    bool m_HasCurrentStyleArray = false;
    QAVThemePtr m_CurrentTheme;
};
