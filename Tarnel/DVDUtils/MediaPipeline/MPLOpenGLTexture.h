// One rectangle texture of a video frame's exact size, drawn pixel for pixel as a quad; the first
// update creates it, later ones only replace its pixels. All calls on the thread whose OpenGL
// context is current.
#pragma once

#include <cstdint>

class MPLFrameData {
public:
    MPLFrameData(int width, int height, const unsigned char* data, int colorBytesPerRow)
        : m_width(width), m_height(height), m_data(data), m_colorBytesPerRow(colorBytesPerRow)
    {
    }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    const unsigned char* getData() const { return m_data; }
    int getColorBytesPerRow() const { return m_colorBytesPerRow; }

private:
    int m_width;
    int m_height;
    const unsigned char* m_data;
    int m_colorBytesPerRow;
};

class MPLOpenGLTexture {
public:
    MPLOpenGLTexture(unsigned long internalFormat, unsigned long format, unsigned long type, int bytesPerPixel);
    ~MPLOpenGLTexture();
    MPLOpenGLTexture(const MPLOpenGLTexture&) = delete;
    MPLOpenGLTexture& operator=(const MPLOpenGLTexture&) = delete;

    void construct(int width, int height, int rowBytes, const unsigned char* data);
    void update(const MPLFrameData& frame);
    void draw();
    void clear();
    bool isCreated() const { return m_name != 0; }

    uint32_t name() const { return m_name; }
    int rowLength() const { return m_rowLength; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    uint32_t m_name = 0;
    int m_rowLength = 0;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_internalFormat;
    uint32_t m_format;
    uint32_t m_type;
    int m_bytesPerPixel;
};
