#include "svg_picture.h"

#include <array>
#include <cstdio>
#include <map>
#include <optional>

namespace dz::tools {

namespace {

constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kBaseline = 15;
constexpr int kGap = 2;  // half the distance between the two strokes of a double line

constexpr std::array<std::uint32_t, 16> kCga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The arms of a box-drawing character, each 0 (none), 1 (single) or 2 (double).
struct Arms {
  int up, right, down, left;
};

std::optional<Arms> boxArms(char32_t c) {
  static const std::map<char32_t, Arms> kArms = {
      {U'─', {0, 1, 0, 1}}, {U'│', {1, 0, 1, 0}}, {U'┌', {0, 1, 1, 0}}, {U'┐', {0, 0, 1, 1}},
      {U'└', {1, 1, 0, 0}}, {U'┘', {1, 0, 0, 1}}, {U'├', {1, 1, 1, 0}}, {U'┤', {1, 0, 1, 1}},
      {U'┬', {0, 1, 1, 1}}, {U'┴', {1, 1, 0, 1}}, {U'┼', {1, 1, 1, 1}}, {U'═', {0, 2, 0, 2}},
      {U'║', {2, 0, 2, 0}}, {U'╒', {0, 2, 1, 0}}, {U'╓', {0, 1, 2, 0}}, {U'╔', {0, 2, 2, 0}},
      {U'╕', {0, 0, 1, 2}}, {U'╖', {0, 0, 2, 1}}, {U'╗', {0, 0, 2, 2}}, {U'╘', {1, 2, 0, 0}},
      {U'╙', {2, 1, 0, 0}}, {U'╚', {2, 2, 0, 0}}, {U'╛', {1, 0, 0, 2}}, {U'╜', {2, 0, 0, 1}},
      {U'╝', {2, 0, 0, 2}}, {U'╞', {1, 2, 1, 0}}, {U'╟', {2, 1, 2, 0}}, {U'╠', {2, 2, 2, 0}},
      {U'╡', {1, 0, 1, 2}}, {U'╢', {2, 0, 2, 1}}, {U'╣', {2, 0, 2, 2}}, {U'╤', {0, 2, 1, 2}},
      {U'╥', {0, 1, 2, 1}}, {U'╦', {0, 2, 2, 2}}, {U'╧', {1, 2, 0, 2}}, {U'╨', {2, 1, 0, 1}},
      {U'╩', {2, 2, 0, 2}}, {U'╪', {1, 2, 1, 2}}, {U'╫', {2, 1, 2, 1}}, {U'╬', {2, 2, 2, 2}},
  };
  auto found = kArms.find(c);
  if (found == kArms.end()) return std::nullopt;
  return found->second;
}

// The block elements as the part of the cell they cover (in eighths) or the share of
// foreground they mix in.
struct Block {
  int x0, y0, x1, y1;  // in eighths of the cell
  int percent;         // of the foreground colour
};

std::optional<Block> blockOf(char32_t c) {
  switch (c) {
    case U'█':
      return Block{0, 0, 8, 8, 100};
    case U'▀':
      return Block{0, 0, 8, 4, 100};
    case U'▄':
      return Block{0, 4, 8, 8, 100};
    case U'▌':
      return Block{0, 0, 4, 8, 100};
    case U'▐':
      return Block{4, 0, 8, 8, 100};
    case U'░':
      return Block{0, 0, 8, 8, 25};
    case U'▒':
      return Block{0, 0, 8, 8, 50};
    case U'▓':
      return Block{0, 0, 8, 8, 75};
    default:
      return std::nullopt;
  }
}

char32_t firstCodePoint(const std::string& s) {
  auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
  if (s.empty()) return U' ';
  char32_t c = b(0);
  if (c < 0x80) return c;
  if ((c & 0xE0) == 0xC0 && s.size() >= 2) return ((c & 0x1F) << 6) | (b(1) & 0x3F);
  if ((c & 0xF0) == 0xE0 && s.size() >= 3) {
    return ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  }
  if (s.size() >= 4) {
    return ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
  return U'?';
}

std::string hex(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFFu);
  return text;
}

std::uint32_t mix(std::uint32_t fg, std::uint32_t bg, int percent) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    std::uint32_t f = (fg >> shift) & 0xFF, b = (bg >> shift) & 0xFF;
    out |= ((f * static_cast<std::uint32_t>(percent) +
             b * static_cast<std::uint32_t>(100 - percent) + 50) /
            100)
           << shift;
  }
  return out;
}

