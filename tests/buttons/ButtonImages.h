#pragma once

#include "config/Paths.h"
#include "tests/support/TempDir.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <string>

// A profile directory of the test's own with an "img" folder of small BMP
// files, each filled with one colour and with a bottom-left pixel of
// another (the colour drawn transparent).
class ButtonImages
{
  public:
    ButtonImages()
    {
        previous_ = Paths::GetProfileDir();
        Paths::SetProfileDir(dir.path());
        QDir().mkpath(QString::fromStdString(dir.file("img")));
        Save("idle.bmp", Qt::gray);
        Save("terminated.bmp", Qt::green);
        Save("early.bmp", Qt::yellow);
        Save("confirmed.bmp", Qt::red);
    }
    ~ButtonImages() { Paths::SetProfileDir(previous_); }

    static constexpr int kSize = 16;
    static QColor Key() { return QColor(255, 0, 255); }

    void Save(const std::string& name, QColor fill, int w = kSize, int h = kSize) const
    {
        QImage img(w, h, QImage::Format_RGB888);
        img.fill(fill);
        img.setPixelColor(0, h - 1, Key());
        img.save(QString::fromStdString(dir.file("img/" + name)), "BMP");
    }

    // The colour in the middle of what the label shows; invalid when empty.
    static QColor Shown(const QLabel* image)
    {
        const QPixmap pix = image->pixmap();
        if (pix.isNull())
            return QColor();
        const QImage img = pix.toImage();
        return img.pixelColor(img.width() / 2, img.height() / 2);
    }

    TempDir dir;

  private:
    std::string previous_;
};
