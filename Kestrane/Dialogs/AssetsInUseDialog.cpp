#include "AssetsInUseDialog.h"

#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/Tools/DVDOidTypeList.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "Runtime/Bundle.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString appText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, key, QStringLiteral("AppGeneral"));
}

class ProjectModel : public AssetsInUseDialog::Model {
public:
    explicit ProjectModel(VEZIProject& project) : m_adapter(project) {}
    bool isFolder(DVDOID oid) const override { return m_adapter.isArray(oid); }
    uint32_t numChildren(DVDOID folder) const override { return m_adapter.getNumChildren(folder); }
    DVDOID nthChild(DVDOID folder, uint32_t n) const override { return m_adapter.getNthChildID(folder, n); }
    bool isReferenced(DVDOID oid) const override { return m_adapter.objectIsReferenced(oid); }
    void deleteAssetOrFolder(DVDOID oid) override { m_adapter.deleteAssetOrFolder(oid); }
    std::vector<DVDOID> sourcesOfConnectionsWithTarget(DVDOID target) const override
    {
        return m_adapter.getAllSourcesOfConnectionsWithTarget(target);
    }
    DVDOID userOf(DVDOID source) const override
    {
        DVDOID user = m_adapter.getParentIDOfType(source, {eDVDMenu_CLASSID, eDVDTrack_CLASSID, eDVDSlideShow_CLASSID});
        if (!isValidOID(user))
            user = m_adapter.getParentIDOfType(source, eDVDDisk_CLASSID);
        return isValidOID(user) ? user : source;
    }
    QString name(DVDOID oid) const override { return m_adapter.getPropertyName(oid); }
    QString typeName(DVDOID oid) const override { return m_adapter.getPropertyObjectTypeName(oid); }

private:
    DVDAssetFolderInterface m_adapter;
};

} // namespace

std::unique_ptr<AssetsInUseDialog::Model> AssetsInUseDialog::projectModel(VEZIProject& project)
{
    return std::make_unique<ProjectModel>(project);
}

AssetsInUseDialog::AssetsInUseDialog(VEZIProject& project, const QList<DVDOID>& assetList, bool deleteUnusedAssets)
    : AssetsInUseDialog(projectModel(project), assetList, deleteUnusedAssets)
{
}

AssetsInUseDialog::AssetsInUseDialog(std::unique_ptr<Model> model, const QList<DVDOID>& assetList, bool deleteUnusedAssets)
    : m_model(std::move(model)), m_TypeList(assetList)
{
    searchForUsedAssetsAndDeleteUnused(deleteUnusedAssets);
}

AssetsInUseDialog::~AssetsInUseDialog()
{
    delete m_AssetAreInUseWindow;
}

void AssetsInUseDialog::searchForUsedAssetsAndDeleteUnused(bool deleteUnused)
{
    // Used assets found in folders are appended; the walk covers the entries present at the start.
    for (qsizetype i = m_TypeList.size(); i-- > 0;) {
        const DVDOID entry = m_TypeList.at(i);
        if (m_model->isFolder(entry)) {
            if (!searchFolderForAssetsInUse(entry, deleteUnused) && deleteUnused)
                m_model->deleteAssetOrFolder(entry);
            m_TypeList.removeAt(i);
        } else if (!m_model->isReferenced(entry)) {
            if (deleteUnused)
                m_model->deleteAssetOrFolder(entry);
            m_TypeList.removeAt(i);
        }
    }
}

bool AssetsInUseDialog::searchFolderForAssetsInUse(DVDOID folder, bool deleteUnused)
{
    bool inUse = false;
    for (uint32_t n = m_model->numChildren(folder); n-- > 0;) {
        const DVDOID child = m_model->nthChild(folder, n);
        if (!child)
            continue;
        if (m_model->isFolder(child)) {
            if (searchFolderForAssetsInUse(child, deleteUnused))
                inUse = true;
            else if (deleteUnused)
                m_model->deleteAssetOrFolder(child);
        } else if (m_model->isReferenced(child)) {
            m_TypeList.append(child);
            inUse = true;
        } else if (deleteUnused) {
            m_model->deleteAssetOrFolder(child);
        }
    }
    return inUse;
}

