// The disc's share of post-processing: the progress range (on the loader's scale of 0 to 1000)
// that the disc hands to its content folders, and the mark that the user cancelled. The disc class
// takes on this role beside Tarnelobject; post-processing finds it with dynamic_cast.
#pragma once

#include <cstdint>

class DVDPostProcessProgressP {
public:
    virtual ~DVDPostProcessProgressP() = default;

    uint32_t getMinProgress() const { return m_minProgress; }
    uint32_t getMaxProgress() const { return m_maxProgress; }
    void setMinProgress(uint32_t value) { m_minProgress = value; }
    void setMaxProgress(uint32_t value) { m_maxProgress = value; }
    // Stays set; the project asks for it after the post-processing.
    void cancelPostProcess() { m_postProcessCancelled = true; }
    bool isPostProcessCancelled() const { return m_postProcessCancelled; }

private:
    uint32_t m_minProgress = 0;
    uint32_t m_maxProgress = 0;
    bool m_postProcessCancelled = false;
};
