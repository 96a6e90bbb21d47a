// The text screen toolkit: the screen state kept between calls (cursorPos, currentAttr), the
// display-script interpreter, frames, clearing, plain text and key input.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/machine.h"
#include "screen/script.h"

namespace dz {

struct RenderResult {
  ScreenPos end;
  std::uint8_t attr;
};

class ScriptReader;

class Screen {
 public:
  Screen(Video& video, Keyboard& keyboard) : video_(video), keyboard_(keyboard) {}

  // Callers set both directly as well as through the operations below.
  ScreenPos cursorPos{};
  std::uint8_t currentAttr = 0x00;

  // --- operations on the screen state ---
  void clearScreen();
  void clearRegion(ScreenPos topLeft, ScreenPos bottomRight);
  void showScript(ScriptView script);
  // Writes every byte up to the first 0x00 (or the end of the view) as a glyph; returns the
  // index just past that 0x00.
  std::size_t writeText(std::span<const std::uint8_t> text);
  void writeText(std::string_view text);
  void putChar(std::uint8_t ch);
  void drawFrame(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr);

  // --- operations that neither read nor change the screen state ---
  RenderResult renderScript(ScriptView script, ScreenPos start, std::uint8_t attr);
  void fillRegion(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr);
  void drawBox(ScreenPos topLeft, ScreenPos bottomRight, std::uint8_t attr);

  // --- keyboard and cursor ---
  // Discards type-ahead, waits for a key and echoes its character at the visible cursor. Keys
  // typed while the screen cannot be seen are thrown away, except those in `heardUnseen`.
  std::uint16_t readKey(std::span<const std::uint16_t> heardUnseen = {});
  void initCursorShape();
  // The normal shape, or the taller insert shape of the line-input field.
  void setInsertCursor(bool insert);

  std::uint8_t insertCursorStart() const { return insertCursorStart_; }

  Video& video() { return video_; }
  Keyboard& keyboard() { return keyboard_; }

 private:
  bool renderStep(ScriptReader& reader, RenderResult& state);

  Video& video_;
  Keyboard& keyboard_;
  std::uint8_t cursorShapeStart_ = 6;
  std::uint8_t cursorShapeEnd_ = 7;
  std::uint8_t insertCursorStart_ = 3;
};

}  // namespace dz
