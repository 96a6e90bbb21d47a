#include "platform/posix/renderer.h"

#include "platform/cp437.h"

namespace dz::posix {

namespace {

// PC colour numbers in ANSI order: PC 1 is blue, ANSI 1 is red.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  int r, g, b;
};

// The CGA palette; colour 6 is brown, not dark yellow.
constexpr std::array<Rgb, 16> kCgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

bool blinks(std::uint8_t attr) {
  return (attr & 0x80) != 0;
}
int foreground(std::uint8_t attr) {
  return attr & 0x0F;
}
int background(std::uint8_t attr) {
  return (attr >> 4) & 0x07;
}

// A monochrome display shows black on black as nothing at all.
bool monoInvisible(std::uint8_t attr) {
  return (attr & 0x77) == 0x00;
}

std::string rgb(int selector, Rgb c) {
  return ";" + std::to_string(selector) + ";2;" + std::to_string(c.r) + ";" + std::to_string(c.g) +
         ";" + std::to_string(c.b);
}

std::string ansiColors(std::uint8_t attr) {
  int fg = foreground(attr);
  int fgCode = fg < 8 ? 30 + kAnsiOfPc[fg] : 90 + kAnsiOfPc[fg - 8];
  return ";" + std::to_string(fgCode) + ";" + std::to_string(40 + kAnsiOfPc[background(attr)]);
}

std::string trueColors(std::uint8_t attr) {
  return rgb(38, kCgaPalette[foreground(attr)]) + rgb(48, kCgaPalette[background(attr)]);
}

std::string monoRendition(std::uint8_t attr) {
  if (monoInvisible(attr)) return "";
  std::string out;
  if (attr & 0x08) out += ";1";
  if ((attr & 0x77) == 0x01) out += ";4";
  if ((attr & 0x77) == 0x70) out += ";7";
  return out;
}

// Every style starts from a reset, so that no rendition of the cell before it carries over.
std::string styleOf(ColorMode mode, std::uint8_t attr) {
  std::string body;
  switch (mode) {
    case ColorMode::Ansi16:
      body = ansiColors(attr);
      break;
    case ColorMode::TrueColor:
      body = trueColors(attr);
      break;
    case ColorMode::Monochrome:
      body = monoRendition(attr);
      if (monoInvisible(attr)) return "\x1b[0m";
      break;
  }
  if (blinks(attr)) body += ";5";
  return "\x1b[0" + body + "m";
}

std::string cursorTo(int row, int col) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

}  // namespace

ColorMode chooseColorMode(const TerminalEnvironment& env) {
  if (!env.noColor.empty()) return ColorMode::Monochrome;
  std::string_view base = env.term.substr(0, env.term.find('-'));
  for (std::string_view plain : {"dumb", "vt100", "vt102", "vt220", "vt320"}) {
    if (base == plain) return ColorMode::Monochrome;
  }
  if (env.colorTerm == "truecolor" || env.colorTerm == "24bit") return ColorMode::TrueColor;
  return ColorMode::Ansi16;
}

CursorLook cursorLook(std::uint8_t startLine, std::uint8_t endLine) {
  if (startLine & 0x20) return CursorLook::Hidden;
  return startLine <= endLine / 2 ? CursorLook::Block : CursorLook::Underline;
}

Renderer::Renderer(ColorMode mode) : mode_(mode) {
  for (int a = 0; a < 256; ++a) styles_[a] = styleOf(mode, static_cast<std::uint8_t>(a));
}

void Renderer::invalidate() {
  valid_ = false;
  cursorVisible_.reset();
  shape_.reset();
}

std::string Renderer::glyph(Cell cell) const {
  if (mode_ == ColorMode::Monochrome && monoInvisible(cell.attr)) return " ";
  return cp437::glyphUtf8(cell.ch);
}

std::string Renderer::update(const ScreenImage& screen) {
  std::string out;
  bool everything = !valid_;
  if (everything) {
    out = "\x1b[0m\x1b[H\x1b[2J";
    at_ = {0, 0};
    style_ = nullptr;
  }
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      if (everything || screen.at(row, col) != shown_.at(row, col)) {
        drawCell(out, screen, row, col);
      }
    }
  }
  shown_.cells = screen.cells;
  valid_ = true;
  showCursor(out, screen);
  return out;
}

void Renderer::drawCell(std::string& out, const ScreenImage& screen, int row, int col) {
  moveTo(out, row, col, screen);
  const Cell& cell = screen.at(row, col);
  const std::string& wanted = styles_[cell.attr];
  if (style_ == nullptr || *style_ != wanted) out += wanted;
  style_ = &wanted;
  out += glyph(cell);
  ++at_.col;
}

void Renderer::moveTo(std::string& out, int row, int col, const ScreenImage& screen) {
  if (at_.row == row && at_.col == col) return;
  std::string jump = cursorTo(row, col);
  if (at_.row == row && at_.col >= 0 && at_.col < col &&
      bridge(out, screen, row, col, jump.size())) {
    return;
  }
  if (at_.row >= 0 && row == at_.row + 1 && col == 0) {
    out += "\r\n";
  } else {
    out += jump;
  }
  at_ = {row, col};
}

// Rewrites the unchanged cells up to `col` when that is shorter than moving over them.
bool Renderer::bridge(std::string& out, const ScreenImage& screen, int row, int col,
                      std::size_t budget) {
  if (style_ == nullptr) return false;
  std::string text;
  for (int c = at_.col; c < col; ++c) {
    const Cell& cell = screen.at(row, c);
    if (styles_[cell.attr] != *style_) return false;
    text += glyph(cell);
    if (text.size() > budget) return false;
  }
  out += text;
  at_.col = col;
  return true;
}

void Renderer::showCursor(std::string& out, const ScreenImage& screen) {
  ScreenPos pos = screen.cursor;
  bool visible =
      pos.row < kScreenRows && pos.col < kScreenCols && screen.look != CursorLook::Hidden;
  if (!visible) {
    if (cursorVisible_ != false) out += "\x1b[?25l";
    cursorVisible_ = false;
    return;
  }
  if (at_.row != pos.row || at_.col != pos.col) {
    out += cursorTo(pos.row, pos.col);
    at_ = {pos.row, pos.col};
  }
  if (shape_ != screen.look) {
    out += screen.look == CursorLook::Block ? "\x1b[1 q" : "\x1b[3 q";
    shape_ = screen.look;
  }
  if (cursorVisible_ != true) out += "\x1b[?25h";
  cursorVisible_ = true;
}

}  // namespace dz::posix
