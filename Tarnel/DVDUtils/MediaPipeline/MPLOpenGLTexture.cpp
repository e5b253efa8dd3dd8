#include "MPLOpenGLTexture.h"

#include <GL/gl.h>
#include <GL/glext.h>

MPLOpenGLTexture::MPLOpenGLTexture(unsigned long internalFormat, unsigned long format, unsigned long type,
                                   int bytesPerPixel)
    : m_internalFormat(uint32_t(internalFormat)), m_format(uint32_t(format)), m_type(uint32_t(type)),
      m_bytesPerPixel(bytesPerPixel)
{
}

MPLOpenGLTexture::~MPLOpenGLTexture() { clear(); }

void MPLOpenGLTexture::construct(int width, int height, int rowBytes, const unsigned char* data)
{
    m_width = width;
    m_height = height;
    // Formats without a byte size (packed or unknown) are read as tightly packed rows.
    m_rowLength = m_bytesPerPixel > 0 ? rowBytes / m_bytesPerPixel : 0;
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE);
    GLuint name = 0;
    glGenTextures(1, &name);
    m_name = name;
    glBindTexture(GL_TEXTURE_RECTANGLE, name);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, m_rowLength);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GLint(m_internalFormat), width, height, 0, m_format, m_type, data);
    glDisable(GL_TEXTURE_RECTANGLE);
}

void MPLOpenGLTexture::update(const MPLFrameData& frame)
{
    if (!isCreated()) {
        construct(frame.getWidth(), frame.getHeight(), frame.getColorBytesPerRow(), frame.getData());
        return;
    }
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBindTexture(GL_TEXTURE_RECTANGLE, m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, m_rowLength);
    // A frame larger than the texture would write past it: only the part that fits is replaced.
    const int width = frame.getWidth() < m_width ? frame.getWidth() : m_width;
    const int height = frame.getHeight() < m_height ? frame.getHeight() : m_height;
    glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, width, height, m_format, m_type, frame.getData());
}

void MPLOpenGLTexture::draw()
{
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, m_name);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLfloat w = GLfloat(m_width), h = GLfloat(m_height);
    glBegin(GL_QUADS);
    glColor4f(1, 1, 1, 1);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(w, 0);
    glVertex2f(w, 0);
    glTexCoord2f(w, h);
    glVertex2f(w, h);
    glTexCoord2f(0, h);
    glVertex2f(0, h);
    glEnd();
    glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_TEXTURE_2D);
}

void MPLOpenGLTexture::clear()
{
    if (m_name) {
        GLuint name = m_name;
        glDeleteTextures(1, &name);
    }
    m_name = 0;
    m_rowLength = m_width = m_height = 0;
}
