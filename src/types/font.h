// The font record that the settings and the labels pass around: colour, height in pixels
// (negative: the characters' height without internal leading), face name (Shift-JIS, at most
// 31 bytes), pitch, the four styles and the pixels per inch that relate height and size.
// toQFont() turns it into the Qt font that draws it; Japanese face names that no Linux font
// answers to are mapped onto the installed IPA fonts there, while Name keeps the stored bytes.
#pragma once

#include "types/colors.h"

#include <QByteArray>
#include <QFont>

enum TFontPitch { fpDefault, fpVariable, fpFixed };

enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = int; // a set of TFontStyle bits

class TFont {
public:
    // A fresh font has the platform's defaults: "MS Sans Serif", 8 points, clWindowText,
    // default pitch, no style, and the screen's pixels per inch.
    TFont();
    explicit TFont(int pixelsPerInch);

    TColor Color = clWindowText;
    int Height = -11;
    TFontPitch Pitch = fpDefault;
    TFontStyles Style = 0;
    int PixelsPerInch = 96;

    const QByteArray& Name() const { return m_name; }
    void SetName(const QByteArray& name); // keeps at most the first 31 bytes

    // Size in points: -round(Height * 72 / ppi); setting it sets Height := -round(size * ppi / 72),
    // halves rounded away from zero.
    int Size() const;
    void SetSize(int points);

    QFont toQFont() const;
    // The font record of a Qt font (as a font chooser returns it), keeping this record's
    // pixels per inch; the face name is encoded to Shift-JIS.
    static TFont fromQFont(const QFont& font, TColor color, int pixelsPerInch);

    bool operator==(const TFont& other) const = default;

private:
    QByteArray m_name;
};

// A font as a form is designed with: the face (UTF-8 here, Shift-JIS in the record), the height
// in pixels, black, and the given styles.
TFont DesignFont(const char* faceUtf8, int height, TFontStyles style = 0);

// The screen's logical pixels per inch (96 when there is no screen).
int ScreenPixelsPerInch();

// The installed family that draws a stored face name ("ＭＳ ゴシック" -> "IPAGothic").
QString MapFaceName(const QString& faceName);
