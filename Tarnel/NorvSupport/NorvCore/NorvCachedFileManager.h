// An in-memory tree of file-system nodes, so that repeated path lookups do not go to the disk each
// time. A directory lists its entries once, on first request, and keeps the list until it is
// invalidated; a symbolic link resolves its target once and keeps it. Changes on disk after that
// are not seen.
#pragma once

#include "NorvSupport/NorvCore/NorvFileManager.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct stat;

class TSFileSystemNode;
using TSFileSystemNodePtr = std::shared_ptr<TSFileSystemNode>;

class TSFileSystemNode : public std::enable_shared_from_this<TSFileSystemNode> {
public:
    // ---- class operations ----
    static TSFileSystemNodePtr fsNodeForRootDirectory();
    // Null user: the current user's home, looked up once and kept; a name: looked up each time.
    static TSFileSystemNodePtr fsNodeForHomeDirectoryOfUser(const QString& user);
    static TSFileSystemNodePtr fsNodeForHomeDirectoryOfCurrentUser();
    static TSFileSystemNodePtr fsNodeForCurrentWorkingDirectory();
    // Null when a component does not exist. Paths not starting with "/" or "~" are relative to the
    // working directory.
    static TSFileSystemNodePtr fsNodeForPath(const QString& path);
    static TSFileSystemNodePtr _fsNodeWithName(const QString& name, const struct stat* statBuffer = nullptr);

    explicit TSFileSystemNode(const QString& name = QStringLiteral("/"), const struct stat* statBuffer = nullptr);
    virtual ~TSFileSystemNode() = default;

    const QString& name() const { return _name; }
    // Seconds from 2001-01-01 00:00:00 UTC; -978307200.0 without file status.
    double modificationTime() const;
    uint16_t permissions() const { return _permissions; }
    bool hasStatInfo() const { return _hasStatInfo; }
    TSFileSystemNodePtr supernode() const { return _supernode.lock(); }
    void _setSupernode(const TSFileSystemNodePtr& supernode) { _supernode = supernode; }

    virtual std::optional<std::vector<TSFileSystemNodePtr>> subnodes() { return std::nullopt; }
    virtual TSFileSystemNodePtr subnodeNamed(const QString&) { return nullptr; }
    virtual TSFileSystemNodePtr resolvedFSNode() { return shared_from_this(); }

    void _appendAbsolutePathToString(QString& string) const;
    QString absolutePath() const;
    QString description() const;

protected:
    virtual const char* className() const { return "TSFileSystemNode"; }

private:
    std::weak_ptr<TSFileSystemNode> _supernode;
    QString _name;
    bool _hasStatInfo = false;
    uint16_t _permissions = 0;
    uint32_t _modTime = 0;
};

class TSFileSystemDirectoryNode : public TSFileSystemNode {
public:
    using TSFileSystemNode::TSFileSystemNode;

    std::optional<std::vector<TSFileSystemNodePtr>> subnodes() override;
    TSFileSystemNodePtr subnodeNamed(const QString& name) override;
    // Reads the listing; YES when it was read to its end.
    bool _recacheSubnodes();
    void _invalidateCachedSubnodes();

protected:
    const char* className() const override { return "TSFileSystemDirectoryNode"; }

private:
    std::mutex _lock;
    std::optional<std::vector<TSFileSystemNodePtr>> _subnodes;
};

class TSFileSystemFileNode : public TSFileSystemNode {
public:
    explicit TSFileSystemFileNode(const QString& name, const struct stat* statBuffer = nullptr);
    uint32_t fileSize() const { return _fileSize; }

protected:
    const char* className() const override { return "TSFileSystemFileNode"; }

private:
    uint32_t _fileSize = 0;
};

class TSFileSystemSymbolicLinkNode : public TSFileSystemNode {
public:
    using TSFileSystemNode::TSFileSystemNode;
    // The end of the chain of links; null when a link cannot be read or the chain loops.
    TSFileSystemNodePtr resolvedFSNode() override;

protected:
    const char* className() const override { return "TSFileSystemSymbolicLinkNode"; }

private:
    std::mutex _lock;
    bool _targetKnown = false;
    std::weak_ptr<TSFileSystemNode> _targetFSNode;
};

// Entry types are the POSIX file-type bits shifted down by 12 (4 directory, 8 file, 10 link …).
TSFileSystemNodePtr _TSCreateFSNode(const QString& name, uint32_t type, const struct stat* statBuffer = nullptr);
TSFileSystemNodePtr _TSFileSystemNodeForUnicodePath(QStringView path, const TSFileSystemNodePtr& anchor);

// The support library's file manager with the cached node tree beside it; it adds nothing of its own.
class NorvCachedFileManager : public NorvFileManager {
};