bool AssetsInUseDialog::assetIsInUse() const
{
    for (DVDOID entry : m_TypeList)
        if (m_model->isReferenced(entry))
            return true;
    return false;
}

QString AssetsInUseDialog::linksTextForRow(int row) const
{
    if (row < 0 || row >= m_TypeList.size())
        return QString();
    const DVDOID entry = m_TypeList.at(row);
    const bool folder = m_model->isFolder(entry);
    // The users of an asset come once each, in id order; a folder's list stays as the connections give it.
    DVDOidTypeList sources;
    for (DVDOID source : m_model->sourcesOfConnectionsWithTarget(entry))
        sources.addItem(source);
    if (!folder)
        sources.removeDoublets();
    for (uint32_t i = 0; i < sources.count(); ++i)
        sources.setItem(i, m_model->userOf(sources.getItem(i)));
    if (!folder)
        sources.removeDoublets();
    QString text;
    for (uint32_t i = 0; i < sources.count(); ++i) {
        const DVDOID source = sources.getItem(i);
        text += QStringLiteral("%1 (%2)\n").arg(m_model->name(source), m_model->typeName(source));
    }
    return text;
}

void AssetsInUseDialog::showAssetLinks(int row)
{
    if (m_AssetAreInUseLinkText)
        m_AssetAreInUseLinkText->setPlainText(linksTextForRow(row));
}

QString AssetsInUseDialog::shownLinkText() const
{
    return m_AssetAreInUseLinkText ? m_AssetAreInUseLinkText->toPlainText() : QString();
}

int AssetsInUseDialog::showAssetLinkWindow()
{
    if (!m_AssetAreInUseWindow) {
        m_AssetAreInUseWindow = new QDialog;
        m_AssetAreInUseWindow->setWindowTitle(appText(QStringLiteral("AssetsInUseDialogTitle")));
        auto* layout = new QVBoxLayout(m_AssetAreInUseWindow);
        m_AssetsAreInUseView = new QTableWidget(0, 1, m_AssetAreInUseWindow);
        m_AssetsAreInUseView->setObjectName(QStringLiteral("AssetName"));
        m_AssetsAreInUseView->horizontalHeader()->setStretchLastSection(true);
        m_AssetsAreInUseView->setHorizontalHeaderLabels({appText(QStringLiteral("AssetsInUseDialogAssetName"))});
        m_AssetsAreInUseView->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_AssetsAreInUseView->setSelectionMode(QAbstractItemView::SingleSelection);
        m_AssetsAreInUseView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        layout->addWidget(m_AssetsAreInUseView);
        m_AssetAreInUseLinkText = new QPlainTextEdit(m_AssetAreInUseWindow);
        m_AssetAreInUseLinkText->setReadOnly(true);
        m_AssetAreInUseLinkText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont font = m_AssetAreInUseLinkText->font();
        font.setPointSizeF(9);
        m_AssetAreInUseLinkText->setFont(font);
        layout->addWidget(m_AssetAreInUseLinkText);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, m_AssetAreInUseWindow);
        QObject::connect(buttons, &QDialogButtonBox::rejected, m_AssetAreInUseWindow, &QDialog::reject);
        layout->addWidget(buttons);
        QObject::connect(m_AssetsAreInUseView, &QTableWidget::itemSelectionChanged, m_AssetAreInUseWindow,
                         [this] { showAssetLinks(m_AssetsAreInUseView->currentRow()); });
    }
    m_AssetsAreInUseView->setRowCount(int(m_TypeList.size()));
    for (int row = 0; row < m_TypeList.size(); ++row)
        m_AssetsAreInUseView->setItem(row, 0, new QTableWidgetItem(m_model->name(m_TypeList.at(row))));
    if (!m_TypeList.isEmpty() && !m_model->isFolder(m_TypeList.first()))
        showAssetLinks(0);
    if (!m_TypeList.isEmpty())
        m_AssetsAreInUseView->selectRow(0);
    m_AssetAreInUseWindow->setWindowModality(Qt::ApplicationModal);
    m_AssetsAreInUseView->setFocus();
    return m_AssetAreInUseWindow->exec();
}
