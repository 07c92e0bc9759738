// What a page of the settings dialog asks of the dialog: its choosers (each answered by its
// test hook when one is set), the follower of the message file, and telling the display what
// the user chose. The dialog implements it and hands it to each page, so that a page does not
// include the dialog that includes the page.
#pragma once

#include "types/colors.h"
#include "types/font.h"

#include <QString>
#include <cstdint>
#include <optional>

class MessageFollower;
class QFileDialog;

// The part of the main window that a background colour is for.
enum class WindowPart : std::uint8_t { Window, ButtonBar, MessagePanel };

class SettingsHost {
public:
    SettingsHost() = default;
    virtual ~SettingsHost() = default;
    SettingsHost(const SettingsHost&) = delete;
    SettingsHost& operator=(const SettingsHost&) = delete;

    // The choosers for reading and saving a message file, which keep what their previous use
    // left in them.
    virtual QFileDialog* OpenDialog1() = 0;
    virtual QFileDialog* SaveDialog1() = 0;
    // Run a chooser, or its test hook when one is set; true when the user confirmed. A colour
    // or a font goes in as the chooser starts from it and comes out as chosen.
    virtual bool runColorDialog(TColor& color) = 0;
    virtual bool runFontDialog(TFont& font) = 0;
    virtual bool runFileDialog(QFileDialog& dialog) = 0;
    // Asks whether to save characters that Shift-JIS lacks as "?"; true to save all the same.
    virtual bool runLossQuestion(const QString& question) = 0;

    // The font the message display shows; none while no display is there.
    virtual std::optional<TFont> shownMessageFont() const = 0;
    virtual MessageFollower& messageFollower() = 0;

    // The display takes a chosen background colour or message font at once.
    virtual void applyBackground(WindowPart part, TColor color) = 0;
    virtual void applyMessageFont(const TFont& font) = 0;
    // A test button wrote its page: the display resets, then starts. Ended: it resets.
    virtual void startTest() = 0;
    virtual void endTest() = 0;
};
