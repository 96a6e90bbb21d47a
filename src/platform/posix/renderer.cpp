#include "platform/posix/renderer.h"

#include <cstring>
#include <map>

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
  if (col == 0) return row == 0 ? "\x1b[H" : "\x1b[" + std::to_string(row + 1) + "H";
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// A relative move of `count` steps: the control character `single` repeated while that is
// short (where there is one), else the CSI form with a count.
std::string steps(int count, std::string_view single, char final) {
  std::string csi = "\x1b[" + (count == 1 ? std::string() : std::to_string(count)) + final;
  if (single.empty() || static_cast<std::size_t>(count) * single.size() > csi.size()) return csi;
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += single;
  return repeated;
}

std::string down(int rows) {
  // Line feed only ever moves down here: the target row is on the screen, so it never scrolls.
  return steps(rows, "\n", 'B');
}
std::string up(int rows) {
  return steps(rows, "", 'A');
}
std::string right(int cols) {
  return steps(cols, "", 'C');
}
std::string left(int cols) {
  return steps(cols, "\b", 'D');
}

std::string sgrParam(ColorMode mode, bool ground, int colour) {
  if (mode == ColorMode::TrueColor) return rgb(ground ? 48 : 38, kCgaPalette[colour]).substr(1);
  if (ground) return std::to_string(40 + kAnsiOfPc[colour]);
  return std::to_string(colour < 8 ? 30 + kAnsiOfPc[colour] : 90 + kAnsiOfPc[colour - 8]);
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
  std::map<std::string, std::uint8_t> firstStyle, firstGlyph;
  for (std::size_t a = 0; a < 256; ++a) {
    auto byte = static_cast<std::uint8_t>(a);
    styles_[a] = styleOf(mode, byte);
    glyphs_[a] = cp437::glyphUtf8(byte);
    styleClass_[a] = firstStyle.try_emplace(styles_[a], byte).first->second;
    glyphClass_[a] = firstGlyph.try_emplace(glyphs_[a], byte).first->second;
  }
}

void Renderer::invalidate() {
  valid_ = false;
  cursorVisible_.reset();
  shape_.reset();
}

std::string Renderer::glyph(Cell cell) const {
  return shownGlyph(cell);
}

const std::string& Renderer::shownGlyph(Cell cell) const {
  if (mode_ == ColorMode::Monochrome && monoInvisible(cell.attr)) return glyphs_[0x20];
  return glyphs_[cell.ch];
}

std::uint16_t Renderer::lookOf(Cell cell) const {
  std::uint8_t shape = mode_ == ColorMode::Monochrome && monoInvisible(cell.attr)
                           ? glyphClass_[0x20]
                           : glyphClass_[cell.ch];
  return static_cast<std::uint16_t>(shape << 8 | styleClass_[cell.attr]);
}

std::string Renderer::update(const ScreenImage& screen) {
  std::string out;
  bool everything = !valid_;
  if (everything) {
    out = "\x1b[0m\x1b[H\x1b[2J";
    at_ = {0, 0};
    attr_.reset();
  }
  constexpr std::size_t kRowBytes = sizeof(Cell) * kScreenCols;
  for (int row = 0; row < kScreenRows; ++row) {
    Cell* shownRow = &shown_.at(row, 0);
    if (!everything && std::memcmp(&screen.at(row, 0), shownRow, kRowBytes) == 0) continue;
    for (int col = 0; col < kScreenCols; ++col) {
      Cell now = screen.at(row, col);
      if (everything || (now != shownRow[col] && lookOf(now) != lookOf(shownRow[col]))) {
        drawCell(out, screen, row, col);
      }
    }
    std::memcpy(shownRow, &screen.at(row, 0), kRowBytes);
  }
  valid_ = true;
  showCursor(out, screen);
  return out;
}

void Renderer::drawCell(std::string& out, const ScreenImage& screen, int row, int col) {
  moveTo(out, row, col, &screen);
  const Cell& cell = screen.at(row, col);
  changeStyle(out, cell.attr);
  out += shownGlyph(cell);
  ++at_.col;
}

// Only what differs from the rendition in force, when that is shorter than a reset and the
// whole style. A monochrome style is short already, and its renditions do not combine by part.
void Renderer::changeStyle(std::string& out, std::uint8_t attr) {
  if (attr_ && styleClass_[*attr_] == styleClass_[attr]) return;
  const std::string& whole = styles_[attr];
  std::optional<std::uint8_t> from = attr_;
  attr_ = attr;
  if (!from || mode_ == ColorMode::Monochrome) {
    out += whole;
    return;
  }
  std::string params;
  auto add = [&params](const std::string& param) {
    params += params.empty() ? param : ";" + param;
  };
  if (foreground(*from) != foreground(attr)) add(sgrParam(mode_, false, foreground(attr)));
  if (background(*from) != background(attr)) add(sgrParam(mode_, true, background(attr)));
  if (blinks(*from) != blinks(attr)) add(blinks(attr) ? "5" : "25");
  std::string delta = "\x1b[" + params + "m";
  out += delta.size() < whole.size() ? delta : whole;
}

// The shortest way there from where the terminal's cursor is: absolute, or relative steps
// (carriage return, line feed, backspace, CSI A-D), or on the same row rewriting the unchanged
// cells in between. After the last column a wrap may be pending, which only an absolute move
// or a carriage return settles the same way on every terminal.
void Renderer::moveTo(std::string& out, int row, int col, const ScreenImage* bridgeOver) {
  if (at_.row == row && at_.col == col) return;
  std::string best = cursorTo(row, col);
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (at_.row >= 0 && at_.col >= 0) {
    int rows = row - at_.row;
    std::string vertical = rows > 0 ? down(rows) : rows < 0 ? up(-rows) : "";
    std::string fromStart = "\r" + vertical + (col > 0 ? right(col) : "");
    consider(fromStart);
    if (at_.col < kScreenCols) {
      int cols = col - at_.col;
      consider(vertical + (cols > 0 ? right(cols) : cols < 0 ? left(-cols) : ""));
      if (rows == 0 && cols > 0 && bridgeOver != nullptr) {
        std::string over = bridge(*bridgeOver, row, col, best.size());
        if (!over.empty()) best = std::move(over);
      }
    }
  }
  out += best;
  at_ = {row, col};
}

// The unchanged cells up to `col` rewritten, when they are in the style in force and that is
// shorter than `budget`; empty otherwise.
std::string Renderer::bridge(const ScreenImage& screen, int row, int col,
                             std::size_t budget) const {
  if (!attr_) return "";
  std::string text;
  for (int c = at_.col; c < col; ++c) {
    const Cell& cell = screen.at(row, c);
    if (styleClass_[cell.attr] != styleClass_[*attr_]) return "";
    text += shownGlyph(cell);
    if (text.size() >= budget) return "";
  }
  return text;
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
  moveTo(out, pos.row, pos.col, nullptr);
  if (shape_ != screen.look) {
    out += screen.look == CursorLook::Block ? "\x1b[1 q" : "\x1b[3 q";
    shape_ = screen.look;
  }
  if (cursorVisible_ != true) out += "\x1b[?25h";
  cursorVisible_ = true;
}

}  // namespace dz::posix
