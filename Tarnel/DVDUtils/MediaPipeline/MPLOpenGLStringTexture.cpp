#include "MPLOpenGLStringTexture.h"

#include "Graphics/OpenGLContext.h"
#include "Runtime/Log.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

MPLOpenGLStringTexture::MPLOpenGLStringTexture(const QString& string, const QFont& attributes, const QColor& textColor,
                                               const QColor& boxColor, const QColor& borderColor)
    : m_string(string), m_attributes(attributes), m_textColor(textColor), m_boxColor(boxColor), m_borderColor(borderColor)
{
}

MPLOpenGLStringTexture::~MPLOpenGLStringTexture() { deleteTexture(); }

QSizeF MPLOpenGLStringTexture::stringSize() const
{
    const QFontMetricsF metrics(m_attributes);
    return QSizeF(metrics.horizontalAdvance(m_string), metrics.height());
}

void MPLOpenGLStringTexture::computeFrameSizeIfNeeded()
{
    if (!m_staticFrame && m_frameSize.isNull()) {
        const QSizeF text = stringSize();
        m_frameSize = QSizeF(text.width() + 2 * m_marginSize.width(), text.height() + 2 * m_marginSize.height());
    }
}

QSizeF MPLOpenGLStringTexture::frameSize()
{
    computeFrameSizeIfNeeded();
    return m_frameSize;
}

void MPLOpenGLStringTexture::setString(const QString& string, const QFont& attributes)
{
    deleteTexture();
    m_string = string;
    m_attributes = attributes;
    if (!m_staticFrame)
        m_frameSize = QSizeF(0, 0);
}

void MPLOpenGLStringTexture::setTextColor(const QColor& color)
{
    deleteTexture();
    m_textColor = color;
}

void MPLOpenGLStringTexture::setBoxColor(const QColor& color)
{
    deleteTexture();
    m_boxColor = color;
}

void MPLOpenGLStringTexture::setBorderColor(const QColor& color)
{
    deleteTexture();
    m_borderColor = color;
}

void MPLOpenGLStringTexture::setMargins(const QSizeF& margins)
{
    deleteTexture();
    m_marginSize = margins;
    if (!m_staticFrame)
        m_frameSize = QSizeF(0, 0);
}

void MPLOpenGLStringTexture::useStaticFrame(const QSizeF& size)
{
    deleteTexture();
    m_frameSize = size;
    m_staticFrame = true;
}

void MPLOpenGLStringTexture::useDynamicFrame()
{
    if (!m_staticFrame)
        return;
    deleteTexture();
    m_staticFrame = false;
    m_frameSize = QSizeF(0, 0);
}

void MPLOpenGLStringTexture::deleteTexture()
{
    // The name belongs to the context that made it; in another one it would name someone else's texture.
    if (m_texName && m_context && Platform::currentOpenGLContextHandle() == m_context) {
        GLuint name = m_texName;
        glDeleteTextures(1, &name);
    }
    m_texName = 0;
    m_context = nullptr;
}

void MPLOpenGLStringTexture::genTexture()
{
    deleteTexture();
    computeFrameSizeIfNeeded();
    const int width = int(std::ceil(m_frameSize.width()));
    const int height = int(std::ceil(m_frameSize.height()));
    QImage image(width > 0 ? width : 1, height > 0 ? height : 1, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        if (m_boxColor.alpha() != 0)
            painter.fillRect(image.rect(), m_boxColor);
        if (m_borderColor.alpha() != 0) {
            painter.setPen(m_borderColor);
            painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
        }
        painter.setPen(m_textColor);
        painter.setFont(m_attributes);
        const QFontMetricsF metrics(m_attributes);
        painter.drawText(QPointF(m_marginSize.width(), m_marginSize.height() + metrics.ascent()), m_string);
    }
    m_texSize = QSizeF(image.width(), image.height());
    m_context = Platform::currentOpenGLContextHandle();
    if (!m_context) {
        Platform::systemLog(QStringLiteral("MPLOpenGLStringTexture -genTexture: Failure to get current OpenGL context\n"));
        return;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    m_texName = name;
    glBindTexture(GL_TEXTURE_RECTANGLE, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.constBits());
}

void MPLOpenGLStringTexture::drawAtPoint(const QPointF& point)
{
    if (!m_texName)
        genTexture();
    if (!m_texName)
        return;
    drawWithBounds(QRectF(point, m_texSize));
}

void MPLOpenGLStringTexture::drawWithBounds(const QRectF& bounds)
{
    if (!m_texName)
        genTexture();
    if (!m_texName)
        return;
    const GLfloat tw = GLfloat(m_texSize.width()), th = GLfloat(m_texSize.height());
    const GLfloat x = GLfloat(bounds.x()), y = GLfloat(bounds.y()), w = GLfloat(bounds.width()), h = GLfloat(bounds.height());
    glBindTexture(GL_TEXTURE_RECTANGLE, m_texName);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x, y);
    glTexCoord2f(0, th);
    glVertex2f(x, y + h);
    glTexCoord2f(tw, th);
    glVertex2f(x + w, y + h);
    glTexCoord2f(tw, 0);
    glVertex2f(x + w, y);
    glEnd();
}
