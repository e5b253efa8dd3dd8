#include "Palettes/VEZIThemeCreatorController.h"

#include "Runtime/Bundle.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString themeCreatorText(const QString& key, const QString& fallback)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, fallback, QStringLiteral("Templates"));
}

} // namespace

VEZIThemeCreatorController::VEZIThemeCreatorController(const QAVThemePtr& theme, const QImage& thumbnail, QWidget* parent)
    : QDialog(parent), m_Theme(theme), m_Thumbnail(thumbnail)
{
    setObjectName(QStringLiteral("VEZIThemeCreatorController"));
    auto* column = new QVBoxLayout(this);
    m_ThumbnailView = new QLabel(this);
    m_ThumbnailView->setAlignment(Qt::AlignCenter);
    // A style's own picture may be of any size; the sheet shows it no larger than its box.
    if (!thumbnail.isNull())
        m_ThumbnailView->setPixmap(QPixmap::fromImage(
            thumbnail.scaled(displayedThumbnailSize(thumbnail.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    column->addWidget(m_ThumbnailView);
    auto* form = new QFormLayout;
    m_NameField = new QLineEdit(this);
    m_NameField->setObjectName(QStringLiteral("name"));
    form->addRow(themeCreatorText(QStringLiteral("ThemeCreatorName"), QStringLiteral("Name:")), m_NameField);
    column->addLayout(form);
    m_SharedCheckBox = new QCheckBox(themeCreatorText(QStringLiteral("ThemeCreatorShared"), QStringLiteral("Save for all projects")), this);
    m_SharedCheckBox->setObjectName(QStringLiteral("shared"));
    m_SelfContainedCheckBox =
        new QCheckBox(themeCreatorText(QStringLiteral("ThemeCreatorSelfContained"), QStringLiteral("Include the media it uses")), this);
    m_SelfContainedCheckBox->setObjectName(QStringLiteral("selfContained"));
    column->addWidget(m_SharedCheckBox);
    column->addWidget(m_SelfContainedCheckBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A name is needed to save.
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    connect(m_NameField, &QLineEdit::textChanged, ok, [this, ok] { ok->setEnabled(!themeName().isEmpty()); });
    setUpTexts(themeCreatorText(QStringLiteral("ThemeCreatorTitle"), QStringLiteral("Save Theme")),
               theme ? theme->getUserName() : QString());
}

void VEZIThemeCreatorController::setUpTexts(const QString& title, const QString& initialName)
{
    setWindowTitle(title);
    m_NameField->setText(initialName);
    m_NameField->selectAll();
}

QString VEZIThemeCreatorController::fileSystemName(const QString& name)
{
    QString clean = name;
    clean.remove(QLatin1Char('/'));
    clean = clean.trimmed();
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    return clean.trimmed();
}

QSize VEZIThemeCreatorController::displayedThumbnailSize(const QSize& thumbnail)
{
    if (thumbnail.isEmpty() || (thumbnail.width() <= kThumbnailBox.width() && thumbnail.height() <= kThumbnailBox.height()))
        return thumbnail;
    return thumbnail.scaled(kThumbnailBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QString VEZIThemeCreatorController::themeName() const
{
    return fileSystemName(m_NameField->text());
}

bool VEZIThemeCreatorController::isShared() const
{
    return m_SharedCheckBox->isChecked();
}

bool VEZIThemeCreatorController::isSelfContained() const
{
    return m_SelfContainedCheckBox->isChecked();
}

VEZIStyleCreatorController::VEZIStyleCreatorController(const QAVThemePtr& style, const QImage& thumbnail, QWidget* parent)
    : VEZIThemeCreatorController(style, thumbnail, parent)
{
    setObjectName(QStringLiteral("VEZIStyleCreatorController"));
    setUpTexts(Platform::Bundle::named(QStringLiteral("Kestrane"))
                   .localizedString(QStringLiteral("StyleCreatorTitle"), QStringLiteral("Save Style"), QStringLiteral("Templates")),
               style ? style->getUserName() : QString());
}
