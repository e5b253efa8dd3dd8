// What property archive records need to know of the archive they are written into or read from:
// whether it is an undo archive, whether it is a clipboard archive with references, the project
// that reads it, and the clipboard's id translation. The archiver sets it for the duration of one
// archive with DVDPropertyCoderScope (main thread); without a scope the defaults below apply.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class DVDChoiceList;
class DVDProject;

struct DVDPropertyCoderContext {
    bool forUndo = false;
    bool forClipBoardWithRef = false;
    DVDProject* project = nullptr;
    // Clipboard archives with references: assets used are reported while writing, and asset and
    // jump-target ids are translated to the pasted copies while reading.
    std::function<void(uint64_t)> addAsset;
    std::function<uint64_t(uint64_t)> translateAsset;
    std::function<uint64_t(uint64_t)> translateJump;

    // The context of the archive in progress (a default one when none).
    static const DVDPropertyCoderContext& current();
    // The list numbered nr for the object being read: the last decoded base object's answer, else
    // the project's; none without a project.
    std::shared_ptr<DVDChoiceList> choiceList(uint32_t nr) const;
};

class DVDPropertyCoderScope {
public:
    explicit DVDPropertyCoderScope(DVDPropertyCoderContext context);
    ~DVDPropertyCoderScope();
    DVDPropertyCoderScope(const DVDPropertyCoderScope&) = delete;
    DVDPropertyCoderScope& operator=(const DVDPropertyCoderScope&) = delete;

private:
    DVDPropertyCoderContext m_context;
    const DVDPropertyCoderContext* m_previous;
};

