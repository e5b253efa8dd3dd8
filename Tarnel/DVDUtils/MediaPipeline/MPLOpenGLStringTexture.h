// A label over video: a string drawn (with an optional filled box and one-pixel border) into an
// offscreen image whose pixels become a rectangle texture, drawn at a point or into a rectangle.
// Every call comes from the thread whose OpenGL context is current; the texture belongs to the
// context that was current when it was made.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>

class MPLOpenGLStringTexture {
public:
    // Default colours: opaque white text, transparent (undrawn) box and border.
    MPLOpenGLStringTexture(const QString& string, const QFont& attributes, const QColor& textColor = QColor(255, 255, 255, 255),
                           const QColor& boxColor = QColor(255, 255, 255, 0),
                           const QColor& borderColor = QColor(255, 255, 255, 0));
    virtual ~MPLOpenGLStringTexture();
    MPLOpenGLStringTexture(const MPLOpenGLStringTexture&) = delete;
    MPLOpenGLStringTexture& operator=(const MPLOpenGLStringTexture&) = delete;

    uint32_t texName() const { return m_texName; }
    QSizeF texSize() const { return m_texSize; }
    QColor textColor() const { return m_textColor; }
    QColor boxColor() const { return m_boxColor; }
    QColor borderColor() const { return m_borderColor; }
    QSizeF marginSize() const { return m_marginSize; }
    bool staticFrame() const { return m_staticFrame; }
    // A dynamic frame not yet computed is the string's size plus twice the margins.
    QSizeF frameSize();

    // Each change drops the texture; the next draw makes a new one.
    void setString(const QString& string, const QFont& attributes);
    void setTextColor(const QColor& color);
    void setBoxColor(const QColor& color);
    void setBorderColor(const QColor& color);
    void setMargins(const QSizeF& margins);
    void useStaticFrame(const QSizeF& size);
    void useDynamicFrame();

    void genTexture();
    void deleteTexture();
    void drawAtPoint(const QPointF& point);
    void drawWithBounds(const QRectF& bounds);

protected:
    // The drawn size of the string with its attributes.
    virtual QSizeF stringSize() const;

private:
    void computeFrameSizeIfNeeded();

    void* m_context = nullptr;
    uint32_t m_texName = 0;
    QSizeF m_texSize;
    QString m_string;
    QFont m_attributes;
    QColor m_textColor;
    QColor m_boxColor;
    QColor m_borderColor;
    bool m_staticFrame = false;
    QSizeF m_marginSize { 4, 2 };
    QSizeF m_frameSize { 0, 0 };
};
