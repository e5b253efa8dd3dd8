// A container that holds exactly one view, a module's, and never lets it become smaller than a
// minimum size: a larger view keeps its top-left corner and is cut off at the right and bottom.
#pragma once

#include <QSize>
#include <QWidget>

class NorvModule;

class NorvMinSizeContainerView : public QWidget {
public:
    explicit NorvMinSizeContainerView(const QRect& frame, QWidget* parent = nullptr);

    NorvModule* containedModule() const { return m_containedModule; }
    void setContainedModule(NorvModule* module) { m_containedModule = module; }
    QSize minSize() const { return m_minSize; }
    void setMinSize(const QSize& size) { m_minSize = size; }
    bool isFlipped() const { return true; }
    bool autoresizesSubviews() const { return false; }
    void setAutoresizesSubviews(bool) {}
    void setFrameSize(const QSize& size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSubview();
    NorvModule* m_containedModule = nullptr;
    QSize m_minSize;
};
