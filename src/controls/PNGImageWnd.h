#pragma once
// A child window showing one of two small PNG pictures from the "Dictionaries"
// data folder, centred on a solid background. A left click sends the custom
// control notification notify(SB_ENDSCROLL = 8, id) to whoever listens, queued
// like a posted message. The owner sets m_nState (0 primary, 1 alternate) and
// repaints the window itself.
//
// Pictures go through the application's NamedImageCache: a file name is read
// and fitted once, and every later window asking for that name gets the cached
// picture at the size and against the background of its first load.
#include <cstdint>

#include <QWidget>

#include "imaging/ISImageEx.h"

class NamedImageCache;

class CPNGImageWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNotifyClicked = 8;   // SB_ENDSCROLL
    explicit CPNGImageWnd(QWidget* parent = nullptr, int id = 123456);

    // The primary picture fitted into the client area.
    void LoadImageToFit(const QString& fileName, uint32_t backgroundColorref);
    // The primary / alternate picture scaled to the given height.
    void LoadImage(const QString& fileName, uint32_t backgroundColorref, int height);
    void LoadAltImage(const QString& fileName, uint32_t backgroundColorref, int height);

    int controlId() const { return m_nId; }
    void setControlId(int id) { m_nId = id; }
    // Tests and special owners may use another cache than the application's.
    void SetCache(NamedImageCache* cache) { m_pCache = cache; }

    CISImageEx m_image;           // state 0
    CISImageEx m_altImage;        // state 1
    uint32_t m_crBackground;      // 0x00BBGGRR
    int m_nState = 0;
    QString m_strImageName;       // file name of the primary picture last read from disk

signals:
    void notify(int code, int id);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    enum class Fit { Height, Client };
    void LoadInto(CISImageEx& target, const QString& fileName, uint32_t background, int h, Fit fit,
                  bool rememberName);
    NamedImageCache& Cache() const;

    int m_nId;
    NamedImageCache* m_pCache = nullptr;
};
