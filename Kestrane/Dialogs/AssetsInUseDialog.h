// Sorts a list of assets and asset folders that the author wants to delete into those the project
// still uses and the rest, deletes the unused ones when asked, and shows the used ones in a modal
// panel together with the items that use each of them.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

class QDialog;
class QPlainTextEdit;
class QTableWidget;
class VEZIProject;

class AssetsInUseDialog {
public:
    // What the dialog asks of the project; tests give a small tree of their own.
    class Model {
    public:
        virtual ~Model() = default;
        virtual bool isFolder(DVDOID oid) const = 0;
        virtual uint32_t numChildren(DVDOID folder) const = 0;
        virtual DVDOID nthChild(DVDOID folder, uint32_t n) const = 0;
        virtual bool isReferenced(DVDOID oid) const = 0;
        virtual void deleteAssetOrFolder(DVDOID oid) = 0;
        virtual std::vector<DVDOID> sourcesOfConnectionsWithTarget(DVDOID target) const = 0;
        // The nearest menu, track or slideshow above oid; else the disc; else oid itself.
        virtual DVDOID userOf(DVDOID source) const = 0;
        virtual QString name(DVDOID oid) const = 0;
        virtual QString typeName(DVDOID oid) const = 0;
    };
    static std::unique_ptr<Model> projectModel(VEZIProject& project);

    // Sorts the list at once, deleting the unused entries when deleteUnused is set.
    AssetsInUseDialog(VEZIProject& project, const QList<DVDOID>& assetList, bool deleteUnusedAssets);
    AssetsInUseDialog(std::unique_ptr<Model> model, const QList<DVDOID>& assetList, bool deleteUnusedAssets);
    ~AssetsInUseDialog();

    // The entries left: the assets in use.
    const QList<DVDOID>& typeList() const { return m_TypeList; }
    bool assetIsInUse() const;

    // The users of entry row: one line "<name> (<type>)" for each.
    QString linksTextForRow(int row) const;

    // Shows the panel modally; its result.
    int showAssetLinkWindow();
    // The panel once shown (tests close it).
    QDialog* panel() const { return m_AssetAreInUseWindow; }
    QString shownLinkText() const;
    void showAssetLinks(int row);

private:
    void searchForUsedAssetsAndDeleteUnused(bool deleteUnused);
    bool searchFolderForAssetsInUse(DVDOID folder, bool deleteUnused);

    std::unique_ptr<Model> m_model;
    QDialog* m_AssetAreInUseWindow = nullptr;
    QTableWidget* m_AssetsAreInUseView = nullptr;
    QPlainTextEdit* m_AssetAreInUseLinkText = nullptr;
    QList<DVDOID> m_TypeList;
};
