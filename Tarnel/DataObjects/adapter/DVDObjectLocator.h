// DVDObjectLocator: where a jump target sits in the disc's structure, by index rather than by
// object id — the menu, title and chapter, story entry, button or script that a connection or a
// navigation command points at. Filled once by whoever makes it (the disc's locateObject), read by
// the compilers and the simulator. One index field serves as menu, title and script index.
#pragma once

#include <cstdint>
#include <memory>

class DVDObjectLocator {
public:
    enum Type : int32_t {
        kNothing = 0,     // id 0, or an object that is no jump target
        kStop = 1,        // the pseudo-target "stop" (0xFFFFFF00)
        kReturn = 2,      // the pseudo-target "return" (0xFFFFFF01)
        kChapter = 3,     // title index, chapter index, number of chapters
        kMenu = 4,        // menu index
        kButton = 5,      // menu index, button index
        kStoryEntry = 6,  // title index, story index, chapter index (entry), number of chapters (entries)
        kScript = 7,      // script index
    };

    DVDObjectLocator() = default;
    static std::shared_ptr<DVDObjectLocator> create(int32_t type = kNothing)
    {
        auto locator = std::make_shared<DVDObjectLocator>();
        locator->setType(type);
        return locator;
    }

    int32_t getType() const { return m_Type; }
    void setType(int32_t type) { m_Type = type; }
    uint32_t getMenuIndex() const { return m_MenuTrackScriptIndex; }
    void setMenuIndex(uint32_t index) { m_MenuTrackScriptIndex = index; }
    uint32_t getTitleIndex() const { return m_MenuTrackScriptIndex; }
    void setTitleIndex(uint32_t index) { m_MenuTrackScriptIndex = index; }
    uint32_t getScriptIndex() const { return m_MenuTrackScriptIndex; }
    void setScriptIndex(uint32_t index) { m_MenuTrackScriptIndex = index; }
    uint32_t getChapterIndex() const { return m_ChapterIndex; }
    void setChapterIndex(uint32_t index) { m_ChapterIndex = index; }
    uint32_t getStoryIndex() const { return m_StoryIndex; }
    void setStoryIndex(uint32_t index) { m_StoryIndex = index; }
    uint32_t getButtonIndex() const { return m_ButtonIndex; }
    void setButtonIndex(uint32_t index) { m_ButtonIndex = index; }
    uint32_t getNumChapters() const { return m_NumChapters; }
    void setNumChapters(uint32_t count) { m_NumChapters = count; }

private:
    int32_t m_Type = kNothing;
    uint32_t m_MenuTrackScriptIndex = 0;
    uint32_t m_ChapterIndex = 0;
    uint32_t m_StoryIndex = 0;
    uint32_t m_ButtonIndex = 0;
    uint32_t m_NumChapters = 0;
};

using DVDObjectLocatorPtr = std::shared_ptr<DVDObjectLocator>;