void escapeInto(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

// Path segments of one box-drawing cell whose centre is (cx, cy). A double arm is two strokes;
// where two double arms meet at a corner, the outer strokes meet at the outer corner and the
// inner ones at the inner corner, and a single arm meets a double line at its near stroke
// where the double line runs straight through, at its far stroke where it ends.
std::string boxPath(const Arms& arms, int cx, int cy) {
  const int halfW = kCellWidth / 2, halfH = kCellHeight / 2;
  std::string d;
  auto line = [&](int x0, int y0, int x1, int y1) {
    d += "M" + std::to_string(x0) + " " + std::to_string(y0) + (x0 == x1 ? "V" : "H") +
         std::to_string(x0 == x1 ? y1 : x1);
  };
  const bool vDouble = arms.up == 2 || arms.down == 2;
  const bool hDouble = arms.left == 2 || arms.right == 2;
  const bool vStraight = arms.up == 2 && arms.down == 2;
  const bool hStraight = arms.left == 2 && arms.right == 2;
  // Arm: direction sign along its axis; `sideA`/`sideB`: whether the perpendicular arms on
  // either side of it are double.
  auto arm = [&](int weight, bool horizontal, int sign, int perpA, int perpB, bool perpDouble,
                 bool perpStraight) {
    if (weight == 0) return;
    const int edge = horizontal ? halfW : halfH;
    auto segment = [&](int offset, int from) {  // from: distance from the centre, signed
      if (horizontal) {
        line(cx + sign * from, cy + offset, cx + sign * edge, cy + offset);
      } else {
        line(cx + offset, cy + sign * from, cx + offset, cy + sign * edge);
      }
    };
    if (weight == 1) {
      int from = 0;
      if (perpDouble) from = perpStraight ? kGap : -kGap;
      segment(0, from);
      return;
    }
    for (int side : {-1, 1}) {
      const int perp = side < 0 ? perpA : perpB;
      int from = 0;
      if (perpDouble) from = perp == 2 ? kGap : -kGap;
      segment(side * kGap, from);
    }
  };
  arm(arms.up, false, -1, arms.left, arms.right, hDouble, hStraight);
  arm(arms.down, false, 1, arms.left, arms.right, hDouble, hStraight);
  arm(arms.left, true, -1, arms.up, arms.down, vDouble, vStraight);
  arm(arms.right, true, 1, arms.up, arms.down, vDouble, vStraight);
  return d;
}

}  // namespace

std::uint32_t cgaColour(int index) {
  return kCga[static_cast<std::size_t>(index & 15)];
}

std::string renderSvg(const Picture& p) {
  const int width = p.cols * kCellWidth, height = p.rows * kCellHeight;
  auto at = [&](int r, int c) -> const PictureCell& {
    return p.cells[static_cast<std::size_t>(r * p.cols + c)];
  };
  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" role=\"img\" aria-label=\"";
  escapeInto(out, p.title);
  out += "\">\n<title>";
  escapeInto(out, p.title);
  out += "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";

  // Backgrounds, a rectangle per run of one colour on a row.
  for (int r = 0; r < p.rows; ++r) {
    for (int c = 0; c < p.cols;) {
      int end = c;
      while (end < p.cols && at(r, end).bg == at(r, c).bg) ++end;
      if (at(r, c).bg != 0) {
        out += "<rect x=\"" + std::to_string(c * kCellWidth) + "\" y=\"" +
               std::to_string(r * kCellHeight) + "\" width=\"" +
               std::to_string((end - c) * kCellWidth) + "\" height=\"" +
               std::to_string(kCellHeight) + "\" fill=\"" + hex(at(r, c).bg) + "\"/>\n";
      }
      c = end;
    }
  }

  // Frames and blocks, one path per colour; text, one element per run of one look on a row.
  std::map<std::uint32_t, std::string> lines;
  std::string blocks;
  out +=
      "<g font-family=\"'DejaVu Sans Mono', Menlo, Consolas, 'Liberation Mono', monospace\" "
      "font-size=\"16\">\n";
  for (int r = 0; r < p.rows; ++r) {
    for (int c = 0; c < p.cols;) {
      const PictureCell& cell = at(r, c);
      const char32_t cp = firstCodePoint(cell.text);
      const int x = c * kCellWidth, y = r * kCellHeight;
      if (auto arms = boxArms(cp)) {
        lines[cell.fg] += boxPath(*arms, x + kCellWidth / 2, y + kCellHeight / 2);
        ++c;
        continue;
      }
      if (auto block = blockOf(cp)) {
        blocks += "<rect x=\"" + std::to_string(x + block->x0 * kCellWidth / 8) + "\" y=\"" +
                  std::to_string(y + block->y0 * kCellHeight / 8) + "\" width=\"" +
                  std::to_string((block->x1 - block->x0) * kCellWidth / 8) + "\" height=\"" +
                  std::to_string((block->y1 - block->y0) * kCellHeight / 8) + "\" fill=\"" +
                  hex(mix(cell.fg, cell.bg, block->percent)) + "\"/>\n";
        ++c;
        continue;
      }
      if (cp == U' ') {
        if (cell.underline) {
          lines[cell.fg] += "M" + std::to_string(x) + " " + std::to_string(y + kBaseline + 2) +
                            "h" + std::to_string(kCellWidth);
        }
        ++c;
        continue;
      }
      // A run of printable glyphs of one look; blanks end it, so no white space is ever
      // left to the viewer's collapsing rules.
      int end = c;
      std::string xs, text;
      while (end < p.cols) {
        const PictureCell& next = at(r, end);
        const char32_t n = firstCodePoint(next.text);
        if (n == U' ' || boxArms(n) || blockOf(n) || next.fg != cell.fg || next.bold != cell.bold ||
            next.underline != cell.underline) {
          break;
        }
        if (!xs.empty()) xs += ' ';
        xs += std::to_string(end * kCellWidth);
        escapeInto(text, next.text);
        ++end;
      }
      out += "<text x=\"" + xs + "\" y=\"" + std::to_string(y + kBaseline) + "\" fill=\"" +
             hex(cell.fg) + "\"" + (cell.bold ? " font-weight=\"bold\"" : "") +
             (cell.underline ? " text-decoration=\"underline\"" : "") + ">" + text + "</text>\n";
      c = end;
    }
  }
  out += "</g>\n" + blocks;
  for (const auto& [colour, d] : lines) {
    out += "<path d=\"" + d + "\" stroke=\"" + hex(colour) +
           "\" stroke-width=\"1.5\" stroke-linecap=\"square\" fill=\"none\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace dz::tools
